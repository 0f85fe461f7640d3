// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One row of a spinner's table: the frame interval to run at from a power
// threshold on. Held by value in NArray<SPowerRunTimeFrameRate> and copied
// word by word.
#include <cstdint>
#include <type_traits>

struct SPowerRunTimeFrameRate {
    int16_t mFrameInterval = 0;   // ticks between frames
    double mPowerThreshold = 0;   // watts
};

static_assert(sizeof(SPowerRunTimeFrameRate) == 16 && std::is_trivially_copyable_v<SPowerRunTimeFrameRate>);
