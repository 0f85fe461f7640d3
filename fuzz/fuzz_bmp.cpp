// SPDX-License-Identifier: GPL-3.0-or-later
// BMP pictures: whole files and packed bitmaps as resources hold them, into
// a new bitmap with its palette, then copied and drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/DisplayFaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InitDIBSystem("", true, 0);
    for (bool withFileHeader : {true, false}) {
        try {
            CPalId palette;
            CDibG dib;
            dib.LoadFromBmpData(data, size, withFileHeader, &palette);
            CDibG copy;
            copy.CopyFrom(dib);
            std::vector<uint8_t> surface(64 * 48);
            dib.BltAt({surface.data(), 64, 48, 64}, -3, -2);
        } catch (const CResourceFailure&) {
        }
    }
    return 0;
}
