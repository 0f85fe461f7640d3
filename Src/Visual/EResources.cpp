// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EResources.h"

#include <algorithm>

#include "Engine/Core/ResourceCalls.h"
#include "Visual/EObjectCORE.h"

// Buffers that holders have not handed back are freed here, so no pointer from Load may be used
// once this list is gone.
EResources::~EResources() { FreeAll(); }

void* EResources::Load(ResTag tag, int16_t id)
{
    void* buffer = LoadResourceCopy(tag, id);
    // A missing resource adds no entry, so the list holds only pointers that need freeing.
    if (buffer)
        mBuffers.push_back(buffer);
    return buffer;
}

void EResources::Release(void* buffer)
{
    auto it = std::find(mBuffers.begin(), mBuffers.end(), buffer);
    if (it == mBuffers.end())
        return;
    mBuffers.erase(it);
    FreeResourceCopy(buffer);
}

bool EResources::Holds(const void* buffer) const
{
    return buffer && std::find(mBuffers.begin(), mBuffers.end(), buffer) != mBuffers.end();
}

void EResources::FreeAll()
{
    for (void* buffer : mBuffers)
        FreeResourceCopy(buffer);
    // Emptying the list keeps a later FreeAll, the destructor's included, from freeing the same
    // buffers again.
    mBuffers.clear();
}

EResources* GetModuleResources()
{
    EObjectCORE* module = GetCurrentModule();
    return module ? &module->GetResources() : nullptr;
}
