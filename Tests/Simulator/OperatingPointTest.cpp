// SPDX-License-Identifier: GPL-3.0-or-later
// DC circuits solved through the whole analyzer, one netlist line per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "AnalyzerFixture.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

namespace {

// Solves DC circuits described as netlist text and compares node voltages and branch currents with
// values worked out by hand. Each netlist puts its parts into the fixture's analyzer, Rebuild
// solves the circuit, and the owner's solution counter shows how many results were sent. The table
// cases share one parameterized test, while the tests after it cover value changes, removal,
// grounding, numbering and repeated sending. Readings checked after an edit need another Rebuild
// first.
struct DcCase {
    const char* name;
    const char* netlist;
    const char* expected;
};

// A source that delivers current reads negative: in the series case 10 V over 5k gives 2 mA, so
// I(V1) is -2m and V(b) is 2 mA x 4k = 8 V.
const DcCase kDcCases[] = {
    {"series", "V1 a 0 10; R1 a b 1k; R2 b 0 4k", "V(a)=10 V(b)=8 I(R1)=2m I(R2)=2m I(V1)=-2m"},
    {"parallel", "V1 a 0 6; R1 a 0 2; R2 a 0 3", "I(R1)=3 I(R2)=2 I(V1)=-5"},
    {"series_parallel", "V1 a 0 12; R1 a b 2; R2 b 0 6; R3 b 0 3", "V(b)=6 I(R1)=3 I(R2)=1 I(R3)=2"},
    {"balanced_bridge", "V1 t 0 10; R1 t l 1k; R2 l 0 2k; R3 t r 1k; R4 r 0 2k; R5 l r 500",
     "V(l)=6.666667 V(r)=6.666667 I(R5)=0"},
    // Unbalanced: nodal analysis gives V(l) = 30 / 5.25, V(r) = 2.5 V(l) - 10.
    {"unbalanced_bridge", "V1 t 0 10; R1 t l 1k; R2 l 0 2k; R3 t r 2k; R4 r 0 1k; R5 l r 1k",
     "V(l)=5.714286 V(r)=4.285714 I(R5)=1.428571m"},
    {"current_source", "I1 a 0 2m; R1 a 0 1k", "V(a)=2 I(R1)=2m"},
    {"battery_with_internal_resistance", "V1 p n 1.5; R1 p out 0.5; R2 out n 2.5", "V(out,n)=1.25 I(R2)=0.5"},
    {"two_separate_circuits", "V1 a b 5; R1 a b 10; V2 c d 3; R2 c d 1", "V(a,b)=5 V(c,d)=3 I(R1)=0.5 I(R2)=3"},
    {"floating_part_beside_a_circuit", "V1 a 0 9; R1 a 0 3; R2 x y 10; R3 y z 10", "V(a)=9 V(x,z)=0 I(R2)=0"},
    {"zero_ohm_link", "V1 a 0 5; R1 a b 0; R2 b 0 10", "V(b)=5 I(R2)=0.5"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of DcCase.
// Without it, a failing case would be reported as raw bytes.
void PrintTo(const DcCase& c, std::ostream* os) { *os << c.netlist; }

class DcTable : public AnalyzerTest, public ::testing::WithParamInterface<DcCase> {};

TEST_P(DcTable, SolvesOnRebuild)
{
    const DcCase& c = GetParam();
    testsupport::Netlist net(mAnalyzer, c.netlist);
    mAnalyzer.Rebuild();
    // One rebuild sends exactly one solution, so the count also catches a circuit solved twice or
    // not at all.
    EXPECT_EQ(mOwner.solutions, 1);
    EXPECT_TRUE(mAnalyzer.HasSolution());
    EXPECT_TRUE(net.Check(c.expected, 1e-5));
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Circuits, DcTable, ::testing::ValuesIn(kDcCases),
                         [](const ::testing::TestParamInfo<DcCase>& info) { return std::string(info.param.name); });

TEST_F(AnalyzerTest, ValuesChangedBetweenSolvesTakeEffectAtTheNextRebuild)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k; R2 b 0 1k");
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(b)=5"));
    // The divider becomes 1k over 3k: 10 x 3 / 4 = 7.5 V, and later 4 x 3 / 4 = 3 V.
    net.SetValue("R2", 3000);
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());
    EXPECT_TRUE(net.Check("V(b)=5")); // nothing moves before the rebuild
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(b)=7.5"));
    net.SetValue("V1", 4);
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(a)=4 V(b)=3"));
    EXPECT_EQ(mOwner.solutions, 3);
    // Options changed by hand return to their defaults with every rebuild.
    mAnalyzer.GetCircuitState()->relTol = 0.5;
    // Assigning the option directly does not go through a part, so the rebuild is requested by
    // hand.
    mAnalyzer.SetRebuildNeeded();
    mAnalyzer.Rebuild();
    EXPECT_EQ(mAnalyzer.GetCircuitState()->relTol, 0.01);
}

TEST_F(AnalyzerTest, RemovingAPartRenumbersAndStillSolves)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k; R2 b c 1k; R3 c 0 2k; R4 b 0 1meg");
    mAnalyzer.Rebuild();
    int32_t before = mAnalyzer.GetCircuitState()->equationCount;
    // With the c branch gone, R4 alone loads b: 10 x 1e6 / 1.001e6 = 9.990010 V. Only c's equation
    // disappears, hence one fewer in the count.
    net.Remove("R2");
    net.Remove("R3"); // node c goes with its last connector
    EXPECT_EQ(net.Node("c"), nullptr);
    mAnalyzer.Rebuild();
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before - 1);
    EXPECT_TRUE(net.Check("V(b)=9.990010", 1e-5));
}

TEST_F(AnalyzerTest, EmptyOrTrivialCircuitSendsNothingAndStaysStopped)
{
    mAnalyzer.Rebuild();
    EXPECT_EQ(mOwner.solutions, 0);
    // The request is cleared even though there was nothing to solve.
    EXPECT_FALSE(mAnalyzer.IsRebuildNeeded());
    EXPECT_FALSE(mAnalyzer.IsScheduled());

    // A resistor with both ends on one node leaves no equation.
    testsupport::Netlist net(mAnalyzer, "R1 a a 10");
    mAnalyzer.Rebuild();
    // Number 0 belongs to ground and is included in the count, so 1 means that no unknown is left.
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, 1);
    EXPECT_EQ(mOwner.solutions, 0);
    EXPECT_FALSE(mAnalyzer.IsScheduled());
}

TEST_F(AnalyzerTest, ResistiveCircuitIsResentEveryFourTicksWithoutSolving)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a 0 10");
    mAnalyzer.Rebuild();
    ASSERT_EQ(mOwner.solutions, 1);
    EXPECT_TRUE(mAnalyzer.IsScheduled());
    EXPECT_EQ(mAnalyzer.GetInterval(), 4);
    EXPECT_EQ(mAnalyzer.GetSolutionCount(), 1u);
    auto* resistor = net.As<ResistorModel>("R1");
    EXPECT_DOUBLE_EQ(resistor->GetCurrent(), 0.5);
    EXPECT_DOUBLE_EQ(resistor->GetPower(), 2.5);
    // Integer division gives 4000 / 60 = 66 ms, just short of four ticks (66.67 ms); the added 1
    // gets past the boundary. Three such steps on top of the rebuild's solution make four.
    for (int i = 0; i < 3; ++i)
        Advance(4 * 1000 / 60 + 1); // a little over 4 ticks
    EXPECT_EQ(mOwner.solutions, 4);
    EXPECT_EQ(mAnalyzer.GetSolutionCount(), 4u);
    EXPECT_EQ(mOwner.lastState, mAnalyzer.GetCircuitState());
    EXPECT_TRUE(net.Check("V(a)=5"));
}

TEST_F(AnalyzerTest, EachConnectedPartKeepsExactlyOneGround)
{
    // No node is named 0, so either end of each circuit may become its ground. That is why the
    // checks count grounds and compare voltage differences instead of single node voltages.
    testsupport::Netlist net(mAnalyzer, "V1 a b 5; R1 a b 10; V2 c d 3; R2 c d 1");
    mAnalyzer.Rebuild();
    auto grounds = [&](std::initializer_list<const char*> names) {
        int n = 0;
        for (const char* name : names)
            n += net.Node(name)->IsGround() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(grounds({"a", "b"}), 1);
    EXPECT_EQ(grounds({"c", "d"}), 1);
    // Joining the two circuits leaves one ground for the whole.
    net.Add("R3 b c 100");
    mAnalyzer.Rebuild();
    EXPECT_EQ(grounds({"a", "b", "c", "d"}), 1);
    // R3 is the only link between the two circuits, so no loop closes through it and its current
    // stays zero.
    EXPECT_TRUE(net.Check("V(a,b)=5 V(c,d)=3 I(R3)=0"));
    // Numbers stay dense: every numbered node has a distinct number below the count.
    std::vector<int32_t> numbers;
    for (const char* name : {"a", "b", "c", "d"})
        if (!net.Node(name)->IsGround())
            numbers.push_back(net.Node(name)->GetEquationNumber());
    // Each voltage source adds a branch node with an equation number of its own. Three ungrounded
    // nodes and two branches must give 1 to 5 without gaps, and an equation count of 6 with
    // ground.
    for (auto* source : {net.As<VoltageSourceModel>("V1"), net.As<VoltageSourceModel>("V2")})
        numbers.push_back(source->GetBranchNode()->GetEquationNumber());
    std::sort(numbers.begin(), numbers.end());
    std::vector<int32_t> dense(numbers.size());
    std::iota(dense.begin(), dense.end(), 1);
    EXPECT_EQ(numbers, dense);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, static_cast<int32_t>(numbers.size()) + 1);
}

TEST_F(AnalyzerTest, LinearCircuitTakesThreeLoads)
{
    // Counts the loads of one operating point through a model of its own.
    class CountingResistor : public ResistorModel {
    public:
        using ResistorModel::ResistorModel;
        // Counts the call, then passes it on, so the circuit still solves as with an ordinary
        // resistor.
        void Load(SCircuitState* state) override
        {
            ++loads;
            ResistorModel::Load(state);
        }
        int loads = 0;
    };
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5");
    // Added as a ready-made model because a netlist line would not create the counting class.
    net.AddModel("R1", std::make_unique<CountingResistor>(10.0), {"a", "0"});
    mAnalyzer.Rebuild();
    EXPECT_EQ(net.As<CountingResistor>("R1")->loads, 3);
    // The mode combines analysis bits with an initialization phase, so the phase is masked out
    // before it is compared.
    EXPECT_EQ(mAnalyzer.GetCircuitState()->mode & kModeInitMask, kModeInitFloat);
    EXPECT_TRUE(mAnalyzer.GetCircuitState()->mode & kModeDcOp);
}

} // namespace
