// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Stop button: it says goodbye and ends the lab.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

inline constexpr int16_t kStopButtonPicture = 31;
inline constexpr int16_t kStopSound = 8980;
inline constexpr int16_t kHelpStop = 1;

class StopButton : public EFilmStripUpDownButton {
public:
    StopButton();
    // The goodbye (a click cuts it short), then the lab closes after the
    // event. The button stays down until the lab is asked whether it may
    // exit.
    void Execute(int16_t modifiers) override;
};
