// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Holds one loaded resource: a pointer to its data, null when none. The data
// comes from the current module's resource list, which frees whatever is
// still held when the module ends; without such a list (before the module
// layer exists, in tools and tests) the holder takes a copy of its own.
#include "Engine/Core/ResourceId.h"

#include <cstdint>

// What a module's resource list offers holders.
class EModuleResourceList {
public:
    virtual ~EModuleResourceList() = default;
    virtual void* Load(ResTag tag, int16_t id) = 0;
    // Forgets and frees one buffer it gave out; others are left alone.
    virtual void Release(void* buffer) = 0;
};

// The current module's list, set by the module layer (null: none).
EModuleResourceList* SetModuleResourceList(EModuleResourceList* list);
EModuleResourceList* GetModuleResourceList();

class EResourceHolder {
public:
    EResourceHolder() = default;
    ~EResourceHolder();
    EResourceHolder(const EResourceHolder&) = delete;
    EResourceHolder& operator=(const EResourceHolder&) = delete;

    // Loads the resource (releasing what was held before); false when it is
    // missing.
    bool Load(ResTag tag, int16_t id);
    void Release();

    void* mData = nullptr;

private:
    EModuleResourceList* mFrom = nullptr;
};

// The module layer's name for the same holder.
using EResourceRef = EResourceHolder;
