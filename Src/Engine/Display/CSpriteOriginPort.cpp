// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CSpriteOriginPort.h"

namespace {
// Keeps the connected origin port in one global pointer, null at first, which is swapped without
// taking ownership.
CSpriteOriginPort* gOriginPort = nullptr;
} // namespace

CSpriteOriginPort* SetSpriteOriginPort(CSpriteOriginPort* port)
{
    CSpriteOriginPort* previous = gOriginPort;
    gOriginPort = port;
    return previous;
}

CSpriteOriginPort* GetSpriteOriginPort() { return gOriginPort; }
