// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// A wait for a child process that a signal to end the program must not be
// lost in. The desktop's message box is shown from a child that SDL forks
// and waits for, going back to its wait when a signal interrupts it: a
// SIGTERM (a logout, a `kill`) or SIGINT while the box was up waited with
// it, and the quit that SDL makes of the signal was never read while the
// box was asked again.
#include <functional>

namespace platform {

// Runs `wait`, which forks a child and waits for it. A SIGTERM, SIGINT or
// SIGHUP that comes meanwhile ends that child at once (a child forked
// after it ends itself at once), so that `wait` returns; then, with the
// handlers put back as they were, the signal is raised again for whoever
// handled it before: SDL makes its quit event of it (HangUp.h of a
// hang-up), which ends the program as the signal does in the lab; without
// a handler it ends the program as the system does. A child forked
// meanwhile also ends with the program when the program is killed
// outright (SIGKILL), which no handler sees. Returns the signal that came,
// 0 for none.
int RunUntilSignalled(const std::function<void()>& wait);

} // namespace platform
