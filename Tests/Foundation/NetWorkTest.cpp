// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Foundation/ENetWork.h"

namespace {

// Keys are small numbers cast to pointers; they are compared and printed but never dereferenced.
void* Key(uintptr_t k) { return reinterpret_cast<void*>(k); }
uintptr_t KeyNumber(const ENetWorkNode* n) { return reinterpret_cast<uintptr_t>(n->GetKey()); }

// A device with a fixed number of terminals.
class Device : public ENetWorkRouter {
public:
    explicit Device(int terminals)
    {
        for (int i = 0; i < terminals; ++i)
            mTerminals.push_back(new ENetWorkConnector(this));
    }
    // The entry for a connector that was deleted directly still holds its old pointer, so that
    // index must not be used again.
    ENetWorkConnector* T(int i) const { return mTerminals[i]; }

private:
    std::vector<ENetWorkConnector*> mTerminals; // owned by the router
};

// Records the keys of the nodes it visits; optionally stops after n visits.
class Recorder : public EIterator<ENetWorkNode*> {
public:
    explicit Recorder(int stopAfter = -1) : mStopAfter(stopAfter) {}
    void Visit(ENetWorkNode* node) override
    {
        mKeys.push_back(KeyNumber(node));
        // The size is compared after the key is added, so it is at least 1 here. A stopAfter of -1
        // or 0 therefore never matches, and the visitor runs to the end.
        if (static_cast<int>(mKeys.size()) == mStopAfter)
            Stop();
    }
    std::vector<uintptr_t> mKeys;

private:
    int mStopAfter;
};

// Makes SetStamp callable so that a test can place the stamp just before it wraps.
class Net : public ENetWork {
public:
    using ENetWork::SetStamp;
};

// A network whose nodes are keyed 1..n; devices are joined by Wire.
struct Fixture {
    // Members die in reverse order, so the devices go before net and the nodes it owns.
    Net net;
    std::vector<std::unique_ptr<Device>> devices;
    std::vector<ENetWorkNode*> nodes; // nodes[k] has key k; owned by net

    explicit Fixture(int n)
    {
        // The null at index 0 lets a node's index equal its key.
        nodes.push_back(nullptr);
        for (int k = 1; k <= n; ++k) {
            nodes.push_back(new ENetWorkNode(Key(k)));
            net.AddNode(nodes.back());
        }
    }
    ~Fixture()
    {
        // Every terminal is taken off its node while both devices and nodes still exist, whatever
        // the test left attached.
        for (auto& d : devices)
            d->DisconnectAll();
    }
    // Terminal i of the new device goes to node ends[i]; a number given twice puts two terminals
    // on one node. The order of the calls sets the order of each node's connectors, and with it
    // the order of the walks. The fixture keeps the device.
    Device* Wire(std::vector<int> ends)
    {
        devices.push_back(std::make_unique<Device>(static_cast<int>(ends.size())));
        Device* d = devices.back().get();
        for (size_t i = 0; i < ends.size(); ++i)
            nodes[ends[i]]->AddConnector(d->T(static_cast<int>(i)));
        return d;
    }
    std::vector<uintptr_t> WalkFrom(int k, int stopAfter = -1)
    {
        // Each walk gets a new Recorder, because a stop flag once set stays set.
        Recorder r(stopAfter);
        nodes[k]->Walk(r);
        return r.mKeys;
    }
};

using Keys = std::vector<uintptr_t>;

TEST(NetWorkWalk, SmallGraphsVisitNeighboursFirstAndEveryNodeOnce)
{
    {
        Fixture f(2);
        f.Wire({1, 2});
        EXPECT_EQ(f.WalkFrom(1), (Keys{2, 1}));
        EXPECT_EQ(f.WalkFrom(2), (Keys{1, 2}));
    }
    {
        Fixture f(2);
        EXPECT_EQ(f.WalkFrom(1), (Keys{1})); // no connectors
    }
    {
        Fixture f(2);
        f.Wire({1, 1}); // both terminals on one node
        f.Wire({2, 2});
        // The first device leads from node 1 only back to itself, and no device joins 1 and 2, so
        // the walk ends with one visit.
        EXPECT_EQ(f.WalkFrom(1), (Keys{1}));
    }
    {
        // A triangle: 1 -> 2 -> 3 depth first; 3 meets 1 and 2 on the path,
        // so the walk ends with each node once.
        Fixture f(3);
        f.Wire({1, 2});
        f.Wire({2, 3});
        f.Wire({3, 1});
        EXPECT_EQ(f.WalkFrom(1), (Keys{3, 2, 1}));
        EXPECT_EQ(f.WalkFrom(3), (Keys{1, 2, 3}));
        // The stamp begins at 1 and goes up by one for each finished walk, so two walks leave 3.
        EXPECT_EQ(f.net.GetStamp(), 3);
    }
    {
        // Connector order decides: node 1's first connector leads to 4, and
        // everything first reached through 4 (5, then 2 and 3 through the
        // three-terminal device) is visited before 4 and 1.
        Fixture f(5);
        f.Wire({1, 4});
        f.Wire({1, 2});
        f.Wire({4, 5});
        f.Wire({2, 3, 4});
        // Node 3 comes before 2 because the three-terminal device lists 2 first: the walk enters 2
        // from 4, finds 3 through it, and visits 3 before returning to 2. Node 1's second
        // connector then leads only to 2, already visited.
        EXPECT_EQ(f.WalkFrom(1), (Keys{5, 3, 2, 4, 1}));
    }
}

TEST(NetWorkWalk, StopEndsTheWalkAndClearsThePath)
{
    Fixture f(4);
    f.Wire({1, 2});
    f.Wire({2, 3});
    f.Wire({3, 4});
    f.Wire({4, 1});
    // The walk goes 1, 2, 3, 4 around the ring before it visits anything, so 4 is the first visit
    // and the stop keeps 3, 2 and 1 from following.
    EXPECT_EQ(f.WalkFrom(1, 1), (Keys{4}));
    EXPECT_EQ(f.WalkFrom(1, 2), (Keys{4, 3}));
    // Nothing is left marked as on a path: a fresh visitor sees everything.
    EXPECT_EQ(f.WalkFrom(1), (Keys{4, 3, 2, 1}));
    // Node 2's first connector leads back to 1, so this walk goes round the other way: 2, 1, 4, 3,
    // visited in reverse.
    EXPECT_EQ(f.WalkFrom(2), (Keys{3, 4, 1, 2}));

    // Nothing clears the stop flag: a stopped visitor gets no more visits
    // from a node with connectors, and the path is cleared again.
    Recorder stopped(1);
    f.nodes[1]->Walk(stopped);
    f.nodes[1]->Walk(stopped);
    EXPECT_EQ(stopped.mKeys, (Keys{4}));
    EXPECT_EQ(f.WalkFrom(3), (Keys{4, 1, 2, 3}));

    // Nodes 1 and 3 share no device here; they are connected through 2 or 4.
    EXPECT_TRUE(f.nodes[1]->IsConnectedTo(f.nodes[3]));
    Fixture g(3);
    g.Wire({1, 2});
    EXPECT_TRUE(g.nodes[1]->IsConnectedTo(g.nodes[2]));
    EXPECT_FALSE(g.nodes[1]->IsConnectedTo(g.nodes[3]));
}

TEST(NetWorkWalk, StampsWrapPastMinusOneToOne)
{
    Fixture f(3);
    f.Wire({1, 2});
    f.Wire({2, 3});

    f.net.SetStamp(INT32_MAX);
    EXPECT_EQ(f.WalkFrom(1), (Keys{3, 2, 1}));
    // The nodes receive the stamp the network held during the walk. Only afterwards does the
    // network move on, from the largest value to the smallest.
    EXPECT_EQ(f.nodes[2]->GetStamp(), INT32_MAX);
    EXPECT_EQ(f.net.GetStamp(), INT32_MIN);

    f.net.SetStamp(-1);
    EXPECT_EQ(f.WalkFrom(1), (Keys{3, 2, 1}));
    EXPECT_EQ(f.nodes[3]->GetStamp(), -1);
    // After -1 the next value would be 0, which marks a node as unvisited, so the stamp skips to
    // 1.
    EXPECT_EQ(f.net.GetStamp(), 1);
    EXPECT_EQ(f.WalkFrom(3), (Keys{1, 2, 3}));
    EXPECT_EQ(f.nodes[1]->GetStamp(), 1);
    EXPECT_EQ(f.net.GetStamp(), 2);
    EXPECT_FALSE(f.net.IsWalking());
}

TEST(NetWorkWalk, NestedWalkSharesTheStamp)
{
    Fixture f(3);
    f.Wire({1, 2});
    f.Wire({2, 3});
    // While the outer walk visits node 2, node 3 is already stamped with the
    // walk's stamp and 1 is on the path: an inner walk from either visits
    // nothing, and the outer walk goes on as before.
    struct Nested : EIterator<ENetWorkNode*> {
        Fixture* f;
        Keys outer;
        std::vector<Keys> inner;
        void Visit(ENetWorkNode* node) override
        {
            outer.push_back(KeyNumber(node));
            if (KeyNumber(node) == 2) {
                for (int k : {3, 1}) {
                    // The inner visitor is new and not stopped, so an empty result can only come
                    // from the marks on the nodes.
                    Recorder r;
                    // If the inner walk took a stamp of its own, node 3 would look unvisited and
                    // be visited again.
                    f->nodes[k]->Walk(r);
                    inner.push_back(r.mKeys);
                }
            }
        }
    } nested;
    nested.f = &f;
    f.nodes[1]->Walk(nested);
    EXPECT_EQ(nested.outer, (Keys{3, 2, 1}));
    EXPECT_EQ(nested.inner, (std::vector<Keys>{{}, {}}));
}

TEST(NetWorkWalk, RandomGraphsReachExactlyTheComponentOnce)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        // Graphs have 2 to 13 nodes and up to 2n - 1 devices of 1 to 3 terminals. Ends may repeat,
        // so dead ends, loops and parallel devices all turn up. The fixed seed repeats the same
        // graphs on every run.
        int n = 2 + static_cast<int>(rng() % 12);
        Fixture f(n);
        std::map<int, std::set<int>> adjacent;
        int devices = static_cast<int>(rng() % (2 * n));
        for (int d = 0; d < devices; ++d) {
            std::vector<int> ends;
            int terminals = 1 + static_cast<int>(rng() % 3);
            for (int t = 0; t < terminals; ++t)
                ends.push_back(1 + static_cast<int>(rng() % n));
            // All ends of one device are neighbours of each other. Two ends on the same node add
            // no link.
            for (int a : ends)
                for (int b : ends)
                    if (a != b)
                        adjacent[a].insert(b);
            f.Wire(ends);
        }
        int start = 1 + static_cast<int>(rng() % n);
        std::set<int> component{start};
        std::vector<int> todo{start};
        while (!todo.empty()) {
            int k = todo.back();
            todo.pop_back();
            for (int m : adjacent[k])
                if (component.insert(m).second)
                    todo.push_back(m);
        }
        Keys keys = f.WalkFrom(start);
        std::set<uintptr_t> seen(keys.begin(), keys.end());
        ASSERT_EQ(seen.size(), keys.size()) << "a node visited twice in round " << round;
        ASSERT_EQ(seen, std::set<uintptr_t>(component.begin(), component.end())) << "round " << round;
        // The start is visited after everything reached through it, so it must be the last key.
        // There is always at least one, since an unstopped walk visits its start.
        ASSERT_EQ(keys.back(), static_cast<uintptr_t>(start));
    }
}

// The walk as a plain recursion over the public links, for comparison:
// depth first in connector order, a node visited after everything first
// reached through it, the stop flag looked at after each far connector.
class ReferenceWalk {
public:
    // stopped gives the state of the flag before the walk begins, to match a visitor that was
    // stopped earlier.
    ReferenceWalk(int stopAfter, bool stopped) : mStopAfter(stopAfter), mStopped(stopped) {}
    Keys Run(ENetWorkNode* start)
    {
        Expand(start);
        return mKeys;
    }

private:
    void Expand(ENetWorkNode* n)
    {
        // A node on the path is being expanded further up the recursion, and a visited one is
        // finished. Skipping both ends cycles and keeps visits to one each.
        if (mOnPath.count(n) || mVisited.count(n))
            return;
        mOnPath.insert(n);
        const auto& connectors = n->GetConnectors();
        for (auto pc = connectors.GetHeadPosition(); pc;) {
            const auto& far = connectors.GetNext(pc)->GetRouter()->GetConnectors();
            for (auto pd = far.GetHeadPosition(); pd;) {
                ENetWorkNode* m = far.GetNext(pd)->GetNode();
                // Terminals attached to no node give null, and n's own terminal is among the
                // device's connectors too; neither leads anywhere.
                if (m && m != n)
                    Expand(m);
                // The flag is read even when the far connector led nowhere. A visitor stopped
                // beforehand thus gets nothing from a node with connectors, but a node without any
                // never reaches this test and is still visited.
                if (mStopped) {
                    // The node leaves the path without being recorded as visited, so a stop in the
                    // middle adds no key for it or for those above it.
                    mOnPath.erase(n);
                    return;
                }
            }
        }
        mOnPath.erase(n);
        mKeys.push_back(KeyNumber(n));
        mVisited.insert(n);
        if (static_cast<int>(mKeys.size()) == mStopAfter)
            mStopped = true;
    }

    int mStopAfter;
    bool mStopped;
    std::set<ENetWorkNode*> mOnPath, mVisited;
    Keys mKeys;
};

TEST(NetWorkWalk, RandomGraphsAndStopsFollowTheRecursiveOrder)
{
    std::mt19937 rng(19);
    for (int round = 0; round < 300; ++round) {
        int n = 2 + static_cast<int>(rng() % 10);
        Fixture f(n);
        int devices = static_cast<int>(rng() % (2 * n));
        for (int d = 0; d < devices; ++d) {
            std::vector<int> ends;
            int terminals = 1 + static_cast<int>(rng() % 4);
            for (int t = 0; t < terminals; ++t)
                ends.push_back(1 + static_cast<int>(rng() % n));
            f.Wire(ends);
        }
        // Several walks in a row on one graph: each sees the stamps and the
        // cleared paths the earlier ones left.
        for (int walk = 0; walk < 4; ++walk) {
            int start = 1 + static_cast<int>(rng() % n);
            // The draw gives -1 to n. Like -1, 0 never stops the walk, and a number larger than
            // the component is not reached either.
            int stopAfter = static_cast<int>(rng() % (n + 2)) - 1; // -1: never
            bool stoppedBefore = rng() % 8 == 0;
            // The stamps are saved before the walk so that nodes it does not visit can be checked
            // for being left alone.
            std::vector<int32_t> before;
            for (int k = 1; k <= n; ++k)
                before.push_back(f.nodes[k]->GetStamp());
            int32_t stamp = f.net.GetStamp();

            Keys expected = ReferenceWalk(stopAfter, stoppedBefore).Run(f.nodes[start]);
            Recorder r(stopAfter);
            if (stoppedBefore)
                r.Stop();
            f.nodes[start]->Walk(r);
            ASSERT_EQ(r.mKeys, expected) << "round " << round << " walk " << walk;

            std::set<uintptr_t> visited(expected.begin(), expected.end());
            for (int k = 1; k <= n; ++k) {
                // Only a visited node takes the walk's stamp. One that was merely on the path when
                // the stop came keeps the stamp it had.
                int32_t want = visited.count(static_cast<uintptr_t>(k)) ? stamp : before[k - 1];
                ASSERT_EQ(f.nodes[k]->GetStamp(), want) << "node " << k << " round " << round;
            }
            // The stamp moves on after every walk, also one that was stopped before its first
            // visit.
            EXPECT_EQ(f.net.GetStamp(), stamp + 1);
            EXPECT_FALSE(f.net.IsWalking());
        }
    }
}

TEST(NetWorkCounts, AttachDetachAndDisconnectAll)
{
    Fixture f(2);
    Device d(3);
    ENetWorkNode loose(Key(99)); // in no network

    f.nodes[1]->AddConnector(d.T(0));
    EXPECT_EQ(d.GetAttachedCount(), 1);
    // The device learns its network from the nodes its terminals are attached to.
    EXPECT_EQ(d.GetNetWork(), &f.net);
    f.nodes[2]->AddConnector(d.T(1));
    loose.AddConnector(d.T(2)); // attached, but not counted: no network
    EXPECT_EQ(d.GetAttachedCount(), 2);
    EXPECT_TRUE(d.T(2)->IsAttached());

    f.nodes[2]->RemoveConnector(d.T(1));
    EXPECT_EQ(d.GetAttachedCount(), 1);
    EXPECT_EQ(d.T(1)->GetNode(), nullptr);
    EXPECT_TRUE(f.nodes[2]->GetConnectors().IsEmpty());

    // A node leaving the network uncounts its connectors and joining counts them.
    f.nodes[2]->AddConnector(d.T(1));
    // The node leaves with its connector still attached; only the count drops. That is why AddNode
    // below brings the count back to 2 without another AddConnector. In between, the network no
    // longer owns the node.
    f.net.RemoveNode(f.nodes[2]);
    EXPECT_EQ(d.GetAttachedCount(), 1);
    EXPECT_EQ(f.net.FindNode(Key(2)), nullptr);
    f.net.AddNode(f.nodes[2]);
    EXPECT_EQ(d.GetAttachedCount(), 2);

    // This also takes T(2) off the loose node, although that connector was never part of the
    // count.
    d.DisconnectAll();
    EXPECT_EQ(d.GetAttachedCount(), 0);
    EXPECT_EQ(d.GetNetWork(), nullptr);
    EXPECT_TRUE(f.nodes[1]->GetConnectors().IsEmpty());
    EXPECT_TRUE(f.nodes[2]->GetConnectors().IsEmpty());
    EXPECT_TRUE(loose.GetConnectors().IsEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(d.T(i)->IsAttached());
}

// A hole with many wire ends lets each go where it stands in the list:
// taken out in any order, moved to another node and back, or left loose
// by the node's deletion, the rest keep their order of attachment.
TEST(NetWorkCounts, ConnectorsLeaveTheirNodeInAnyOrder)
{
    Fixture f(2);
    Device d(6);
    for (int i = 0; i < 6; ++i)
        f.nodes[1]->AddConnector(d.T(i));
    // Lists a node's connectors from head to tail, which is their order of attachment.
    auto order = [&](ENetWorkNode* node) {
        std::vector<ENetWorkConnector*> listed;
        for (auto p = node->GetConnectors().GetHeadPosition(); p;)
            listed.push_back(node->GetConnectors().GetNext(p));
        return listed;
    };
    // Takes one from the middle, then the first, then the last, so each kind of place in the list
    // is covered.
    for (int i : {3, 0, 5})
        f.nodes[1]->RemoveConnector(d.T(i));
    EXPECT_EQ(order(f.nodes[1]), (std::vector<ENetWorkConnector*>{d.T(1), d.T(2), d.T(4)}));
    f.nodes[2]->AddConnector(d.T(3));
    // A connector that comes back goes to the end of the list and does not regain its old place:
    // T(0) now stands after T(4).
    f.nodes[1]->AddConnector(d.T(0));
    f.nodes[1]->RemoveConnector(d.T(2));
    EXPECT_EQ(order(f.nodes[1]), (std::vector<ENetWorkConnector*>{d.T(1), d.T(4), d.T(0)}));
    f.nodes[2]->RemoveConnector(d.T(3));
    f.nodes[1]->AddConnector(d.T(3));
    EXPECT_EQ(order(f.nodes[1]), (std::vector<ENetWorkConnector*>{d.T(1), d.T(4), d.T(0), d.T(3)}));
    EXPECT_TRUE(f.nodes[2]->GetConnectors().IsEmpty());
    // Left loose by a deleted node, a connector joins another afresh.
    {
        // The node dies at the end of the block with T(2) attached, so its destructor has to let
        // the connector go.
        ENetWorkNode gone(Key(77));
        gone.AddConnector(d.T(2));
    }
    EXPECT_FALSE(d.T(2)->IsAttached());
    f.nodes[2]->AddConnector(d.T(2));
    // Adding and then removing at once shows that T(2) keeps no tie to the deleted node's list.
    f.nodes[2]->RemoveConnector(d.T(2));
    EXPECT_TRUE(f.nodes[2]->GetConnectors().IsEmpty());
    d.DisconnectAll();
    EXPECT_TRUE(f.nodes[1]->GetConnectors().IsEmpty());
}

TEST(NetWorkCounts, JoiningANetworkClearsTheStamps)
{
    // A node, its connectors and their routers count as unvisited again once
    // they join, whatever stamps they carried from earlier walks.
    Fixture f(2);
    Device* d = f.Wire({1, 2});
    f.WalkFrom(1);
    // The 7s are set by hand, as marks that show exactly which stamps the joining node clears.
    d->SetStamp(7);
    d->T(0)->SetStamp(7);
    d->T(1)->SetStamp(7);
    ASSERT_EQ(f.nodes[2]->GetStamp(), 1);
    f.net.RemoveNode(f.nodes[2]);
    f.net.AddNode(f.nodes[2]);
    EXPECT_EQ(f.nodes[2]->GetStamp(), 0);
    EXPECT_EQ(d->T(1)->GetStamp(), 0);
    // T(0) belongs to node 1, which did not leave, so it keeps its 7. The router is shared by both
    // nodes and is cleared because one of its connectors joined.
    EXPECT_EQ(d->T(0)->GetStamp(), 7);
    EXPECT_EQ(d->GetStamp(), 0);
    EXPECT_EQ(f.nodes[1]->GetStamp(), 1); // node 1 stayed in
    f.nodes[1]->RemoveConnector(d->T(0));
    // The mark is set while the connector is off its node, so the 0 below must come from
    // AddConnector. Attaching to a node already in a network clears the stamp as well.
    d->T(0)->SetStamp(7);
    f.nodes[1]->AddConnector(d->T(0));
    EXPECT_EQ(d->T(0)->GetStamp(), 0);
}

TEST(NetWorkCounts, HooksRunAfterTheCounting)
{
    struct Node : ENetWorkNode {
        using ENetWorkNode::ENetWorkNode;
        std::vector<std::string> log;
        void ConnectorAdded(ENetWorkConnector* c) override
        {
            // Each entry records what the hook can see while it runs. On adding, the count, the
            // connector's node and the list are already updated; on removing, all three have
            // already let the connector go.
            log.push_back("added attached=" + std::to_string(c->GetRouter()->GetAttachedCount()) +
                          " mine=" + std::to_string(c->GetNode() == this) +
                          " listed=" + std::to_string(GetConnectors().Find(c) != nullptr));
        }
        void ConnectorRemoved(ENetWorkConnector* c) override
        {
            log.push_back("removed attached=" + std::to_string(c->GetRouter()->GetAttachedCount()) +
                          " mine=" + std::to_string(c->GetNode() == this) +
                          " listed=" + std::to_string(GetConnectors().Find(c) != nullptr));
        }
    };
    ENetWork net;
    // The network owns the node. The device is declared later, so it is destroyed first and can
    // still detach from a living node.
    auto* node = new Node(Key(1));
    net.AddNode(node);
    Device d(1);
    node->AddConnector(d.T(0));
    node->RemoveConnector(d.T(0));
    EXPECT_EQ(node->log, (std::vector<std::string>{"added attached=1 mine=1 listed=1",
                                                   "removed attached=0 mine=0 listed=0"}));
}

TEST(NetWorkLifetime, DestroyedRouterLeavesNoConnectorBehind)
{
    Fixture f(2);
    {
        // The device dies at the end of the block with both terminals attached, so its destruction
        // must take them off the nodes.
        Device d(2);
        f.nodes[1]->AddConnector(d.T(0));
        f.nodes[2]->AddConnector(d.T(1));
    }
    EXPECT_TRUE(f.nodes[1]->GetConnectors().IsEmpty());
    EXPECT_TRUE(f.nodes[2]->GetConnectors().IsEmpty());
    // A connector left behind would send this walk into the destroyed device; with none, only the
    // start is visited.
    EXPECT_EQ(f.WalkFrom(1), (Keys{1}));
}

TEST(NetWorkLifetime, NetworkDestroyedBeforeItsRouters)
{
    // The device stands outside the block so that the network and its nodes are destroyed first,
    // the reverse of the usual order.
    auto d = std::make_unique<Device>(2);
    {
        ENetWork net;
        auto* a = new ENetWorkNode(Key(1));
        auto* b = new ENetWorkNode(Key(2));
        net.AddNode(a);
        net.AddNode(b);
        a->AddConnector(d->T(0));
        b->AddConnector(d->T(1));
        EXPECT_EQ(d->GetAttachedCount(), 2);
    }
    // Deleting the nodes detached both terminals, and each one lowered the count, so the device no
    // longer refers to the network.
    EXPECT_EQ(d->GetAttachedCount(), 0);
    EXPECT_EQ(d->GetNetWork(), nullptr);
    EXPECT_FALSE(d->T(0)->IsAttached());
    EXPECT_FALSE(d->T(1)->IsAttached());
    d.reset(); // must not touch the deleted nodes
}

TEST(NetWorkLifetime, DeletedConnectorLeavesItsNodeAndRouter)
{
    Fixture f(1);
    Device d(2);
    f.nodes[1]->AddConnector(d.T(0));
    // The connector takes itself out of the node's list, the router's list and the count. The
    // router must drop it, or its own destructor would delete it a second time.
    delete d.T(0);
    EXPECT_TRUE(f.nodes[1]->GetConnectors().IsEmpty());
    EXPECT_EQ(d.GetConnectors().GetCount(), 1);
    EXPECT_EQ(d.GetAttachedCount(), 0);
}

TEST(NetWorkNodes, KeyOrderLookupAndForEachNode)
{
    Net net;
    for (uintptr_t k : {50u, 10u, 40u, 20u, 30u})
        net.AddNode(new ENetWorkNode(Key(k)));
    // Keys compare unsigned, pointer wide: the top bit sorts last.
    const uintptr_t high = ~uintptr_t(0) - 1;
    net.AddNode(new ENetWorkNode(Key(high)));

    // A null key starts at the first node; any other key starts at the node that has it.
    auto visitFrom = [&](void* key, int stopAfter = -1) {
        Recorder r(stopAfter);
        net.ForEachNode(r, key);
        return r.mKeys;
    };
    EXPECT_EQ(visitFrom(nullptr), (Keys{10, 20, 30, 40, 50, high}));
    EXPECT_EQ(visitFrom(Key(30)), (Keys{30, 40, 50, high}));
    // No node has key 35, so nothing is visited; the walk does not begin at the next larger key.
    EXPECT_EQ(visitFrom(Key(35)), Keys{});
    EXPECT_EQ(visitFrom(Key(20), 2), (Keys{20, 30}));

    ENetWorkNode* n30 = net.FindNode(Key(30));
    ASSERT_NE(n30, nullptr);
    // Changing the key of a node in a network also moves it in the order: it is found under 5 at
    // once, no longer under 30, and comes first in the next pass.
    n30->SetKey(Key(5));
    EXPECT_EQ(net.FindNode(Key(30)), nullptr);
    EXPECT_EQ(net.FindNode(Key(5)), n30);
    EXPECT_EQ(visitFrom(nullptr), (Keys{5, 10, 20, 40, 50, high}));

    // A node in no network has no order to keep, so only its key changes.
    ENetWorkNode outside(Key(7));
    outside.SetKey(Key(8));
    EXPECT_EQ(KeyNumber(&outside), 8u);

    // A visitor may remove the node it is given, or the one after it.
    struct Remover : EIterator<ENetWorkNode*> {
        ENetWork* net;
        Keys seen;
        void Visit(ENetWorkNode* node) override
        {
            seen.push_back(KeyNumber(node));
            if (KeyNumber(node) == 10) {
                // RemoveNode hands the node back to the caller, who then deletes it.
                net->RemoveNode(node);
                delete node;
                ENetWorkNode* next = net->FindNode(Key(20));
                net->RemoveNode(next);
                delete next;
            }
        }
    } remover;
    remover.net = &net;
    net.ForEachNode(remover, nullptr);
    // After 10 the pass goes straight to 40, so it must not hold on to the node it just visited
    // nor to the one that followed. Of the 6 nodes, 4 are left.
    EXPECT_EQ(remover.seen, (Keys{5, 10, 40, 50, high}));
    EXPECT_EQ(net.GetNodeCount(), 4);
}

TEST(NetWorkNodes, DeletingANodeInANetworkTakesItOut)
{
    ENetWork net;
    auto* a = new ENetWorkNode(Key(1));
    net.AddNode(a);
    net.AddNode(new ENetWorkNode(Key(2)));
    // The node takes itself out of the network, which would otherwise delete it a second time at
    // the end of the test.
    delete a;
    EXPECT_EQ(net.GetNodeCount(), 1);
    EXPECT_EQ(net.FindNode(Key(1)), nullptr);
}

TEST(NetWorkShared, SharedRoutersOncePerPairOfConnectors)
{
    Fixture f(3);
    EXPECT_EQ(FindSharedRouter(f.nodes[1], f.nodes[2]), nullptr);
    Device* a = f.Wire({1, 3});
    Device* b = f.Wire({1, 1, 2}); // two terminals on node 1, one on node 2
    Device* c = f.Wire({2, 1});
    // The search follows the first node's connectors in order. From node 1 the first device leads
    // only to 3, so b is the first that reaches 2; from node 2, b comes first as well.
    EXPECT_EQ(FindSharedRouter(f.nodes[1], f.nodes[2]), b);
    EXPECT_EQ(FindSharedRouter(f.nodes[2], f.nodes[1]), b);
    EXPECT_EQ(FindSharedRouter(f.nodes[1], f.nodes[3]), a);
    EXPECT_EQ(FindSharedRouter(f.nodes[2], f.nodes[3]), nullptr);

    struct Collect : EIterator<ENetWorkRouter*> {
        std::vector<ENetWorkRouter*> seen;
        // 0 never equals the size after a visit, so all runs without stopping.
        size_t stopAt = 0;
        void Visit(ENetWorkRouter* r) override
        {
            seen.push_back(r);
            if (seen.size() == stopAt)
                Stop();
        }
    } all, two;
    ForEachSharedRouter(all, f.nodes[1], f.nodes[2]);
    // b is visited twice because each of its two terminals on node 1 pairs with its one on node 2;
    // c has a single pair. The device joining 1 and 3 does not count.
    EXPECT_EQ(all.seen, (std::vector<ENetWorkRouter*>{b, b, c}));
    two.stopAt = 2;
    ForEachSharedRouter(two, f.nodes[1], f.nodes[2]);
    EXPECT_EQ(two.seen.size(), 2u);
}

} // namespace
