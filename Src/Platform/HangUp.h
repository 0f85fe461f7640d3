// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// A hang-up (the terminal the lab was started from closed, the desktop
// session ended) ends the lab as SIGTERM and SIGINT do, which SDL turns
// into its quit: the settings are written and a save in progress finishes.
// Left to the system, SIGHUP killed the program at once, in the middle of
// whatever it wrote. SIGQUIT keeps the system's way: who sends it wants a
// core.

namespace platform {

// Catches SIGHUP from now on, unless it is ignored (the lab started under
// nohup keeps it ignored). The handler only notes the signal; the event
// loop makes the quit of it. Harmless to call again.
void EndOnHangUp();

// Whether a hang-up came since the last call (the event loop asks).
bool TakeHangUp();

} // namespace platform
