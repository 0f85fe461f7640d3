// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's 8-bit device-independent bitmap: a pixel buffer of palette
// indexes with a bitmap header and a 256-entry colour table, reached row by
// row through a table of row offsets, drawn into a device context,
// stretched, copied from other bitmaps, and loaded from BMP and PCX files.
//
// Pages are bottom-up, as the process's row order says: row y (counted
// from the top) lies at offset (height - 1 - y) x row bytes. Every pixel
// and row operation takes top-based coordinates through the row offsets.
//
// Only the plain back-end exists: the pixels live in our own memory and
// reach a device context by a copy. The WinG back-end is never switched on
// (InitDIBSystem decides it; this system has no WinG), so the WinG-in-use
// flag is always 0 and the row order always bottom-up.
//
// Unlike the bitmaps this one stands for, no copy, blit or pixel write ever
// leaves its bitmaps: rectangles are clipped to both. Where callers are
// meant to keep inside, debug builds also report the mistake
// (DisplayFaults.h).
#include <cstdint>
#include <memory>
#include <string>

#include "Engine/Display/CDeviceContext.h"
#include "Engine/Display/SRect.h"

class CPalId;

// The bitmap header (the 40-byte BITMAPINFOHEADER).
struct SDibInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 8;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};

// A colour (3 bytes: blue, green, red), as the colour lookups take it.
struct SBgr {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
};

// Picture sources of the loaders.
enum : int { kDibKindBmp = 1, kDibKindPcx = 2, kDibKindResource = 4 };
// Row orders.
enum : int { kRowsBottomUp = 1, kRowsTopDown = 2 };
// Colour usage of the blits: palette indexes or RGB colours.
enum : int32_t { kDibRgbColors = 0, kDibPalColors = 1 };

// ---- the DIB system, process-wide ----
void InitDIBSystem(const char* message, bool noWinG, int forcedRowOrder);
void ShutdownDIBSystem();
void SetDibColorUsage(int32_t usage);
int32_t GetDibColorUsage();
// WinG does not exist on this system: always false, nothing is tried.
bool LoadWinG(const char* message);
void SelectDIBPalette(const CPalId* palette);
bool IsWinGActive();
int GetDibRowOrder();

// In-program bitmap resources (a packed DIB: header, 256-colour table,
// pixels) by name; the shell registers its own. Null: none.
using BitmapResourceLookup = bool (*)(const std::string& name, const uint8_t** data, size_t* size);
void SetBitmapResourceLookup(BitmapResourceLookup lookup);

class CDibG {
public:
    CDibG();
    virtual ~CDibG();
    CDibG(const CDibG&) = delete;
    CDibG& operator=(const CDibG&) = delete;

    virtual bool IsValid() const;
    virtual bool HasValidBits() const { return IsValid(); }
    virtual bool IsSelected() const { return mSelected != 0; }
    virtual void DoCreate(int32_t width, int32_t height, CPalId* palette);
    virtual void Create(int32_t width, int32_t height, CPalId* palette) { DoCreate(width, height, palette); }
    virtual void CopyFrom(const CDibG& other) { CopyFromDib(other, true); }
    virtual void Assign(const CDibG& other) { CopyFrom(other); }
    virtual void LoadByKind(const std::string& name, CPalId* palette, int kind);
    virtual void FreeBits();
    virtual void ReloadByKind(const std::string& name, CPalId* palette, int kind);
    virtual void UseOwnDC(bool own) { (void)own; }
    virtual void CopyIfSameSize(const CDibG& other);
    virtual void CopyFromDib(const CDibG& other, bool withColors);
    virtual void FlipRows();
    virtual void FillWithColor(SBgr color);
    virtual void FillBits(uint8_t index);
    // (0, 0, width - 1, height - 1): right and bottom inclusive.
    virtual SRect GetRect() const;
    virtual SSize GetSize() const { return {GetWidth(), GetHeight()}; }
    virtual int32_t GetWidth() const { return mHeader.biWidth; }
    virtual int32_t GetHeight() const { return mHeader.biHeight < 0 ? -mHeader.biHeight : mHeader.biHeight; }
    virtual int32_t GetRowBytes() const { return mRowBytes; }
    virtual const SDibInfoHeader* GetInfoHeader() const { return &mHeader; }
    virtual uint8_t* GetBits() { return mBits.get(); }
    virtual const uint8_t* GetBits() const { return mBits.get(); }
    virtual const int32_t* GetRowOffsets() const { return mRowOffsets.get(); }
    virtual int32_t GetBitsSize() const { return mRowBytes * GetHeight(); }
    virtual CPalId* GetPalette() const { return mPalette; }
    // Pixels outside the bitmap read as 0 and are not written.
    virtual uint8_t GetPixelXY(int32_t x, int32_t y) const;
    virtual uint8_t GetPixel(SPoint p) const { return GetPixelXY(p.x, p.y); }
    virtual uint8_t* PixelAddressXY(int32_t x, int32_t y) { return PixelAddress({x, y}); }
    virtual uint8_t* PixelAddress(SPoint p) { return RowAddress(p.y) + p.x; }
    virtual uint8_t* RowAddress(int32_t y) { return mBits.get() + RowOffset(y); }
    virtual const uint8_t* RowAddress(int32_t y) const { return mBits.get() + RowOffset(y); }
    virtual int32_t PixelOffsetXY(int32_t x, int32_t y) const { return PixelOffset({x, y}); }
    virtual int32_t PixelOffset(SPoint p) const { return RowOffset(p.y) + p.x; }
    virtual int32_t RowOffset(int32_t y) const;
    virtual int32_t GetRowOffset(int32_t y) const { return RowOffset(y); }
    virtual uint8_t* GetRowAddress(int32_t y) { return RowAddress(y); }
    virtual void SetPixelXY(int32_t x, int32_t y, uint8_t index);
    virtual void SetPixel(SPoint p, uint8_t index) { SetPixelXY(p.x, p.y, index); }
    virtual uint8_t FindColorIndex(SBgr color) const;
    virtual uint8_t NearestColorIndex(SBgr color) const;
    virtual void CopyRect(const CDibG& source, SPoint from, SPoint to, SSize size);
    virtual void CopyRectTransparent(const CDibG& source, SPoint from, SPoint to, SSize size);
    virtual void StretchCopy(const CDibG& source, SRect dest, SRect src);
    virtual int SetColorTable(int first, int count, const void* entries);
    virtual void SelectIntoDC() {}
    virtual void BltCoords(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                           int32_t sy, int32_t sw, int32_t sh) const;
    virtual void BltRect(const CDeviceContext& dc, const SRect& dest, const SRect& src) const;
    virtual void BltAll(const CDeviceContext& dc, const SRect& dest) const;
    virtual void BltAt(const CDeviceContext& dc, int32_t x, int32_t y) const;
    virtual void BltAtPoint(const CDeviceContext& dc, SPoint p) const { BltAt(dc, p.x, p.y); }
    virtual void StretchToDC(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh) const;
    virtual void BltPoints(const CDeviceContext& dc, SPoint dest, SPoint src, SSize size) const;
    virtual void StretchPoints(const CDeviceContext& dc, SPoint dest, SSize destSize, SPoint src,
                               SSize srcSize) const;
    // Through the shared colour tables, that is with the current screen
    // palette: with palette-index colour tables the same as StretchToDC.
    virtual void StretchToDCShared(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                                   int32_t sx, int32_t sy, int32_t sw, int32_t sh) const
    {
        StretchToDC(dc, dx, dy, dw, dh, sx, sy, sw, sh);
    }
    virtual void StretchShared(const CDeviceContext& dc, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                               int32_t sx, int32_t sy, int32_t sw, int32_t sh) const
    {
        StretchToDC(dc, dx, dy, dw, dh, sx, sy, sw, sh);
    }
    virtual void StretchAllShared(const CDeviceContext& dc, const SRect& dest) const
    {
        StretchShared(dc, dest.left, dest.top, dest.Width(), dest.Height(), 0, 0, GetWidth(), GetHeight());
    }
    virtual void Allocate(int32_t width, int32_t height, CPalId* palette) { Setup(width, height, palette); }
    virtual void Setup(int32_t width, int32_t height, CPalId* palette);
    virtual bool IsAllocated() const { return mAllocated != 0; }
    virtual void LoadFromResource(const std::string& name, CPalId* palette);
    virtual void LoadFromFile(const std::string& path, CPalId* palette);
    // A BMP picture in memory: a whole file (with its 14-byte file header)
    // or, without it, a packed bitmap as resources hold them.
    void LoadFromBmpData(const uint8_t* data, size_t size, bool withFileHeader, CPalId* palette);
    // A PCX picture in memory: its 128-byte header and encoded lines
    // (`size` bytes in all), with a 768-byte palette or none.
    virtual void CreateFromData(const uint8_t* pcx, size_t size, const uint8_t* palette, CPalId* pal);
    virtual void LoadFromPCXFile(const std::string& path, CPalId* palette);
    virtual void ReloadFromResource(const std::string& name, CPalId* palette);
    virtual void ReloadFromFile(const std::string& path, CPalId* palette);
    virtual void ReloadFromPCXFile(const std::string& path, CPalId* palette);
    virtual void SetWidth(int32_t width);
    virtual void SetHeight(int32_t height);
    virtual void AllocBits();
    virtual void AllocRowOffsets();
    virtual void SetPalette(CPalId* palette);
    // Source rows in the given row order, row bytes x height bytes.
    virtual void SetBits(const uint8_t* source, int sourceRowOrder);
    [[noreturn]] static void FailMemory();
    [[noreturn]] static void FailResource(const std::string& what);

    // The colour table (256 RGBQUADs, or 256 16-bit indexes in palette-
    // index mode).
    const uint8_t* GetColorTable() const { return mColorTable; }

private:
    void LoadBmpBytes(const uint8_t* data, size_t size, bool isFile, CPalId* palette, bool reload,
                      const std::string& name);
    void LoadPcxBytes(const uint8_t* data, size_t size, const uint8_t* palette768, bool paletteAtEnd,
                      CPalId* palette, bool reload, const std::string& name);
    void CopyBlock(const CDibG& source, SPoint from, SPoint to, SSize size, bool transparent, const char* what);

    SDibInfoHeader mHeader;
    uint8_t mColorTable[1024] = {};
    int32_t mRowBytes = 0;
    std::unique_ptr<uint8_t[]> mBits;
    std::unique_ptr<int32_t[]> mRowOffsets;
    int32_t mRowOffsetCount = 0;
    int32_t mAllocated = 0;
    int32_t mSelected = 0;
    CPalId* mPalette = nullptr;
};
