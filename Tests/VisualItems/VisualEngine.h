// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A running engine for the visual items: the plain test application on the
// stepped clock with clock-driven audio, one module whose file the test
// fills, whose tick entry runs the idle list, whose notification entry
// hands instruction 16 to the animation's item and whose click entry calls
// the test's handler; the module's layers and cache are installed as the
// current ones. Ticks move the clock one engine tick at a time, and the
// composed work page is read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Support/EngineFixture.h"
#include "Support/ModuleFiles.h"
#include "Support/PlainApp.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"

namespace visualtest {

namespace fs = std::filesystem;

inline std::function<void(CPoint16)> gClick;
inline std::function<void()> gTick;

inline ModuleJumpTable MakeTable()
{
    ModuleJumpTable t;
    t.tick = [] {
        RunIdlers();
        if (gTick)
            gTick();
    };
    t.animInstruction = [](CCorAnim* anim, int32_t value) {
        if (EVisualItem* item = GetAnimItem(anim))
            item->Notify(static_cast<int16_t>(value));
    };
    t.click = [](CPoint16 p) -> int16_t {
        if (gClick)
            gClick(p);
        return 1;
    };
    return t;
}
inline ModuleJumpTable gTable = MakeTable();

class App : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &gTable : nullptr; }
    int16_t GetSampleRate() override { return 22050; }
};

using testsupport::Put16;
using testsupport::Put32;

// A w x h sprite of one palette index, rows padded as the format wants.
inline std::vector<uint8_t> SolidSprite(int w, int h, uint8_t index)
{
    return spriteres::EncodeSprite(w, h, testsupport::Pixels(w, h, [index](int, int) { return index; }), true);
}

class Engine : public testsupport::EngineFixture<App> {
protected:
    // The test adds its module's resources (full ids, module 1: 1000 + local).
    virtual void AddResources(resfile::CResFileWriter&) {}

    void SetUp() override
    {
        gClick = nullptr;
        gTick = nullptr;
        const fs::path local = PrepareEngine();
        resfile::CResFileWriter w;
        std::vector<uint8_t> origin;
        Put16(origin, 0);
        Put16(origin, 0);
        w.Add(MakeResTag("PNT"), 1000, origin);
        AddResources(w);
        testsupport::WriteModuleFile(local, 1, w);
        ASSERT_NO_FATAL_FAILURE(StartEngine(local));
        mPreviousVisuals = EModuleVisuals::SetCurrent(&visuals);
        Tick();
        background = Work(600, 400);
    }
    void TearDown() override
    {
        gClick = nullptr;
        gTick = nullptr;
        EModuleVisuals::SetCurrent(mPreviousVisuals);
        StopEngine();
    }

    // One engine tick: the clock moves to the next tick, the module's tick
    // entry runs the idlers, the animations step and the screen is composed.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Wait(1);
    }
    uint32_t Now() const { return TickCount(); }
    // How many pixels of the rect on the work page are not the background.
    int Shown(const CRect16& r)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += Work(x, y) != background ? 1 : 0;
        return n;
    }

    EModuleVisuals visuals;
    EModuleVisuals* mPreviousVisuals = nullptr;
    uint8_t background = 0;
};

} // namespace visualtest
