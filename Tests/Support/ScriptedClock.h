// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's stepped clock, which takes the pointer's next step at every
// new tick it sleeps into: the program's drag and press loops run on it, so
// a test scripts a drag as a list of pointer places and button states.
#include <cstdint>
#include <deque>

#include "Engine/Core/CPoint16.h"
#include "Platform/Clock.h"
#include "Platform/VirtualKeys.h"

namespace testsupport {

struct ScriptStep {
    CPoint16 at;
    bool down;
};

class ScriptedClock : public platform::Clock {
public:
    explicit ScriptedClock(platform::Clock& under) : mUnder(under) {}
    uint64_t Milliseconds() override { return mUnder.Milliseconds(); }
    void Sleep(uint32_t ms) override
    {
        const uint64_t before = mUnder.Milliseconds() * 60 / 1000;
        mUnder.Sleep(ms);
        if (mUnder.Milliseconds() * 60 / 1000 != before && !steps.empty()) {
            const ScriptStep step = steps.front();
            steps.pop_front();
            platform::SetMousePosition(step.at.x, step.at.y);
            platform::SetKeyDown(platform::kVkLButton, step.down);
        }
    }
    std::deque<ScriptStep> steps;

private:
    platform::Clock& mUnder;
};

} // namespace testsupport
