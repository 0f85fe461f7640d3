// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// How the desktop's box gets its text: broken between words into lines of
// the screen's length, its own line breaks kept, a long path cut after a
// '/', no character cut in two, and a text taller than the screen cut to
// what fits.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Platform/DesktopBoxText.h"
#include "Support/TextLines.h"

namespace {

std::string Repeated(const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

struct SWrapCase {
    const char* name;
    std::string text;
    std::string wrapped; // on a 640 x 480 screen
};

void PrintTo(const SWrapCase& c, std::ostream* os) { *os << c.name; }

class DesktopBoxWrap : public ::testing::TestWithParam<SWrapCase> {};

TEST_P(DesktopBoxWrap, BreaksTheTextForTheScreen)
{
    const SWrapCase& c = GetParam();
    const std::string wrapped = platform::WrapForDesktopBox(c.text, 640, 480);
    EXPECT_EQ(wrapped, c.wrapped);
    // Once is enough: wrapped again it stays as it is.
    EXPECT_EQ(platform::WrapForDesktopBox(wrapped, 640, 480), wrapped);
}

const std::string kSentence = "There is no printer here, so the picture of your lab was saved as a PDF file.";
const std::string kPath = "/home/someone/Documents/a-folder-with-a-long-name/another-folder/Zaravi Picture.pdf";

INSTANTIATE_TEST_SUITE_P(
    Texts, DesktopBoxWrap,
    ::testing::Values(
        SWrapCase{"AShortTextStays", "That file does not exist.", "That file does not exist."},
        SWrapCase{"Empty", "", ""},
        SWrapCase{"BrokenBetweenWords", kSentence,
                  "There is no printer here, so the picture of your\n"
                  "lab was saved as a PDF file."},
        SWrapCase{"OwnBreaksKept", "One.\n\nTwo " + kSentence,
                  "One.\n\nTwo There is no printer here, so the picture of\n"
                  "your lab was saved as a PDF file."},
        SWrapCase{"APathCutAfterASlash", "Saved as " + kPath,
                  "Saved as\n/home/someone/Documents/\na-folder-with-a-long-name/another-folder/Zaravi\nPicture.pdf"},
        SWrapCase{"APathWithNoSlashLateEnoughCutWhereTheLineIsFull", "/home/" + Repeated("x", 50),
                  "/home/" + Repeated("x", 42) + "\n" + Repeated("x", 8)},
        SWrapCase{"APathCutAtItsLastSlashInTheLine", "/usr/local/share/zaravi/data/labs/school/Zaravi13.res",
                  "/usr/local/share/zaravi/data/labs/school/\nZaravi13.res"},
        SWrapCase{"AWordWithoutASlashCutWhereTheLineIsFull", Repeated("x", 60),
                  Repeated("x", 48) + "\n" + Repeated("x", 12)},
        SWrapCase{"CharactersNotBytes", Repeated("\xC3\xA9", 50),
                  Repeated("\xC3\xA9", 48) + "\n" + Repeated("\xC3\xA9", 2)},
        SWrapCase{"WindowsLineEnds", "One.\r\nTwo.", "One.\nTwo."}),
    [](const ::testing::TestParamInfo<SWrapCase>& info) { return std::string(info.param.name); });

// On any screen, no line is longer than that screen's and the text keeps
// every character but the spaces where it was broken.
TEST(DesktopBoxWrap, EveryScreenGetsLinesOfItsLength)
{
    const std::string text = kSentence + "\n" + kPath + " " + kSentence;
    for (const int width : {320, 640, 800, 1920}) {
        const std::string wrapped = platform::WrapForDesktopBox(text, width, 1080);
        const size_t length = static_cast<size_t>(platform::DesktopBoxLineLength(width));
        for (const std::string& line : testsupport::Lines(wrapped))
            EXPECT_LE(testsupport::Utf8Chars(line), length) << width << ": " << line;
        std::string kept;
        for (const char ch : wrapped)
            kept += ch == '\n' ? ' ' : ch;
        std::string original = text;
        for (char& ch : original)
            ch = ch == '\n' ? ' ' : ch;
        auto noSpaces = [](std::string s) {
            std::erase(s, ' ');
            return s;
        };
        EXPECT_EQ(noSpaces(kept), noSpaces(original)) << width;
    }
    EXPECT_LT(platform::DesktopBoxLineLength(320), platform::DesktopBoxLineLength(640));
}

// A text the screen has no room for (a folder thousands of characters
// long) shows the lines that fit, the last ending in "...", and the box of
// it is no taller than the screen.
TEST(DesktopBoxWrap, ATextTallerThanTheScreenShowsWhatFits)
{
    const std::string text = "The lab's file Zaravi13.res is missing from the folder " +
                             Repeated("/a-folder", 400) + ".\nReinstalling the lab puts it back.";
    const std::string wrapped = platform::WrapForDesktopBox(text, 640, 480);
    const std::vector<std::string> lines = testsupport::Lines(wrapped);
    EXPECT_EQ(lines.size(), static_cast<size_t>(platform::DesktopBoxLineCount(480)));
    EXPECT_EQ(lines.front(), "The lab's file Zaravi13.res is missing from the");
    EXPECT_TRUE(lines.back().ends_with("...")) << lines.back();
    for (const std::string& line : lines)
        EXPECT_LE(testsupport::Utf8Chars(line), static_cast<size_t>(platform::DesktopBoxLineLength(640))) << line;
    const platform::DesktopBoxSize box = platform::DesktopBoxSizeOf(wrapped, 2);
    EXPECT_LE(box.width, 640);
    EXPECT_LE(box.height, 480);
    EXPECT_GT(box.height, 480 / 2);
}

} // namespace
