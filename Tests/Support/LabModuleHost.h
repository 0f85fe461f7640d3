// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's module file of a data folder open as the current module 2, a
// screen, and a module object with its root director running: what code
// of the lab needs around it when the whole program is not started. Holds
// no GoogleTest, so the fuzz targets and benchmarks use it too.
#include <string>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"

namespace testsupport {

struct LabModuleHost {
    explicit LabModuleHost(const std::string& dataFolder)
    {
        host.SetResourcePath(dataFolder + "/");
        host.SetCurrentModule(2);
        host.OpenModuleResFile(2, false);
        display.CreateScreen(640, 480);
        module = new EObjectCORE(&table, nullptr, 0);
        root = new EDirector(nullptr);
        module->QueueDirector(root);
        module->RunDeferredAction();
    }
    ~LabModuleHost()
    {
        delete module;
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }
    LabModuleHost(const LabModuleHost&) = delete;
    LabModuleHost& operator=(const LabModuleHost&) = delete;

    CResourceHost host;
    CDisplayEngine display;
    ModuleJumpTable table;
    EObjectCORE* module = nullptr;
    EDirector* root = nullptr;
};

} // namespace testsupport
