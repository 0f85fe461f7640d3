// SPDX-License-Identifier: GPL-3.0-or-later
#include "Foundation/ENetWorkConnector.h"

#include <cassert>

#include "Foundation/ENetWorkNode.h"
#include "Foundation/ENetWorkRouter.h"

ENetWorkConnector::ENetWorkConnector(ENetWorkRouter* router) : mRouter(router)
{
    if (mRouter)
        mRouter->AddConnector(this);
}

ENetWorkConnector::~ENetWorkConnector()
{
    if (mNode)
        mNode->RemoveConnector(this);
    // The router clears mRouter before it deletes its own connectors; a
    // connector deleted by anyone else takes itself out of the router's list.
    if (mRouter) {
        auto position = mRouter->mConnectors.Find(this);
        if (position)
            mRouter->mConnectors.RemoveAt(position);
    }
}

void ENetWorkConnector::AttachToNode(ENetWorkNode* node)
{
    mNode = node;
    if (node && node->IsInNetWork())
        JoinNetWork(node->GetNetWork());
}

void ENetWorkConnector::DetachFromNode()
{
    if (mNode && mNode->IsInNetWork())
        LeaveNetWork();
    mNode = nullptr;
}

void ENetWorkConnector::JoinNetWork(ENetWork* network)
{
    SetStamp(0);
    if (mRouter)
        mRouter->ConnectorJoined(network);
}

void ENetWorkConnector::LeaveNetWork()
{
    if (mRouter)
        mRouter->ConnectorLeft();
}
