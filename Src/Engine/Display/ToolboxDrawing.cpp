// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/ToolboxDrawing.h"

#include <algorithm>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/TexturedQuad.h"

namespace {

// Implements the toolbox's sprite drawing and screen palette calls. The line, frame, fill and
// hit-test wrappers open a CSpriteBits for the call and pass its block to a kernel in toolboxops,
// where the block is tested before a pixel is touched. The two calls that copy or set entries go
// through ScreenPalette and then ClampRange, and do nothing when either fails. Setting entries
// must also reach both display pages before the redraw is asked for, or the pages would keep the
// old colours.
void SpriteSize(int16_t sprite, int16_t* width, int16_t* height)
{
    *width = *height = 0;
    if (CSpriteTablePort* table = GetSpriteTablePort())
        if (!table->GetSpriteSize(sprite, width, height))
            *width = *height = 0;
}

// Null stands alike for no display engine, no palette item and an item whose palette is not
// filled, so callers test one pointer.
CPalId* ScreenPalette()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CPalResItem* item = display ? display->GetScreenPalette() : nullptr;
    return item && item->GetPalette().HasPalette() ? &item->GetPalette() : nullptr;
}

// first .. first + count - 1 cut to the palette's 256 entries; false when
// nothing is left.
bool ClampRange(int16_t first, int16_t count, int* from, int* n)
{
    // A start outside 0 to 255 is refused, while a count that runs too far is cut: first 250 with
    // count 10 gives from 250 and n 6. On failure from and n stay unset.
    if (first < 0 || first > 255 || count <= 0)
        return false;
    *from = first;
    *n = std::min<int>(count, 256 - first);
    return true;
}

} // namespace

namespace toolboxops {

int16_t ClipRect(CRect16* r, int32_t width, int32_t height)
{
    if (!r)
        return 0;
    // The near edges are written back before the far ones are tested, so a rectangle that is
    // refused may already have changed.
    r->left = std::max<int16_t>(r->left, 0);
    r->top = std::max<int16_t>(r->top, 0);
    r->right = std::max<int16_t>(r->right, 0);
    r->bottom = std::max<int16_t>(r->bottom, 0);
    // A far edge is refused, not cut. In a block 100 wide a right edge of 100 passes, being
    // exclusive, and 101 gives 0.
    if (r->left > width || r->right > width || r->top > height || r->bottom > height)
        return 0;
    return (r->left < r->right && r->top < r->bottom) ? 1 : 0;
}

void FillPattern(const SPixelBlock& block, const CRect16& r, uint32_t pattern)
{
    if (!block.IsValid())
        return;
    // Shifting the bytes out makes their order the same whatever the byte order of the machine.
    const uint8_t bytes[4] = {static_cast<uint8_t>(pattern), static_cast<uint8_t>(pattern >> 8),
                              static_cast<uint8_t>(pattern >> 16), static_cast<uint8_t>(pattern >> 24)};
    // Whole words from the word that holds the left edge: they end at or
    // before the right edge, which a clipped rectangle keeps in the row.
    const int32_t start = std::max<int32_t>(r.left, 0) & ~3;
    // Left 5 and right 15 give start 4 and two words, so columns 4 to 11 are filled and 12 to 14
    // keep their pixels.
    const int32_t words = std::max<int32_t>(r.right - r.left, 0) / 4;
    const int32_t end = std::min<int32_t>(start + 4 * words, block.rowBytes);
    const int32_t top = std::max<int32_t>(r.top, 0);
    const int32_t bottom = std::min<int32_t>(r.bottom, block.height);
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = block.Row(y);
        // The pattern is tied to the column number, not to the rectangle, so fills side by side
        // join without a seam.
        for (int32_t x = start; x < end; ++x)
            row[x] = bytes[x & 3];
    }
}

void Line(const SPixelBlock& block, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour)
{
    if (!block.IsValid())
        return;
    int32_t left, top, right, bottom;
    // Two equal end points come here too; left then equals right and nothing is drawn.
    if (y1 == y2) {
        left = std::min(x1, x2);
        right = std::max(x1, x2);
        top = y1;
        bottom = y1 + 1;
    } else if (x1 == x2) {
        top = std::min(y1, y2);
        bottom = std::max(y1, y2);
        left = x1;
        right = x1 + 1;
    } else {
        return;
    }
    // The far end is not drawn; what lies outside the sprite is not written.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, block.width);
    bottom = std::min(bottom, block.height);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            block.At(x, y) = colour;
}

// Each line leaves out its far end, so the four meet without painting a corner twice: the top
// takes both upper corners, the right side the lower right one and the bottom the lower left one.
void Frame(const SPixelBlock& block, const CRect16& r, uint8_t colour)
{
    Line(block, r.left, r.top, r.right, r.top, colour);
    Line(block, r.right - 1, r.top + 1, r.right - 1, r.bottom, colour);
    Line(block, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, colour);
    Line(block, r.left, r.bottom - 1, r.left, r.top + 1, colour);
}

bool HitTestMask(const SPixelBlock& block, int32_t x, int32_t y, bool nearFlag)
{
    if (!block.IsValid())
        return false;
    const int32_t w = block.width;
    const int32_t h = block.height;
    auto inside = [w, h](int32_t px, int32_t py) { return px > 0 && px < w && py > 0 && py < h; };
    // A point inside is settled by its own pixel alone, even when that is 0. Points outside, and
    // those in row 0 or column 0, go on to the search.
    if (!nearFlag && inside(x, y))
        return block.At(x, y) != 0;
    // In a mask 20 wide a point at x = 22 still reaches column 19, but one at x = -2 reaches only
    // column 0, which does not count.
    for (int32_t i = -3; i <= 2; ++i)
        for (int32_t j = -3; j <= 2; ++j)
            if (inside(x + i, y + j) && block.At(x + i, y + j) != 0)
                return true;
    return false;
}

} // namespace toolboxops

int16_t ClipRectToSprite(CRect16* rect, int16_t sprite)
{
    int16_t width, height;
    SpriteSize(sprite, &width, &height);
    return toolboxops::ClipRect(rect, width, height);
}

void FillSpriteRect(int16_t sprite, CRect16* rect, uint32_t pattern)
{
    // The clip changes the caller's rectangle, and a null one ends here because ClipRect gives 0
    // for it.
    if (!ClipRectToSprite(rect, sprite))
        return;
    CSpriteBits bits(sprite);
    toolboxops::FillPattern(bits.Block(), *rect, pattern);
}

void DrawSpriteLine(int16_t sprite, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour)
{
    CSpriteBits bits(sprite);
    toolboxops::Line(bits.Block(), x1, y1, x2, y2, colour);
}

void FrameSpriteRect(int16_t sprite, const CRect16* rect, uint8_t colour)
{
    if (!rect)
        return;
    CSpriteBits bits(sprite);
    toolboxops::Frame(bits.Block(), *rect, colour);
}

// Height comes before width in the arguments, the reverse of the corner points below.
int16_t FillRectPolygon(int16_t sprite, int16_t height, int16_t width)
{
    const int16_t zero = 0;
    return MapSpriteToQuad(sprite, CPoint16(zero, zero), CPoint16(width, zero), CPoint16(width, height),
                           CPoint16(zero, height));
}

int16_t HitTestMaskSprite(int16_t x, int16_t y, int16_t sprite, int16_t originX, int16_t originY, int16_t nearFlag)
{
    CSpriteBits bits(sprite);
    return toolboxops::HitTestMask(bits.Block(), int32_t{x} - originX, int32_t{y} - originY, nearFlag != 0) ? 1 : 0;
}

int16_t GetScreenPaletteEntries(int16_t first, int16_t count, platform::PaletteEntry* entries)
{
    int from, n;
    CPalId* palette = ScreenPalette();
    if (!palette || !entries || !ClampRange(first, count, &from, &n))
        return 0;
    return static_cast<int16_t>(palette->GetEntries(from, n, entries + from));
}

int16_t SetScreenPaletteEntries(int16_t first, int16_t count, const platform::PaletteEntry* entries)
{
    int from, n;
    CPalId* palette = ScreenPalette();
    if (!palette || !entries || !ClampRange(first, count, &from, &n))
        return 0;
    const int set = palette->SetEntries(from, n, entries + from);
    if (set > 0) {
        // No null test is needed: ScreenPalette finds a palette only through a current display.
        CDisplayEngine* display = CDisplayEngine::Current();
        display->GetWorkPage().SetColorTable(from, n, entries + from);
        display->GetBackgroundPage().SetColorTable(from, n, entries + from);
        display->InvalRect(static_cast<const SRect*>(nullptr));
    }
    return static_cast<int16_t>(set);
}

uint8_t* GetScreenPaletteRGB(uint8_t* buffer, int16_t* count)
{
    if (!buffer)
        return nullptr;
    CPalId* palette = ScreenPalette();
    for (int i = 0; i < 256; ++i) {
        // Without a palette the buffer is still filled, with default entries, and count still
        // becomes 256.
        const platform::PaletteEntry e = palette ? palette->Entries()[static_cast<size_t>(i)] : platform::PaletteEntry{};
        buffer[3 * i] = e.red;
        buffer[3 * i + 1] = e.green;
        buffer[3 * i + 2] = e.blue;
    }
    if (count)
        *count = 256;
    return buffer;
}

void GetGreyPaletteIndices(uint8_t* out, int16_t highlighted)
{
    if (!out)
        return;
    const uint32_t greys[5] = {0x888888, 0x666666, 0xBBBBBB, 0x000000, highlighted ? 0xE9E9E9u : 0xAAAAAAu};
    CDisplayEngine* display = CDisplayEngine::Current();
    for (int i = 0; i < 5; ++i)
        out[i] = static_cast<uint8_t>(display ? display->FindNearestPaletteIndex(greys[i], 1, 255) : 1);
}

int16_t FindDarkestPaletteIndex()
{
    int16_t best = 25;
    // 765 is 3 x 255, the sum for white. The strict comparison below keeps the first of equal
    // entries and leaves 25 when all are white or there is no palette.
    int darkest = 765;
    if (CPalId* palette = ScreenPalette()) {
        const auto& entries = palette->Entries();
        for (int i = 1; i < 256; ++i) {
            const platform::PaletteEntry& e = entries[static_cast<size_t>(i)];
            const int sum = e.red + e.green + e.blue;
            if (sum < darkest) {
                darkest = sum;
                best = static_cast<int16_t>(i);
            }
        }
    }
    return best;
}
