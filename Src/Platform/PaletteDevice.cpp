// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/PaletteDevice.h"

namespace platform {

// Keeps the 256 colours that 8-bit frames are shown through: the constructor fills the static
// ends, and the program writes the range between them. Realize and Animate both write through
// SetEntries, which skips the static ends and raises the generation. Animate acts just for the
// owner last given to Realize, until Forget or Flush drops it.
const std::array<PaletteEntry, kStaticColorCount>& StaticColors()
{
    static const std::array<PaletteEntry, kStaticColorCount> colors = {{
        {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
        {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
        {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
        {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
    }};
    return colors;
}

PaletteEntry StaticColorAt(int index)
{
    if (index >= 0 && index < kFirstProgramEntry)
        return StaticColors()[static_cast<size_t>(index)];
    // The upper ten indexes continue the table: 246 - (256 - 20) is 10 and 255 gives 19.
    if (index > kLastProgramEntry && index < kPaletteSize)
        return StaticColors()[static_cast<size_t>(index - (kPaletteSize - kStaticColorCount))];
    return {};
}

PaletteDevice::PaletteDevice()
{
    for (int i = 0; i < kPaletteSize; ++i)
        mEntries[static_cast<size_t>(i)] = StaticColorAt(i);
}

void PaletteDevice::SetEntries(int first, int count, const PaletteEntry* entries)
{
    if (!entries || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        const long index = static_cast<long>(first) + i;
        // Skipped entries still use up their source colour, so entries[i] stays matched to first +
        // i.
        if (index < kFirstProgramEntry || index > kLastProgramEntry)
            continue;
        PaletteEntry e = entries[i];
        e.flags = 0;
        mEntries[static_cast<size_t>(index)] = e;
    }
    ++mGeneration;
}

void PaletteDevice::Realize(const void* owner, const PaletteEntry* entries256)
{
    mOwner = owner;
    // The source is indexed by palette entry, so it is advanced by 10 to match; 236 entries are
    // copied. A null table changes the owner alone.
    if (entries256)
        SetEntries(kFirstProgramEntry, kLastProgramEntry - kFirstProgramEntry + 1, entries256 + kFirstProgramEntry);
}

void PaletteDevice::Forget(const void* owner)
{
    // A palette that has since been replaced must not clear its successor's claim.
    if (owner && mOwner == owner)
        mOwner = nullptr;
}

bool PaletteDevice::Animate(const void* owner, int first, int count, const PaletteEntry* entries)
{
    // After Flush the owner is null, so a null caller would otherwise match it.
    if (!owner || owner != mOwner)
        return false;
    SetEntries(first, count, entries);
    return true;
}

void PaletteDevice::Flush()
{
    for (int i = kFirstProgramEntry; i <= kLastProgramEntry; ++i)
        mEntries[static_cast<size_t>(i)] = {};
    mOwner = nullptr;
    ++mGeneration;
}

PaletteDevice& DisplayPalette()
{
    // Never destroyed: palettes held by objects that outlive main forget
    // themselves here on their way out.
    static PaletteDevice* device = new PaletteDevice();
    return *device;
}

bool IsPaletteDisplay() { return true; }

} // namespace platform
