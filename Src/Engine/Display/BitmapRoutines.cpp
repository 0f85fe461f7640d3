// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/BitmapRoutines.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MaskedCopy.h"
#include "Foundation/NArray.h"

namespace {

// Draws on, copies, compares and dissolves 8-bit bitmaps. The calls that take a sprite id hold the
// pixels through a local CSpriteBits, turn rectangles and logical colours into SPixelRect and
// palette bytes, and hand them to the pixelops kernels, which know nothing of ids. The kernels
// that take a rectangle keep to the block and report one that reached outside. The dissolves wait
// between passes, so they fetch the pixels again before each write.
uint8_t ColourOf(int16_t colour, int16_t map)
{
    return static_cast<uint8_t>(map ? ColorToPaletteIndex(colour) : colour);
}

// A rectangle the caller had to keep inside the block: clipped, and the
// mistake reported.
SPixelRect Inside(const SPixelBlock& block, const SPixelRect& rect, const char* operation)
{
    const SPixelRect bounds = BlockBounds(block);
    // An empty rectangle touches no pixel, so it passes without a report wherever it lies.
    if (!rect.IsEmpty() && !rect.Inside(bounds))
        display::ReportCallerFault(operation);
    return rect.Clipped(bounds);
}

// One row of pixels, left to right, cut to the block.
void HorizontalRun(const SPixelBlock& block, int32_t y, int32_t left, int32_t right, uint8_t value)
{
    if (y < 0 || y >= block.height)
        return;
    if (left < 0)
        left = 0;
    if (right > block.width)
        right = block.width;
    if (left < right)
        std::memset(block.Row(y) + left, value, static_cast<size_t>(right - left));
}

// One column of pixels, top to bottom, cut to the block. It steps by rowBytes and not by width,
// since a row may carry padding.
void VerticalRun(const SPixelBlock& block, int32_t x, int32_t top, int32_t bottom, uint8_t value)
{
    if (x < 0 || x >= block.width)
        return;
    if (top < 0)
        top = 0;
    if (bottom > block.height)
        bottom = block.height;
    // The row address is formed only when a pixel is left to write; an empty span may start
    // outside the block.
    uint8_t* p = top < bottom ? block.Row(top) + x : nullptr;
    for (int32_t y = top; y < bottom; ++y, p += block.rowBytes)
        *p = value;
}

// One edge of a dashed outline: `length` pixels from (x, y) in steps of
// (sx, sy), the first dash `first` pixels of colour A, then dashes of L
// alternating B and A. Pixels outside the block are skipped, the pattern
// still counted from the edge's own start.
void DashRun(const SPixelBlock& block, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t length, int32_t first,
             int32_t dash, uint8_t a, uint8_t b)
{
    // With first 3 and dash 4, an edge of 10 pixels reads AAABBBBAAA. DashFrameRect passes a first
    // of at least 1; with 0 the colour would flip before the first pixel.
    int32_t left = first; // pixels left in the present dash
    bool colourA = true;
    for (int32_t i = 0; i < length; ++i, x += sx, y += sy) {
        if (left == 0) {
            colourA = !colourA;
            left = dash;
        }
        --left;
        if (block.Contains(x, y))
            block.At(x, y) = colourA ? a : b;
    }
}

// Whether the two buffers share memory, taken as half-open byte ranges over the whole blocks,
// padding included. It does not look at the rectangles being copied, so two separate areas of one
// bitmap count as overlapping too. std::less orders pointers into unrelated buffers, which a plain
// < does not promise.
bool OverlapsInMemory(const SPixelBlock& a, const SPixelBlock& b)
{
    const uint8_t* a0 = a.bits;
    const uint8_t* a1 = a.bits + a.ByteSize();
    const uint8_t* b0 = b.bits;
    const uint8_t* b1 = b.bits + b.ByteSize();
    return std::less<const uint8_t*>()(a0, b1) && std::less<const uint8_t*>()(b0, a1);
}

// A pixel outside the block reads as 0, which lets MasksEqual compare places that reach past the
// edge.
bool NonZeroAt(const SPixelBlock& block, int32_t x, int32_t y) { return block.Contains(x, y) && block.At(x, y) != 0; }

// The caller must keep the row and the span inside the block, as nothing is checked here; TrimRect
// clips first. An empty span counts as clear.
bool RowIsClear(const SPixelBlock& block, int32_t y, int32_t left, int32_t right)
{
    const uint8_t* row = block.Row(y);
    for (int32_t x = left; x < right; ++x)
        if (row[x])
            return false;
    return true;
}

// The same for a column; at least row `top` must exist, because its address is taken before the
// loop.
bool ColumnIsClear(const SPixelBlock& block, int32_t x, int32_t top, int32_t bottom)
{
    const uint8_t* p = block.Row(top) + x;
    for (int32_t y = top; y < bottom; ++y, p += block.rowBytes)
        if (*p)
            return false;
    return true;
}

CRect16 ToRect16(const SPixelRect& r) { return CRect16(r.left, r.top, r.right, r.bottom); }

// The order in which a dissolve takes its n interleaved sets of bytes.
NArray<int32_t> DissolveOrder(int32_t passes)
{
    // Each set goes in under its own starting offset, 0 to passes - 1, so that none is missing or
    // doubled before the shuffle.
    NArray<int32_t> order(passes, 64);
    for (int32_t k = 0; k < passes; ++k)
        order.ElementAt(k) = k;
    order.Shuffle(0, -2);
    return order;
}

} // namespace

namespace pixelops {

// The padding is filled as well because Equal compares it: two blocks of the same layout filled
// with the same value then match.
void FillAll(const SPixelBlock& block, uint8_t value)
{
    if (block.IsValid())
        std::memset(block.bits, value, block.ByteSize());
}

void FillRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t value)
{
    if (!block.IsValid())
        return;
    const SPixelRect r = Inside(block, rect, "FillBitmapRect");
    if (r.IsEmpty())
        return;
    uint8_t* row = block.Row(r.top) + r.left;
    for (int32_t y = r.top; y < r.bottom; ++y, row += block.rowBytes)
        std::memset(row, value, static_cast<size_t>(r.Width()));
}

void FrameRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t value)
{
    if (!block.IsValid() || rect.IsEmpty())
        return;
    // Called for its report only. The clipped rectangle is dropped, since the runs below cut
    // themselves to the block.
    Inside(block, rect, "FrameBitmapRect");
    // The outline of the caller's rectangle, each pixel cut to the block:
    // a rectangle half outside keeps its edges where they are.
    HorizontalRun(block, rect.top, rect.left, rect.right, value);
    if (rect.Height() > 1)
        HorizontalRun(block, rect.bottom - 1, rect.left, rect.right, value);
    VerticalRun(block, rect.left, rect.top, rect.bottom, value);
    if (rect.Width() > 1)
        VerticalRun(block, rect.right - 1, rect.top, rect.bottom, value);
}

void DashFrameRect(const SPixelBlock& block, const SPixelRect& rect, uint8_t colourA, uint8_t colourB,
                   int32_t dashLength, int32_t phase)
{
    if (!block.IsValid() || rect.IsEmpty())
        return;
    Inside(block, rect, "DashFrameBitmapRect");
    const int32_t dash = dashLength < 1 ? 1 : dashLength;
    // The remainder takes the sign of the phase, so a negative one is lifted into 0 to dash - 1:
    // with dash 4, phase -1 becomes 3.
    int32_t p = phase % dash;
    if (p < 0)
        p += dash;
    // With dash 4 and phase 2 the first dash is 3 pixels on the top and right edges and 2 on the
    // bottom and left. A phase one higher makes the first pair longer and the second shorter, so
    // the dash boundaries move right along the top, down the right side, left along the bottom and
    // up the left side.
    const int32_t leading = p + 1;      // top and right edges
    const int32_t trailing = dash - p;  // bottom and left edges
    const int32_t w = rect.Width();
    const int32_t h = rect.Height();
    DashRun(block, rect.left, rect.top, 1, 0, w, leading, dash, colourA, colourB);
    // With a height of 1 the bottom edge is the top edge, and drawing it would replace the pattern
    // with one of another first length. The width test below does the same for the sides.
    if (h > 1)
        DashRun(block, rect.left, rect.bottom - 1, 1, 0, w, trailing, dash, colourA, colourB);
    DashRun(block, rect.left, rect.top, 0, 1, h, trailing, dash, colourA, colourB);
    if (w > 1)
        DashRun(block, rect.right - 1, rect.top, 0, 1, h, leading, dash, colourA, colourB);
}

// An unknown mode or an invalid block ends the call before anything is checked or reported.
// Clipping settles which pixels move, then each row is copied in one of four ways, by mode and by
// whether there is a table.
void CopyRect(const SPixelBlock& source, const SPixelRect& rect, const SPixelBlock& destination, int32_t x,
              int32_t y, int16_t mode, const uint8_t* table)
{
    if (!source.IsValid() || !destination.IsValid() || (mode != kCopyOpaque && mode != kCopyTransparent))
        return;
    if (rect.IsEmpty())
        return;
    // The block as the caller asked for it, cut first to the source and then
    // to the destination, each cut moving the other end with it.
    const SPixelRect s = rect.Clipped(BlockBounds(source));
    // What the source cut off at the left or top moves the destination by as much, so the pixels
    // that remain land where they would have without the cut. A rectangle starting at -2 and sent
    // to x = 5 is written from 5 + 2 = 7.
    SPixelRect d(x + (s.left - rect.left), y + (s.top - rect.top), 0, 0);
    d.right = d.left + s.Width();
    d.bottom = d.top + s.Height();
    const SPixelRect dc = d.Clipped(BlockBounds(destination));
    if (!(s == rect) || !(dc == d))
        display::ReportCallerFault("CopyBitmapRect");
    if (dc.IsEmpty())
        return;
    // The second cut goes back to the source the same way: columns 0 to 5 sent to x = -3 leave
    // destination columns 0 to 2, read from source column 0 + (0 - -3) = 3.
    const int32_t sx = s.left + (dc.left - d.left);
    const int32_t sy = s.top + (dc.top - d.top);
    const int32_t width = dc.Width();
    const int32_t height = dc.Height();

    // A block copied within one buffer is read whole before it is written,
    // as if through a copy of its own.
    std::vector<uint8_t> held;
    const uint8_t* from = source.Row(sy) + sx;
    int32_t fromStride = source.rowBytes;
    // Without the held copy, moving an area down inside one bitmap would read rows that earlier
    // steps of the loop had already overwritten. The held rows are packed without padding, so the
    // stride becomes the width.
    if (OverlapsInMemory(source, destination)) {
        held.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int32_t row = 0; row < height; ++row)
            std::memcpy(&held[static_cast<size_t>(row) * width], from + static_cast<ptrdiff_t>(row) * fromStride,
                        static_cast<size_t>(width));
        from = held.data();
        fromStride = width;
    }

    uint8_t* to = destination.Row(dc.top) + dc.left;
    for (int32_t row = 0; row < height; ++row, from += fromStride, to += destination.rowBytes) {
        if (mode == kCopyOpaque && !table) {
            std::memcpy(to, from, static_cast<size_t>(width));
        } else if (mode == kCopyOpaque) {
            for (int32_t i = 0; i < width; ++i)
                to[i] = table[from[i]];
        } else if (table) {
            pixelops::CopyRowTransparentMapped(to, from, static_cast<size_t>(width), table);
        } else {
            pixelops::CopyRowTransparent(to, from, static_cast<size_t>(width));
        }
    }
}

// Compares whole buffers, so the rows must be laid out alike before memcmp may run over them. Two
// blocks without pixels are equal only when both measure 0 by 0.
bool Equal(const SPixelBlock& a, const SPixelBlock& b)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    if (!a.IsValid() || !b.IsValid())
        return !a.IsValid() && !b.IsValid() && a.width == 0 && a.height == 0;
    if (a.rowBytes != b.rowBytes)
        return false;
    return std::memcmp(a.bits, b.bits, a.ByteSize()) == 0;
}

// Walks the rectangle in the coordinates of a and adds (dx, dy) to reach b, stopping at the first
// pair of non-zero pixels.
bool Overlap(const SPixelBlock& a, const SPixelRect& rectA, const SPixelBlock& b, int32_t x, int32_t y)
{
    if (!a.IsValid() || !b.IsValid() || rectA.IsEmpty())
        return false;
    const SPixelRect ra = Inside(a, rectA, "BitmapsOverlap");
    // Taken from the caller's rectangle and not from the clipped one, or clipping at the left or
    // top would shift the pairing. With rectA.left 10 and x 4, dx is -6: column 12 of a meets
    // column 6 of b, and a b 20 wide covers columns 6 to 25 of a.
    const int32_t dx = x - rectA.left;
    const int32_t dy = y - rectA.top;
    // Only where both blocks have pixels can both be non-zero.
    const SPixelRect both = ra.Clipped(SPixelRect(-dx, -dy, b.width - dx, b.height - dy));
    if (!(SPixelRect(ra.left + dx, ra.top + dy, ra.right + dx, ra.bottom + dy).Inside(BlockBounds(b))))
        display::ReportCallerFault("BitmapsOverlap");
    for (int32_t row = both.top; row < both.bottom; ++row) {
        const uint8_t* pa = a.Row(row);
        // Shifted by dx once here, so that one column index serves both rows.
        const uint8_t* pb = b.Row(row + dy) + dx;
        for (int32_t col = both.left; col < both.right; ++col)
            if (pa[col] && pb[col])
                return true;
    }
    return false;
}

// Compares only zero against non-zero, so two shapes in different colours match. An invalid block
// or an empty rectangle has nothing that differs and gives true.
bool MasksEqual(const SPixelBlock& block, const SPixelRect& rect, int32_t dx, int32_t dy)
{
    if (!block.IsValid() || rect.IsEmpty())
        return true;
    const SPixelRect bounds = BlockBounds(block);
    if (!rect.Inside(bounds) || !SPixelRect(rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy).Inside(bounds))
        display::ReportCallerFault("BitmapMasksEqual");
    // Where neither pixel lies in the block both read as 0: only the parts
    // of the rectangle over the block, at either place, need looking at.
    const SPixelRect here = rect.Clipped(bounds);
    // The part of the rectangle whose shifted pixels fall on the block, in unshifted coordinates.
    // For a block 100 wide, a rectangle over columns 0 to 999 and dx -20, `here` is columns 0 to
    // 99 and `there` 20 to 119.
    const SPixelRect there = rect.Clipped(SPixelRect(-dx, -dy, block.width - dx, block.height - dy));
    // The box around both parts, columns 0 to 119 in that example; the other 880 columns are 0
    // against 0 and are never visited. The box may hold places outside the block, so the loop
    // reads through NonZeroAt.
    SPixelRect span = here;
    if (span.IsEmpty())
        span = there;
    else if (!there.IsEmpty())
        span = SPixelRect(std::min(here.left, there.left), std::min(here.top, there.top),
                          std::max(here.right, there.right), std::max(here.bottom, there.bottom));
    for (int32_t y = span.top; y < span.bottom; ++y)
        for (int32_t x = span.left; x < span.right; ++x)
            if (NonZeroAt(block, x, y) != NonZeroAt(block, x + dx, y + dy))
                return false;
    return true;
}

// Moves the four sides inward past clear rows and columns. Where there is nothing to trim it
// returns a rectangle with bottom equal to top.
SPixelRect TrimRect(const SPixelBlock& block, const SPixelRect& rect)
{
    if (!block.IsValid())
        return SPixelRect(rect.left, rect.top, rect.right, rect.top);
    SPixelRect r = Inside(block, rect, "TrimBitmapRect");
    if (r.IsEmpty())
        return SPixelRect(r.left, r.top, r.right, r.top);
    // If every row is clear, top runs down to bottom and the next loop does nothing. Otherwise top
    // stops on a row with a pixel, which also stops the bottom before it.
    while (r.top < r.bottom && RowIsClear(block, r.top, r.left, r.right))
        ++r.top;
    while (r.bottom > r.top && RowIsClear(block, r.bottom - 1, r.left, r.right))
        --r.bottom;
    // Columns are searched only when a row with a pixel was found, and only over the rows that are
    // left. For an all-zero area left and right keep their clipped values.
    if (r.top < r.bottom) {
        while (r.left < r.right && ColumnIsClear(block, r.left, r.top, r.bottom))
            ++r.left;
        while (r.right > r.left && ColumnIsClear(block, r.right - 1, r.top, r.bottom))
            --r.right;
    }
    return r;
}

// With total 10, offset 1 and stride 3 the bytes 1, 4 and 7 change. Passes with the offsets 0 to
// stride - 1 together reach each byte once. A stride of 0 is refused because the loop would not
// advance.
void DissolvePass(uint8_t* destination, const uint8_t* source, size_t total, uint32_t offset, uint32_t stride)
{
    if (!destination || stride == 0)
        return;
    if (source) {
        for (size_t i = offset; i < total; i += stride)
            destination[i] = source[i];
    } else {
        for (size_t i = offset; i < total; i += stride)
            destination[i] = 0;
    }
}

} // namespace pixelops

// Colour 5 gives 15 and 240 is held at 235 and gives 245. Only a colour of exactly 0 stays 0: 256
// has a low byte of 0 too, but gives 10.
int16_t ColorToPaletteIndex(int16_t colour)
{
    if (colour == 0)
        return 0;
    int16_t low = static_cast<int16_t>(colour & 0xFF);
    if (low > 235)
        low = 235;
    return static_cast<int16_t>(low + 10);
}

// A negative size is refused here, before the sprite table is asked; without a table the result is
// the same kNoNewSprite.
int16_t NewBitmap(int16_t width, int16_t height, int16_t transparent)
{
    CSpriteTablePort* table = GetSpriteTablePort();
    if (!table || width < 0 || height < 0)
        return CSpriteTablePort::kNoNewSprite;
    return table->CreateSprite(width, height, transparent != 0);
}

void GetBitmapSize(int16_t bitmap, int16_t* width, int16_t* height)
{
    int16_t w = 0;
    int16_t h = 0;
    CSpriteTablePort* table = GetSpriteTablePort();
    // Both are set back to 0 on failure, so a caller never sees one half of a size. Either output
    // pointer may be null.
    if (!table || !table->GetSpriteSize(bitmap, &w, &h))
        w = h = 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
}

// A bitmap that cannot be found gives the empty rectangle 0, 0, 0, 0. The pointer passed in is
// returned, null included.
CRect16* GetBitmapRect(CRect16* rect, int16_t bitmap)
{
    int16_t w = 0;
    int16_t h = 0;
    GetBitmapSize(bitmap, &w, &h);
    if (rect)
        *rect = CRect16(0, 0, int{w}, int{h});
    return rect;
}

CRect16* TrimBitmapRect(CRect16* out, int16_t bitmap, const CRect16& rect)
{
    // Worked on as a copy, and `out` is written last, so `out` may point at the same rectangle as
    // `rect`.
    CRect16 r = rect;
    if (r == kWholeBitmap)
        GetBitmapRect(&r, bitmap);
    CSpriteBits bits(bitmap);
    const CRect16 trimmed = ToRect16(pixelops::TrimRect(bits.Block(), SPixelRect(r)));
    if (out)
        *out = trimmed;
    return out;
}

void GetScreenSize(int16_t* width, int16_t* height)
{
    int32_t w = kScreenRect.Width();
    int32_t h = kScreenRect.Height();
    // The application's size is used only when both sides are above 0; otherwise both come from
    // kScreenRect, never one from each.
    if (CCoreApp* app = GetCoreApp(); app && app->GetScreenWidth() > 0 && app->GetScreenHeight() > 0) {
        w = app->GetScreenWidth();
        h = app->GetScreenHeight();
    }
    if (width)
        *width = static_cast<int16_t>(w);
    if (height)
        *height = static_cast<int16_t>(h);
}

CRect16* GetScreenRect(CRect16* rect)
{
    int16_t w = 0;
    int16_t h = 0;
    GetScreenSize(&w, &h);
    if (rect)
        *rect = CRect16(0, 0, int{w}, int{h});
    return rect;
}

// If the pixels cannot be had, the block is not valid and the kernel returns without writing; the
// other drawing calls rely on the same check.
void FillBitmap(int16_t bitmap, int16_t colour, int16_t map)
{
    CSpriteBits bits(bitmap);
    pixelops::FillAll(bits.Block(), ColourOf(colour, map));
}

void FillBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colour, int16_t map)
{
    CSpriteBits bits(bitmap);
    pixelops::FillRect(bits.Block(), SPixelRect(rect), ColourOf(colour, map));
}

void FrameBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colour, int16_t map)
{
    CSpriteBits bits(bitmap);
    pixelops::FrameRect(bits.Block(), SPixelRect(rect), ColourOf(colour, map));
}

// `map` applies to both colours alike, so a logical colour and a palette index cannot be mixed in
// one call.
void DashFrameBitmapRect(int16_t bitmap, const CRect16& rect, int16_t colourA, int16_t colourB, int16_t dashLength,
                         int32_t phase, int16_t map)
{
    CSpriteBits bits(bitmap);
    pixelops::DashFrameRect(bits.Block(), SPixelRect(rect), ColourOf(colourA, map), ColourOf(colourB, map), dashLength,
                          phase);
}

void CopyBitmapRect(int16_t source, const CRect16& rect, int16_t destination, CPoint16 point, int16_t mode,
                    const uint8_t* table)
{
    // Taken source first, so that the destination is given back first.
    CSpriteBits from(source);
    CSpriteBits to(destination);
    pixelops::CopyRect(from.Block(), SPixelRect(rect), to.Block(), point.x, point.y, mode, table);
}

// Compares the sizes first, which settles most unequal pairs without taking any pixels.
bool BitmapsEqual(int16_t a, int16_t b)
{
    int16_t wa = 0, ha = 0, wb = 0, hb = 0;
    GetBitmapSize(a, &wa, &ha);
    GetBitmapSize(b, &wb, &hb);
    if (wa != wb || ha != hb)
        return false;
    // Bitmaps without area have no bytes to compare and are equal. An id that is not found
    // measures 0 by 0, so two such ids are equal as well.
    if (wa == 0 || ha == 0)
        return true;
    CSpriteBits pa(a);
    CSpriteBits pb(b);
    return pa.IsValid() && pb.IsValid() && pixelops::Equal(pa.Block(), pb.Block());
}

bool BitmapsOverlap(int16_t a, const CRect16& rectA, int16_t b, CPoint16 pointB)
{
    CSpriteBits pa(a);
    CSpriteBits pb(b);
    return pixelops::Overlap(pa.Block(), SPixelRect(rectA), pb.Block(), pointB.x, pointB.y);
}

// A bitmap whose pixels cannot be had gives true, as MasksEqual does for an invalid block.
bool BitmapMasksEqual(int16_t bitmap, const CRect16& rect, CPoint16 offset)
{
    CSpriteBits bits(bitmap);
    return pixelops::MasksEqual(bits.Block(), SPixelRect(rect), offset.x, offset.y);
}

namespace {

// Both dissolves: `source` null clears. The pixels are taken again after
// every wait, since the engine tick run inside it may have deleted either
// bitmap or given it other pixels; then the dissolve ends there.
void Dissolve(CSpriteBits& target, CSpriteBits* source, CPoint16 position, int16_t passes, int16_t ticks)
{
    const int32_t n = passes < 1 ? 1 : passes;
    const uint32_t wait = ticks < 0 ? 0u : static_cast<uint32_t>(ticks);
    const SPixelBlock& block = target.Block();
    const CRect16 area(int{position.x}, int{position.y}, position.x + block.width, position.y + block.height);
    // Taken once, along with the area and the order, for all passes; this holds because a bitmap
    // given other pixels ends the loop. It counts bytes, padding included: with rowBytes 100 and 4
    // passes each pass takes the same columns in every row, while with 7 they shift from row to
    // row.
    const size_t total = block.ByteSize();
    const NArray<int32_t> order = DissolveOrder(n);
    for (int32_t k = 0; k < n; ++k) {
        Wait(wait);
        // Must come after the wait and before the pass, or the pass could write through a pointer
        // to pixels that are gone.
        if (!target.Refetch() || (source && !source->Refetch()))
            return;
        pixelops::DissolvePass(target.Block().bits, source ? source->Block().bits : nullptr, total,
                             static_cast<uint32_t>(order.ElementAt(k)), static_cast<uint32_t>(n));
        // Marks the area the bitmap is shown in, so that the pass is drawn; nothing here draws to
        // the screen itself.
        InvalRect(&area);
    }
    // Each pass is followed by the wait of the next one; the last has none, so it gets this one.
    Wait(0);
}

} // namespace

void DissolveOutBitmap(int16_t bitmap, CPoint16 position, int16_t passes, int16_t ticks)
{
    CSpriteBits bits(bitmap);
    if (bits.IsValid())
        Dissolve(bits, nullptr, position, passes, ticks);
}

void DissolveInBitmap(int16_t source, int16_t destination, CPoint16 position, int16_t passes, int16_t ticks)
{
    // Taken destination first, so that the source is given back first.
    CSpriteBits to(destination);
    CSpriteBits from(source);
    if (!to.IsValid() || !from.IsValid())
        return;
    // One byte offset serves both buffers and the total comes from the destination, so a shorter
    // source would be read past its end. The row length in bytes is what counts here, not the
    // width.
    if (from.Block().rowBytes != to.Block().rowBytes || from.Block().height != to.Block().height) {
        display::ReportCallerFault("DissolveInBitmap");
        return;
    }
    Dissolve(to, &from, position, passes, ticks);
}
