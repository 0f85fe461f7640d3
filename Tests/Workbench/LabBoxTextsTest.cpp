// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// The longest texts the program puts in the desktop's box, as the box gets
// them on a 640 x 480 screen: the whole box is on the screen even when it
// draws with the widest font it can pick, and nothing of the text is lost;
// a text taller than the screen shows its start, as much as fits, and ends
// in "..." on the screen.
// Where the program makes a text with a function of its own the table asks
// it; the others are written as their callers compose them, with the
// longest names and folders they may be given.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "Engine/Core/CCoreException.h"
#include "Engine/Display/Printing.h"
#include "Platform/DesktopBoxText.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBook.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Support/TextLines.h"

namespace {

// The box as SDL lays it out on X11, drawn with the widest of the 12-point
// fonts a desktop may give it (the monospaced ones at 100 dots an inch: 10
// pixels a character, 17 high): a line's height beside the text on either
// side, two lines above it and four below it for the buttons, in a window
// manager's frame.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kCharWidth = 10;
constexpr int kLineHeight = 19;
constexpr int kFrameSides = 8;
constexpr int kTitleBar = 24;

struct SBoxText {
    const char* name;
    std::string text;
    // Taller than the screen: only its start can be shown.
    bool cut = false;
};

void PrintTo(const SBoxText& c, std::ostream* os) { *os << c.name; }

std::string WithoutSpaces(std::string s)
{
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n' || c == '\r'; });
    return s;
}

class LongestBoxText : public ::testing::TestWithParam<SBoxText> {};

TEST_P(LongestBoxText, IsWholeOnA640By480Screen)
{
    const std::string& text = GetParam().text;
    const std::string wrapped = platform::WrapForDesktopBox(text, kScreenWidth, kScreenHeight);
    const std::vector<std::string> lines = testsupport::Lines(wrapped);
    int widest = 0;
    for (const std::string& line : lines)
        widest = std::max(widest, static_cast<int>(testsupport::Utf8Chars(line)));
    const int width = widest * kCharWidth + 2 * kLineHeight + kFrameSides;
    const int height = (static_cast<int>(lines.size()) + 6) * kLineHeight + kTitleBar + kFrameSides / 2;
    EXPECT_LE(width, kScreenWidth) << wrapped;
    EXPECT_LE(height, kScreenHeight) << wrapped;
    if (!GetParam().cut) {
        EXPECT_EQ(WithoutSpaces(wrapped), WithoutSpaces(text)) << wrapped;
        return;
    }
    // The start of the text, nothing of it skipped, and the mark of the cut.
    ASSERT_TRUE(wrapped.ends_with("...")) << wrapped;
    const std::string shown = WithoutSpaces(wrapped.substr(0, wrapped.size() - 3));
    const std::string whole = WithoutSpaces(text);
    EXPECT_LT(shown.size(), whole.size()) << wrapped;
    EXPECT_TRUE(whole.starts_with(shown)) << wrapped;
    // As much as fits: even at the line height of the tallest font, the
    // lines shown fill three quarters of the screen. Fewer would leave out
    // text there was room for.
    EXPECT_GE(height, kScreenHeight * 3 / 4) << wrapped;
}

// The longest a file's name and folders get here: a document name of 31
// characters numbered in the thousands, a long account name, a school's
// server.
const std::string kPdfName = "Zaravi Electricity Lab Pictures (1234).pdf";
const std::string kHome = "/home/a.child.with.a.rather.long.account.name";
const std::string kDataFolder = "/usr/local/share/zaravi-electricity-lab/data";
const std::string kDeepestFolder = [] {
    std::string folder = kDataFolder;
    while (folder.size() + 16 < 4096)
        folder += "/another-folder";
    return folder;
}();
const std::string kTypedName = "my-lab-about-a-battery-a-switch-and-two-lamps-in-a-row-and-more.lab";

INSTANTIATE_TEST_SUITE_P(
    Texts, LongestBoxText,
    ::testing::Values(
        SBoxText{"PrintedToAFile", CircuitBuilder::PrintedToFileText(kHome + "/Zaravi/" + kPdfName)},
        SBoxText{"PrintedToAFileWithItsPath", // the engine's own print, not the lab's
                 "No printer is set up, so the picture was saved as a PDF file:\n" + kHome + "/Zaravi/" + kPdfName},
        SBoxText{"PrinterSetupRefused", PrintErrorText(kPrintErrSetup)},
        SBoxText{"PrinterFailed", PrintErrorText(kPrintErrUnknown)},
        SBoxText{"ModuleFileMissing", "The lab's file Zaravi13.res is missing from the folder " + kDataFolder +
                                          ".\nReinstalling the lab puts it back.\n\n"
                                          "Press OK to look again, or Cancel to end the lab."},
        SBoxText{"DataFolderMissing", "The lab's data folder " + kDataFolder +
                                          " is missing, and its file Zaravi13.res with it.\n"
                                          "Reinstalling the lab puts it back.\n\n"
                                          "Press OK to look again, or Cancel to end the lab."},
        SBoxText{"ModuleFileUnreadable", "The lab's file Zaravi13.res in the folder " + kDataFolder +
                                             " cannot be read.\nReinstalling the lab puts it back.\n\n"
                                             "Press OK to try again, or Cancel to end the lab."},
        SBoxText{"ModuleFileDamaged", "The lab's file Zaravi13.res in the folder " + kDataFolder +
                                          " is damaged: some of its pictures or sounds are left out.\n"
                                          "Reinstalling the lab puts it back."},
        SBoxText{"ModuleFileMissingForAnId", "The lab's file Zaravi13.res is missing from the folder " + kDataFolder +
                                                 ": some of its pictures or sounds are left out.\n"
                                                 "Reinstalling the lab puts it back."},
        SBoxText{"ModuleFileReadFailed",
                 "The lab could not read one of its files.\n\nPress OK to try again, or Cancel to end the lab."},
        SBoxText{"SettingsNotWritten", "The file " + kHome +
                                           "/.config/zaravi/Zaravi.PRF could not be opened for output.\n"
                                           "Permission denied"},
        SBoxText{"SchoolServerCopyStatus", "The resource file status could not be retrieved.\n"
                                           "/mnt/school-server/software/zaravi-electricity-lab/Zaravi13.res"
                                           "\nError :\nNo such file or directory"},
        SBoxText{"SchoolServerCopyFailed", "The resource file download failed. Please make sure that you network "
                                           "connection is valid.\nNo space left on device"},
        SBoxText{"FactBookCannotOpen", FBook::kCannotOpenText},
        SBoxText{"FactBookPageCannotBeShown", FBModule::kPageCannotBeShownText},
        SBoxText{"LabFileError", "Error: 13.   At: Changing the list of labs.  "
                                 "Labs cannot be saved on this computer: the folder for them cannot be written."},
        SBoxText{"ReplaceAFile", kTypedName + " already exists.\nDo you want to replace it?"},
        SBoxText{"OutOfMemory", kOutOfMemoryText},
        SBoxText{"NoRecording", "An unknown error occurred while trying to open input device."},
        // The data folder as deep as a path may be (4096 bytes).
        SBoxText{"ModuleFileMissingFromTheDeepestFolder",
                 "The lab's file Zaravi13.res is missing from the folder " + kDeepestFolder +
                     ".\nReinstalling the lab puts it back.\n\nPress OK to look again, or Cancel to end the lab.",
                 true}),
    [](const ::testing::TestParamInfo<SBoxText>& info) { return std::string(info.param.name); });

} // namespace
