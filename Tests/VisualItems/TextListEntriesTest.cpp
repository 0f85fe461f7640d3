// SPDX-License-Identifier: GPL-3.0-or-later
// A text list's lines from string-list bytes, and the ellipsis cut of a
// line wider than its row (a stand-in font of 6 pixels a character, the
// ellipsis 4).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Visual/ETextListEntries.h"

namespace {

std::vector<uint8_t> List(int count, const std::string& strings)
{
    std::vector<uint8_t> v{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
    for (const char c : strings)
        v.push_back(static_cast<uint8_t>(c));
    return v;
}

TEST(TextListEntries, ReadsWhatTheListHolds)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"three entries", List(3, std::string("one\0two\0\0", 9)), {"one", "two", ""}},
        {"a count beyond the strings invents none", List(30000, std::string("a\0b\0", 4)), {"a", "b"}},
        {"an unterminated last string is dropped", List(2, std::string("a\0bc", 4)), {"a"}},
        {"a count below the strings", List(1, std::string("a\0b\0", 4)), {"a"}},
        {"a negative count", List(-1, std::string("a\0", 2)), {}},
        {"only the count", List(5, ""), {}},
        {"too short for a count", {3}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textlist::ReadEntries(c.bytes.data(), c.bytes.size()), c.expected) << c.what;
    // Entries are cut to the 255 characters of the line buffer.
    const std::vector<uint8_t> longer = List(2, std::string(300, 'x') + '\0' + "y" + '\0');
    const auto entries = textlist::ReadEntries(longer.data(), longer.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::string(255, 'x'));
    EXPECT_EQ(entries[1], "y");
    // And at most the limit of them.
    const std::vector<uint8_t> many = List(4, std::string("a\0b\0c\0d\0", 8));
    EXPECT_EQ(textlist::ReadEntries(many.data(), many.size(), 2).size(), 2u);
}

TEST(TextListEntries, ALineWiderThanItsRowEndsInTheEllipsis)
{
    const textlist::Measure measure = [](const CString2& s) {
        int32_t w = 0;
        for (int16_t i = 0; i < s.GetLength(); ++i)
            w += static_cast<uint8_t>(s.GetChars()[i]) == CString2::kEllipsisGlyph ? 4 : 6;
        return w;
    };
    const std::string e(1, static_cast<char>(CString2::kEllipsisGlyph));
    struct Case {
        const char* line;
        int32_t width;
        std::string expected;
    } cases[] = {
        {"abcdef", 36, "abcdef"},    // fits exactly
        {"abcdefg", 36, "abcde" + e}, // one too many: the last two go (34 wide)
        {"abcdefg", 35, "abcde" + e}, // "abcde" and the ellipsis is 34 wide: fits
        {"abcdefg", 33, "abcd" + e},
        {"abcdefg", 5, e},
        {"ab", 6, e},                 // two characters that do not fit
        {"a", 5, e},                  // one
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        CString2 line(c.line);
        textlist::CutToWidth(line, c.width, measure);
        EXPECT_EQ(std::string(line.GetChars(), static_cast<size_t>(line.GetLength())), c.expected)
            << c.line << " in " << c.width;
    }
}

} // namespace
