// SPDX-License-Identifier: GPL-3.0-or-later
// 'PAL' resources: the layout, each gamma of the program, the black index
// and the palette built from them.
#include <cstddef>
#include <cstdint>

#include "Engine/Display/CPalResItem.h"
#include "Engine/Display/PaletteFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    palformat::SPalColors colors;
    palformat::Decode(data, size, colors);
    for (double gamma : {0.7, 1.0, 1.2, 1.4, 1.8}) {
        CPalResItem item(0);
        if (item.LoadBytes(data, size, gamma)) {
            PaletteEntry entries[256];
            item.GetEntries(200, 100, entries);
        }
    }
    return 0;
}
