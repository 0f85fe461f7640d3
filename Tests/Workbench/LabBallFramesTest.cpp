// SPDX-License-Identifier: GPL-3.0-or-later
// The electron balls on the lab's screen: after every tick the composed
// work page is what composing the whole screen anew gives, so what a step
// of the balls leaves undrawn never differs from what it would draw.
#include <gtest/gtest.h>

#include <vector>

#include "LabEngine.h"
#include "Platform/Input.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace {

// The display's effect that composes the work page and shows nothing.
constexpr int16_t kComposeOnly = 5;

class LabBallFrames : public wbtest::LabEngine {
protected:
    std::vector<uint8_t> Composed()
    {
        std::vector<uint8_t> out;
        out.reserve(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                out.push_back(Work(x, y));
        return out;
    }
};

TEST_F(LabBallFrames, EveryTicksFrameIsTheWholeScreenComposedAnew)
{
    platform::SetMousePosition(-100, -100);
    // The first idea: a battery, a bulb, their wires.
    ASSERT_TRUE(board->LoadResource(boardrec::kIdeaTag, 1, 1, 0, 1)) << board->GetLoadError();
    for (int16_t mode : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode);
        builder->ShowElectronBalls(mode);
        int moved = 0;
        for (int tick = 0; tick < 90; ++tick) {
            std::vector<CPoint16> phases;
            for (CircuitWire* w : board->GetWireLayout()->Wires())
                phases.push_back(w->GetBallPhase());
            AdvanceToNextTick();
            app.Tick();
            display.UpdateDirty();
            size_t i = 0;
            for (CircuitWire* w : board->GetWireLayout()->Wires())
                moved += w->GetBallPhase() == phases[i++] ? 0 : 1;
            const std::vector<uint8_t> shown = Composed();
            display.UpdateScreen(nullptr, kComposeOnly);
            ASSERT_EQ(shown, Composed()) << "tick " << tick;
        }
        int withBalls = 0;
        for (CircuitWire* w : board->GetWireLayout()->Wires())
            withBalls += w->BallsDrawn();
        EXPECT_GT(withBalls, 0);
        EXPECT_GT(moved, 3);
    }
}

} // namespace
