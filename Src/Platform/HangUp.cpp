// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Platform/HangUp.h"

#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Only a lock-free flag is touched in the handler: nothing else a signal
// handler may do is needed.
std::atomic<int> gHangUp{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnHangUp(int) { gHangUp.store(1); }

} // namespace

void EndOnHangUp()
{
    struct sigaction now {};
    if (::sigaction(SIGHUP, nullptr, &now) != 0 || now.sa_handler == SIG_IGN || now.sa_handler == &OnHangUp)
        return;
    struct sigaction ours {};
    ours.sa_handler = &OnHangUp;
    sigemptyset(&ours.sa_mask);
    // A write the signal comes in carries on as it would have.
    ours.sa_flags = SA_RESTART;
    ::sigaction(SIGHUP, &ours, nullptr);
}

bool TakeHangUp() { return gHangUp.exchange(0) != 0; }

} // namespace platform
