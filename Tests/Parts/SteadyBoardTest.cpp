// SPDX-License-Identifier: GPL-3.0-or-later
// A board whose circuit has come to rest is not stepped in time again until
// it changes: what its parts show stays as on a board stepped at every
// tick. The same board is played twice on the stepped clock, once with the
// analyzer stepping every tick as the lab always did and once holding its
// steady solution, and every tick's readings and part states compared.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "PartCircuits.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/ThermalSwitch.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"

namespace {

namespace code = partrec::code;

// What a child sees of the board at one tick.
struct Seen {
    std::string capacitor; // its voltage as a meter reads it
    std::string bulb;      // its power as a meter reads it
    int16_t bulbRow = 0;
    int16_t timerShown = 0;
    double timerRemaining = 0;
    bool thermalClosed = false;
    double thermalHeat = 0;
    // The engine's composed work page, every 15th tick (0 between).
    uint64_t frame = 0;
    bool operator==(const Seen&) const = default;
};

// The value as a meter shows it: a voltage below the voltmeter's floor,
// smaller than the solver resolves, reads as none.
std::string Reading(double value, int16_t unit)
{
    CString2 text;
    DescribeQuantity(unit == kUnitVoltage && std::fabs(value) < kVoltmeterFloor ? 0.0 : value, unit, &text);
    return std::string(text.GetChars(), text.GetLength());
}

class SteadyBoard : public partstest::PartCircuits {
protected:
    uint64_t FrameHash()
    {
        const COffScreen& page = display.GetWorkPage();
        uint64_t hash = 1469598103934665603ull;
        const uint8_t* bits = page.GetBits();
        for (int32_t i = 0; bits && i < page.GetBitsSize(); ++i)
            hash = (hash ^ bits[i]) * 1099511628211ull;
        return hash;
    }

    // On one cell a bulb, and a big capacitor with 10 ohm across it that
    // charges through 1 ohm and a timer's contact; on a second cell a
    // thermal switch through 10 ohm, tripping and closing again; the
    // timer's drive on a third. The timer is set to 3 s a quarter of the
    // way through, so the capacitor charges, rests, then discharges once
    // the time is up and rests again. 120 s of ticks from `startMs` on the
    // clock. The timer's and the switch's clocks are sums of tick lengths
    // in seconds: the two plays start at whole seconds of the same binary
    // order of magnitude, so those sums round alike and the switch meets
    // its thresholds at the same ticks.
    std::vector<Seen> Play(bool held, uint64_t startMs, uint64_t* steadyTicks)
    {
        EXPECT_LT(clock.Milliseconds(), startMs);
        clock.Advance(startMs - clock.Milliseconds());
        app.Tick();
        CircuitAnalyzer* analyzer = board->GetAnalyzer();
        analyzer->SetSteadyTicksSkipped(held);
        auto* capacitor = Place<Capacitor>(code::kCAP, 1, {4, 4});
        auto* bulb = Place<LightBulb>(code::kLIT, 1, {4, 12});
        auto* thermal = Place<ThermalSwitch>(code::kTHR, 1, {10, 4});
        auto* timer = Place<TimerSwitch>(code::kTIM, 1, {10, 12});
        EXPECT_TRUE(capacitor && bulb && thermal && timer);
        if (!(capacitor && bulb && thermal && timer))
            return {};
        const Source cell = Batteries({1}, 0);
        Across(cell, bulb);
        Wire(cell.plus, HoleOf(timer, 3));
        Wire(HoleOf(timer, 2), HoleOf(capacitor, 1), 1);
        Wire(HoleOf(capacitor, 2), cell.minus);
        Wire(HoleOf(capacitor, 1), HoleOf(capacitor, 2), 10);
        const Source heating = Batteries({1}, 6);
        Across(heating, thermal, 1, 2, 10);
        const Source timed = Batteries({1}, 12);
        Wire(timed.plus, HoleOf(timer, 4));
        Wire(HoleOf(timer, 5), timed.minus);
        board->SolveNow();
        const uint64_t steadyBefore = analyzer->GetSteadyTicks();
        std::vector<Seen> seen;
        const int kTicks = 120 * 60;
        for (int tick = 0; tick < kTicks; ++tick) {
            if (tick == kTicks / 4)
                for (int i = 0; i < 3; ++i)
                    timer->StepUp();
            Step();
            seen.push_back({Reading(capacitor->GetModel().GetVoltage(), kUnitVoltage),
                            Reading(bulb->GetPower(), kUnitPower), bulb->GetRow(), timer->GetShownSeconds(),
                            timer->GetRemaining(), thermal->IsClosed(), thermal->GetHeat(),
                            tick % 15 == 0 ? FrameHash() : 0});
        }
        *steadyTicks = analyzer->GetSteadyTicks() - steadyBefore;
        wires.clear();
        for (CircuitBinPart* part : owned)
            delete part;
        owned.clear();
        board->SolveNow();
        return seen;
    }
};

TEST_F(SteadyBoard, AHeldBoardShowsTickForTickWhatASteppedOneShows)
{
    uint64_t steppedHeld = 0;
    uint64_t held = 0;
    // Both within [512 s, 1024 s).
    const std::vector<Seen> stepped = Play(false, 520000, &steppedHeld);
    const std::vector<Seen> holding = Play(true, 700000, &held);
    ASSERT_EQ(stepped.size(), holding.size());
    ASSERT_FALSE(stepped.empty());
    EXPECT_EQ(steppedHeld, 0u);
    // The board rests for much of the time between the thermal switch's
    // trips (a solution every 4 ticks).
    EXPECT_GT(held, stepped.size() / 4 / 3);
    for (size_t tick = 0; tick < stepped.size(); ++tick) {
        const Seen& a = stepped[tick];
        const Seen& b = holding[tick];
        ASSERT_TRUE(a == b) << "at tick " << tick << ": capacitor " << a.capacitor << " / " << b.capacitor << ", bulb "
                        << a.bulb << " / " << b.bulb << " row " << a.bulbRow << " / " << b.bulbRow << ", timer "
                        << a.timerShown << " / " << b.timerShown << " (" << a.timerRemaining << " / "
                        << b.timerRemaining << "), thermal " << a.thermalClosed << " / " << b.thermalClosed << " ("
                        << a.thermalHeat << " / " << b.thermalHeat << "), frame " << a.frame << " / " << b.frame;
    }
    // The capacitor charged while the timer ran and was empty again by the
    // end; the thermal switch tripped again and again.
    EXPECT_EQ(stepped.back().timerShown, 0);
    EXPECT_GT(stepped[stepped.size() / 4 + 1].timerRemaining, 2.5);
    EXPECT_EQ(stepped[stepped.size() / 4 + 150].capacitor, "1.24 Volts");
    EXPECT_EQ(stepped.back().capacitor, Reading(0, kUnitVoltage));
    int trips = 0;
    for (size_t tick = 1; tick < stepped.size(); ++tick)
        trips += stepped[tick - 1].thermalClosed && !stepped[tick].thermalClosed ? 1 : 0;
    EXPECT_GE(trips, 3);
    // The frames showed the changes.
    int frames = 0;
    for (size_t tick = 15; tick < stepped.size(); tick += 15)
        frames += stepped[tick].frame != stepped[tick - 15].frame ? 1 : 0;
    EXPECT_GE(frames, 3);
}

} // namespace
