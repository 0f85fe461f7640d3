// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons inside a running module object, as the screens have them: a
// click routed from the engine to the button under the pointer starts its
// sound and runs it, the module's idlers go on while a press is held, and
// a repeat button passes the keys held at each repeat.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "ModuleFixture.h"
#include "Platform/Input.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EFilmStripButton.h"

namespace {

using namespace moduletest;

// Pointer events by tick, played from the module's idle list (so only a
// loop that keeps the module pumped ever sees its button come up).
class PointerScript : public EIdler {
public:
    PointerScript() : EIdler(nullptr) {}
    struct Step {
        uint32_t tick;
        bool up;
        int x, y;
    };
    void Add(uint32_t ticksFromNow, bool up, int x, int y)
    {
        steps.push_back({TickCount() + ticksFromNow, up, x, y});
        if (!IsScheduled())
            Start(1, static_cast<int32_t>(TickCount()));
    }
    int16_t Tick() override
    {
        ++ticks;
        const uint32_t now = TickCount();
        while (!steps.empty() && static_cast<int32_t>(now - steps.front().tick) >= 0) {
            const Step s = steps.front();
            steps.erase(steps.begin());
            platform::SetMousePosition(s.x, s.y);
            if (s.up)
                platform::InjectLeftButton(s.x, s.y, false);
        }
        return steps.empty() ? 1 : 0;
    }
    std::vector<Step> steps;
    int ticks = 0;
};

class Toggle : public EFilmStripToggleButton {
public:
    using EFilmStripToggleButton::EFilmStripToggleButton;
    void Execute(int16_t modifiers) override { Log("execute " + std::to_string(modifiers)); }
};

class Repeater : public ERepeatFilmStripButton {
public:
    using ERepeatFilmStripButton::ERepeatFilmStripButton;
    void Repeat(int16_t modifiers) override { Log("repeat " + std::to_string(modifiers)); }
};

class ModuleButtons : public ModuleFixture {
protected:
    SFilmStripDescriptor Strip()
    {
        const int16_t id = NewBitmap(20, 30, 1);
        for (int r = 0; r < 3; ++r)
            FillBitmapRect(id, CRect16(0, 10 * r, 20, 10 * r + 10), static_cast<int16_t>(40 + 10 * r), 0);
        SFilmStripDescriptor d;
        d.Set(id, 3, 1, 20, 10);
        return d;
    }
    void Press(int x, int y)
    {
        platform::SetMousePosition(x, y);
        platform::InjectLeftButton(x, y, true);
        platform::ClearEvents();
    }
    std::vector<int16_t> SoundsStarted()
    {
        std::vector<int16_t> started;
        for (const auto& e : audio->Log())
            if (e.started)
                started.push_back(e.firstSample);
        audio->ClearLog();
        return started;
    }
    // What the stepped driver reports as the first sample of sound 5.
    int16_t SecondSoundSample() const { return static_cast<int16_t>((0xA0 - 128) * 256); }

    PointerScript script;
};

TEST_F(ModuleButtons, AClickRoutedToAButtonStartsItsSoundAndRunsIt)
{
    SoundsStarted();
    auto button = std::make_unique<Toggle>(gModule1->root, CPoint16(100, 100), Strip(), 5, 1, 0, kSecondSound);
    auto quiet = std::make_unique<Toggle>(gModule1->root, CPoint16(200, 100), Strip(), 5, 1, 0, -1);
    script.Add(3, true, 105, 104);
    Press(105, 104);
    Click(105, 104);
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute 0", "lab.root changed"}));
    EXPECT_EQ(button->GetStateRow(), 1);
    EXPECT_EQ(SoundsStarted(), (std::vector<int16_t>{SecondSoundSample()}));

    // Released elsewhere: the sound has started all the same.
    gLog.clear();
    script.Add(3, true, 400, 400);
    Press(105, 104);
    Click(105, 104);
    EXPECT_EQ(button->GetStateRow(), 1);
    EXPECT_EQ(SoundsStarted().size(), 1u);

    // The quiet one acts without a sound.
    script.Add(3, true, 205, 104);
    Press(205, 104);
    Click(205, 104);
    EXPECT_EQ(quiet->GetStateRow(), 1);
    EXPECT_TRUE(SoundsStarted().empty());
    button.reset();
    quiet.reset();
}

TEST_F(ModuleButtons, TheModulesIdlersRunWhileAPressIsHeld)
{
    auto button = std::make_unique<Toggle>(gModule1->root, CPoint16(100, 100), Strip(), 5, 1, 0, -1);
    script.Add(30, true, 105, 104);
    Press(105, 104);
    EXPECT_EQ(button->Click(CPoint16(105, 104), 0), 1);
    EXPECT_GE(script.ticks, 29);
    button.reset();
}

TEST_F(ModuleButtons, ARepeatPassesTheKeysHeldAtThatMoment)
{
    auto button = std::make_unique<Repeater>(gModule1->root, CPoint16(100, 100), Strip(), 5, 10, 10);
    script.Add(25, true, 105, 104);
    Press(105, 104);
    platform::InjectVirtualKey(platform::kVkControl, true);
    button->Click(CPoint16(105, 104), 0);
    platform::InjectVirtualKey(platform::kVkControl, false);
    std::vector<std::string> repeats;
    for (const std::string& line : gLog)
        if (line.rfind("repeat", 0) == 0)
            repeats.push_back(line);
    EXPECT_EQ(repeats, (std::vector<std::string>{"repeat 1", "repeat 1"}));
    button.reset();
}

} // namespace
