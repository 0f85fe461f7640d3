#include "Visual/ESoundPlayer.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EObjectCORE.h"

namespace {

// One engine update per tick while the sound plays, sleeping in between;
// `abort` is asked before each update and ends the wait with true.
template <typename Abort>
bool RunWhilePlaying(ESoundPlayer& player, Abort abort)
{
    const uint64_t until = platform::NowMilliseconds() + ESoundPlayer::kLongestWaitMs;
    while (player.IsPlaying()) {
        if (abort())
            return true;
        if (platform::IsQuitPending() || platform::NowMilliseconds() >= until)
            return false;
        Wait(0);
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
    return false;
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

void ESoundPlayer::WaitUntilDone()
{
    RunWhilePlaying(*this, [] { return false; });
}

int16_t ESoundPlayer::WaitUntilDoneOrAbort()
{
    if (RunWhilePlaying(*this, [] { return IsClickPending(1); })) {
        StopSound();
        return 1;
    }
    return 0;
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
