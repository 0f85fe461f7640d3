// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One row of a thermal switch's warm-up table: how fast the switch heats
// while the current is at or above the threshold. Held by value in
// NArray<SRunTimeWarmUpRate> and copied word by word.
#include <type_traits>

struct SRunTimeWarmUpRate {
    double mHeatingRate = 0;      // heat per second
    double mCurrentThreshold = 0; // amperes
};

static_assert(sizeof(SRunTimeWarmUpRate) == 16 && std::is_trivially_copyable_v<SRunTimeWarmUpRate>);
