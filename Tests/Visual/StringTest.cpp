// SPDX-License-Identifier: GPL-3.0-or-later
// The program's strings: construction and block reuse, the changing
// operations as tables, the embedded-code walks (whole, damaged, searched
// for), the 16-bit limit, and entries read from string lists.
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/Base/CString2.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Text(const CString2& s)
{
    return std::string(s.GetChars(), static_cast<size_t>(s.GetLength()));
}

// The 6-byte picture code {0xFF, 5, drop, id} in the machine's byte order.
std::string Picture(int16_t drop, int16_t id)
{
    std::string code = "\xFF\x05";
    code.append(reinterpret_cast<const char*>(&drop), 2);
    code.append(reinterpret_cast<const char*>(&id), 2);
    return code;
}

// The 4-byte skip code {0xFE, 3, dx}.
std::string Skip(int16_t dx)
{
    std::string code = "\xFE\x03";
    code.append(reinterpret_cast<const char*>(&dx), 2);
    return code;
}

CString2 Make(const std::string& bytes)
{
    return CString2(bytes.data(), static_cast<int16_t>(bytes.size()));
}

CEmbedableString MakeEmbedable(const std::string& bytes)
{
    CEmbedableString s;
    s.Assign(bytes.data(), static_cast<int16_t>(bytes.size()));
    return s;
}

// The string's block ends with a zero byte after the length, and nothing
// is claimed beyond the capacity.
void ExpectWellFormed(const CString2& s)
{
    ASSERT_NE(s.GetChars(), nullptr);
    EXPECT_GE(s.GetLength(), 0);
    EXPECT_LE(s.GetLength(), s.GetCapacity());
    EXPECT_EQ(s.GetChars()[s.GetLength()], '\0');
}

TEST(String, Construction)
{
    CString2 empty;
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);
    EXPECT_STREQ(empty.GetChars(), "");

    CString2 fromEmptyText("");
    EXPECT_EQ(fromEmptyText.GetLength(), 0);
    EXPECT_STREQ(fromEmptyText.GetChars(), "");

    CString2 fromNull(static_cast<const char*>(nullptr));
    EXPECT_EQ(fromNull.GetLength(), 0);
    ExpectWellFormed(fromNull);

    CString2 text("Battery");
    EXPECT_EQ(Text(text), "Battery");
    EXPECT_EQ(text.GetCapacity(), 7);

    // A count form keeps zero bytes and ignores what lies past the count.
    CString2 bytes("ab\0cd-not-this", 5);
    EXPECT_EQ(Text(bytes), std::string("ab\0cd", 5));
    EXPECT_EQ(bytes.GetCapacity(), 5);
    ExpectWellFormed(bytes);

    CString2 negative("abc", -4);
    EXPECT_EQ(negative.GetLength(), 0);
    ExpectWellFormed(negative);

    // A copy's capacity is its length, however large the original's block.
    CString2 large("a long text that makes a large block");
    large.Assign("short");
    CString2 copy(large);
    EXPECT_EQ(Text(copy), "short");
    EXPECT_EQ(copy.GetCapacity(), 5);
    EXPECT_NE(copy.GetChars(), large.GetChars());

    CEmbedableString embedable;
    EXPECT_EQ(embedable.GetCodeCount(), 3);
    EXPECT_EQ(embedable.GetLength(), 0);
    CEmbedableString fromPlain(text);
    EXPECT_EQ(Text(fromPlain), "Battery");
    EXPECT_EQ(fromPlain.GetCodeCount(), 3);
    CEmbedableString embedableCopy(fromPlain);
    EXPECT_EQ(Text(embedableCopy), "Battery");
}

TEST(String, AssignReusesTheBlockWhileItFits)
{
    CString2 s("a fairly long text");
    const char* block = s.GetChars();
    EXPECT_TRUE(s.Assign("short"));
    EXPECT_EQ(s.GetChars(), block);
    EXPECT_EQ(s.GetCapacity(), 18);
    EXPECT_EQ(Text(s), "short");
    // An append that fits the kept capacity stays in the block.
    EXPECT_TRUE(s.Append(" and more"));
    EXPECT_EQ(s.GetChars(), block);
    EXPECT_EQ(Text(s), "short and more");

    // A longer text takes a block of exactly its size.
    EXPECT_TRUE(s.Assign("a text longer than eighteen"));
    EXPECT_EQ(s.GetCapacity(), 27);
    EXPECT_EQ(Text(s), "a text longer than eighteen");

    // A negative count empties without giving the block back.
    EXPECT_TRUE(s.Assign("xyz", -1));
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 27);
    ExpectWellFormed(s);
}

TEST(String, AssignFromItself)
{
    CString2 s("Light bulb");
    EXPECT_TRUE(s.Assign(s));
    EXPECT_EQ(Text(s), "Light bulb");
    const CString2& same = s;
    s = same;
    EXPECT_EQ(Text(s), "Light bulb");

    // Its own tail, overlapping where it goes.
    EXPECT_TRUE(s.Assign(s.GetChars() + 6, 4));
    EXPECT_EQ(Text(s), "bulb");

    // A count beyond its own bytes takes only what it holds.
    CString2 t("Resistor");
    t.Assign(t.GetChars() + 4, 100);
    EXPECT_EQ(Text(t), "stor");
    ExpectWellFormed(t);

    // A pointer into the block past the length holds no contents.
    CString2 u("Capacitor");
    u.Assign("Cap");
    u.Assign(u.GetChars() + 5, 3);
    EXPECT_EQ(u.GetLength(), 0);
    ExpectWellFormed(u);

    CString2 other("Fuse");
    s = other;
    EXPECT_EQ(Text(s), "Fuse");
}

TEST(String, AppendForms)
{
    CString2 s("Volt");
    const char* block = s.GetChars();
    EXPECT_TRUE(s.Append("x", 0));
    EXPECT_TRUE(s.Append("x", -3));
    EXPECT_TRUE(s.Append(static_cast<const char*>(nullptr)));
    EXPECT_EQ(s.GetChars(), block);
    EXPECT_EQ(Text(s), "Volt");

    EXPECT_TRUE(s.Append("s"));
    EXPECT_EQ(s.GetCapacity(), 5); // exactly the new length
    EXPECT_TRUE(s.Append(" 1.5\0tail", 6));
    EXPECT_EQ(Text(s), std::string("Volts 1.5\0t", 11));
    EXPECT_TRUE(s.Append(CString2(" Ohm")));
    EXPECT_EQ(s.GetLength(), 15);
    ExpectWellFormed(s);

    // Its own bytes, with a reallocation in between.
    CString2 twice("abc");
    EXPECT_TRUE(twice.Append(twice));
    EXPECT_EQ(Text(twice), "abcabc");
    EXPECT_TRUE(twice.Append(twice.GetChars() + 1, 2));
    EXPECT_EQ(Text(twice), "abcabcbc");
    // And without one.
    CString2 roomy("0123456789");
    roomy.Assign("ab");
    EXPECT_TRUE(roomy.Append(roomy.GetChars(), 2));
    EXPECT_EQ(Text(roomy), "abab");
    EXPECT_EQ(roomy.GetCapacity(), 10);
}

TEST(String, InsertTable)
{
    struct Case {
        std::string initial;
        std::string inserted;
        int16_t pos;
        std::string expected;
        bool answer;
    };
    const std::string pic = Picture(3, 117);
    const Case cases[] = {
        {"bulb", "Light ", 0, "Light bulb", true},
        {"Lightbulb", " ", 5, "Light bulb", true},
        {"Light", " bulb", 5, "Light bulb", true},   // at the end: appends
        {"Light", " bulb", 99, "Light bulb", true},  // past it: appends
        {"Light", "X", -1, "Light", false},          // negative: nothing
        {"Light", "", 2, "Light", true},             // nothing to insert
        {"", "abc", 0, "abc", true},
        {"ab", std::string("\0\0", 2), 1, std::string("a\0\0b", 4), true},
        // An offset inside a code puts the bytes in front of the code.
        {"a" + pic + "b", "X", 1, "aX" + pic + "b", true},
        {"a" + pic + "b", "X", 3, "aX" + pic + "b", true},
        {"a" + pic + "b", "X", 6, "aX" + pic + "b", true},
        {"a" + pic + "b", "X", 7, "a" + pic + "Xb", true},
    };
    for (const Case& c : cases) {
        CEmbedableString s = MakeEmbedable(c.initial);
        EXPECT_EQ(s.Insert(c.inserted.data(), static_cast<int16_t>(c.inserted.size()), c.pos), c.answer)
            << c.initial << " @" << c.pos;
        EXPECT_EQ(Text(s), c.expected) << c.initial << " @" << c.pos;
        ExpectWellFormed(s);
    }

    CString2 s("Switch");
    EXPECT_TRUE(s.Insert(s.GetChars(), 3, 3));
    EXPECT_EQ(Text(s), "SwiSwitch");
    // Within the capacity the block stays.
    CString2 roomy("0123456789");
    roomy.Assign("ac");
    const char* block = roomy.GetChars();
    roomy.Insert("b", 1, 1);
    EXPECT_EQ(Text(roomy), "abc");
    EXPECT_EQ(roomy.GetChars(), block);
}

TEST(String, DeleteTable)
{
    struct Case {
        std::string initial;
        int16_t pos;
        int16_t n;
        std::string expected;
    };
    const std::string pic = Picture(-2, 900);
    const std::string skip = Skip(5);
    const Case cases[] = {
        {"Light bulb", 0, 6, "bulb"},
        {"Light bulb", 5, 1, "Lightbulb"},
        {"Light bulb", 5, 100, "Light"},     // more than remain: the tail only
        {"Light bulb", 9, 1, "Light bul"},
        {"Light bulb", 10, 1, "Light bulb"}, // at the end: nothing
        {"Light bulb", 12, 1, "Light bulb"},
        {"Light bulb", -1, 3, "Light bulb"},
        {"Light bulb", 2, 0, "Light bulb"},
        {"Light bulb", 2, -5, "Light bulb"},
        // Codes go whole: from inside, up to inside, or over several.
        {"a" + pic + "b", 1, 6, "ab"},
        {"a" + pic + "b", 3, 1, "ab"},
        {"a" + pic + "b", 0, 2, "b"},
        {"a" + pic + skip + "b", 4, 4, "ab"},
        {"a" + pic + skip + "b", 6, 1, "a" + skip + "b"},
        {"a" + pic + skip + "b", 7, 1, "a" + pic + "b"},
        {pic, 5, 1, ""},
    };
    for (const Case& c : cases) {
        CEmbedableString s = MakeEmbedable(c.initial);
        s.Delete(c.pos, c.n);
        EXPECT_EQ(Text(s), c.expected) << c.initial.size() << " bytes, delete " << c.pos << "," << c.n;
        ExpectWellFormed(s);
    }
}

// The walk over positions: whole codes, damaged codes, zero bytes.
TEST(String, VisiblePositions)
{
    struct Case {
        std::string bytes;
        int16_t visible;
        std::vector<int16_t> offsets; // byte offset of visible positions 0, 1, 2, ...
    };
    const std::string pic = Picture(3, 42);
    const std::string skip = Skip(-4);
    const Case cases[] = {
        {"", 0, {0, 0}},
        {"abc", 3, {0, 1, 2, 3, 3}},
        {"a" + pic + "b", 3, {0, 1, 7, 8, 8}},
        {pic + pic, 2, {0, 6, 12, 12}},
        {"x" + skip + pic + "y", 4, {0, 1, 5, 11, 12}},
        // The fonts' own glyphs are ordinary characters.
        {"\xB0 \xC9", 3, {0, 1, 2, 3}},
        // A zero byte in a payload does not end the text; one outside does.
        {std::string("\xFF\x05\0\0\0\0z", 7), 2, {0, 6, 7}},
        {std::string("ab\0cd", 5), 2, {0, 1, 2, 3, 4, 5}},
        // Damaged: a length running past the end stops at the end...
        {"a\xFF\x09xy", 2, {0, 1, 5, 5}},
        // ...a code byte last is one position...
        {"ab\xFE", 3, {0, 1, 2, 3}},
        // ...a length of 0 or 1 spans the two header bytes.
        {std::string("\xFD\x00q", 3), 2, {0, 2, 3}},
        {"\xFD\x01q", 2, {0, 2, 3}},
        {"\xFD\x02qr", 2, {0, 3, 4}},
    };
    for (const Case& c : cases) {
        for (bool embedable : {false, true}) {
            std::unique_ptr<CString2> s = embedable ? std::make_unique<CEmbedableString>(Make(c.bytes))
                                                    : std::make_unique<CString2>(Make(c.bytes));
            EXPECT_EQ(s->CountVisibleChars(), c.visible) << c.bytes.size() << " bytes";
            for (size_t pos = 0; pos < c.offsets.size(); ++pos) {
                EXPECT_EQ(s->VisibleToByteOffset(static_cast<int16_t>(pos)), c.offsets[pos])
                    << c.bytes.size() << " bytes, position " << pos;
            }
            EXPECT_EQ(s->VisibleToByteOffset(-3), 0);
        }
    }
}

TEST(String, CountAndFind)
{
    struct Case {
        std::string bytes;
        char ch;
        int16_t plainFind;  // byte offset
        int16_t codedFind;  // visible position
        int16_t plainCount; // over all bytes
        int16_t codedCount; // over all positions
    };
    // Picture id 0x2041 holds the bytes 'A' and ' ' in its payload; drop
    // 0x00FF holds a code value.
    const std::string pic = Picture(0x00FF, 0x2041);
    const Case cases[] = {
        {"A B", 'B', 2, 2, 1, 1},
        {"A B", 'Q', -1, -1, 0, 0},
        {"", 'A', -1, -1, 0, 0},
        {pic + "xA", 'A', 4, 2, 2, 1},
        {pic + "x x", ' ', 5, 2, 2, 1},
        {"x" + pic + "A", 'A', 5, 2, 2, 1},
        // Code bytes are never found inside a text with codes.
        {"x" + pic, '\xFF', 1, -1, 2, 0},
        {"\xB0" "12", '\xB0', 0, 0, 1, 1},
        {"many\xC9", '\xC9', 4, 4, 1, 1},
        // A damaged code at the end swallows what it claims.
        {"ab\xFF\x09 A", 'A', 5, -1, 1, 0},
    };
    for (const Case& c : cases) {
        CString2 plain = Make(c.bytes);
        CEmbedableString coded = MakeEmbedable(c.bytes);
        const CString2& codedBase = coded; // the searches are virtual
        EXPECT_EQ(plain.Find(c.ch), c.plainFind) << c.bytes;
        EXPECT_EQ(codedBase.Find(c.ch), c.codedFind) << c.bytes;
        EXPECT_EQ(plain.CountChar(c.ch, plain.GetChars(), plain.GetLength()), c.plainCount) << c.bytes;
        EXPECT_EQ(codedBase.CountChar(c.ch, coded.GetChars(), coded.GetLength()), c.codedCount) << c.bytes;
    }
}

TEST(String, CountCharStaysInsideItsString)
{
    // The count of the embedable form is of positions: a code is one.
    const std::string pic = Picture(1, 2);
    CEmbedableString coded = MakeEmbedable("a " + pic + " b c");
    EXPECT_EQ(coded.CountChar(' ', coded.GetChars(), 2), 1);
    EXPECT_EQ(coded.CountChar(' ', coded.GetChars(), 4), 2);
    EXPECT_EQ(coded.CountChar(' ', coded.GetChars() + 2, 4), 2);
    // Counts beyond the string's end never read past it.
    EXPECT_EQ(coded.CountChar(' ', coded.GetChars(), 500), 3);
    EXPECT_EQ(coded.CountChar(' ', coded.GetChars() + coded.GetLength(), 10), 0);
    CString2 plain("a b");
    EXPECT_EQ(plain.CountChar(' ', plain.GetChars(), 500), 1);
    EXPECT_EQ(plain.CountChar(' ', nullptr, 5), 0);
    EXPECT_EQ(plain.CountChar(' ', plain.GetChars(), -1), 0);
    // Foreign data is counted over what the caller gives.
    const std::string line = "x y" + pic + " z";
    EXPECT_EQ(coded.CountChar(' ', line.data(), 5), 2);
    EXPECT_EQ(plain.CountChar(' ', line.data(), 3), 1);
}

TEST(String, InsertPictureCode)
{
    // A code already at position 1: position 3 is after one character, the
    // 6-byte code and one more character.
    CEmbedableString s = MakeEmbedable("a" + Picture(3, 42) + "bcd");
    EXPECT_TRUE(s.InsertPictureCode(3, 117, 3, 0));
    EXPECT_EQ(Text(s), "a" + Picture(3, 42) + "b" + Picture(3, 117) + "cd");
    EXPECT_EQ(s.CountVisibleChars(), 6);

    CEmbedableString spaced = MakeEmbedable("See Also:");
    EXPECT_TRUE(spaced.InsertPictureCode(4, 901, -7, 1));
    EXPECT_EQ(Text(spaced), "See " + Picture(-7, 901) + " Also:");

    // Past the end appends; a negative position does nothing.
    CString2 plain("ab");
    EXPECT_TRUE(plain.InsertPictureCode(10, 5, 0, 0));
    EXPECT_EQ(Text(plain), "ab" + Picture(0, 5));
    EXPECT_FALSE(plain.InsertPictureCode(-1, 5, 0, 1));
    EXPECT_EQ(plain.GetLength(), 8);

    // What the fonts read back out of the code.
    const char* code = plain.GetChars() + 2;
    const int32_t span = CString2::PositionSpan(code, plain.GetLength() - 2);
    EXPECT_EQ(span, 6);
    EXPECT_EQ(CString2::CodeValue(code, span, 0), 0);
    EXPECT_EQ(CString2::CodeValue(code, span, 1), 5);
    EXPECT_EQ(CString2::CodeValue(code, span, 2), 0); // beyond the payload
    EXPECT_EQ(CString2::CodeValue(code, 4, 1), 0);    // a cut code
    EXPECT_EQ(CString2::CodeValue(code, span, -1), 0);
    const std::string skip = Skip(-12);
    EXPECT_EQ(CString2::PositionSpan(skip.data(), 4), 4);
    EXPECT_EQ(CString2::CodeValue(skip.data(), 4, 0), -12);
    EXPECT_EQ(CString2::PositionSpan("a", 0), 0);
}

// Nothing grows past 32767 bytes: the string keeps what it had, takes the
// new bytes in whole positions as far as they fit and answers false.
TEST(String, SixteenBitLimit)
{
    const int16_t max = CString2::kMaxLength;
    const std::string huge(40000, 'h');

    CString2 fromText(huge.c_str());
    EXPECT_EQ(fromText.GetLength(), max);
    ExpectWellFormed(fromText);

    CString2 assigned("small");
    EXPECT_FALSE(assigned.Assign(huge.c_str()));
    EXPECT_EQ(assigned.GetLength(), max);
    EXPECT_TRUE(assigned.Assign(std::string(max, 'e').c_str()));

    CString2 nearly(std::string(max - 3, 'n').c_str());
    EXPECT_FALSE(nearly.Append("abcdef"));
    EXPECT_EQ(nearly.GetLength(), max);
    EXPECT_EQ(Text(nearly).substr(max - 4), "nabc");
    EXPECT_FALSE(nearly.Append("z"));
    EXPECT_FALSE(nearly.Append(nearly));
    EXPECT_EQ(nearly.GetLength(), max);
    EXPECT_TRUE(nearly.Append("", 0));
    ExpectWellFormed(nearly);

    // A code that does not fit whole is not taken at all.
    CEmbedableString coded = MakeEmbedable(std::string(max - 4, 'c'));
    const std::string pic = Picture(3, 7);
    EXPECT_FALSE(coded.Append(pic.data(), static_cast<int16_t>(pic.size())));
    EXPECT_EQ(coded.GetLength(), max - 4);
    EXPECT_FALSE(coded.Append(("xy" + pic).c_str(), 8));
    EXPECT_EQ(coded.GetLength(), max - 2);
    EXPECT_EQ(coded.CountVisibleChars(), max - 2);

    CEmbedableString picture = MakeEmbedable(std::string(max - 6, 'p'));
    EXPECT_FALSE(picture.InsertPictureCode(2, 117, 3, 1)); // the code fits, its blank does not
    EXPECT_EQ(picture.GetLength(), max);
    EXPECT_EQ(picture.Find(' '), -1);
    EXPECT_EQ(picture.CountVisibleChars(), max - 6 + 1);
    EXPECT_FALSE(picture.InsertPictureCode(0, 117, 3, 0));
    EXPECT_EQ(picture.GetLength(), max);

    CString2 inserted(std::string(max - 1, 'i').c_str());
    EXPECT_FALSE(inserted.Insert("XYZ", 3, 10));
    EXPECT_EQ(inserted.GetLength(), max);
    EXPECT_EQ(Text(inserted).substr(8, 4), "iiXi");
    ExpectWellFormed(inserted);

    // A full string still shrinks and grows again as before.
    inserted.Delete(0, 10);
    EXPECT_TRUE(inserted.Append("0123456789"));
    EXPECT_EQ(inserted.GetLength(), max);
    EXPECT_EQ(inserted.CountVisibleChars(), max);
    EXPECT_EQ(inserted.VisibleToByteOffset(max), max);
}

// The owning pointer arrays delete strings through the base class.
TEST(String, DeletedThroughTheBase)
{
    std::vector<std::unique_ptr<CString2>> owned;
    owned.push_back(std::make_unique<CString2>("plain"));
    owned.push_back(std::make_unique<CEmbedableString>(CString2("coded")));
    EXPECT_EQ(owned[1]->Find('d'), 2);
    owned.clear();
}

// Entries of a string list of the current module's file.
class StringListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zaravi-strings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        resfile::CResFileWriter writer;
        const std::vector<std::string> characters = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ\xB0\xC9", "second"};
        writer.Add(MakeResTag("IST"), 2950, resfile::EncodeStringList(characters));
        writer.Add(MakeResTag("IST"), 2951, resfile::EncodeStringList({std::string(300, 'w'), "next"}));
        writer.Add(MakeResTag("IST"), 2952, std::vector<uint8_t>{2, 0, 'a', 0, 'b'}); // unterminated
        writer.Add(MakeResTag("IST"), 2953, std::vector<uint8_t>{3, 0, 0xFF, 9, 'x', 0}); // a damaged code
        const std::vector<uint8_t> bytes = writer.Build();
        std::ofstream out(mFolder / "Zaravi2.res", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        mHost = std::make_unique<CResourceHost>();
        mHost->SetResourcePath(mFolder.string() + "/");
        mHost->SetCurrentModule(2);
        ASSERT_TRUE(mHost->OpenModuleResFile(2, false));
    }
    void TearDown() override
    {
        mHost.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::filesystem::path mFolder;
    std::unique_ptr<CResourceHost> mHost;
};

TEST_F(StringListTest, EntriesAndTheirLimits)
{
    struct Case {
        int16_t id;
        int16_t index;
        std::string expected;
    };
    const Case cases[] = {
        {950, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xB0\xC9"},
        {950, 2, "second"},
        {950, 0, ""},  // outside 1 to the count: empty
        {950, -1, ""},
        {950, 3, ""},
        {951, 1, std::string(255, 'w')}, // cut to the 256-byte buffer
        {951, 2, "next"},
        {952, 1, "a"},
        {952, 2, ""},  // runs off the resource
        {953, 1, "\xFF\x09x"},
        {953, 2, ""},  // the count claims more than the list holds
        {949, 1, ""},  // no such list
    };
    for (const Case& c : cases) {
        CString2 s(c.id, c.index);
        EXPECT_EQ(Text(s), c.expected) << c.id << "/" << c.index;
        EXPECT_EQ(s.GetCapacity(), s.GetLength());
        ExpectWellFormed(s);
    }
    // A damaged code read from a file stops at the string's end.
    CEmbedableString damaged{CString2(953, 1)};
    EXPECT_EQ(damaged.CountVisibleChars(), 1);
    EXPECT_EQ(damaged.Find('x'), -1);
    EXPECT_EQ(damaged.VisibleToByteOffset(1), 3);
    damaged.Delete(2, 1);
    EXPECT_EQ(damaged.GetLength(), 0);
}

} // namespace
