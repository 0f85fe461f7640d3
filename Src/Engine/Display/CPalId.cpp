// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CPalId.h"

#include <algorithm>
#include <new>

#include "Engine/Display/DisplayFaults.h"
#include "Platform/Files.h"
#include "Platform/Window.h"

namespace {

// A palette file is small; anything far larger is not one.
constexpr size_t kMaxPaletteFileBytes = 64u << 20;

} // namespace

// Builds a 256-entry palette from several sources and passes it to the display's shared palette
// device. Every source ends in Finish, which fits the entries to the display and marks the palette
// as created; both file loaders first bring their colours into RGBQUAD order. The device knows the
// palette by its address, so the destructor, Delete and Finish each make it forget that address.
// Realize has to follow creation or SetEntries before the display takes the new colours, while
// Animate passes its changes on at once.
CPalId::~CPalId() { platform::DisplayPalette().Forget(this); }

bool IsPaletteDevice() { return platform::IsPaletteDisplay(); }

// As on a palette display, the screen shows black at once (the static
// colours aside) until the next palette is realised.
void FlushSystemPalette()
{
    platform::DisplayPalette().Flush();
    if (platform::Window* w = platform::Window::Main())
        w->Present();
}

void CPalId::Finish(std::array<PaletteEntry, 256>& entries)
{
    // The source's flags are dropped, so that the reserved flag is set only by the loop below.
    for (PaletteEntry& e : entries)
        e.flags = 0;
    if (IsPaletteDevice()) {
        // The flush comes before the system entries are read, so the ends are copied from the
        // table as it stands after the flush.
        FlushSystemPalette();
        // The display reserves 20 entries: 10 at each end.
        constexpr int size = platform::kPaletteSize;
        constexpr int n = platform::kStaticColorCount / 2;
        const auto& system = platform::DisplayPalette().Entries();
        // With 256 entries and n = 10, i = 0 copies entries 0 and 246, and i = 9 copies entries 9
        // and 255. The source's colours at those places are lost.
        for (int i = 0; i < n; ++i) {
            entries[static_cast<size_t>(i)] = system[static_cast<size_t>(i)];
            entries[static_cast<size_t>(size - n + i)] = system[static_cast<size_t>(size - n + i)];
        }
        // Entries 10 to 245 get the flag that Animate tests; entries without it keep their colours
        // there.
        for (int i = n; i < size - n; ++i)
            entries[static_cast<size_t>(i)].flags = platform::kPcReserved;
    }
    // A palette being made again is no longer the one on the display.
    platform::DisplayPalette().Forget(this);
    mEntries = entries;
    mCreated = 1;
}

void CPalId::CreateFromRGB(const uint8_t* rgb)
{
    std::array<PaletteEntry, 256> e{};
    for (size_t i = 0; i < 256; ++i)
        e[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 0};
    Finish(e);
}

void CPalId::CreateFromRGBQuads(const uint8_t* quads)
{
    std::array<PaletteEntry, 256> e{};
    for (size_t i = 0; i < 256; ++i)
        e[i] = {quads[4 * i + 2], quads[4 * i + 1], quads[4 * i], 0};
    Finish(e);
}

void CPalId::CreateFromBGR(const uint8_t* bgr)
{
    std::array<PaletteEntry, 256> e{};
    for (size_t i = 0; i < 256; ++i)
        e[i] = {bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i], 0};
    Finish(e);
}

void CPalId::CreateFromSystem()
{
    // This has to be a copy: on a palette display Finish flushes the device's table, and the
    // colours would be gone before they were stored.
    std::array<PaletteEntry, 256> e = platform::DisplayPalette().Entries();
    Finish(e);
}

void CPalId::LoadFromFile(const std::string& path, int kind)
{
    if (kind == 1)
        LoadFromBMP(path);
    else if (kind == 2)
        LoadFromPCX(path);
}

void CPalId::LoadFromBMP(const std::string& path)
{
    constexpr size_t kTableAt = 54;
    // Only the header and the colour table are read.
    auto bytes = platform::ReadFileStart(path, kTableAt + 1024);
    if (!bytes)
        FailResource("cannot open " + path);
    // One byte of table is enough to pass. A file of 354 bytes gives 300 bytes, which fill the
    // first 75 entries.
    if (bytes->size() <= kTableAt)
        FailResource(path + " is too short for a colour table");
    // A short table leaves the rest black.
    uint8_t quads[1024] = {};
    std::copy_n(bytes->data() + kTableAt, std::min<size_t>(1024, bytes->size() - kTableAt), quads);
    CreateFromRGBQuads(quads);
}

void CPalId::LoadFromPCX(const std::string& path)
{
    auto bytes = platform::ReadWholeFile(path, kMaxPaletteFileBytes);
    if (!bytes)
        FailResource("cannot open " + path);
    if (bytes->size() < 768)
        FailResource(path + " is too short for a palette");
    // The palette is taken from the end of the file, which is why the whole file is read and not
    // just its start.
    const uint8_t* rgb = bytes->data() + bytes->size() - 768;
    uint8_t quads[1024];
    for (size_t i = 0; i < 256; ++i) {
        // Red and blue change places here, because the file holds red first and CreateFromRGBQuads
        // expects blue first.
        quads[4 * i] = rgb[3 * i + 2];
        quads[4 * i + 1] = rgb[3 * i + 1];
        quads[4 * i + 2] = rgb[3 * i];
        quads[4 * i + 3] = 0;
    }
    CreateFromRGBQuads(quads);
}

void CPalId::Delete()
{
    platform::DisplayPalette().Forget(this);
    // Clearing this makes GetHandle answer null and stops Animate, SetEntries, Realize and
    // GetRGBQuads. The colours in mEntries are not wiped.
    mCreated = 0;
}

int CPalId::GetRGBQuads(uint8_t* out) const
{
    if (!mCreated || !out)
        return 0;
    for (size_t i = 0; i < 256; ++i) {
        out[4 * i] = mEntries[i].blue;
        out[4 * i + 1] = mEntries[i].green;
        out[4 * i + 2] = mEntries[i].red;
        out[4 * i + 3] = 0;
    }
    return 256;
}

void CPalId::FailMemory() { throw std::bad_alloc(); }

void CPalId::FailResource(const std::string& what) { throw CResourceFailure(what); }

int CPalId::GetEntries(int first, int count, PaletteEntry* out) const
{
    if (!out || count <= 0 || first < 0 || first >= 256)
        return 0;
    // For example, first 250 with count 10 is cut to 6, so at most entry 255 is read.
    count = std::min(count, 256 - first);
    std::copy_n(mEntries.begin() + first, count, out);
    return count;
}

void CPalId::Animate(int first, int count, const PaletteEntry* entries)
{
    if (!mCreated || !entries || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        // Places outside the palette are skipped one by one, so a negative first still works:
        // first -2 with count 5 reaches entries 0 to 2, taking their colours from entries[2] to
        // entries[4].
        const long index = static_cast<long>(first) + i;
        if (index < 0 || index > 255)
            continue;
        PaletteEntry& e = mEntries[static_cast<size_t>(index)];
        // Only entries made for animation change, as with the display's own
        // palette animation.
        if (e.flags & platform::kPcReserved) {
            e.red = entries[i].red;
            e.green = entries[i].green;
            e.blue = entries[i].blue;
        }
    }
    // The stored colours change whether or not this palette is on the display; the frame is shown
    // again only when the device reports that it took the change.
    if (platform::DisplayPalette().Animate(this, first, count, entries))
        if (platform::Window* w = platform::Window::Main())
            w->Present();
}

int CPalId::SetEntries(int first, int count, const PaletteEntry* entries)
{
    if (!mCreated || !entries || count <= 0 || first < 0 || first >= 256)
        return 0;
    count = std::min(count, 256 - first);
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        // A skipped static entry still counts in the result: on a palette display, first 0 with
        // count 20 changes entries 10 to 19 and answers 20.
        if (IsPaletteDevice() && platform::IsStaticEntry(index))
            continue;
        PaletteEntry& e = mEntries[static_cast<size_t>(index)];
        // Only the colours are written; the flags stay, so an entry open to animation remains so.
        e.red = entries[i].red;
        e.green = entries[i].green;
        e.blue = entries[i].blue;
    }
    return count;
}

void CPalId::Realize() const
{
    if (!mCreated)
        return;
    // Passing this as the owner is what lets IsRealized and the device's Animate recognise the
    // palette later.
    platform::DisplayPalette().Realize(this, mEntries.data());
}
