// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Diagnostic trace: the engine writes what went wrong with an invalid id or
// a missing resource here. Nothing is logged by default; tests install a
// sink to see the messages, and ZARAVI_TRACE=1 copies them to stderr.
#include <functional>
#include <string>

namespace platform {

using TraceSink = std::function<void(const std::string&)>;

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Replaces the sink; an empty function restores the default. Returns the old one.
TraceSink SetTraceSink(TraceSink sink);

} // namespace platform
