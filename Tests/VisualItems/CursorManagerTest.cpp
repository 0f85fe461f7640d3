// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor manager on a running engine: the pointer state without a
// manager (between modules), the effective cursor, hot spots from 'CHT' and
// 'CUR' resources, the sprite pointer in the topmost layer, and the
// simulated drag and click that the module object receives.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotFormat.h"
#include "Platform/Cursor.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Visual/ECursorManager.h"
#include "Visual/EObjectCORE.h"
#include "VisualEngine.h"

namespace {

// Cursor 40: a sprite of its own with a 'CHT' hot spot; 41: a 'CUR'
// resource naming sprite 40 with its own hot spot; 42: nothing at all; 43:
// a 'CUR' resource naming a picture of a module without a file (13000).
constexpr int16_t kWithHotSpot = 40, kWithCursor = 41, kBare = 42, kDamaged = 43;
constexpr uint8_t kCursorIndex = 160;

class Cursors : public visualtest::Engine {
protected:
    void AddResources(resfile::CResFileWriter& w) override
    {
        w.Add(restag::kSPR, 1000 + kWithHotSpot, visualtest::SolidSprite(16, 16, kCursorIndex));
        std::vector<uint8_t> hot;
        visualtest::Put16(hot, 5);
        visualtest::Put16(hot, 6);
        w.Add(restag::kCHT, 1000 + kWithHotSpot, hot);
        w.Add(restag::kCUR, 1000 + kWithCursor, WriteCursorResource({kWithHotSpot, 3, 4}));
        w.Add(restag::kCUR, 1000 + kDamaged, WriteCursorResource({13000, 2, 2}));
    }
    void TearDown() override
    {
        ECursorManager::Destroy();
        visualtest::Engine::TearDown();
    }
};

// A module object whose clicks go to the test's handler, as they would go
// to its top director.
class ClickModule : public EObjectCORE {
public:
    ClickModule() : EObjectCORE(nullptr, nullptr, 0) {}
    int16_t MouseClick(CPoint16 point) override
    {
        if (visualtest::gClick)
            visualtest::gClick(point);
        return 1;
    }
};

// A picture that records how it is turned.
class Turner : public EAnimation {
public:
    explicit Turner(int16_t sprite) : EAnimation(nullptr, CPoint16(0, 0), 5, sprite, 0, 1) {}
    void Rotate(int16_t degrees) override { turns.push_back(degrees); }
    std::vector<int16_t> turns;
};

TEST_F(Cursors, WithoutAManagerTheEnginesPointerAnswers)
{
    ASSERT_EQ(ECursorManager::Instance(), nullptr);
    platform::SetMousePosition(123, 45);
    EXPECT_EQ(ECursorManager::CurrentMousePosition(), CPoint16(123, 45));
    // The click point is where the engine took its last press, wherever the
    // pointer is now.
    app.MouseDown(CPoint16(77, 88));
    EXPECT_EQ(ECursorManager::CurrentClickPoint(), CPoint16(77, 88));
    EXPECT_FALSE(ECursorManager::CurrentButtonDown());
    platform::SetKeyDown(platform::kVkLButton, true);
    EXPECT_TRUE(ECursorManager::CurrentButtonDown());
    platform::SetKeyDown(platform::kVkLButton, false);
    IsButtonDown(); // the press is seen and forgotten
    EXPECT_FALSE(ECursorManager::CurrentButtonDown());
    ECursorManager::SetCurrentCursor(kWithCursor); // nothing to set

    // Hover checks and modal loops work on the engine's state meanwhile.
    EAnimation a(nullptr, CPoint16(120, 40), 5, kWithHotSpot, 0, 1);
    EXPECT_TRUE(a.IsMouseOver());
    platform::SetMousePosition(300, 300);
    EXPECT_FALSE(a.IsMouseOver());
    Turner t(kWithHotSpot);
    EXPECT_EQ(t.RotateByDrag(CPoint16(10, 0), CPoint16(0, 0)), 0);
    EXPECT_TRUE(t.turns.empty());
}

TEST_F(Cursors, EffectiveCursorFallsBackToTheDefault)
{
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    EXPECT_EQ(m.GetEffectiveCursor(), 2);
    m.SetDefaultCursor(7);
    EXPECT_EQ(m.GetEffectiveCursor(), 7);
    m.SetCursor(kWithCursor);
    EXPECT_EQ(m.GetEffectiveCursor(), kWithCursor);
    m.SetCursor(0);
    EXPECT_EQ(m.GetEffectiveCursor(), 7);
    ECursorManager::Destroy();
    EXPECT_EQ(ECursorManager::Instance(), nullptr);
}

TEST_F(Cursors, HotSpotsComeFromTheirResources)
{
    EXPECT_EQ(ControlledCursor::GetHotSpot(kWithHotSpot), CPoint16(5, 6));
    EXPECT_EQ(ControlledCursor::GetHotSpot(kWithCursor), CPoint16(3, 4));
    EXPECT_EQ(ControlledCursor::GetHotSpot(kBare), CPoint16(0, 0));
    EXPECT_EQ(ControlledCursor::GetCursorSprite(kWithCursor), kWithHotSpot);
    EXPECT_EQ(ControlledCursor::GetCursorSprite(kBare), kBare);
    const uint8_t shortOne[3] = {1, 0, 2};
    CPoint16 p(9, 9);
    EXPECT_FALSE(ParseCursorHotSpot(shortOne, sizeof shortOne, p));
    EXPECT_EQ(p, CPoint16(9, 9));
}

TEST_F(Cursors, TheSpritePointerKeepsItsPointAcrossPicturesAndGoesWithTheManager)
{
    const int shown = platform::CursorShowCount();
    platform::SetMousePosition(200, 150);
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    m.SetSpriteMode(1);
    EXPECT_LT(platform::CursorShowCount(), shown);
    ASSERT_NE(m.GetSpritePointer(), nullptr);
    EXPECT_EQ(m.GetSpritePointer()->GetLayer(), ControlledCursor::kLayer);
    EXPECT_EQ(m.GetMousePosition(), CPoint16(200, 150));

    m.SetCursor(kWithHotSpot);
    Tick();
    EXPECT_EQ(m.GetMousePosition(), CPoint16(200, 150));
    EXPECT_EQ(Work(195, 144), kCursorIndex);
    EXPECT_EQ(Work(194, 144), background);
    // It never catches a click.
    EXPECT_EQ(FindItemAt(CPoint16(200, 150)), nullptr);

    m.SetCursor(kWithCursor);
    Tick();
    EXPECT_EQ(m.GetMousePosition(), CPoint16(200, 150));
    EXPECT_EQ(Work(197, 146), kCursorIndex);
    EXPECT_EQ(Work(196, 146), background);

    ECursorManager::Destroy();
    EXPECT_EQ(visuals.mLayers.Find(ControlledCursor::kLayer), nullptr);
    EXPECT_EQ(platform::CursorShowCount(), shown);
    Tick();
    EXPECT_EQ(Work(197, 146), background);
}

// A cursor whose resource names a picture the program lacks: the pointer
// the program draws shows the plain arrow's picture at the cursor's own hot
// spot, and the cursor's file is named damaged, once; with no plain arrow
// of the program's it shows no picture. No module file is asked for.
TEST_F(Cursors, ACursorNamingAPictureTheProgramLacksShowsThePlainArrow)
{
    std::vector<platform::MessageRequest> alerts;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        alerts.push_back(r);
        return platform::MessageAnswer::Cancel;
    });
    int16_t arrow = 0, busy = 0;
    ECursorManager::GetPlainPointers(&arrow, &busy);
    ECursorManager::SetPlainPointers(kWithCursor, 0);
    platform::SetMousePosition(200, 150);
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    m.SetSpriteMode(1);
    m.SetCursor(kDamaged);
    Tick();
    ASSERT_NE(m.GetSpritePointer(), nullptr);
    EXPECT_EQ(m.GetSpritePointer()->GetHotSpot(), CPoint16(2, 2));
    EXPECT_EQ(m.GetMousePosition(), CPoint16(200, 150));
    EXPECT_EQ(Work(198, 148), kCursorIndex);
    EXPECT_EQ(Work(197, 148), background);
    EXPECT_EQ(ControlledCursor::GetCursorSprite(kDamaged), kWithHotSpot);
    ECursorManager::SetPlainPointers(0, 0);
    EXPECT_EQ(ControlledCursor::GetCursorSprite(kDamaged), CSpriteHash::kNoSprite);
    ECursorManager::SetPlainPointers(arrow, busy);
    platform::SetMessageBoxHandler(old);

    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("Zaravi1.res in the folder "), std::string::npos) << alerts[0].text;
    EXPECT_NE(alerts[0].text.find(" is damaged"), std::string::npos) << alerts[0].text;
    EXPECT_EQ(alerts[0].buttons, platform::MessageButtons::Ok);
}

TEST_F(Cursors, ASimulatedDragMovesThePointerInStepsThenLetsGo)
{
    ClickModule module;
    platform::SetMousePosition(200, 150);
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    m.SetSpriteMode(1);
    m.SetCursor(kWithHotSpot);
    struct Sample {
        uint32_t tick;
        int16_t x;
    };
    std::vector<Sample> samples;
    CPoint16 clickedAt(0, 0);
    int clicks = 0;
    uint32_t released = 0;
    visualtest::gClick = [&](CPoint16 p) {
        ++clicks;
        clickedAt = p;
        // A modal loop as the dragging code runs it.
        while (ECursorManager::CurrentButtonDown()) {
            samples.push_back({Now(), ECursorManager::CurrentMousePosition().x});
            Tick();
        }
        released = Now();
    };
    const uint32_t start = Now();
    m.StartSimulatedDrag(CPoint16(100, 0), 4, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(clickedAt, CPoint16(200, 150));
    EXPECT_EQ(m.GetClickPoint(), CPoint16(200, 150));
    // 25 pixels every 5 ticks.
    std::vector<uint32_t> moved;
    std::vector<int16_t> xs;
    for (size_t i = 0; i < samples.size(); ++i)
        if (i == 0 || samples[i].x != samples[i - 1].x) {
            moved.push_back(samples[i].tick - start);
            xs.push_back(samples[i].x);
        }
    EXPECT_EQ(xs, (std::vector<int16_t>{200, 225, 250, 275, 300}));
    EXPECT_EQ(moved, (std::vector<uint32_t>{0, 5, 10, 15, 20}));
    // At the target by the poll after the last step's interval; the button
    // goes up at the poll after that one.
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().tick - start, 26u);
    EXPECT_EQ(released - start, 27u);
    EXPECT_FALSE(m.IsButtonDown());
    Tick();
    EXPECT_EQ(Work(295, 144), kCursorIndex);

    // A drag that does not divide evenly is put on its target at the end.
    samples.clear();
    m.DragPointerTo(CPoint16(310, 150), 3, 2);
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.back().x, 310);
    EXPECT_EQ(m.GetMousePosition(), CPoint16(310, 150));
}

TEST_F(Cursors, ASimulatedClickEndsTheLoopItStartsAtItsFirstPoll)
{
    ClickModule module;
    platform::SetMousePosition(50, 60);
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    m.SetSpriteMode(1);
    int clicks = 0, downPolls = 0;
    visualtest::gClick = [&](CPoint16 p) {
        ++clicks;
        EXPECT_EQ(p, CPoint16(50, 60));
        while (m.IsButtonDown() && downPolls < 100)
            ++downPolls;
    };
    m.SimulateClick();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(downPolls, 0);
}

TEST_F(Cursors, RotatingByDragTurnsByQuarterTurns)
{
    ClickModule module;
    platform::SetMousePosition(200, 150);
    ECursorManager::Create();
    ECursorManager& m = *ECursorManager::Instance();
    m.SetSpriteMode(1);
    Turner t(kWithHotSpot);
    int16_t turned = -1;
    const CPoint16 centre(150, 150);
    visualtest::gClick = [&](CPoint16 p) { turned = t.RotateByDrag(p, centre); };
    // From the right of the centre to above it.
    m.StartSimulatedDrag(CPoint16(-50, -50), 2, 3);
    EXPECT_EQ(turned, 1);
    EXPECT_EQ(t.turns, (std::vector<int16_t>{-90}));
}

} // namespace
