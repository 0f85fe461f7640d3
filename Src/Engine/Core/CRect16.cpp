// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CRect16.h"

#include <cstdio>
#include <cstddef>
#include <cstring>

// The corners are addressed in place, as callers update them through the
// reference. The two int16 pairs are laid out exactly as a CPoint16, so the
// cast is to an object of identical layout; the static asserts keep it so.
static_assert(offsetof(CRect16, top) == 2 && offsetof(CRect16, bottom) == 6);

CPoint16& CRect16::Corner(bool bottomRight)
{
    return *reinterpret_cast<CPoint16*>(bottomRight ? &right : &left);
}

const CPoint16& CRect16::Corner(bool bottomRight) const
{
    return *reinterpret_cast<const CPoint16*>(bottomRight ? &right : &left);
}

const char* CRect16::Dump() const
{
    static char buffer[64];
    std::snprintf(buffer, sizeof buffer, "CRect(%d, %d, %d, %d)", left, top, right, bottom);
    return buffer;
}
