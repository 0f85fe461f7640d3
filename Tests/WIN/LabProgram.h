// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab in the whole program on the dummy drivers, with a stepped clock
// whose every new tick moves a scripted pointer on: the board open and its
// tools alive, parts put straight on its holes, and presses and wire drags
// carried through the program as a child's hand would.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Support/ScriptedClock.h"
#include "Support/TestBoard.h"
#include "WholeProgram.h"

namespace wintest {

using testsupport::ScriptedClock;
using testsupport::ScriptStep;

class LabProgram : public WholeProgram {
protected:
    using Hole = CircuitBoardPosition;

    void SetUp() override
    {
        SetPartSoundRecorder([this](int16_t id) { sounds.push_back(id); });
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
        // The board slides in; the tools come alive once it is open.
        for (int i = 0; i < 600 && !(CircuitBuilder::GetInstance() && CircuitBuilder::GetInstance()->AreToolsEnabled());
             ++i)
            Tick();
        builder = CircuitBuilder::GetInstance();
        ASSERT_NE(builder, nullptr);
        ASSERT_TRUE(builder->AreToolsEnabled());
        board = builder->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
        wires = board->GetWireLayout();
    }
    void TearDown() override
    {
        extra.reset();
        SetPartSoundRecorder(nullptr);
        platform::SetKeyDown(platform::kVkLButton, false);
        WholeProgram::TearDown();
    }

    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            clock.Advance(17);
            engine.SafeTick();
        }
    }
    // A part of the kind on the board, its first leg in the hole.
    CircuitBinPart* Place(int32_t code, int16_t variant, Hole hole)
    {
        supplies.emplace_back(CreateSupply({code, variant, 1}, 0));
        CircuitPartSupply* supply = supplies.back().get();
        if (!supply)
            return nullptr;
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        CircuitBinPart* part = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                    board->HoleToPoint(hole) - CPoint16(leg.x, leg.y), 0);
        if (!part->PrepareDrop(board) || !part->SetOnBoard(1))
            return nullptr;
        return part;
    }
    static Hole HoleOf(CircuitPart* part, int16_t terminal)
    {
        for (Connector* leg : part->ConnectorList())
            if (leg->GetTerminalIndex() == terminal)
                return leg->GetHolePosition();
        return kNoPosition;
    }
    // A press at the point, handed to the program as its click, that the
    // script then carries through the points and lets go at the last.
    void Press(CPoint16 at, std::vector<CPoint16> through, int16_t modifiers = 0)
    {
        script.steps.clear();
        for (CPoint16 p : through)
            for (int i = 0; i < 3; ++i)
                script.steps.push_back({p, true});
        if (!through.empty())
            script.steps.push_back({through.back(), false});
        else
            script.steps.push_back({at, false});
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        if (modifiers & kModifierControl)
            platform::SetKeyDown(platform::kVkControl, true);
        engine.SafeMouseDownAt(at);
        platform::SetKeyDown(platform::kVkControl, false);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
    }
    void DragWire(Hole from, Hole to)
    {
        const CPoint16 a = board->HoleToPoint(from);
        const CPoint16 b = board->HoleToPoint(to);
        Press(a, {a + CPoint16(5, 5), CPoint16((a.x + b.x) / 2, (a.y + b.y) / 2), b});
    }
    bool WirePixelAt(CPoint16 p)
    {
        const uint8_t index = display->GetWorkPage().GetPixelXY(p.x, p.y);
        return index >= 26 && index <= 31;
    }

    // Pixels of the ramp's six shades along the row of a horizontal run.
    int CountAlong(Hole from, Hole to, uint8_t firstShade)
    {
        const CPoint16 a = board->HoleToPoint(from);
        const CPoint16 b = board->HoleToPoint(to);
        int count = 0;
        for (int16_t x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x) {
            const uint8_t index = display->GetWorkPage().GetPixelXY(x, a.y);
            count += index >= firstShade && index < firstShade + 6 ? 1 : 0;
        }
        return count;
    }

    ScriptedClock script{clock};
    platform::ScopedClock scripted{script};
    CDisplayEngine* display = nullptr;
    CircuitBuilder* builder = nullptr;
    CircuitBoard* board = nullptr;
    CircuitWireLayout* wires = nullptr;
    std::vector<int16_t> sounds;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
    std::unique_ptr<testsupport::TestResistorPart> extra;
};

} // namespace wintest
