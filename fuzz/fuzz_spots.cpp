// SPDX-License-Identifier: GPL-3.0-or-later
// 'SPT' spots, 'SP#' groups and 'CUR' cursors: the layouts, and a spot
// loaded from the bytes and hit-tested all over its area and around it.
#include <cstddef>
#include <cstdint>

#include "Engine/Display/CSpot.h"
#include "Engine/Display/SpotFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SSpotResource parsed;
    if (ParseSpotResource(data, size, parsed)) {
        // What is written back reads back the same.
        const auto again = WriteSpotResource(parsed);
        SSpotResource back;
        if (!ParseSpotResource(again.data(), again.size(), back) || back.mask != parsed.mask)
            __builtin_trap();
    }
    CSpot spot(1100);
    if (spot.LoadBytes(data, size, 3, -2)) {
        const SRect r = spot.GetRect();
        // Every pixel of a small spot and a sample of a large one, plus
        // the ring around it.
        const int32_t stepX = r.Width() > 64 ? r.Width() / 64 : 1;
        const int32_t stepY = r.Height() > 64 ? r.Height() / 64 : 1;
        for (int32_t y = r.top - 1; y <= r.bottom; y += stepY)
            for (int32_t x = r.left - 1; x <= r.right; x += stepX)
                spot.HitTest({x, y});
    }
    ParseSpotGroup(data, size);
    SCursorResource cursor;
    ParseCursorResource(data, size, cursor);
    return 0;
}
