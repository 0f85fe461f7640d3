// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CPoint16.h"

#include <cstdio>

// Formats into one static buffer; even "CPoint(-32768, -32768)" fits its 40 bytes.
const char* CPoint16::Dump() const
{
    static char buffer[40];
    std::snprintf(buffer, sizeof buffer, "CPoint(%d, %d)", x, y);
    return buffer;
}
