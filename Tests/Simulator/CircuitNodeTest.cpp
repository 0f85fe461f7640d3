// SPDX-License-Identifier: GPL-3.0-or-later
// Equation numbers, ids and the ground rule, on nodes handled directly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "AnalyzerFixture.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

namespace {

// Holds nodes attached straight to the analyzer, with no models or connectors, so that each change
// of number or id comes from a call the test makes itself.
class NodeNumbering : public AnalyzerTest {
protected:
    // The analyzer belongs to the base class and outlives this body, so the nodes leave it while
    // it and all the other nodes still exist.
    ~NodeNumbering() override
    {
        for (auto& node : mOwned)
            node->DetachFromAnalyzer();
    }
    // A node with no connectors, numbered at once (as a model numbers its
    // internal nodes).
    CircuitNode* Numbered()
    {
        CircuitNode* node = Loose();
        node->MakeNonGround();
        return node;
    }
    CircuitNode* Loose()
    {
        // Held by pointer, so the raw pointers handed out stay valid when the vector grows.
        mOwned.push_back(std::make_unique<CircuitNode>(kBranchCurrentNode));
        mOwned.back()->AttachToAnalyzer(&mAnalyzer);
        return mOwned.back().get();
    }
    std::vector<std::unique_ptr<CircuitNode>> mOwned;
};

// Numbers start at 1, and the equation count is one above the highest. Taking out number 3 of 1 to
// 5 moves the holder of 5 to 3 and leaves 1, 2, 4, 3 on nodes 0, 1, 3, 4. Grounding node 0 then
// moves the holder of 4 to 1.
TEST_F(NodeNumbering, RemovingANumberedNodeHandsTheHighestNumberToTheGap)
{
    std::vector<CircuitNode*> nodes;
    for (int i = 0; i < 5; ++i)
        nodes.push_back(Numbered());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(nodes[i]->GetEquationNumber(), i + 1);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, 6);
    EXPECT_EQ(mAnalyzer.GetNextNodeId(), 0); // ids were handed back when numbered

    // With the flag down, the check after the detach shows that the detach itself raised it.
    mAnalyzer.Rebuild(); // clears the flag (nothing is connected)
    nodes[2]->DetachFromAnalyzer();
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());
    EXPECT_EQ(nodes[4]->GetEquationNumber(), 3);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, 5);
    EXPECT_EQ(nodes[2]->GetKey(), nullptr);
    // The key follows the equation number, so a renumbered node must be found under its new key
    // and no longer under the old one.
    EXPECT_EQ(mAnalyzer.GetNodes().FindNode(MakeNodeKey(3, 0)), nodes[4]);
    EXPECT_EQ(mAnalyzer.GetNodes().FindNode(MakeNodeKey(5, 0)), nullptr);

    // Giving a number back (MakeGround) compacts the same way; twice does nothing.
    nodes[0]->MakeGround();
    nodes[0]->MakeGround();
    EXPECT_EQ(nodes[3]->GetEquationNumber(), 1);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, 4);
    EXPECT_EQ(nodes[0]->GetId(), 0);
}

TEST_F(NodeNumbering, IdsOfUnnumberedNodesStayDense)
{
    CircuitNode* a = Loose();
    CircuitNode* b = Loose();
    CircuitNode* c = Loose();
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(c->GetId(), 2);
    EXPECT_EQ(mAnalyzer.GetNextNodeId(), 3);
    // The highest id fills the gap: c goes from 2 to 0 and b keeps 1, so a gets 2 when it returns.
    a->DetachFromAnalyzer();
    EXPECT_EQ(c->GetId(), 0);
    EXPECT_EQ(b->GetId(), 1);
    EXPECT_EQ(mAnalyzer.GetNextNodeId(), 2);
    a->DetachFromAnalyzer(); // detaching twice does nothing
    a->AttachToAnalyzer(&mAnalyzer);
    a->AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(a->GetId(), 2);
    EXPECT_EQ(mAnalyzer.GetNodes().GetNodeCount(), 3);
}

TEST_F(AnalyzerTest, NodeLosingItsLastConnectorGivesUpItsNumber)
{
    testsupport::Netlist net(mAnalyzer, "V1 x 0 1; R1 x y 10; R2 y 0 10");
    mAnalyzer.Rebuild();
    CircuitNode* y = net.Node("y");
    if (y->IsGround()) { // make sure y is the numbered one
        // Trades one number for another, so exactly one of x and y stays ground. The count is read
        // only after this.
        net.Node("x")->MakeGround();
        y->MakeNonGround();
    }
    ASSERT_FALSE(y->IsGround());
    int32_t count = mAnalyzer.GetCircuitState()->equationCount;
    mAnalyzer.Rebuild();
    auto* r1 = net.As<ResistorModel>("R1");
    auto* r2 = net.As<ResistorModel>("R2");
    // R2 still holds y here, so y is only marked changed. The next disconnect takes its last
    // connector, which grounds it, clears the mark and frees one equation.
    r1->DisconnectTerminal(y);
    EXPECT_TRUE(y->IsChanged());
    r2->DisconnectTerminal(y);
    EXPECT_TRUE(y->IsGround());
    EXPECT_FALSE(y->IsChanged());
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, count - 1);
}

TEST_F(AnalyzerTest, BranchNodesAreNumberedOnAttachAndNeverGrounds)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1");
    auto* source = net.As<VoltageSourceModel>("V1");
    // Checked before any rebuild, so the number can only come from attaching.
    EXPECT_NE(source->GetBranchNode()->GetEquationNumber(), 0);
    net.Add("R1 a 0 1");
    mAnalyzer.Rebuild();
    EXPECT_NE(source->GetBranchNode()->GetEquationNumber(), 0);
    // Exactly one of the two is ground; which one is left open.
    EXPECT_NE(net.Node("a")->IsGround(), net.Node("0")->IsGround());
}

TEST_F(AnalyzerTest, GroundCheckWithNothingChangedChangesNothing)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 1; R2 b 0 1");
    mAnalyzer.Rebuild();
    std::vector<void*> keys;
    for (const char* n : {"a", "b", "0"})
        keys.push_back(net.Node(n)->GetKey());
    mAnalyzer.CheckGrounds();
    // The string lists the nodes in the same order as the loop that saved the keys.
    for (size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(net.Node(std::string(1, "ab0"[i]))->GetKey(), keys[i]);
}

TEST_F(AnalyzerTest, NodeDeletedWhileAttachedLeavesTheAnalyzer)
{
    auto node = std::make_unique<CircuitNode>(kVoltageNode);
    node->AttachToAnalyzer(&mAnalyzer);
    // Marked so that deletion has to clear the changed list too, not just the node table.
    node->MarkChanged();
    EXPECT_EQ(mAnalyzer.GetNodes().GetNodeCount(), 1);
    node.reset();
    EXPECT_EQ(mAnalyzer.GetNodes().GetNodeCount(), 0);
    mAnalyzer.Rebuild(); // the changed list holds nothing stale
    EXPECT_EQ(mOwner.solutions, 0);
}

} // namespace
