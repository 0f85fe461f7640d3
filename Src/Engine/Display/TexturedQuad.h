// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole picture drawn distorted onto a quadrilateral: the source
// coordinates are interpolated linearly along the polygon's edges and then
// along each row (affine mapping, 8.8 fixed point, no floating point).
//
// The filler works on plain pixel blocks and keeps to them: rows outside
// the edge tables or the destination, columns outside the destination and
// source coordinates outside the source are cut (a caller's mistake,
// reported in debug builds through the display fault hook).
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Display/SPixelBlock.h"

// Where one edge crosses one destination row.
struct CEdgeEntry {
    int32_t x = 0; // destination column, whole pixels
    int32_t u = 0; // source column, 8.8 fixed point
    int32_t v = 0; // source row, 8.8 fixed point
};

// Rows of each edge table: the tallest polygon that can be filled.
inline constexpr int32_t kEdgeTableRows = 640;

// The two tables live only while one polygon is drawn (the filler is not
// re-entrant). 1 when both could be had, else 0.
int16_t AllocEdgeTables();
void FreeEdgeTables();
// Writes one edge, from the first destination point to the second, into
// the rising table (edges running upwards) or the falling one; a
// horizontal edge writes nothing, nor does any row outside the tables.
void ScanPolygonEdge(const CPoint16* destinationStart, const CPoint16* destinationEnd, const CPoint16* sourceStart,
                     const CPoint16* sourceEnd);
// Fills the polygon of the destination points with source pixels (index 0
// included, no colour mapping); source point i maps to destination point
// i. False when nothing could be drawn: invalid blocks, fewer than 3
// points, or no edge tables.
bool DrawTexturedPolygon(const SPixelBlock& source, const SPixelBlock& destination, const CPoint16* sourcePoints,
                         const CPoint16* destinationPoints, int16_t count);
// A new transparent sprite, sized to the corners' bounding box, holding the
// sprite mapped onto the quadrilateral p1 (its top-left corner) to p4 (its
// bottom-left); its origin is p1's place in it. Returns the new sprite's
// local index, 0 when none could be made or the quadrilateral is larger
// than the edge tables in either direction.
int16_t MapSpriteToQuad(int16_t sprite, CPoint16 p1, CPoint16 p2, CPoint16 p3, CPoint16 p4);
