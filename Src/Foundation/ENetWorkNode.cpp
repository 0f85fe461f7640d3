// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/ENetWorkNode.h"

#include <cassert>
#include <cstdint>
#include <vector>

#include "Foundation/ENetWork.h"
#include "Foundation/ENetWorkConnector.h"
#include "Foundation/ENetWorkRouter.h"
#include "Foundation/ValueMath.h"

ENetWorkNode::ENetWorkNode(void* key) : mKey(key) {}

ENetWorkNode::~ENetWorkNode()
{
    if (mNetwork)
        mNetwork->RemoveNode(this);
    // The connectors stay with their routers, loose.
    auto position = mConnectors.GetHeadPosition();
    while (position) {
        ENetWorkConnector* connector = mConnectors.GetNext(position);
        connector->mNode = nullptr;
        connector->mNodePosition = nullptr;
    }
}

bool ENetWorkNode::KeyLess(const ENetWorkNode* other) const
{
    return reinterpret_cast<uintptr_t>(mKey) < reinterpret_cast<uintptr_t>(other->mKey);
}

bool ENetWorkNode::KeyEqual(const ENetWorkNode* other) const { return mKey == other->mKey; }

void ENetWorkNode::SetKey(void* key)
{
    if (key == mKey)
        return;
    if (mNetwork)
        mNetwork->ChangeNodeKey(this, key);
    else
        mKey = key;
}

void ENetWorkNode::AddConnector(ENetWorkConnector* connector)
{
    assert(!connector->IsAttached() && "connector already attached to a node");
    connector->mNodePosition = mConnectors.AddTail(connector);
    connector->AttachToNode(this);
    ConnectorAdded(connector);
}

void ENetWorkNode::RemoveConnector(ENetWorkConnector* connector)
{
    assert(connector->GetNode() == this && "connector not attached here");
    auto position = connector->mNodePosition;
    connector->mNodePosition = nullptr;
    assert(position && mConnectors.GetAt(position) == connector && "connector not in the node's list");
    connector->DetachFromNode();
    assert(!(position && position == mCursor) && "connector removed while a walk follows it");
    if (position)
        mConnectors.RemoveAt(position);
    ConnectorRemoved(connector);
}

void ENetWorkNode::ConnectorAdded(ENetWorkConnector* connector) { DoNothingWithArgument(connector); }
void ENetWorkNode::ConnectorRemoved(ENetWorkConnector* connector) { DoNothingWithArgument(connector); }

void ENetWorkNode::SetNetWork(ENetWork* network)
{
    mNetwork = network;
    SetStamp(0);
    auto position = mConnectors.GetHeadPosition();
    while (position)
        mConnectors.GetNext(position)->JoinNetWork(network);
}

void ENetWorkNode::LeaveNetWork()
{
    auto position = mConnectors.GetHeadPosition();
    while (position)
        mConnectors.GetNext(position)->LeaveNetWork();
    mNetwork = nullptr;
}

// Depth first, in connector order, each node visited after the nodes first
// reached through it. A node on the current path (its cursor set) or already
// stamped with this walk's stamp is not entered again, so cycles end. Kept on
// an explicit stack so that long chains of holes cannot exhaust the call
// stack; the stop test follows every connector of a neighbouring router, as
// a recursive walk would make it after each step.
void ENetWorkNode::Expand(ENetWorkNode* start, EIterator<ENetWorkNode*>& iterator, int32_t stamp)
{
    using Position = XList<ENetWorkConnector*>::Position;
    struct Frame {
        ENetWorkNode* node;
        ENetWorkRouter* router; // the router of the connector being followed
        Position inner;         // its next connector
    };

    auto enterable = [stamp](ENetWorkNode* n) { return !n->mCursor && n->GetStamp() != stamp; };
    auto routerAt = [](ENetWorkNode* n) -> ENetWorkRouter* {
        return n->mCursor ? n->mConnectors.GetAt(n->mCursor)->GetRouter() : nullptr;
    };
    auto innerHead = [](ENetWorkRouter* r) { return r ? r->GetConnectors().GetHeadPosition() : nullptr; };

    std::vector<Frame> path;
    auto enter = [&](ENetWorkNode* n) {
        n->mCursor = n->mConnectors.GetHeadPosition();
        ENetWorkRouter* r = routerAt(n);
        path.push_back({n, r, innerHead(r)});
    };
    auto unwind = [&] {
        for (Frame& f : path)
            f.node->mCursor = nullptr;
    };

    if (!enterable(start))
        return;
    enter(start);
    while (!path.empty()) {
        Frame& f = path.back();
        ENetWorkNode* n = f.node;
        if (!n->mCursor) {
            // Every connector followed: the node's turn.
            path.pop_back();
            iterator.Visit(n);
            n->SetStamp(stamp);
            if (path.empty())
                return;
            if (iterator.IsStopped()) {
                unwind();
                return;
            }
            continue;
        }
        if (!f.inner) {
            Position next = n->mCursor;
            n->mConnectors.GetNext(next);
            n->mCursor = next;
            f.router = routerAt(n);
            f.inner = innerHead(f.router);
            continue;
        }
        ENetWorkNode* m = f.router->GetConnectors().GetNext(f.inner)->GetNode();
        if (m && m != n && enterable(m)) {
            enter(m);
            continue;
        }
        if (iterator.IsStopped()) {
            unwind();
            return;
        }
    }
}

void ENetWorkNode::Walk(EIterator<ENetWorkNode*>& iterator)
{
    assert(mNetwork && "walk from a node in no network");
    if (!mNetwork)
        return;
    ENetWork* network = mNetwork;
    int32_t stamp = network->BeginWalk();
    Expand(this, iterator, stamp);
    network->EndWalk();
}

bool ENetWorkNode::IsConnectedTo(ENetWorkNode* other)
{
    NetWorkNodeLocater locater(other);
    Walk(locater);
    return locater.IsFound() != 0;
}
