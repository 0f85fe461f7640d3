// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CSpriteTablePort.h"

namespace {
// Not owned: setting a new port replaces this pointer without deleting the old one.
CSpriteTablePort* gSpriteTable = nullptr;
} // namespace

void SetSpriteTablePort(CSpriteTablePort* port) { gSpriteTable = port; }
CSpriteTablePort* GetSpriteTablePort() { return gSpriteTable; }
