// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a part whose picture follows the power it takes tells about that
// picture: mixed in after the part's own base, with no data of its own.
#include <cstdint>

class PoweredPart {
public:
    virtual ~PoweredPart() = default;
    // The part is drawn in a powered state.
    virtual int16_t IsPowered() = 0;
    // The present power level, as each kind counts it.
    virtual int16_t GetFrame() = 0;
    // 1 for parts whose picture changes with power, 0 for one that runs.
    virtual int16_t IsAnimating() = 0;
    // The number of power levels, as each kind counts them.
    virtual int16_t GetLevelCount() = 0;
};
