// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/DevicePixels.h"

// Looks each source index up in the palette, packs the colour into the work buffer in the byte
// layout of the requested depth, then copies the finished bytes to the bitmap in one go. The
// bitmap is written only once the arguments and depth are accepted.
bool SetBitmapBitsConverted(int bitsPerPixel, const uint8_t* palette, std::vector<uint8_t>& bitmap,
                            const uint8_t* source, uint8_t* work, size_t count)
{
    // At 8 bits neither the palette nor the work buffer is read, so both may be null.
    if (!source || (bitsPerPixel != 8 && (!palette || !work)))
        return false;
    size_t bytes = 0;
    switch (bitsPerPixel) {
    case 8:
        bitmap.assign(source, source + count);
        return true;
    case 16:
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* c = palette + 3 * source[i];
            // Red 255, green 128, blue 0 gives 31 x 2048 + 32 x 32 + 0 = 64512, stored as 0x00,
            // 0xFC.
            const unsigned v = (c[0] / 8u) * 2048u + (c[1] / 4u) * 32u + c[2] / 8u;
            work[2 * i] = static_cast<uint8_t>(v & 0xFF);
            work[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
        bytes = 2 * count;
        break;
    case 24:
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* c = palette + 3 * source[i];
            work[3 * i] = c[2];
            work[3 * i + 1] = c[1];
            work[3 * i + 2] = c[0];
        }
        bytes = 3 * count;
        break;
    case 32:
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* c = palette + 3 * source[i];
            work[4 * i] = 0;
            work[4 * i + 1] = c[2];
            work[4 * i + 2] = c[1];
            work[4 * i + 3] = c[0];
        }
        bytes = 4 * count;
        break;
    default:
        return false;
    }
    bitmap.assign(work, work + bytes);
    return true;
}
