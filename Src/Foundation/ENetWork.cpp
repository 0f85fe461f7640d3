// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/ENetWork.h"

#include <cassert>

// Keeps nodes in a tree ordered by key, where several may share a key, and owns them: those still
// held at destruction are deleted, while RemoveNode only lets one go. Removal, rekeying and
// ForEachNode share mCursor, so a visitor may change the tree during its walk. The free functions
// at the end look for routers joining two nodes.
ENetWork::~ENetWork() { DeleteAllNodes(); }

void ENetWork::AddNode(ENetWorkNode* node)
{
    assert(!node->IsInNetWork() && "node already in a network");
    mNodes.Add(node);
    node->SetNetWork(this);
}

ZRBNode* ENetWork::FindListNode(ENetWorkNode* node) const
{
    ZRBNode* found = mNodes.Find(node);
    // Find compares keys alone, so with A and B under one key a search for B may land on A; the
    // scans below then look both ways by identity.
    if (!found || mNodes.KeyOf(found) == node)
        return found;
    // Equal keys lie side by side in order: look along them for this node.
    for (ZRBNode* p = found; p;) {
        ZRBNode* here = p;
        ENetWorkNode* n = mNodes.GetNext(p);
        if (n == node)
            return here;
        if (!n->KeyEqual(node))
            break;
    }
    for (ZRBNode* p = found; p;) {
        ZRBNode* here = p;
        ENetWorkNode* n = mNodes.GetPrev(p);
        if (n == node)
            return here;
        if (!n->KeyEqual(node))
            break;
    }
    return nullptr;
}

void ENetWork::RemoveNode(ENetWorkNode* node)
{
    ZRBNode* position = FindListNode(node);
    assert(position && "node not in this network");
    if (!position)
        return;
    node->LeaveNetWork();
    if (position == mCursor)
        mNodes.GetNext(mCursor); // a running ForEachNode goes on with the next node
    mNodes.RemoveAt(position);
}

ENetWorkNode* ENetWork::FindNode(void* key) const
{
    ENetWorkNode probe(key);
    ZRBNode* position = mNodes.Find(&probe);
    return position ? mNodes.KeyOf(position) : nullptr;
}

void ENetWork::ChangeNodeKey(ENetWorkNode* node, void* key)
{
    ZRBNode* position = FindListNode(node);
    assert(position && "node not in this network");
    if (position) {
        if (position == mCursor)
            mNodes.GetNext(mCursor);
        // The tree is ordered by key, so the node must leave it before mKey changes; rekeyed in
        // place, it would sit where searches miss it.
        mNodes.RemoveAt(position);
    }
    node->mKey = key;
    if (position)
        mNodes.Add(node);
}

void ENetWork::DeleteAllNodes()
{
    while (ZRBNode* position = mNodes.First()) {
        ENetWorkNode* node = mNodes.KeyOf(position);
        node->LeaveNetWork();
        // Clearing the cursor ends a running ForEachNode after its current visit.
        if (position == mCursor)
            mCursor = nullptr;
        mNodes.RemoveAt(position);
        delete node;
    }
}

int32_t ENetWork::BeginWalk()
{
    mWalking = 1;
    return mStamp;
}

void ENetWork::EndWalk()
{
    // 1, 2, ... 2147483647, then the negative values up to -1, then 1 again.
    mStamp = static_cast<int32_t>(static_cast<uint32_t>(mStamp) + 1u);
    if (mStamp == 0)
        mStamp = 1;
    mWalking = 0;
}

void ENetWork::ForEachNode(EIterator<ENetWorkNode*>& iterator, void* key)
{
    if (key) {
        ENetWorkNode probe(key);
        mCursor = mNodes.Find(&probe);
    } else {
        mCursor = mNodes.First();
    }
    while (mCursor) {
        // GetNext moves mCursor on before Visit runs, so the visitor may remove the node it was
        // given. With nodes 1, 2, 3, visiting 1 leaves the cursor at 2; removing 2 then moves it
        // to 3.
        iterator.Visit(mNodes.GetNext(mCursor));
        if (iterator.IsStopped())
            break;
    }
    mCursor = nullptr;
}

void NetWorkNodeLocater::Visit(ENetWorkNode* node)
{
    if (node == mTarget) {
        mFound = 1;
        Stop();
    }
}

void AnyNetWorkRouterLocater::Visit(ENetWorkRouter* router)
{
    mRouter = router;
    Stop();
}

void ForEachSharedRouter(EIterator<ENetWorkRouter*>& iterator, ENetWorkNode* a, ENetWorkNode* b)
{
    // Each router of a's connectors, once for each of its own connectors
    // in b: a router has a few connectors where a hole may hold thousands,
    // so the walk stays linear in a's.
    const auto& aConnectors = a->GetConnectors();
    for (auto pa = aConnectors.GetHeadPosition(); pa;) {
        ENetWorkRouter* router = aConnectors.GetNext(pa)->GetRouter();
        if (!router)
            continue;
        const auto& own = router->GetConnectors();
        for (auto pr = own.GetHeadPosition(); pr;) {
            // Repeats are not filtered: a router with two connectors in a and two in b is visited
            // four times.
            if (own.GetNext(pr)->GetNode() == b) {
                iterator.Visit(router);
                if (iterator.IsStopped())
                    return;
            }
        }
    }
}

ENetWorkRouter* FindSharedRouter(ENetWorkNode* a, ENetWorkNode* b)
{
    AnyNetWorkRouterLocater locater;
    ForEachSharedRouter(locater, a, b);
    return locater.GetRouter();
}
