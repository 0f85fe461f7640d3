// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A memory item loaded from a module resource by id: the base of sprites,
// hot spots and palette items.
#include "Engine/Core/CMemChunk.h"
#include "Engine/Core/ResourceId.h"

#include <cstdint>

struct SResDirEntry;

class CResItem : public CMemChunk {
public:
    // Made not purgeable and not yet bound to a directory entry.
    explicit CResItem(int32_t resourceId) : CMemChunk(0), mResourceId(resourceId) {}

    virtual ResTag GetResourceTag() const = 0;
    virtual bool Load() = 0;

    int32_t GetResourceId() const { return mResourceId; }
    void SetResourceId(int32_t id) { mResourceId = id; }
    SResDirEntry* GetDirEntry() const { return mDirEntry; }
    void SetDirEntry(SResDirEntry* entry) { mDirEntry = entry; }

private:
    int32_t mResourceId;
    SResDirEntry* mDirEntry = nullptr;
};
