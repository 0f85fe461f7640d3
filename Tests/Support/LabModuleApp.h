// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the engine tests of the lab share: a test application whose module
// 2 is the lab a jump table describes, and the scripted press and cursor
// look-up their fixtures use.
#include <initializer_list>

#include "Engine/Core/ModuleJumpTable.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"
#include "Support/PlainApp.h"
#include "Tests/VisualItems/ScreenFixture.h"
#include "Visual/ECursorManager.h"

namespace testsupport {

// Every static of the lab's screen takes its click.
inline int16_t LabStaticClick(CCorStatic*, int16_t) { return 1; }

// The lab's table: made by `create`, its statics clicked.
inline ModuleJumpTable LabTable(void (*create)())
{
    ModuleJumpTable t;
    t.create = create;
    t.staticClick = &LabStaticClick;
    return t;
}

// The home module 2 is the lab of the table, at the lab's sample rate.
template <ModuleJumpTable& Table>
class LabModuleApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 2 ? &Table : nullptr; }
    int32_t GetHomeModule() override { return 2; }
    int16_t GetSampleRate() override { return 22050; }
};

// The button goes down at the point; each step then holds for `hold`
// ticks of whatever loop runs.
template <class App>
void PressAt(App& app, CPoint16 at, std::initializer_list<screentest::SMouseStep> then, int hold)
{
    app.SetLastClick(at.x, at.y);
    platform::SetMousePosition(at.x, at.y);
    platform::SetKeyDown(platform::kVkLButton, true);
    screentest::Script().steps.clear();
    for (const screentest::SMouseStep& s : then)
        for (int i = 0; i < hold; ++i)
            screentest::Script().steps.push_back(s);
}

// The cursor shown; -1 with no cursor manager.
inline int16_t ShownCursor()
{
    ECursorManager* manager = ECursorManager::Instance();
    return manager ? manager->GetCursor() : -1;
}

} // namespace testsupport
