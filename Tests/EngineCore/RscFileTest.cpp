// SPDX-License-Identifier: GPL-3.0-or-later
// Resource containers: the bytes of new and changed containers, the other
// byte order, thumbnails, damaged files, result codes and the lock.
#include "Engine/Core/CRscFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Platform/BinaryFile.h"
#include "RscTestSprites.h"
#include "Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr ResTag kData = MakeResTag("data");
constexpr ResTag kText = MakeResTag("text");
constexpr ResTag kSprt = MakeResTag("sprt");
constexpr ResTag kCST = MakeResTag("CST");

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = testsupport::ReadText(path);
    return Bytes(text.begin(), text.end());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    // The string is built from a range and not from a C string, so zero bytes in the middle of a
    // container are kept.
    testsupport::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Lowest byte first: 0x01020304 becomes 04 03 02 01. The shifts give the same bytes on a machine
// of either byte order, so expected files do not depend on where the test runs.
void Le32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Le16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Highest byte first: 0x01020304 becomes 01 02 03 04. Used for the fixture in the other byte
// order.
void Be32(Bytes& b, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Be16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// The 16 bytes at the start of a container: where the map begins, its length in bytes, its number
// of entries, then a four-byte tag that shows the byte order. The map follows the data directly,
// so mapOffset is also the end of the data area. With one block of 100 bytes that is 16 + 100 =
// 116.
Bytes Header(uint32_t mapOffset, uint32_t mapSize, uint32_t count)
{
    Bytes b;
    Le32(b, mapOffset);
    Le32(b, mapSize);
    Le32(b, count);
    for (uint8_t c : {0x20, 0x20, 0x43, 0x50})
        b.push_back(c);
    return b;
}

// One map entry of 20 bytes: 2 + 2 + 4 + 4 + 4 + 4. The offset counts from the start of the file,
// so the first block is at 16. The last field is a place for a handle, which means nothing on disk
// and is written as 0. Offset and size are unsigned here so that a test can pass 0xFFFFFFFF for a
// size of -1.
Bytes Entry(int16_t id, uint16_t flags, ResTag type, uint32_t offset, uint32_t size)
{
    Bytes b;
    Le16(b, static_cast<uint16_t>(id));
    Le16(b, flags);
    Le32(b, type);
    Le32(b, offset);
    Le32(b, size);
    Le32(b, 0);
    return b;
}

Bytes Fill(size_t n, uint8_t value) { return Bytes(n, value); }

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A fresh user folder for every test; containers opened with location 1 land in it.
class RscFile : public ::testing::Test {
protected:
    fs::path UserFile(const std::string& name) const { return folders.Root() / "data" / "zaravi" / name; }

    // Opens the file read-write by name in the user's folder.
    int16_t OpenUser(CRscFile& rsc, const std::string& name, int16_t readOnly = 0)
    {
        // With readOnly 0 a missing file is created; with 1 the open fails and creates nothing.
        return rsc.Open(2000, name.c_str(), CRscFile::kUserFolder, readOnly);
    }

    // Returns a copy, so the bytes can be compared after the container is closed. The resource
    // stays loaded in the container afterwards. An absent resource and one of size 0 both give an
    // empty result.
    Bytes Resource(CRscFile& rsc, ResTag type, int16_t id)
    {
        Handle h = rsc.GetResource(type, id);
        if (!h)
            return {};
        return Bytes(DerefHandle(h), DerefHandle(h) + GetHandleSize(h));
    }

    testsupport::ScopedUserFolders folders;
};

TEST_F(RscFile, NewContainerIsTheSixteenByteHeader)
{
    CRscFile rsc;
    // Without a name the file name is made from the module number.
    ASSERT_EQ(rsc.Open(5000, nullptr, CRscFile::kUserFolder, 0), 0);
    EXPECT_TRUE(rsc.IsOpen());
    EXPECT_STREQ(rsc.GetName(), "Mod5000.rsc");
    rsc.Close();
    // The map of an empty container starts right behind the header, at 16, and has no bytes.
    EXPECT_EQ(ReadBytes(UserFile("Mod5000.rsc")), Header(16, 0, 0));
}

TEST_F(RscFile, AddRemoveReAddIntoTheGapAndCompactAtClose)
{
    const Bytes hundred = Fill(100, 0xA1);
    const Bytes sixty = Fill(60, 0xB2);
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "golden.rsc"), 0);

    // The block takes 16 to 116, so the map with its single entry of 20 bytes begins at 116.
    ASSERT_EQ(rsc.AddResourceData(hundred.data(), 100, kData, 2001), 0);
    EXPECT_EQ(ReadBytes(UserFile("golden.rsc")),
              Cat({Header(116, 20, 1), hundred, Entry(2001, 0x8000, kData, 16, 100)}));

    Handle h = rsc.GetResource(kData, 2001);
    ASSERT_NE(h, nullptr);
    // RemoveResource finds the entry by its handle, so the resource has to be loaded first.
    ASSERT_EQ(rsc.RemoveResource(h), 0);
    DisposeHandle(h); // a removed resource's handle stays with the caller
    // The block stays as a gap (written as zeros); the map is empty.
    EXPECT_EQ(ReadBytes(UserFile("golden.rsc")), Cat({Header(116, 0, 0), Fill(100, 0)}));

    // 60 bytes fit the gap of 100 and go to its start, at 16. The remaining 40 stay as zeros and
    // the map stays at 116, so the file is no shorter yet.
    ASSERT_EQ(rsc.AddResourceData(sixty.data(), 60, kText, 7), 0);
    EXPECT_EQ(ReadBytes(UserFile("golden.rsc")),
              Cat({Header(116, 20, 1), sixty, Fill(40, 0), Entry(7, 0x8000, kText, 16, 60)}));

    // Closing after a change squeezes out the 40 free bytes: the data now ends at 16 + 60 = 76,
    // and the map moves there.
    rsc.Close();
    EXPECT_EQ(rsc.GetLastError(), 0);
    EXPECT_EQ(ReadBytes(UserFile("golden.rsc")), Cat({Header(76, 20, 1), sixty, Entry(7, 0x8000, kText, 16, 60)}));
}

TEST_F(RscFile, CompactionMovesEveryBlockDownInOrder)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "compact.rsc"), 0);
    for (int16_t id = 1; id <= 4; ++id) {
        // Each block is filled with its own id, so a block copied to the wrong place shows up in
        // the comparison.
        const Bytes data = Fill(static_cast<size_t>(10 * id), static_cast<uint8_t>(id));
        ASSERT_EQ(rsc.AddResourceData(data.data(), static_cast<int32_t>(data.size()), kData, id), 0);
    }
    // The sizes 10, 20, 30 and 40 put the blocks at 16, 26, 46 and 76. Taking out ids 1 and 3
    // leaves one gap before each remaining block, so both have to move, and by different
    // distances.
    ASSERT_EQ(rsc.RemoveResourceRange(kData, 1, 1), 0);
    ASSERT_EQ(rsc.RemoveResourceRange(kData, 3, 3), 0);
    ASSERT_EQ(rsc.Compact(), 0);
    ASSERT_EQ(rsc.GetEntryCount(), 2);
    EXPECT_EQ(rsc.GetEntries()[0].offset, 16);
    // Block 2 moves to 16 and is 20 bytes long, so block 4 follows at 36. It ends at 76, where the
    // map with two entries of 20 bytes begins.
    EXPECT_EQ(rsc.GetEntries()[1].offset, 36);
    EXPECT_EQ(rsc.GetHeader().mapOffset, 76);
    EXPECT_EQ(Resource(rsc, kData, 2), Fill(20, 2));
    EXPECT_EQ(Resource(rsc, kData, 4), Fill(40, 4));
    EXPECT_EQ(fs::file_size(UserFile("compact.rsc")), 76u + 40u);
    // Nothing left to move: nothing is written.
    const auto stamp = fs::last_write_time(UserFile("compact.rsc"));
    EXPECT_EQ(rsc.Compact(), 0);
    // Contents and size would be the same after a needless rewrite; the time stamp is what would
    // give it away.
    EXPECT_EQ(fs::last_write_time(UserFile("compact.rsc")), stamp);
}

TEST_F(RscFile, TooMuchFreeSpaceIsCompactedBeforeDataGoesToTheEnd)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "free.rsc"), 0);
    const Bytes big = Fill(100, 1);
    const Bytes small = Fill(10, 2);
    ASSERT_EQ(rsc.AddResourceData(big.data(), 100, kData, 1), 0);
    // Lies at 116 behind the big block, so removing the big one opens a gap from 16 to 116.
    ASSERT_EQ(rsc.AddResourceData(small.data(), 10, kData, 2), 0);
    ASSERT_EQ(rsc.RemoveResourceRange(kData, 1, 1), 0);
    // 100 free of 110: the 120 bytes fit no gap, so the file is compacted first.
    const Bytes bigger = Fill(120, 3);
    ASSERT_EQ(rsc.AddResourceData(bigger.data(), 120, kData, 3), 0);
    EXPECT_EQ(rsc.GetEntries()[0].offset, 16);
    // The small block moves to 16 and ends at 26, where the new one starts; 26 + 120 = 146 is then
    // the place of the map. Appended without compacting, the new block would have started at 126.
    EXPECT_EQ(rsc.GetEntries()[1].offset, 26);
    EXPECT_EQ(rsc.GetHeader().mapOffset, 146);
    EXPECT_EQ(Resource(rsc, kData, 2), small);
    EXPECT_EQ(Resource(rsc, kData, 3), bigger);
}

TEST_F(RscFile, ChangedResourceKeepsOrMovesTheBlockAndTheHandle)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "change.rsc"), 0);
    const Bytes a = Fill(40, 0xAA);
    const Bytes b = Fill(20, 0xBB);
    ASSERT_EQ(rsc.AddResourceData(a.data(), 40, kData, 1), 0);
    ASSERT_EQ(rsc.AddResourceData(b.data(), 20, kData, 2), 0);
    // Two ways to the same block: the handle holds the bytes in memory, and ChangedResource writes
    // them back to the entry that handle belongs to.
    Handle h = rsc.GetResource(kData, 1);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(rsc.GetResource(kData, 1), h) << "loaded once";

    // Smaller: stays at its place.
    ASSERT_EQ(SetHandleSize(h, 30), 0);
    std::memset(DerefHandle(h), 0x11, 30);
    ASSERT_EQ(rsc.ChangedResource(h), 0);
    // The first block had 16 to 56. With 30 bytes it ends at 46 and leaves 10 bytes free before
    // the second block.
    EXPECT_EQ(rsc.GetEntries()[0].offset, 16);
    EXPECT_EQ(rsc.GetResourceSize(h), 30);

    // Larger than any gap: goes to the end, still loaded under the same handle.
    ASSERT_EQ(SetHandleSize(h, 64), 0);
    std::memset(DerefHandle(h), 0x22, 64);
    ASSERT_EQ(rsc.ChangedResource(h), 0);
    EXPECT_EQ(rsc.GetResource(kData, 1), h);
    EXPECT_EQ(rsc.GetResourceSize(h), 64);
    rsc.Close();

    CRscFile again;
    // Opened again so that the bytes come from the file and not from the handle that was edited
    // above.
    ASSERT_EQ(OpenUser(again, "change.rsc", 1), 0);
    EXPECT_EQ(Resource(again, kData, 1), Fill(64, 0x22));
    EXPECT_EQ(Resource(again, kData, 2), b);
}

TEST_F(RscFile, AddResourceDataOfAPresentIdAddsASecondEntryFoundSecond)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "twice.rsc"), 0);
    const Bytes first = Fill(8, 1);
    const Bytes second = Fill(8, 2);
    // AddResourceData does not look for an entry with the same type and id, so both calls succeed.
    // The first block lands at 16 and the second at 24, and a lookup takes the one at the lower
    // offset.
    ASSERT_EQ(rsc.AddResourceData(first.data(), 8, kCST, 50), 0);
    ASSERT_EQ(rsc.AddResourceData(second.data(), 8, kCST, 50), 0);
    EXPECT_EQ(rsc.GetEntryCount(), 2);
    EXPECT_EQ(Resource(rsc, kCST, 50), first) << "the lower data offset wins";
    Handle h = NewHandle(4);
    // AddResource does check for the id, unlike AddResourceData. The refused handle still belongs
    // to the caller and is used again in the next line.
    EXPECT_EQ(rsc.AddResource(h, kCST, 50), rsc::kAlreadyThere);
    ASSERT_EQ(rsc.AddResource(h, kCST, 51), 0);
    // Id 52 is free, but one handle cannot stand for two entries.
    EXPECT_EQ(rsc.AddResource(h, kCST, 52), rsc::kAlreadyThere) << "the handle is there already";
    // The container keeps the very handle it was given, not a copy of it.
    EXPECT_EQ(rsc.GetResource(kCST, 51), h);
}

TEST_F(RscFile, DetachedHandlesOutliveTheContainerAndLoadedOnesAreReleased)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "detach.rsc"), 0);
    const Bytes data = Fill(12, 7);
    ASSERT_EQ(rsc.AddResourceData(data.data(), 12, kData, 2000), 0);
    ASSERT_EQ(rsc.AddResourceData(data.data(), 12, kData, 2001), 0);
    Handle detached = rsc.GetResource(kData, 2000);
    Handle loaded = rsc.GetResource(kData, 2001);
    // From here on the container no longer owns this handle. Its entry in the file is not
    // affected.
    ASSERT_EQ(rsc.DetachResource(detached), 0);
    rsc.Close();
    EXPECT_EQ(GetHandleSize(detached), 12);
    // The handle may already be gone, so its size is asked for only if FindHandleSlot still knows
    // it; otherwise the expression gives 0.
    EXPECT_EQ(FindHandleSlot(loaded) >= 0 ? GetHandleSize(loaded) : 0, 0) << "released at close";
    DisposeHandle(detached);
}

// ---- the other byte order ----

// One 'sprt' of 3 x 2 pixels, written in the other byte order.
Bytes MacFixture()
{
    Bytes data;
    Be16(data, 3);
    Be16(data, 2);
    for (uint8_t p : {1, 2, 3, 4, 5, 6})
        data.push_back(p);
    Bytes file;
    Be32(file, 16 + 10);
    Be32(file, 20);
    Be32(file, 1);
    for (char c : std::string("MAC "))
        file.push_back(static_cast<uint8_t>(c));
    file.insert(file.end(), data.begin(), data.end());
    Be16(file, 2001);
    Be16(file, 0x0000);
    Be32(file, kSprt);
    Be32(file, 16);
    Be32(file, 10);
    Be32(file, 0xDEADBEEF); // a stale handle, ignored
    return file;
}

TEST_F(RscFile, OtherByteOrderIsReadAndWrittenBackInOurs)
{
    rsctest::FakeSprites sprites;
    // The fixture is written before a container has been opened, so the test makes the folder
    // itself.
    fs::create_directories(UserFile(""));
    WriteBytes(UserFile("mac.rsc"), MacFixture());
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "mac.rsc"), 0);
    // The header is converted while opening: the numbers are in our order and the tag is already
    // ours, although the file still has the other one.
    EXPECT_EQ(rsc.GetHeader(), (rscfile::SHeader{26, 20, 1, rscfile::kOwnOrderTag}));
    ASSERT_EQ(rsc.GetEntryCount(), 1);
    const SRscMapEntry& e = rsc.GetEntries()[0];
    EXPECT_EQ(e.id, 2001);
    EXPECT_EQ(e.flags, 0);
    EXPECT_EQ(e.type, kSprt);
    EXPECT_EQ(e.offset, 16);
    EXPECT_EQ(e.size, 10);
    // The number stored in the file was not 0. It must not be taken for a loaded resource, because
    // it would be used as a pointer.
    EXPECT_EQ(e.handle, nullptr);

    const int16_t sprite = rsc.LoadSpriteResource(2001);
    ASSERT_NE(sprite, 0);
    const auto& s = sprites.sprites[sprite];
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(s.height, 2);
    EXPECT_EQ(s.bits, (Bytes{1, 2, 3, 0, 4, 5, 6, 0})) << "rows land in the padded rows";
    // Each lock taken on the sprite while its rows were filled has been given back.
    EXPECT_EQ(s.locks, 0);

    // Any change writes header and map in this program's order; the
    // picture's data stays as it was, and its entry says so.
    const Bytes note = Fill(4, 9);
    ASSERT_EQ(rsc.AddResourceData(note.data(), 4, kText, 1), 0);
    rsc.Close();
    const Bytes raw = ReadBytes(UserFile("mac.rsc"));
    const Bytes fixture = MacFixture();
    // The 10 bytes of the picture, cut out of the fixture between its header and its map.
    const Bytes picture(fixture.begin() + 16, fixture.begin() + 26);
    // The note goes to 26 and ends at 30, where the map of two entries starts. The new entry is
    // marked 0x8000, while the old one keeps flags 0, because its picture still has its sizes in
    // the other order.
    EXPECT_EQ(raw, Cat({Header(30, 40, 2), picture, note, Entry(2001, 0, kSprt, 16, 10), Entry(1, 0x8000, kText, 26, 4)}));

    CRscFile again;
    ASSERT_EQ(OpenUser(again, "mac.rsc", 1), 0);
    // The header is now in our order, so the entry's flags are what is left to tell that the
    // picture is not. Without them the width, stored as 00 03, would be read as 768 and refused.
    const int16_t reloaded = again.LoadSpriteResource(2001);
    ASSERT_NE(reloaded, 0);
    EXPECT_EQ(sprites.sprites[reloaded].bits, (Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
}

// ---- thumbnails ----

TEST_F(RscFile, ThumbnailsGoThroughRowByRowWhateverTheirWidth)
{
    rsctest::FakeSprites sprites;
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "thumbs.rsc"), 0);
    // Widths on both sides of a multiple of four, where rows in memory need padding (1, 5, 7) or
    // need none (4, 8).
    for (int16_t width : {1, 4, 5, 7, 8}) {
        const int16_t source = sprites.MakePattern(width, 3, 10);
        ASSERT_EQ(rsc.WriteSpriteResource(source, 2000 + width), 1) << width;
        // Writing must not alter the sprite it reads from.
        EXPECT_EQ(GetSpriteIdWidth(source), width);
        const Bytes stored = Resource(rsc, kSprt, static_cast<int16_t>(2000 + width));
        // For width 5 that is 4 + 5 x 3 = 19 bytes, though the rows in memory are longer.
        ASSERT_EQ(stored.size(), 4u + static_cast<size_t>(width) * 3) << "no padding is stored";
        // The low bytes of width and height. Both are stored as 16-bit numbers, so the height
        // starts at byte 2.
        EXPECT_EQ(stored[0], width);
        EXPECT_EQ(stored[2], 3);
        // Resource left the block loaded. Releasing it makes the load below start without that
        // handle.
        rsc.ReleaseResource(rsc.GetResource(kSprt, static_cast<int16_t>(2000 + width)));

        const int16_t copy = rsc.LoadSpriteResource(static_cast<int16_t>(2000 + width));
        ASSERT_NE(copy, 0);
        const auto& s = sprites.sprites[copy];
        // The pattern holds start + y x 16 + x, so a shifted row or column gives a wrong value.
        // Pixel 2 in row 1 is 10 + 16 + 2 = 28.
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(s.bits[static_cast<size_t>(y) * s.rowBytes + x], 10 + y * 16 + x) << width;
        for (int y = 0; y < 3; ++y)
            for (int x = width; x < s.rowBytes; ++x)
                EXPECT_EQ(s.bits[static_cast<size_t>(y) * s.rowBytes + x], 0) << "padding untouched";
    }
    // Writing again replaces the picture.
    const int16_t other = sprites.MakePattern(2, 2, 50);
    ASSERT_EQ(rsc.WriteSpriteResource(other, 2005), 1);
    // Width 2 and height 2, then the rows 50, 51 and 66, 67. The old picture of width 5 was
    // longer, so its tail must be gone too.
    EXPECT_EQ(Resource(rsc, kSprt, 2005), (Bytes{2, 0, 2, 0, 50, 51, 66, 67}));
    int count = 0;
    // Counts the entries, because a lookup would not show a second one with the same id.
    for (int32_t i = 0; i < rsc.GetEntryCount(); ++i)
        count += rsc.GetEntries()[i].id == 2005;
    EXPECT_EQ(count, 1);
}

// The expected code is what the error reporter receives. LoadSpriteResource itself returns 0 for
// each kind of failure.
struct BadThumbnail {
    const char* what;
    Bytes data;
    int16_t expected;
};

TEST_F(RscFile, BadThumbnailsMakeNoSprite)
{
    rsctest::FakeSprites sprites;
    // The pixel count is given apart from the sizes, so that a case can make the two disagree.
    auto sized = [](int16_t w, int16_t h, size_t pixels) {
        Bytes b;
        Le16(b, static_cast<uint16_t>(w));
        Le16(b, static_cast<uint16_t>(h));
        b.resize(b.size() + pixels, 1);
        return b;
    };
    // The first two cases have all the pixels their sizes ask for (641 x 10 = 6410), so the size
    // alone is the reason to refuse them. In the last two the sizes are not the trouble: 4 x 4
    // needs 16 pixels and 15 are there, and three bytes are too few to hold two 16-bit sizes.
    const BadThumbnail cases[] = {
        {"641 wide", sized(641, 10, 6410), rsc::kBadThumbnailSize},
        {"481 high", sized(10, 481, 4810), rsc::kBadThumbnailSize},
        {"zero wide", sized(0, 10, 0), rsc::kBadThumbnailSize},
        {"negative high", sized(10, -2, 0), rsc::kBadThumbnailSize},
        {"short by one pixel", sized(4, 4, 15), rsc::kBadFile},
        {"no sizes", Bytes{1, 0, 1}, rsc::kBadFile},
    };
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "bad.rsc"), 0);
    int16_t id = 1;
    for (const BadThumbnail& c : cases) {
        ASSERT_EQ(rsc.AddResourceData(c.data.data(), static_cast<int32_t>(c.data.size()), kSprt, id), 0);
        std::vector<int16_t> codes;
        // The reporter holds a reference to the local list of codes, so the old one has to be back
        // before the list goes out of scope.
        auto old = CRscFile::SetErrorReporter([&](const char*, int16_t code) { codes.push_back(code); });
        EXPECT_EQ(rsc.LoadSpriteResource(id), 0) << c.what;
        CRscFile::SetErrorReporter(old);
        // Exactly one report for each failure: none lost and none repeated on the way out.
        EXPECT_EQ(codes, std::vector<int16_t>{c.expected}) << c.what;
        // The resource just added is the last entry, as no gap exists that could take it further
        // forward.
        EXPECT_FALSE(rsc.GetEntries()[rsc.GetEntryCount() - 1].handle) << "released again: " << c.what;
        ++id;
    }
    EXPECT_TRUE(sprites.sprites.empty());
    std::vector<int16_t> codes;
    auto old = CRscFile::SetErrorReporter([&](const char*, int16_t code) { codes.push_back(code); });
    EXPECT_EQ(rsc.LoadSpriteResource(99), 0);
    CRscFile::SetErrorReporter(old);
    // An absent thumbnail has its own code, apart from those for damaged ones.
    EXPECT_EQ(codes, std::vector<int16_t>{rsc::kNoThumbnail});
}

// ---- damaged files ----

struct Damaged {
    const char* what;
    Bytes bytes;
};

TEST_F(RscFile, DamagedFilesAreRefusedAndLeftAsTheyAre)
{
    // The sound container that the cases start from: 10 bytes of data from 16 to 26, then one
    // entry, 46 bytes in total. Each case built from it breaks one rule, so a refusal can be
    // traced to that rule.
    const Bytes ok = Cat({Header(26, 20, 1), Fill(10, 5), Entry(1, 0x8000, kData, 16, 10)});
    Bytes wrongTag = ok;
    // Byte 12 is the first of the tag, behind three numbers of 4 bytes each.
    wrongTag[12] = 'X';
    Bytes trailing = ok;
    // The file must end where the map ends, at 26 + 20 = 46; one byte more is enough to refuse it.
    trailing.push_back(0);
    const Damaged cases[] = {
        {"ten bytes", Fill(10, 0x20)},
        {"unknown tag", wrongTag},
        {"map offset inside the header", Cat({Header(8, 0, 0)})},
        {"bytes after the map", trailing},
        {"file ends inside the map", Bytes(ok.begin(), ok.end() - 1)},
        {"map size is not count x 20", Cat({Header(26, 20, 2), Fill(10, 5), Entry(1, 0x8000, kData, 16, 10)})},
        {"block beyond the data area", Cat({Header(26, 20, 1), Fill(10, 5), Entry(1, 0x8000, kData, 16, 11)})},
        {"block inside the header", Cat({Header(26, 20, 1), Fill(10, 5), Entry(1, 0x8000, kData, 4, 4)})},
        {"negative size", Cat({Header(26, 20, 1), Fill(10, 5), Entry(1, 0x8000, kData, 16, 0xFFFFFFFF)})},
        {"negative count", Cat({Header(16, 0, 0xFFFFFFFF)})},
    };
    fs::create_directories(UserFile(""));
    for (const Damaged& c : cases) {
        // A writer must refuse the file just as a reader does, and must not repair or overwrite
        // it.
        for (int16_t readOnly : {0, 1}) {
            WriteBytes(UserFile("damaged.rsc"), c.bytes);
            CRscFile rsc;
            EXPECT_EQ(OpenUser(rsc, "damaged.rsc", readOnly), rsc::kBadFile) << c.what;
            EXPECT_FALSE(rsc.IsOpen());
            // After the failed open the object acts like one that was never opened, and closing it
            // does not touch the file either.
            EXPECT_EQ(rsc.AddResourceData("x", 1, kData, 2), rsc::kNotOpen);
            rsc.Close();
            EXPECT_EQ(ReadBytes(UserFile("damaged.rsc")), c.bytes) << c.what;
        }
    }
    WriteBytes(UserFile("sound.rsc"), ok);
    CRscFile rsc;
    // Shows that the cases above fail for their single change and not for a mistake in the common
    // fixture.
    EXPECT_EQ(OpenUser(rsc, "sound.rsc", 1), 0) << "the fixture itself is sound";
}

TEST_F(RscFile, AnEmptyFileIsGivenAHeaderOnlyByAWriter)
{
    fs::create_directories(UserFile(""));
    // Zero bytes is a case apart from a file that is too short: ten bytes are refused for a writer
    // too, as the damaged files show.
    WriteBytes(UserFile("empty.rsc"), {});
    {
        CRscFile reader;
        EXPECT_EQ(OpenUser(reader, "empty.rsc", 1), rsc::kBadFile);
    }
    EXPECT_EQ(fs::file_size(UserFile("empty.rsc")), 0u);
    CRscFile writer;
    EXPECT_EQ(OpenUser(writer, "empty.rsc"), 0);
    // The writer is still open, so the header was written while opening and not by the close.
    EXPECT_EQ(ReadBytes(UserFile("empty.rsc")), Header(16, 0, 0));
}

TEST_F(RscFile, AReadOnlyOpenNeverCreatesOrWrites)
{
    CRscFile rsc;
    // The same object is used again further down, so a failed open must not stop a later one.
    EXPECT_EQ(OpenUser(rsc, "missing.rsc", 1), platform::kFileNotFound);
    EXPECT_FALSE(fs::exists(UserFile("missing.rsc")));

    {
        CRscFile writer;
        ASSERT_EQ(OpenUser(writer, "there.rsc"), 0);
        ASSERT_EQ(writer.AddResourceData("abc", 3, kText, 1), 0);
    }
    const Bytes before = ReadBytes(UserFile("there.rsc"));
    ASSERT_EQ(OpenUser(rsc, "there.rsc", 1), 0);
    EXPECT_FALSE(rsc.IsWritable());
    // The resource being added is new and valid. The refusal comes from the way the container was
    // opened.
    EXPECT_EQ(rsc.AddResourceData("d", 1, kText, 2), rsc::kNotWritable);
    EXPECT_EQ(rsc.RemoveResourceRange(kText, 1, 1), rsc::kNotWritable);
    EXPECT_TRUE(rsc.HasResource(kText, 1));
    rsc.Close();
    EXPECT_EQ(ReadBytes(UserFile("there.rsc")), before);
}

TEST_F(RscFile, AReadWriteOpenThatOnlyReadsLeavesTheFileAsItWas)
{
    // A gap before the first block, two blocks that overlap and a stretch
    // no entry reaches: a compaction would close the gap, copy the shared
    // bytes twice and drop the unreachable ones.
    Bytes data = Fill(8, 0xEE);
    for (uint8_t i = 0; i < 16; ++i)
        data.push_back(static_cast<uint8_t>(0x40 + i));
    // The data area runs from 16 to 46. Entry 1 covers 24 to 34 and entry 2 covers 28 to 40, so
    // they share 28 to 34. The 8 bytes in front and the 6 at the end belong to neither. Opening
    // accepts this, since each block by itself lies inside the data area.
    const Bytes file = Cat({Header(16 + 30, 40, 2), data, Fill(6, 0x77),
                            Entry(1, 0x8000, kData, 24, 10), Entry(2, 0x8000, kData, 28, 12)});
    fs::create_directories(UserFile(""));
    WriteBytes(UserFile("overlap.rsc"), file);

    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "overlap.rsc"), 0);
    ASSERT_TRUE(rsc.IsWritable());
    // Offset 24 in the file is index 8 in data, because the header takes 16 bytes.
    EXPECT_EQ(Resource(rsc, kData, 1), Bytes(data.begin() + 8, data.begin() + 18));
    EXPECT_EQ(Resource(rsc, kData, 2), Bytes(data.begin() + 12, data.begin() + 24));
    char buffer[12];
    EXPECT_EQ(rsc.ReadResourceData(buffer, sizeof buffer, kData, 2), 0);
    // Loading and reading do not count as changes, so this close must not compact as it does after
    // an add or a remove.
    rsc.Close();
    EXPECT_EQ(rsc.GetLastError(), 0);
    EXPECT_EQ(ReadBytes(UserFile("overlap.rsc")), file);
}

// ---- result codes ----

struct CodeCase {
    const char* what;
    int16_t (*run)(CRscFile& open, CRscFile& closed);
    int16_t expected;
};

TEST_F(RscFile, ResultCodes)
{
    // Static so that the lambdas can use it without a capture. It has the form of a handle, a
    // pointer to a block pointer, but does not come from NewHandle, so the container has to
    // recognise it as foreign without following it.
    static Handle stranger;
    static uint8_t* strangerBlock = nullptr;
    stranger = &strangerBlock;
    const CodeCase cases[] = {
        {"buffer one byte too small",
         [](CRscFile& r, CRscFile&) {
             uint8_t buffer[9];
             // The resource has 10 bytes and the buffer 9. The fill value shows whether a refused
             // read copied a part of them; if it did, 99 is returned in place of the result.
             std::memset(buffer, 0x55, sizeof buffer);
             int16_t result = r.ReadResourceData(buffer, 9, kData, 1);
             for (uint8_t b : buffer)
                 if (b != 0x55)
                     return int16_t{99};
             return result;
         },
         rsc::kBufferTooSmall},
        {"read of an absent resource",
         [](CRscFile& r, CRscFile&) {
             uint8_t buffer[16];
             return r.ReadResourceData(buffer, 16, kData, 77);
         },
         rsc::kNotFound},
        {"whole read", [](CRscFile& r, CRscFile&) {
             uint8_t buffer[10];
             return r.ReadResourceData(buffer, 10, kData, 1);
         }, rsc::kOk},
        {"add on a closed container", [](CRscFile&, CRscFile& c) { return c.AddResourceData("a", 1, kData, 5); },
         rsc::kNotOpen},
        {"compact a closed container", [](CRscFile&, CRscFile& c) { return c.Compact(); }, rsc::kNotOpen},
        {"read from a closed container",
         [](CRscFile&, CRscFile& c) {
             uint8_t b[4];
             return c.ReadResourceData(b, 4, kData, 1);
         },
         rsc::kNotOpen},
        {"check open", [](CRscFile& r, CRscFile&) { return r.CheckOpen(); }, rsc::kOk},
        {"check a closed one for writing", [](CRscFile&, CRscFile& c) { return c.CheckOpenForWrite(); },
         rsc::kNotOpen},
        {"(type, id) added again",
         [](CRscFile& r, CRscFile&) {
             Handle h = NewHandle(2);
             int16_t result = r.AddResource(h, kData, 1);
             // The add was refused, so the handle was not taken over and is disposed of here.
             DisposeHandle(h);
             return result;
         },
         rsc::kAlreadyThere},
        {"add a null handle", [](CRscFile& r, CRscFile&) { return r.AddResource(nullptr, kData, 9); },
         rsc::kBadHandle},
        {"add an address that is no handle", [](CRscFile& r, CRscFile&) { return r.AddResource(stranger, kData, 9); },
         rsc::kBadHandle},
        {"negative size", [](CRscFile& r, CRscFile&) { return r.AddResourceData("a", -1, kData, 9); },
         rsc::kNegativeSize},
        {"range from -1", [](CRscFile& r, CRscFile&) { return r.RemoveResourceRange(kData, -1, 3); },
         rsc::kBadIdRange},
        {"range ending below its start", [](CRscFile& r, CRscFile&) { return r.RemoveResourceRange(kData, 5, 4); },
         rsc::kBadIdRange},
        {"range with nothing in it", [](CRscFile& r, CRscFile&) { return r.RemoveResourceRange(kData, 50, 60); },
         rsc::kOk},
        {"remove a null handle", [](CRscFile& r, CRscFile&) { return r.RemoveResource(nullptr); }, rsc::kBadHandle},
        {"remove an unknown handle",
         [](CRscFile& r, CRscFile&) {
             Handle h = NewHandle(2);
             int16_t result = r.RemoveResource(h);
             DisposeHandle(h);
             return result;
         },
         rsc::kNotInMap},
        {"change an unknown handle", [](CRscFile& r, CRscFile&) { return r.ChangedResource(stranger); },
         rsc::kNotFound},
        {"change a null handle", [](CRscFile& r, CRscFile&) { return r.ChangedResource(nullptr); }, rsc::kNotFound},
        {"release an unknown handle", [](CRscFile& r, CRscFile&) { return r.ReleaseResource(stranger); },
         rsc::kBadHandle},
        {"detach an unknown handle", [](CRscFile& r, CRscFile&) { return r.DetachResource(stranger); },
         rsc::kNotFound},
        {"size of an unknown handle",
         [](CRscFile& r, CRscFile&) { return static_cast<int16_t>(r.GetResourceSize(stranger)); }, rsc::kNotFound},
        {"size on a closed container",
         [](CRscFile&, CRscFile& c) { return static_cast<int16_t>(c.GetResourceSize(stranger)); }, 0},
        {"module 7000 without a name", [](CRscFile&, CRscFile& c) { return c.Open(7000, nullptr, 1, 0); },
         rsc::kBadModule},
        {"module 2500 without a name", [](CRscFile&, CRscFile& c) { return c.Open(2500, nullptr, 1, 0); },
         rsc::kBadModule},
        {"no file object", [](CRscFile&, CRscFile& c) { return c.OpenOnFile(2000, nullptr); }, rsc::kNoFile},
        {"a file object that is not open",
         [](CRscFile&, CRscFile& c) {
             platform::BinaryFile file;
             return c.OpenOnFile(2000, &file);
         },
         rsc::kNoFile},
        {"opened twice for writing",
         [](CRscFile&, CRscFile& c) { return c.Open(2000, "codes.rsc", CRscFile::kUserFolder, 0); },
         platform::kFileSharingViolation},
    };
    CRscFile open;
    ASSERT_EQ(OpenUser(open, "codes.rsc"), 0);
    const Bytes ten = Fill(10, 3);
    ASSERT_EQ(open.AddResourceData(ten.data(), 10, kData, 1), 0);
    for (const CodeCase& c : cases) {
        // New for each case, as some cases try to open it.
        CRscFile closed;
        EXPECT_EQ(c.run(open, closed), c.expected) << c.what;
        // None of the cases may add or remove an entry, not even those that reach the open
        // container with a valid type.
        EXPECT_EQ(open.GetEntryCount(), 1) << c.what;
    }
}

TEST_F(RscFile, EveryErrorReachesTheReportingHook)
{
    std::vector<std::pair<std::string, int16_t>> seen;
    auto old = CRscFile::SetErrorReporter(
        [&](const char* operation, int16_t code) { seen.emplace_back(operation, code); });
    CRscFile rsc;
    rsc.Open(7000, nullptr, 1, 0);
    // Two things are wrong here, the range and the container that is not open. The report below is
    // kNotOpen, so the state of the container is checked before the arguments.
    rsc.RemoveResourceRange(kData, -1, 0);
    CRscFile::SetErrorReporter(old);
    // One report per failed call.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], (std::pair<std::string, int16_t>{"Open", rsc::kBadModule}));
    EXPECT_EQ(seen[1].second, rsc::kNotOpen);
}

TEST_F(RscFile, ModuleNumbersNameTheirFilesAndLongNamesAreCut)
{
    for (int16_t module : {2000, 3000, 4000, 5000, 6000}) {
        CRscFile rsc;
        ASSERT_EQ(rsc.Open(module, nullptr, CRscFile::kUserFolder, 0), 0);
        EXPECT_EQ(std::string(rsc.GetName()), "Mod" + std::to_string(module) + ".rsc");
        EXPECT_EQ(rsc.GetModule(), module);
    }
    const std::string longName(300, 'n');
    CRscFile rsc;
    // The file does not exist, so the open fails and its result is not looked at. The name is kept
    // all the same and cut to kNameCapacity characters, not counting the closing zero.
    rsc.Open(2000, longName.c_str(), CRscFile::kUserFolder, 1);
    EXPECT_EQ(std::strlen(rsc.GetName()), CRscFile::kNameCapacity);
}

TEST_F(RscFile, ALockedContainerStaysReadableAndIsFreedAtClose)
{
    CRscFile first;
    ASSERT_EQ(OpenUser(first, "shared.rsc"), 0);
    ASSERT_EQ(first.AddResourceData("abcd", 4, kText, 1), 0); // the file was replaced: still locked
    CRscFile second;
    // Refused because another container in the same process is writing; the lock does not depend
    // on a second program.
    EXPECT_EQ(OpenUser(second, "shared.rsc"), platform::kFileSharingViolation);
    CRscFile reader;
    ASSERT_EQ(OpenUser(reader, "shared.rsc", 1), 0);
    EXPECT_TRUE(reader.HasResource(kText, 1));
    first.Close();
    // The same object can be opened once the first has let go, even though the reader still has
    // the file open.
    EXPECT_EQ(OpenUser(second, "shared.rsc"), 0);
}

TEST_F(RscFile, OpenOnFileUsesTheCallersFileObject)
{
    platform::BinaryFile file;
    fs::create_directories(UserFile(""));
    ASSERT_EQ(file.Open(UserFile("picked.rsc"), platform::BinaryFile::Access::ReadWrite, true, false), 0);
    {
        CRscFile rsc;
        // The file is new and empty, so this also gives it its header.
        ASSERT_EQ(rsc.OpenOnFile(2000, &file), 0);
        ASSERT_EQ(rsc.AddResourceData("lab", 3, kData, 2000), 0);
        Handle h = rsc.GetResource(kData, 2000);
        // Detaching frees the container of the handle but leaves the entry in the map, which is
        // why the resource is still found below after its handle was disposed of.
        ASSERT_EQ(rsc.DetachResource(h), 0);
        DisposeHandle(h);
    }
    EXPECT_TRUE(file.IsOpen()) << "the caller keeps its file";
    CRscFile again;
    // Works on the same file object a second time, so the first container must have written its
    // changes to it before it went away.
    ASSERT_EQ(again.OpenOnFile(2000, &file), 0);
    EXPECT_TRUE(again.HasResource(kData, 2000));
}

TEST_F(RscFile, OutOfHandlesGivesNullAndLosesNothing)
{
    CRscFile rsc;
    ASSERT_EQ(OpenUser(rsc, "handles.rsc"), 0);
    ASSERT_EQ(rsc.AddResourceData("xy", 2, kText, 1), 0);
    std::vector<Handle> all;
    // Takes handles until none is left. NewHandle then returns null, which ends the loop.
    while (Handle h = NewHandle(1))
        all.push_back(h);
    // The entry exists, but there is no handle to load it into. Null therefore does not always
    // mean that the resource is absent.
    EXPECT_EQ(rsc.GetResource(kText, 1), nullptr);
    CRscFile other;
    EXPECT_EQ(OpenUser(other, "other.rsc"), rsc::kNoMemory) << "no handle for the map";
    for (Handle h : all)
        DisposeHandle(h);
    // With handles free again the same lookup succeeds: the failed one left the entry and the open
    // file usable.
    EXPECT_NE(rsc.GetResource(kText, 1), nullptr);
}

} // namespace
