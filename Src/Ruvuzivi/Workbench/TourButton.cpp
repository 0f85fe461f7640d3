#include "Ruvuzivi/Workbench/TourButton.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"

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
    const EWeakRef<EAnimation> alive(this);
    if (alive.Get())
        Release(0);
}
