// SPDX-License-Identifier: GPL-3.0-or-later
// Printing with a recording back end: the fit of a picture on the page, the
// document name at its length limit, the message and the clean-up of every
// failing step, the stored printer, the two methods and the print mode, the
// composite page; and one real PDF written and read back.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/Printing.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/Printer.h"
#include "Platform/Settings.h"
#include "SpriteFixture.h"
#include "Support/RecordingPrinter.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::RecordingPrinter;
using Fail = RecordingPrinter::Fail;

constexpr uint8_t kWhite = 10, kBlack = 11, kRed = 12, kPale = 13, kGreen = 24;

// The spots the tests print, by id.
SRect gSpots[8];
bool SpotRect(int32_t id, SRect* rect)
{
    if (id < 1 || id > 7 || gSpots[id].IsEmpty())
        return false;
    *rect = gSpots[id];
    return true;
}

class PrintFixture : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        Open(writer);
        std::vector<uint8_t> rgb(768, 0);
        for (int i = 0; i < 256; ++i)
            rgb[size_t(i) * 3] = rgb[size_t(i) * 3 + 1] = rgb[size_t(i) * 3 + 2] = uint8_t(i);
        auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) {
            rgb[size_t(i) * 3] = r;
            rgb[size_t(i) * 3 + 1] = g;
            rgb[size_t(i) * 3 + 2] = b;
        };
        set(kWhite, 255, 255, 255);
        set(kBlack, 0, 0, 0);
        set(kRed, 255, 0, 0);
        set(kPale, 230, 230, 230);
        set(kGreen, 0, 255, 0);
        display.GetScreenPalette()->GetPalette().MakeFromRGB(rgb.data());
        for (SRect& r : gSpots)
            r = {};
        SetPrintSpotRectHook(&SpotRect);
        SetPrintMode(kPrintAuto);
        previous = platform::SetMessageBoxHandler([this](const platform::MessageRequest& m) {
            messages.push_back(m.text);
            return platform::MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(previous);
        SetPrintSpotRectHook(nullptr);
        SetPrintMode(kPrintAuto);
    }
    // The colour of printer pixel (x, y) of the last page, 0x00RRGGBB.
    uint32_t At(int x, int y) const
    {
        const std::vector<uint8_t>& p = printer.pages.back();
        const size_t i = (size_t(y) * printer.caps.horzRes + x) * 3;
        return (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
    }
    bool Has(const std::string& call) const
    {
        for (const auto& c : printer.calls)
            if (c == call)
                return true;
        return false;
    }

    RecordingPrinter printer;
    std::vector<std::string> messages;
    platform::MessageBoxHandler previous;
};

TEST(PrintMaths, APictureFillsTheWidthOrTheHeightOfThePageCentred)
{
    const platform::PrinterCaps a4{1754, 1240, 297, 210, 150, 150, 24, 1, true, false};
    platform::PrinterCaps wide = a4;
    wide.logPixelsX = 300;
    platform::PrinterCaps even{600, 400, 300, 200, 100, 100, 24, 1, true, false};
    const struct {
        platform::PrinterCaps caps;
        int w, h;
        SRect fit;
    } cases[] = {
        {a4, 640, 480, {50, 0, 1703, 1240}},
        {a4, 1000, 100, {0, 532, 1754, 707}},
        // Non-square printer pixels keep the picture's proportion on paper.
        {wide, 1000, 100, {0, 576, 1754, 664}},
        // Exactly the page's proportion: fitted to the height.
        {even, 300, 200, {0, 0, 600, 400}},
        {even, 30, 20, {0, 0, 600, 400}},
        {a4, 0, 10, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintFitRect(c.w, c.h, c.caps), c.fit) << c.w << "x" << c.h;
}

TEST(PrintMaths, TheDocumentNameFallsBackToTheShortNameAt32Characters)
{
    const std::string title23(23, 't'), title24(24, 't');
    EXPECT_EQ(PrintDocumentName(title23, "Zaravi"), title23 + " Picture");
    EXPECT_EQ(PrintDocumentName(title23, "Zaravi").size(), 31u);
    EXPECT_EQ(PrintDocumentName(title24, "Zaravi"), "Zaravi's Picture");
    EXPECT_EQ(PrintDocumentName("Zaravi Electricity Lab", "Zaravi"), "Zaravi Electricity Lab Picture");
}

TEST(PrintMaths, SourceRectsAreCutToThePageAndCellsFollowTheLayout)
{
    EXPECT_EQ(PrintSourceRect({-10, -5, 650, 490}, 640, 480), (SRect{0, 0, 640, 480}));
    EXPECT_EQ(PrintSourceRect({600, 400, 640, 480}, 640, 480), (SRect{600, 400, 640, 480}))
        << "the last row and column stay in";
    const SSize cell{80, 40}, margin{10, 5}, page{190, 95};
    const SPoint tl{10, 5}, tr{100, 5}, bl{10, 50}, br{100, 50};
    const SPoint plain[] = {tl, tr, bl, br};
    const SPoint turned[] = {tl, bl, br, tr};
    for (int16_t slot = 1; slot <= 4; ++slot) {
        const SPoint a = CompositeCellOrigin(slot, false, cell, margin, page);
        const SPoint b = CompositeCellOrigin(slot, true, cell, margin, page);
        EXPECT_EQ(a.x, plain[slot - 1].x) << slot;
        EXPECT_EQ(a.y, plain[slot - 1].y) << slot;
        EXPECT_EQ(b.x, turned[slot - 1].x) << slot;
        EXPECT_EQ(b.y, turned[slot - 1].y) << slot;
    }
}

TEST_F(PrintFixture, ASpotIsPrintedInColourOverItsFitRectWithoutTouchingTheScreen)
{
    // Red on white, with a green pixel that prints as white.
    COffScreen& work = display.GetWorkPage();
    display.GetBackgroundPage().FillBits(kWhite);
    display.GetBackgroundPage().SetPixelXY(20, 10, kRed);
    display.GetBackgroundPage().SetPixelXY(59, 39, kRed);
    display.GetBackgroundPage().SetPixelXY(21, 10, kGreen);
    gSpots[1] = {20, 10, 60, 40}; // 40 x 30 onto 200 x 100: height-fitted, 133 wide
    SetPrintMode(kPrintColor);
    ASSERT_TRUE(PrintSpot(1));
    ASSERT_EQ(printer.pages.size(), 1u);
    const std::vector<std::string> expected = {"CreateFileDC", "StartDoc  Picture", "StartPage", "EndPage",
                                               "EndDoc"};
    EXPECT_EQ(printer.calls, expected);
    // The fit: x from 33 to 166, the whole height.
    EXPECT_EQ(At(32, 50), 0xFFFFFFu) << "outside the picture";
    EXPECT_EQ(At(33, 0), 0xFF0000u) << "the area's first pixel";
    EXPECT_EQ(At(165, 99), 0xFF0000u) << "its last row and column";
    EXPECT_EQ(At(37, 0), 0xFFFFFFu) << "index 24 prints as the paper's white";
    EXPECT_EQ(work.GetPixelXY(21, 10), kGreen) << "the work page keeps its own pixels";
    // Saved as a file: the user is told where.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("/saved/Picture.pdf"), std::string::npos);
    EXPECT_EQ(CPrintStatusDlg::Current(), nullptr);
    // An unknown spot starts no job.
    printer.calls.clear();
    EXPECT_FALSE(PrintSpot(5));
    EXPECT_TRUE(printer.calls.empty());
    // A screen area prints as a spot over it would.
    ASSERT_TRUE(PrintScreenArea({20, 10, 60, 40}));
    EXPECT_EQ(printer.pages.back(), printer.pages.front());
    EXPECT_FALSE(PrintScreenArea({}));
}

TEST_F(PrintFixture, AWhitedOutPageOfTheProgramsPalettesPrintsWhiteNotBlack)
{
    // The program's palettes: black at 10, white at 24, which is what a
    // page whited out for printing is filled with.
    std::vector<uint8_t> rgb(768, 0x80);
    for (const auto& [index, value] : {std::pair{10, 0x00}, std::pair{24, 0xFF}})
        rgb[size_t(index) * 3] = rgb[size_t(index) * 3 + 1] = rgb[size_t(index) * 3 + 2] = uint8_t(value);
    display.GetScreenPalette()->GetPalette().MakeFromRGB(rgb.data());
    display.GetBackgroundPage().FillBits(24);
    display.GetBackgroundPage().SetPixelXY(30, 20, 10);
    gSpots[1] = {0, 0, 60, 30};
    SetPrintMode(kPrintColor);
    ASSERT_TRUE(PrintSpot(1));
    EXPECT_EQ(At(1, 1), 0xFFFFFFu) << "the white stays white";
    EXPECT_EQ(At(100, 68), 0x000000u) << "and the black black";
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(1, 1), 24);
}

TEST_F(PrintFixture, ASpotPartlyOffThePageKeepsTheSizeOfTheWholeSpot)
{
    display.GetBackgroundPage().FillBits(kRed);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            display.GetBackgroundPage().SetPixelXY(x, y, kBlack);
    // 80 x 40 from x = -40: only its right half lies on the page. The
    // destination is worked out from the whole spot (200 x 100 here) and
    // the part on the page fills it.
    gSpots[1] = {-40, 0, 40, 40};
    SetPrintMode(kPrintColor);
    ASSERT_TRUE(PrintSpot(1));
    EXPECT_EQ(At(0, 50), 0x000000u);
    EXPECT_EQ(At(99, 50), 0x000000u);
    EXPECT_EQ(At(100, 50), 0xFF0000u);
    EXPECT_EQ(At(199, 99), 0xFF0000u);
}

TEST_F(PrintFixture, EveryFailingStepIsReportedAndAHalfDoneJobIsDropped)
{
    gSpots[1] = {0, 0, 20, 10};
    const struct {
        Fail fail;
        std::string message;
        bool aborted;
        const char* lastCall;
    } cases[] = {
        {Fail::kCreate, "Invalid printer setup. Check settings in your Windows Control Panel.", false, "CreateFileDC"},
        {Fail::kStartDoc, "Printer (or spooler) won't start a document.", false, "StartDoc  Picture"},
        {Fail::kStartPage, "Printer (or spooler) won't start a page.", true, "AbortDoc"},
        {Fail::kEndPage, "Printer (or spooler) won't end a page.", true, "AbortDoc"},
        {Fail::kEndDoc, "Printer (or spooler) won't end a document.", false, "EndDoc"},
    };
    for (const auto& c : cases) {
        printer.calls.clear();
        messages.clear();
        printer.fail = c.fail;
        PrintSpot(1);
        ASSERT_EQ(messages.size(), 1u) << int(c.fail);
        EXPECT_EQ(messages[0], c.message);
        EXPECT_EQ(Has("AbortDoc"), c.aborted) << c.message;
        EXPECT_EQ(printer.calls.back(), c.lastCall) << c.message;
        if (c.fail == Fail::kEndPage) {
            EXPECT_FALSE(Has("EndDoc")) << "no end of a document whose page failed";
        }
        EXPECT_EQ(CPrintStatusDlg::Current(), nullptr);
    }
    // A printer that cannot take pictures.
    printer.fail = Fail::kNone;
    printer.caps.canBitBlt = false;
    messages.clear();
    EXPECT_FALSE(PrintSpot(1));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Printer can't print graphics.");
}

TEST_F(PrintFixture, TheStoredPrinterIsFoundByNameAndPortWithoutLetterCase)
{
    printer.devices = {{"Other", "otherdrv,LPT2:"},
                       {"Lab Printer", "labdrv, LPT1:"},
                       {"Long", "longdriver,LPT1:"},
                       {"Gone", "**NONE**"}};
    auto find = [](const char* device, const char* port, std::string* driverOut) {
        char driver[13] = {};
        char dev[32] = {};
        char prt[32] = {};
        std::snprintf(dev, sizeof dev, "%s", device);
        std::snprintf(prt, sizeof prt, "%s", port);
        const bool found = FindStoredPrinter(driver, sizeof driver, dev, sizeof dev, prt, sizeof prt);
        if (driverOut)
            *driverOut = std::string(driver) + "|" + dev + "|" + prt;
        return found;
    };
    std::string got;
    EXPECT_TRUE(find("lab printer", "lpt1:", &got));
    EXPECT_EQ(got, "labdrv|Lab Printer|LPT1:");
    EXPECT_FALSE(find("Lab Printer", "LPT2:", nullptr)) << "another port";
    EXPECT_FALSE(find("Long", "LPT1:", nullptr)) << "a driver name of 10 characters does not fit";
    EXPECT_FALSE(find("Gone", "x", nullptr));
    EXPECT_FALSE(find("", "LPT1:", nullptr));
    EXPECT_FALSE(find("Lab Printer", "", nullptr));

    // The default printer is taken when nothing is stored.
    printer.defaultDevice = "Lab Printer,labdrv,LPT1:";
    gSpots[1] = {0, 0, 20, 10};
    ASSERT_TRUE(PrintSpot(1));
    EXPECT_EQ(printer.calls.front(), "CreateDC labdrv|Lab Printer|LPT1:");
    EXPECT_TRUE(messages.empty()) << "printed, not saved";
}

TEST_F(PrintFixture, ThePrintModeChoosesColourOrOutlines)
{
    platform::PrinterDC mono;
    mono.mCaps = printer.caps;
    mono.mCaps.bitsPixel = 1;
    platform::PrinterDC colour;
    colour.mCaps = printer.caps;
    EXPECT_FALSE(PrinterHasColor(mono));
    EXPECT_TRUE(PrinterHasColor(colour));
    mono.mCaps.planes = 3;
    EXPECT_TRUE(PrinterHasColor(mono));
    mono.mCaps.planes = 1;
    SetPrintMode(kPrintAuto);
    EXPECT_TRUE(UseOutlinePrint(mono));
    EXPECT_FALSE(UseOutlinePrint(colour));
    SetPrintMode(kPrintColor);
    EXPECT_FALSE(UseOutlinePrint(mono));
    SetPrintMode(kPrintOutline);
    EXPECT_TRUE(UseOutlinePrint(colour));
    SetPrintMode(7);
    EXPECT_EQ(GetPrintMode(), kPrintAuto);

    // A monochrome printer in mode 0: black where the picture is dark or
    // where colours meet, white elsewhere, nothing in colour.
    printer.caps.bitsPixel = 1;
    display.GetBackgroundPage().FillBits(kPale);
    for (int y = 0; y < 10; ++y)
        for (int x = 10; x < 20; ++x)
            display.GetBackgroundPage().SetPixelXY(x, y, kRed);
    display.GetBackgroundPage().SetPixelXY(2, 2, kBlack);
    gSpots[1] = {0, 0, 20, 10}; // 10 printer pixels a picture pixel
    ASSERT_TRUE(PrintSpot(1));
    EXPECT_EQ(At(25, 25), 0x000000u) << "the dark pixel";
    EXPECT_EQ(At(55, 55), 0xFFFFFFu) << "pale is not dark";
    EXPECT_EQ(At(95, 55), 0x000000u) << "the edge from pale to red";
    EXPECT_EQ(At(150, 55), 0xFFFFFFu) << "inside the red";
    for (int y = 0; y < 100; y += 7)
        for (int x = 0; x < 200; x += 7) {
            const uint32_t c = At(x, y);
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
        }
    // Mode 1 prints the same picture in colour.
    SetPrintMode(kPrintColor);
    ASSERT_TRUE(PrintSpot(1));
    EXPECT_EQ(At(150, 55), 0xFF0000u);
}

int16_t gSlots[5];
int16_t gAngles[5];
int16_t Slots(int16_t slot, int32_t* spot, int16_t* angle)
{
    *spot = gSlots[slot];
    *angle = gAngles[slot];
    return gSlots[slot] != 0;
}

TEST_F(PrintFixture, TheCompositePagePlacesEachSlotInItsCellAndCutsLargerOnes)
{
    // Spot 1: 40 x 20 red; spot 2: 80 x 40 black, larger than the cell.
    display.GetBackgroundPage().FillBits(kPale);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            display.GetBackgroundPage().SetPixelXY(x, y, kRed);
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 180; ++x)
            display.GetBackgroundPage().SetPixelXY(x, y, kBlack);
    gSpots[1] = {0, 0, 40, 20};
    gSpots[2] = {100, 100, 180, 140};
    gSlots[1] = 1;
    gSlots[2] = 0;
    gSlots[3] = 2;
    gSlots[4] = 0;
    for (int16_t& a : gAngles)
        a = 0;
    gAngles[3] = -180;
    SetPrintMode(kPrintColor);
    // The sheet: cell 40 x 20, margin 5 x 2, 95 x 46; printed over 200 x 100.
    printer.caps = {190, 92, 190, 92, 100, 100, 24, 1, true, false};
    PrintWorkPage(&Slots, false, true);
    ASSERT_EQ(printer.pages.size(), 1u);
    // Two sheet pixels a printer pixel.
    auto sheet = [&](int x, int y) { return At(x * 2, y * 2); };
    EXPECT_EQ(sheet(1, 1), 0xFFFFFFu) << "margin (index 10)";
    EXPECT_EQ(sheet(5, 2), 0x000000u) << "slot 1's frame";
    EXPECT_EQ(sheet(10, 10), 0xFF0000u) << "slot 1, top-left";
    EXPECT_EQ(sheet(60, 10), 0xFFFFFFu) << "slot 2 is not used";
    EXPECT_EQ(sheet(10, 34), 0x000000u) << "slot 3, bottom-left, cut to its cell";
    EXPECT_EQ(sheet(46, 34), 0xFFFFFFu) << "nothing of slot 3 past its cell";
    EXPECT_EQ(sheet(60, 34), 0xFFFFFFu);
    const std::vector<std::string> tail = {"EndPage", "EndDoc"};
    EXPECT_EQ(std::vector<std::string>(printer.calls.end() - 2, printer.calls.end()), tail);

    // No used slot: the empty document is dropped.
    for (int16_t& s : gSlots)
        s = 0;
    printer.calls.clear();
    printer.pages.clear();
    PrintWorkPage(&Slots, false, false);
    EXPECT_TRUE(printer.pages.empty());
    EXPECT_TRUE(Has("AbortDoc"));
}

TEST_F(PrintFixture, TheStatusNoticeStandsCentredWhileThePageIsSent)
{
    CPrintStatusDlg* seen = nullptr;
    {
        CPrintStatusDlg notice;
        seen = CPrintStatusDlg::Current();
        EXPECT_EQ(notice.GetRect(), (SRect{259, 211, 381, 269}));
        // Framed, with ink of its words in it.
        const auto& px = notice.Pixels();
        ASSERT_EQ(px.size(), size_t(CPrintStatusDlg::kWidth) * CPrintStatusDlg::kHeight);
        const uint8_t face = px[size_t(5) * CPrintStatusDlg::kWidth + 5];
        EXPECT_NE(px[0], face);
        display.ValidRect(static_cast<const SRect*>(nullptr));
    }
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(CPrintStatusDlg::Current(), nullptr);
    EXPECT_EQ(display.GetDirtyList()->GetIntersection({0, 0, 640, 480}), (SRect{259, 211, 381, 269}))
        << "what it covered is drawn again";
}

// One real page through the system's own back end, saved as a PDF, read
// back with a PDF reader.
TEST(PrintPdf, ThePageIsWrittenAsOneLandscapePageOfA4)
{
    testsupport::TempFolder folder;
    std::vector<uint8_t> rgb(size_t(300) * 200 * 3, 0xFF);
    for (int x = 0; x < 300; ++x)
        rgb[(size_t(100) * 300 + x) * 3] = 0; // a cyan line
    const fs::path file = folder / "page.pdf";
    ASSERT_TRUE(platform::WritePdfPage(file, rgb.data(), 300, 200, 297.0, 210.0));
    const std::string command = "pdfinfo '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    const int status = pclose(pipe);
    ASSERT_EQ(status, 0) << "pdfinfo (poppler-utils) reads the file: " << out;
    auto field = [&out](const std::string& name) {
        const size_t at = out.find(name + ":");
        return at == std::string::npos ? std::string() : out.substr(at + name.size() + 1);
    };
    EXPECT_EQ(std::atoi(field("Pages").c_str()), 1) << out;
    double width = 0, height = 0;
    ASSERT_EQ(std::sscanf(field("Page size").c_str(), " %lf x %lf", &width, &height), 2) << out;
    EXPECT_NEAR(width, 841.89, 0.05);
    EXPECT_NEAR(height, 595.28, 0.05);
    // A name that is taken gets a number; a name cannot leave its folder.
    EXPECT_EQ(platform::FreePdfName(folder.Path(), "page"), folder / "page (2).pdf");
    EXPECT_EQ(platform::FreePdfName(folder.Path(), "../x/y"), folder / ".._x_y.pdf");
}

} // namespace

namespace {

// The whole road without a printer: the system's back end keeps the page as
// a PDF in the user's folder and the user is told where.
class SystemPrintFixture : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        Open(writer);
        // A default printer that is not a CUPS printer: nothing reaches a
        // real printer from a test.
        winIni = platform::IniFile::Named("WIN.INI").Path();
        ASSERT_TRUE(platform::IniFile::Named("WIN.INI").WriteString("windows", "device", "Nowhere,nodriver,none"));
        SetPrintSpotRectHook(&SpotRect);
        previous = platform::SetMessageBoxHandler([this](const platform::MessageRequest& m) {
            messages.push_back(m.text);
            return platform::MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        platform::SetMessageBoxHandler(previous);
        SetPrintSpotRectHook(nullptr);
        std::error_code ec;
        fs::remove(winIni, ec);
    }
    fs::path winIni;
    std::vector<std::string> messages;
    platform::MessageBoxHandler previous;
};

TEST_F(SystemPrintFixture, WithoutAPrinterThePageIsSavedAsAPdfInTheUsersFolder)
{
    display.GetBackgroundPage().FillBits(0);
    gSpots[1] = {0, 0, 640, 480};
    ASSERT_TRUE(PrintSpot(1));
    const fs::path saved = platform::GetPrintBackEnd().LastSavedFile();
    ASSERT_FALSE(saved.empty());
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(saved.parent_path(), platform::DataFolder());
    EXPECT_EQ(saved.extension(), ".pdf");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(saved.string()), std::string::npos);
    // Nothing half-made is left beside it.
    for (const auto& entry : fs::directory_iterator(saved.parent_path()))
        EXPECT_NE(entry.path().filename().string().rfind(".zaravi-print-", 0), 0u) << entry.path();
    fs::remove(saved);
}

} // namespace
