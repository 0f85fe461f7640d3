// SPDX-License-Identifier: GPL-3.0-or-later
#include "SoundFixture.h"

#include "Engine/Media/SoundInterface.h"

namespace {

// Eight long sounds 1001..1008 with first samples 10..17, one short 1020.
class ChannelTest : public SoundTest {
protected:
    // Adds the sounds before calling Start, because Start writes the module file from what has
    // been added so far; a sound added later would not be in it.
    void SetUp() override
    {
        for (uint16_t i = 0; i < 8; ++i)
            Add(uint16_t(1001 + i), RawSound(Ms(2000), uint8_t(10 + i)));
        Add(1020, RawSound(Ms(100), 50));
        Add(1021, RawSound(Ms(100), 51));
        Add(1022, RawSound(Ms(100), 52));
        Add(1030, RawSound(Ms(30), 60));
        Start();
        ASSERT_TRUE(started);
    }
};

TEST_F(ChannelTest, AllBusyTakesTheLatestStartedChannelAndQueueingFails)
{
    // Channels filled out of order in time, so "latest" is not "highest".
    const int order[8] = {3, 0, 7, 1, 6, 2, 5, 4};
    // The 20 ms between starts give the channels distinct start times. Channel 4 starts last, 140
    // ms after channel 3, and all eight sounds still have most of their 2000 ms left.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(mManager->PlaySound(int16_t(1001 + i), int16_t(order[i]), 0, 0, -1), order[i]);
        Run(20);
    }
    // Taking over channel 4 makes it the latest start once more, which is why the call with index
    // 8 below lands there too and not on channel 5.
    EXPECT_EQ(mManager->PlaySound(1020, -1, 0, 0, -1), 4);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1021, -1, 0, 0, -1), -1);
    EXPECT_EQ(mManager->PlaySound(1021, 8, 0, 0, -1), 4) << "an index past the channels means any";
    EXPECT_EQ(Starts().back(), std::make_pair(4, 51));
}

// The four sounds make 30 + 100 + 100 + 30 = 260 ms. Run services the manager in 10 ms steps, so a
// handover can come a little late; 400 ms leave room for that.
TEST_F(ChannelTest, QueuedSoundsStartInOrderOnTheirChannel)
{
    EXPECT_EQ(mManager->PlaySound(1030, 2, 0, 0, -1), 2);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1021, 2, 0, 0, -1), 2);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1020, 2, 0, 0, -1), 2);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1030, 2, 0, 0, -1), 2) << "a copy of a loaded sound";
    Run(400);
    const std::vector<std::pair<int, int>> expected = {{2, 60}, {2, 51}, {2, 50}, {2, 60}};
    EXPECT_EQ(Starts(), expected);
    EXPECT_EQ(Ends(), 4);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));
}

// The third argument, 1, makes the sound loop. In 2000 ms the 30 ms sound repeats more than 60
// times without an end event, so the queued 1020 keeps waiting.
TEST_F(ChannelTest, LoopingSoundNeverEndsUntilSilenced)
{
    EXPECT_EQ(mManager->PlaySound(1030, 5, 1, 0, -1), 5);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1020, 5, 0, 0, -1), 5);
    Run(2000);
    EXPECT_EQ(Ends(), 0);
    EXPECT_TRUE(mManager->IsSoundPlaying(5));
    EXPECT_TRUE(mManager->IsSoundInQueue(5));
    // No Run follows, so the queued sound has to start without the clock moving on. The
    // IsSoundPlaying below is the free function, which counts from one: its 6 is the manager's
    // channel 5.
    mManager->SilenceChannel(5);
    EXPECT_TRUE(IsSoundPlaying(6)) << "a channel holding only a queued sound is playing";
    EXPECT_FALSE(mManager->IsSoundInQueue(5)) << "the queued sound has started";
    EXPECT_EQ(Starts().back(), std::make_pair(5, 50));
}

// The free functions number channels from 1 and answer 0 on failure, where the manager numbers
// them from 0 and answers -1. Passing 0 lets PlaySound pick a channel, asks IsSoundPlaying about
// all of them and makes StopSound silence them all.
TEST_F(ChannelTest, ProceduralCallsNumberChannelsFromOne)
{
    EXPECT_EQ(PlaySound(0, 3, 0), 0);
    EXPECT_TRUE(driver_->Log().empty());
    EXPECT_EQ(PlaySound(20, 0, 0), 1) << "local 20 resolves to 1020 on the first free channel";
    EXPECT_EQ(PlaySound(21, -1, 0), 2);
    EXPECT_EQ(PlayConsecutiveSound(1022, 2, 0), 2);
    EXPECT_EQ(PlaySound(999, 0, 0), 0) << "no such sound";
    // After 150 ms both 100 ms sounds are over and 1022, queued behind 1021, is about halfway
    // through; the further 100 ms below finish it.
    Run(150);
    // Channel 2's first sound has ended; the queued one keeps it playing.
    EXPECT_TRUE(IsSoundPlaying(2));
    EXPECT_FALSE(IsSoundPlaying(1));
    EXPECT_TRUE(IsSoundPlaying(0));
    EXPECT_FALSE(IsSoundPlaying(9));
    EXPECT_FALSE(IsSoundPlaying(-2));
    Run(100);
    EXPECT_FALSE(IsSoundPlaying(-1));
    const std::vector<std::pair<int, int>> expected = {{0, 50}, {1, 51}, {1, 52}};
    EXPECT_EQ(Starts(), expected);

    EXPECT_EQ(PlaySound(1001, 4, 0), 4);
    StopSound(0);
    EXPECT_FALSE(IsSoundPlaying(-1));
}

TEST_F(ChannelTest, PauseAndResumeAllKeepEachPosition)
{
    mManager->PlaySound(1001, 0, 0, 0, -1);
    Run(500);
    mManager->PlaySound(1002, 1, 0, 0, -1);
    Run(200);
    const uint32_t first = mManager->GetChannelPosition(0);
    const uint32_t second = mManager->GetChannelPosition(1);
    EXPECT_NEAR(first, 700, 20);
    EXPECT_NEAR(second, 200, 20);
    mManager->PauseChannel(-1);
    // This is longer than either sound has left (about 1300 and 1800 ms), so both would end here
    // if the pause did not hold them.
    Run(3000);
    EXPECT_EQ(Ends(), 0);
    mManager->ResumeChannel(-1);
    EXPECT_EQ(mManager->GetChannelPosition(0), first);
    EXPECT_EQ(mManager->GetChannelPosition(1), second);
    // The first sound passes its end at 700 + 1400 = 2100 ms, while the second has reached only
    // 200 + 1400 = 1600 of its 2000 ms.
    Run(1400);
    EXPECT_FALSE(mManager->IsSoundPlaying(0));
    EXPECT_TRUE(mManager->IsSoundPlaying(1));
    Run(500);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));

    mManager->PlaySound(1003, 2, 0, 0, -1);
    mManager->SetChannelPosition(2, 1500);
    EXPECT_NEAR(mManager->GetChannelPosition(2), 1500, 1);
    Run(600);
    EXPECT_FALSE(mManager->IsSoundPlaying(2));
}

// The dump empties the queue and frees what is not held. 1001, both playing and queued, goes
// altogether; 1020 leaves the queue but stays loaded because of its hold, until PurgeAllSounds
// takes held sounds as well.
TEST_F(ChannelTest, DumpSoundsDropsHeldQueuedSoundsButKeepsThemLoaded)
{
    mManager->PlaySound(1001, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1001, 0, 0, 0, -1);
    mManager->HoldSoundInMemory(1020, 0);
    DumpSounds();
    EXPECT_FALSE(mManager->IsSoundInQueue(-1));
    EXPECT_NE(mManager->GetSoundData(1020), nullptr);
    EXPECT_EQ(mManager->GetSoundData(1001), nullptr);
    EXPECT_EQ(mManager->Sounds().size(), 1u);
    Run(500);
    EXPECT_EQ(Starts().size(), 1u) << "nothing starts after the dump";
    PurgeAllSounds();
    EXPECT_TRUE(mManager->Sounds().empty());
}

TEST_F(ChannelTest, QueuedCopyOutlivesTheSoundItCopies)
{
    mManager->PlaySound(1030, 0, 0, 0, -1);
    // The vector is a temporary that is gone after this statement, yet its byte 77 must still be
    // there when the sound starts later, so the manager has to copy the samples.
    mManager->LoadSoundFromData(7, RawSound(Ms(50), 77).data(), uint32_t(Ms(50)));
    mManager->PlayConsecutiveSound(7, 0, 0, 0, -1);
    mManager->FreeSoundResource(mManager->FindEntry(7));
    Run(200);
    EXPECT_EQ(Starts().back(), std::make_pair(0, 77));
    EXPECT_EQ(Ends(), 2);
}

TEST_F(ChannelTest, DeviceGivenAwayPlaysNothingAndTakenBackPlaysAgain)
{
    mManager->PlaySound(1001, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1);
    // ShareDriver(0) drops playing and queued sounds alike, whereas SetDriverOwnership(0) in the
    // next test leaves the queue in place.
    mManager->ShareDriver(0);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));
    EXPECT_FALSE(mManager->IsSoundInQueue(-1));
    EXPECT_FALSE(mManager->IsDriverHeld());
    EXPECT_EQ(mManager->PlaySound(1020, -1, 0, 0, -1), -1);
    EXPECT_EQ(mManager->PlaySound(1020, 3, 0, 0, -1), -1);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1020, -1, 0, 0, -1), -1);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1020, 3, 0, 0, -1), -1);
    EXPECT_EQ(PlayConsecutiveSound(1020, 0, 0), 0);
    EXPECT_EQ(PlaySound(1020, 0, 0), 0);
    EXPECT_FALSE(mManager->IsSoundInQueue(-1));

    // Taking it back may fail; every service tries again.
    driver_->FailReacquire(2);
    // This call uses up the first of the two failures and the first Service the second, so the
    // second Service gets the device.
    mManager->ShareDriver(1);
    EXPECT_FALSE(mManager->IsDriverHeld());
    mManager->Service();
    EXPECT_FALSE(mManager->IsDriverHeld());
    mManager->Service();
    EXPECT_TRUE(mManager->IsDriverHeld());
    EXPECT_EQ(PlaySound(1020, 0, 0), 1);
    Run(200);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));
}

// The two sounds need 130 ms together, so both would finish within the 500 ms if they ran on
// without the device. After its return they play out and give two end events.
TEST_F(ChannelTest, OwnershipReleaseKeepsTheQueue)
{
    mManager->PlaySound(1030, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1);
    mManager->SetDriverOwnership(0);
    Run(500);
    EXPECT_TRUE(mManager->IsSoundInQueue(0)) << "nothing moves while the device is away";
    mManager->SetDriverOwnership(1);
    Run(300);
    EXPECT_FALSE(mManager->IsSoundInQueue(-1));
    EXPECT_EQ(Ends(), 2);
}

TEST_F(ChannelTest, VolumesAndPitch)
{
    for (int16_t v = 0; v <= 7; ++v) {
        EXPECT_EQ(SetMasterVolume(v), 1);
        EXPECT_EQ(GetMasterVolume(), v) << v;
    }
    EXPECT_EQ(mManager->GetMasterVolume(), 127);
    mManager->SetMasterVolume(64);
    mManager->PlaySound(1020, 0, 0, 0, -1);
    mManager->PlaySound(1021, 1, 0, 0, 100);
    // Twelve semitones double the rate to 22050 * 2 = 44100, so this 100 ms sound is over after 50
    // ms. At 60 ms the unpitched one on channel 0 still has 40 to go.
    mManager->PlaySoundPitched(1022, 2, 0, 12, -1);
    ASSERT_EQ(driver_->Log().size(), 3u);
    EXPECT_EQ(driver_->Log()[0].volume, 64) << "-1 takes the master volume";
    EXPECT_EQ(driver_->Log()[1].volume, 100);
    EXPECT_EQ(driver_->Log()[2].rate, 44100u);
    Run(60);
    EXPECT_FALSE(mManager->IsSoundPlaying(2)) << "an octave up plays in half the time";
    EXPECT_TRUE(mManager->IsSoundPlaying(0));
    EXPECT_EQ(GetSoundDuration(1020), 100u);
    EXPECT_EQ(VolumeSupported(), 4);
}

// The wait goes through the host's PumpUntilInput, which sleeps 10 ms a call. pumpsUntilClick
// starts at -1 and counts down away from 0, so no click comes and the first wait lasts the whole
// 100 ms, taking the clock from 1000 to at least 1100.
TEST_F(ChannelTest, PlayAtVolumeWaitsForTheEndOrAClick)
{
    SetSoundVolume(1020, 7);
    EXPECT_EQ(mManager->GetMasterVolume(), 127);
    EXPECT_FALSE(mManager->IsSoundPlaying(-1)) << "returned once the sound had ended";
    EXPECT_GE(mClock.Milliseconds(), 1100u);

    mHost.pumpsUntilClick = 3;
    mManager->PlayAtVolume(1001, 36);
    EXPECT_TRUE(mManager->IsSoundPlaying(0)) << "a click ends the wait, not the sound";
    EXPECT_EQ(mManager->GetMasterVolume(), 36);
}

TEST_F(ChannelTest, PlayingASoundStillQueuedElsewhereMovesIt)
{
    mManager->PlaySound(1030, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1);
    EXPECT_TRUE(mManager->IsSoundInQueue(0));
    // The entry waiting on channel 0 is itself taken out of the queue and played. A copy is made
    // in the opposite case, when a sound that is already playing is queued again.
    EXPECT_EQ(mManager->PlaySound(1020, 3, 0, 0, -1), 3);
    EXPECT_FALSE(mManager->IsSoundInQueue(-1));
    Run(200);
    const std::vector<std::pair<int, int>> expected = {{0, 60}, {3, 50}};
    EXPECT_EQ(Starts(), expected) << "nothing follows on the first channel";
}

TEST_F(ChannelTest, StartingAgainSilencesAndFreesEverything)
{
    mManager->PlaySound(1001, 0, 0, 0, -1);
    mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1);
    mManager->HoldSoundInMemory(1001, 0);
    // A second Init on a busy manager starts from nothing: 1020 is loaded afresh afterwards and
    // gets channel 0, which 1001 no longer occupies.
    ASSERT_TRUE(mManager->Init(nullptr, SWaveFormat{}));
    EXPECT_TRUE(mManager->Sounds().empty()) << "held sounds too";
    EXPECT_FALSE(mManager->IsSoundPlaying(-1));
    EXPECT_EQ(mManager->PlaySound(1020, -1, 0, 0, -1), 0);
    Run(200);
    EXPECT_EQ(Ends(), 1);
}

// The audio thread may record the end of a sound just as the main thread
// silences its channel and starts the next one there; the event is drained
// only later. It must free the channel only while the sound it reports
// still plays: every start of a channel carries its own serial.
TEST_F(ChannelTest, LateEndEventFreesOnlyTheSoundItBelongsTo)
{
    platform::AudioDriver& live = *mManager->Driver();
    // What the audio thread read from voice 0 when the sound there ended:
    // its user data words, kept on a driver of its own.
    platform::SteppedAudioDriver ended(live.Format());
    // Must run while the sound in question is playing, since the next start on voice 0 gives the
    // live driver new words.
    auto endOfWhatPlaysNow = [&] {
        for (int word = 0; word < platform::AudioDriver::kUserWords; ++word)
            ended.SetUserData(0, word, live.UserData(0, word));
    };

    ASSERT_EQ(mManager->PlaySound(1001, 0, 0, 0, -1), 0);
    endOfWhatPlaysNow();
    Run(20);
    ASSERT_EQ(mManager->PlaySound(1002, 0, 0, 0, -1), 0) << "silences the first sound";
    ASSERT_EQ(mManager->PlayConsecutiveSound(1020, 0, 0, 0, -1), 0) << "waits for the second";

    // The first sound's end, drained after the second sound started.
    CSoundMgr::SoundEndCallback(ended, 0);
    // Run calls Service, which acts on the recorded event. Sound 1002 has nearly 2000 ms left, so
    // if the queue moved now, only the stale event could have caused it.
    Run(20);
    EXPECT_TRUE(mManager->IsSoundInQueue(0)) << "a stale event freed the channel";
    const std::vector<std::pair<int, int>> twoStarts = {{0, 10}, {0, 11}};
    EXPECT_EQ(Starts(), twoStarts);

    // The same road with the second sound's own words frees the channel:
    // the queued sound starts at once.
    endOfWhatPlaysNow();
    CSoundMgr::SoundEndCallback(ended, 0);
    Run(20);
    EXPECT_FALSE(mManager->IsSoundInQueue(0));
    const std::vector<std::pair<int, int>> threeStarts = {{0, 10}, {0, 11}, {0, 50}};
    EXPECT_EQ(Starts(), threeStarts);
}

TEST_F(SoundTest, WithoutADeviceEverythingFailsQuietly)
{
    Add(1020, RawSound(100, 50));
    // The factory reads this flag when it is asked for a driver, so it must be set before Start.
    // driver_ then stays null, which rules out Starts and Ends in this test because both read its
    // log.
    noDevice = true;
    Start();
    EXPECT_FALSE(started);
    EXPECT_EQ(mManager->PlaySound(1020, -1, 0, 0, -1), -1);
    EXPECT_EQ(mManager->PlayConsecutiveSound(1020, 1, 0, 0, -1), -1);
    EXPECT_EQ(PlaySound(1020, 0, 0), 0);
    EXPECT_FALSE(IsSoundPlaying(0));
    EXPECT_EQ(GetMasterVolume(), 0);
    EXPECT_EQ(SetMasterVolume(7), 0);
    EXPECT_EQ(VolumeSupported(), 0);
    mManager->ShareDriver(0);
    mManager->ShareDriver(1);
    mManager->Service();
}

} // namespace
