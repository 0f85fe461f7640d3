// SPDX-License-Identifier: GPL-3.0-or-later
// Print in the lab: the circuit on one page, on white and without the
// board's holes; the screen never shows that picture and is as before
// afterwards; an adult's setting can forbid it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Display/Printing.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "LabEngine.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoardSelection.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/PrintButton.h"
#include "Support/RecordingPrinter.h"

namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint8_t>;

uint8_t PixelOf(int16_t picture, int x, int y)
{
    const uint8_t* bits = GetSpriteBits(picture);
    const uint8_t value = bits[size_t(y) * size_t(GetSpriteRowBytes(picture)) + size_t(x)];
    ReleaseSpriteBits(picture);
    return value;
}

class LabPrint : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        window.Create("Lab");
        wbtest::LabEngine::SetUp();
        if (HasFatalFailure())
            return;
        previousBox = platform::SetMessageBoxHandler([this](const platform::MessageRequest& m) {
            messages.push_back(m.text);
            return platform::MessageAnswer::Ok;
        });
        gWindow = &window;
        gShownAtPrint.clear();
        SetPrintSpotRectHook(&NoteShownScreen);
        // One printer pixel for each pixel of the board: the page is the
        // board's frame as it was printed.
        frame = board->GetFrameRect();
        printer.caps = {frame.Width(), frame.Height(), frame.Width(), frame.Height(), 100, 100, 24, 1, true, false};
        // The first idea: a battery, a bulb, their wires and labels.
        ASSERT_TRUE(board->LoadResource(boardrec::kIdeaTag, 1, 1, 0, 1)) << board->GetLoadError();
        Wait(4);
        app.SafePaint();
    }
    void TearDown() override
    {
        SetPrintSpotRectHook(nullptr);
        gWindow = nullptr;
        platform::SetMessageBoxHandler(previousBox);
        wbtest::LabEngine::TearDown();
        window.Destroy();
    }

    // What the screen shows as each page is made; the engine's own spot.
    static bool NoteShownScreen(int32_t spot, SRect* rect)
    {
        if (gWindow)
            gShownAtPrint.emplace_back(gWindow->Pixels(), gWindow->Pixels() + 640 * 480);
        return GetSpotScreenRect(spot, rect);
    }
    // The screen but for the notice the engine shows in its middle while a
    // page is made.
    static Pixels OutsideNotice(Pixels screen)
    {
        const int left = (640 - CPrintStatusDlg::kWidth) / 2, top = (480 - CPrintStatusDlg::kHeight) / 2;
        for (int y = top - 1; y <= top + CPrintStatusDlg::kHeight; ++y)
            for (int x = left - 1; x <= left + CPrintStatusDlg::kWidth; ++x)
                screen[size_t(y * 640 + x)] = 0;
        return screen;
    }
    Pixels Shown() const { return Pixels(window.Pixels(), window.Pixels() + 640 * 480); }
    Pixels Composed()
    {
        Pixels out;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                out.push_back(Work(x, y));
        return out;
    }
    // A click of the engine on the button: pressed and let go there.
    void ClickPrint(PrintButton* button)
    {
        const CPoint16 at = button->GetCenter();
        PressAt(at, {{at.x, at.y, false}});
        GetModuleDescriptor()->click(at);
        platform::SetKeyDown(platform::kVkLButton, false);
    }
    // The colour a palette index prints in.
    std::array<uint8_t, 3> Printed(uint8_t index) const
    {
        // The palette's white prints as the paper's.
        if (index == 24)
            return {0xFF, 0xFF, 0xFF};
        platform::PaletteEntry entries[256] = {};
        GetScreenPaletteEntries(0, 256, entries);
        return {entries[index].red, entries[index].green, entries[index].blue};
    }
    std::array<uint8_t, 3> PageAt(const Pixels& page, int x, int y) const
    {
        const size_t at = (size_t(y) * size_t(frame.Width()) + size_t(x)) * 3;
        return {page[at], page[at + 1], page[at + 2]};
    }

    static inline platform::Window* gWindow = nullptr;
    static inline std::vector<Pixels> gShownAtPrint;
    platform::Window window;
    platform::MessageBoxHandler previousBox;
    std::vector<std::string> messages;
    testsupport::RecordingPrinter printer;
    CRect16 frame;
};

TEST_F(LabPrint, OnePageShowsTheCircuitOnWhiteAndNoneOfTheBoardsHoles)
{
    // The edit-mode palette dragged over the board: it is no part of the
    // circuit and stays off the page.
    CircuitPartEditModeButtonGroup* palette = builder->GetEditModeGroup();
    palette->MovePaletteTo(CPoint16(frame.left + 300, frame.top + 250));
    ShowWorkPage(0);
    // What lies over the board picture, found apart from the print: the
    // lab composed without it and the palette over two different grounds;
    // where the two agree, a wire, part, marker or label is drawn.
    const Pixels before = Composed();
    palette->HidePalette();
    board->EndLiveBackground();
    Pixels grounds[2];
    for (int i = 0; i < 2; ++i) {
        display.GetBackgroundPage().FillBits(i == 0 ? 17 : 19);
        display.RedrawStatics();
        display.InvalRect(static_cast<const SRect*>(nullptr));
        ShowWorkPage(5);
        grounds[i] = Composed();
    }
    board->BeginLiveBackground();
    palette->ShowPalette();
    SetBackgroundSprite(0);
    ShowWorkPage(0);
    ASSERT_TRUE(Composed() == before);

    ClickPrint(lab->GetPrintButton());

    ASSERT_EQ(printer.pages.size(), 1u);
    EXPECT_EQ(std::count(printer.calls.begin(), printer.calls.end(), "StartPage"), 1);
    EXPECT_EQ(messages.size(), 1u) << "without a printer, one PDF and the message naming it";
    const Pixels& page = printer.pages.front();
    ASSERT_EQ(page.size(), size_t(frame.Width()) * size_t(frame.Height()) * 3);
    const std::array<uint8_t, 3> white = {0xFF, 0xFF, 0xFF};
    int circuit = 0, wrongCircuit = 0, notWhite = 0;
    for (int y = 0; y < frame.Height(); ++y)
        for (int x = 0; x < frame.Width(); ++x) {
            const size_t at = size_t(frame.top + y) * 640 + size_t(frame.left + x);
            if (grounds[0][at] == grounds[1][at]) {
                ++circuit;
                wrongCircuit += PageAt(page, x, y) != Printed(before[at]) ? 1 : 0;
            } else {
                notWhite += PageAt(page, x, y) != white ? 1 : 0;
            }
        }
    EXPECT_GT(circuit, 2000) << "the parts, wires and labels are on the page";
    EXPECT_EQ(wrongCircuit, 0) << "the circuit prints as the screen shows it";
    EXPECT_EQ(notWhite, 0) << "around it the page is white";

    // In particular not one pixel of a hole: the holes of the board
    // picture are what differs from its plain surface round each one.
    const int16_t boardPicture = board->GetBackgroundResource();
    int holePixels = 0;
    for (int16_t row = 0; row < 22; ++row)
        for (int16_t column = 0; column < 29; ++column) {
            const CPoint16 centre = board->HoleOffset({row, column});
            const uint8_t surface = PixelOf(boardPicture, centre.x + 7, centre.y + 7);
            for (int dy = -3; dy <= 3; ++dy)
                for (int dx = -3; dx <= 3; ++dx) {
                    const int x = centre.x + dx, y = centre.y + dy;
                    const size_t at = size_t(frame.top + y) * 640 + size_t(frame.left + x);
                    if (PixelOf(boardPicture, x, y) == surface || grounds[0][at] == grounds[1][at])
                        continue;
                    ++holePixels;
                    EXPECT_EQ(PageAt(page, x, y), white) << "hole " << row << "," << column;
                }
        }
    EXPECT_GT(holePixels, 22 * 29) << "the board picture has its holes, and most are free";
}

TEST_F(LabPrint, TheScreenNeverShowsThePageAndIsAsBeforeAfterwards)
{
    // A selection frame round the bulb, which the page leaves out too.
    CircuitBoardRectangularSelection* selection = board->GetSelection();
    ASSERT_NE(selection, nullptr);
    CRect16 parts;
    for (CircuitPart* part : board->GetParts())
        if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
            parts = parts.IsEmpty() ? picture->GetOpaqueRect() : (parts | picture->GetOpaqueRect());
    ASSERT_EQ(selection->AcceptRect(CRect16(parts.left - 8, parts.top - 8, parts.right + 8, parts.bottom + 8)), 1);
    app.SafePaint();
    const Pixels composed = Composed();
    const Pixels shown = Shown();
    const CPoint16 palette = builder->GetEditModeGroup()->GetPalettePosition();

    builder->PrintBoard();

    ASSERT_EQ(printer.pages.size(), 1u);
    ASSERT_EQ(gShownAtPrint.size(), 1u);
    EXPECT_EQ(OutsideNotice(gShownAtPrint.front()), OutsideNotice(shown)) << "the white picture was shown";
    EXPECT_TRUE(board->IsShown());
    EXPECT_TRUE(board->GetBackground()->IsVisible() || board->HasSnapshot());
    EXPECT_TRUE(builder->GetEditModeGroup()->GetPalette().IsVisible());
    EXPECT_EQ(builder->GetEditModeGroup()->GetPalettePosition(), palette);
    EXPECT_EQ(board->GetSelection()->GetRect(), selection->GetRect());
    // The next frame is the lab's again.
    ShowWorkPage(0);
    EXPECT_TRUE(Composed() == composed) << "the lab is composed as it was";
    EXPECT_TRUE(OutsideNotice(Shown()) == OutsideNotice(shown));
}

TEST_F(LabPrint, APrinterThatFailsIsReportedAndTheLabComesBackAllTheSame)
{
    using Fail = testsupport::RecordingPrinter::Fail;
    const Pixels composed = Composed();
    for (const Fail fail : {Fail::kCreate, Fail::kStartDoc, Fail::kStartPage, Fail::kEndPage}) {
        SCOPED_TRACE(int(fail));
        printer.fail = fail;
        printer.pages.clear();
        messages.clear();
        ClickPrint(lab->GetPrintButton());
        EXPECT_TRUE(printer.pages.empty());
        EXPECT_EQ(messages.size(), 1u) << "the child is told once";
        EXPECT_TRUE(lab->GetPrintButton()->IsEnabled()) << "the button is up again";
        EXPECT_TRUE(builder->GetEditModeGroup()->GetPalette().IsVisible());
        ShowWorkPage(0);
        EXPECT_TRUE(Composed() == composed);
    }
}

// Without a printer the page goes into a file, and the lab says where in
// words a child follows, once the printing box is gone from the screen.
TEST_F(LabPrint, WithoutAPrinterTheLabSaysWhereThePageWentAfterTheBoxIsGone)
{
    const Pixels shown = Shown();
    Pixels atMessage;
    bool boxUp = true;
    platform::SetMessageBoxHandler([&](const platform::MessageRequest& m) {
        messages.push_back(m.text);
        atMessage = Shown();
        boxUp = CPrintStatusDlg::Current() != nullptr;
        return platform::MessageAnswer::Ok;
    });
    builder->PrintBoard();
    ASSERT_EQ(printer.pages.size(), 1u);
    ASSERT_EQ(messages.size(), 1u);
    const std::string& text = messages[0];
    EXPECT_NE(text.find("\"Picture.pdf\""), std::string::npos) << text;
    EXPECT_NE(text.find("My folder"), std::string::npos) << text;
    EXPECT_EQ(text.find("/saved"), std::string::npos) << "no path: " << text;
    EXPECT_FALSE(boxUp);
    EXPECT_TRUE(atMessage == shown) << "the printing box or the white page was on the screen behind the alert";
    // "My folder" is where the file goes: the child's own folder.
    EXPECT_EQ(fs::path(GetUserFolder(GetPrefsHost().CurrentUser())).lexically_normal(),
              platform::PrintFileFolder().lexically_normal());
}

TEST_F(LabPrint, APaletteAwayWhileTheBoardSlidesStaysAway)
{
    builder->SetToolsEnabled(0);
    app.SafePaint();
    ASSERT_FALSE(builder->GetEditModeGroup()->GetPalette().IsVisible());
    builder->PrintBoard();
    EXPECT_EQ(printer.pages.size(), 1u);
    EXPECT_FALSE(builder->GetEditModeGroup()->GetPalette().IsVisible());
    builder->SetToolsEnabled(1);
}

TEST_F(LabPrint, WhenTheAdultForbidsPrintingTheButtonIsGreyAndPrintsNothing)
{
    SUserPrefsRecord record;
    app.GetUserPrefs().CopyTo(record);
    record.allowPrinting = 0;
    app.GetUserPrefs().CopyFrom(record);
    ASSERT_EQ(GetPrefAllowPrinting(), 0);
    // The button as the lab makes it at its start, in place of the lab's.
    PrintButton* shipped = lab->GetPrintButton();
    shipped->Hide(kShowPlain);
    {
        PrintButton forbidden;
        app.SafePaint();
        EXPECT_FALSE(forbidden.IsEnabled());
        EXPECT_EQ(forbidden.GetRow(), kButtonRowDisabled) << "the greyed row shows";
        const Pixels before = Composed();
        ClickPrint(&forbidden);
        app.SafePaint();
        EXPECT_TRUE(printer.calls.empty()) << printer.calls.front();
        EXPECT_TRUE(printer.pages.empty());
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(forbidden.GetRow(), kButtonRowDisabled) << "the greyed row shows";
        EXPECT_TRUE(Composed() == before);
    }
    shipped->Show(kShowPlain);
}

} // namespace
