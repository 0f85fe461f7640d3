// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/ENetWorkRouter.h"

#include "Foundation/ENetWorkConnector.h"
#include "Foundation/ENetWorkNode.h"

ENetWorkRouter::~ENetWorkRouter()
{
    // A router that went away still listed in its nodes would leave them
    // holding deleted connectors, so take them off first.
    DisconnectAll();
    while (!mConnectors.IsEmpty()) {
        ENetWorkConnector* connector = mConnectors.RemoveHead();
        connector->mRouter = nullptr;
        delete connector;
    }
}

void ENetWorkRouter::AddConnector(ENetWorkConnector* connector) { mConnectors.AddTail(connector); }

void ENetWorkRouter::ConnectorJoined(ENetWork* network)
{
    mNetwork = network;
    ++mAttached;
    SetStamp(0);
}

void ENetWorkRouter::ConnectorLeft()
{
    --mAttached;
    if (mAttached <= 0)
        mNetwork = nullptr;
}

void ENetWorkRouter::DisconnectAll()
{
    auto position = mConnectors.GetHeadPosition();
    while (position) {
        ENetWorkConnector* connector = mConnectors.GetNext(position);
        if (ENetWorkNode* node = connector->GetNode())
            node->RemoveConnector(connector);
    }
}
