#include "Ruvuzivi/Workbench/SaveButton.h"

#include "Engine/Core/CUserPrefs.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"

namespace {
constexpr CPoint16 kPlace{86, 340};
SaveButton* gSave = nullptr;
} // namespace

SaveButton::SaveButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kSaveButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpSave);
    if (GetPrefAllowSaving() == 0)
        SetEnabled(0);
    gSave = this;
}

SaveButton::~SaveButton()
{
    if (gSave == this)
        gSave = nullptr;
}

SaveButton* SaveButton::GetInstance() { return gSave; }

void SaveButton::Execute(int16_t)
{
    const EWeakRef<EAnimation> alive(this);
    if (alive.Get())
        Release(0);
}
