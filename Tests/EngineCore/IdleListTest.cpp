// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/CIdleList.h"
#include "Platform/Clock.h"

namespace {

// Checks a list of delayed one-shot callbacks under a clock that the tests move by hand. The
// callbacks take no arguments, so they reach the list and record their runs through two globals,
// which the fixture sets up before a test body starts. Tests add entries, advance the clock, call
// RunDue and compare the log, whose letters show the order of the runs. New entries go to the
// head, so of those due together the newest runs first.
std::string gLog;
CIdleList* gList = nullptr;

void A() { gLog += 'A'; }
void B() { gLog += 'B'; }
void C() { gLog += 'C'; }
void Nested()
{
    gLog += 'N';
    gList->RunDue(); // must return at once
}
void Again()
{
    gLog += 'G';
    // The new entry is due at once while the walk is still going, so RunDue has to leave it for
    // the next call.
    gList->AddIdler(Again, 0);
}
void ClearAll()
{
    gLog += 'X';
    gList->RemoveAll();
}

class IdleList : public ::testing::Test {
protected:
    IdleList() : mScoped(mClock) { gLog.clear(); gList = &mList; }
    ~IdleList() override { gList = nullptr; }

    // Declared before mScoped, which is built from it and has to be destroyed first.
    platform::SteppedClock mClock{100000};
    platform::ScopedClock mScoped;
    CIdleList mList;
};

} // namespace

TEST_F(IdleList, EntriesRunOnceWhenTheirDelayHasPassed)
{
    mList.AddIdler(A, 0);
    mList.AddIdler(B, 60);
    mList.RunDue();
    EXPECT_EQ(gLog, "A");

    // A tick counts as 16 ms, so B is due after 60 * 16 = 960 ms; 959 is one short, and the exact
    // moment already counts as due.
    mClock.Advance(959);
    mList.RunDue();
    EXPECT_EQ(gLog, "A");
    mClock.Advance(1);
    mList.RunDue();
    EXPECT_EQ(gLog, "AB");
    EXPECT_TRUE(mList.IsEmpty());
    mClock.Advance(5000);
    mList.RunDue();
    EXPECT_EQ(gLog, "AB");
}

TEST_F(IdleList, DueEntriesRunHeadFirstInOneCall)
{
    mList.AddIdler(A, 1);
    mList.AddIdler(B, 2);
    mList.AddIdler(C, 100);
    // A is due at 16 ms and B at 32 ms. B still runs first, because position in the list decides
    // and not the due time.
    mClock.Advance(32);
    mList.RunDue();
    EXPECT_EQ(gLog, "BA");
    EXPECT_EQ(mList.Count(), 1u);
}

TEST_F(IdleList, NoNestingAndNoEndlessRun)
{
    mList.AddIdler(Nested, 0);
    mList.AddIdler(A, 0);
    mList.RunDue();
    EXPECT_EQ(gLog, "AN");

    // A callback that registers itself again runs once per call, not for ever.
    gLog.clear();
    mList.AddIdler(Again, 0);
    mList.RunDue();
    mList.RunDue();
    EXPECT_EQ(gLog, "GG");
    EXPECT_EQ(mList.Count(), 1u);

    // A callback may empty the list under the walk.
    mList.RemoveAll();
    gLog.clear();
    mList.AddIdler(A, 0);
    // ClearAll stands at the head and runs first, so A is gone before its turn although it was due
    // in the same call.
    mList.AddIdler(ClearAll, 0);
    mList.RunDue();
    EXPECT_EQ(gLog, "X");
    EXPECT_TRUE(mList.IsEmpty());
}

TEST_F(IdleList, IntervalsStayWithinSixteenBits)
{
    // The interval is ticks * 16, held between 0 and 32767: 2047 gives 32752, while 2048 would
    // give 32768 and is capped.
    struct Case {
        int16_t ticks;
        int16_t interval;
    } cases[] = {{0, 0}, {1, 16}, {60, 960}, {2047, 32752}, {2048, 32767}, {32767, 32767}, {-1, 0}, {-32768, 0}};
    for (const Case& c : cases) {
        CIdle* entry = mList.AddIdler(A, c.ticks);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Interval(), c.interval) << c.ticks;
        EXPECT_EQ(entry->Due(), platform::TimeGetTime() + static_cast<uint32_t>(c.interval)) << c.ticks;
    }
    mList.RemoveAll();
    mList.AddIdler(A, 32767);
    mClock.Advance(32766);
    mList.RunDue();
    EXPECT_EQ(gLog, "");
    mClock.Advance(1);
    mList.RunDue();
    EXPECT_EQ(gLog, "A");
    EXPECT_EQ(mList.AddIdler(nullptr, 1), nullptr);
}

TEST_F(IdleList, DelaysAcrossTheClocksWrap)
{
    // The due time wraps to 0x2C0. At 0xFFFFFF10 the clock is the larger number though 944 ms
    // remain, so a plain now >= due would fire too early.
    mClock.Set(0xFFFFFF00u);
    mList.AddIdler(A, 60); // due 960 ms later, past the wrap
    mClock.Advance(0x10);
    mList.RunDue();
    EXPECT_EQ(gLog, "");
    mClock.Advance(960);
    mList.RunDue();
    EXPECT_EQ(gLog, "A");
}

TEST_F(IdleList, FindRestartAndRemove)
{
    mList.AddIdler(A, 10);
    mList.AddIdler(B, 10);
    mList.AddIdler(A, 20);
    EXPECT_EQ(mList.Find(C), nullptr);
    // The first with the callback from the head: the newer A.
    EXPECT_EQ(mList.Find(A)->Interval(), 320);

    mClock.Advance(300);
    // B starts its 160 ms again from 300 and is now due at 460, while the newer A stays due at
    // 320.
    mList.Restart(B);
    mList.RunDue();
    EXPECT_EQ(gLog, "A"); // the older A (due at 160); B moved on to 460
    EXPECT_EQ(mList.Find(A)->Interval(), 320);
    mClock.Advance(159);
    mList.RunDue();
    EXPECT_EQ(gLog, "AA");
    mClock.Advance(1);
    mList.RunDue();
    EXPECT_EQ(gLog, "AAB");
    mList.AddIdler(A, 1);
    mList.AddIdler(B, 1);

    mList.RemoveByKey(A);
    EXPECT_EQ(mList.Find(A), nullptr);
    CIdle stranger(C, 0, 0);
    mList.RemoveIdler(&stranger); // not listed: nothing happens
    EXPECT_EQ(mList.Count(), 1u);
    mList.RemoveIdler(mList.Find(B));
    EXPECT_TRUE(mList.IsEmpty());
}
