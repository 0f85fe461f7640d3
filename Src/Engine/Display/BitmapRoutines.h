// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application's own 8-bit drawing: fills, outlines, travelling dashes,
// copies, comparisons and dissolves on bitmaps (sprites made in memory or
// loaded), by sprite id. The work is done by the kernels in `pixelops` on a
// plain pixel block; the id calls take the pixels from the sprite table for
// the length of the call and hand them on.
//
// Every routine keeps to its bitmaps: a rectangle or point that reaches
// outside is clipped (a caller's mistake, reported in debug builds through
// the display fault hook), and what lies outside a bitmap reads as index 0.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Display/SPixelBlock.h"

// Stands for the whole bitmap where a rectangle is optional.
inline constexpr CRect16 kWholeBitmap{-1, -1, -1, -1};

// Logical colour to palette index: 0 stays 0 (transparent); any other c
// becomes (c AND 0xFF) + 10, within the entries the program owns (10 to
// 245). Low bytes above 235 would land on the display's static colours, so
// they are held at 235 (index 245).
int16_t ColorToPaletteIndex(int16_t colour);

// A new bitmap with zeroed pixels: its id (0 included), or -1 when none
// could be made.
int16_t NewBitmap(int16_t width, int16_t height, int16_t transparent);
void GetBitmapSize(int16_t bitmap, int16_t* width, int16_t* height);
CRect16* GetBitmapRect(CRect16* rect, int16_t bitmap);
// The rectangle (or the whole bitmap for kWholeBitmap) shrunk to the
// bounding box of its non-zero pixels; all zero: top = bottom.
CRect16* TrimBitmapRect(CRect16* out, int16_t bitmap, const CRect16& rect);
void GetScreenSize(int16_t* width, int16_t* height);
CRect16* GetScreenRect(CRect16* rect);

// With `map` not 0 the colours are logical ones (ColorToPaletteIndex),
// otherwise palette indices.
void FillBitmap(int16_t bitmap, int16_t colour, int16_t map);
void FillBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colour, int16_t map);
void FrameBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colour, int16_t map);
// Dashes of `dashLength` pixels alternating the colours; stepping the phase
// by 1 between calls makes them travel clockwise.
void DashFrameBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colourA, int16_t colourB, int16_t dashLength,
                         int32_t phase, int16_t map);

enum : int16_t { kCopyOpaque = 0, kCopyTransparent = 1 };
// Copies the source rectangle to the destination point; mode 0 opaque,
// mode 1 skipping source index 0, any other mode nothing. With a table
// (256 entries) each written pixel is its entry.
void CopyBitmapRect(int16_t source, const CRect16& rect, int16_t destination, CPoint16 point, int16_t mode,
                    const uint8_t* table);

// Same width and height and the same bytes, the padding past the width
// included.
bool BitmapsEqual(int16_t a, int16_t b);
// Some pixel of the rectangle in a and the pixel at the same offset from
// the point in b are both not 0.
bool BitmapsOverlap(int16_t a, const CRect16& rectA, int16_t b, CPoint16 pointB);
// Pixel (x, y) of the rectangle and pixel (x + dx, y + dy) are both 0 or
// both not 0 throughout.
bool BitmapMasksEqual(int16_t bitmap, const CRect16& rect, CPoint16 offset);

// Dissolves the bitmap, shown at `position`, to index 0 in `passes`
// interleaved sets of bytes taken in random order, waiting `ticks` engine
// ticks before each pass (the engine runs meanwhile). A bitmap deleted or
// changed by something in those ticks ends the dissolve.
void DissolveOutBitmap(int16_t bitmap, CPoint16 position, int16_t passes, int16_t ticks);
// The same, each chosen byte of the destination taking the source's byte
// at the same offset; both must have the same rows and height.
void DissolveInBitmap(int16_t source, int16_t destination, CPoint16 position, int16_t passes, int16_t ticks);

namespace pixelops {

// Every byte of the buffer, padding included.
void FillAll(const SPixelBlock& block, uint8_t value);
void FillRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t value);
void FrameRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t value);
void DashFrameRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t colourA, uint8_t colourB,
                   int32_t dashLength, int32_t phase);
// Source and destination may be the same block, the areas overlapping.
void CopyRect(const SPixelBlock& source, const SPixelRect& rect, const SPixelBlock& destination, int32_t x,
              int32_t y, int16_t mode, const uint8_t* table);
bool Equal(const SPixelBlock& a, const SPixelBlock& b);
bool Overlap(const SPixelBlock& a, const SPixelRect& rectA, const SPixelBlock& b, int32_t x, int32_t y);
bool MasksEqual(const SPixelBlock& block, const SPixelRect& rect, int32_t dx, int32_t dy);
SPixelRect TrimRect(const SPixelBlock& block, const SPixelRect& rect);

// One pass of a dissolve over a buffer of `total` bytes: the bytes at
// offset, offset + stride, ... below total become the source's (0 without
// a source).
void DissolvePass(uint8_t* destination, const uint8_t* source, size_t total, uint32_t offset, uint32_t stride);

} // namespace pixelops
