// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's logical palette: always 256 entries, made from a colour
// table in one of several byte orders, from the system palette, or from a
// BMP or PCX file's colours. On a palette display the display's static
// colours stay at entries 0 to 9 and 246 to 255 and every other entry is
// marked for animation.
//
// Realising the palette puts it on the display; animating it changes its
// entries, and the display with them while it is the realised one (the
// frame is shown again at once, so a fade is seen step by step).
#include <array>
#include <cstdint>
#include <string>

#include "Platform/PaletteDevice.h"

using PaletteEntry = platform::PaletteEntry;

class CPalId {
public:
    CPalId() = default;
    virtual ~CPalId();
    CPalId(const CPalId&) = delete;
    CPalId& operator=(const CPalId&) = delete;

    // 768 bytes: 256 (red, green, blue).
    virtual void CreateFromRGB(const uint8_t* rgb);
    // 1024 bytes: 256 (blue, green, red, reserved).
    virtual void CreateFromRGBQuads(const uint8_t* quads);
    // 768 bytes: 256 (blue, green, red).
    virtual void CreateFromBGR(const uint8_t* bgr);
    // Kind 1 BMP, kind 2 PCX; other kinds do nothing.
    virtual void LoadFromFile(const std::string& path, int kind);
    virtual void CreateFromSystem();
    void MakeFromRGB(const uint8_t* rgb) { CreateFromRGB(rgb); }
    void MakeFromRGBQuads(const uint8_t* quads) { CreateFromRGBQuads(quads); }
    void MakeFromBGR(const uint8_t* bgr) { CreateFromBGR(bgr); }
    void MakeFromFile(const std::string& path, int kind) { LoadFromFile(path, kind); }
    void MakeFromSystem() { CreateFromSystem(); }
    virtual void Delete();
    void Release() { Delete(); }
    // 0 when there is no palette; else writes the 256 entries as RGBQUAD
    // (blue, green, red, 0) into 1024 bytes and answers 256.
    virtual int GetRGBQuads(uint8_t* out) const;
    // Non-null while the palette exists (callers test it).
    const void* GetHandle() const { return mCreated ? this : nullptr; }
    const void* GetPaletteHandle() const { return GetHandle(); }
    bool HasPalette() const { return GetHandle() != nullptr; }
    // The colour table of a BMP file (1024 bytes at offset 54) or the last
    // 768 bytes of a PCX file; CResourceFailure when the file cannot be
    // opened or is too short.
    virtual void LoadFromBMP(const std::string& path);
    virtual void LoadFromPCX(const std::string& path);
    [[noreturn]] static void FailMemory();
    [[noreturn]] static void FailResource(const std::string& what);

    // ---- the entries, as the palette calls of the display give them ----
    const std::array<PaletteEntry, 256>& Entries() const { return mEntries; }
    // Copies count entries from first (clipped to the palette); the number copied.
    int GetEntries(int first, int count, PaletteEntry* out) const;
    // Changes the animatable entries among first .. first + count - 1 and,
    // when this is the realised palette, the display, which shows the
    // frame again.
    void Animate(int first, int count, const PaletteEntry* entries);
    // Sets the colours of entries first .. first + count - 1 (clipped to
    // the palette) from entries[0..]; on a palette display the static
    // entries keep the display's colours. The display takes them when the
    // palette is next realised. The number of entries in range.
    int SetEntries(int first, int count, const PaletteEntry* entries);
    // Puts the palette on the display.
    void Realize() const;
    bool IsRealized() const { return mCreated && platform::DisplayPalette().RealizedOwner() == this; }

private:
    void Finish(std::array<PaletteEntry, 256>& entries);

    std::array<PaletteEntry, 256> mEntries{};
    int32_t mCreated = 0;
};

// The display draws through a palette (RC_PALETTE).
bool IsPaletteDevice();
// Pushes the program's colours out of the display's palette, so that the
// next realised palette gets its entries in place.
void FlushSystemPalette();
