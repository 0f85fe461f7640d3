// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/ResourceCalls.h"

#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/LittleEndian.h"

#include <cstdlib>
#include <cstring>
#include <vector>

// Looks resources up through the current host and hands out copies, sizes and strings from them.
// The host makes an id full and picks the manager for it, the manager finds the directory entry,
// and the entry's owner reads the bytes. FindResourceEntry walks that path for the loading, size,
// existence and string-list calls, while the own-files checks go to the host directly. Nothing is
// kept here between calls.
int16_t ResolveResourceId(int16_t id, ResTag tag)
{
    CResourceHost* host = GetResourceHost();
    return host ? host->ResolveResourceId(id, tag) : id;
}

SResDirEntry* FindResourceEntry(ResTag tag, int16_t id)
{
    CResourceHost* host = GetResourceHost();
    if (!host) {
        return nullptr;
    }
    const int16_t full = host->ResolveResourceId(id, tag);
    CResMgr* manager = host->GetResMgr(full);
    return manager ? manager->FindEntry(tag, full) : nullptr;
}

void* LoadResourceCopy(ResTag tag, int16_t id)
{
    if (CResourceHost* host = GetResourceHost()) {
        host->ServiceSound();
    }
    SResDirEntry* entry = FindResourceEntry(tag, id);
    if (!entry) {
        return nullptr;
    }
    // malloc(0) may return null, which would make an empty resource look like a failed load;
    // asking for one byte avoids that.
    void* buffer = std::malloc(entry->size ? entry->size : 1);
    if (!buffer) {
        return nullptr;
    }
    if (!entry->owner->ReadEntry(buffer, entry)) {
        std::free(buffer);
        return nullptr;
    }
    return buffer;
}

void FreeResourceCopy(void* buffer)
{
    std::free(buffer);
}

uint32_t GetResourceSize(ResTag tag, int16_t id)
{
    const SResDirEntry* entry = FindResourceEntry(tag, id);
    // 0 also stands for a resource that is present but empty; ResourceExists tells the two apart.
    return entry ? entry->size : 0;
}

bool ResourceExists(ResTag tag, int16_t id)
{
    return FindResourceEntry(tag, id) != nullptr;
}

bool OwnResourceExists(ResTag tag, int16_t id)
{
    CResourceHost* host = GetResourceHost();
    return host && host->FindOwnResourceEntry(tag, id) != nullptr;
}

bool OwnResourceNamedBy(ResTag tag, int16_t id, int32_t holder)
{
    CResourceHost* host = GetResourceHost();
    return host && host->OwnResourceNamedBy(tag, id, holder);
}

void GetIndString(char* dest, int16_t id, int16_t index, size_t destSize)
{
    if (!dest || destSize == 0) {
        return;
    }
    // Emptied first, so that every early return below leaves a valid empty string.
    dest[0] = '\0';
    SResDirEntry* entry = FindResourceEntry(restag::kIST, id);
    if (!entry || entry->size < 2) {
        return;
    }
    std::vector<uint8_t> list(entry->size);
    if (!entry->owner->ReadAt(list.data(), entry, entry->size, 0)) {
        return;
    }
    const int count = static_cast<int16_t>(littleendian::Get16(list.data()));
    if (count <= 0 || index > count) {
        return;
    }
    size_t at = 2;
    // The strings lie back to back after the count word. With "a", "bc", "d" and index 2, one skip
    // finds the zero at 3 and moves at from 2 to 4, the start of "bc".
    for (int skip = index - 1; skip > 0; --skip) {
        const void* end = std::memchr(list.data() + at, 0, list.size() - at);
        if (!end) {
            return;
        }
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - list.data()) + 1;
    }
    const void* end = std::memchr(list.data() + at, 0, list.size() - at);
    if (!end) {
        return; // unterminated
    }
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - list.data()) - at;
    // One byte is held back for the zero: a 300-byte string keeps 255 bytes in a 256-byte buffer.
    if (length > destSize - 1) {
        length = destSize - 1;
    }
    std::memcpy(dest, list.data() + at, length);
    dest[length] = '\0';
}

int16_t CountIndStrings(int16_t id)
{
    SResDirEntry* entry = FindResourceEntry(restag::kIST, id);
    uint8_t word[2];
    if (!entry || !entry->owner->ReadAt(word, entry, 2, 0)) {
        return 0;
    }
    return static_cast<int16_t>(littleendian::Get16(word));
}

void SetSharedResStart(int16_t localId)
{
    if (CResourceHost* host = GetResourceHost()) {
        host->SetSharedResStart(localId);
    }
}

void SetSharedResModule(int16_t id)
{
    if (CResourceHost* host = GetResourceHost()) {
        host->SetSharedResModule(id);
    }
}
