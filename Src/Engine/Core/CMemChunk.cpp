// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CMemChunk.h"

#include <cstdlib>

// Gives memory items a default malloc block that they store and hand back through their own
// SetData and GetData.
void CMemChunk::FreeMemory()
{
    Release();
}

bool CMemChunk::Alloc(size_t size)
{
    // A zero size still asks for one byte, since malloc(0) may return null and look like failure.
    void* block = std::malloc(size ? size : 1);
    if (!block) {
        return false;
    }
    SetData(block);
    return true;
}

int CMemChunk::Release()
{
    std::free(GetData());
    SetData(nullptr);
    return 1;
}
