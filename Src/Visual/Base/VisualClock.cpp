// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/VisualClock.h"

#include "Platform/Clock.h"

namespace {
TickSource gTickSource = nullptr;
}

double GetSecondsNow()
{
    // The full 64-bit count: the 32-bit view wraps after 49.7 days, which
    // would send every failure delay and the transient target backwards.
    return static_cast<double>(platform::NowMilliseconds()) / 1000.0;
}

int32_t IdleTickCount()
{
    if (gTickSource)
        return gTickSource();
    return static_cast<int32_t>(platform::TicksNow());
}

TickSource SetTickSource(TickSource source)
{
    TickSource previous = gTickSource;
    gTickSource = source;
    return previous;
}
