// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Relocatable memory in the manner of a classic toolbox: a handle is the
// address of a master pointer, so code that keeps a handle keeps reaching
// its block while the block is resized and moved. The resource container
// keeps its map and every loaded resource in handles; the lab's file
// chooser and pickers read, size and free them.
//
// One table of 100 master pointers serves the whole program. There is no
// locking: a block moves only when SetHandleSize resizes it. Main thread only.
#include <cstdint>

using Handle = uint8_t**;

inline constexpr int kHandleSlotCount = 100;

// The lowest free slot with a new block of `size` bytes; null when every
// slot is taken, the size is negative or memory is short.
Handle NewHandle(int32_t size);
// Frees the block and the slot; an address that is no slot is ignored.
void DisposeHandle(Handle handle);
// The recorded size; 0 for an address that is no slot.
int32_t GetHandleSize(Handle handle);
// 0 on success; -1 when the handle is no slot, the size is negative or
// memory is short (the old block and size then stay as they were). Size 0
// leaves a valid handle of size 0.
int16_t SetHandleSize(Handle handle, int32_t size);
// The handle's block; null for an address that is no slot.
uint8_t* DerefHandle(Handle handle);
// Slot index 0 to 99, or -1.
int16_t FindHandleSlot(Handle handle);

// Plain heap blocks outside the table.
void* NewPtr(int32_t size);
void DisposePtr(void* block);
// Copies count bytes; overlapping ranges are copied correctly. Source first.
void BlockMove(const void* source, void* destination, int32_t count);

// Waits while any sound plays, running the engine tick; 1 as soon as a
// left-button press is waiting (it stays queued for the caller), 0 when the
// sounds have ended, the program is quitting or the wait reached its limit.
int16_t WaitForSoundsOrClick();
// Longest WaitForSoundsOrClick, in ticks (a looping sound never ends).
inline constexpr uint32_t kSoundWaitLimitTicks = 60 * 60;
