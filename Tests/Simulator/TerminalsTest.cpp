// SPDX-License-Identifier: GPL-3.0-or-later
// Model terminals: every model connects, moves and lets go of its terminals
// the same way, and reads its equation numbers in full however large the
// circuit.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnalyzerFixture.h"
#include "DeviceLaws.h"
#include "ModelRecords.h"
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Ruvuzivi/Simulator/ModelTerminals.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"
#include "Ruvuzivi/Spice/SMPmatrix.h"

namespace {

constexpr uint32_t kTickMs = 67;

struct ModelKind {
    const char* name;
    int terminals;
    std::function<std::unique_ptr<CircuitModel>()> make;
};

const ModelKind kModelKinds[] = {
    {"resistor", 2, [] { return std::make_unique<ResistorModel>(100.0); }},
    {"voltage source", 2, [] { return std::make_unique<VoltageSourceModel>(records::Value(1.5).data()); }},
    {"current source", 2, [] { return std::make_unique<CurrentSourceModel>(records::Value(1e-3).data()); }},
    {"capacitor", 2, [] { return records::Capacitor(1e-6); }},
    // Charged negative: its reference direction is turned round at set-up,
    // so terminal 1 is its second connector.
    {"capacitor turned round", 2, [] { return records::Capacitor(1e-6, -2); }},
    {"inductor", 2, [] { return records::Inductor(1e-3); }},
    {"diode", 2, [] { return records::Diode(10); }},
    {"jfet", 3, [] { return records::Jfet(1, 5, 7); }},
};

// How many of the model's own connectors sit on the node.
int ConnectorsOf(const CircuitModel* model, const CircuitNode* node)
{
    int count = 0;
    const XList<ENetWorkConnector*>& connectors = node->GetConnectors();
    for (auto pos = connectors.GetHeadPosition(); pos;) {
        if (connectors.GetNext(pos)->GetRouter() == model)
            ++count;
    }
    return count;
}

TEST_F(AnalyzerTest, ConnectingAConnectedTerminalMovesItInEveryModel)
{
    for (const ModelKind& kind : kModelKinds) {
        for (int16_t moved = 1; moved <= kind.terminals; ++moved) {
            SCOPED_TRACE(std::string(kind.name) + ", terminal " + std::to_string(moved));
            std::vector<std::unique_ptr<CircuitNode>> holes;
            for (int i = 0; i <= kind.terminals; ++i) {
                holes.push_back(std::make_unique<CircuitNode>(kVoltageNode));
                holes.back()->AttachToAnalyzer(&mAnalyzer);
            }
            CircuitNode* spare = holes.back().get();
            std::unique_ptr<CircuitModel> model = kind.make();
            for (int16_t t = 1; t <= kind.terminals; ++t)
                model->ConnectTerminal(holes[t - 1].get(), t);
            model->AttachToAnalyzer(&mAnalyzer);
            mAnalyzer.Rebuild(); // a capacitor charged negative turns round here
            ASSERT_FALSE(mAnalyzer.IsRebuildNeeded());

            model->ConnectTerminal(spare, moved);
            EXPECT_EQ(ConnectorsOf(model.get(), spare), 1);
            EXPECT_EQ(ConnectorsOf(model.get(), holes[moved - 1].get()), 0);
            for (int t = 1; t <= kind.terminals; ++t) {
                if (t != moved) {
                    EXPECT_EQ(ConnectorsOf(model.get(), holes[t - 1].get()), 1) << "terminal " << t;
                }
            }
            EXPECT_EQ(model->GetAttachedCount(), kind.terminals);
            EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());

            // Once more onto the node it is on: nothing changes.
            model->ConnectTerminal(spare, moved);
            EXPECT_EQ(ConnectorsOf(model.get(), spare), 1);
            EXPECT_EQ(model->GetAttachedCount(), kind.terminals);

            // Letting go of the old node finds nothing of the model there;
            // letting go of the new one frees the terminal.
            model->DisconnectTerminal(holes[moved - 1].get());
            EXPECT_EQ(ConnectorsOf(model.get(), spare), 1);
            model->DisconnectTerminal(spare);
            EXPECT_EQ(ConnectorsOf(model.get(), spare), 0);
            EXPECT_EQ(model->GetAttachedCount(), kind.terminals - 1);
            model.reset();
            for (auto& hole : holes)
                hole->DetachFromAnalyzer();
        }
    }
}

TEST_F(AnalyzerTest, AMovedTerminalTakesItsPartOfTheCircuitAlong)
{
    // The battery's + lead moves from a to c: R1 goes dead, R2 carries
    // the current.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a 0 1k; R2 c 0 2k");
    mAnalyzer.Rebuild();
    ASSERT_TRUE(net.Check("V(a)=5 I(R1)=5m I(R2)=0"));
    net.Model("V1")->ConnectTerminal(net.Node("c"), 1);
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(c)=5 I(R2)=2.5m V(a)=0 I(R1)=0 I(V1)=-2.5m"));

    // A diode turned round by moving its anode onto the cathode side.
    testsupport::Netlist diode(mAnalyzer, "V2 p 0 5; R3 p k 1k; R4 q 0 1k");
    diode.AddModel("D1", records::Diode(), {"k", "q"});
    mAnalyzer.Rebuild();
    double vd = laws::Bisect([](double v) { return (5 - v) / 2000 - laws::JunctionCurrent(v); }, 0, 1);
    EXPECT_TRUE(diode.Check("V(k,q)=" + std::to_string(vd), 1e-3));
    // Anode now on the grounded side, cathode still on q: reverse biased.
    diode.Model("D1")->ConnectTerminal(diode.Node("0"), 1);
    diode.Model("D1")->ConnectTerminal(diode.Node("p"), 2);
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    EXPECT_TRUE(diode.Check("V(p)=5 I(R3)=0 I(R4)=0", 1e-6));
}

// A block of unknowns of its own: `count` branch-current nodes, each with
// the equation x = 1. It fills the low equation numbers so that the circuit
// beside it is numbered past 32767.
class EquationFiller : public CircuitModel {
public:
    explicit EquationFiller(int count) : CircuitModel(0)
    {
        for (int i = 0; i < count; ++i)
            mNodes.push_back(std::make_unique<CircuitNode>(kBranchCurrentNode));
    }
    ~EquationFiller() override { DetachFromAnalyzer(); }
    void Attached(CircuitAnalyzer* analyzer) override
    {
        for (auto& node : mNodes)
            AttachInternalNode(node.get(), analyzer);
    }
    void Detached() override
    {
        // The highest number first, so nothing is renumbered on the way.
        for (auto it = mNodes.rbegin(); it != mNodes.rend(); ++it)
            DetachInternalNode(it->get());
    }
    void ConnectTerminal(CircuitNode*, int16_t) override {}
    void DisconnectTerminal(CircuitNode*) override {}
    void Setup(SMPmatrix* matrix, int32_t*) override
    {
        mCells.clear();
        mEquations.clear();
        for (auto& node : mNodes) {
            mEquations.push_back(node->GetEquationNumber());
            mCells.push_back(SMPmakeElt(matrix, mEquations.back(), mEquations.back()));
        }
    }
    void Load(SCircuitState* state) override
    {
        for (size_t i = 0; i < mCells.size(); ++i) {
            *mCells[i] += 1;
            state->solution[mEquations[i]] += 1;
        }
    }
    bool AllSolved() const
    {
        for (auto& node : mNodes) {
            if (node->GetValue() != 1)
                return false;
        }
        return true;
    }

private:
    std::vector<std::unique_ptr<CircuitNode>> mNodes;
    std::vector<int32_t> mEquations;
    std::vector<double*> mCells;
};

TEST_F(AnalyzerTest, EveryModelSolvesPastTheSixteenBitEquationNumbers)
{
    EquationFiller filler(32768);
    filler.AttachToAnalyzer(&mAnalyzer);
    ASSERT_EQ(mAnalyzer.GetCircuitState()->equationCount, 32769);
    auto beyond = [](const CircuitNode* node) { return node->GetEquationNumber() > 32767; };

    {
        SCOPED_TRACE("sources and resistors");
        testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k; R2 b 0 4k; I1 c d 2m; R3 c d 1k");
        mAnalyzer.Rebuild();
        ASSERT_TRUE(mAnalyzer.HasSolution());
        EXPECT_TRUE(beyond(net.As<VoltageSourceModel>("V1")->GetBranchNode()));
        EXPECT_TRUE(net.Check("V(a)=10 V(b)=8 I(V1)=-2m V(c,d)=2 I(R3)=2m"));
        EXPECT_TRUE(filler.AllSolved());
    }
    {
        SCOPED_TRACE("capacitor");
        // tau = 1k x 100u = 0.1 s.
        testsupport::Netlist net(mAnalyzer, "V1 a 0 10; R1 a b 1k");
        net.AddModel("C1", records::Capacitor(100e-6), {"b", "0"});
        mAnalyzer.Rebuild();
        for (int i = 0; i < 3; ++i)
            Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution());
        double t = mAnalyzer.GetCircuitState()->time;
        EXPECT_NEAR(net.V("b", "0"), 10 * (1 - std::exp(-t / 0.1)), 0.1);
        EXPECT_TRUE(beyond(net.Node("b")) || beyond(net.Node("0")));
    }
    {
        SCOPED_TRACE("inductor");
        // tau = 1 H / 10 ohm = 0.1 s; final current 0.1 A.
        testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 10");
        net.AddModel("L1", records::Inductor(1.0), {"b", "0"});
        auto* coil = net.As<InductorModel>("L1");
        mAnalyzer.Rebuild();
        for (int i = 0; i < 3; ++i)
            Advance(kTickMs);
        double t = mAnalyzer.GetCircuitState()->time;
        EXPECT_TRUE(beyond(coil->GetBranchNode()));
        EXPECT_NEAR(coil->GetBranchNode()->GetValue(), 0.1 * (1 - std::exp(-t / 0.1)), 1e-3);
    }
    {
        SCOPED_TRACE("diode");
        testsupport::Netlist net(mAnalyzer, "V1 a 0 5; R1 a b 1k");
        net.AddModel("D1", records::Diode(50), {"b", "0"});
        auto* diode = net.As<DiodeModel>("D1");
        mAnalyzer.Rebuild();
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution());
        EXPECT_TRUE(beyond(diode->GetInternalNode()));
        double vd = laws::Bisect([](double v) { return (5 - v) / 1050 - laws::JunctionCurrent(v); }, 0, 1);
        double current = (5 - vd) / 1050;
        EXPECT_NEAR(net.V("b", "0"), vd + 50 * current, 1e-3);
    }
    {
        SCOPED_TRACE("jfet");
        testsupport::Netlist net(mAnalyzer, "Vd d 0 5; Vg g 0 0");
        net.AddModel("J1", records::Jfet(1, 0, 1), {"d", "g", "0"});
        auto* jfet = net.As<JFETModel>("J1");
        mAnalyzer.Rebuild();
        Advance(kTickMs);
        ASSERT_TRUE(mAnalyzer.HasSolution());
        EXPECT_TRUE(beyond(jfet->GetInnerSourceNode()));
        // I = 0.1 (2 - I)^2 with 1 ohm at the source, the smaller root.
        EXPECT_NEAR(-net.I("Vd"), (1.4 - std::sqrt(1.8)) / 0.2, 1e-4);
    }
    EXPECT_TRUE(filler.AllSolved());
}

} // namespace
