// SPDX-License-Identifier: GPL-3.0-or-later
// The program's screen palette through module entry, palette requests and
// a module without a palette, on module files made for the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/PaletteFormat.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Trace.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Support/ModuleFiles.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WholeProgram.h"

namespace {

// A palette whose program entries are all one colour, with a black at 10.
std::vector<uint8_t> Flat(uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<palformat::SRgb> colors(246, {red, green, blue});
    colors[10] = {0, 0, 0};
    return palformat::Encode(colors.data(), 246);
}

void WriteModule(const testsupport::TempFolder& folder, int module,
                 const std::vector<std::pair<int, std::vector<uint8_t>>>& palettes,
                 const std::vector<std::pair<int, std::vector<uint8_t>>>& pictures = {})
{
    resfile::CResFileWriter writer;
    for (const auto& [id, bytes] : palettes)
        writer.Add(MakeResTag("PAL"), static_cast<uint16_t>(id), bytes);
    for (const auto& [id, bytes] : pictures)
        writer.Add(restag::kSPR, static_cast<uint16_t>(id), bytes);
    // A module of the whole screen has its origin at the screen's corner.
    if (!pictures.empty())
        writer.Add(restag::kPNT, static_cast<uint16_t>(module * 1000), std::vector<uint8_t>(4, 0));
    const std::vector<uint8_t> file = writer.Build();
    testsupport::WriteText(folder / ("Zaravi" + std::to_string(module) + ".res"), std::string(file.begin(), file.end()));
}

// The program on module files of its own: palettes of one colour each in
// modules 0, 1 and 2 (two there), none in modules 5 and 8.
class DisplayPaletteTest : public wintest::WholeProgram {
protected:
    DisplayPaletteTest()
    {
        mOldTrace = platform::SetTraceSink([this](const std::string& t) { traces.push_back(t); });
        WriteModule(data, 0, {{0, Flat(10, 10, 10)}});
        WriteModule(data, 1, {{1000, Flat(20, 20, 20)}});
        WriteModule(data, 2, {{2000, Flat(200, 0, 0)}, {2001, Flat(0, 0, 200)}});
        // The fact book's exit picture (5 columns of 70 x 38, 2 rows) and
        // its place on the screen: a book without its way back would not
        // open.
        WriteModule(data, 5, {}, {{5021, spriteres::EncodeSprite(350, 76, testsupport::Filled(350, 76, 30), false)}});
        // The lab's files on demand (its palette picture and goodbye).
        WriteModule(data, 8, {});
        engine.SetLocalResourceFolder(data.Path().string() + "/");
    }
    ~DisplayPaletteTest() override { platform::SetTraceSink(mOldTrace); }
    // What the display shows for a program entry, gamma-corrected for `id`.
    uint8_t Shown(uint8_t v, int32_t id) { return palformat::GammaCorrect(v, engine.GetGamma(id)); }
    bool Traced(const std::string& text) const
    {
        for (const std::string& t : traces)
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::TempFolder data;
    std::vector<std::string> traces;

private:
    platform::TraceSink mOldTrace;
};

TEST_F(DisplayPaletteTest, RequestsModuleEntryAndAMissingPalette)
{
    engine.SafeInit();
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    auto& display = dynamic_cast<CDisplayEngine&>(engine.GetDisplay());
    const auto& device = platform::DisplayPalette().Entries();
    EXPECT_EQ(device[100].red, Shown(200, 2000));
    EXPECT_EQ(device[100].blue, 0);
    EXPECT_EQ(engine.GetBlackIndex(), 10);
    // The base palette stays palette 0.
    EXPECT_EQ(display.GetBasePalette()->GetResourceId(), 0);
    EXPECT_EQ(display.GetBasePalette()->StoredEntries()[100].red, Shown(10, 0));

    // A requested palette is applied by the next update, with nothing else
    // to draw; the pages keep their pixels.
    display.GetWorkPage().SetPixelXY(5, 5, 77);
    RequestPaletteChange(1);
    EXPECT_EQ(engine.GetRequestedPaletteId(), 2001);
    Wait(1);
    EXPECT_EQ(display.GetLoadedPaletteId(), 2001);
    EXPECT_EQ(device[100].blue, Shown(200, 2001));
    EXPECT_EQ(device[100].red, 0);
    EXPECT_EQ(display.GetWorkPage().GetPixelXY(5, 5), 77);
    EXPECT_EQ(display.GetWorkPage().GetPalette(), &display.GetScreenPalette()->GetPalette());
    // One that cannot be loaded leaves the screen palette as it is.
    RequestPaletteChange(9);
    Wait(1);
    EXPECT_EQ(display.GetLoadedPaletteId(), 2001);
    EXPECT_EQ(device[100].blue, Shown(200, 2001));

    // A module without a palette falls back to palette 0, and says so.
    SwitchToModule(5);
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    EXPECT_TRUE(Traced("Warning! No module palette was loaded for module 5!"));
    EXPECT_EQ(display.GetLoadedPaletteId(), 0);
    // The fact book asks for its title screen's palette, which this file
    // lacks as well: the screen keeps palette 0.
    EXPECT_EQ(engine.GetRequestedPaletteId(), 5000);
    Wait(1);
    EXPECT_EQ(display.GetLoadedPaletteId(), 0);
    EXPECT_EQ(device[100].red, Shown(10, 0));

    // The lab again, and its palette with it.
    SwitchToModule(2);
    EXPECT_EQ(display.GetLoadedPaletteId(), 2000);
    EXPECT_EQ(device[100].red, Shown(200, 2000));

    // A sub-module and back: the restored module's palette fades in again.
    EnterSubModule(5);
    EXPECT_EQ(display.GetLoadedPaletteId(), 0);
    const uint64_t presents = window.PresentCount();
    LeaveSubModule();
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(display.GetLoadedPaletteId(), 2000);
    EXPECT_EQ(device[100].red, Shown(200, 2000));
    EXPECT_GE(window.PresentCount() - presents, 10u);
}

} // namespace
