// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A junction of the connectivity graph: a hole of the lab board or an
// electrical node of the circuit. It lists the connectors attached to it
// (in order of attachment) without owning them, and is kept by a network in
// the order of its key.
#include <cstdint>

#include "Foundation/EIterator.h"
#include "Foundation/ENetWorkItem.h"
#include "Foundation/XList.h"

class ENetWork;
class ENetWorkConnector;

class ENetWorkNode : public ENetWorkItem {
public:
    explicit ENetWorkNode(void* key);
    // Leaves its network if it is still in one and lets go of its
    // connectors, so none of them keeps pointing at a deleted node.
    ~ENetWorkNode() override;

    // Keys compare as unsigned integers of pointer width.
    bool KeyLess(const ENetWorkNode* other) const;
    bool KeyEqual(const ENetWorkNode* other) const;
    void* GetKey() const { return mKey; }
    // Re-sorts the node in its network when the key changes.
    void SetKey(void* key);

    // Appends the connector, attaches it here, then calls ConnectorAdded.
    void AddConnector(ENetWorkConnector* connector);
    // Detaches the connector (which must be attached here), takes it out of
    // the list, then calls ConnectorRemoved.
    void RemoveConnector(ENetWorkConnector* connector);
    const XList<ENetWorkConnector*>& GetConnectors() const { return mConnectors; }

    void SetNetWork(ENetWork* network);
    void LeaveNetWork();
    bool IsInNetWork() const { return mNetwork != nullptr; }
    ENetWork* GetNetWork() const { return mNetwork; }

    // Visits every node reachable from this one through routers, depth first
    // in connector order, each after the nodes first reached through it (so
    // this node comes last). The node must be in a network.
    void Walk(EIterator<ENetWorkNode*>& iterator);
    // Whether a walk from this node reaches the other.
    bool IsConnectedTo(ENetWorkNode* other);

    // Hooks for derived nodes, called after a connector was attached here or
    // taken off; empty here.
    virtual void ConnectorAdded(ENetWorkConnector* connector);
    virtual void ConnectorRemoved(ENetWorkConnector* connector);

private:
    friend class ENetWork;
    friend class ENetWorkConnector;

    static void Expand(ENetWorkNode* start, EIterator<ENetWorkNode*>& iterator, int32_t stamp);

    ENetWork* mNetwork = nullptr;
    void* mKey;
    // Non-null while a walk is expanding this node: the position of the
    // connector being followed. Marks the node as on the walk's path.
    XList<ENetWorkConnector*>::Position mCursor = nullptr;
    XList<ENetWorkConnector*> mConnectors;
};
