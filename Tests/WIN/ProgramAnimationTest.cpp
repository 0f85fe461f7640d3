// SPDX-License-Identifier: GPL-3.0-or-later
// The lab's shipped animations in the running program: the lamp's script
// blinks it, lit and dark, for ever; the spinner's turns through its four
// frames three times and rests on the first. Both are assembled by the
// content compiler from their text form, and what the engine composes is
// checked on the work page.
#include <gtest/gtest.h>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpriteHash.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/KeyboardState.h"
#include "WholeProgram.h"

namespace {

class ProgramAnimation : public wintest::WholeProgram {
protected:
    // The next engine tick, with its animation step and screen update.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t start = TimeInTicks();
            while (TimeInTicks() == start)
                clock.Advance(1);
            engine.Tick();
        }
    }
};

TEST_F(ProgramAnimation, TheLabsLampBlinksAndItsSpinnerTurnsToRest)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    engine.SafePaint();
    ASSERT_TRUE(engine.IsRunning());
    engine.ExitModule(false);
    engine.GoToModule(2, false);
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
    ASSERT_NE(display, nullptr);

    PreloadAnimResources(300);
    CSpriteHash& table = *display->GetSpriteTable();
    for (int id : {2300, 2301, 2310, 2311, 2312, 2313}) {
        CSprite* s = table.GetSprite(id, false);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_TRUE(s->IsLoaded()) << id;
    }
    CSprite* lit = table.GetSprite(2301, false);
    CSprite* dark = table.GetSprite(2300, false);

    // The lamp: its origin is the bottom of the base, so it stands on the
    // point it is given.
    CCorAnim* lamp = NewAnim(300, 300, 300);
    AnimAddScript(lamp, 300);
    ASSERT_GT(lamp->GetInstructionCount(), 0);
    EXPECT_EQ(GetAnimStatus(lamp), CCorAnim::kNeverFinishes);
    const int x = lamp->GetX(), y = lamp->GetY();
    // A pixel of the glass, which the lit and the dark picture colour apart.
    const int gx = x - lit->GetSpriteOrigin().x + 16, gy = y - lit->GetSpriteOrigin().y + 20;
    const uint8_t litGlass = lit->Bits()[20 * lit->GetSpriteRowBytes() + 16];
    const uint8_t darkGlass = dark->Bits()[20 * dark->GetSpriteRowBytes() + 16];
    ASSERT_NE(litGlass, darkGlass);
    Tick();
    EXPECT_EQ(GetAnimSprite(lamp), 301);
    EXPECT_EQ(display->GetWorkPage().GetPixelXY(gx, gy), litGlass);
    Tick(30);
    EXPECT_EQ(GetAnimSprite(lamp), 300);
    EXPECT_EQ(display->GetWorkPage().GetPixelXY(gx, gy), darkGlass);
    Tick(30);
    EXPECT_EQ(GetAnimSprite(lamp), 301);

    // The spinner: 3 turns of 16 ticks, then at rest.
    CCorAnim* spinner = NewAnim(100, 100, 310);
    AnimAddScript(spinner, 310);
    std::vector<int16_t> frames;
    for (int i = 0; i < 60 && GetAnimStatus(spinner) == CCorAnim::kRunning; ++i) {
        Tick();
        frames.push_back(GetAnimSprite(spinner));
    }
    EXPECT_EQ(GetAnimStatus(spinner), CCorAnim::kFinished);
    EXPECT_EQ(GetAnimSprite(spinner), 310);
    EXPECT_GE(frames.size(), 48u);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), 313), 12) << "three turns of four ticks on the last frame";
    // The module's exit takes both away.
    engine.ExitModule(false);
    EXPECT_EQ(display->GetAnimList()->GetCount(), 0);
}

} // namespace
