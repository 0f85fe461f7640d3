// SPDX-License-Identifier: GPL-3.0-or-later
// The meters in the whole program: the free-build lab as it starts, a
// circuit on its board, and the meters' tips and gauges carried from their
// wells to the circuit by a scripted pointer, as a child's hand would. The
// read-outs then show what the simulator solved, on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Platform/KeyboardState.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/ResistivePart.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/ResistanceGauge.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"
#include "Visual/Base/EIdler.h"
#include "Visual/EGraphicText.h"
#include "WholeProgram.h"

namespace {

struct SPointerStep {
    CPoint16 at;
    bool down;
};

// The child's hand: one step of the pointer at every tick of the lab, the
// drag loops' ticks included.
class Hand : public EIdler {
public:
    Hand() : EIdler(nullptr) { Start(1, static_cast<int32_t>(TickCount())); }
    int16_t Tick() override
    {
        if (!steps.empty()) {
            const SPointerStep step = steps.front();
            steps.pop_front();
            platform::SetMousePosition(step.at.x, step.at.y);
            platform::SetKeyDown(platform::kVkLButton, step.down);
        }
        return 0;
    }
    std::deque<SPointerStep> steps;
};

class LabMeterProgram : public wintest::WholeProgram {
protected:
    void SetUp() override
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        // Until the board has slid in.
        for (int i = 0; i < 400 && !(Board() && Board()->IsOpen()); ++i)
            Wait(1);
        ASSERT_NE(Board(), nullptr);
        ASSERT_NE(CircuitMultiTester::GetInstance(), nullptr);
        hand = std::make_unique<Hand>();
    }
    void TearDown() override
    {
        hand.reset();
        wintest::WholeProgram::TearDown();
    }

    static CircuitBoard* Board()
    {
        CircuitBuilder* builder = CircuitBuilder::GetInstance();
        return builder ? builder->GetCurrentBoardOrNull() : nullptr;
    }
    static CircuitDataAcquirerInventory* Channel(int16_t c) { return CircuitMultiTester::GetInstance()->GetChannel(c); }

    // A shipped part with its first leg on the hole.
    CircuitBinPart* Place(const partrec::SInventoryEntry& kind, CircuitBoardPosition hole)
    {
        supplies.emplace_back(CreateSupply(kind, 0));
        if (!supplies.back())
            return nullptr;
        const partrec::SConnectorEntry& leg = supplies.back()->GetAppearance().connectors.front();
        CircuitBinPart* part = supplies.back()->CreatePartAt(
            Board()->GetLayer(kBoardLayerParts), Board()->HoleToPoint(hole) - CPoint16(leg.x, leg.y), 0);
        if (!part->PrepareDrop(Board()) || !part->SetOnBoard(1)) {
            delete part;
            return nullptr;
        }
        return part;
    }
    // A wire of the lab between two holes.
    void Join(CircuitBoardPosition a, CircuitBoardPosition b)
    {
        EXPECT_NE(Board()->GetWireLayout()->CreateWire(a, b, 0, 0, kNotSelected), nullptr);
        Board()->SolveNow();
    }
    static std::vector<CircuitBoardPosition> Legs(CircuitPart* part)
    {
        std::vector<CircuitBoardPosition> holes;
        for (Connector* leg : part->ConnectorList())
            holes.push_back(leg->GetHolePosition());
        return holes;
    }

    // The pointer presses on the part where it waits, carries it so that
    // its first leg comes over the hole, and lets go; then the lab runs on.
    void Carry(CircuitBoardPart* part, CircuitBoardPosition hole)
    {
        const CPoint16 grab = part->GetLocation() + CPoint16(part->GetCellWidth() / 2, part->GetCellHeight() / 2);
        const CPoint16 delta = Board()->HoleToPoint(hole) - part->FirstConnector()->GetBoardPoint();
        const CPoint16 to = grab + delta;
        const CPoint16 half(static_cast<int16_t>(grab.x + delta.x / 2), static_cast<int16_t>(grab.y + delta.y / 2));
        hand->steps = {{half, true}, {half, true}, {to, true}, {to, true}, {to, true}, {to, false}};
        platform::SetMousePosition(grab.x, grab.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        engine.SafeMouseDownAt(grab);
        platform::SetKeyDown(platform::kVkLButton, false);
        Wait(12);
    }

    std::string Readout(int16_t channel, int32_t index)
    {
        EGraphicText* text = Channel(channel)->GetReadout(index);
        return std::string(text->GetText().GetChars(), static_cast<size_t>(text->GetText().GetLength()));
    }
    // The pixels of the read-out's window in its colour.
    int InkPixels(int16_t channel, int32_t index)
    {
        auto* display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        if (!display)
            return 0;
        const CPoint16 at = CircuitDataAcquirerInventory::ReadoutPoint(channel, static_cast<int16_t>(index));
        const auto ink =
            static_cast<uint8_t>(ColorToPaletteIndex(Channel(channel)->GetAcquirer(index)->GetReadoutColour()));
        int count = 0;
        for (int y = at.y; y < at.y + kMeterReadoutHeight; ++y)
            for (int x = at.x; x < at.x + kMeterReadoutWidth; ++x)
                count += display->GetWorkPage().GetPixelXY(x, y) == ink ? 1 : 0;
        return count;
    }
    static std::string Expected(double value, int16_t unit)
    {
        CString2 text;
        CircuitDataAcquirerInventory::DescribeReading(kReadingValue, value, unit, &text);
        return std::string(text.GetChars(), static_cast<size_t>(text.GetLength()));
    }

    std::unique_ptr<Hand> hand;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
};

} // namespace

// A cell wired to a bulb that it lights; the voltmeter's tips carried to
// the bulb's legs.
TEST_F(LabMeterProgram, TheVoltmeterOnALitBulbShowsTheSolvedVoltage)
{
    CircuitBinPart* cell = Place({partrec::code::kBTY, 1, 1}, {4, 6});
    CircuitBinPart* bulb = Place({partrec::code::kLIT, 1, 1}, {10, 6});
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(bulb, nullptr);
    Join(Legs(cell)[0], Legs(bulb)[0]);
    Join(Legs(cell)[1], Legs(bulb)[1]);
    Board()->SolveNow();

    auto* volts = dynamic_cast<VoltageDropAcquirer*>(Channel(0)->GetAcquirer(0));
    ASSERT_NE(volts, nullptr);
    EXPECT_EQ(Readout(0, 0), "");
    Carry(volts->GetRedTip(), Legs(bulb)[0]);
    EXPECT_TRUE(volts->GetRedTip()->IsOnBoard());
    EXPECT_EQ(Readout(0, 0), "") << "one tip is no reading";
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 0);
    Carry(volts->GetBlackTip(), Legs(bulb)[1]);
    ASSERT_TRUE(volts->GetBlackTip()->IsOnBoard());

    auto* bulbPart = static_cast<ResistivePart*>(bulb);
    EXPECT_GT(bulb->GetRow(), 0) << "the bulb is lit";
    const double drop = bulbPart->GetVoltage();
    EXPECT_GT(std::fabs(drop), 1.0);
    EXPECT_EQ(Readout(0, 0), Expected(std::fabs(drop), kUnitVoltage));
    char digits[16];
    std::snprintf(digits, sizeof digits, "%.3g", std::fabs(drop));
    EXPECT_EQ(Readout(0, 0).rfind(digits, 0), 0u) << "three digits of the solution";
    EXPECT_GT(InkPixels(0, 0), 20) << "the read-out is drawn";
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 1) << "the channel moved on to the ammeter";

    delete bulb;
    delete cell;
}

// The ammeter in series with the bulb reads the bulb's current.
TEST_F(LabMeterProgram, TheAmmeterInSeriesShowsTheCurrent)
{
    CircuitBinPart* cell = Place({partrec::code::kBTY, 1, 1}, {4, 6});
    CircuitBinPart* bulb = Place({partrec::code::kLIT, 1, 1}, {10, 6});
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(bulb, nullptr);
    const CircuitBoardPosition in{14, 6};
    const CircuitBoardPosition out{14, 8};
    Join(Legs(cell)[0], in);
    Join(out, Legs(bulb)[0]);
    Join(Legs(bulb)[1], Legs(cell)[1]);

    // Channel 1 starts on its ammeter.
    auto* amperes = dynamic_cast<CurrentAcquirer*>(Channel(1)->GetAcquirer(0));
    ASSERT_NE(amperes, nullptr);
    Carry(amperes->GetGauge(), in);
    ASSERT_TRUE(amperes->GetGauge()->IsOnBoard());
    const double current = std::fabs(static_cast<ResistivePart*>(bulb)->GetModel().GetCurrent());
    EXPECT_GT(current, 0.01);
    EXPECT_EQ(Readout(1, 0), Expected(current, kUnitCurrent));
    EXPECT_GT(InkPixels(1, 0), 20);
    EXPECT_NE(amperes->GetGauge()->GetRow(), kNeedleAtRest);

    delete bulb;
    delete cell;
}

// The ohmmeter across a lone resistor reads its value.
TEST_F(LabMeterProgram, TheOhmmeterAcrossALoneResistorShowsItsValue)
{
    CircuitBinPart* resistor = Place({partrec::code::kRES, 2, 1}, {6, 10});
    ASSERT_NE(resistor, nullptr);
    const CircuitBoardPosition a{12, 10};
    const CircuitBoardPosition b{12, 12};
    Join(Legs(resistor)[0], a);
    Join(Legs(resistor)[1], b);
    // Channel 2 starts on its ohmmeter.
    auto* ohms = dynamic_cast<ResistanceAcquirer*>(Channel(2)->GetAcquirer(0));
    ASSERT_NE(ohms, nullptr);
    Carry(ohms->GetGauge(), a);
    ASSERT_TRUE(ohms->GetGauge()->IsOnBoard());
    const double value = static_cast<ResistivePart*>(resistor)->GetModel().GetResistance();
    double read = 0;
    int16_t unit = 0;
    ASSERT_EQ(ohms->GetReading(&read, &unit), kReadingValue);
    EXPECT_NEAR(read, value, value * 0.01);
    EXPECT_EQ(Readout(2, 0), "47 Ohms");
    EXPECT_GT(InkPixels(2, 0), 20);

    delete resistor;
}
