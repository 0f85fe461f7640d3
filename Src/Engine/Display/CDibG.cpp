// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CDibG.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/Display/CPalId.h"
#include "Engine/Display/CPcxFile.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MaskedCopy.h"
#include "Platform/Files.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"

namespace {

// Larger pictures are not ours; a header claiming more is damaged.
constexpr int32_t kMaxSide = 4096;
// 64 MiB, passed to ReadWholeFile by the file loaders. The largest picture accepted from a BMP,
// 4096 x 4096, holds 16 MiB of pixels, so the cap leaves ample room.
constexpr size_t kMaxFileBytes = 64u << 20;
constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kInfoHeaderBytes = 40;
// 256 entries of 4 bytes, the same size as mColorTable. The loaders and palette calls copy whole
// tables of this size, so the two must stay equal.
constexpr size_t kColorTableBytes = 1024;

// State shared by all bitmaps of the process, with no lock around it. A bitmap takes its row
// offsets and height sign from rowOrder when it is set up and does not follow a later change, so
// the order has to be settled before the first bitmap is made.
struct SDibSystem {
    int32_t wingInUse = 0;
    int rowOrder = kRowsBottomUp;
    // Decides what SetPalette writes to a bitmap's colour table: the identity indexes or the
    // palette's own colours.
    int32_t colorUsage = kDibPalColors;
    // The current screen palette as RGBQUADs, and the identity table.
    uint8_t rgbTable[kColorTableBytes] = {};
    uint8_t indexTable[kColorTableBytes] = {};
    // Null until a lookup is registered; the resource loaders then fail with CResourceFailure.
    BitmapResourceLookup resources = nullptr;
};

SDibSystem& System()
{
    // Built on the first call, so it can be used whatever the order in which static objects are
    // initialised.
    static SDibSystem system;
    return system;
}

// Writes 256 little-endian 16-bit indexes, which take the first 512 bytes; the memset leaves the
// other 512 zero. Index 5, for example, is the bytes 5, 0 at offsets 10 and 11.
void FillIdentityTable(uint8_t* table)
{
    std::memset(table, 0, kColorTableBytes);
    for (int i = 0; i < 256; ++i) {
        table[2 * i] = static_cast<uint8_t>(i);
        table[2 * i + 1] = 0;
    }
}

// Rounds a row of one-byte pixels up to a multiple of 4 bytes, as BMP rows are stored. Width 5
// gives (40 + 31) / 32 * 4 = 8.
int32_t RowBytesOf(int32_t width) { return (width * 8 + 31) / 32 * 4; }

// Read byte by byte, so the value may lie at any address and the machine's own byte order does not
// matter.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    // Each byte is widened before its shift: as a plain int, a top byte of 128 or more would be
    // shifted into the sign bit.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

} // namespace

// The context only borrows the window's pixels: it frees nothing, and must not be used once the
// window's buffer is gone.
CDeviceContext CDeviceContext::OfWindow(platform::Window* window)
{
    if (!window)
        return {};
    return {window->Pixels(), window->Width(), window->Height(), window->Pitch()};
}

CDeviceContext CDeviceContext::MainView() { return OfWindow(platform::Window::Main()); }

// ---------------------------------------------------------------- the DIB system

void InitDIBSystem(const char* message, bool noWinG, int forcedRowOrder)
{
    SDibSystem& s = System();
    s.wingInUse = 0;
    s.rowOrder = kRowsBottomUp;
    // WinG is where the back-end would be decided: it never loads here, so
    // the plain back-end and the bottom-up row order are what always run,
    // and the forced row order (a WinG setting) has nothing to apply to.
    if (!noWinG)
        LoadWinG(message);
    (void)forcedRowOrder;
    // SetPalette reads this for each bitmap it serves, so this call belongs before the first
    // bitmap is created.
    s.colorUsage = IsPaletteDevice() ? kDibPalColors : kDibRgbColors;
}

void ShutdownDIBSystem() { System().wingInUse = 0; }

void SetDibColorUsage(int32_t usage) { System().colorUsage = usage; }
int32_t GetDibColorUsage() { return System().colorUsage; }
bool LoadWinG(const char* /*message*/) { return false; }
bool IsWinGActive() { return System().wingInUse != 0; }
int GetDibRowOrder() { return System().rowOrder; }
void SetBitmapResourceLookup(BitmapResourceLookup lookup) { System().resources = lookup; }

// The RGB table filled here is the one FindColorIndex and NearestColorIndex search, so lookups
// follow the palette selected last, whichever bitmap they are called on. A null palette keeps the
// earlier colours.
void SelectDIBPalette(const CPalId* palette)
{
    SDibSystem& s = System();
    if (palette)
        palette->GetRGBQuads(s.rgbTable);
    FillIdentityTable(s.indexTable);
}

// ---------------------------------------------------------------- life

CDibG::CDibG() = default;

// Named with its class because a derived override can't be reached from here: the derived part is
// already destroyed.
CDibG::~CDibG() { CDibG::FreeBits(); }

bool CDibG::IsValid() const { return GetWidth() > 0 && GetHeight() > 0 && mBits && mRowOffsets; }

void CDibG::DoCreate(int32_t width, int32_t height, CPalId* palette) { Setup(width, height, palette); }

// The order matters: SetWidth sets the row bytes and SetHeight the height that both allocations
// use. mAllocated is set last, so when an allocation throws the bitmap still counts as unallocated
// and Setup can be called again.
void CDibG::Setup(int32_t width, int32_t height, CPalId* palette)
{
    if (mAllocated)
        return; // a bitmap is sized once; FreeBits first to size it again
    // The upper limit keeps sizes within int32_t: 32767 pixels make rows of 32768 bytes, and 32767
    // such rows are 1,073,709,056 bytes. GetBitsSize and the row offsets multiply in 32 bits and
    // rely on this. A size out of range ends in std::bad_alloc, like a failed allocation.
    if (width <= 0 || height <= 0 || width > 32767 || height > 32767)
        FailMemory();
    SetWidth(width);
    SetHeight(height);
    // This also makes the palette the process-wide one, so merely creating a bitmap changes what
    // later colour lookups find.
    SetPalette(palette);
    AllocBits();
    AllocRowOffsets();
    mAllocated = 1;
}

// Changes the header and row bytes but neither the pixels nor the row offsets, so it has to come
// before AllocBits and AllocRowOffsets.
void CDibG::SetWidth(int32_t width)
{
    mHeader.biWidth = width;
    mRowBytes = RowBytesOf(width);
}

void CDibG::SetHeight(int32_t height)
{
    // A negative height marks top-down rows, as in the BMP format. GetHeight removes the sign, so
    // other code should ask it and not the header.
    mHeader.biHeight = System().rowOrder == kRowsTopDown ? -height : height;
}

void CDibG::SetPalette(CPalId* palette)
{
    // Only the pointer is kept and it is never deleted here: the palette belongs to the caller and
    // must outlive its use through GetPalette.
    mPalette = palette;
    if (System().colorUsage == kDibPalColors) {
        // In palette-index mode the table maps each index to itself and the palette's colours go
        // only to the shared table. In RGB mode a null palette leaves the table as it was.
        FillIdentityTable(mColorTable);
    } else if (palette) {
        palette->GetRGBQuads(mColorTable);
    }
    SelectDIBPalette(palette);
}

void CDibG::AllocBits()
{
    const size_t size = static_cast<size_t>(mRowBytes) * static_cast<size_t>(GetHeight());
    // Cleared: a page that is shown before anything is drawn shows index 0.
    mBits.reset(new (std::nothrow) uint8_t[size]());
    if (!mBits)
        FailMemory();
}

void CDibG::AllocRowOffsets()
{
    const int32_t height = GetHeight();
    // A table with the right number of rows is used again, but its offsets are always rewritten,
    // since the row bytes may have changed.
    if (!mRowOffsets || mRowOffsetCount != height) {
        mRowOffsets.reset(new (std::nothrow) int32_t[static_cast<size_t>(height)]);
        if (!mRowOffsets)
            FailMemory();
        mRowOffsetCount = height;
    }
    // With 3 rows of 8 bytes, bottom-up gives the offsets 16, 8, 0 and top-down 0, 8, 16.
    const bool bottomUp = System().rowOrder == kRowsBottomUp;
    for (int32_t y = 0; y < height; ++y)
        mRowOffsets[static_cast<size_t>(y)] = (bottomUp ? height - 1 - y : y) * mRowBytes;
}

// Width, height, palette and colour table stay behind; IsValid turns false because the buffers are
// gone. Clearing mAllocated is what lets Setup size the bitmap anew.
void CDibG::FreeBits()
{
    if (!mAllocated)
        return;
    mBits.reset();
    mRowOffsets.reset();
    mRowOffsetCount = 0;
    mAllocated = 0;
    mSelected = 0;
}

void CDibG::FailMemory() { throw std::bad_alloc(); }

void CDibG::FailResource(const std::string& what) { throw CResourceFailure(what); }

// ---------------------------------------------------------------- whole-bitmap operations

void CDibG::CopyIfSameSize(const CDibG& other)
{
    if (&other == this || other.GetWidth() != GetWidth() || other.GetHeight() != GetHeight())
        return;
    // The sizes already match here, so this serves a bitmap whose pixels were freed but whose
    // header still holds its size.
    if (!mAllocated)
        Allocate(other.GetWidth(), other.GetHeight(), other.GetPalette());
    CopyFromDib(other, true);
}

// An unallocated bitmap first takes the other's size and palette. A different size is then passed
// over silently, while a bitmap without pixels raises std::bad_alloc.
void CDibG::CopyFromDib(const CDibG& other, bool withColors)
{
    if (&other == this)
        return;
    if (!mAllocated)
        Allocate(other.GetWidth(), other.GetHeight(), other.GetPalette());
    if (other.GetWidth() != GetWidth() || other.GetHeight() != GetHeight())
        return;
    if (!IsValid() || !other.IsValid())
        FailMemory();
    // One copy is enough: equal widths mean equal row bytes, and both buffers hold their rows in
    // the process's row order.
    std::memcpy(mBits.get(), other.mBits.get(), static_cast<size_t>(GetBitsSize()));
    if (withColors)
        std::memcpy(mColorTable, other.mColorTable, sizeof mColorTable);
}

void CDibG::FlipRows()
{
    const int32_t height = GetHeight();
    if (height < 2 || !mBits)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(mRowBytes));
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int32_t i = 0; i < height / 2; ++i) {
        uint8_t* a = mBits.get() + static_cast<size_t>(i) * mRowBytes;
        uint8_t* b = mBits.get() + static_cast<size_t>(height - 1 - i) * mRowBytes;
        std::memcpy(row.data(), a, row.size());
        std::memcpy(a, b, row.size());
        std::memcpy(b, row.data(), row.size());
    }
}

// Never fills with index 0, because NearestColorIndex starts its search at 1.
void CDibG::FillWithColor(SBgr color) { FillBits(NearestColorIndex(color)); }

void CDibG::FillBits(uint8_t index)
{
    if (mBits)
        std::memset(mBits.get(), index, static_cast<size_t>(GetBitsSize()));
}

SRect CDibG::GetRect() const { return {0, 0, GetWidth() - 1, GetHeight() - 1}; }

// The source must hold GetBitsSize() bytes, rows padded to 4 bytes included; the length isn't
// checked here, so callers do that first, as LoadBmpBytes does.
void CDibG::SetBits(const uint8_t* source, int sourceRowOrder)
{
    if (!source || !mBits)
        return;
    const int32_t height = GetHeight();
    if (sourceRowOrder == System().rowOrder) {
        std::memcpy(mBits.get(), source, static_cast<size_t>(GetBitsSize()));
        return;
    }
    // The orders differ, so rows are copied mirrored: of 4 rows, source row 3 lands in row 0 of
    // the buffer.
    for (int32_t i = 0; i < height; ++i)
        std::memcpy(mBits.get() + static_cast<size_t>(i) * mRowBytes,
                    source + static_cast<size_t>(height - 1 - i) * mRowBytes, static_cast<size_t>(mRowBytes));
}

int CDibG::SetColorTable(int /*first*/, int /*count*/, const void* /*entries*/) { return 0; }

// ---------------------------------------------------------------- pixels

int32_t CDibG::RowOffset(int32_t y) const
{
    if (y < 0 || y >= mRowOffsetCount || !mRowOffsets) {
        display::ReportCallerFault("RowOffset");
        // Offset 0 is still a row inside the buffer: the bottom one when rows are bottom-up.
        // RowAddress with a bad y therefore points at that row and not outside the pixels.
        return 0;
    }
    return mRowOffsets[static_cast<size_t>(y)];
}

uint8_t CDibG::GetPixelXY(int32_t x, int32_t y) const
{
    if (!IsValid() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) {
        display::ReportCallerFault("GetPixel");
        return 0;
    }
    return mBits[static_cast<size_t>(mRowOffsets[static_cast<size_t>(y)] + x)];
}

void CDibG::SetPixelXY(int32_t x, int32_t y, uint8_t index)
{
    if (!IsValid() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) {
        display::ReportCallerFault("SetPixel");
        return;
    }
    mBits[static_cast<size_t>(mRowOffsets[static_cast<size_t>(y)] + x)] = index;
}

uint8_t CDibG::FindColorIndex(SBgr c) const
{
    // Looks for an exact match in the shared table and falls back on the nearest colour. Index 0
    // is left out, and of duplicate colours the lowest index wins.
    const uint8_t* table = System().rgbTable;
    for (int i = 1; i < 256; ++i) {
        const uint8_t* e = table + 4 * i;
        if (e[0] == c.blue && e[1] == c.green && e[2] == c.red)
            return static_cast<uint8_t>(i);
    }
    return NearestColorIndex(c);
}

uint8_t CDibG::NearestColorIndex(SBgr c) const
{
    const uint8_t* table = System().rgbTable;
    int best = 255;
    // Higher than any real distance, which is at most 3 * 255 = 765, so entry 1 always replaces
    // the starting values.
    int bestDistance = 29999;
    for (int i = 1; i < 256; ++i) {
        const uint8_t* e = table + 4 * i;
        // The sum of the three channel differences: blue, green, red of 10, 20, 30 against 12, 20,
        // 25 gives 2 + 0 + 5 = 7. The strict comparison below keeps the lowest index on a tie.
        const int d = std::abs(c.blue - e[0]) + std::abs(c.green - e[1]) + std::abs(c.red - e[2]);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

// ---------------------------------------------------------------- copies

void CDibG::CopyBlock(const CDibG& source, SPoint from, SPoint to, SSize size, bool transparent, const char* what)
{
    if (!IsValid() || !source.IsValid() || size.cx <= 0 || size.cy <= 0)
        return;
    // Both blocks are cut to their bitmaps, keeping them in step.
    int64_t sx = from.x, sy = from.y, dx = to.x, dy = to.y, w = size.cx, h = size.cy;
    // Cutting one side moves the other by the same amount. With from.x = -3, to.x = 5 and a width
    // of 10, the copy starts at source column 0 and destination column 8 and is 7 wide. The 64-bit
    // values keep extreme coordinates from overflowing.
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    // The same cut for the destination: to.x = -4 skips the first 4 source columns.
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    // The right and bottom edges can only be cut once the starts are final. The result is zero or
    // negative when the blocks miss their bitmaps, which the test below catches.
    w = std::min({w, int64_t{source.GetWidth()} - sx, int64_t{GetWidth()} - dx});
    h = std::min({h, int64_t{source.GetHeight()} - sy, int64_t{GetHeight()} - dy});
    if (display::kCallerChecks && (w != size.cx || h != size.cy))
        display::ReportCallerFault(what);
    if (w <= 0 || h <= 0)
        return;
    // From the last row of the block up, as the rows lie in memory.
    for (int64_t j = h - 1; j >= 0; --j) {
        const uint8_t* s = source.mBits.get() + source.mRowOffsets[static_cast<size_t>(sy + j)] + sx;
        uint8_t* d = mBits.get() + mRowOffsets[static_cast<size_t>(dy + j)] + dx;
        if (!transparent) {
            // memmove, because the source may be this same bitmap and a row shifted sideways then
            // overlaps itself.
            std::memmove(d, s, static_cast<size_t>(w));
        } else {
            pixelops::CopyRowTransparent(d, s, static_cast<size_t>(w));
        }
    }
}

void CDibG::CopyRect(const CDibG& source, SPoint from, SPoint to, SSize size)
{
    CopyBlock(source, from, to, size, false, "CopyRect");
}

void CDibG::CopyRectTransparent(const CDibG& source, SPoint from, SPoint to, SSize size)
{
    CopyBlock(source, from, to, size, true, "CopyRectTransparent");
}

void CDibG::StretchCopy(const CDibG& source, SRect d, SRect s)
{
    if (!IsValid() || !source.IsValid())
        return;
    d = NormalizedRect(d);
    s = NormalizedRect(s);
    const int64_t dw = d.Width(), dh = d.Height();
    if (dw <= 0 || dh <= 0)
        return;
    // Steps are 16.16 fixed point: 10 source pixels onto 4 give 2.5 per pixel, so columns 0, 2, 5
    // and 7 are read. The step is rounded down, so the choice can differ by one from StretchToDC,
    // which divides for each pixel: with 2 pixels onto 6, column 3 reads source 0 here and 1
    // there.
    const int64_t xStep = (int64_t{s.right - s.left} << 16) / dw;
    const int64_t yStep = (int64_t{s.bottom - s.top} << 16) / dh;
    int64_t xStart = 0, yAcc = 0;
    int64_t left = d.left, top = d.top, right = d.right, bottom = d.bottom;
    if (left < 0) {
        // Starts the source as far in as the cut-off part would have reached. With left = -2 and a
        // step of 2.5, reading begins 5 pixels in, so clipping doesn't shift the picture.
        xStart = -(xStep * left);
        left = 0;
    }
    if (top < 0) {
        yAcc = -(top * yStep);
        top = 0;
    }
    right = std::min<int64_t>(right, GetWidth());
    bottom = std::min<int64_t>(bottom, GetHeight());
    if (right <= left || bottom <= top)
        return;
    // Source pixels outside the source bitmap are not read: those
    // destination pixels keep what they hold.
    const int64_t srcW = source.GetWidth(), srcH = source.GetHeight();
    bool outside = false;
    for (int64_t y = top; y < bottom; ++y, yAcc += yStep) {
        const int64_t sy = s.top + (yAcc >> 16);
        if (sy < 0 || sy >= srcH) {
            outside = true;
            // The loop header still advances yAcc, so a skipped row doesn't put later rows out of
            // step.
            continue;
        }
        const uint8_t* srow = source.mBits.get() + source.mRowOffsets[static_cast<size_t>(sy)];
        uint8_t* drow = mBits.get() + mRowOffsets[static_cast<size_t>(y)];
        int64_t xAcc = xStart;
        for (int64_t x = left; x < right; ++x, xAcc += xStep) {
            const int64_t sx = s.left + (xAcc >> 16);
            if (sx < 0 || sx >= srcW) {
                outside = true;
                continue;
            }
            drow[x] = srow[sx];
        }
    }
    // Reported once after the loops, not for each missed pixel.
    if (outside)
        display::ReportCallerFault("StretchCopy");
}

// ---------------------------------------------------------------- blits to a device context

void CDibG::StretchToDC(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                        int32_t sy, int32_t sw, int32_t sh) const
{
    // The pixels reach the context as palette indexes (the identity colour
    // table of palette-index mode), stretched nearest-pixel when the sizes
    // differ; nothing lands outside the context or is read outside this
    // bitmap.
    if (!dc.IsValid() || !IsValid() || dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // The visible part of the destination, ends exclusive. Widening before the addition keeps dy +
    // dh from overflowing.
    const int64_t y0 = std::max<int64_t>(dy, 0), y1 = std::min<int64_t>(int64_t{dy} + dh, dc.height);
    const int64_t x0 = std::max<int64_t>(dx, 0), x1 = std::min<int64_t>(int64_t{dx} + dw, dc.width);
    if (x0 >= x1 || y0 >= y1)
        return;
    const int64_t width = GetWidth(), height = GetHeight();
    if (dw == sw && dh == sh) {
        // Unstretched: one row copy per row, cut to this bitmap.
        int64_t cx0 = std::max(x0, int64_t{dx} - sx);
        // Source column 0 falls on destination column dx - sx. With dx = 10, sx = -3 and a width
        // of 20, the bitmap covers columns 13 to 32, and the copy is cut to those.
        int64_t cx1 = std::min(x1, int64_t{dx} - sx + width);
        if (cx0 >= cx1)
            return;
        for (int64_t y = y0; y < y1; ++y) {
            const int64_t srcY = sy + (y - dy);
            if (srcY < 0 || srcY >= height)
                continue;
            const uint8_t* s = mBits.get() + mRowOffsets[static_cast<size_t>(srcY)] + (cx0 - dx + sx);
            std::memcpy(dc.bits + y * dc.pitch + cx0, s, static_cast<size_t>(cx1 - cx0));
        }
        return;
    }
    for (int64_t y = y0; y < y1; ++y) {
        // Measured from dy and not from the clipped y0, so a partly hidden picture keeps its scale
        // and position. With sh = 3 and dh = 6 the rows read are 0, 0, 1, 1, 2, 2.
        const int64_t srcY = sy + (y - dy) * sh / dh;
        if (srcY < 0 || srcY >= height)
            continue;
        const uint8_t* srow = mBits.get() + mRowOffsets[static_cast<size_t>(srcY)];
        uint8_t* drow = dc.bits + y * dc.pitch;
        for (int64_t x = x0; x < x1; ++x) {
            const int64_t srcX = sx + (x - dx) * sw / dw;
            if (srcX >= 0 && srcX < width)
                drow[x] = srow[srcX];
        }
    }
}

// BltRect, BltAll and BltAt end up here, and so in StretchToDC: an override of either one affects
// them too. BltPoints and StretchPoints go straight to StretchToDC.
void CDibG::BltCoords(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                      int32_t sy, int32_t sw, int32_t sh) const
{
    StretchToDC(dc, dx, dy, dw, dh, sx, sy, sw, sh);
}

void CDibG::BltRect(const CDeviceContext& dc, const SRect& dest, const SRect& src) const
{
    BltCoords(dc, dest.left, dest.top, dest.Width(), dest.Height(), src.left, src.top, src.Width(), src.Height());
}

void CDibG::BltAll(const CDeviceContext& dc, const SRect& dest) const
{
    // The source is built from the full width and height because GetRect's right and bottom are
    // one less.
    BltRect(dc, dest, {0, 0, GetWidth(), GetHeight()});
}

void CDibG::BltAt(const CDeviceContext& dc, int32_t x, int32_t y) const
{
    // Equal sizes on both sides select the row-copy path of StretchToDC.
    BltCoords(dc, x, y, GetWidth(), GetHeight(), 0, 0, GetWidth(), GetHeight());
}

void CDibG::BltPoints(const CDeviceContext& dc, SPoint dest, SPoint src, SSize size) const
{
    StretchToDC(dc, dest.x, dest.y, size.cx, size.cy, src.x, src.y, size.cx, size.cy);
}

void CDibG::StretchPoints(const CDeviceContext& dc, SPoint dest, SSize destSize, SPoint src, SSize srcSize) const
{
    StretchToDC(dc, dest.x, dest.y, destSize.cx, destSize.cy, src.x, src.y, srcSize.cx, srcSize.cy);
}

// ---------------------------------------------------------------- loaders

void CDibG::LoadByKind(const std::string& name, CPalId* palette, int kind)
{
    // Any other kind does nothing and raises no error, leaving the bitmap as it was.
    if (kind == kDibKindBmp)
        LoadFromFile(name, palette);
    else if (kind == kDibKindPcx)
        LoadFromPCXFile(name, palette);
    else if (kind == kDibKindResource)
        LoadFromResource(name, palette);
}

void CDibG::ReloadByKind(const std::string& name, CPalId* palette, int kind)
{
    if (kind == kDibKindBmp)
        ReloadFromFile(name, palette);
    else if (kind == kDibKindPcx)
        ReloadFromPCXFile(name, palette);
    else if (kind == kDibKindResource)
        ReloadFromResource(name, palette);
}

// A packed bitmap: (file header,) info header, colour table, pixels. Every
// count and offset is checked against the bytes before anything is
// allocated or read.
void CDibG::LoadBmpBytes(const uint8_t* data, size_t size, bool isFile, CPalId* palette, bool reload,
                         const std::string& name)
{
    const size_t infoAt = isFile ? kFileHeaderBytes : 0;
    // Has to come before the header fields are read; it also keeps size - infoAt below from
    // wrapping round.
    if (size < infoAt + kInfoHeaderBytes)
        FailResource(name + ": the bitmap header is cut short");
    const uint8_t* info = data + infoAt;
    const uint32_t headerSize = Get32(info);
    const int32_t width = static_cast<int32_t>(Get32(info + 4));
    const int32_t rawHeight = static_cast<int32_t>(Get32(info + 8));
    const uint16_t bitCount = Get16(info + 14);
    const uint32_t compression = Get32(info + 16);
    const uint32_t colorsUsed = Get32(info + 32);
    if (isFile && (data[0] != 'B' || data[1] != 'M'))
        FailResource(name + ": not a bitmap file");
    // Longer headers than the 40-byte one are accepted; their extra fields are skipped, as the
    // colour table is looked for after headerSize bytes.
    if (headerSize < kInfoHeaderBytes || headerSize > size - infoAt)
        FailResource(name + ": the bitmap header has a bad size");
    if (bitCount != 8 || compression != 0)
        FailResource(name + ": not an uncompressed 8-bit bitmap");
    // INT32_MIN is tested first because std::abs has no defined result for it. Negative heights
    // are allowed and mean top-down rows.
    if (rawHeight == INT32_MIN || width <= 0 || width > kMaxSide || rawHeight == 0 ||
        std::abs(rawHeight) > kMaxSide)
        FailResource(name + ": the bitmap has no usable size");
    const int32_t height = std::abs(rawHeight);
    const size_t tableAt = infoAt + headerSize;
    // A count of 0 stands for the full 256 colours in an 8-bit BMP. The limit of 256 also keeps
    // the copy into quads within its 1024 bytes.
    const size_t tableCount = colorsUsed == 0 ? 256 : colorsUsed;
    if (tableCount > 256 || tableAt + 4 * tableCount > size)
        FailResource(name + ": the colour table lies outside the file");
    size_t pixelsAt = tableAt + 4 * tableCount;
    if (isFile) {
        const uint32_t offBits = Get32(data + 10);
        // The header's pixel offset counts only if it lies behind the colour table and inside the
        // file; otherwise the pixels are taken to follow the table directly.
        if (offBits >= pixelsAt && offBits <= size)
            pixelsAt = offBits;
    }
    const size_t rowBytes = static_cast<size_t>(RowBytesOf(width));
    const size_t pixelBytes = rowBytes * static_cast<size_t>(height);
    if (pixelsAt > size || size - pixelsAt < pixelBytes)
        FailResource(name + ": the pixels lie outside the file");
    // Loading into an allocated bitmap works if the size matches, while a reload insists on an
    // allocated one. All checks end here, before palette or pixels are touched, so a rejected
    // picture changes nothing.
    if (reload || mAllocated) {
        // A bitmap is never resized under its pixels.
        if (!mAllocated || width != GetWidth() || height != GetHeight())
            FailResource(name + ": the picture's size differs from the bitmap's");
    }
    // Zeroed, so colours beyond a short table come out black.
    uint8_t quads[kColorTableBytes] = {};
    std::memcpy(quads, data + tableAt, 4 * tableCount);
    // A palette that already has colours keeps them. This comes before Allocate because SetPalette
    // reads the palette's colours when the bitmap is set up.
    if (palette && !palette->HasPalette())
        palette->CreateFromRGBQuads(quads);
    if (!mAllocated)
        Allocate(width, height, palette);
    // The sign of the file's height gives its row order, and SetBits turns the rows over if the
    // process uses the other one.
    SetBits(data + pixelsAt, rawHeight < 0 ? kRowsTopDown : kRowsBottomUp);
}

void CDibG::LoadFromFile(const std::string& path, CPalId* palette)
{
    auto bytes = platform::ReadWholeFile(path, kMaxFileBytes);
    // FailResource never returns, so bytes is only dereferenced when the file was read.
    if (!bytes)
        FailResource("cannot open " + path);
    LoadBmpBytes(bytes->data(), bytes->size(), true, palette, false, path);
}

void CDibG::LoadFromBmpData(const uint8_t* data, size_t size, bool withFileHeader, CPalId* palette)
{
    if (!data)
        FailResource("no bitmap data");
    LoadBmpBytes(data, size, withFileHeader, palette, false, "bitmap data");
}

void CDibG::ReloadFromFile(const std::string& path, CPalId* palette)
{
    auto bytes = platform::ReadWholeFile(path, kMaxFileBytes);
    if (!bytes)
        FailResource("cannot open " + path);
    // The reload flag demands a bitmap that is already allocated and of the same size; its buffers
    // stay in place, so pointers to the pixels remain good.
    LoadBmpBytes(bytes->data(), bytes->size(), true, palette, true, path);
}

void CDibG::LoadFromResource(const std::string& name, CPalId* palette)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!System().resources || !System().resources(name, &data, &size) || !data)
        FailResource("no bitmap resource " + name);
    // Resources hold no 14-byte file header, hence false. The pixels are copied out, so the data
    // need only last for this call.
    LoadBmpBytes(data, size, false, palette, false, name);
}

void CDibG::ReloadFromResource(const std::string& name, CPalId* palette)
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!System().resources || !System().resources(name, &data, &size) || !data)
        FailResource("no bitmap resource " + name);
    LoadBmpBytes(data, size, false, palette, true, name);
}

void CDibG::LoadPcxBytes(const uint8_t* data, size_t size, const uint8_t* palette768, bool paletteAtEnd,
                         CPalId* palette, bool reload, const std::string& name)
{
    CPcxFile pcx;
    if (!pcx.ReadBytes(data, size, name, paletteAtEnd))
        FailResource(name + ": not a usable 8-bit PCX picture");
    // A palette handed in takes precedence over the picture's own. With neither, the colour table
    // and the palette are left alone.
    const uint8_t* rgb = palette768 ? palette768 : pcx.GetPalette();
    if (reload || mAllocated) {
        if (!mAllocated || pcx.GetWidth() != GetWidth() || pcx.GetHeight() != GetHeight())
            FailResource(name + ": the picture's size differs from the bitmap's");
    }
    if (rgb) {
        uint8_t quads[kColorTableBytes];
        for (size_t k = 0; k < 256; ++k) {
            // Turns red, green, blue into the blue, green, red, 0 of an RGBQUAD: bytes 3, 4, 5 of
            // the source become bytes 6, 5, 4 of quads for entry 1.
            quads[4 * k] = rgb[3 * k + 2];
            quads[4 * k + 1] = rgb[3 * k + 1];
            quads[4 * k + 2] = rgb[3 * k];
            quads[4 * k + 3] = 0;
        }
        // In palette-index mode the table must keep its identity indexes. In RGB mode these
        // colours last for a new bitmap only if it has no palette, since Allocate otherwise writes
        // the palette's colours over them.
        if (System().colorUsage != kDibPalColors)
            std::memcpy(mColorTable, quads, sizeof quads);
        if (palette && !palette->HasPalette())
            palette->CreateFromRGBQuads(quads);
    }
    if (!mAllocated)
        Allocate(pcx.GetWidth(), pcx.GetHeight(), palette);
    // The top line goes to the top row, wherever the row order puts it.
    pcx.DecodeInto(mBits.get(), mRowBytes, System().rowOrder == kRowsBottomUp);
}

void CDibG::CreateFromData(const uint8_t* pcx, size_t size, const uint8_t* palette768, CPalId* palette)
{
    // The false says not to look for a palette at the end of the data; the colours come from
    // palette768.
    LoadPcxBytes(pcx, size, palette768, false, palette, false, "PCX data");
}

void CDibG::LoadFromPCXFile(const std::string& path, CPalId* palette)
{
    auto bytes = platform::ReadWholeFile(path, kMaxFileBytes);
    if (!bytes)
        FailResource("cannot open " + path);
    LoadPcxBytes(bytes->data(), bytes->size(), nullptr, true, palette, false, path);
}

void CDibG::ReloadFromPCXFile(const std::string& path, CPalId* palette)
{
    auto bytes = platform::ReadWholeFile(path, kMaxFileBytes);
    if (!bytes)
        FailResource("cannot open " + path);
    LoadPcxBytes(bytes->data(), bytes->size(), nullptr, true, palette, true, path);
}
