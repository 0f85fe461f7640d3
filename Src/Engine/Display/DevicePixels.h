// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// 8-bit palette pixels in the pixel formats of the display's own bitmaps
// (8, 16, 24 or 32 bits per pixel), as colour cursors are made.
#include <cstddef>
#include <cstdint>
#include <vector>

// Converts `count` source pixels into `work` (4 x count bytes) in the
// format of `bitsPerPixel`, using the 768-byte (red, green, blue) palette,
// and stores them as the bitmap's bytes; at 8 bits the source is stored
// as it is. Any other depth leaves the bitmap unchanged and answers false.
//   16: (red / 8) x 2048 + (green / 4) x 32 + blue / 8, low byte first
//   24: blue, green, red
//   32: 0, blue, green, red
bool SetBitmapBitsConverted(int bitsPerPixel, const uint8_t* palette, std::vector<uint8_t>& bitmap,
                            const uint8_t* source, uint8_t* work, size_t count);
