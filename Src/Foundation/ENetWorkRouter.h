// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device with terminals: a part on the board or a device model of the
// simulator. It owns its connectors (in order of construction) and counts
// those attached to nodes that are in a network.
#include <cstdint>

#include "Foundation/ENetWorkItem.h"
#include "Foundation/XList.h"

class ENetWork;
class ENetWorkConnector;

class ENetWorkRouter : public ENetWorkItem {
public:
    ENetWorkRouter() = default;
    // Disconnects every attached connector from its node, then deletes the
    // connectors, so no node is left holding a deleted connector.
    ~ENetWorkRouter() override;

    // Called by the connector's constructor.
    void AddConnector(ENetWorkConnector* connector);
    const XList<ENetWorkConnector*>& GetConnectors() const { return mConnectors; }

    void ConnectorJoined(ENetWork* network);
    void ConnectorLeft();

    // Takes every attached connector off its node, in list order.
    void DisconnectAll();

    int16_t GetAttachedCount() const { return mAttached; }
    ENetWork* GetNetWork() const { return mNetwork; }

private:
    friend class ENetWorkConnector;

    int16_t mAttached = 0;
    ENetWork* mNetwork = nullptr;
    XList<ENetWorkConnector*> mConnectors;
};
