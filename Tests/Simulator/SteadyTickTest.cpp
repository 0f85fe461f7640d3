// SPDX-License-Identifier: GPL-3.0-or-later
// A transient that has come to rest is delivered again without stepping.
// Each circuit is built twice, on an analyzer that holds its steady state
// and on one that steps every tick as the lab always did, both ticked on
// the same clock: until the first holds, the two agree bit for bit; after,
// the held solution stays within what the solver resolves of the stepping
// one; a change after a held stretch is solved at the next tick as the
// stepping analyzer solves it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalyzerFixture.h"
#include "ModelRecords.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

namespace {

constexpr uint32_t kTickMs = 67; // 4 engine ticks of 1/60 s

// What the solver resolves of a node voltage, and the share of itself a
// value may move by within the iteration's noise in the circuits below.
constexpr double kVoltageResolution = kSolverVoltageTolerance;
constexpr double kRelativeNoise = 1e-6;

struct Circuit {
    const char* name;
    const char* netlist;
    // The reactive and junction models, added after the netlist.
    std::function<void(testsupport::Netlist&)> addModels;
    std::vector<const char*> nodes;
};

const std::vector<Circuit>& Circuits()
{
    static const std::vector<Circuit> circuits = {
        {"RC charging", "V1 a 0 5; R1 a b 1k; R2 b 0 2k",
         [](testsupport::Netlist& net) { net.AddModel("C1", records::Capacitor(470e-6), {"b", "0"}); },
         {"a", "b"}},
        {"RL rising", "V1 a 0 5; R1 a b 10",
         [](testsupport::Netlist& net) { net.AddModel("L1", records::Inductor(1), {"b", "0"}); },
         {"a", "b"}},
        {"series RLC ringing", "V1 a 0 5; R1 a b 2; R2 c 0 100k",
         [](testsupport::Netlist& net) {
             net.AddModel("L1", records::Inductor(0.5), {"b", "c"});
             net.AddModel("C1", records::Capacitor(1000e-6), {"c", "0"});
         },
         {"a", "b", "c"}},
        {"diode and resistor", "V1 a 0 5; R1 a b 1k",
         [](testsupport::Netlist& net) { net.AddModel("D1", records::Diode(), {"b", "0"}); }, {"a", "b"}},
        {"diode charging a capacitor", "V1 a 0 5; R1 a b 100; R2 c 0 10k",
         [](testsupport::Netlist& net) {
             net.AddModel("D1", records::Diode(), {"b", "c"});
             net.AddModel("C1", records::Capacitor(100e-6), {"c", "0"});
         },
         {"a", "b", "c"}},
        {"JFET switch", "V1 a 0 5; R1 a d 1k; V2 g 0 -0.5",
         [](testsupport::Netlist& net) { net.AddModel("J1", records::Jfet(), {"d", "g", "0"}); }, {"a", "d", "g"}},
    };
    return circuits;
}

class SteadyTickTest : public AnalyzerTest {
protected:
    SteadyTickTest() { mStepping.SetSteadyTicksSkipped(false); }

    // The circuit on both analyzers, rebuilt.
    void Build(const Circuit& circuit)
    {
        mHeld = std::make_unique<testsupport::Netlist>(mAnalyzer, circuit.netlist);
        mStepped = std::make_unique<testsupport::Netlist>(mStepping, circuit.netlist);
        circuit.addModels(*mHeld);
        circuit.addModels(*mStepped);
        mAnalyzer.Rebuild();
        mStepping.Rebuild();
    }
    ~SteadyTickTest() override
    {
        mHeld.reset();
        mStepped.reset();
    }

    // Every node of the circuit against node "0" on both, bit for bit.
    ::testing::AssertionResult Identical(const Circuit& circuit) const
    {
        for (const char* node : circuit.nodes) {
            const double held = mHeld->V(node, "0");
            const double stepped = mStepped->V(node, "0");
            if (held != stepped)
                return ::testing::AssertionFailure()
                       << "V(" << node << ") " << held << " against " << stepped << ", apart by " << held - stepped;
        }
        return ::testing::AssertionSuccess();
    }
    ::testing::AssertionResult Close(const Circuit& circuit) const
    {
        for (const char* node : circuit.nodes) {
            const double held = mHeld->V(node, "0");
            const double stepped = mStepped->V(node, "0");
            if (!(std::fabs(held - stepped) <= kVoltageResolution + kRelativeNoise * std::fabs(stepped)))
                return ::testing::AssertionFailure()
                       << "V(" << node << ") " << held << " against " << stepped << ", apart by " << held - stepped;
        }
        return ::testing::AssertionSuccess();
    }

    testsupport::SolutionRecorder mSteppingOwner;
    CircuitAnalyzer mStepping{&mSteppingOwner};
    std::unique_ptr<testsupport::Netlist> mHeld;
    std::unique_ptr<testsupport::Netlist> mStepped;
};

TEST_F(SteadyTickTest, ATransientIsSteppedPointForPointUntilItRestsAndThenHeldWhereTheSteppingStays)
{
    for (const Circuit& circuit : Circuits()) {
        SCOPED_TRACE(circuit.name);
        Build(circuit);
        const uint64_t heldBefore = mAnalyzer.GetSteadyTicks();
        int movingTicks = 0;
        for (int tick = 0; tick < 900; ++tick) { // a minute
            Advance(kTickMs);
            ASSERT_EQ(mAnalyzer.GetSolutionCount(), mStepping.GetSolutionCount()) << "at tick " << tick;
            if (!mAnalyzer.IsSteady()) {
                ++movingTicks;
                ASSERT_TRUE(Identical(circuit)) << "at tick " << tick;
            } else {
                ASSERT_TRUE(Close(circuit)) << "at tick " << tick;
            }
        }
        EXPECT_TRUE(mAnalyzer.IsSteady());
        EXPECT_GT(mAnalyzer.GetSteadyTicks() - heldBefore, 600u) << "moving for " << movingTicks << " ticks";
        EXPECT_FALSE(mStepping.IsSteady());
        EXPECT_EQ(mStepping.GetSteadyTicks(), 0u);
    }
}

struct Change {
    const char* name;
    std::function<void(testsupport::Netlist&)> apply;
};

TEST_F(SteadyTickTest, AChangeAfterAHeldStretchIsSolvedAtTheNextTickAsBySteppingAndSteppedUntilItRestsAgain)
{
    const Circuit& rc = Circuits()[0];
    const std::vector<Change> changes = {
        {"a resistor's value", [](testsupport::Netlist& net) { net.SetValue("R2", 500); }},
        {"a part added", [](testsupport::Netlist& net) { net.Add("R3 b 0 100"); }},
        {"a part taken out", [](testsupport::Netlist& net) { net.Remove("R2"); }},
        {"the battery replaced", [](testsupport::Netlist& net) { net.SetValue("V1", 9); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        Build(rc);
        int ticks = 0;
        while (!(mAnalyzer.IsSteady() && mAnalyzer.GetSteadyTicks() > 0) && ticks++ < 900)
            Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.IsSteady());
        for (int i = 0; i < 150; ++i) // ten seconds held
            Advance(kTickMs);
        const double before = mHeld->V("b", "0");
        const uint32_t solutions = mAnalyzer.GetSolutionCount();
        change.apply(*mHeld);
        change.apply(*mStepped);
        EXPECT_FALSE(mAnalyzer.IsSteady());
        Advance(kTickMs);
        EXPECT_EQ(mAnalyzer.GetSolutionCount(), solutions + 1);
        EXPECT_EQ(mAnalyzer.GetSolutionCount(), mStepping.GetSolutionCount());
        EXPECT_NE(mHeld->V("b", "0"), before);
        EXPECT_TRUE(Close(rc));
        // The new transient is stepped again, tick by tick, until it rests.
        const uint64_t held = mAnalyzer.GetSteadyTicks();
        for (int i = 0; i < 5; ++i) {
            const double last = mHeld->V("b", "0");
            Advance(kTickMs);
            EXPECT_NE(mHeld->V("b", "0"), last) << "tick " << i << " after the change";
            EXPECT_TRUE(Close(rc)) << "tick " << i << " after the change";
        }
        EXPECT_EQ(mAnalyzer.GetSteadyTicks(), held);
        for (int i = 0; i < 600; ++i) {
            Advance(kTickMs);
            ASSERT_TRUE(Close(rc)) << "tick " << i << " after the change";
        }
        EXPECT_TRUE(mAnalyzer.IsSteady());
        EXPECT_GT(mAnalyzer.GetSteadyTicks(), held);
    }
}

TEST_F(SteadyTickTest, AnOverloadOnAHeldCircuitBreaksItsPartAfterTheSameDelay)
{
    // A held solution is still accepted by every model at every tick, with
    // the wall clock of the tick: the overloaded fuse keeps its time.
    const Circuit fused{"fused RC", "V1 a 0 5; R1 a b 10 fuse 0.1 3; R2 b 0 10",
                        [](testsupport::Netlist& net) { net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"}); },
                        {"a", "b"}};
    Build(fused);
    auto* fuse = mHeld->As<ResistorModel>("R1");
    auto* steppedFuse = mStepped->As<ResistorModel>("R1");
    int ticks = 0;
    while (!fuse->IsBroken() && ticks < 900) {
        Advance(kTickMs);
        ++ticks;
        ASSERT_EQ(fuse->IsBroken(), steppedFuse->IsBroken()) << "at tick " << ticks;
    }
    EXPECT_TRUE(fuse->IsBroken());
    EXPECT_GT(mAnalyzer.GetSteadyTicks(), 0u) << "the circuit was never held before the fuse broke";
    EXPECT_NEAR(ticks * kTickMs / 1000.0, 3.0, 0.1);
}

} // namespace
