// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbar button that sets the electrons moving along the wires and
// stops them again; with Ctrl held at the click that starts them they go
// the other way. It swaps between its two pictures: balls off, balls on.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kBallsOffPicture = 68;
inline constexpr int16_t kBallsOnPicture = 8935;
inline constexpr int16_t kBallsButtonSound = 2861;
inline constexpr int16_t kHelpShowBalls = 17;  // while the balls are off
inline constexpr int16_t kHelpHideBalls = 18;  // while they are shown

class ElectronBallToggleButton : public EFilmStripToggleUpDownButton {
public:
    explicit ElectronBallToggleButton(EDirector* owner);
    // Balls on (mode 1 when Ctrl was held at this click) or off, then up
    // again; input left over is dropped.
    void Execute(int16_t modifiers) override;
    // 0 (balls shown): the balls-on picture; 1 (hidden): the balls-off
    // one; other values change nothing.
    void SetPictureForState(int16_t hidden);
};
