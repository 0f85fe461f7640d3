// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wide strokes straight into the 8-bit pixels of a sprite: the lab's wires.
// Both rasterisers trace the centre line with the symmetric double-step
// line algorithm (from both ends towards the middle, two points per end per
// step) and draw at every point of it: the shaded one a cross-section at
// right angles to the main direction, shaded by a callback; the brush one a
// brush (the lab's is a filled square).
//
// "Major" and "minor" are the coordinates along and across the main
// direction; with the swapped flag set the major one is y.
//
// Nothing is written outside the sprite, whatever clip rectangle the caller
// passes: the clip is cut to the sprite (a caller's mistake, reported in
// debug builds through the display fault hook).
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Display/SPixelBlock.h"

// Shades of one cross-section: the widest shaded stroke.
inline constexpr int16_t kShadeTableEntries = 10;
// Entries of a brush's colour table: the widest brush stroke.
inline constexpr int16_t kBrushColourEntries = 15;
// No cross-section pixel is written this near the clip rectangle's edges.
inline constexpr CPoint16 kCrossSectionInset{9, 9};

// The stroke width for a slope (minor span / major span).
using ThickLineWidthProc = int16_t (*)(int16_t type, float slope);
// Fills `count` shades for the cross-section whose first pixel is at
// (major, minor). (dy, minusDx, lineConstant) is the centre line's equation:
// dy * x - dx * y + lineConstant is a pixel's signed distance to it times
// the length; lengthSquared is 0 for a stroke of no length, (xA, yA) its
// first end.
using ThickLineShadeProc = void (*)(int16_t major, int16_t minor, int16_t xA, int16_t yA, int16_t dy,
                                    int16_t minusDx, int32_t lineConstant, int32_t lengthSquared, int16_t count,
                                    int16_t* shades, int16_t swapped);
// Writes the brush for the centre point (major, minor), whose pixel is
// `offset` bytes into the block; the clip rectangle is already cut to the
// block. Steps are the pixel steps of one unit along each axis (the minor
// one signed by the line's direction).
using ThickLineBrushProc = void (*)(int32_t minorStep, int32_t majorStep, const SPixelBlock& block, ptrdiff_t offset,
                                    int16_t width, const int16_t* colours, int32_t major, int32_t minor,
                                    int16_t dashB, int16_t dashA, const CRect16& clip, int16_t swapped);

// The centre line's values handed to the shade callback.
struct SThickLineValues {
    int16_t xA = 0;
    int16_t yA = 0;
    int16_t dy = 0;
    int16_t minusDx = 0;
    int32_t lineConstant = 0;
    int32_t lengthSquared = 0;
};

// A shaded stroke from a to b (board coordinates; `origin` is the board
// place of the sprite's pixel (0, 0)) on colour ramp `ramp` (pixels ramp x
// 6 + 26 + shade). The width comes from the width callback (type 4), held
// to 0 to 10, and is returned and stored through `width`. The clip
// rectangle is in board coordinates.
int16_t DrawThickLineShaded(ThickLineShadeProc shade, ThickLineWidthProc widthOf, CPoint16 origin, CPoint16 a,
                            CPoint16 b, int16_t sprite, int16_t ramp, int16_t* width, const CRect16& clip);
// A brush stroke from a to b; the clip rectangle is in sprite coordinates.
// Styles: 1 plain, 2 with dash lengths for the brush, 3 fifteen entries of
// the colour and a width by slope, 7 the dim shade table and a width by
// slope; any other the width given and an empty table. Widths are held to
// 0 to 15.
void DrawThickLineBrush(ThickLineBrushProc brush, CPoint16 a, CPoint16 b, CPoint16 origin, int16_t sprite,
                        int16_t colour, int16_t width, int16_t style, const CRect16& clip);

// The same two on a plain pixel block.
namespace pixelops {
int16_t StrokeShaded(const SPixelBlock& block, ThickLineShadeProc shade, ThickLineWidthProc widthOf, CPoint16 origin,
                     CPoint16 a, CPoint16 b, int16_t ramp, const CRect16& clip);
void StrokeBrush(const SPixelBlock& block, ThickLineBrushProc brush, CPoint16 a, CPoint16 b, CPoint16 origin,
                 int16_t colour, int16_t width, int16_t style, const CRect16& clip);
} // namespace pixelops

// One cross-section of a shaded stroke: `count` pixels from (major, minor)
// in the positive minor direction, `across` bytes apart, from `offset` on.
// Skipped whole when its first pixel lies outside the clip rectangle (edges
// included); each pixel is written only inside `drawing` (the clip
// rectangle inset by kCrossSectionInset, cut to the block).
void DrawCrossSection(ThickLineShadeProc shade, const SPixelBlock& block, int32_t major, int32_t minor, int32_t across,
                      ptrdiff_t offset, const SThickLineValues& line, int16_t count, int16_t* shades, uint8_t base,
                      int16_t swapped, const CRect16& clip, const CRect16& drawing);
// The lab's brush: a width x width square of the table's first colour.
void FillBrushSquare(int32_t minorStep, int32_t majorStep, const SPixelBlock& block, ptrdiff_t offset, int16_t width,
                     const int16_t* colours, int32_t major, int32_t minor, int16_t dashB, int16_t dashA,
                     const CRect16& clip, int16_t swapped);
// 3 when the slope is below 0.7, else 4 (every type follows that rule).
int16_t ThickLineWidthCode(int16_t type, float slope);
// Entries 0 to 2 and the last three = value, the others 0 (n at most 15).
void FillShadeTableBright(int16_t n, int16_t* table, int16_t value);
// Entries 0 and 1 and the last two = 25, the others 10 (n at most 15).
void FillShadeTableDim(int16_t n, int16_t* table);
// |a - b|, and sign = -1 when a < b, else 1.
int32_t StepSignAndSpan(int32_t a, int32_t b, int16_t* sign);
// |value|; -32768 gives 32767.
int16_t AbsShort(int16_t value);
