// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

TraceSink& Sink()
{
    static TraceSink sink;
    return sink;
}

bool TraceToStderr()
{
    // The environment is read once, at the first call that gets here; changing ZARAVI_TRACE later
    // has no effect. Unset, empty and "0" all mean off.
    static const bool on = [] {
        const char* v = std::getenv("ZARAVI_TRACE");
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

} // namespace

void Trace(const char* format, ...)
{
    if (!Sink() && !TraceToStderr())
        return;
    // A longer message is cut to 1023 characters plus the terminating zero.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (Sink())
        Sink()(buffer);
    if (TraceToStderr())
        std::fputs(buffer, stderr);
}

TraceSink SetTraceSink(TraceSink sink)
{
    // A moved-from std::function is left unspecified, so the assignment below must follow.
    TraceSink old = std::move(Sink());
    Sink() = std::move(sink);
    return old;
}

} // namespace platform
