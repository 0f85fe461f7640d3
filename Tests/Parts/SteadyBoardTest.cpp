// SPDX-License-Identifier: GPL-3.0-or-later
// A board whose circuit has come to rest is not stepped in time again until
// it changes: what its parts show stays as on a board stepped at every
// tick. The same board is played twice on the stepped clock, once with the
// analyzer stepping every tick as the lab always did and once holding its
// steady solution, and every tick's readings and part states compared.
#include <gtest/gtest.h>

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
    bool operator==(const Seen&) const = default;
};

std::string Reading(double value, int16_t unit)
{
    CString2 text;
    DescribeQuantity(value, unit, &text);
    return std::string(text.GetChars(), text.GetLength());
}

class SteadyBoard : public partstest::PartCircuits {
protected:
    // A big capacitor charging through 1 ohm and a bulb on one cell, a
    // thermal switch tripping and closing again on its own cell through
    // 10 ohm, and a timer set to 3 s on a third, started once the
    // capacitor has charged; 40 s of ticks from `startMs` on the clock.
    // The timer's and the switch's clocks are sums of tick lengths in
    // seconds: the two plays start at whole seconds of the same binary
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
        Across(cell, capacitor, 1, 2, 1);
        Across(cell, bulb);
        const Source heating = Batteries({1}, 6);
        Across(heating, thermal, 1, 2, 10);
        const Source timed = Batteries({1}, 12);
        Wire(timed.plus, HoleOf(timer, 4));
        Wire(HoleOf(timer, 5), timed.minus);
        board->SolveNow();
        const uint64_t steadyBefore = analyzer->GetSteadyTicks();
        std::vector<Seen> seen;
        const int kTicks = 40 * 60;
        for (int tick = 0; tick < kTicks; ++tick) {
            if (tick == kTicks / 2)
                for (int i = 0; i < 3; ++i)
                    timer->StepUp();
            Step();
            seen.push_back({Reading(capacitor->GetModel().GetVoltage(), kUnitVoltage),
                            Reading(bulb->GetPower(), kUnitPower), bulb->GetRow(), timer->GetShownSeconds(),
                            timer->GetRemaining(), thermal->IsClosed(), thermal->GetHeat()});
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
    // Both within [256 s, 512 s).
    const std::vector<Seen> stepped = Play(false, 260000, &steppedHeld);
    const std::vector<Seen> holding = Play(true, 400000, &held);
    ASSERT_EQ(stepped.size(), holding.size());
    ASSERT_FALSE(stepped.empty());
    EXPECT_EQ(steppedHeld, 0u);
    // The board rests between the thermal switch's trips most of the time.
    EXPECT_GT(held, stepped.size() / 4 / 2);
    for (size_t tick = 0; tick < stepped.size(); ++tick) {
        const Seen& a = stepped[tick];
        const Seen& b = holding[tick];
        ASSERT_TRUE(a == b) << "at tick " << tick << ": capacitor " << a.capacitor << " / " << b.capacitor << ", bulb "
                        << a.bulb << " / " << b.bulb << " row " << a.bulbRow << " / " << b.bulbRow << ", timer "
                        << a.timerShown << " / " << b.timerShown << " (" << a.timerRemaining << " / "
                        << b.timerRemaining << "), thermal " << a.thermalClosed << " / " << b.thermalClosed << " ("
                        << a.thermalHeat << " / " << b.thermalHeat << ")";
    }
    // The timer ran out and the thermal switch tripped on both.
    EXPECT_EQ(stepped.back().timerShown, 0);
    EXPECT_GT(stepped[stepped.size() / 2].timerRemaining, 2.5);
    int trips = 0;
    for (size_t tick = 1; tick < stepped.size(); ++tick)
        trips += stepped[tick - 1].thermalClosed && !stepped[tick].thermalClosed ? 1 : 0;
    EXPECT_GE(trips, 3);
}

} // namespace
