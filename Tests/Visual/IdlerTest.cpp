// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Clock.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/Base/EIdler.h"
#include "Visual/Base/VisualClock.h"

namespace {

// Runs idlers, directors and the visual clock against time set by hand, so due ticks can be
// checked exactly. The hooks for ticks, engine updates, hover and lock faults are plain function
// pointers, which is why their counters are globals that tests reset or start from zero. IdlerTest
// puts its own list and hooks in place before a test and the previous ones back after it; RunAt
// sets the tick and makes one pass. RecordingIdler logs the passes that reached it, and Recorder
// logs what travels up a chain of directors.
int32_t gNow = 0;
int32_t FixedTicks() { return gNow; }

int gUpdates = 0;
void CountUpdate()
{
    ++gUpdates;
    RunIdlers(); // an engine update runs the module tick again: must not re-enter
}

// Each test gets a module list of its own and a tick count it sets by hand.
class IdlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each setter returns what was installed before; TearDown needs these values to put the
        // outer state back.
        mPreviousList = EIdleList::SetCurrent(&mList);
        mPreviousTicks = SetTickSource(FixedTicks);
        mPreviousUpdate = SetEngineUpdate(CountUpdate);
        gNow = 0;
        gUpdates = 0;
    }
    void TearDown() override
    {
        SetEngineUpdate(mPreviousUpdate);
        SetTickSource(mPreviousTicks);
        // The current list must be switched back before the fixture goes, since mList dies with it
        // and the pointer would dangle.
        EIdleList::SetCurrent(mPreviousList);
    }
    void RunAt(int32_t now)
    {
        gNow = now;
        RunIdlers();
    }

    // A member of the fixture, so it outlives the idlers declared in a test's body, which leave
    // the list as they are destroyed.
    EIdleList mList;
    EIdleList* mPreviousList = nullptr;
    TickSource mPreviousTicks = nullptr;
    EngineUpdate mPreviousUpdate = nullptr;
};

// Records its ticks; finishes after `ticksToRun` ticks; an optional action
// runs inside each tick.
class RecordingIdler : public EIdler {
public:
    explicit RecordingIdler(std::vector<int32_t>* log, int ticksToRun = 1000, EDirector* owner = nullptr)
        : EIdler(owner), mLog(log), mLeft(ticksToRun) {}
    // A nonzero result ends the idler and 0 keeps it scheduled. With ticksToRun 1 the first tick
    // counts down to 0 and finishes.
    int16_t Tick() override
    {
        mLog->push_back(gNow);
        // The action runs before the countdown, which still uses this object, so an action must
        // not delete its own idler.
        if (mAction)
            mAction(this);
        return --mLeft <= 0;
    }
    void Finished() override
    {
        ++mFinished;
        if (mOnFinished)
            mOnFinished(this);
    }
    // Borrowed: the log must outlive the idler. Several idlers may share one log to show how many
    // ran.
    std::vector<int32_t>* mLog;
    int mLeft;
    int mFinished = 0;
    void (*mAction)(RecordingIdler*) = nullptr;
    void (*mOnFinished)(RecordingIdler*) = nullptr;
    // Lets an action without captures reach a second idler; not owned here.
    EIdler* mOther = nullptr;
};

TEST_F(IdlerTest, RunsEveryIntervalFromItsStartTick)
{
    std::vector<int32_t> log;
    RecordingIdler idler(&log);
    idler.Start(4, 100);
    // The first run comes one interval after the start tick, 100 + 4, not at once.
    EXPECT_EQ(idler.GetDueTick(), 104);
    for (int32_t t = 100; t <= 113; ++t)
        RunAt(t);
    EXPECT_EQ(log, (std::vector<int32_t>{104, 108, 112}));
    // A late pass runs once and counts the next interval from that pass.
    RunAt(130);
    // The idler was due at 116; the turns at 120, 124 and 128 are not made up.
    EXPECT_EQ(idler.GetDueTick(), 134);
}

TEST_F(IdlerTest, FinishedOnceAndLeavesTheListInTheSamePass)
{
    std::vector<int32_t> log;
    RecordingIdler idler(&log, 1);
    // Interval 0 makes it due at its start tick, so the pass at 5 already runs it.
    idler.Start(0, 5);
    RunAt(5);
    EXPECT_EQ(idler.mFinished, 1);
    EXPECT_FALSE(idler.IsScheduled());
    EXPECT_EQ(mList.GetCount(), 0);
    RunAt(6);
    // The pass at 6 added nothing to the log.
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(IdlerTest, DefaultTickAsksTheOwnerOrFinishes)
{
    class Plain : public EIdler {
    public:
        using EIdler::EIdler;
        void Finished() override { ++finished; }
        int finished = 0;
    };
    class KeepGoing : public EDirector {
    public:
        KeepGoing() : EDirector(nullptr) {}
        // Answers 0, keep going, for an idler that has no Tick of its own.
        int16_t OnIdlerTick(EIdler*) override { return 0; }
    };
    Plain loose(nullptr);
    EDirector plainOwner(nullptr);
    Plain owned(&plainOwner);
    KeepGoing keeper;
    Plain kept(&keeper);
    loose.Start(2, 0);
    owned.Start(2, 0);
    kept.Start(2, 0);
    RunAt(2);
    // Without an owner the default tick finishes. An owner that does not override OnIdlerTick
    // gives the same result; the idler of KeepGoing stays.
    EXPECT_EQ(loose.finished, 1);
    EXPECT_EQ(owned.finished, 1);
    EXPECT_EQ(kept.finished, 0);
    EXPECT_TRUE(kept.IsScheduled());
    EXPECT_EQ(mList.GetCount(), 1);
}

TEST_F(IdlerTest, RedrawRequestsMakeOneUpdateAfterThePass)
{
    RunAt(1);
    EXPECT_EQ(gUpdates, 0);
    RequestRedraw();
    RequestRedraw();
    RunAt(2);
    // Two requests before the pass are one update. CountUpdate calls RunIdlers again from inside
    // it, and the count of 1 shows that this inner call starts no second update.
    EXPECT_EQ(gUpdates, 1);
    EXPECT_FALSE(IsRedrawRequested());
    RunAt(3);
    EXPECT_EQ(gUpdates, 1);
}

TEST_F(IdlerTest, StopAndRestartFromFinishedKeepsOneSlot)
{
    // What the circuit analyzer does: finish, then restart from Finished.
    std::vector<int32_t> log;
    RecordingIdler idler(&log, 1);
    // Start is called while the pass is still finishing this idler. The counts of 1 below show
    // that it is neither dropped by that pass nor listed twice.
    idler.mOnFinished = [](RecordingIdler* self) {
        self->mLeft = 1;
        self->Start(4, gNow);
    };
    idler.Start(4, 0);
    RunAt(4);
    EXPECT_EQ(mList.GetCount(), 1);
    // Restarted at tick 4 with interval 4, so due at 8.
    EXPECT_EQ(idler.GetDueTick(), 8);
    RunAt(8);
    EXPECT_EQ(log, (std::vector<int32_t>{4, 8}));
    EXPECT_EQ(mList.GetCount(), 1);
}

TEST_F(IdlerTest, PassSurvivesIdlersStoppedDeletedOrAddedDuringIt)
{
    std::vector<int32_t> log;
    RecordingIdler first(&log);
    auto* second = new RecordingIdler(&log);
    RecordingIdler third(&log);
    RecordingIdler late(&log);
    first.mOther = second;
    // The second idler is in the list and due when it is deleted, so the pass must not hold on to
    // a pointer to it.
    first.mAction = [](RecordingIdler* self) {
        delete self->mOther; // the next idler of the pass
        // The first idler ticks again at 2, where deleting a null pointer does nothing.
        self->mOther = nullptr;
    };
    third.mOther = &late;
    third.mAction = [](RecordingIdler* self) {
        if (!self->mOther->IsScheduled())
            self->mOther->Start(0, gNow); // appended: due at once, visited in this pass
        // Stopped in its own tick, the idler stays out of the list although Tick then returns 0.
        self->Stop();
    };
    first.Start(1, 0);
    second->Start(1, 0);
    third.Start(1, 0);
    RunAt(1);
    EXPECT_EQ(log.size(), 3u); // first, third, late
    EXPECT_FALSE(third.IsScheduled());
    EXPECT_EQ(mList.GetCount(), 2); // first and late

    // An idler that deletes itself in its own tick.
    class SelfDeleting : public EIdler {
    public:
        explicit SelfDeleting(std::vector<int32_t>* log) : EIdler(nullptr), mLog(log) {}
        int16_t Tick() override
        {
            mLog->push_back(gNow);
            // No member may be touched after this, here or by the pass that called Tick.
            delete this;
            return 0;
        }
        std::vector<int32_t>* mLog;
    };
    (new SelfDeleting(&log))->Start(1, 1);
    log.clear();
    RunAt(2);
    // The first idler, the late one with interval 0, and the one that deletes itself; the first
    // two remain.
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(mList.GetCount(), 2);
}

TEST_F(IdlerTest, IntervalChangesAndStoppedIdlers)
{
    std::vector<int32_t> log;
    RecordingIdler idler(&log);
    // Changing the interval of an idler that was not started must not schedule it.
    idler.SetInterval(10);
    EXPECT_FALSE(idler.IsScheduled());
    EXPECT_EQ(mList.GetCount(), 0);
    idler.Start(10, 0);
    idler.SetInterval(4);
    // The due tick is counted anew from the start: 0 + 4 instead of 0 + 10.
    EXPECT_EQ(idler.GetDueTick(), 4);
    idler.Stop();
    // Stopping twice is allowed and changes nothing.
    idler.Stop();
    EXPECT_EQ(mList.GetCount(), 0);
    {
        RecordingIdler scoped(&log);
        scoped.Start(1, 0);
        EXPECT_EQ(mList.GetCount(), 1);
    }
    // The destructor takes a running idler out of its list.
    EXPECT_EQ(mList.GetCount(), 0);
}

TEST_F(IdlerTest, ModuleListDeletesItsIdlersAndIdlersJoinTheCurrentList)
{
    std::vector<int32_t> log;
    EIdleList other;
    EIdleList* previous = EIdleList::SetCurrent(&other);
    auto* idler = new RecordingIdler(&log);
    // The idler joins the list that is current at Start, not the one current when it was made.
    idler->Start(1, 0);
    EIdleList::SetCurrent(previous);
    EXPECT_TRUE(other.Contains(idler));
    EXPECT_EQ(mList.GetCount(), 0);
    // Stopping takes it out of its own list even when another is current.
    idler->Stop();
    EXPECT_EQ(other.GetCount(), 0);
    idler->Start(1, 0);
    EXPECT_EQ(mList.GetCount(), 1);
    // From here the list owns the idler, so the test does not delete it.
    mList.Adopt(idler);
    mList.DeleteAll();
    EXPECT_EQ(mList.GetCount(), 0);
}

// An object with idlers of its own, as an animation has its blinker.
struct Blinking {
    // Both idlers are members, so a delete by the list would hit memory that was not allocated on
    // its own.
    explicit Blinking(std::vector<int32_t>* log) : blinker(log), iris(log) {}
    RecordingIdler blinker;
    RecordingIdler iris;
};

TEST_F(IdlerTest, TheListDeletesOnlyTheIdlersItAdopted)
{
    std::vector<int32_t> log;
    Blinking member(&log);
    member.blinker.Start(1, 0);
    member.iris.Start(2, 0);
    // Adopted and let go, stopped or running: the list deletes them; one
    // deleted before by its maker is forgotten.
    auto* running = new RecordingIdler(&log);
    running->Start(1, 0);
    auto* stopped = new RecordingIdler(&log);
    auto* deletedEarly = new RecordingIdler(&log);
    for (EIdler* idler : {static_cast<EIdler*>(running), static_cast<EIdler*>(stopped), static_cast<EIdler*>(deletedEarly)})
        mList.Adopt(idler);
    delete deletedEarly;
    // The two members and the running idler. Adopting does not schedule, so the stopped one is not
    // counted, and the deleted one is gone.
    EXPECT_EQ(mList.GetCount(), 3);
    mList.DeleteAll();
    // The members stay with their object, stopped and out of the list.
    EXPECT_EQ(mList.GetCount(), 0);
    EXPECT_FALSE(member.blinker.IsScheduled());
    EXPECT_FALSE(mList.Contains(&member.iris));
    RunAt(5);
    EXPECT_TRUE(log.empty());
    // A member can be started again after DeleteAll.
    member.blinker.Start(1, 5);
    RunAt(6);
    EXPECT_EQ(log, (std::vector<int32_t>{6}));
}

TEST(VisualClockTest, SecondsAndTicksFollowThePlatformClock)
{
    platform::SteppedClock clock(1500);
    platform::ScopedClock scoped(clock);
    EXPECT_DOUBLE_EQ(GetSecondsNow(), 1.5);
    // Sixty ticks a second, fractions cut off: 1500 ms gives 90, 999 ms gives 59.94 and so 59, and
    // 1017 ms gives 61.02 and so 61.
    EXPECT_EQ(IdleTickCount(), 90);
    clock.Set(999);
    EXPECT_EQ(IdleTickCount(), 59);
    clock.Set(1017);
    EXPECT_EQ(IdleTickCount(), 61);
    // Past the 32-bit wrap the seconds keep counting forward.
    clock.Set(0x100000000ull + 2000);
    // About 4294969.3 seconds; a count wrapped at 32 bits would give 2.
    EXPECT_GT(GetSecondsNow(), 4294967.0);
}

class Recorder : public EDirector {
public:
    explicit Recorder(EDirector* owner, int16_t keyAnswer = 0) : EDirector(owner), mKeyAnswer(keyAnswer) {}
    void Command(int16_t code, intptr_t parameter) override
    {
        codes.push_back(code);
        lastParameter = parameter;
        // The base class passes the command on to the owner; without this call it would stop here.
        EDirector::Command(code, parameter);
    }
    int16_t Key(int16_t keyCode, int16_t modifiers) override
    {
        // A nonzero keyAnswer takes the key at this director; 0 leaves it to the base class, which
        // asks the owner.
        return mKeyAnswer ? mKeyAnswer : EDirector::Key(keyCode, modifiers);
    }
    void Changed() override { ++changed; }
    // Replaces the base pump, so the lock tests count calls without running idlers or hover
    // tracking.
    void Pump() override { ++pumps; }
    std::vector<int16_t> codes;
    intptr_t lastParameter = 0;
    int changed = 0;
    int pumps = 0;
    int16_t mKeyAnswer;
};

TEST(DirectorTest, CommandsAndKeysTravelUpTheOwnerChain)
{
    Recorder top(nullptr, 7);
    Recorder middle(&top);
    Recorder leaf(&middle);
    int record = 0;
    leaf.Command(1001, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(top.codes, std::vector<int16_t>{1001});
    EXPECT_EQ(middle.codes, std::vector<int16_t>{1001});
    EXPECT_EQ(top.lastParameter, reinterpret_cast<intptr_t>(&record)); // a full pointer arrives

    EXPECT_EQ(leaf.Key(13, 0), 7);
    EXPECT_EQ(leaf.changed, 1);
    EXPECT_EQ(middle.changed, 1);
    // The base Key calls Changed on the way up. The top director answers the key itself and does
    // not get there.
    EXPECT_EQ(top.changed, 0);

    EDirector lonely(nullptr);
    EXPECT_EQ(lonely.Key(13, 0), 0);
    lonely.Command(5, 0); // no owner: nothing happens
}

int gLockFaults = 0;
void CountLockFault(const char*) { ++gLockFaults; }

TEST(DirectorTest, LocksCountAndAStrayUnlockCannotCancelTheNextLock)
{
    gLockFaults = 0;
    EDirector::FaultReport previous = EDirector::SetFaultReport(CountLockFault);
    Recorder director(nullptr);
    director.PumpIfUnlocked();
    director.LockPump();
    director.LockPump();
    director.PumpIfUnlocked();
    director.UnlockPump();
    director.PumpIfUnlocked();
    // Of the three calls so far the first one pumped. The other two met a count of 2 and then of
    // 1, and both hold the pump.
    EXPECT_EQ(director.pumps, 1);
    director.UnlockPump();
    EXPECT_EQ(gLockFaults, 0);
    // Unmatched: reported (in debug builds), and the counter stays at 0, so
    // the next lock still holds.
    director.UnlockPump();
    EXPECT_TRUE(director.PumpUnlocked());
    director.PumpIfUnlocked();
    EXPECT_EQ(director.pumps, 2);
    director.LockPump();
    director.PumpIfUnlocked();
    EXPECT_EQ(director.pumps, 2);
    director.UnlockPump();

    director.UnlockMouseOver();
    director.LockMouseOver();
    // Had the stray unlock taken the counter to -1, this lock would bring it back to 0 and hold
    // nothing.
    EXPECT_FALSE(director.MouseOverUnlocked());
    director.UnlockMouseOver();
    EXPECT_TRUE(director.MouseOverUnlocked());
#ifndef NDEBUG
    // One fault from the stray pump unlock and one from the stray mouse-over unlock.
    EXPECT_EQ(gLockFaults, 2);
#endif

    // The guards pair them up, nested or not.
    {
        EPumpLock outer(&director);
        {
            EPumpLock inner(&director);
            EMouseOverLock hover(&director);
            EXPECT_FALSE(director.MouseOverUnlocked());
        }
        EXPECT_TRUE(director.MouseOverUnlocked());
        director.PumpIfUnlocked();
        // The inner guard has ended, but the outer one still holds the pump.
        EXPECT_EQ(director.pumps, 2);
    }
    director.PumpIfUnlocked();
    EXPECT_EQ(director.pumps, 3);
    EPumpLock none(nullptr); // no director: nothing to lock
    EDirector::SetFaultReport(previous);
#ifndef NDEBUG
    // Still 2: the guards, the null one included, caused no unmatched unlock.
    EXPECT_EQ(gLockFaults, 2);
#endif
}

int gHovers = 0;
void CountHover() { ++gHovers; }

TEST_F(IdlerTest, BasePumpTracksHoverUnlessLockedThenRunsIdlers)
{
    std::vector<int32_t> log;
    RecordingIdler idler(&log);
    // Interval 0 makes the idler due in both pumps, although the tick count stays at 0.
    idler.Start(0, 0);
    EDirector::HoverTracker previous = EDirector::SetHoverTracker(CountHover);
    EDirector director(nullptr);
    director.Pump();
    director.LockMouseOver();
    director.Pump();
    EDirector::SetHoverTracker(previous);
    // The lock skips the hover tracking of the second pump, not its idlers: one hover, two ticks.
    EXPECT_EQ(gHovers, 1);
    EXPECT_EQ(log.size(), 2u);
}

} // namespace
