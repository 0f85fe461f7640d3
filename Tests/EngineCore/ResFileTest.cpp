// SPDX-License-Identifier: GPL-3.0-or-later
// Module resource files: the layout, the reader, damaged files, compressed
// payloads and the insert-the-disc prompt around failing reads.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Platform/MessageBox.h"
#include "Support/Fifo.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds resource files in memory with the writer, puts them in a temporary folder and reads them
// through CResMgr, comparing what comes back with what went in. Other tests alter chosen bytes of
// a valid image to see the open refused, or use a stream that fails on demand to drive the retry
// prompt. Prompt settings, hooks and the memory of a cancel are shared state in resio, so
// ScriptedBoxes resets most of it before and after use, and the order in which a test sets it
// matters.
Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    testsupport::WriteText(path, std::string(bytes.begin(), bytes.end()));
}

// Stores the value low byte first, as the file does, over four bytes that must already exist: 13
// becomes 0D 00 00 00.
void Put32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Answers every message box from a script and counts them.
class ScriptedBoxes {
public:
    explicit ScriptedBoxes(std::vector<platform::MessageAnswer> answers) : mAnswers(std::move(answers))
    {
        // The handler captures this object, so it must stay at one address and live until the
        // destructor puts the old handler back.
        mOld = platform::SetMessageBoxHandler([this](const platform::MessageRequest& request) {
            mRequests.push_back(request);
            // An exhausted script answers Cancel, so an unexpected prompt ends the retries instead
            // of looping. The request is recorded first and still counts in Shown.
            if (mAnswers.empty()) {
                return platform::MessageAnswer::Cancel;
            }
            const platform::MessageAnswer answer = mAnswers.front();
            mAnswers.erase(mAnswers.begin());
            return answer;
        });
        // A cancel is remembered across calls and makes later failures return without asking, so
        // one left by an earlier test would suppress the boxes expected here.
        resio::ResetPromptCancelled();
        resio::SetPromptEnabled(true);
    }
    ~ScriptedBoxes()
    {
        platform::SetMessageBoxHandler(mOld);
        resio::ResetPromptCancelled();
        resio::SetPromptEnabled(true);
        // The cancel action may refer to locals of the test, so it is dropped along with the
        // script.
        resio::SetCancelAction({});
    }
    size_t Shown() const { return mRequests.size(); }
    // Valid only after at least one box has been shown.
    const platform::MessageRequest& Last() const { return mRequests.back(); }

private:
    std::vector<platform::MessageAnswer> mAnswers;
    std::vector<platform::MessageRequest> mRequests;
    platform::MessageBoxHandler mOld;
};

struct ResFile : ::testing::Test {
    testsupport::TempFolder folder;
    // Calls with the same name overwrite the same file, so a reader should be finished with one
    // image before the next is written there.
    std::string Write(const Bytes& bytes, const std::string& name = "Test0.res")
    {
        WriteBytes(folder / name, bytes);
        return (folder / name).string();
    }
};

TEST(ResTag, ValuesTextsAndStoredBytes)
{
    // The first character is the most significant: S, P, R are 0x53, 0x50, 0x52, giving 0x535052.
    // A three-character tag leaves the top byte zero.
    EXPECT_EQ(MakeResTag("SPR"), 0x535052u);
    EXPECT_EQ(MakeResTag("IST"), 0x495354u);
    EXPECT_EQ(MakeResTag("slot"), 0x736C6F74u);
    EXPECT_EQ(ResTagText(0x535052), "SPR");
    EXPECT_EQ(ResTagText(MakeResTag("HT#")), "HT#");

    // On disk the characters stand in reading order and a short tag ends in a zero byte, which is
    // not part of the value: 53 50 52 00 reads as 0x535052, not 0x53505200.
    const uint8_t three[4] = {0x53, 0x50, 0x52, 0x00};
    const uint8_t four[4] = {0x41, 0x42, 0x43, 0x44};
    EXPECT_EQ(ResTagFromFileBytes(three), 0x535052u);
    EXPECT_EQ(ResTagFromFileBytes(four), 0x41424344u);
    for (const char* text : {"SPR", "AN_", "slot", "sprt"}) {
        uint8_t stored[4];
        ResTagToFileBytes(MakeResTag(text), stored);
        EXPECT_EQ(ResTagFromFileBytes(stored), MakeResTag(text)) << text;
    }
    EXPECT_FALSE(IsValidResTagText("AB"));
    EXPECT_FALSE(IsValidResTagText("A B"));
    EXPECT_FALSE(IsValidResTagText("ABCDE"));
}

TEST_F(ResFile, EveryEntryFoundAbsentOnesNot)
{
    resfile::CResFileWriter writer;
    struct Item {
        const char* tag;
        uint16_t id;
        std::string data;
    };
    // Added out of order on purpose, with one id under several tags, one tag with two ids, an
    // empty resource, and ids at both ends of the 16-bit range.
    const std::vector<Item> items = {
        {"SPR", 2001, "sprite one"}, {"slot", 5, "four"},   {"SPR", 1, "low id"},
        {"AN_", 2100, "preload"},    {"HT#", 2001, "hot"},  {"sprt", 65535, "top id"},
        {"IST", 921, ""},            {"PAL", 0, "palette"}, {"CUE", 30000, "cue"},
    };
    for (const Item& item : items) {
        ASSERT_TRUE(writer.Add(MakeResTag(item.tag), item.id, Text(item.data)));
    }
    // A tag and id pair can be added once; the refused second copy must leave "low id" in place,
    // which the loop further down confirms.
    EXPECT_FALSE(writer.Add(MakeResTag("SPR"), 1, Text("again")));

    CResMgr reader;
    ASSERT_EQ(reader.Open(Write(writer.Build()).c_str()), 1);
    ASSERT_EQ(reader.GetEntryCount(), items.size());
    for (uint32_t i = 1; i < reader.GetEntryCount(); ++i) {
        const SResDirEntry& a = reader.GetEntries()[i - 1];
        const SResDirEntry& b = reader.GetEntries()[i];
        // Strictly ascending by tag and then id, with no equal neighbours, is the order that
        // lookup by bisection depends on.
        EXPECT_TRUE(a.tag < b.tag || (a.tag == b.tag && a.id < b.id));
    }
    // Three-character tags sort before four-character ones.
    EXPECT_EQ(reader.GetEntries()[reader.GetEntryCount() - 1].tag, MakeResTag("sprt"));
    for (const Item& item : items) {
        SResDirEntry* entry = reader.FindEntry(MakeResTag(item.tag), item.id);
        ASSERT_NE(entry, nullptr) << item.tag << " " << item.id;
        EXPECT_EQ(entry->owner, &reader);
        // The filler makes bytes that were never read visible. For the empty resource the string
        // has length 0 and the read still succeeds.
        std::string data(entry->size, '?');
        EXPECT_EQ(reader.ReadEntry(data.data(), entry), 1);
        EXPECT_EQ(data, item.data);
    }
    EXPECT_EQ(reader.FindEntry(MakeResTag("SPR"), 2002), nullptr);
    EXPECT_EQ(reader.FindEntry(MakeResTag("SPT"), 2001), nullptr);
    // AAA sorts before every stored tag and zzzz after them, so the search also has to stop
    // cleanly at both ends.
    EXPECT_EQ(reader.FindEntry(MakeResTag("AAA"), 0), nullptr);
    EXPECT_EQ(reader.FindEntry(MakeResTag("zzzz"), 0), nullptr);
    EXPECT_EQ(reader.Close(), 1);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.FindEntry(MakeResTag("SPR"), 1), nullptr);
}

TEST_F(ResFile, EmptyDirectoryAndIgnoredRemainder)
{
    resfile::CResFileWriter empty;
    Bytes bytes = empty.Build();
    // With no resources the file is the header alone, and the directory begins where the file
    // ends.
    ASSERT_EQ(bytes.size(), resfile::kHeaderSize);
    CResMgr reader;
    ASSERT_EQ(reader.Open(Write(bytes).c_str()), 1);
    EXPECT_EQ(reader.GetEntryCount(), 0u);
    EXPECT_EQ(reader.FindEntry(MakeResTag("PNT"), 0), nullptr);

    resfile::CResFileWriter one;
    one.Add(MakeResTag("PNT"), 0, Bytes{1, 2, 3, 4});
    bytes = one.Build();
    bytes.insert(bytes.end(), {9, 9, 9, 9, 9}); // fewer than 16 trailing bytes
    CResMgr again;
    // The five extra bytes are not zero, yet they are too few to form a 16-byte entry and are
    // ignored. A longer non-zero tail is refused, as the damaged files show.
    ASSERT_EQ(again.Open(Write(bytes, "Test1.res").c_str()), 1);
    EXPECT_EQ(again.GetEntryCount(), 1u);
    EXPECT_NE(again.FindEntry(MakeResTag("PNT"), 0), nullptr);
}

TEST_F(ResFile, DamagedFilesAreRefusedWithoutPrompt)
{
    resfile::CResFileWriter writer;
    writer.Add(MakeResTag("IST"), 921, Text("abcdefgh"));
    writer.Add(MakeResTag("PNT"), 0, Text("wxyz"));
    // The header takes 8 bytes, "abcdefgh" and "wxyz" 12 more, and two entries of 16 bytes bring
    // the total to 52. Within an entry the tag is at 0, the id at 4, the offset at 6 and the size
    // at 10, which is where the patches below aim.
    const Bytes good = writer.Build(); // data at 8..19, directory at 20
    const uint32_t directory = 20;
    ASSERT_EQ(good.size(), directory + 32u);

    struct Case {
        const char* name;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}});
    cases.push_back({"shorter than the header", Bytes(good.begin(), good.begin() + 5)});
    Bytes swapped = good;
    std::swap(swapped[0], swapped[1]);
    cases.push_back({"magic bytes swapped", swapped});
    Bytes pastEnd = good;
    // Offset 53 in a file of 52 bytes. An offset of exactly 52 would be an empty directory and is
    // allowed.
    Put32(pastEnd, 2, static_cast<uint32_t>(good.size() + 1));
    cases.push_back({"directory past the end", pastEnd});
    Bytes inHeader = good;
    Put32(inHeader, 2, 4);
    cases.push_back({"directory inside the header", inHeader});
    Bytes intoDirectory = good;
    Put32(intoDirectory, directory + 10, 13); // IST size: 8..21 reaches the directory
    cases.push_back({"entry runs into the directory", intoDirectory});
    Bytes pastFile = good;
    Put32(pastFile, directory + 16 + 6, 0xFFFFFFF0u); // PNT offset far past the file
    cases.push_back({"entry past the end of the file", pastFile});
    Bytes wrapping = good;
    // In 32 bits 0xFFFFFFFF + 2 gives 1, which looks as if it lay before the directory, so the end
    // must be computed in a wider type or checked without adding.
    Put32(wrapping, directory + 6, 0xFFFFFFFFu);
    Put32(wrapping, directory + 10, 2); // offset + size wraps around 32 bits
    cases.push_back({"entry whose end wraps", wrapping});
    Bytes unordered = good;
    std::swap_ranges(unordered.begin() + directory, unordered.begin() + directory + 16,
                     unordered.begin() + directory + 16); // PNT before IST: bisection would miss one
    cases.push_back({"entries out of order", unordered});
    Bytes twice = good;
    // The second entry becomes a copy of the first, so PNT is gone and IST 921 appears twice.
    std::copy(twice.begin() + directory, twice.begin() + directory + 16, twice.begin() + directory + 16);
    cases.push_back({"the same entry twice", twice});
    Bytes hole = good;
    // Zero bytes count as padding only when nothing follows them; here the PNT entry does.
    std::fill(hole.begin() + directory, hole.begin() + directory + 16, 0); // zeros, then an entry
    cases.push_back({"an entry after zero bytes", hole});
    Bytes tail = good;
    tail.insert(tail.end(), 64, 0);
    // The 64 zeros make four whole empty entries, and the changed byte falls inside the third.
    // Zeros alone would have been accepted as padding.
    tail[tail.size() - 20] = 1;
    cases.push_back({"other bytes after the padding", tail});

    // No answers are scripted, because damage is not a read failure that a retry could cure and
    // must not raise a box.
    ScriptedBoxes boxes({});
    for (const Case& c : cases) {
        CResMgr reader;
        EXPECT_EQ(reader.Open(Write(c.bytes).c_str()), 0) << c.name;
        EXPECT_FALSE(reader.IsOpen()) << c.name;
        EXPECT_EQ(reader.GetEntryCount(), 0u) << c.name;
    }
    CResMgr reader;
    EXPECT_EQ(reader.Open((folder / "missing.res").c_str()), 0);
    EXPECT_EQ(reader.Open(folder.Path().c_str()), 0) << "a folder is not a resource file";
    EXPECT_EQ(boxes.Shown(), 0u);
    // The undamaged image opens with the same reader, so the refusals come from the changes made,
    // and a failed open does not spoil the reader for the next one.
    EXPECT_EQ(reader.Open(Write(good).c_str()), 1);
}

TEST_F(ResFile, APipeOrDeviceInAModuleFilesPlaceFailsAtOnce)
{
    ScriptedBoxes boxes({});
    testsupport::FifoInPlace pipe(folder / "Zaravi2.res");
    // A pipe without a writer can block on open, and /dev/zero delivers bytes without end. Neither
    // may stall the reader or be mistaken for a file that could turn up after a retry.
    for (const std::string& name : {pipe.Path().string(), std::string("/dev/zero")}) {
        // A steady clock is not affected by changes of the system time, so the half second limit
        // holds.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(resio::FopenRetry(name.c_str(), "rb"), nullptr) << name;
        CResMgr reader;
        EXPECT_EQ(reader.Open(name.c_str()), 0) << name;
        EXPECT_FALSE(reader.IsOpen());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500)) << name;
    }
    EXPECT_EQ(boxes.Shown(), 0u) << "not a missing disc";

    // Module files are only read: nothing else opens through the retrying call.
    const std::string good = Write(Bytes{0x1A, 0x92, 8, 0, 0, 0, 0, 0});
    EXPECT_EQ(resio::FopenRetry(good.c_str(), "r+b"), nullptr);
    // Tried before the read on purpose: had this mode been let through, it would have emptied the
    // file.
    EXPECT_EQ(resio::FopenRetry(good.c_str(), "wb"), nullptr);
    std::FILE* stream = resio::FopenRetry(good.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(resio::FcloseRetry(stream), 0);
}

TEST_F(ResFile, ZeroBytesAfterTheDirectoryChangeNothingAndCostNoMemory)
{
    resfile::CResFileWriter writer;
    writer.Add(MakeResTag("IST"), 921, Text("abcdefgh"));
    writer.Add(MakeResTag("PNT"), 0, Text("wxyz"));
    writer.Add(MakeResTag("SND"), 2001, Text("sound"));
    const std::string path = Write(writer.Build(), "Zaravi0.res");
    // 100 MB of zero bytes appended, as a sparse file: it costs the test no
    // disk, but to a reader that takes it for directory entries it is six
    // million of them.
    constexpr off_t kPadding = 100 << 20;
    const off_t size = static_cast<off_t>(std::filesystem::file_size(path));
    // Extending a file with truncate fills it with zeros. At 16 bytes an entry, 100 MiB would make
    // 6,553,600 of them.
    ASSERT_EQ(::truncate(path.c_str(), size + kPadding), 0);

    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    CResMgr reader;
    ASSERT_EQ(reader.Open(path.c_str()), 1);
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(reader.GetEntryCount(), 3u) << "only the real entries are kept";
    // The peak size of the process hardly moves (a reader that held the
    // padding would have grown it by hundreds of megabytes).
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 32 * 1024) << "kilobytes";
    const struct {
        const char* tag;
        uint16_t id;
        const char* data;
    } expected[] = {{"IST", 921, "abcdefgh"}, {"PNT", 0, "wxyz"}, {"SND", 2001, "sound"}};
    for (const auto& e : expected) {
        SResDirEntry* entry = reader.FindEntry(MakeResTag(e.tag), e.id);
        ASSERT_NE(entry, nullptr) << e.tag;
        std::string data(entry->size, '?');
        ASSERT_EQ(reader.ReadEntry(data.data(), entry), 1);
        EXPECT_EQ(data, e.data);
    }
    // Tag 0 with id 0 is what an entry made of zero bytes would be filed under.
    EXPECT_EQ(reader.FindEntry(0, 0), nullptr) << "the padding holds no entries";
}

TEST_F(ResFile, ReadsFollowTheCursorAndStayInsideTheResource)
{
    resfile::CResFileWriter writer;
    // Two resources lie next to each other in the file, so a read past the end of the first would
    // return real bytes of the second and not simply fail.
    writer.Add(MakeResTag("AAA"), 1, Text("0123456789"));
    writer.Add(MakeResTag("BBB"), 1, Text("next resource"));
    CResMgr reader;
    ASSERT_EQ(reader.Open(Write(writer.Build()).c_str()), 1);
    SResDirEntry* entry = reader.FindEntry(MakeResTag("AAA"), 1);
    ASSERT_NE(entry, nullptr);

    char buf[16] = {};
    // Count comes before offset: three bytes from position 2 give "234" and leave the cursor at 5,
    // where the next read picks up "5678" and moves it to 9.
    ASSERT_EQ(reader.ReadAt(buf, entry, 3, 2), 1);
    EXPECT_EQ(std::string(buf, 3), "234");
    ASSERT_EQ(reader.ReadNext(buf, entry, 4), 1);
    EXPECT_EQ(std::string(buf, 4), "5678");
    EXPECT_EQ(entry->cursor, 9);
    // One byte is left: two would be the next resource's.
    EXPECT_EQ(reader.ReadNext(buf, entry, 2), 0);
    // A refused read leaves the cursor where it was, so the one remaining byte can still be
    // fetched.
    EXPECT_EQ(entry->cursor, 9);
    ASSERT_EQ(reader.ReadNext(buf, entry, 1), 1);
    EXPECT_EQ(buf[0], '9');
    EXPECT_EQ(reader.ReadAt(buf, entry, 1, -1), 0);
    EXPECT_EQ(reader.ReadNext(nullptr, nullptr, 1), 0);

    char whole[10];
    // ReadEntry takes the whole resource from its beginning whatever the cursor says, and puts the
    // cursor back to 4 or never moves it.
    entry->cursor = 4;
    ASSERT_EQ(reader.ReadEntry(whole, entry), 1);
    EXPECT_EQ(std::string(whole, 10), "0123456789");
    EXPECT_EQ(entry->cursor, 4);
}

TEST_F(ResFile, CompressedResources)
{
    Bytes original;
    // The pattern repeats every 13 bytes, so it compresses well and the packed form is sure to be
    // shorter.
    for (int i = 0; i < 5000; ++i) {
        original.push_back(static_cast<uint8_t>((i * 7) % 13));
    }
    const Bytes packed = resfile::CompressPayload(original);
    ASSERT_GT(packed.size(), resfile::kCompressedDataAt);
    // 25 characters and the terminating zero, which belongs to the stored signature.
    EXPECT_EQ(std::memcmp(packed.data(), "ZLIB COMPRESSED DATA FILE", 26), 0);
    EXPECT_LT(packed.size(), original.size());

    Bytes badStream = packed;
    // One byte inside the zlib stream is inverted, leaving signature and sizes intact, so the
    // fault can show only while expanding.
    badStream[resfile::kCompressedDataAt + 3] ^= 0xFF;
    Bytes wrongLength = packed;
    // The header promises 5001 bytes and the stream yields 5000; a mismatch is refused rather than
    // returned short.
    Put32(wrongLength, resfile::kUncompressedSizeAt, static_cast<uint32_t>(original.size() + 1));
    Bytes hugeLength = packed;
    // A claimed size close to 4 GiB must end in a null result, not in a crash or an exception from
    // the allocation.
    Put32(hugeLength, resfile::kUncompressedSizeAt, 0xFFFFFFF0u);
    Bytes packedPastEnd = packed;
    // The compressed size is set to that of the whole payload, so the stream would run past the
    // end by the length of the header in front of it.
    Put32(packedPastEnd, resfile::kCompressedSizeAt, static_cast<uint32_t>(packed.size()));
    // Here the signature starts at byte 10 and neither sizes nor a stream follow it.
    Bytes lateSignature = Text("some text ZLIB COMPRESSED DATA FILE");

    resfile::CResFileWriter writer;
    writer.Add(MakeResTag("SND"), 1, packed);
    writer.Add(MakeResTag("SND"), 2, Text("plain sound"));
    writer.Add(MakeResTag("SND"), 3, badStream);
    writer.Add(MakeResTag("SND"), 4, wrongLength);
    writer.Add(MakeResTag("SND"), 5, hugeLength);
    writer.Add(MakeResTag("SND"), 6, packedPastEnd);
    writer.Add(MakeResTag("SND"), 7, lateSignature);
    writer.Add(MakeResTag("SND"), 8, resfile::CompressPayload({}));
    CResMgr reader;
    ASSERT_EQ(reader.Open(Write(writer.Build()).c_str()), 1);

    uint32_t length = 0;
    uint8_t* data = reader.ReadCompressed(reader.FindEntry(MakeResTag("SND"), 1), &length);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Bytes(data, data + length), original);
    // The buffer belongs to the caller and is released with free, not delete.
    std::free(data);
    for (uint16_t id : {2, 3, 4, 5, 6, 7}) {
        EXPECT_EQ(reader.ReadCompressed(reader.FindEntry(MakeResTag("SND"), id), &length), nullptr) << id;
    }
    data = reader.ReadCompressed(reader.FindEntry(MakeResTag("SND"), 8), &length);
    // An empty payload gives a non-null pointer with length 0, which is how a caller tells it from
    // a failure.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(length, 0u);
    std::free(data);

    // The same rules for payloads held in memory.
    const auto expanded = resfile::ExpandPayload(packed.data(), packed.size());
    ASSERT_TRUE(expanded);
    EXPECT_EQ(*expanded, original);
    EXPECT_FALSE(resfile::ExpandPayload(wrongLength.data(), wrongLength.size()));
    // One byte short, so the stored compressed size reaches past the buffer.
    EXPECT_FALSE(resfile::ExpandPayload(packed.data(), packed.size() - 1));
    EXPECT_FALSE(resfile::ExpandPayload(original.data(), original.size()));
}

TEST(ResCompressedSignature, LookedForBeforeTheFirstZeroOfTheFirst100Bytes)
{
    // The signature is 25 characters long, so 75 characters in front make it end exactly at byte
    // 100, and with 76 its last character is outside the searched range. A zero byte after it is
    // not required.
    const std::string sig = "ZLIB COMPRESSED DATA FILE";
    struct Case {
        std::string bytes;
        bool compressed;
    };
    const Case cases[] = {
        {sig + std::string(1, '\0'), true},
        {"prefix " + sig, true},                        // contained, not only at the start
        {std::string("x\0", 2) + sig, false},           // after the first zero byte
        {std::string(75, '-') + sig, true},             // ends at byte 100
        {std::string(76, '-') + sig, false},            // runs past the first 100 bytes
        {sig.substr(0, 24), false},
    };
    for (const Case& c : cases) {
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(resfile::HasCompressedSignature(bytes.data(), bytes.size()), c.compressed) << c.bytes;
    }
}

// A stream whose reads fail once after delivering part of the data, as a
// disc taken out in the middle of a read would.
struct FlakyStream {
    Bytes data;
    int64_t position = 0;
    // Counts the errors still to come; once it reaches zero, reads succeed.
    int failuresLeft = 1;
    // Stays set after the first short read, so later failures deliver nothing before the error
    // unless a test clears it.
    bool partialDelivered = false;
    int seeks = 0;

    static ssize_t Read(void* cookie, char* buf, size_t size)
    {
        auto* s = static_cast<FlakyStream*>(cookie);
        if (s->failuresLeft > 0) {
            if (!s->partialDelivered) {
                s->partialDelivered = true;
                // These bytes are handed over and the position moves on, so a retry that does not
                // seek back would continue three bytes too far.
                const size_t n = std::min<size_t>(3, size);
                std::memcpy(buf, s->data.data() + s->position, n);
                s->position += static_cast<int64_t>(n);
                return static_cast<ssize_t>(n);
            }
            --s->failuresLeft;
            errno = EIO;
            return -1;
        }
        // A request is cut to what is left, and 0 at the end reads as end of file. The position
        // must not lie beyond the data, or the unsigned subtraction would wrap.
        const size_t n = std::min<size_t>(size, s->data.size() - static_cast<size_t>(s->position));
        std::memcpy(buf, s->data.data() + s->position, n);
        s->position += static_cast<int64_t>(n);
        return static_cast<ssize_t>(n);
    }
    static int Seek(void* cookie, off64_t* offset, int whence)
    {
        auto* s = static_cast<FlakyStream*>(cookie);
        ++s->seeks;
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->position
                                                                        : static_cast<int64_t>(s->data.size());
        // The stream library expects the resulting position back through the pointer and 0 for
        // success.
        s->position = base + *offset;
        *offset = s->position;
        return 0;
    }
    FILE* Open()
    {
        cookie_io_functions_t io{Read, nullptr, Seek, nullptr};
        // The stream keeps the address of this object, so the object must not move and must
        // outlive the stream. There are no write or close callbacks.
        FILE* f = fopencookie(this, "rb", io);
        // Without a buffer the reads go straight to the callback. Otherwise stdio would read
        // ahead, and the failure would not fall where the test expects it.
        setvbuf(f, nullptr, _IONBF, 0);
        return f;
    }
};

TEST(ResPrompt, RetriedReadSeeksAgainAndGetsTheRightBytes)
{
    FlakyStream flaky;
    // Each byte equals its position, so a read from the wrong place is visible in the values.
    for (int i = 0; i < 64; ++i) {
        flaky.data.push_back(static_cast<uint8_t>(i));
    }
    FILE* stream = flaky.Open();
    ScriptedBoxes boxes({platform::MessageAnswer::Ok});
    // The screen is held still while the box shows and repainted after OK.
    std::vector<std::string> screen;
    // The first hook returns the state before the box and the second receives it, so false must
    // come back as "restore off".
    resio::SetPromptHooks({[&] {
                               screen.push_back("suspend");
                               return false;
                           },
                           [&](bool was) { screen.push_back(was ? "restore on" : "restore off"); }});
    uint8_t buf[8] = {};
    // The first try gets bytes 20 to 22 and then an error. After OK the read must seek to 20
    // again; carrying on would put 23 where 20 belongs.
    ASSERT_TRUE(resio::ReadExactlyAt(stream, 20, buf, sizeof buf));
    // The hooks refer to the local vector and are not among the things ScriptedBoxes resets, so
    // they are cleared here.
    resio::SetPromptHooks({});
    EXPECT_EQ(boxes.Shown(), 1u);
    EXPECT_EQ(boxes.Last().text, "The lab could not read one of its files.\n\nPress OK to try again, or Cancel to end "
                                 "the lab.");
    EXPECT_EQ(boxes.Last().buttons, platform::MessageButtons::OkCancel);
    EXPECT_EQ(boxes.Last().icon, platform::MessageIcon::Error);
    // Where no one answers, the default must end the retries, not repeat them.
    EXPECT_EQ(platform::ButtonAnswer(boxes.Last().buttons, boxes.Last().defaultButton),
              platform::MessageAnswer::Cancel);
    EXPECT_EQ(screen, (std::vector<std::string>{"suspend", "restore off"}));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buf[i], 20 + i);
    }

    // The plain read call repeats from where it started, too.
    flaky.failuresLeft = 1;
    flaky.partialDelivered = false;
    ASSERT_EQ(fseeko(stream, 40, SEEK_SET), 0);
    // Nested inside the first script: it takes over as handler, and on leaving the test it is
    // destroyed first and hands back to the outer one.
    ScriptedBoxes again({platform::MessageAnswer::Ok});
    // Three bytes are less than one 4-byte item, so the returned item count cannot tell how far
    // the stream has moved. The call has to remember position 40 and start there again.
    ASSERT_EQ(resio::FreadRetry(buf, 4, 2, stream), 2u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(buf[i], 40 + i);
    }
    fclose(stream);
}

TEST(ResPrompt, CancelEndsThroughTheHookAndNeverAsksAgain)
{
    FlakyStream flaky;
    flaky.data = Bytes(32, 7);
    // Far more failures than the script has answers, so no retry succeeds by chance and the later
    // calls fail as well.
    flaky.failuresLeft = 100;
    FILE* stream = flaky.Open();
    // OK leads to a second failure and a second box, and Cancel there ends it: two boxes and one
    // call of the action.
    ScriptedBoxes boxes({platform::MessageAnswer::Ok, platform::MessageAnswer::Cancel});
    int cancelled = 0;
    resio::SetCancelAction([&] { ++cancelled; });
    uint8_t buf[8];
    EXPECT_THROW(resio::ReadExactlyAt(stream, 0, buf, sizeof buf), CResourcePromptCancelled);
    EXPECT_EQ(boxes.Shown(), 2u);
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(resio::WasPromptCancelled());
    // From now on failures come back at once.
    EXPECT_FALSE(resio::ReadExactlyAt(stream, 0, buf, sizeof buf));
    // Answers 1 at once without a box, and the count stays at 2.
    EXPECT_EQ(resio::InsertCDPrompt(), 1);
    EXPECT_EQ(boxes.Shown(), 2u);
    fclose(stream);
}

TEST(ResPrompt, OffMeansFailAtOnceAndTextsComeFromTheLookup)
{
    FlakyStream flaky;
    flaky.data = Bytes(32, 7);
    flaky.failuresLeft = 100;
    FILE* stream = flaky.Open();
    ScriptedBoxes boxes({});
    // Must follow the construction of ScriptedBoxes, which switches the prompt on.
    resio::SetPromptEnabled(false);
    uint8_t buf[8];
    EXPECT_FALSE(resio::ReadExactlyAt(stream, 0, buf, sizeof buf));
    EXPECT_EQ(boxes.Shown(), 0u);
    fclose(stream);

    EXPECT_FALSE(resio::LookupMessage(resio::kInsertDiscMessage).empty());
    // The lookup knows just one id and returns an empty text for others; the title requested below
    // must still have words, so an empty answer is not passed on as the message.
    auto old = resio::SetMessageLookup([](int id) { return id == 40000 ? std::string("ours") : std::string(); });
    EXPECT_EQ(resio::LookupMessage(40000), "ours");
    EXPECT_FALSE(resio::LookupMessage(resio::kTitleString).empty());
    resio::SetMessageLookup(old);
    // No drive letters and no old host families here.
    EXPECT_FALSE(resio::IsWin32sHost());
    EXPECT_FALSE(resio::IsWin95Host());
    // The disc counts as present, while the kind of a drive is reported as 0.
    EXPECT_EQ(resio::IsCDPresent(), 1);
    EXPECT_EQ(resio::GetDriveKind(2), 0);
}

} // namespace
