// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the display engine reports what went wrong.
//
// A loader that cannot use its picture throws CResourceFailure (the
// framework's resource exception; the engine's entry points report it).
//
// Where a caller is meant to keep a rectangle inside its bitmap, the
// operation still clips it, and in debug builds also reports the caller's
// mistake through the fault hook: by default a trace, tests count them.
#include <stdexcept>
#include <string>

class CResourceFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace display {

using CallerFaultHook = void (*)(const char* operation);
// Replaces the hook (null: the trace); returns the previous one.
CallerFaultHook SetCallerFaultHook(CallerFaultHook hook);

#ifdef NDEBUG
inline void ReportCallerFault(const char*) {}
inline constexpr bool kCallerChecks = false;
#else
void ReportCallerFault(const char* operation);
inline constexpr bool kCallerChecks = true;
#endif

} // namespace display
