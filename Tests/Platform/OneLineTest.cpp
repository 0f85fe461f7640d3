// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// The one rule every line written to standard error goes through.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Platform/MessageBox.h"
#include "Platform/OneLine.h"

namespace {

// Runs a table of texts through platform::OneLine and compares each with the line expected, then
// checks that alerts written without a message box handler follow the same rule. Each case becomes
// a test of its own, named after its first field.
struct SLineCase {
    const char* name;
    std::string text;
    std::string line;
};

// GoogleTest finds this by argument lookup and prints the name in place of the raw bytes of the
// case.
void PrintTo(const SLineCase& c, std::ostream* os) { *os << c.name; }

class OneLineRule : public ::testing::TestWithParam<SLineCase> {};

TEST_P(OneLineRule, GivesOneLineWithNoControlCharacter)
{
    const SLineCase& c = GetParam();
    const std::string line = platform::OneLine(c.text);
    EXPECT_EQ(line, c.line);
    for (const char ch : line) {
        // Where char is signed, a UTF-8 byte such as 0xc3 is negative and would fail this check
        // without the cast.
        EXPECT_GE(static_cast<unsigned char>(ch), 0x20);
        // 0x7f lies above 0x20, so the check before it lets it through.
        EXPECT_NE(ch, '\x7f');
    }
    // Once is enough: the line of a line is itself.
    EXPECT_EQ(platform::OneLine(line), line);
}

// A run of control characters, with the spaces beside it, becomes one space, or nothing at either
// end: "one \n\ttwo" gives "one two". Spaces with no control character beside them stay as typed.
// In UTF-8, c2 9b is one control character and gives one space, while c2 a0 is kept. The split
// literals stop a hex escape from swallowing the next letter, and "a\0b" needs its length of 3 to
// keep what follows the NUL.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineRule,
    ::testing::Values(
        SLineCase{"Plain", "Zaravi1.res is missing", "Zaravi1.res is missing"},
        SLineCase{"Empty", "", ""},
        SLineCase{"Newline", "damaged.\nInstalling", "damaged. Installing"},
        SLineCase{"ParagraphBreak", "the lab.\n\nPress OK", "the lab. Press OK"},
        SLineCase{"WindowsLineEnd", "one\r\ntwo", "one two"},
        SLineCase{"RunBesideASpace", "one \n\ttwo", "one two"},
        SLineCase{"SpaceAfterARun", "one\t two", "one two"},
        SLineCase{"TypedSpacesStay", "my  labs", "my  labs"},
        SLineCase{"EndsTrimmed", "\n\tfolder\r\n", "folder"},
        SLineCase{"OnlyControls", "\n\r\t", ""},
        SLineCase{"Delete", std::string("a\x7f" "b"), "a b"},
        SLineCase{"Escape", "\x1b[31mred\x1b[0m", "[31mred [0m"},
        SLineCase{"Bell", std::string("ding\x07"), "ding"},
        SLineCase{"NulInside", std::string("a\0b", 3), "a b"},
        SLineCase{"C1Control", "a\xc2\x9b" "31mb", "a 31mb"},
        SLineCase{"UnicodeStays", "Caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac", "Caf\xc3\xa9 \xc2\xa0 \xe2\x82\xac"},
        SLineCase{"LoneLeadByteStays", "a\xc2", "a\xc2"},
        SLineCase{"LongTextWhole", std::string(5000, 'x') + "\n" + std::string(5000, 'y'),
                  std::string(5000, 'x') + " " + std::string(5000, 'y')}),
    [](const ::testing::TestParamInfo<SLineCase>& info) { return std::string(info.param.name); });

// Without a display the alert goes to standard error by the same rule,
// whether the request gives its own line or its caption and text make it.
TEST(OneLineRule, AnAlertsLineIsWrittenByTheSameRule)
{
    // An empty handler sends the alert to the error line. The old one is kept because the handler
    // outlives this test and must be put back at the end.
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler({});
    platform::MessageRequest r;
    r.caption = "Zaravi";
    r.text = "The fact book cannot open.\n\nInstalling the program again mends them.\n";
    platform::ShowMessageBox(r);
    // Caption and text are joined first and then made one line, so the final newline is trimmed
    // and the paragraph break becomes one space.
    EXPECT_EQ(platform::LastAlertErrorLine(), platform::OneLine(r.caption + ": " + r.text));
    EXPECT_EQ(platform::LastAlertErrorLine(),
              "Zaravi: The fact book cannot open. Installing the program again mends them.");
    // The caption and text are still set, so this shows that a line given by the request takes
    // their place.
    r.errorLine = "Zaravi1.res is missing from the folder /tmp/a\n\tb";
    platform::ShowMessageBox(r);
    EXPECT_EQ(platform::LastAlertErrorLine(), "Zaravi1.res is missing from the folder /tmp/a b");
    platform::SetMessageBoxHandler(old);
}

} // namespace
