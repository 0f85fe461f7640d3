// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Paths.h"
#include "Platform/SingleInstance.h"
#include "Support/TempFolder.h"

namespace {

using namespace platform;

// Records what the loop delivers; ends the loop at a given time.
class Recorder : public MessageTarget {
public:
    // animating: each idle call changes the display, as a present does.
    explicit Recorder(uint64_t endAt, bool animating = true) : mEndAt(endAt), mAnimating(animating) {}
    void OnEvent(const Event& e) override
    {
        if (e.kind == EventKind::Timer) {
            timerTimes.push_back(NowMilliseconds());
            waitsAtTimer.push_back(MessageLoopWaitCount());
            if (inputAt != 0 && NowMilliseconds() >= inputAt) {
                inputAt = 0;
                Event move;
                move.kind = EventKind::MouseMove;
                PostEvent(move);
            }
        } else {
            kinds.push_back(e.kind);
        }
    }
    bool OnIdle(long) override
    {
        ++idleCalls;
        idleTimes.push_back(NowMilliseconds());
        if (mAnimating)
            NoteDisplayChanged();
        return true;
    }
    bool AfterPass() override
    {
        ++passes;
        return NowMilliseconds() >= mEndAt;
    }
    std::vector<uint64_t> timerTimes;
    std::vector<uint64_t> waitsAtTimer;
    std::vector<uint64_t> idleTimes;
    std::vector<EventKind> kinds;
    uint64_t inputAt = 0; // a timer event at or after it posts a mouse move
    int idleCalls = 0;
    long passes = 0;

private:
    uint64_t mEndAt;
    bool mAnimating;
};

size_t CountIn(const std::vector<uint64_t>& times, uint64_t from, uint64_t to)
{
    return static_cast<size_t>(std::count_if(times.begin(), times.end(), [&](uint64_t t) { return t >= from && t < to; }));
}

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override { ClearEvents(); }
    void TearDown() override
    {
        KillTimer(1);
        ClearEvents();
        SetQuitPending(false);
    }
    SteppedClock clock{1000};
    ScopedClock scoped{clock};
};

TEST_F(LoopTest, TimerEvery55MsAndOneIdleCallPerTickWithoutSpinning)
{
    SetTimer(1, 55);
    Recorder r(1000 + 1100);
    EXPECT_EQ(RunMessageLoop(r), 0);
    ASSERT_EQ(r.timerTimes.size(), 20u);
    for (size_t i = 0; i < r.timerTimes.size(); ++i)
        EXPECT_EQ(r.timerTimes[i], 1000 + 55 * (i + 1));
    // 1.1 s hold 66 ticks: one idle call each (give or take the ends).
    EXPECT_GE(r.idleCalls, 65);
    EXPECT_LE(r.idleCalls, 67);
    // The loop slept between ticks instead of polling: a few passes per tick.
    EXPECT_LT(r.passes, 400);
}

// With nothing changing on the display for a second, the loop sleeps from
// one timer to the next: timer 1 still comes every 55 ms, but the loop no
// longer wakes at each tick boundary for the idle call. Input brings the
// idle call back at every tick.
TEST_F(LoopTest, WithNothingAnimatingTheLoopSleepsUntilTheNextTimer)
{
    SetTimer(1, 55);
    Recorder r(5000, false);
    r.inputAt = 4000;
    EXPECT_EQ(RunMessageLoop(r), 0);
    // Timer 1 never missed a beat.
    ASSERT_GE(r.timerTimes.size(), 72u);
    ASSERT_EQ(r.waitsAtTimer.size(), r.timerTimes.size());
    for (size_t i = 0; i < r.timerTimes.size(); ++i)
        EXPECT_EQ(r.timerTimes[i], 1000 + 55 * (i + 1));
    // The first second ticks; then the idle call rests until the input.
    EXPECT_GE(CountIn(r.idleTimes, 1000, 2000), 59u);
    EXPECT_EQ(CountIn(r.idleTimes, 2100, 4000), 0u);
    // One sleep per timer while resting, not one per tick.
    size_t first = 0, last = 0;
    for (size_t i = 0; i < r.timerTimes.size(); ++i) {
        if (r.timerTimes[i] < 2100)
            first = i;
        if (r.timerTimes[i] < 4000)
            last = i;
    }
    ASSERT_GT(last, first + 30);
    EXPECT_LE(r.waitsAtTimer[last] - r.waitsAtTimer[first], last - first);
    // The mouse moved: every tick has its idle call again.
    EXPECT_GE(CountIn(r.idleTimes, 4100, 5000), 50u);
}

TEST_F(LoopTest, QuitEventEndsTheLoopWithItsCodeAfterEarlierEvents)
{
    PostEvent(Event{EventKind::Paint});
    Event quit;
    quit.kind = EventKind::Quit;
    quit.exitCode = 3;
    PostEvent(quit);
    PostEvent(Event{EventKind::Close});
    Recorder r(~uint64_t{0});
    EXPECT_EQ(RunMessageLoop(r), 3);
    ASSERT_EQ(r.kinds.size(), 1u);
    EXPECT_EQ(r.kinds[0], EventKind::Paint);
    EXPECT_TRUE(HasEventOfKind(EventKind::Close));
}

TEST_F(LoopTest, LateTimerFiresOnceAndKillingItDropsWaitingEvents)
{
    SetTimer(1, 55);
    clock.Advance(500);
    QueueDueTimers();
    QueueDueTimers();
    Event e;
    ASSERT_TRUE(TakeEvent(e));
    EXPECT_EQ(e.kind, EventKind::Timer);
    EXPECT_FALSE(TakeEvent(e));
    clock.Advance(55);
    QueueDueTimers();
    KillTimer(1);
    EXPECT_FALSE(HasPendingEvents());
    EXPECT_FALSE(IsTimerSet(1));
}

TEST_F(LoopTest, NextTickBoundary)
{
    struct Case {
        uint64_t now;
        uint32_t wait;
    } cases[] = {{0, 17}, {16, 1}, {17, 17}, {33, 1}, {34, 16}, {983, 1}, {999, 1}, {1000, 17}};
    for (const Case& c : cases) {
        clock.Set(c.now);
        EXPECT_EQ(MillisecondsToNextTick(), c.wait) << "at " << c.now;
    }
}

TEST_F(LoopTest, EventsLeftWaitingDoNotCutANestedWaitShort)
{
    // A nested loop leaves the paint in the queue for the message loop; its
    // waits must still let the time pass.
    Event paint;
    paint.kind = EventKind::Paint;
    PostEvent(paint);
    clock.Set(1000);
    WaitForEvents(17);
    EXPECT_EQ(NowMilliseconds(), 1017u);
    EXPECT_TRUE(HasEventOfKind(EventKind::Paint));
}

TEST(SingleInstanceLock, SecondCopyIsRefusedUntilTheFirstLetsGo)
{
    testsupport::ScopedUserFolders folders;
    std::filesystem::create_directories(folders.Root() / "run");
    SingleInstanceLock first("Zaravi Lab");
    SingleInstanceLock second("Zaravi Lab");
    ASSERT_TRUE(first.Acquire());
    EXPECT_TRUE(first.Held());
    EXPECT_FALSE(second.Acquire());
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_TRUE(second.Acquire());
}

TEST(SingleInstanceLock, NameCannotLeaveTheRuntimeFolder)
{
    SingleInstanceLock lock("../../etc/x y");
    EXPECT_EQ(lock.Path().filename().string(), "zaravi-______etc_x_y.lock");
    EXPECT_EQ(lock.Path().parent_path(), RuntimeFolder());
}

} // namespace
