// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ESoundPlayer.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"

namespace {

// One engine update per tick while `playing` answers true, sleeping in
// between, for at most kLongestWaitMs; `abort` is asked before each update
// and ends the wait with kWaitClicked, `gone` after each update and ends it
// with kWaitGaveUp, as a close does.
template <typename Playing, typename Abort, typename Gone>
int16_t RunWhile(Playing playing, Abort abort, Gone gone)
{
    const uint64_t until = platform::NowMilliseconds() + ESoundPlayer::kLongestWaitMs;
    while (playing()) {
        if (abort())
            return kWaitClicked;
        if (platform::IsQuitPending() || platform::NowMilliseconds() >= until)
            return kWaitGaveUp;
        Wait(0);
        if (gone())
            return kWaitGaveUp;
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
    return kWaitEnded;
}

// The player is held by a handle: an update may delete it (a player that
// is a member of a screen goes with the screen).
template <typename Abort>
int16_t RunWhilePlaying(ESoundPlayer& player, Abort abort)
{
    const EWeakRef<ESoundPlayer> held(&player);
    return RunWhile([&] { return held.Get() && player.IsPlaying(); }, abort, [&] { return !held.Get(); });
}

} // namespace

void ESoundPlayer::Play(int16_t soundId, int16_t loop)
{
    if (!IsModuleStarted() || soundId == -1)
        return;
    if (mLoop && IsPlaying())
        StopSound();
    mChannel = PlayConsecutiveSound(soundId, mChannel, loop);
    mLoop = loop ? 1 : 0;
    mSoundId = soundId;
}

bool ESoundPlayer::IsPlaying()
{
    if (mChannel == 0)
        return false;
    if (IsSoundPlaying(mChannel))
        return true;
    mChannel = 0;
    return false;
}

int16_t ESoundPlayer::WaitUntilDone() { return RunWhilePlaying(*this, [] { return false; }) == kWaitEnded ? 1 : 0; }

int16_t ESoundPlayer::WaitUntilDoneOrAbort()
{
    const int16_t answer = RunWhilePlaying(*this, [] { return IsClickPending(1); });
    if (answer == kWaitClicked)
        StopSound();
    return answer;
}

void ESoundPlayer::StopSound()
{
    if (IsPlaying())
        ::StopSound(mChannel);
    mChannel = 0;
}

int32_t ESoundPlayer::GetDurationTicks()
{
    if (!IsPlaying())
        return 0;
    return static_cast<int32_t>(GetSoundDuration(mSoundId) * 3 / 50);
}

int16_t ESoundPlayer::Tick()
{
    if (IsPlaying())
        return 0;
    SoundFinished();
    return 1;
}

void ESoundPlayer::SoundFinished()
{
    if (mOwner)
        mOwner->OnIdlerTick(this);
}

void PlaySoundOnce(int16_t soundId, int16_t noWait)
{
    ESoundPlayer player(nullptr);
    player.Play(soundId, 0);
    if (!noWait)
        player.WaitUntilDone();
    player.Forget();
}

int16_t WaitWhileChannelPlays(int16_t channel, int16_t clicksAbort)
{
    if (channel == 0)
        return kWaitEnded;
    return RunWhile([channel] { return IsSoundPlaying(channel) != 0; },
                    [clicksAbort] { return clicksAbort != 0 && IsClickPending(1); }, [] { return false; });
}
