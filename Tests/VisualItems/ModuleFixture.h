// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A running engine (stepped clock, clock-driven audio, the real display
// engine) whose modules 1 and 2 are built by module objects, as the lab and
// the fact book are: module 1 is the home module, module 2 is entered as a
// sub-module. Directors and items record what reaches them in one log.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"
#include "Support/EngineFixture.h"
#include "Support/ModuleFiles.h"
#include "Support/PlainApp.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EVisualItem.h"
#include "BoxItem.h"

namespace moduletest {

inline std::vector<std::string> gLog;
// Caller faults reported (debug builds): items touched while another module
// is current, unmatched unlocks. No test here makes one.
inline std::vector<std::string> gFaults;
inline void Log(const std::string& s) { gLog.push_back(s); }

// A box item (two pixels more when loose) that logs its notifications.
class BoxItem : public visualtest::BoxItem {
public:
    BoxItem(std::string name, EDirector* owner, int16_t layer, CRect16 box)
        : visualtest::BoxItem(std::move(name), owner, box)
    {
        SetLayer(layer);
    }
    void Notify(int16_t code) override { Log(mName + " notify " + std::to_string(code)); }
};

// A director that logs every slot that reaches it; hooks let a test act
// inside an event.
class LogDirector : public EDirector {
public:
    explicit LogDirector(std::string name, EDirector* owner = nullptr) : EDirector(owner), mName(std::move(name)) {}
    ~LogDirector() override { Log(mName + " deleted"); }

    void Activate() override
    {
        Log(mName + " activate");
        if (onActivate)
            onActivate(this);
    }
    void ModuleStarted() override { Log(mName + " started"); }
    void Refresh() override
    {
        Log(mName + " refresh");
        EDirector::Refresh();
    }
    void Deactivate(int16_t closing) override { Log(mName + " deactivate " + std::to_string(closing)); }
    void Changed() override { Log(mName + " changed"); }
    int16_t Key(int16_t key, int16_t modifiers) override
    {
        Log(mName + " key " + std::to_string(key) + " " + std::to_string(modifiers));
        if (onEvent)
            onEvent();
        return keyAnswer ? keyAnswer : EDirector::Key(key, modifiers);
    }
    int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers) override
    {
        Log(mName + " clicked by " + NameOf(source) + " " + std::to_string(modifiers));
        if (onEvent)
            onEvent();
        return clickAnswer ? clickAnswer : EDirector::ItemClicked(point, source, modifiers);
    }
    void ItemMouseEnter(EEventSource* source, CPoint16 p) override
    {
        Log(mName + " enter " + NameOf(source) + " " + std::to_string(p.x));
    }
    void ItemMouseWithin(EEventSource* source, CPoint16 p) override
    {
        Log(mName + " within " + NameOf(source) + " " + std::to_string(p.x));
    }
    void ItemMouseLeave(EEventSource* source) override { Log(mName + " leave " + NameOf(source)); }

    static std::string NameOf(EEventSource* source)
    {
        if (auto* item = dynamic_cast<BoxItem*>(source))
            return item->mName;
        if (auto* director = dynamic_cast<LogDirector*>(source))
            return director->mName;
        return "?";
    }

    // An item the director owns and deletes with itself, as screens do.
    BoxItem* AddBox(const std::string& name, int16_t layer, CRect16 box)
    {
        items.push_back(std::make_unique<BoxItem>(name, this, layer, box));
        return items.back().get();
    }

    std::string mName;
    std::vector<std::unique_ptr<BoxItem>> items;
    int16_t clickAnswer = 0;
    int16_t keyAnswer = 0;
    std::function<void()> onEvent;
    std::function<void(LogDirector*)> onActivate;
};

// A module object with one root director, pushed by its constructor.
class TestModule : public EObjectCORE {
public:
    TestModule(std::string name, ModuleJumpTable* descriptor, ReturnFunction returnFunction, int16_t subModule)
        : EObjectCORE(descriptor, returnFunction, subModule), mName(std::move(name)), root(new LogDirector(mName + ".root"))
    {
        QueueDirector(root);
    }
    ~TestModule() override;
    void Suspend() override { Log(mName + " suspend"); }
    void Resume() override { Log(mName + " resume"); }
    void QueryExit() override { Log(mName + " query exit"); }

    std::string mName;
    LogDirector* root;
};

inline TestModule* gModule1 = nullptr;
inline TestModule* gModule2 = nullptr;

inline TestModule::~TestModule()
{
    Log(mName + " gone");
    if (gModule1 == this)
        gModule1 = nullptr;
    if (gModule2 == this)
        gModule2 = nullptr;
}

// The create entries, as the lab's and the fact book's: the module object,
// then the end of the busy cursor the engine raised for the entry.
inline void CreateModule1()
{
    gModule1 = new TestModule("lab", GetCoreApp()->GetModuleDescriptor(), nullptr, InSubModule());
    EndWatchCursor();
}
inline void CreateModule2()
{
    gModule2 = new TestModule("book", GetCoreApp()->GetModuleDescriptor(), nullptr, InSubModule());
    EndWatchCursor();
}
inline int16_t StaticClick(CCorStatic*, int16_t) { return 1; }

inline ModuleJumpTable MakeTable(ModuleJumpTable::Plain create)
{
    ModuleJumpTable t;
    t.create = create;
    t.staticClick = &StaticClick;
    return t;
}
inline ModuleJumpTable gTable1;
inline ModuleJumpTable gTable2;

inline bool SameTable(const ModuleJumpTable& a, const ModuleJumpTable& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class ModuleApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override
    {
        return module == 1 ? &gTable1 : module == 2 ? &gTable2 : nullptr;
    }
    int16_t GetSampleRate() override { return 22050; }
};

// Sound ids of module 1 (local): a 1000 ms and a 500 ms sound.
inline constexpr int16_t kSecondSound = 5;
inline constexpr int16_t kHalfSecondSound = 6;

class ModuleFixture : public testsupport::EngineFixture<ModuleApp> {
protected:
    void SetUp() override
    {
        gLog.clear();
        gFaults.clear();
        mOldFaultHook = display::SetCallerFaultHook([](const char* what) { gFaults.push_back(what); });
        gTable1 = MakeTable(&CreateModule1);
        gTable2 = MakeTable(&CreateModule2);
        const std::filesystem::path local = PrepareEngine();
        platform::SetMousePosition(-100, -100);
        for (int module : {1, 2}) {
            resfile::CResFileWriter w;
            // The module's origin at the screen's corner: module points are
            // screen points.
            w.Add(MakeResTag("PNT"), static_cast<uint16_t>(module * 1000), std::vector<uint8_t>(4, 0));
            w.Add(restag::kSND, static_cast<uint16_t>(module * 1000 + kSecondSound), std::vector<uint8_t>(22050, 0xA0));
            w.Add(restag::kSND, static_cast<uint16_t>(module * 1000 + kHalfSecondSound), std::vector<uint8_t>(11025, 0xB0));
            testsupport::WriteModuleFile(local, module, w);
        }
        ASSERT_NO_FATAL_FAILURE(StartEngine(local));
        ASSERT_NE(gModule1, nullptr);
        ASSERT_EQ(GetCurrentModule(), gModule1);
        ASSERT_FALSE(app.IsBusy());
        gLog.clear();
    }
    void TearDown() override
    {
        app.Exit();
        // The module objects are gone and the descriptor is as it was.
        EXPECT_EQ(GetCurrentModule(), nullptr);
        EXPECT_TRUE(SameTable(gTable1, MakeTable(&CreateModule1)));
        EXPECT_EQ(gFaults, std::vector<std::string>{});
        display::SetCallerFaultHook(mOldFaultHook);
        RestoreSurroundings();
    }
    // Moves the clock to the next tick and runs the engine's tick there.
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            AdvanceToNextTick();
            app.Tick();
        }
    }
    int16_t Click(int x, int y) { return app.MouseDown(CPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y))); }
    int32_t Key(int key) { return app.KeyDown(key, platform::HeldModifiers()); }

    display::CallerFaultHook mOldFaultHook = nullptr;
};

} // namespace moduletest
