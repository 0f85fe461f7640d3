// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural resource interface every display, sound and visual-layer
// reader uses. Ids are resolved with the current CResourceHost; without a
// host every resource is missing.
#include "Engine/Core/ResourceId.h"

#include <cstddef>
#include <cstdint>

class CResMgr;
struct SResDirEntry;

int16_t ResolveResourceId(int16_t id, ResTag tag);

// The directory entry of (tag, id) after resolution, and its manager; null
// when the resource is absent.
SResDirEntry* FindResourceEntry(ResTag tag, int16_t id);

// A new buffer (std::malloc) holding the whole resource; null when it is
// absent, cannot be read, or memory is short.
void* LoadResourceCopy(ResTag tag, int16_t id);
void FreeResourceCopy(void* buffer);
// Size in bytes; 0 when absent.
uint32_t GetResourceSize(ResTag tag, int16_t id);
bool ResourceExists(ResTag tag, int16_t id);
// Whether the program's own files hold (tag, id), never asking for a
// module file that cannot be opened: for ids read from outside files.
bool OwnResourceExists(ResTag tag, int16_t id);
// Whether `id`, read out of the resource `holder` (a full id), names what
// the program's own files hold, as OwnResourceExists. When it does not,
// the engine names the file at fault, once a run: the holder's module
// file, damaged, or the file of the on-demand module the id names when
// that file cannot be opened (missing, say). The caller leaves out what
// the id names.
bool OwnResourceNamedBy(ResTag tag, int16_t id, int32_t holder);

// The usual size of a string buffer of the program's callers.
inline constexpr size_t kIndStringBufferSize = 256;

// Copies string number index (from 1; 0 and below give the first) of IST
// list id into dest, cut to destSize bytes with its zero byte. A missing
// list, an index past the list and an unterminated string give "".
void GetIndString(char* dest, int16_t id, int16_t index, size_t destSize = kIndStringBufferSize);
// The count word of IST list id; 0 when the list is missing.
int16_t CountIndStrings(int16_t id);

void SetSharedResStart(int16_t localId);
void SetSharedResModule(int16_t id);
