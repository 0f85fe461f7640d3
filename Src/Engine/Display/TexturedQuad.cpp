// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/TexturedQuad.h"

#include <algorithm>
#include <new>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/CSpriteOriginPort.h"
#include "Engine/Display/DisplayFaults.h"

namespace {

// Fills a polygon with pixels of a source picture, one destination row at a time.
// DrawTexturedPolygon allocates this pair of tables, lets ScanPolygonEdge record where each edge
// crosses each row, then draws the span between the two entries of a row and frees the tables.
// MapSpriteToQuad sits on top: it creates a sprite the size of the corners' bounding box and maps
// the whole source sprite into it. The tables are shared state, so the allocation must come before
// the scan and the release after the last row.
CEdgeEntry* gRisingEdges = nullptr;
CEdgeEntry* gFallingEdges = nullptr;

// The local index of a new sprite's id: through the application's remap
// hook, then mod 1000 with the id's sign.
int16_t LocalSpriteIndex(int16_t id)
{
    if (CResourceHost* host = GetResourceHost())
        id = host->RemapResourceId(id, restag::kSPR, 0);
    // The remainder keeps the sign: 12345 gives 345 and -1003 gives -3.
    return static_cast<int16_t>(id % 1000);
}

// Both upper limits are inclusive. Destination points are corners between pixels and may equal the
// width or height, while source points name pixels, so the caller passes the source size less one.
bool PointsInside(const CPoint16* points, int16_t count, int32_t width, int32_t height)
{
    for (int16_t i = 0; i < count; ++i)
        if (points[i].x < 0 || points[i].y < 0 || points[i].x > width || points[i].y > height)
            return false;
    return true;
}

} // namespace

int16_t AllocEdgeTables()
{
    FreeEdgeTables();
    // The entries start zeroed, so a row no edge has written has x 0 in both tables, a span of no
    // width, and is skipped by the fill.
    gRisingEdges = new (std::nothrow) CEdgeEntry[kEdgeTableRows]();
    gFallingEdges = new (std::nothrow) CEdgeEntry[kEdgeTableRows]();
    if (!gRisingEdges || !gFallingEdges) {
        FreeEdgeTables();
        return 0;
    }
    return 1;
}

void FreeEdgeTables()
{
    delete[] gRisingEdges;
    delete[] gFallingEdges;
    gRisingEdges = nullptr;
    gFallingEdges = nullptr;
}

void ScanPolygonEdge(const CPoint16* destinationStart, const CPoint16* destinationEnd, const CPoint16* sourceStart,
                     const CPoint16* sourceEnd)
{
    if (!gRisingEdges || !gFallingEdges)
        return;
    CPoint16 d0 = *destinationStart;
    CPoint16 d1 = *destinationEnd;
    CPoint16 s0 = *sourceStart;
    CPoint16 s1 = *sourceEnd;
    if (d0.y == d1.y)
        return;
    CEdgeEntry* table = gFallingEdges;
    // Edges are walked downwards whatever their direction, so both pairs of ends swap together to
    // keep each source point with its destination point. The table chosen remembers the original
    // direction.
    if (d0.y > d1.y) {
        std::swap(d0, d1);
        std::swap(s0, s1);
        table = gRisingEdges;
    }
    const int32_t dy = d1.y - d0.y;
    int32_t x = d0.x * 256;
    int32_t u = s0.x * 256;
    int32_t v = s0.y * 256;
    // Steps per row in 1/256 pixel. An edge from (0, 0) to (3, 2) has a dx of 384, so row 0 gets x
    // 0 and row 1 gets 384 >> 8 = 1.
    const int32_t dx = ((d1.x - d0.x) * 256) / dy;
    const int32_t du = ((s1.x - s0.x) * 256) / dy;
    const int32_t dv = ((s1.y - s0.y) * 256) / dy;
    // The lower end's row belongs to the next edge.
    for (int32_t y = d0.y; y < d1.y; ++y, x += dx, u += du, v += dv)
        if (y >= 0 && y < kEdgeTableRows)
            table[y] = CEdgeEntry{x >> 8, u, v};
}

bool DrawTexturedPolygon(const SPixelBlock& source, const SPixelBlock& destination, const CPoint16* sourcePoints,
                         const CPoint16* destinationPoints, int16_t count)
{
    if (!source.IsValid() || !destination.IsValid() || !sourcePoints || !destinationPoints || count < 3)
        return false;
    // This only reports; drawing goes on, and the limits in the loops below keep it inside both
    // blocks.
    if (!PointsInside(destinationPoints, count, destination.width, destination.height) ||
        !PointsInside(sourcePoints, count, source.width - 1, source.height - 1))
        display::ReportCallerFault("DrawTexturedPolygon");
    if (!AllocEdgeTables())
        return false;

    int32_t minY = destinationPoints[0].y;
    int32_t maxY = minY;
    for (int16_t i = 0; i < count; ++i) {
        // Point 0 is joined to the last point, which closes the polygon.
        const int16_t prev = i == 0 ? static_cast<int16_t>(count - 1) : static_cast<int16_t>(i - 1);
        minY = std::min<int32_t>(minY, destinationPoints[i].y);
        maxY = std::max<int32_t>(maxY, destinationPoints[i].y);
        ScanPolygonEdge(&destinationPoints[prev], &destinationPoints[i], &sourcePoints[prev], &sourcePoints[i]);
    }

    const int32_t firstRow = std::max<int32_t>(minY, 0);
    const int32_t endRow = std::min({maxY, kEdgeTableRows, destination.height});
    const int32_t lastColumn = source.width - 1;
    const int32_t lastRow = source.height - 1;
    for (int32_t y = firstRow; y < endRow; ++y) {
        const CEdgeEntry& a = gRisingEdges[y];
        const CEdgeEntry& b = gFallingEdges[y];
        // The points may run either way round, so left and right are decided by x on each row, not
        // by table.
        const CEdgeEntry& left = a.x > b.x ? b : a;
        const CEdgeEntry& right = a.x > b.x ? a : b;
        const int32_t w = right.x - left.x;
        // Also keeps the divisions below from dividing by zero.
        if (w <= 0)
            continue;
        const int32_t du = (right.u - left.u) / w;
        const int32_t dv = (right.v - left.v) / w;
        // Columns outside the destination are stepped over, not written.
        const int32_t k0 = std::max<int32_t>(0, -left.x);
        const int32_t k1 = std::min<int32_t>(w, destination.width - left.x);
        // A span starting at column -5 has k0 = 5, so the source position moves on five steps
        // before column 0 is written. The product is taken in 64 bits because a far-off start
        // could overflow 32.
        int32_t u = static_cast<int32_t>(left.u + static_cast<int64_t>(du) * k0);
        int32_t v = static_cast<int32_t>(left.v + static_cast<int64_t>(dv) * k0);
        uint8_t* out = destination.Row(y);
        for (int32_t k = k0; k < k1; ++k, u += du, v += dv) {
            const int32_t sx = std::clamp(u >> 8, 0, lastColumn);
            const int32_t sy = std::clamp(v >> 8, 0, lastRow);
            out[left.x + k] = source.Row(sy)[sx];
        }
    }
    FreeEdgeTables();
    return true;
}

int16_t MapSpriteToQuad(int16_t sprite, CPoint16 p1, CPoint16 p2, CPoint16 p3, CPoint16 p4)
{
    CSpriteTablePort* table = GetSpriteTablePort();
    if (!table)
        return 0;
    const CPoint16 corners[4] = {p1, p2, p3, p4};
    int32_t minX = p1.x, minY = p1.y, maxX = p1.x, maxY = p1.y;
    for (const CPoint16& p : corners) {
        minX = std::min<int32_t>(minX, p.x);
        minY = std::min<int32_t>(minY, p.y);
        maxX = std::max<int32_t>(maxX, p.x);
        maxY = std::max<int32_t>(maxY, p.y);
    }
    // The corners' largest x and y are exclusive.
    const int32_t width = maxX - minX;
    const int32_t height = maxY - minY;
    if (width > kEdgeTableRows || height > kEdgeTableRows)
        return 0;
    const int16_t made = table->CreateSprite(static_cast<int16_t>(width), static_cast<int16_t>(height), true);
    if (made < 0)
        return LocalSpriteIndex(0);
    // With p1 at (30, 10) and a box starting at (20, 10), the origin moves by (10, 0).
    if (CSpriteOriginPort* origins = GetSpriteOriginPort())
        origins->OffsetSpriteOrigin(made, static_cast<int16_t>(p1.x - minX), static_cast<int16_t>(p1.y - minY));

    CSpriteBits to(made);
    CSpriteBits from(sprite);
    if (to.IsValid() && from.IsValid()) {
        // The source corners are the last pixels themselves: a sprite 64 wide is sampled from
        // column 0 to 63.
        const int32_t sw = from.Block().width - 1;
        const int32_t sh = from.Block().height - 1;
        const CPoint16 sourcePoints[4] = {CPoint16(0, 0), CPoint16(sw, 0), CPoint16(sw, sh), CPoint16(0, sh)};
        CPoint16 destinationPoints[4];
        for (int i = 0; i < 4; ++i)
            destinationPoints[i] = CPoint16(corners[i].x - minX, corners[i].y - minY);
        DrawTexturedPolygon(from.Block(), to.Block(), sourcePoints, destinationPoints, 4);
    }
    return LocalSpriteIndex(made);
}
