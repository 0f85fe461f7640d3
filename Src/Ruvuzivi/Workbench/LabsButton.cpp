#include "Ruvuzivi/Workbench/LabsButton.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

namespace {
constexpr CPoint16 kPlace{5, 316};
} // namespace

LabsButton::LabsButton(ElectricityModule* module)
    : EFilmStripUpDownButton(nullptr, kPlace, kLabsButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick),
      mModule(module)
{
    SetHelpIndex(kHelpLabs);
}

void LabsButton::OnClick() {}

void LabsButton::Execute(int16_t)
{
    const EWeakRef<EAnimation> alive(this);
    OnClick();
    if (alive.Get())
        Release(0);
}
