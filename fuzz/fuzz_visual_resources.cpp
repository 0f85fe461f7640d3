// SPDX-License-Identifier: GPL-3.0-or-later
// The resources the visual items read themselves: a cursor's 'CHT' hot
// spot and the picture cues of a sound's 'CUE' track. Neither read may
// leave the given bytes; the cue chosen is one the bytes hold.
#include <cstddef>
#include <cstdint>

#include "Engine/Display/AnimFormat.h"
#include "Visual/EAnimation.h"
#include "Visual/ECursorManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPoint16 hot(0, 0);
    if (ParseCursorHotSpot(data, size, hot) != (size >= 4))
        __builtin_trap();
    constexpr int16_t kNone = -12345;
    const int16_t picture = LastPictureCue(data, size, kNone);
    if (picture != kNone) {
        bool found = false;
        for (const animres::SCue& c : animres::ParseCues(data, size))
            found = found || (c.kind == animres::kCueKindPicture && c.sprite == picture);
        if (!found)
            __builtin_trap();
    }
    return 0;
}
