// SPDX-License-Identifier: GPL-3.0-or-later
// The handle table: 100 master pointers shared by the program, blocks that
// move under a handle that does not, and the wait for sounds.
#include "Engine/Core/HandleTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Support/PlainApp.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"

namespace {

// Takes every free slot; the handles are disposed of again at the end.
struct AllHandles {
    // Kept in the order they were handed out. With an empty table at the start that is slot order,
    // so index i here is also slot i.
    std::vector<Handle> handles;
    AllHandles()
    {
        // A full table answers with a null handle, which ends the loop.
        while (Handle h = NewHandle(8))
            handles.push_back(h);
    }
    ~AllHandles()
    {
        // The table is shared by the whole program, so slots kept here would be missing in the
        // tests that run later.
        for (Handle h : handles)
            DisposeHandle(h);
    }
};

TEST(HandleTable, HoldsExactlyOneHundredAndReusesTheLowestFreeSlot)
{
    AllHandles all;
    ASSERT_EQ(all.handles.size(), 100u);
    EXPECT_EQ(NewHandle(1), nullptr); // the 101st
    for (size_t i = 0; i < all.handles.size(); ++i)
        EXPECT_EQ(FindHandleSlot(all.handles[i]), static_cast<int16_t>(i));

    // With 37 and 70 both free, the next handle takes 37 and the one after it 70. A reused slot
    // gives back the same handle value, so the entry for 37 in the vector is valid again and the
    // destructor disposes of it.
    DisposeHandle(all.handles[70]);
    DisposeHandle(all.handles[37]);
    Handle again = NewHandle(4);
    EXPECT_EQ(again, all.handles[37]);
    all.handles[70] = NewHandle(4);
    EXPECT_EQ(FindHandleSlot(all.handles[70]), 70);
    EXPECT_EQ(NewHandle(1), nullptr);
}

TEST(HandleTable, ResizingKeepsTheHandleAndTheContents)
{
    Handle h = NewHandle(16);
    ASSERT_NE(h, nullptr);
    // A neighbour taken after it, which the resize must leave alone.
    Handle other = NewHandle(4);
    ASSERT_NE(other, nullptr);
    std::memset(DerefHandle(other), 0x5A, 4);
    const int16_t slot = FindHandleSlot(h);
    std::iota(DerefHandle(h), DerefHandle(h) + 16, uint8_t{1});
    // Large enough that the block moves: whoever kept the handle reaches
    // the new block through it, in the slot it had.
    ASSERT_EQ(SetHandleSize(h, 1 << 20), 0);
    EXPECT_EQ(FindHandleSlot(h), slot);
    EXPECT_EQ(GetHandleSize(h), 1 << 20);
    // The block pointer is read from the handle again after the resize, since one fetched earlier
    // could point at the old block.
    uint8_t* block = *h;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(block[i], i + 1);
    block[(1 << 20) - 1] = 0xA5; // the whole new size is the block's
    EXPECT_EQ(DerefHandle(h)[(1 << 20) - 1], 0xA5);
    EXPECT_EQ(GetHandleSize(other), 4);
    EXPECT_EQ(DerefHandle(other)[3], 0x5A);
    DisposeHandle(other);
    // Shrinking keeps the front of the block: of the values 1 to 16 the first three remain, so
    // index 2 holds 3.
    ASSERT_EQ(SetHandleSize(h, 3), 0);
    EXPECT_EQ(DerefHandle(h)[2], 3);

    // A size of 0 is also what GetHandleSize gives for something that is no handle; the non-null
    // block is what tells the two apart.
    ASSERT_EQ(SetHandleSize(h, 0), 0);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_NE(DerefHandle(h), nullptr) << "a handle of size 0 is still a handle";
    EXPECT_EQ(SetHandleSize(h, 5), 0);
    EXPECT_EQ(SetHandleSize(h, -1), -1);
    EXPECT_EQ(GetHandleSize(h), 5);
    DisposeHandle(h);
    EXPECT_EQ(GetHandleSize(h), 0);
    EXPECT_EQ(SetHandleSize(h, 4), -1) << "a disposed handle is no handle";
}

TEST(HandleTable, AddressesThatAreNoHandleAreIgnored)
{
    uint8_t* block = nullptr;
    Handle stranger = &block;
    EXPECT_EQ(FindHandleSlot(stranger), -1);
    EXPECT_EQ(GetHandleSize(stranger), 0);
    EXPECT_EQ(DerefHandle(stranger), nullptr);
    EXPECT_EQ(SetHandleSize(stranger, 10), -1);
    DisposeHandle(stranger);
    DisposeHandle(nullptr);
    EXPECT_EQ(NewHandle(-1), nullptr);
    Handle zero = NewHandle(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(GetHandleSize(zero), 0);
    DisposeHandle(zero);
}

TEST(HandleTable, BlockMoveCopiesOverlappingRangesAsThroughABuffer)
{
    uint8_t bytes[16];
    std::iota(bytes, bytes + 16, uint8_t{0});
    // The source comes first and the destination second. Values 0 to 9 land on indexes 4 to 13; a
    // plain forward byte copy would read index 4 after overwriting it and repeat 0, 1, 2, 3
    // instead of going on to 4.
    BlockMove(bytes, bytes + 4, 10);
    const uint8_t expected[16] = {0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 15};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    BlockMove(bytes + 4, bytes, 10);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[9], 9);
    void* p = NewPtr(32);
    ASSERT_NE(p, nullptr);
    DisposePtr(p);
}

// ---- waiting for sounds ----

class CountedSounds : public CCoreSoundPort {
public:
    int Init(const SCoreWaveFormat&) override { return 1; }
    bool VolumeSupported() override { return true; }
    void Service() override {}
    void PurgeAllSounds() override {}
    void OnActivateApp(bool) override {}
    void ReleaseDriver() override {}
    bool IsAnySoundPlaying() override
    {
        // Counting comes before the comparison, so with playingFor = 5 calls 1 to 5 answer true
        // and call 6 answers false.
        ++asked;
        return playingFor < 0 || asked <= playingFor;
    }
    int playingFor = 0; // answers "playing" this many times; -1 always
    int asked = 0;
};

class WaitForSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ClearEvents();
        app.SetSoundPort(&sounds);
    }
    void TearDown() override
    {
        // The port is detached here because sounds is declared after app and is therefore
        // destroyed before it; app would otherwise hold a pointer to a dead object.
        app.SetSoundPort(nullptr);
        platform::ClearEvents();
    }
    // Declared ahead of installed, which is built from it and has to be destroyed first.
    platform::SteppedClock clock{100000};
    platform::ScopedClock installed{clock};
    coretest::PlainApp app;
    CountedSounds sounds;
};

TEST_F(WaitForSounds, ReturnsAtOnceWhenNothingPlays)
{
    const uint64_t before = clock.Milliseconds();
    EXPECT_EQ(WaitForSoundsOrClick(), 0);
    EXPECT_EQ(clock.Milliseconds(), before) << "no tick ran";
}

TEST_F(WaitForSounds, RunsTicksUntilTheSoundsEnd)
{
    sounds.playingFor = 5;
    const uint64_t before = clock.Milliseconds();
    EXPECT_EQ(WaitForSoundsOrClick(), 0);
    EXPECT_EQ(sounds.asked, 6);
    // Five answers of "playing" mean at least five ticks of 16 ms each, 80 ms on the stepped
    // clock.
    EXPECT_GE(clock.Milliseconds() - before, 5u * 16u);
}

TEST_F(WaitForSounds, AClickEndsTheWaitAndStaysQueued)
{
    sounds.playingFor = -1;
    platform::Event click;
    click.kind = platform::EventKind::LButtonDown;
    click.x = 10;
    click.y = 20;
    platform::PostEvent(click);
    EXPECT_EQ(WaitForSoundsOrClick(), 1);
    EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::LButtonDown));
}

TEST_F(WaitForSounds, AnEndlessSoundWaitsNoLongerThanTheLimit)
{
    sounds.playingFor = -1;
    const uint64_t before = clock.Milliseconds();
    EXPECT_EQ(WaitForSoundsOrClick(), 0);
    const uint64_t ms = clock.Milliseconds() - before;
    // The limit is in sixtieths of a second, so 1000 / 60 turns it into milliseconds. The wait may
    // end up to 20 ms early or a second late, and it returns 0 as if the sounds had ended.
    EXPECT_GE(ms, kSoundWaitLimitTicks * 1000 / 60 - 20);
    EXPECT_LE(ms, kSoundWaitLimitTicks * 1000 / 60 + 1000);
}

} // namespace
