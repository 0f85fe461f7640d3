// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine with an application that adds nothing: no modules, no adult
// section, no user dialog, a 640 x 480 screen. For tests that need an
// engine to be running, not what an application makes of it.
#include "Engine/Core/CCoreApp.h"

namespace coretest {

class PlainApp : public CCoreApp {
public:
    ~PlainApp() override { Exit(); }
    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override { return "Test Lab"; }
    const char* GetVersion() override { return "1.01"; }
    void AfterInit() override {}
    void BeforeExit() override {}
    ModuleJumpTable* ApplicationJumpTable(unsigned) override { return nullptr; }
    void Quit() override {}
    int16_t RunAdultSection() override { return 1; }
    bool GetUserNameAndPath(char*, int, char*, int) override { return false; }
    void GetScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }
};

} // namespace coretest
