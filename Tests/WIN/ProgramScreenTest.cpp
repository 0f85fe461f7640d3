// SPDX-License-Identifier: GPL-3.0-or-later
// The screen of the whole program on the dummy driver. The three module
// backdrops: after each module's entry the composed frame, as palette
// indices, must be the picture the content compiler wrote, and the window
// must show it in that module palette's colours (a frame that differs is
// saved as a BMP to look at). A sub-module's context keeps the statics of
// the module under it; a PCX picture becomes a sprite in the screen
// palette without turning black transparent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Display/SpriteFixture.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/HomeModule.h"
#include "Engine/Core/SResDirEntry.h"
#include "Engine/Display/CControlBar.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "Platform/PaletteDevice.h"
#include "Platform/Window.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanApp.h"
#include "WholeProgram.h"

namespace {

// The backdrop's pixels as the resource holds them.
spriteres::SSpriteImage CompiledBackdrop(int module)
{
    CResMgr mgr;
    const std::string file = std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res";
    spriteres::SSpriteImage picture;
    EXPECT_EQ(mgr.Open(file.c_str()), 1) << file;
    SResDirEntry* entry = mgr.FindEntry(restag::kSPR, module * 1000);
    EXPECT_NE(entry, nullptr);
    if (!entry)
        return picture;
    std::vector<uint8_t> bytes(entry->size);
    EXPECT_EQ(mgr.ReadEntry(bytes.data(), entry), 1);
    EXPECT_EQ(spriteres::DecodeSprite(bytes.data(), bytes.size(), picture), spriteres::SpriteError::None);
    return picture;
}

using ProgramScreen = wintest::WholeProgram;

TEST_F(ProgramScreen, EachModulesBackdropIsTheCompiledPictureInItsColours)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    engine.SafePaint();
    ASSERT_TRUE(engine.IsRunning());
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);

    for (int module : {2, 1, 5}) {
        SCOPED_TRACE(module);
        if (module != engine.GetCurrentModule()) {
            engine.ExitModule(false);
            engine.GoToModule(module, false);
        }
        ASSERT_EQ(engine.GetCurrentModule(), module);
        EXPECT_EQ(engine.GetBackdropId(), module * 1000);
        // The lab's pictures (its board, bin and buttons) are put away, so
        // that the backdrop alone shows; then a full repaint, as the
        // window's paint asks for.
        display->DeleteAllAnimations();
        engine.SafePaint();

        const spriteres::SSpriteImage picture = CompiledBackdrop(module);
        ASSERT_GE(picture.width, 640);
        ASSERT_GE(picture.height, 480);
        const int rowBytes = spriteres::RowBytes(picture.width);
        std::vector<bool> used(256);
        for (uint8_t p : picture.pixels)
            used[p] = true;
        EXPECT_GT(std::count(used.begin(), used.end(), true), 16); // a picture, not a fill

        const COffScreen& work = display->GetWorkPage();
        std::vector<uint32_t> frame;
        ASSERT_TRUE(window.ReadPresentedFrame(frame));
        const auto& colours = platform::DisplayPalette().Entries();
        int wrong = 0, wrongColours = 0;
        // The control-bar icons that show are drawn over the backdrop.
        auto underIcon = [&](int x, int y) {
            for (int i = 0; i < CControlBar::kCount; ++i) {
                const CCorIcon& icon = display->GetControlBar().Get(i);
                const CSprite* s = icon.GetNormalSprite();
                if (icon.IsVisible() && s && x >= icon.GetPosition().x && y >= icon.GetPosition().y &&
                    x < icon.GetPosition().x + s->GetSpriteWidth() && y < icon.GetPosition().y + s->GetSpriteHeight())
                    return true;
            }
            return false;
        };
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint8_t index = work.GetPixelXY(x, y);
                if (!underIcon(x, y) && index != picture.pixels[static_cast<size_t>(y) * rowBytes + x])
                    ++wrong;
                const platform::PaletteEntry& e = colours[index];
                if (frame[static_cast<size_t>(y) * 640 + x] !=
                    ((uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue))
                    ++wrongColours;
            }
        if (wrong || wrongColours) {
            const auto path =
                std::filesystem::current_path() / ("backdrop-" + std::to_string(module) + "-frame.bmp");
            displaytest::SaveIndexFrame(work, path.string());
            ADD_FAILURE() << wrong << " pixels differ from the compiled backdrop and " << wrongColours
                          << " show other colours; the frame is in " << path;
        }
    }
}

TEST_F(ProgramScreen, ControlBarIconsCoverTheirRectanglesWithTheirOwnColours)
{
    // The icons are drawn opaque: a pixel of index 0 in one of their
    // pictures would show as a black speck over the screen beneath.
    engine.SafeInit();
    engine.SafePaint();
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);
    for (int module : {2, 1, 5}) {
        SCOPED_TRACE(module);
        if (module != engine.GetCurrentModule()) {
            engine.ExitModule(false);
            engine.GoToModule(module, false);
        }
        ASSERT_EQ(engine.GetCurrentModule(), module);
        for (int i = 0; i < CControlBar::kCount; ++i) {
            CCorIcon& icon = display->GetControlBar().Get(i);
            if (!icon.GetNormalSprite() && !icon.GetAlternateSprite())
                continue;
            const bool wasVisible = icon.IsVisible();
            icon.SetVisible(1);
            for (int state : {0, 1}) {
                icon.SetState(state);
                engine.SafePaint();
                const CSprite* picture = state == 0 && icon.GetNormalSprite() ? icon.GetNormalSprite()
                                                                              : icon.GetAlternateSprite();
                ASSERT_NE(picture, nullptr);
                const int left = icon.GetPosition().x - picture->GetSpriteOrigin().x;
                const int top = icon.GetPosition().y - picture->GetSpriteOrigin().y;
                int black = 0;
                for (int y = top; y < top + picture->GetSpriteHeight(); ++y)
                    for (int x = left; x < left + picture->GetSpriteWidth(); ++x)
                        black += display->GetWorkPage().GetPixelXY(x, y) == 0 ? 1 : 0;
                EXPECT_EQ(black, 0) << "icon " << i << " in state " << state;
            }
            icon.SetState(0);
            icon.SetVisible(wasVisible ? 1 : 0);
        }
    }
}

TEST_F(ProgramScreen, ASubModuleContextKeepsTheStaticsAndDrawsThemAgainOnReturn)
{
    engine.SafeInit();
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);
    CSpriteHash* labTable = display->GetSpriteTable();
    // A made sprite shown as a static in the lab.
    const int16_t sprite = CreateSprite(20, 10, false);
    ASSERT_GT(sprite, 0);
    std::fill(GetSpriteBits(sprite), GetSpriteBits(sprite) + 20 * 10, uint8_t{77});
    ReleaseSpriteBits(sprite);
    ASSERT_EQ(AddStatic(sprite, 100, 100, 1), 1);
    const int x = 100 + engine.GetModuleOriginX(), y = 100 + engine.GetModuleOriginY();
    EXPECT_EQ(display->GetBackgroundPage().GetPixelXY(x + 1, y + 1), 77);

    // The fact book as a sub-module: fresh sprites and statics.
    engine.SaveContext();
    engine.GoToModule(5, false);
    EXPECT_NE(display->GetSpriteTable(), labTable);
    EXPECT_EQ(CountStatics(), 0);
    EXPECT_NE(display->GetBackgroundPage().GetPixelXY(x + 1, y + 1), 77);

    engine.ExitModule(false);
    engine.RestoreContext();
    EXPECT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(display->GetSpriteTable(), labTable);
    EXPECT_EQ(CountStatics(), 1);
    EXPECT_EQ(display->GetBackgroundPage().GetPixelXY(x + 1, y + 1), 77);
    EXPECT_EQ(display->GetWorkPage().GetPixelXY(x + 1, y + 1), 77);
}

TEST_F(ProgramScreen, APcxPictureBecomesASpriteWhoseBlackStaysOpaque)
{
    engine.SafeInit();
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    // A 3 x 2 picture: top line 0 2 3, bottom line three 200s; palette
    // entry k is (k, 2k, 3k), so entry 0 is black.
    std::vector<uint8_t> b(128, 0);
    b[0] = 10;
    b[2] = 1;
    b[3] = 8;
    b[8] = 2;  // xmax
    b[10] = 1; // ymax
    b[65] = 1;
    b[66] = 4; // bytes per line
    for (uint8_t v : {0, 2, 3, 0, 200, 200, 200, 0})
        b.push_back(v);
    b.push_back(12);
    for (int k = 0; k < 256; ++k)
        for (int m = 1; m <= 3; ++m)
            b.push_back(static_cast<uint8_t>(k * m));
    const std::string name = "zaravi-test-picture.pcx";
    const std::filesystem::path path = std::filesystem::path(engine.GetAppFolder()) / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                static_cast<std::streamsize>(b.size()));
    const int16_t id = CreateSpriteFromPCX(name.c_str());
    std::filesystem::remove(path);
    ASSERT_GT(id, 0);
    int16_t w = 0, h = 0;
    GetSpriteSize(id, &w, &h);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    const uint8_t* bits = GetSpriteBits(id);
    const int32_t rowBytes = GetSpriteRowBytes(id);
    EXPECT_EQ(bits[0], engine.GetBlackIndex());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_NE(bits[y * rowBytes + x], 0) << x << "," << y;
    ReleaseSpriteBits(id);
    EXPECT_EQ(CreateSpriteFromPCX("no-such-picture.pcx"), -1);
}

int gStaticClicks = 0;
int16_t gClickedIndex = 0;
int16_t CountStaticClick(CCorStatic* item, int16_t localIndex)
{
    ++gStaticClicks;
    gClickedIndex = localIndex;
    return item ? 1 : 0;
}

TEST_F(ProgramScreen, StaticClicksHitVisiblePixelsExactlyOrWithinFivePixels)
{
    engine.SafeInit();
    engine.SafePaint();
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ModuleJumpTable* descriptor = engine.GetModuleDescriptor();
    ASSERT_NE(descriptor, nullptr);
    const ModuleJumpTable::StaticClick before = descriptor->staticClick;
    descriptor->staticClick = &CountStaticClick;
    // 8 x 8, only the left column opaque.
    const int16_t sprite = CreateSprite(8, 8, true);
    uint8_t* bits = GetSpriteBits(sprite);
    for (int y = 0; y < 8; ++y)
        bits[y * GetSpriteRowBytes(sprite)] = 90;
    ReleaseSpriteBits(sprite);
    ASSERT_EQ(AddStatic(sprite, 200, 200, 0), 1);
    const int x = 200 + engine.GetModuleOriginX();
    const int y = 203 + engine.GetModuleOriginY();
    int16_t result = 0;
    gStaticClicks = 0;
    // A transparent pixel inside the bounds: not on the exact pass.
    EXPECT_FALSE(display->Click(CCoreDisplayPort::kStatic, CPoint16(x + 4, y), false, &result));
    // 3 pixels left of the opaque column: only with tolerance.
    EXPECT_FALSE(display->Click(CCoreDisplayPort::kStatic, CPoint16(x - 3, y), false, &result));
    EXPECT_EQ(gStaticClicks, 0);
    EXPECT_TRUE(display->Click(CCoreDisplayPort::kStatic, CPoint16(x - 3, y), true, &result));
    EXPECT_EQ(gStaticClicks, 1);
    EXPECT_EQ(gClickedIndex, sprite);
    // 6 pixels off is too far.
    EXPECT_FALSE(display->Click(CCoreDisplayPort::kStatic, CPoint16(x - 6, y), true, &result));
    EXPECT_TRUE(display->Click(CCoreDisplayPort::kStatic, CPoint16(x, y), false, &result));
    EXPECT_EQ(gStaticClicks, 2);
    descriptor->staticClick = before;
}

} // namespace
