// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/HomeModule.h"

#include "Engine/Core/CoreCalls.h"

namespace {

// Builds a module table whose start callback moves on to the lab once and requests an exit on
// later starts; gFirstTime carries that choice between starts, and ResetHomeModule restores it.
int16_t gFirstTime = 1;

void Nothing() {}

void HomeStarted()
{
    EnableAdultSectionKey(0);
    if (gFirstTime) {
        // Cleared before the switch, so a start made during that call would already take the other
        // branch.
        gFirstTime = 0;
        SwitchToModule(kFirstWorkModule);
    } else {
        RequestModuleExit();
    }
}

ModuleJumpTable MakeHome()
{
    ModuleJumpTable t;
    t.create = &Nothing;
    t.started = &HomeStarted;
    t.tick = &Nothing;
    t.exit = &Nothing;
    return t;
}

ModuleJumpTable gHome = MakeHome();

} // namespace

ModuleJumpTable* GetHomeModuleTable() { return &gHome; }

void ResetHomeModule() { gFirstTime = 1; }
