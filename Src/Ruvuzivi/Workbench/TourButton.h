// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Tour button: a spoken demonstration of the lab's tools.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kTourButtonPicture = 8952;
inline constexpr int16_t kHelpTour = 5;

class TourButton : public EFilmStripUpDownButton {
public:
    TourButton();
    void Execute(int16_t modifiers) override;
};
