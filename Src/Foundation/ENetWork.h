// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A network of nodes kept in ascending key order. It owns its nodes; routers
// and connectors belong to it only through the nodes their connectors are
// attached to. Walks stamp the nodes they visit with the network's current
// stamp, which advances once per outermost walk and is never 0.
#include <cstdint>

#include "Foundation/EIterator.h"
#include "Foundation/ENetWorkConnector.h"
#include "Foundation/ENetWorkNode.h"
#include "Foundation/ENetWorkRouter.h"
#include "Foundation/XSortedPtrList.h"

class ENetWork {
public:
    ENetWork() = default;
    // Deletes every node.
    virtual ~ENetWork();
    ENetWork(const ENetWork&) = delete;
    ENetWork& operator=(const ENetWork&) = delete;

    // Inserts the node in key order and makes it part of this network.
    void AddNode(ENetWorkNode* node);
    // Takes the node out of the network without deleting it.
    void RemoveNode(ENetWorkNode* node);
    // The node with that key, or null.
    ENetWorkNode* FindNode(void* key) const;
    // Re-sorts the node under its new key.
    void ChangeNodeKey(ENetWorkNode* node, void* key);
    // In key order: each node leaves the network and is deleted.
    void DeleteAllNodes();

    // Returns the current stamp; nested walks share it.
    int32_t BeginWalk();
    // Advances the stamp, skipping 0.
    void EndWalk();
    bool IsWalking() const { return mWalking != 0; }
    int32_t GetStamp() const { return mStamp; }

    // Visits the nodes in ascending key order, from the node with that key
    // (or from the first, for a null key), until the iterator stops. An
    // absent key visits nothing.
    void ForEachNode(EIterator<ENetWorkNode*>& iterator, void* key);

    int32_t GetNodeCount() const { return mNodes.GetCount(); }
    const XSortedPtrList<ENetWorkNode*>& GetNodes() const { return mNodes; }

protected:
    // For derived networks (and tests) that must start at a given stamp.
    void SetStamp(int32_t stamp) { mStamp = stamp; }

private:
    // The list node that holds this very node (keys may repeat by mistake).
    ZRBNode* FindListNode(ENetWorkNode* node) const;

    int16_t mWalking = 0;
    int32_t mStamp = 1;
    ZRBNode* mCursor = nullptr;
    XSortedPtrList<ENetWorkNode*> mNodes;
};

// Finds a given node.
class NetWorkNodeLocater : public EIterator<ENetWorkNode*> {
public:
    explicit NetWorkNodeLocater(ENetWorkNode* target) : mTarget(target) {}
    void Visit(ENetWorkNode* node) override;
    int16_t IsFound() const { return mFound; }

private:
    ENetWorkNode* mTarget;
    int16_t mFound = 0;
};

// Keeps the first router it is given.
class AnyNetWorkRouterLocater : public EIterator<ENetWorkRouter*> {
public:
    void Visit(ENetWorkRouter* router) override;
    ENetWorkRouter* GetRouter() const { return mRouter; }

private:
    ENetWorkRouter* mRouter = nullptr;
};

// Visits every router that has a connector on a and one on b, once per such
// pair of connectors, in the connector order of a, then of b; ends as soon as
// the iterator stops.
void ForEachSharedRouter(EIterator<ENetWorkRouter*>& iterator, ENetWorkNode* a, ENetWorkNode* b);
// The first router joining a and b (the wire between two holes), or null.
ENetWorkRouter* FindSharedRouter(ENetWorkNode* a, ENetWorkNode* b);
