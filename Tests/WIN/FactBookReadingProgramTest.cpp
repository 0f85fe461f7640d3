// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program reading the fact book, opened as the lab's Fact book
// button opens it: a topic from the contents list, a link in a page's
// text, a link in its "See Also:" line, scrolling with the arrow key, Back
// twice, and printing a page. Each screen is saved as a PNG file beside
// the build, to look at.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/Printing.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBScrollTOCList.h"
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Support/PngFile.h"
#include "Support/RecordingPrinter.h"
#include "Visual/CTextBox.h"
#include "Visual/EGraphicText.h"
#include "WholeProgram.h"

namespace {

// The work page of the first sheet printed, kept to look at.
std::vector<uint8_t> gSheet;
bool KeepSheet(int32_t, SRect* rect)
{
    *rect = SRect{0, 0, 640, 480};
    if (auto* display = CDisplayEngine::Current(); display && gSheet.empty()) {
        gSheet.resize(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                gSheet[size_t(y * 640 + x)] = display->GetWorkPage().GetPixelXY(x, y);
    }
    return true;
}

class FactBookReading : public wintest::WholeProgram {
protected:
    ~FactBookReading() override { SetPrintSpotRectHook(nullptr); }
    FBModule* Book() { return GetFactBookDirector(); }
    FBNotesFrame* Frame() { return Book() ? Book()->GetPageFrame() : nullptr; }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(17);
            engine.SafeTick();
        }
    }
    // A click a little inside a point of the book's screen.
    void ClickAt(CPoint16 p)
    {
        const CPoint16 at(int16_t(p.x + 2 + engine.GetModuleOriginX()), int16_t(p.y + 2 + engine.GetModuleOriginY()));
        platform::SetMousePosition(at.x, at.y);
        engine.SafeMouseDownAt(at);
        Tick(3);
    }
    void Save(const std::string& name, std::vector<uint8_t> pixels = {})
    {
        if (pixels.empty()) {
            pixels.resize(640 * 480);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < 640; ++x)
                    pixels[size_t(y * 640 + x)] = window.Pixels()[size_t(y * window.Pitch() + x)];
        }
        std::array<std::array<uint8_t, 3>, 256> palette{};
        for (size_t i = 0; i < 256; ++i)
            palette[i] = {window.Palette()[i].red, window.Palette()[i].green, window.Palette()[i].blue};
        const std::filesystem::path path = std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / name;
        EXPECT_TRUE(testsupport::WritePalettedPng(path, 640, 480, pixels, palette)) << path;
    }
    // The first link of the page with an entry in "See Also:" and the
    // first in the body that turns a page.
    int FirstPageLink()
    {
        for (int i = 0; i < Frame()->GetLinkCount(); ++i)
            if (!Frame()->GetLink(i).sound && Frame()->GetLink(i).enabled)
                return i;
        return -1;
    }
};

TEST_F(FactBookReading, ContentsLinksScrollingBackAndPrint)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    engine.SafePaint();
    // As the lab's Fact book button does.
    FBCurrentSection = kSectionElectricity;
    FBCurrentPage = 1;
    EnterSubModule(5);
    Tick(40);
    ASSERT_NE(Book(), nullptr);
    ASSERT_EQ(FBCurrentPage, 1);
    ASSERT_NE(Frame()->GetContentsList(), nullptr);
    Save("factbook-reading-contents.png");

    // The third topic of the contents: page 4.
    const CRect16 row = Frame()->GetContentsList()->GetRow(2)->GetFrameRect();
    ClickAt(CPoint16(int16_t(row.left + 20), int16_t(row.top + 3)));
    ASSERT_EQ(FBCurrentPage, 4);
    EXPECT_EQ(std::string(Frame()->GetTitleField()), "A Simple Circuit");
    Tick(5);
    Save("factbook-reading-page-4.png");

    // A link in the text.
    int link = FirstPageLink();
    ASSERT_GE(link, 0);
    const int16_t bodyTarget = Frame()->GetLink(link).target;
    ClickAt(Frame()->GetLink(link).bodyPoint);
    ASSERT_EQ(FBCurrentPage, bodyTarget);
    Tick(5);
    Save("factbook-reading-link-followed.png");

    // A link of its "See Also:" line.
    link = FirstPageLink();
    ASSERT_GE(link, 0);
    const int16_t seeAlsoTarget = Frame()->GetLink(link).target;
    ClickAt(Frame()->GetLink(link).seeAlsoPoint);
    ASSERT_EQ(FBCurrentPage, seeAlsoTarget);
    const int lines = Frame()->GetBody()->GetTextBox().GetLineCount();
    ASSERT_GT(lines, 21) << "a page long enough to scroll three lines";

    // Down three times.
    for (int i = 0; i < 3; ++i) {
        engine.SafeKeyDown(40);
        Tick(2);
    }
    EXPECT_EQ(Frame()->GetScrollbar()->GetFirstLine(), 3);
    Tick(5);
    EXPECT_EQ(Frame()->GetBody()->GetLocation(), CPoint16(60, 85 - 3 * 14));
    Save("factbook-reading-scrolled.png");

    // Back twice: the page of the body's link, then page 4.
    engine.SafeKeyDown(8);
    Tick(3);
    EXPECT_EQ(FBCurrentPage, bodyTarget);
    engine.SafeKeyDown(8);
    Tick(3);
    EXPECT_EQ(FBCurrentPage, 4);
    EXPECT_EQ(Frame()->GetScrollbar()->GetFirstLine(), 0);

    // Print the longest page of the section.
    int longest = 2, most = 0;
    for (int page = 2; page <= 23; ++page) {
        Book()->FollowPage(int16_t(page));
        const int n = Frame()->GetBody()->GetTextBox().GetLineCount();
        if (n > most) {
            most = n;
            longest = page;
        }
    }
    Book()->FollowPage(int16_t(longest));
    Tick(5);
    testsupport::RecordingPrinter printer;
    gSheet.clear();
    SetPrintSpotRectHook(&KeepSheet);
    const std::vector<uint8_t> before(window.Pixels(), window.Pixels() + 640 * 480);
    const CRect16 print = static_cast<EAnimation*>(Book()->GetPrintButton())->GetFrameRect();
    ClickAt(CPoint16(int16_t((print.left + print.right) / 2 - 2), int16_t((print.top + print.bottom) / 2 - 2)));
    Tick(5);
    EXPECT_GE(printer.pages.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(window.Pixels(), window.Pixels() + 640 * 480), before)
        << "the page as it was before printing";
    Save("factbook-reading-printed.png");
    ASSERT_FALSE(gSheet.empty());
    Save("factbook-reading-print-sheet.png", gSheet);
}

} // namespace
