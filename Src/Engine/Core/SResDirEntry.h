// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One directory entry of an open module resource file, as the reader keeps
// it in memory. Every content reader reads through one of these.
#include "Engine/Core/ResourceId.h"

#include <cstdint>

class CResMgr;

struct SResDirEntry {
    ResTag tag = 0;
    int32_t id = 0;        // zero-extended from the file's 16 bits
    uint32_t size = 0;     // bytes of the resource
    int32_t offset = 0;    // file offset of its first byte
    int32_t cursor = 0;    // read position within the resource
    uint16_t reserved = 0; // the entry's last word, kept but unused
    CResMgr* owner = nullptr;
};
