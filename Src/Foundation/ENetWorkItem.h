// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The base of every element of the connectivity graph: nodes, connectors and
// routers. Only nodes are stamped by walks; a stamp of 0 always counts as
// "not visited", since 0 is never a walk's stamp.
#include <cstdint>

class ENetWorkItem {
public:
    ENetWorkItem() = default;
    virtual ~ENetWorkItem() = default;
    ENetWorkItem(const ENetWorkItem&) = delete;
    ENetWorkItem& operator=(const ENetWorkItem&) = delete;

    int32_t GetStamp() const { return mStamp; }
    void SetStamp(int32_t stamp) { mStamp = stamp; }

private:
    int32_t mStamp = 0;
};
