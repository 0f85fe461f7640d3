// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbox's small drawing routines into 8-bit sprites and its access to
// the screen palette, as the lab's screens, dialogs and text entries call
// them. Each sprite routine takes the sprite's pixels for the length of the
// call and gives them back; an invalid sprite has no pixels and a size of
// 0, and nothing is drawn into it.
//
// The work is done by the kernels in `toolboxops` on a plain pixel block,
// which keep to the block whatever the caller passes.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Engine/Display/SPixelBlock.h"
#include "Platform/PaletteDevice.h"

// ---- drawing into sprites ----

// Negative edges become 0. 0 when an edge lies beyond the sprite (left or
// right past its width, top or bottom past its height; the rectangle then
// keeps its other edges), else 1 when the rectangle is not empty.
int16_t ClipRectToSprite(CRect16* rect, int16_t sprite);
// After ClipRectToSprite: each row from top to bottom - 1 gets
// (right - left) / 4 copies of the pattern's four bytes (lowest byte first),
// from left rounded down to a multiple of 4.
void FillSpriteRect(int16_t sprite, CRect16* rect, uint32_t pattern);
// A horizontal (y1 = y2) or vertical (x1 = x2) line from the lower end up
// to but not including the higher one; any other line draws nothing.
// Pixels outside the sprite are not written.
void DrawSpriteLine(int16_t sprite, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
// The one-pixel border of the pixels [left, right) x [top, bottom).
void FrameSpriteRect(int16_t sprite, const CRect16* rect, uint8_t colour);
// A new sprite holding the sprite stretched onto width x height
// (MapSpriteToQuad with the corners (0, 0), (width, 0), (width, height),
// (0, height)); its number, 0 when none could be made.
int16_t FillRectPolygon(int16_t sprite, int16_t height, int16_t width);
// 1 when (x, y), taken relative to (originX, originY), falls on a non-zero
// pixel of the sprite; near the edges, or always with `nearFlag`, any
// non-zero pixel within -3 .. +2 of it counts. Column 0 and row 0 of the
// mask never count.
int16_t HitTestMaskSprite(int16_t x, int16_t y, int16_t sprite, int16_t originX, int16_t originY, int16_t nearFlag);

// ---- the screen palette (entries: red, green, blue, flags) ----

// Copies entries first .. first + count - 1 (clipped to 256) into the same
// places of `entries`, a buffer of 256; the number copied (0 without a
// screen palette).
int16_t GetScreenPaletteEntries(int16_t first, int16_t count, platform::PaletteEntry* entries);
// Sets those entries of the screen palette from the same places of
// `entries` (clipped to 256); when any were set, the work and background
// pages take them and the whole screen is drawn again. The number set.
int16_t SetScreenPaletteEntries(int16_t first, int16_t count, const platform::PaletteEntry* entries);
// The 256 entries as 768 bytes of red, green, blue, and 256 into `count`;
// null (and nothing changed) for a null buffer. Returns the buffer.
uint8_t* GetScreenPaletteRGB(uint8_t* buffer, int16_t* count);
// Into out[0..4]: the entries nearest to the interface greys 0x888888,
// 0x666666, 0xBBBBBB, 0x000000 and 0xAAAAAA (0xE9E9E9 when highlighted).
// Index 0 is never given: it is the transparent index of the sprites these
// colours are drawn into.
void GetGreyPaletteIndices(uint8_t* out, int16_t highlighted);
// The entry of 1 .. 255 with the smallest red + green + blue (the first of
// equals); 25 when none is darker than white.
int16_t FindDarkestPaletteIndex();

namespace toolboxops {

// The rectangle clipped as ClipRectToSprite does, for a block of that size.
int16_t ClipRect(CRect16* rect, int32_t width, int32_t height);
// Rows top .. bottom - 1 of an already clipped rectangle.
void FillPattern(const SPixelBlock& block, const CRect16& rect, uint32_t pattern);
void Line(const SPixelBlock& block, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
void Frame(const SPixelBlock& block, const CRect16& rect, uint8_t colour);
bool HitTestMask(const SPixelBlock& block, int32_t x, int32_t y, bool nearFlag);

} // namespace toolboxops
