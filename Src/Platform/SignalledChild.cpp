// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Platform/SignalledChild.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <new>

namespace platform {
namespace {

// Shared with the children forked while a wait runs (a page mapped shared
// before any of them), so that the child can name itself to the signal
// handler, and see a signal that came before it was forked.
struct SWatch {
    std::atomic<int> armed{0};
    std::atomic<pid_t> parent{0};
    std::atomic<pid_t> child{0};
    std::atomic<int> signal{0};
};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

SWatch* gWatch = nullptr;

// A program killed outright (kill -9) runs no handler: the system kills
// the child instead, so that no box is left on the screen with no one to
// answer it. It does so when the thread that forked ends, which is the one
// waiting for the child. A program gone before this was asked for has left
// the child to another parent already.
void EndWithTheProgram(pid_t program)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != program)
        ::_exit(1);
}

// In every child forked while the page exists, on the forking thread.
void InChild()
{
    SWatch* w = gWatch;
    if (!w || w->armed.load() == 0)
        return;
    pid_t none = 0;
    w->child.compare_exchange_strong(none, ::getpid());
    if (w->signal.load() != 0)
        ::_exit(1);
    EndWithTheProgram(w->parent.load());
}

void OnSignal(int sig)
{
    SWatch* w = gWatch;
    int none = 0;
    w->signal.compare_exchange_strong(none, sig);
    if (const pid_t child = w->child.load(); child > 0)
        ::kill(child, SIGKILL);
}

SWatch* Watch()
{
    static SWatch* const watch = [] {
        void* page = ::mmap(nullptr, sizeof(SWatch), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page == MAP_FAILED)
            return static_cast<SWatch*>(nullptr);
        gWatch = new (page) SWatch;
        if (::pthread_atfork(nullptr, nullptr, &InChild) != 0) {
            gWatch = nullptr;
            ::munmap(page, sizeof(SWatch));
        }
        return gWatch;
    }();
    return watch;
}

} // namespace

int RunUntilSignalled(const std::function<void()>& wait)
{
    SWatch* w = Watch();
    if (!w) {
        wait();
        return 0;
    }
    w->parent.store(::getpid());
    w->child.store(0);
    w->signal.store(0);
    struct sigaction ours {};
    ours.sa_handler = &OnSignal;
    sigemptyset(&ours.sa_mask);
    struct sigaction oldTerm {};
    struct sigaction oldInt {};
    struct sigaction oldHangUp {};
    ::sigaction(SIGTERM, &ours, &oldTerm);
    ::sigaction(SIGINT, &ours, &oldInt);
    ::sigaction(SIGHUP, &ours, &oldHangUp);
    w->armed.store(1);
    wait();
    // The child is gone: its number may be another process's soon.
    w->child.store(0);
    w->armed.store(0);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGHUP, &oldHangUp, nullptr);
    const int sig = w->signal.exchange(0);
    if (sig != 0)
        ::raise(sig);
    return sig;
}

} // namespace platform
