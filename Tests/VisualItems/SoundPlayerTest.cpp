// SPDX-License-Identifier: GPL-3.0-or-later
// The sound player on the engine's sound manager (clock-driven audio): it
// plays only in a started module, knows its sound's length in ticks, waits
// for the end or for a click, and as an idler reports the end.
#include "ModuleFixture.h"

#include "Engine/Media/SoundInterface.h"
#include "Platform/Input.h"
#include "Visual/Base/EIdler.h"
#include "Visual/ESoundPlayer.h"

namespace {

using namespace moduletest;

class SoundPlayer : public ModuleFixture {};

TEST_F(SoundPlayer, PlaysInAStartedModuleAndKnowsItsLengthInTicks)
{
    ESoundPlayer player(nullptr);
    EXPECT_EQ(player.GetDurationTicks(), 0);
    player.Play(-1, 0);
    EXPECT_FALSE(player.IsPlaying());
    player.Play(kSecondSound, 0);
    ASSERT_TRUE(player.IsPlaying());
    const int16_t channel = player.GetChannel();
    EXPECT_GE(channel, 1);
    EXPECT_EQ(player.GetDurationTicks(), 60);
    // It ends by itself: the player then forgets the channel.
    const uint64_t start = platform::NowMilliseconds();
    player.WaitUntilDone();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.GetChannel(), 0);
    EXPECT_GE(platform::NowMilliseconds() - start, 1000u);
    EXPECT_LT(platform::NowMilliseconds() - start, 1200u);

    // A module object that has not started yet plays nothing.
    auto* nested = new TestModule("quick", GetModuleDescriptor(), nullptr, 0);
    player.Play(kSecondSound, 0);
    EXPECT_FALSE(player.IsPlaying());
    delete nested;
}

TEST_F(SoundPlayer, ALoopIsStoppedByTheNextPlayAndForgetLeavesTheSoundPlaying)
{
    ESoundPlayer player(nullptr);
    player.Play(kHalfSecondSound, 1);
    ASSERT_TRUE(player.IsPlaying());
    Step(60); // a loop plays on past its length
    EXPECT_TRUE(player.IsPlaying());
    player.Play(kSecondSound, 0);
    ASSERT_TRUE(player.IsPlaying());
    EXPECT_EQ(player.GetDurationTicks(), 60);
    Step(62); // the second sound alone: the loop did not hold it back
    EXPECT_FALSE(player.IsPlaying());

    player.Play(kSecondSound, 0);
    const int16_t playing = player.GetChannel();
    player.Forget();
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(IsSoundPlaying(playing), 1);
    StopSound(0);
    player.Play(kHalfSecondSound, 0);
    const int16_t stopped = player.GetChannel();
    ASSERT_GE(stopped, 1);
    player.StopSound();
    EXPECT_EQ(IsSoundPlaying(stopped), 0);
    EXPECT_EQ(player.GetChannel(), 0);
}

TEST_F(SoundPlayer, APendingClickCutsTheWaitShort)
{
    ESoundPlayer player(nullptr);
    player.Play(kSecondSound, 0);
    const int16_t channel = player.GetChannel();
    platform::Event press;
    press.kind = platform::EventKind::LButtonDown;
    press.x = 10;
    press.y = 10;
    platform::PostEvent(press);
    EXPECT_EQ(player.WaitUntilDoneOrAbort(), 1);
    EXPECT_EQ(IsSoundPlaying(channel), 0);
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown)); // the click was taken
    // Without a click the sound ends by itself.
    player.Play(kHalfSecondSound, 0);
    EXPECT_EQ(player.WaitUntilDoneOrAbort(), 0);
    EXPECT_FALSE(player.IsPlaying());
}

// Runs a test's action at its first tick.
class OnceIdler : public EIdler {
public:
    explicit OnceIdler(std::function<void()> action) : EIdler(nullptr), mAction(std::move(action)) { Start(1, TickCount()); }
    int16_t Tick() override
    {
        mAction();
        return 1;
    }

private:
    std::function<void()> mAction;
};

TEST_F(SoundPlayer, TheWaitsAnswerWhetherTheSoundEndedOrTheyGaveUp)
{
    ESoundPlayer player(nullptr);
    player.Play(kHalfSecondSound, 0);
    EXPECT_EQ(player.WaitUntilDone(), 1);
    // A close gives up with the sound still playing.
    player.Play(kSecondSound, 0);
    platform::SetQuitPending(true);
    EXPECT_EQ(player.WaitUntilDone(), 0);
    EXPECT_EQ(player.WaitUntilDoneOrAbort(), kWaitGaveUp);
    EXPECT_TRUE(player.IsPlaying());
    platform::SetQuitPending(false);
    player.StopSound();

    // A player that a tick deletes (a screen's, going with its screen).
    auto doomed = std::make_unique<ESoundPlayer>(nullptr);
    doomed->Play(kSecondSound, 0);
    OnceIdler killer([&] { doomed.reset(); });
    const uint64_t start = platform::NowMilliseconds();
    EXPECT_EQ(doomed->WaitUntilDoneOrAbort(), kWaitGaveUp);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_LT(platform::NowMilliseconds() - start, 500u);
    StopSound(0);
}

TEST_F(SoundPlayer, TheWaitOnAChannelEndsWithItsSoundAClickAQuitOrItsBound)
{
    // No channel: nothing to wait for.
    EXPECT_EQ(WaitWhileChannelPlays(0, 1), kWaitEnded);
    int16_t channel = PlaySound(kHalfSecondSound, 0, 0);
    uint64_t start = platform::NowMilliseconds();
    EXPECT_EQ(WaitWhileChannelPlays(channel, 0), kWaitEnded);
    EXPECT_GE(platform::NowMilliseconds() - start, 500u);
    EXPECT_LT(platform::NowMilliseconds() - start, 600u);

    // A waiting click cuts it short and is taken; the sound is the caller's.
    channel = PlaySound(kSecondSound, 0, 0);
    platform::InjectLeftButton(10, 10, true);
    EXPECT_EQ(WaitWhileChannelPlays(channel, 1), kWaitClicked);
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown, false));
    EXPECT_EQ(IsSoundPlaying(channel), 1);
    // Without clicksAbort a click waits in the queue.
    platform::InjectLeftButton(10, 10, true);
    EXPECT_EQ(WaitWhileChannelPlays(channel, 0), kWaitEnded);
    EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::LButtonDown, true));
    platform::ClearEvents();

    // A close gives up at once.
    channel = PlaySound(kSecondSound, 0, 0);
    platform::SetQuitPending(true);
    start = platform::NowMilliseconds();
    EXPECT_EQ(WaitWhileChannelPlays(channel, 1), kWaitGaveUp);
    EXPECT_LT(platform::NowMilliseconds() - start, 20u);
    platform::SetQuitPending(false);

    // A sound that never ends holds the wait no longer than its bound.
    StopSound(0);
    channel = PlaySound(kHalfSecondSound, 0, 1);
    start = platform::NowMilliseconds();
    EXPECT_EQ(WaitWhileChannelPlays(channel, 1), kWaitGaveUp);
    EXPECT_GE(platform::NowMilliseconds() - start, ESoundPlayer::kLongestWaitMs);
    EXPECT_LT(platform::NowMilliseconds() - start, ESoundPlayer::kLongestWaitMs + 100);
    StopSound(0);
}

TEST_F(SoundPlayer, PlaySoundOnceWaitsOrNotAndAsAnIdlerThePlayerReportsTheEnd)
{
    const uint64_t start = platform::NowMilliseconds();
    PlaySoundOnce(kHalfSecondSound, 0);
    EXPECT_GE(platform::NowMilliseconds() - start, 500u);
    EXPECT_EQ(IsSoundPlaying(0), 0);
    PlaySoundOnce(kHalfSecondSound, 1);
    EXPECT_EQ(IsSoundPlaying(0), 1); // the temporary player's end leaves it playing
    StopSound(0);

    struct Owner : LogDirector {
        Owner() : LogDirector("owner") {}
        int16_t OnIdlerTick(EIdler*) override
        {
            Log("sound over");
            return 1;
        }
    } owner;
    ESoundPlayer player(&owner);
    player.Play(kHalfSecondSound, 0);
    player.Start(1, static_cast<int32_t>(TickCount()));
    Step(25);
    EXPECT_TRUE(gLog.empty());
    EXPECT_TRUE(player.IsScheduled());
    Step(10);
    EXPECT_EQ(gLog, (std::vector<std::string>{"sound over"}));
    EXPECT_FALSE(player.IsScheduled());
}

} // namespace
