// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base view: draws nothing itself and wants a 640 x 480 client area.
#include <cstdint>

struct SWindowSize {
    int32_t cx = 0;
    int32_t cy = 0;
};

class CTlxView {
public:
    CTlxView() = default;
    virtual ~CTlxView() = default;
    CTlxView(const CTlxView&) = delete;
    CTlxView& operator=(const CTlxView&) = delete;

    virtual void OnDraw() {}
    virtual void OnPreparePrinting() {}
    virtual void OnBeginPrinting() {}
    virtual void OnEndPrinting() {}
    virtual SWindowSize GetDesiredWindowSize() { return {640, 480}; }
};
