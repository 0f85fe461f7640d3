// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a page's text resource: the title, the shown body and its links,
// for pages in the format and for every way a text can fall outside it.
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Visual/Base/CString2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using fbtext::SPageLink;

// The resource as the compiler writes it: two lead bytes, the text and a
// zero byte (left off with terminate false).
std::vector<uint8_t> Resource(const std::string& text, bool terminate = true)
{
    std::vector<uint8_t> bytes(text.size() + 2, 0);
    std::copy(text.begin(), text.end(), bytes.begin() + 2);
    if (terminate)
        bytes.push_back(0);
    return bytes;
}

fbtext::SPageText Parse(const std::string& text, bool terminate = true)
{
    const std::vector<uint8_t> bytes = Resource(text, terminate);
    return fbtext::ParsePageText(bytes.data(), bytes.size());
}

struct SCase {
    const char* name;
    std::string text;
    std::string title;
    std::string body;
    std::vector<SPageLink> links;
};

TEST(FactBookPageText, ReadsTitleBodyAndLinks)
{
    const std::string many = [] {
        std::string s = "T>";
        for (int i = 0; i < 22; ++i)
            s += "<#" + std::to_string(5202 + i) + "," + std::to_string(2 + i) + ">";
        return s;
    }();
    const std::vector<SPageLink> twenty = [] {
        std::vector<SPageLink> l;
        for (int i = 0; i < 20; ++i)
            l.push_back({int16_t(5202 + i), int16_t(2 + i), 0});
        return l;
    }();
    const SCase cases[] = {
        {"plain page", "Volts>A push.", "Volts", "A push.", {}},
        {"link where the markup stood", "T>See <#5203,3> here.", "T", "See  here.", {{5203, 3, 4}}},
        {"the same picture to two pages, one after the other", "T>a<#12,3><#12,4>b", "T", "ab",
         {{12, 3, 1}, {12, 4, 1}}},
        {"a sound link", "T>Ring <#5218,5200>!", "T", "Ring !", {{5218, 5200, 5}}},
        {"a comment leaves no trace", "T>one <!note to self>two", "T", "one two", {}},
        {"a comment before a link moves its place", "T>a<!x>b<#7,8>", "T", "ab", {{7, 8, 2}}},
        {"no links: the body alone", "T>Just words.\nTwo lines.", "T", "Just words.\nTwo lines.", {}},
        {"a '>' in the body is text", "T>3 > 2", "T", "3 > 2", {}},
        {"'<' not starting markup is text", "T>a < b <x>", "T", "a < b <x>", {}},
        {"empty title", ">Body", "", "Body", {}},
        // Outside the format.
        {"no '>' at all: a title and no body", "Only a title", "Only a title", "", {}},
        {"title cut at 59 bytes", std::string(70, 'x') + ">b", std::string(59, 'x'), "b", {}},
        {"'<#' without a comma stays as text", "T>a<#12>b", "T", "a<#12>b", {}},
        {"'<#' without a '>' stays as text", "T>a<#12,3 b", "T", "a<#12,3 b", {}},
        {"a comma only after the '>' is no link", "T>a<#12>,3>", "T", "a<#12>,3>", {}},
        {"an unclosed comment stays as text", "T>a<!b", "T", "a<!b", {}},
        {"six digits: the link is dropped", "T>a<#123456,3>b", "T", "ab", {}},
        {"above 32767: the link is dropped", "T>a<#32768,3>b<#5,32768>c", "T", "abc", {}},
        {"32767 is still a number", "T>a<#32767,3>", "T", "a", {{32767, 3, 1}}},
        {"a second comma: no number", "T>a<#1,2,3>b", "T", "ab", {}},
        {"empty numbers: dropped", "T>a<#,>b", "T", "ab", {}},
        {"signs are not digits", "T>a<#-5,3>b", "T", "ab", {}},
        {"code bytes dropped from title and body", "T\xFDi\xFE>b\xFF" "c", "Ti", "bc", {}},
        {"links past the 20th dropped", many, "T", "", twenty},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fbtext::SPageText page = Parse(c.text);
        EXPECT_EQ(page.title, c.title);
        EXPECT_EQ(page.body, c.body);
        EXPECT_EQ(page.links, c.links);
    }
}

TEST(FactBookPageText, StaysWithinTheResource)
{
    // No zero byte: the text ends with the resource.
    const fbtext::SPageText unterminated = Parse("Cells>Chemical energy.", false);
    EXPECT_EQ(unterminated.title, "Cells");
    EXPECT_EQ(unterminated.body, "Chemical energy.");
    // Bytes after the zero byte are not part of the page.
    std::vector<uint8_t> bytes = Resource("T>shown");
    bytes.insert(bytes.end(), {'x', '<', '#', '1', ',', '2', '>'});
    const fbtext::SPageText page = fbtext::ParsePageText(bytes.data(), bytes.size());
    EXPECT_EQ(page.body, "shown");
    EXPECT_TRUE(page.links.empty());
    // Too short for a title, or nothing at all.
    for (const size_t size : {size_t(0), size_t(1), size_t(2)}) {
        const fbtext::SPageText empty = fbtext::ParsePageText(bytes.data(), size);
        EXPECT_TRUE(empty.title.empty() && empty.body.empty() && empty.links.empty()) << size;
    }
    EXPECT_TRUE(fbtext::ParsePageText(nullptr, 40).title.empty());
}

TEST(FactBookPageText, BodyIsCutAtItsFieldNeverInsideMarkup)
{
    struct {
        const char* name;
        size_t before; // plain bytes ahead of the markup
        std::string markup;
        size_t body;
        size_t links;
    } cases[] = {
        {"markup ending on the last byte is kept", 1999 - 7, "<#12,3>", 1999 - 7, 1},
        {"markup crossing the cut goes", 1999 - 4, "<#12,3>", 1999 - 4, 0},
        {"a comment crossing the cut goes", 1999 - 2, "<!note>", 1999 - 2, 0},
        {"plain text is cut at the field", 2500, "", 1999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fbtext::SPageText page = Parse("T>" + std::string(c.before, 'w') + c.markup + "tail");
        EXPECT_EQ(page.body, std::string(c.body, 'w'));
        EXPECT_EQ(page.links.size(), c.links);
    }
}

// What the book takes for a whole page text, at each edge of the format;
// the others are damaged, or other bytes its file's entry points at. A
// whole text has words for a page's text column only where its body shows
// something and no zero byte cut it short (the contents page needs none).
TEST(FactBookPageText, IsWholeOnlyInTheFormat)
{
    struct SWhole {
        const char* name;
        std::vector<uint8_t> bytes;
        bool whole;
        bool words;
    };
    const std::string title59(fbtext::kMaxTitleBytes, 'T');
    const std::string body1999(fbtext::kMaxBodyBytes, 'b');
    std::vector<uint8_t> after = Resource("T>b");
    after.insert(after.end(), {0x01, 0xFF});
    // The body's bytes zeroed after the '>', at the size the page had.
    std::vector<uint8_t> bodyZeroed = Resource("Volts>");
    bodyZeroed.insert(bodyZeroed.end(), 20, 0);
    // A zero byte in the middle of the body: the words after it are lost.
    std::vector<uint8_t> zeroInside = Resource("Volts>A push.");
    const std::string rest = " Two lines.";
    zeroInside.insert(zeroInside.end(), rest.begin(), rest.end());
    zeroInside.push_back(0);
    const SWhole cases[] = {
        {"a page", Resource("Volts>A push.\n\nTwo lines.\tTab.\r\n"), true, true},
        {"a page with no body", Resource("Contents>"), true, false},
        {"titles and bodies of the fonts' 8-bit set", Resource("Caf\xE9 \xF7 2>\xC9t\xE9 \xFC"), true, true},
        {"title of 59 bytes", Resource(title59 + ">"), true, false},
        {"body of 1999 bytes", Resource("T>" + body1999), true, true},
        {"bytes after the zero are not read", after, true, true},
        {"one shown character among blanks", Resource(" T >  \n x\t"), true, true},
        {"a body of blanks and line breaks", Resource("Volts> \t\r\n  \xA0\n"), true, false},
        {"a body of markup alone", Resource("Volts><#12,3><!note>"), true, false},
        {"a body zeroed after the '>'", bodyZeroed, true, false},
        {"a zero byte inside the body", zeroInside, true, false},
        {"empty", {}, false, false},
        {"one byte", {0}, false, false},
        {"lead bytes alone", {0, 0}, false, false},
        {"zeroed", std::vector<uint8_t>(40, 0), false, false},
        {"without its zero byte", Resource("Volts>A push.", false), false, false},
        {"without its '>'", Resource("Volts"), false, false},
        {"no title", Resource(">A push."), false, false},
        {"a title of blanks alone", Resource("   >A push."), false, false},
        {"title and body all blanks", Resource("  \xA0 >   \n "), false, false},
        {"title of 60 bytes", Resource(title59 + "T>"), false, false},
        {"body of 2000 bytes", Resource("T>" + body1999 + "b"), false, false},
        {"a control byte in the title", Resource("Vol\x01ts>A push."), false, false},
        {"a line break in the title", Resource("Vol\nts>A push."), false, false},
        {"a code byte in the title", Resource("Vol\xFDts>A push."), false, false},
        {"a control byte in the body", Resource("Volts>A \x02push."), false, false},
        {"a code byte in the body", Resource("Volts>A \xFFpush."), false, false},
        {"a delete byte in the body", Resource("Volts>A \x7Fpush."), false, false},
    };
    for (const SWhole& c : cases) {
        EXPECT_EQ(fbtext::IsPageText(c.bytes.data(), c.bytes.size()), c.whole) << c.name;
        EXPECT_EQ(fbtext::HasWords(c.bytes.data(), c.bytes.size()), c.words) << c.name;
    }
    EXPECT_FALSE(fbtext::IsPageText(nullptr, 10));
    EXPECT_FALSE(fbtext::HasWords(nullptr, 10));
}

TEST(FactBookPageText, SeeAlsoListsEachPictureOnceAndNoSounds)
{
    // Picture 12 to pages 3 and 4, a sound, picture 12 again as a sound, 7.
    const fbtext::SPageText page = Parse("T><#12,3><#12,4><#9,5200><#12,5601><#7,8>");
    ASSERT_EQ(page.links.size(), 5u);
    const bool duplicate[] = {false, true, false, true, false};
    const bool listed[] = {true, false, false, false, true};
    for (size_t i = 0; i < page.links.size(); ++i) {
        EXPECT_EQ(fbtext::IsDuplicateLink(page.links, i), duplicate[i]) << i;
        EXPECT_EQ(fbtext::HasSeeAlsoEntry(page.links, i), listed[i]) << i;
    }
    EXPECT_FALSE(fbtext::HasSeeAlsoEntry(page.links, 5));
    EXPECT_TRUE(fbtext::IsSoundTarget(5000) && fbtext::IsSoundTarget(9999));
    EXPECT_FALSE(fbtext::IsSoundTarget(4999) || fbtext::IsSoundTarget(10000));
}

TEST(FactBookPageText, FindsPictureCodesByWalkingTheText)
{
    // Picture 5375 is 0x14FF and a drop of 255 is 0x00FF: both put a 0xFF
    // byte inside a code, which is no code of its own.
    CString2 text("ab cd ef");
    ASSERT_TRUE(text.InsertPictureCode(6, 5375, 3, 0));
    ASSERT_TRUE(text.InsertPictureCode(3, 12, 255, 0));
    ASSERT_TRUE(text.InsertPictureCode(0, 5202, 3, 0));
    EXPECT_EQ(fbtext::FindPictureCodes(text.GetChars(), text.GetLength()), (std::vector<int32_t>{0, 9, 18}));
    // A skip code is no picture; a code cut off by the end is not counted.
    const char skip[] = {'a', char(0xFE), 3, 5, 0, 'b', char(0xFF), 5, 3};
    EXPECT_TRUE(fbtext::FindPictureCodes(skip, int32_t(sizeof skip)).empty());
    EXPECT_TRUE(fbtext::FindPictureCodes(nullptr, 10).empty());
}

TEST(FactBookPageText, ContentsIndexNamesThePageOfEachLine)
{
    // int16 22, then pages 2 to 23.
    std::vector<uint8_t> index = {22, 0};
    for (int page = 2; page <= 23; ++page)
        index.insert(index.end(), {uint8_t(page), 0});
    const struct {
        int32_t line;
        size_t size;
        int16_t page;
    } cases[] = {
        {0, index.size(), 2}, {3, index.size(), 5},  {21, index.size(), 23}, {22, index.size(), 0},
        {-1, index.size(), 0}, {2, 7, 0},          {2, 8, 4},              {0, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fbtext::ContentsIndexPage(index.data(), c.size, c.line), c.page) << c.line << " " << c.size;
    const uint8_t negative[] = {1, 0, 0xFF, 0xFF};
    EXPECT_EQ(fbtext::ContentsIndexPage(negative, sizeof negative, 0), -1);
    EXPECT_EQ(fbtext::ContentsIndexPage(nullptr, 10, 0), 0);
}

} // namespace
