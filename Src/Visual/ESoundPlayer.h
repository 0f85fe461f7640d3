// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An idler that plays sounds on one channel and can be waited on. As an
// idler in the idle list it reports the end of its sound: its tick
// finishes once the sound has stopped, after SoundFinished.
#include <cstdint>

#include "Visual/Base/EIdler.h"
#include "Visual/EVisualItem.h"

class ESoundPlayer : public EIdler {
public:
    explicit ESoundPlayer(EDirector* owner) : EIdler(owner) {}

    // Nothing before the current module has started, or for id -1. A
    // looping sound of the previous Play that still plays is stopped;
    // otherwise the sound follows what still plays on the channel.
    void Play(int16_t soundId, int16_t loop);
    // Whether the sound still plays; once it has stopped the player forgets
    // the channel.
    bool IsPlaying();
    // Runs the engine while the sound plays (bounded; a close ends it): 1
    // when the sound ended, 0 when the wait gave up first.
    int16_t WaitUntilDone();
    // The same, but a pending left click stops the sound: kWaitClicked;
    // kWaitEnded when the sound ended by itself; kWaitGaveUp on a close,
    // at the bound, or when the player went away meanwhile.
    int16_t WaitUntilDoneOrAbort();
    // The player's Stop: silences its channel while the sound plays. (The
    // idler's Stop, which takes it out of the idle list, keeps its name.)
    void StopSound();
    // Drops the channel; the sound plays on.
    void Forget() { mChannel = 0; }
    // The length of the playing sound in ticks of 1/60 s; 0 when none plays.
    int32_t GetDurationTicks();
    int16_t GetChannel() const { return mChannel; }

    // 0 while the sound plays; then SoundFinished and 1.
    int16_t Tick() override;
    // The owner's OnIdlerTick.
    virtual void SoundFinished();

    // The longest a wait for a sound lasts: a looping sound, or one whose
    // end is never reported, cannot hold the program.
    static constexpr uint32_t kLongestWaitMs = 120000;

private:
    int16_t mChannel = 0;
    int16_t mLoop = 0;
    int16_t mSoundId = -1;
};

// Plays the sound once through a temporary player without owner; unless
// noWait is set, waits until it has ended. The sound is not stopped when
// the temporary player goes.
void PlaySoundOnce(int16_t soundId, int16_t noWait);

// Runs the engine while the channel (1 to 8) plays, sleeping between ticks,
// for at most ESoundPlayer::kLongestWaitMs. With clicksAbort a waiting left
// click (taken from the queue) ends it: kWaitClicked; the sound is left to
// the caller. kWaitEnded when the sound ended, kWaitGaveUp on a close or at
// the bound.
int16_t WaitWhileChannelPlays(int16_t channel, int16_t clicksAbort);
