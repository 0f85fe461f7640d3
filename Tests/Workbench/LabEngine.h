// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running lab of the workbench tests: the engine on a stepped clock
// with the stepped audio driver, module 2 being the real electricity lab
// on the shipped module files (the lab's own and its on-demand file), and a
// scripted pointer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Support/EngineFixture.h"
#include "Support/LabModuleApp.h"
#include "Tests/VisualItems/ScreenFixture.h"
#include "Visual/Base/EIdler.h"
#include "Visual/Base/VisualClock.h"
#include "Visual/ECursorManager.h"
#include "Visual/EObjectCORE.h"

namespace wbtest {

// Takes the scripted pointer's next step at every pump of the lab, which
// the modal loops (drags, presses, slides) run too.
class PointerScript : public EIdler {
public:
    PointerScript() : EIdler(nullptr) { Start(1, IdleTickCount()); }
    int16_t Tick() override
    {
        screentest::ApplyNextStep();
        return 0;
    }
};

inline std::unique_ptr<PointerScript>& Pointer()
{
    static std::unique_ptr<PointerScript> script;
    return script;
}

// The lab, with the pointer script in its idle list.
inline void CreateLab()
{
    CreateElectricityModule();
    Pointer() = std::make_unique<PointerScript>();
}

inline ModuleJumpTable gTable = testsupport::LabTable(&CreateLab);

using App = testsupport::LabModuleApp<gTable>;

class LabEngine : public testsupport::EngineFixture<App> {
protected:
    void SetUp() override
    {
        gTable = testsupport::LabTable(&CreateLab);
        screentest::Script() = screentest::SScript{};
        SetPartSoundRecorder([this](int16_t id) { sounds.push_back(id); });
        const std::filesystem::path local = PrepareEngine();
        for (const char* file : {"Zaravi2.res", "Zaravi8.res"})
            std::filesystem::copy_file(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / file, local / file,
                                       std::filesystem::copy_options::overwrite_existing);
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_EQ(app.GetCurrentModule(), 2);
        lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        builder = lab->GetBuilder();
        board = builder->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
    }
    void TearDown() override
    {
        Pointer().reset();
        SetPartSoundRecorder(nullptr);
        screentest::Script() = screentest::SScript{};
        StopEngine();
    }

    // The button goes down at the point; each step then holds for `hold`
    // ticks of whatever loop runs.
    void PressAt(CPoint16 at, std::initializer_list<screentest::SMouseStep> then, int hold = 3)
    {
        testsupport::PressAt(app, at, then, hold);
    }
    // What the lab does with a click on the item: its sprite click, then
    // the disposals of the event.
    int16_t ClickItem(EVisualItem* item, CPoint16 at)
    {
        app.SetLastClick(at.x, at.y);
        const int16_t handled = lab->GetTopDirector()->DeliverClick(at, item, 0);
        GetCurrentModule()->RunDeferredDisposals();
        platform::SetKeyDown(platform::kVkLButton, false);
        return handled;
    }
    int16_t Cursor() const { return testsupport::ShownCursor(); }

    ElectricityModule* lab = nullptr;
    CircuitBuilder* builder = nullptr;
    CircuitBoard* board = nullptr;
    std::vector<int16_t> sounds;
};

} // namespace wbtest
