#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"

namespace {
constexpr CPoint16 kOpenPlace{86, 316};
constexpr CPoint16 kSnapshotPlace{86, 364};
OpenButton* gOpen = nullptr;
} // namespace

OpenButton::OpenButton()
    : EFilmStripUpDownButton(nullptr, kOpenPlace, kOpenButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpOpen);
    gOpen = this;
}

OpenButton::~OpenButton()
{
    if (gOpen == this)
        gOpen = nullptr;
}

OpenButton* OpenButton::GetInstance() { return gOpen; }

int16_t OpenButton::OpenLab() { return 0; }

void OpenButton::Execute(int16_t)
{
    const EWeakRef<EAnimation> alive(this);
    OpenLab();
    if (alive.Get())
        Release(0);
}

SnapshotButton::SnapshotButton()
    : EFilmStripUpDownButton(nullptr, kSnapshotPlace, kSnapshotButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpSnapshot);
}

void SnapshotButton::SaveSnapshot() {}

void SnapshotButton::Execute(int16_t)
{
    const EWeakRef<EAnimation> alive(this);
    SaveSnapshot();
    if (alive.Get())
        Release(0);
}
