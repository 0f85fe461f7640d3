// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/TourButton.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitEditTour.h"
#include "Visual/EDirectorRouting.h"

namespace {
constexpr CPoint16 kPlace{5, 340};
} // namespace

TourButton::TourButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kTourButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpTour);
}

void TourButton::Execute(int16_t)
{
    // The module pushes and runs the tour once this click has been handled;
    // the tour's owner gives it up when it ends, so the module deletes it.
    if (!GetCurrentDirector())
        return;
    const EWeakRef<EAnimation> alive(this);
    PushDirector(new CircuitEditTour(GetCurrentDirector()));
    if (alive.Get())
        Release(0);
}
