// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The display's hardware palette: 256 entries through which every 8-bit
// frame reaches the screen. Entries 0 to 9 and 246 to 255 are the
// display's 20 static colours and never change; the program owns entries
// 10 to 245 and sets or animates them. There is one display, so there is
// one palette device for the whole process; the window presents through it.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};

// Flags of a logical palette entry.
inline constexpr uint8_t kPcReserved = 0x01;   // the entry may be animated
inline constexpr uint8_t kPcNoCollapse = 0x04; // never mapped onto another entry

inline constexpr int kPaletteSize = 256;
inline constexpr int kStaticColorCount = 20;
// First and last entry the program owns.
inline constexpr int kFirstProgramEntry = kStaticColorCount / 2;
inline constexpr int kLastProgramEntry = kPaletteSize - 1 - kStaticColorCount / 2;

// The classic static colours of a 256-colour display: the first ten go to
// entries 0 to 9, the last ten to entries 246 to 255.
const std::array<PaletteEntry, kStaticColorCount>& StaticColors();
// The static colour at a palette index (0..9, 246..255); black elsewhere.
PaletteEntry StaticColorAt(int index);
inline constexpr bool IsStaticEntry(int index)
{
    return index < kFirstProgramEntry || index > kLastProgramEntry;
}

class PaletteDevice {
public:
    PaletteDevice();

    // What the display shows for each index now.
    const std::array<PaletteEntry, kPaletteSize>& Entries() const { return mEntries; }

    // Sets the program's entries among first .. first + count - 1; static
    // entries and indices outside 0..255 are left alone.
    void SetEntries(int first, int count, const PaletteEntry* entries);

    // Realising a logical palette: its program entries go into the device
    // and it becomes the palette that animation acts on. `owner` names the
    // logical palette (any address that stays unique while it lives).
    void Realize(const void* owner, const PaletteEntry* entries256);
    const void* RealizedOwner() const { return mOwner; }
    // The logical palette is gone; animating in its name does nothing.
    void Forget(const void* owner);
    // Animation of the realised palette: changes the device only when
    // `owner` is the realised palette. True when the device changed.
    bool Animate(const void* owner, int first, int count, const PaletteEntry* entries);
    // Pushes every program colour out (all black) and forgets the realised
    // palette, so that the next realised palette gets its entries in place.
    void Flush();
    // Counts every change to the entries (presenting compares it).
    uint64_t Generation() const { return mGeneration; }

private:
    std::array<PaletteEntry, kPaletteSize> mEntries{};
    const void* mOwner = nullptr;
    uint64_t mGeneration = 0;
};

// The display's palette device.
PaletteDevice& DisplayPalette();
// The display draws through a palette (the engine then uses palette-index
// colour tables). Always so on this system: the window presents 8-bit
// frames through the palette device.
bool IsPaletteDisplay();

} // namespace platform
