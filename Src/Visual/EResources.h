// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource buffers a module has loaded. Holders (EResourceRef) load
// through the current module's list and hand their buffer back to it; what
// is still remembered when the module ends is freed with it.
#include <cstdint>
#include <vector>

#include "Engine/Core/EResourceHolder.h"

class EResources : public EModuleResourceList {
public:
    EResources() = default;
    // Frees every buffer still remembered.
    ~EResources() override;
    EResources(const EResources&) = delete;
    EResources& operator=(const EResources&) = delete;

    // A new copy of the resource, remembered; null when it is missing.
    void* Load(ResTag tag, int16_t id) override;
    // Forgets and frees one buffer this list gave out; any other pointer
    // (a buffer of another module, one released already) is left alone.
    void Release(void* buffer) override;

    bool Holds(const void* buffer) const;
    size_t GetCount() const { return mBuffers.size(); }
    void FreeAll();

private:
    std::vector<void*> mBuffers;
};

// The current module's resources; null while no module object exists.
EResources* GetModuleResources();
