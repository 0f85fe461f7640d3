// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
// A signal to end the program while a box waits for the child that shows
// it: the child goes at once, the wait returns, and the signal reaches the
// handler that was there before (SDL's, which makes the quit of it). The
// program killed outright takes the child with it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "Platform/SignalledChild.h"

namespace {

std::atomic<int> gSeen{0};
std::atomic<int> gSeenSignal{0};
void Seen(int sig)
{
    ++gSeen;
    gSeenSignal = sig;
}

// Stands in for the handler SDL installs, and puts back what was there.
class SignalsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeen = 0;
        gSeenSignal = 0;
        struct sigaction seen {};
        seen.sa_handler = &Seen;
        sigemptyset(&seen.sa_mask);
        ::sigaction(SIGTERM, &seen, &mOldTerm);
        ::sigaction(SIGINT, &seen, &mOldInt);
        ::sigaction(SIGHUP, &seen, &mOldHangUp);
    }
    void TearDown() override
    {
        ::sigaction(SIGTERM, &mOldTerm, nullptr);
        ::sigaction(SIGINT, &mOldInt, nullptr);
        ::sigaction(SIGHUP, &mOldHangUp, nullptr);
    }
    static bool HandlerIsSeen(int sig)
    {
        struct sigaction now {};
        ::sigaction(sig, nullptr, &now);
        return now.sa_handler == &Seen;
    }

    // A box as SDL shows it: a child that stays until answered (here: until
    // killed, or a minute), and a parent that waits for it, going back to
    // the wait when a signal interrupts it. `ready` is told when the child
    // runs. Returns how the child ended.
    static int ShowBox(int ready)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            if (ready >= 0) {
                const char byte = 1;
                (void)!::write(ready, &byte, 1);
            }
            ::sleep(60);
            ::_exit(0);
        }
        int status = 0;
        pid_t got = 0;
        do {
            got = ::waitpid(child, &status, 0);
        } while (got == -1 && errno == EINTR);
        return status;
    }

private:
    struct sigaction mOldTerm {};
    struct sigaction mOldInt {};
    struct sigaction mOldHangUp {};
};

class SignalWhileShown : public SignalsFixture, public ::testing::WithParamInterface<int> {};

TEST_P(SignalWhileShown, EndsTheBoxAndReachesTheHandlerBefore)
{
    const int sig = GetParam();
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // Once the child runs, the signal comes to the program.
    std::thread sender([&] {
        char byte = 0;
        if (::read(pipeFds[0], &byte, 1) == 1)
            ::kill(::getpid(), sig);
    });
    int status = 0;
    const int came = platform::RunUntilSignalled([&] { status = ShowBox(pipeFds[1]); });
    sender.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(came, sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(gSeen, 1);
    EXPECT_EQ(gSeenSignal, sig);
    EXPECT_TRUE(HandlerIsSeen(SIGTERM));
    EXPECT_TRUE(HandlerIsSeen(SIGINT));
    EXPECT_TRUE(HandlerIsSeen(SIGHUP));
}

// A hang-up (the terminal closed, the session ended) ends the lab as the
// other two do.
INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileShown, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGTERM  ? std::string("Term")
                                    : info.param == SIGINT ? std::string("Interrupt")
                                                           : std::string("HangUp");
                         });

// The signal comes before the box's child is forked: the child ends itself
// as it starts, and the box does not stay.
TEST_F(SignalsFixture, ASignalBeforeTheChildEndsItAsItStarts)
{
    int status = 0;
    const int came = platform::RunUntilSignalled([&] {
        ::kill(::getpid(), SIGTERM);
        status = ShowBox(-1);
    });
    EXPECT_EQ(came, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(gSeen, 1);
    EXPECT_TRUE(HandlerIsSeen(SIGTERM));
}

// Without a signal the box is answered as ever, and a child forked after
// it is left alone.
TEST_F(SignalsFixture, WithoutASignalTheBoxIsLeftAlone)
{
    int status = -1;
    const int came = platform::RunUntilSignalled([&] {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(7);
        ::waitpid(child, &status, 0);
    });
    EXPECT_EQ(came, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
    const pid_t later = ::fork();
    if (later == 0)
        ::_exit(5);
    ::waitpid(later, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 5) << status;
    EXPECT_EQ(gSeen, 0);
    EXPECT_TRUE(HandlerIsSeen(SIGTERM));
    EXPECT_TRUE(HandlerIsSeen(SIGINT));
}

// The program killed outright (kill -9) while its box is up: the box's
// child goes with it. A stand-in program shows the box and is killed; this
// process takes in the orphaned child (a subreaper), so that it can wait
// for it, however long that takes.
TEST(ProgramKilled, TakesTheBoxsChildWithIt)
{
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(pipeFds[0]);
        platform::RunUntilSignalled([&] {
            const pid_t box = ::fork();
            if (box == 0) {
                ::sleep(60);
                ::_exit(0);
            }
            (void)!::write(pipeFds[1], &box, sizeof box);
            ::waitpid(box, nullptr, 0);
        });
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    pid_t box = 0;
    const bool told = ::read(pipeFds[0], &box, sizeof box) == static_cast<ssize_t>(sizeof box);
    ::close(pipeFds[0]);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    // Up to half a minute: the child goes at once, or stays its whole minute.
    pid_t gone = 0;
    for (int i = 0; told && gone == 0 && i < 300; ++i) {
        gone = ::waitpid(box, nullptr, WNOHANG);
        if (gone == 0)
            ::usleep(100 * 1000);
    }
    if (told && gone == 0) {
        ::kill(box, SIGKILL);
        ::waitpid(box, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ASSERT_TRUE(told);
    EXPECT_EQ(gone, box) << "the box's child outlived the program";
}

} // namespace
