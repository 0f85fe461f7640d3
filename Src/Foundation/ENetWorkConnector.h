// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One terminal of a router, attached to at most one node. A connector
// registers itself with its router when it is made; the router owns it.
#include "Foundation/ENetWorkItem.h"
#include "Foundation/XList.h"

class ENetWork;
class ENetWorkNode;
class ENetWorkRouter;

class ENetWorkConnector : public ENetWorkItem {
public:
    explicit ENetWorkConnector(ENetWorkRouter* router);
    // A connector deleted while still attached or listed takes itself out of
    // its node and its router first, so neither is left pointing at it.
    ~ENetWorkConnector() override;

    ENetWorkRouter* GetRouter() const { return mRouter; }
    ENetWorkNode* GetNode() const { return mNode; }
    bool IsAttached() const { return mNode != nullptr; }

    // Called by ENetWorkNode::AddConnector and RemoveConnector, which keep
    // the node's list in step; callers attach through the node.
    void AttachToNode(ENetWorkNode* node);
    void DetachFromNode();

    // The connector's node joined or left a network.
    void JoinNetWork(ENetWork* network);
    void LeaveNetWork();

private:
    friend class ENetWorkRouter;
    friend class ENetWorkNode;

    ENetWorkRouter* mRouter;
    ENetWorkNode* mNode = nullptr;
    // Where the node's list holds this connector while attached: a hole
    // with thousands of wire ends lets each go without a search.
    XList<ENetWorkConnector*>::Position mNodePosition = nullptr;
};
