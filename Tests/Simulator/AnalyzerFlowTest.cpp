// SPDX-License-Identifier: GPL-3.0-or-later
// The analyzer's calling order: rebuild passes, ticks, breaking models,
// re-entrant rebuilds, failed analyses and teardown.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AnalyzerFixture.h"
#include "TwoTerminalTestModel.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

// A conductance between two terminals that, once unsettled, changes its
// value on every load, so the Newton iteration can never agree with itself.
class RestlessConductance : public TwoTerminalTestModel {
public:
    explicit RestlessConductance(int16_t reactive = 0) : TwoTerminalTestModel(reactive) {}
    void Load(SCircuitState*) override
    {
        ++loads;
        StampConductance(restless && (loads % 2) ? 100.0 : 1.0);
    }
    bool restless = false;
    int loads = 0;
};

constexpr uint32_t kFourTicksMs = 4 * 1000 / 60 + 1;

TEST_F(AnalyzerTest, FuseBreaksAfterItsDelayAndOnlyTheRebuildAfterTheBreakReports)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 2; RF a 0 1 fuse 1 0.5");
    auto* fuse = net.As<ResistorModel>("RF");
    std::vector<int16_t> brokenAtSolution;
    mOwner.onSolution = [&] { brokenAtSolution.push_back(fuse->IsBroken()); };

    mAnalyzer.Rebuild(); // 2 A from t = 1.0 s
    Advance(300);        // 0.3 s overloaded
    EXPECT_FALSE(fuse->IsBroken());

    // 0.9 A for one solution restarts the count.
    net.SetValue("V1", 0.9);
    mAnalyzer.Rebuild();
    net.SetValue("V1", 2);
    mAnalyzer.Rebuild(); // overloaded again from t = 1.3 s
    Advance(400);        // 0.4 s
    EXPECT_FALSE(fuse->IsBroken());
    int before = mOwner.solutions;

    Advance(200); // 0.6 s: breaks in this tick, which reports nothing and finishes
    EXPECT_TRUE(fuse->IsBroken());
    EXPECT_FALSE(fuse->IsAttached());
    EXPECT_EQ(fuse->GetAttachedCount(), 0);
    // The tick finished, so the idle list ran the rebuild, which reported once.
    EXPECT_EQ(mOwner.solutions, before + 1);
    ASSERT_FALSE(brokenAtSolution.empty());
    EXPECT_EQ(brokenAtSolution.back(), 1);
    for (size_t i = 0; i + 1 < brokenAtSolution.size(); ++i)
        EXPECT_EQ(brokenAtSolution[i], 0);
    EXPECT_TRUE(mAnalyzer.IsScheduled());
}

TEST_F(AnalyzerTest, ModelBrokenDuringRebuildIsReportedOnlyAfterTheSecondPass)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; RF a b 1 fuse 1 0; R2 b 0 1; R3 a 0 10");
    auto* fuse = net.As<ResistorModel>("RF");
    mAnalyzer.Rebuild(); // first overloaded solution: the count starts
    ASSERT_EQ(mOwner.solutions, 1);
    ASSERT_FALSE(fuse->IsBroken());

    int reports = 0;
    mOwner.onSolution = [&] {
        ++reports;
        EXPECT_TRUE(fuse->IsBroken());
    };
    net.SetValue("R3", 20);
    mAnalyzer.Rebuild(); // breaks in the first pass, reports from the second
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(net.Check("I(R3)=0.25 I(R2)=0"));
}

TEST_F(AnalyzerTest, RebuildAskedFromTheSolutionHandlerIsDeferredNotNested)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 10; R2 b 0 10");
    bool changeOnce = true;
    mOwner.onSolution = [&] {
        if (changeOnce) {
            changeOnce = false;
            net.SetValue("R2", 30);
            mAnalyzer.Rebuild();
        }
    };
    mAnalyzer.Rebuild();
    EXPECT_EQ(mOwner.maxDepth, 1);
    EXPECT_EQ(mOwner.solutions, 2);
    EXPECT_TRUE(net.Check("V(b)=7.5"));
    EXPECT_FALSE(mAnalyzer.IsRebuildNeeded());
}

TEST_F(AnalyzerTest, CircuitChangedOnEverySolutionCannotHoldTheProgram)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a 0 10");
    double r = 10;
    mOwner.onSolution = [&] { net.SetValue("R1", r += 1); };
    mAnalyzer.Rebuild();
    EXPECT_EQ(mOwner.solutions, CircuitAnalyzer::kMaxRebuildPasses);
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());
    EXPECT_TRUE(mAnalyzer.IsScheduled()); // carries on from the next tick
    mOwner.onSolution = nullptr;
    Advance(kFourTicksMs);
    EXPECT_FALSE(mAnalyzer.IsRebuildNeeded());
    EXPECT_EQ(mOwner.solutions, CircuitAnalyzer::kMaxRebuildPasses + 1);
}

TEST_F(AnalyzerTest, NonConvergingCircuitReturnsWithinTheBoundAndKeepsTheLastValues)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1");
    net.AddModel("X1", std::make_unique<RestlessConductance>(), {"b", "0"});
    auto* restless = net.As<RestlessConductance>("X1");
    mAnalyzer.Rebuild();
    ASSERT_TRUE(net.Check("V(b)=5"));
    ASSERT_EQ(mOwner.solutions, 1);

    restless->restless = true;
    restless->loads = 0;
    mAnalyzer.SetRebuildNeeded();
    mAnalyzer.Rebuild();
    EXPECT_EQ(restless->loads, 50);
    EXPECT_EQ(mAnalyzer.GetLastAnalysisResult(), kAnalysisNoConvergence);
    EXPECT_FALSE(mAnalyzer.HasSolution());
    EXPECT_EQ(mOwner.solutions, 1);
    EXPECT_TRUE(net.Check("V(b)=5"));
    Advance(kFourTicksMs); // ticks deliver nothing without a solution
    EXPECT_EQ(mOwner.solutions, 1);

    restless->restless = false;
    net.SetValue("R1", 3);
    Advance(kFourTicksMs); // the tick finishes, the rebuild solves again
    EXPECT_TRUE(mAnalyzer.HasSolution());
    EXPECT_EQ(mOwner.solutions, 2);
    EXPECT_TRUE(net.Check("V(b)=2.5"));
}

// A time point's iteration that never settles is given up after its own
// limit's loads, not one more or fewer.
TEST_F(AnalyzerTest, TimePointIterationStopsAtItsOwnLimit)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1");
    net.AddModel("X1", std::make_unique<RestlessConductance>(1), {"b", "0"});
    auto* restless = net.As<RestlessConductance>("X1");
    restless->restless = true;
    mAnalyzer.Rebuild(); // the transient start gives up within its bounds
    EXPECT_FALSE(mAnalyzer.HasSolution());
    EXPECT_EQ(mOwner.solutions, 0);

    SCircuitState* state = mAnalyzer.GetCircuitState();
    state->mode = kModeTransient | kModeInitPredict;
    restless->loads = 0;
    EXPECT_EQ(mAnalyzer.NewtonIterate(state->transientIterationLimit), kAnalysisNoConvergence);
    EXPECT_EQ(restless->loads, state->transientIterationLimit);
}

// Three unknowns of its own (branch-current nodes, so no ground rule is
// involved) whose equations change from the third load on, always with the
// same solution x = (1, -2, 0.5). The first matrix is tridiagonal and
// diagonally dominant, so its pivots are taken in order down the diagonal;
// the second is regular but, in that order, eliminating the first unknown
// leaves exactly 0 in the second pivot: 2 - 2 x 2 / 2.
class ChangingSystem : public CircuitModel {
public:
    ChangingSystem() : CircuitModel(0)
    {
        for (auto& node : mNodes)
            node = std::make_unique<CircuitNode>(kBranchCurrentNode);
    }
    ~ChangingSystem() override { DetachFromAnalyzer(); }
    void Attached(CircuitAnalyzer* analyzer) override
    {
        for (auto& node : mNodes) {
            node->AttachToAnalyzer(analyzer);
            node->MakeNonGround();
        }
    }
    void Detached() override
    {
        for (int i = 2; i >= 0; --i) {
            mNodes[i]->MakeGround();
            mNodes[i]->DetachFromAnalyzer();
        }
    }
    void ConnectTerminal(CircuitNode*, int16_t) override {}
    void DisconnectTerminal(CircuitNode*) override {}
    void Setup(SMPmatrix* matrix, int32_t*) override
    {
        for (int i = 0; i < 3; ++i)
            mEquation[i] = mNodes[i]->GetEquationNumber();
        // Created row by row, so the matrix numbers the unknowns in order.
        for (const Cell& cell : kCells)
            mCell.push_back(SMPmakeElt(matrix, mEquation[cell.row], mEquation[cell.column]));
    }
    void Load(SCircuitState* state) override
    {
        ++loads;
        modes.push_back(state->mode & kModeInitMask);
        bool second = loads >= 3;
        for (size_t i = 0; i < mCell.size(); ++i)
            *mCell[i] += second ? kCells[i].second : kCells[i].first;
        const double* rhs = second ? kSecondRhs : kFirstRhs;
        for (int i = 0; i < 3; ++i)
            state->solution[mEquation[i]] += rhs[i];
    }
    double Value(int i) const { return mNodes[i]->GetValue(); }

    int loads = 0;
    std::vector<int32_t> modes;

private:
    struct Cell {
        int row;
        int column;
        double first;
        double second;
    };
    static constexpr Cell kCells[] = {{0, 0, 4, 2}, {0, 1, 1, 2}, {1, 0, 1, 2}, {1, 1, 4, 2},
                                      {1, 2, 1, 3}, {2, 1, 1, 3}, {2, 2, 4, 5}};
    // The matrices times (1, -2, 0.5).
    static constexpr double kFirstRhs[3] = {2, -6.5, 0};
    static constexpr double kSecondRhs[3] = {-2, -0.5, -3.5};

    std::unique_ptr<CircuitNode> mNodes[3];
    int32_t mEquation[3] = {};
    std::vector<double*> mCell;
};

TEST_F(AnalyzerTest, AFailedRefactorisationIsLoadedAgainAndReordered)
{
    auto model = std::make_unique<ChangingSystem>();
    model->AttachToAnalyzer(&mAnalyzer);
    mAnalyzer.Rebuild();
    // Loads 1 and 2 (junction and fix phases) reorder; load 3, in the float
    // phase, refactors in the kept order and meets the zero pivot; load 4
    // loads the same equations again and reorders.
    ASSERT_TRUE(mAnalyzer.HasSolution());
    EXPECT_EQ(model->loads, 4);
    EXPECT_EQ(model->modes, (std::vector<int32_t>{kModeInitJunction, kModeInitFix, kModeInitFloat, kModeInitFloat}));
    EXPECT_NEAR(model->Value(0), 1, 1e-12);
    EXPECT_NEAR(model->Value(1), -2, 1e-12);
    EXPECT_NEAR(model->Value(2), 0.5, 1e-12);
    EXPECT_EQ(mOwner.solutions, 1);
    model.reset();
}

TEST_F(AnalyzerTest, SingularCircuitIsNeverSolvedAndKeepsTheLastValues)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a 0 10");
    mAnalyzer.Rebuild();
    ASSERT_TRUE(net.Check("V(a)=5"));
    net.Add("V2 a 0 3"); // two sources fighting over one pair of nodes
    mAnalyzer.Rebuild();
    EXPECT_EQ(mAnalyzer.GetLastAnalysisResult(), kAnalysisSingular);
    EXPECT_EQ(mOwner.solutions, 1);
    EXPECT_TRUE(net.Check("V(a)=5"));
    net.Remove("V2");
    mAnalyzer.Rebuild();
    EXPECT_EQ(mOwner.solutions, 2);
    EXPECT_TRUE(net.Check("V(a)=5 I(R1)=0.5"));
}

TEST_F(AnalyzerTest, ModelDeletedWhileAttachedLeavesTheCircuitFirst)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 10; R2 b 0 10");
    auto* extra = new ResistorModel(10.0);
    extra->ConnectTerminal(net.Node("b"), 1);
    extra->ConnectTerminal(net.Node("0"), 2);
    extra->AttachToAnalyzer(&mAnalyzer);
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(b)=3.333333"));
    delete extra;
    EXPECT_EQ(mAnalyzer.GetModels().GetCount(), 3);
    EXPECT_EQ(net.Node("b")->GetConnectors().GetCount(), 2);
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(b)=5"));
}

TEST_F(AnalyzerTest, ReactiveModelsSwitchTheRebuildToTheTransientPath)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1");
    net.AddModel("X1", std::make_unique<RestlessConductance>(1), {"b", "0"});
    EXPECT_TRUE(mAnalyzer.HasReactiveModels());
    mAnalyzer.Rebuild();
    EXPECT_TRUE(mAnalyzer.GetCircuitState()->mode & kModeTransient);
    EXPECT_TRUE(net.Check("V(b)=5"));
    net.Remove("X1");
    net.Add("R2 b 0 1");
    EXPECT_FALSE(mAnalyzer.HasReactiveModels());
    mAnalyzer.Rebuild();
    EXPECT_TRUE(mAnalyzer.GetCircuitState()->mode & kModeDcOp);
    EXPECT_FALSE(mAnalyzer.GetCircuitState()->mode & kModeTransient);
}

class CountingItem : public CircuitAutomatedItem {
public:
    explicit CountingItem(CircuitAnalyzer* analyzer) : mAnalyzer(analyzer) {}
    void Run() override
    {
        runs.push_back(mAnalyzer->GetSolutionCount());
        if (detachOnRun)
            DetachFromAnalyzer();
    }
    CircuitAnalyzer* mAnalyzer;
    std::vector<uint32_t> runs;
    bool detachOnRun = false;
};

TEST_F(AnalyzerTest, AutomatedItemsRunEveryPeriodOfSolutions)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a 0 1");
    mAnalyzer.Rebuild();
    while (mAnalyzer.GetSolutionCount() < 10)
        Advance(kFourTicksMs);
    CountingItem every3(&mAnalyzer), never(&mAnalyzer), once(&mAnalyzer);
    every3.SetPeriod(3);
    every3.AttachToAnalyzer(&mAnalyzer);
    never.AttachToAnalyzer(&mAnalyzer);
    once.SetPeriod(1);
    once.detachOnRun = true;
    once.AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(every3.GetLastRun(), 10u);
    while (mAnalyzer.GetSolutionCount() < 20)
        Advance(kFourTicksMs);
    EXPECT_EQ(every3.runs, (std::vector<uint32_t>{13, 16, 19}));
    EXPECT_TRUE(never.runs.empty());
    EXPECT_EQ(once.runs, std::vector<uint32_t>{11});
    EXPECT_EQ(once.GetAnalyzer(), nullptr);
    // Attaching again to the same analyzer changes nothing; disabled items rest.
    every3.AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(every3.GetLastRun(), 19u);
    mAnalyzer.SetAutomatedItemsEnabled(false);
    while (mAnalyzer.GetSolutionCount() < 26)
        Advance(kFourTicksMs);
    EXPECT_EQ(every3.runs.size(), 3u);
}

TEST_F(AnalyzerTest, TickAlwaysRequestsARedraw)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a 0 1");
    mAnalyzer.Rebuild();
    int updates = 0;
    static int* sUpdates = nullptr;
    sUpdates = &updates;
    EngineUpdate previous = SetEngineUpdate([] { ++*sUpdates; });
    Advance(kFourTicksMs);
    net.SetValue("R1", 2); // this tick finishes: still a redraw
    Advance(kFourTicksMs);
    Advance(1); // not due: no redraw
    SetEngineUpdate(previous);
    EXPECT_EQ(updates, 2);
}

TEST(AnalyzerTeardown, DestroyingTheAnalyzerDetachesWhatIsStillAttached)
{
    testsupport::SolutionRecorder owner;
    auto analyzer = std::make_unique<CircuitAnalyzer>(&owner);
    ResistorModel model(10.0);
    CountingItem item(analyzer.get());
    auto* a = new CircuitNode(kVoltageNode);
    auto* b = new CircuitNode(kVoltageNode);
    a->AttachToAnalyzer(analyzer.get());
    b->AttachToAnalyzer(analyzer.get());
    model.ConnectTerminal(a, 1);
    model.ConnectTerminal(b, 2);
    model.AttachToAnalyzer(analyzer.get());
    item.AttachToAnalyzer(analyzer.get());
    analyzer->Rebuild();
    analyzer.reset(); // the nodes still in its network go with it
    EXPECT_FALSE(model.IsAttached());
    EXPECT_EQ(item.GetAnalyzer(), nullptr);
    EXPECT_FALSE(model.GetTerminal(1)->IsAttached());
}

} // namespace
