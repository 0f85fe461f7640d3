// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/EResourceHolder.h"

#include "Engine/Core/ResourceCalls.h"

namespace {
// Loads one resource at a time for a holder, from the module list current at that moment or, with
// none set, as a private copy, and gives it back by the matching route.
EModuleResourceList* gModuleList = nullptr;
} // namespace

EModuleResourceList* SetModuleResourceList(EModuleResourceList* list)
{
    EModuleResourceList* old = gModuleList;
    gModuleList = list;
    return old;
}

EModuleResourceList* GetModuleResourceList()
{
    return gModuleList;
}

EResourceHolder::~EResourceHolder()
{
    Release();
}

bool EResourceHolder::Load(ResTag tag, int16_t id)
{
    Release();
    // Remembered because the current list may be another one by the time Release runs.
    mFrom = gModuleList;
    mData = mFrom ? mFrom->Load(tag, id) : LoadResourceCopy(tag, id);
    return mData != nullptr;
}

void EResourceHolder::Release()
{
    if (!mData) {
        return;
    }
    // A list that was replaced since (its module ended) has freed its
    // buffers already.
    if (mFrom) {
        if (mFrom == gModuleList) {
            mFrom->Release(mData);
        }
    } else {
        FreeResourceCopy(mData);
    }
    mData = nullptr;
    mFrom = nullptr;
}
