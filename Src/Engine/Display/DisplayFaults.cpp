// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/DisplayFaults.h"

#include "Platform/Trace.h"

namespace display {
namespace {
CallerFaultHook gHook = nullptr;
}

CallerFaultHook SetCallerFaultHook(CallerFaultHook hook)
{
    CallerFaultHook previous = gHook;
    gHook = hook;
    return previous;
}

#ifndef NDEBUG
// Compiled only without NDEBUG; otherwise the header's empty inline function has this name, and a
// second definition would not build.
void ReportCallerFault(const char* operation)
{
    // An installed hook takes the place of the trace rather than adding to it.
    if (gHook) {
        gHook(operation);
        return;
    }
    platform::Trace("CORE WARNING! %s called with a block outside its bitmap; clipped\n", operation);
}
#endif

} // namespace display
