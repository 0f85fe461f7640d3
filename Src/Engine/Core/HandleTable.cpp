// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/HandleTable.h"

#include <cstdlib>
#include <cstring>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Platform/EventLoop.h"

namespace {

// Hands out handles as addresses of slots in a fixed table of master pointers, so a block can move
// on resizing while its handle stays the same. gMasters and gSizes run in parallel and must change
// together. FindHandleSlot compares a handle with the slot addresses before anything is read
// through it, so null or a foreign pointer is refused. Blocks from NewPtr stand outside the table.
uint8_t* gMasters[kHandleSlotCount] = {};
int32_t gSizes[kHandleSlotCount] = {};

// Zero-size blocks are real blocks too: a handle of size 0 stays valid, and
// a null master pointer marks a free slot.
uint8_t* Allocate(int32_t size) { return static_cast<uint8_t*>(std::malloc(size > 0 ? static_cast<size_t>(size) : 1)); }

// A left-button press waiting in the queue, not taken.
bool IsClickWaiting()
{
    platform::PumpEvents();
    return platform::HasEventOfKind(platform::EventKind::LButtonDown) ||
           platform::HasEventOfKind(platform::EventKind::LButtonDoubleClick);
}

} // namespace

int16_t FindHandleSlot(Handle handle)
{
    for (int i = 0; i < kHandleSlotCount; ++i)
        if (handle == &gMasters[i])
            return static_cast<int16_t>(i);
    return -1;
}

Handle NewHandle(int32_t size)
{
    if (size < 0)
        return nullptr;
    for (int i = 0; i < kHandleSlotCount; ++i) {
        if (gMasters[i] != nullptr)
            continue;
        uint8_t* block = Allocate(size);
        if (!block)
            return nullptr;
        // The lowest free slot is taken, so a handle kept after its disposal may come to name
        // another block.
        gMasters[i] = block;
        gSizes[i] = size;
        return &gMasters[i];
    }
    return nullptr;
}

void DisposeHandle(Handle handle)
{
    const int slot = FindHandleSlot(handle);
    if (slot < 0)
        return;
    // Disposing of a slot that is already free changes nothing, as free accepts null.
    std::free(gMasters[slot]);
    gMasters[slot] = nullptr;
    gSizes[slot] = 0;
}

int32_t GetHandleSize(Handle handle)
{
    const int slot = FindHandleSlot(handle);
    return slot < 0 ? 0 : gSizes[slot];
}

int16_t SetHandleSize(Handle handle, int32_t size)
{
    const int slot = FindHandleSlot(handle);
    if (slot < 0 || size < 0 || gMasters[slot] == nullptr)
        return -1;
    // realloc with size 0 may free the block and return null, so a fresh one-byte block stands in
    // and the slot stays taken.
    if (size == 0) {
        uint8_t* empty = Allocate(0);
        if (!empty)
            return -1;
        std::free(gMasters[slot]);
        gMasters[slot] = empty;
        gSizes[slot] = 0;
        return 0;
    }
    // On failure the old block and its size remain. On success the block may have moved, and
    // pointers taken earlier with DerefHandle no longer hold.
    void* moved = std::realloc(gMasters[slot], static_cast<size_t>(size));
    if (!moved)
        return -1;
    gMasters[slot] = static_cast<uint8_t*>(moved);
    gSizes[slot] = size;
    return 0;
}

uint8_t* DerefHandle(Handle handle)
{
    const int slot = FindHandleSlot(handle);
    return slot < 0 ? nullptr : gMasters[slot];
}

void* NewPtr(int32_t size)
{
    if (size < 0)
        return nullptr;
    return Allocate(size);
}

void DisposePtr(void* block) { std::free(block); }

void BlockMove(const void* source, void* destination, int32_t count)
{
    // memmove allows the two areas to overlap.
    if (count > 0 && source && destination)
        std::memmove(destination, source, static_cast<size_t>(count));
}

int16_t WaitForSoundsOrClick()
{
    const uint32_t start = TickCount();
    for (;;) {
        CCoreApp* app = GetCoreApp();
        CCoreSoundPort* sound = app ? app->GetSoundPort() : nullptr;
        if (!sound || !sound->IsAnySoundPlaying())
            return 0;
        Wait(1);
        if (IsClickWaiting())
            return 1;
        // The unsigned difference holds across a wrap: from 0xFFFFFFF0 to 0x10 it gives 32 ticks.
        if (platform::IsQuitPending() || TickCount() - start >= kSoundWaitLimitTicks)
            return 0;
    }
}
