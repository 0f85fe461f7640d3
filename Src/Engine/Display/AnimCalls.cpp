// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/AnimCalls.h"

#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"

namespace {

// Gives callers a procedural way to build, steer and query the animations of the current display
// engine. Calls that change a sprite, move, wait or play a sound mostly append instructions to the
// animation, which take effect as the engine steps it, while others act on the animation or its
// list at once. The engine and its list are looked up anew for each call, so nothing here keeps
// them across a module switch. WaitForAnim and PlayCuedSounds run their own loops of stepping,
// event pumping and waiting, and hold the animation weakly because a step may delete it.
CDisplayEngine* Display() { return CDisplayEngine::Current(); }
CAnimList* List() { return Display() ? Display()->GetAnimList() : nullptr; }

// The module's offset on the display, 0 without an app. Positions given by callers have it added,
// and GetAnimX and GetAnimY take it off again.
int16_t OriginX() { return GetCoreApp() ? GetCoreApp()->GetModuleOriginX() : int16_t{0}; }
int16_t OriginY() { return GetCoreApp() ? GetCoreApp()->GetModuleOriginY() : int16_t{0}; }

// kAllAnims is the pointer value -1 and must not be dereferenced, so calls meant for one animation
// refuse it along with null. FinishAnim, ResetAnim and GetAnimStatus test for it themselves.
bool Valid(CCorAnim* anim) { return anim && anim != kAllAnims; }

int16_t StepDelay() { return Display() ? Display()->GetAnimStepDelay() : kDefaultAnimStepDelay; }

// Ends a step by holding it for the current step delay. The no-op after the wait keeps the wait
// from being the last instruction, as AnimWait and AnimAddInstructions also do. The delay is read
// now, so a later SetAnimStepDelay does not alter instructions already added.
void ThenWait(CCorAnim* anim)
{
    anim->AddInstruction(CAnimInstr::kWait, StepDelay());
    anim->AddInstruction(CAnimInstr::kNoOp, 0);
}

void AnimateAndUpdate()
{
    if (CCoreApp* app = GetCoreApp(); app && &app->GetDisplay() == Display())
        app->GetDisplay().AnimateAndUpdate();
    else if (CDisplayEngine* display = Display())
        display->AnimateAndUpdate();
}

void ServiceSound()
{
    if (CResourceHost* host = GetResourceHost())
        host->ServiceSound();
}

// A cue track: its times in ticks and the sprites it names.
struct SCueTrack {
    // Kept in milliseconds, as parsed; PlayCuedSounds turns each time into ticks when it compares
    // it.
    std::vector<animres::SCue> cues;
    // Stays false when the resource is absent, empty or cannot be copied. A loaded track may still
    // have no cues, so both are tested before the last cue is used.
    bool loaded = false;
};

// Finds the cue resource that has the sound's number without its sign, so sounds 120 and -120
// share track 120. The sprites are loaded here, ahead of time, so that a cue falling due need not
// wait for one.
SCueTrack LoadCueTrack(int16_t soundId)
{
    SCueTrack track;
    const int16_t magnitude = static_cast<int16_t>(soundId < 0 ? -soundId : soundId);
    const uint32_t size = GetResourceSize(restag::kCUE, magnitude);
    void* copy = size ? LoadResourceCopy(restag::kCUE, magnitude) : nullptr;
    if (!copy)
        return track;
    // The cues are parsed into the track's own vector before the copy they come from is freed.
    track.cues = animres::ParseCues(static_cast<const uint8_t*>(copy), size);
    FreeResourceCopy(copy);
    track.loaded = true;
    for (const animres::SCue& c : track.cues)
        PreLoadSprite(c.sprite);
    return track;
}

// The busy cursor for as long as a call that cannot be clicked lasts.
class WatchCursorWhile {
public:
    explicit WatchCursorWhile(bool on) : mOn(on)
    {
        if (mOn)
            BeginWatchCursor();
    }
    ~WatchCursorWhile()
    {
        if (mOn)
            EndWatchCursor();
    }
    // A copy would end the busy cursor a second time for one beginning, so copying is ruled out.
    WatchCursorWhile(const WatchCursorWhile&) = delete;
    WatchCursorWhile& operator=(const WatchCursorWhile&) = delete;

private:
    bool mOn;
};

} // namespace

CCorAnim* NewAnim(int16_t x, int16_t y, int16_t spriteId)
{
    CAnimList* list = List();
    if (!list)
        return nullptr;
    // A module-local sprite id becomes a full one before the list sees it.
    const int32_t id = ResolveResourceId(spriteId, restag::kSPR);
    CCorAnim* anim = list->NewAnim(id, {x + OriginX(), y + OriginY()});
    // Marks the new animation for drawing, as nothing has shown it yet.
    anim->Invalidate();
    return anim;
}

void DeleteAnim(CCorAnim* anim)
{
    if (CAnimList* list = List(); list && Valid(anim))
        list->DeleteAnim(anim);
}

void DeleteAllAnims()
{
    if (CAnimList* list = List())
        list->DestroyAll();
}

int32_t AnimAddInstruction(CCorAnim* anim, int16_t opcode, int32_t argument)
{
    return Valid(anim) ? anim->AddInstruction(opcode, argument) : 0;
}

void AnimAddInstructions(CCorAnim* anim, const uint8_t* records, size_t size)
{
    if (!Valid(anim) || !records)
        return;
    anim->AddInstructions(records, size, false);
    // Records that end in a wait get the same closing no-op as the waits added one by one.
    if (CAnimInstr* last = anim->GetLastInstruction(); last && last->GetOpcode() == CAnimInstr::kWait)
        anim->AddInstruction(CAnimInstr::kNoOp, 0);
}

void AnimAddScript(CCorAnim* anim, int16_t scriptId)
{
    if (Valid(anim))
        anim->AddScript(ResolveResourceId(scriptId, restag::kANI));
}

void AnimSetSprite(CCorAnim* anim, int16_t spriteId)
{
    // Adds no wait, unlike AnimChangeSprite, so whatever is added next follows without a step
    // delay.
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kSetSprite, spriteId);
}

void AnimChangeSprite(CCorAnim* anim, int16_t spriteId)
{
    if (!Valid(anim))
        return;
    anim->AddInstruction(CAnimInstr::kSetSprite, spriteId);
    ThenWait(anim);
}

void AnimChangeSpriteAndMove(CCorAnim* anim, int16_t spriteId, int16_t dx, int16_t dy)
{
    if (!Valid(anim))
        return;
    anim->AddInstruction(CAnimInstr::kSetSprite, spriteId);
    // Sprite and move both stand before the one wait, so they belong to the same step.
    anim->AddInstructionXY(CAnimInstr::kMoveBy, dx, dy);
    ThenWait(anim);
}

void AnimChangeSpriteAndMoveTo(CCorAnim* anim, int16_t spriteId, int16_t x, int16_t y)
{
    if (!Valid(anim))
        return;
    anim->AddInstruction(CAnimInstr::kSetSprite, spriteId);
    // The origin is added when the instruction is made, not when it runs, so a later change of
    // origin does not move the target.
    anim->AddInstructionXY(CAnimInstr::kMoveTo, static_cast<int16_t>(x + OriginX()),
                           static_cast<int16_t>(y + OriginY()));
    ThenWait(anim);
}

void AnimMoveBy(CCorAnim* anim, int16_t dx, int16_t dy)
{
    if (!Valid(anim))
        return;
    anim->AddInstructionXY(CAnimInstr::kMoveBy, dx, dy);
    ThenWait(anim);
}

void AnimMoveTo(CCorAnim* anim, int16_t x, int16_t y)
{
    if (!Valid(anim))
        return;
    anim->AddInstructionXY(CAnimInstr::kMoveTo, static_cast<int16_t>(x + OriginX()),
                           static_cast<int16_t>(y + OriginY()));
    ThenWait(anim);
}

void AnimWait(CCorAnim* anim, int16_t ticks)
{
    if (!Valid(anim))
        return;
    anim->AddInstruction(CAnimInstr::kWait, ticks);
    anim->AddInstruction(CAnimInstr::kNoOp, 0);
}

void SetSpriteDelete(CCorAnim* anim, int16_t spriteId)
{
    if (!Valid(anim))
        return;
    anim->AddInstruction(CAnimInstr::kSetSpriteDelete, spriteId);
    anim->AddInstruction(CAnimInstr::kNoOp, 0);
}

void AnimPlaySound(CCorAnim* anim, int16_t soundId)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kPlaySound, soundId);
}

void AnimPlayConsecutiveSound(CCorAnim* anim, int16_t soundId)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kQueueSound, soundId);
}

void AnimWaitForSound(CCorAnim* anim, int16_t soundId)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kWaitForSound, soundId);
}

void AnimStopSound(CCorAnim* anim, int16_t channel)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kStopSound, channel);
}

void AnimRepeat(CCorAnim* anim)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kRestart, 0);
}

void AnimAddCall(CCorAnim* anim, void (*function)())
{
    // The argument is 32 bits wide and may not hold a function pointer, so it carries the value
    // RegisterCall gives for the function.
    if (Valid(anim) && function)
        anim->AddInstruction(CAnimInstr::kCall, CCorAnim::RegisterCall(function));
}

void AnimAddAppCallback(CCorAnim* anim, int16_t value)
{
    if (Valid(anim))
        anim->AddInstruction(CAnimInstr::kModuleCallback, value);
}

void GetAnimNextInstruction(CCorAnim* anim, int16_t* opcode, int32_t* argument)
{
    CAnimInstr result;
    if (Valid(anim))
        if (CAnimInstr* next = anim->GetNextInstruction()) {
            // Works on a copy: undoing the resolution for the caller leaves the animation's own
            // instruction as it was.
            result = *next;
            result.Unresolve();
        }
    if (opcode)
        *opcode = result.GetOpcode();
    // Opcode -1 marks the absence of an instruction, and its argument is reported as 0.
    if (argument)
        *argument = result.GetOpcode() == -1 ? 0 : result.GetArgument();
}

void SetAnimNextInstruction(CCorAnim* anim, int16_t opcode, int32_t argument)
{
    if (!Valid(anim))
        return;
    // Overwrites the pending instruction in place and adds none, so the call has no effect when
    // nothing is pending. The new one is resolved at once, as its argument comes in the unresolved
    // form GetAnimNextInstruction hands out.
    if (CAnimInstr* next = anim->GetNextInstruction()) {
        *next = CAnimInstr(opcode, argument);
        next->Resolve();
    }
}

void FinishAnim(CCorAnim* anim)
{
    if (anim == kAllAnims) {
        if (CAnimList* list = List())
            list->FinishAll();
    } else if (anim) {
        anim->Finish();
    }
}

void ResetAnim(CCorAnim* anim)
{
    if (anim == kAllAnims) {
        if (CAnimList* list = List())
            list->ResetAll();
    } else if (anim) {
        anim->Reset();
    }
}

// A null animation or a missing list counts as finished, so a caller polling for the end does not
// wait on something that is not there.
int16_t GetAnimStatus(CCorAnim* anim)
{
    if (anim == kAllAnims) {
        CAnimList* list = List();
        return list ? list->GetStatus() : CCorAnim::kFinished;
    }
    return anim ? anim->GetStatus() : CCorAnim::kFinished;
}

// Runs a loop of its own until the animation leaves the running state. Each pass steps and draws,
// services sound, handles events and sleeps until the next tick. A pending quit or the time limit
// ends the wait with the animation as it stands; it is not forced to finish.
void WaitForAnim(CCorAnim* anim)
{
    CAnimList* list = List();
    if (!Valid(anim) || !list)
        return;
    // From the animation's own callback: it cannot move on meanwhile.
    if (anim->IsStepping()) {
        platform::Trace("Warning! WaitForAnim was asked from the animation's own step\n");
        return;
    }
    const uint64_t until = platform::NowMilliseconds() + kWaitForAnimLimitMs;
    // The handle and the list are asked again after each tick: a callback
    // may have deleted the animation, or a module switch put another list
    // in its place.
    const EWeakRef<CCorAnim> held(anim);
    auto running = [&held] {
        CAnimList* now = List();
        CCorAnim* a = held.Get();
        // The order matters: the list must exist and still contain the animation before its status
        // is read.
        return now && a && now->Contains(a) && a->GetStatus() == CCorAnim::kRunning;
    };
    while (running()) {
        if (platform::IsQuitPending())
            return;
        if (platform::NowMilliseconds() >= until) {
            platform::Trace("Warning! WaitForAnim gave up after %u ms\n", static_cast<unsigned>(kWaitForAnimLimitMs));
            return;
        }
        AnimateAndUpdate();
        // Asked again straight after the step, so a finished animation does not cost one more tick
        // of waiting.
        if (!running())
            return;
        ServiceSound();
        platform::PumpEvents();
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
}

int16_t StepAnimsUntil(CCorAnim* anim)
{
    CAnimList* list = List();
    return list && Valid(anim) ? static_cast<int16_t>(list->StepUntil(anim)) : int16_t{0};
}

void SignalAnimCue(int32_t cue)
{
    if (CAnimList* list = List())
        list->SignalCue(cue);
}

int16_t GetAnimSprite(CCorAnim* anim)
{
    if (!Valid(anim) || !anim->GetSprite())
        return 2;
    // Drops the thousands of the full id: 12045 is reported as 45.
    return static_cast<int16_t>(anim->GetSpriteId() % 1000);
}

// With the module's origin at 64, a display position of 150 is reported as 86. An invalid
// animation gives 0, which is also a possible position.
int16_t GetAnimX(CCorAnim* anim) { return Valid(anim) ? static_cast<int16_t>(anim->GetX() - OriginX()) : int16_t{0}; }
int16_t GetAnimY(CCorAnim* anim) { return Valid(anim) ? static_cast<int16_t>(anim->GetY() - OriginY()) : int16_t{0}; }

void GetAnimPosition(CCorAnim* anim, int16_t* x, int16_t* y)
{
    if (x)
        *x = GetAnimX(anim);
    if (y)
        *y = GetAnimY(anim);
}

void SetAnimClickable(CCorAnim* anim, int16_t flag)
{
    if (Valid(anim))
        anim->SetClickable(flag != 0);
}

void SetAnimClipRect(CCorAnim* anim, const CRect16* rect)
{
    if (!Valid(anim))
        return;
    if (!rect) {
        // The value for no clipping goes in as it is, without the origin that a real rectangle
        // gets below.
        anim->SetClipRect(CCorAnim::kNoClip);
        return;
    }
    anim->SetClipRect({rect->left + OriginX(), rect->top + OriginY(), rect->right + OriginX(),
                       rect->bottom + OriginY()});
}

void GetAnimClipRect(CCorAnim* anim, CRect16* rect)
{
    if (!rect)
        return;
    const SRect r = Valid(anim) ? anim->GetClipRect() : CCorAnim::kNoClip;
    *rect = CRect16(static_cast<int16_t>(r.left), static_cast<int16_t>(r.top), static_cast<int16_t>(r.right),
                    static_cast<int16_t>(r.bottom));
}

void SetAnimColorMap(CCorAnim* anim, const uint8_t* pairs)
{
    if (Valid(anim))
        anim->SetColorMap(pairs);
}

const uint8_t* GetAnimColorMap(CCorAnim* anim) { return Valid(anim) ? anim->GetColorMap() : nullptr; }

void InvalidateAnim(CCorAnim* anim)
{
    if (Valid(anim))
        anim->Invalidate();
}

void SetAnimUserData(CCorAnim* anim, void* data)
{
    if (Valid(anim))
        anim->SetUserData(data);
}

void* GetAnimUserData(CCorAnim* anim) { return Valid(anim) ? anim->GetUserData() : nullptr; }

int16_t GetAnimStepDelay() { return StepDelay(); }

void SetAnimStepDelay(int16_t ticks)
{
    if (CDisplayEngine* display = Display())
        display->SetAnimStepDelay(ticks);
}

void PlaceAnimBefore(CCorAnim* anim, CCorAnim* other)
{
    if (CAnimList* list = List(); list && Valid(anim) && Valid(other))
        list->PlaceBefore(anim, other);
}

void PlaceAnimAfter(CCorAnim* anim, CCorAnim* other)
{
    if (CAnimList* list = List(); list && Valid(anim) && Valid(other))
        list->PlaceAfter(anim, other);
}

void BringAnimToFront(CCorAnim* anim)
{
    if (CAnimList* list = List(); list && Valid(anim))
        list->BringToFront(anim);
}

void SendAnimToBack(CCorAnim* anim)
{
    if (CAnimList* list = List(); list && Valid(anim))
        list->SendToBack(anim);
}

void PreloadAnimResources(int16_t id)
{
    // 1.
    const uint32_t size = GetResourceSize(restag::kAN_, id);
    // The copy is needed until the records have been gone through and is freed after the loop.
    void* copy = size ? LoadResourceCopy(restag::kAN_, id) : nullptr;
    if (!copy)
        return;
    // 2.
    for (const animres::SPreload& r : animres::ParsePreload(static_cast<const uint8_t*>(copy), size)) {
        // A 0 in a record means that it names no sprite, or no sound, and that half is skipped.
        if (r.sprite != 0)
            PreLoadSprite(r.sprite);
        if (r.sound != 0) {
            // Loading can take a while, so sound already playing is serviced before each load.
            ServiceSound();
            PreLoadSound(r.sound);
        }
    }
    // 3.
    FreeResourceCopy(copy);
}

// Plays the sounds one after another while cues change the animation's sprite in time with them.
// It waits for earlier sounds, then for each sound starts it, applies cues as they fall due and
// leaves the animation on its closing sprite. With a shared track one set of cues and one clock
// span the list; otherwise each sound has its own. A null animation is allowed: the sounds play
// and the cues change nothing. An empty list still waits for earlier sounds and flushes events.
int16_t PlayCuedSounds(CCorAnim* anim, int16_t clickable, int16_t removeClick, int16_t* channelOut,
                       const int16_t* sounds)
{
    if (!sounds)
        return 0;
    // The list as given, held to a length no caller reaches.
    constexpr size_t kLongestList = 256;
    const bool shared = sounds[0] == -1;
    std::vector<int16_t> list;
    // A leading -1 is a marker and not a sound, so {-1, 501, 502, 0} gives the list 501, 502.
    for (const int16_t* s = shared ? sounds + 1 : sounds; *s != 0 && list.size() < kLongestList; ++s)
        list.push_back(*s);
    // The animation is held across the ticks the call runs: one that a tick
    // deletes (a callback, the module's tick entry, a module switch) ends
    // the call, with its sound stopped, as an interruption.
    const EWeakRef<CCorAnim> held(Valid(anim) ? anim : nullptr);
    // Remembers whether there was an animation at the start. Without this, a call made with none
    // would look like one whose animation was deleted and would end at once.
    const bool withAnim = held.Get() != nullptr;
    auto gone = [&held, withAnim] { return withAnim && !held.Get(); };
    // 1.
    const WatchCursorWhile watch(clickable == 0);
    // 2.
    for (int16_t s : list)
        PreLoadSound(s);
    {
        const uint64_t until = platform::NowMilliseconds() + kCuedSoundLimitMs;
        // Sounds already playing get to end first, but for no longer than the limit; after that
        // the list starts regardless.
        while (IsSoundPlaying(-1) && !platform::IsQuitPending() && platform::NowMilliseconds() < until && !gone()) {
            AnimateAndUpdate();
            platform::PumpEvents();
            platform::WaitForEvents(platform::MillisecondsToNextTick());
        }
    }
    // Drops clicks made during that wait, which would otherwise interrupt the first sound.
    FlushEvents(0xFFFF);

    // A quit or a deletion during the wait skips the whole list, and the call returns 1 without
    // setting a sprite.
    bool interrupted = platform::IsQuitPending() || gone();
    SCueTrack track;
    size_t nextCue = 0;
    uint32_t start = 0;
    CCoreApp* app = GetCoreApp();
    for (size_t i = 0; i < list.size() && !interrupted; ++i) {
        // The WaitForAnim that closes the previous sound also steps animations, so this one may
        // have gone since the last check.
        if (gone()) {
            interrupted = true;
            break;
        }
        // a.
        if (!shared || i == 0) {
            // A shared track is loaded for the first sound only, and its clock runs on through the
            // others. The start is taken after loading, so that loading time does not bring the
            // cues forward.
            track = LoadCueTrack(list[i]);
            nextCue = 0;
            start = TickCount();
        }
        // b.
        const int16_t channel = PlayConsecutiveSound(ResolveSoundID(list[i]), 0, 0);
        // Written before the sound's loop, so code run by a tick can already see the channel. An
        // empty list leaves it untouched.
        if (channelOut)
            *channelOut = channel;
        // c.
        const uint64_t until = platform::NowMilliseconds() + kCuedSoundLimitMs;
        // Channel 0 means that nothing was started; the loop is skipped and the sound goes
        // straight to its closing sprite.
        while (channel != 0 && IsSoundPlaying(channel)) {
            platform::PumpEvents();
            // removeClick decides whether the click is taken from the queue or left there for the
            // caller to handle.
            if (clickable && platform::HasEventOfKind(platform::EventKind::LButtonDown, removeClick != 0)) {
                DumpSounds();
                interrupted = true;
                break;
            }
            // A close, or the program losing or gaining the focus, is the
            // top-level loop's to handle: it stays queued (a close as
            // quit-pending) and ends the sounds' loop here.
            if (platform::IsQuitPending() || platform::HasEventOfKind(platform::EventKind::Close) ||
                platform::HasEventOfKind(platform::EventKind::Activate) ||
                platform::HasEventOfKind(platform::EventKind::Deactivate)) {
                interrupted = true;
                break;
            }
            // The limit is counted for each sound. Reaching it stops this sound only and is no
            // interruption, so the next one follows.
            if (platform::NowMilliseconds() >= until) {
                platform::Trace("Warning! A cued sound played longer than %u ms; it is stopped\n",
                                static_cast<unsigned>(kCuedSoundLimitMs));
                StopSound(channel);
                break;
            }
            const uint32_t now = TickCount();
            // The signed difference keeps the test right when the tick count wraps: a cue due at
            // 0xFFFFFFF0 and a count of 0x10 differ by 32, so the cue is due. One cue is taken in
            // each pass, so several overdue ones are caught up in order over the following passes.
            if (nextCue < track.cues.size() &&
                static_cast<int32_t>(now - (start + static_cast<uint32_t>(animres::CueTicks(
                                                        track.cues[nextCue].milliseconds)))) >= 0) {
                // Only appends the instruction; the tick below lets it take effect. With no
                // animation the call ignores the null and the cue still counts as used.
                AnimSetSprite(held.Get(), track.cues[nextCue].sprite);
                ++nextCue;
            }
            // The engine's tick steps and draws, runs the module's tick
            // entry once per new tick and lets scanning advance.
            if (app && app->IsRunning())
                app->Tick();
            else
                AnimateAndUpdate();
            // The tick may have deleted the animation, and its sound must not outlast it.
            if (gone()) {
                StopSound(channel);
                interrupted = true;
                break;
            }
            platform::WaitForEvents(platform::MillisecondsToNextTick());
        }
        // d.
        const bool last = i + 1 == list.size();
        // A shared track goes on into the next sound, so its closing sprite waits for the last
        // sound or an interruption. Separate tracks close after each sound.
        if (!shared || last || interrupted) {
            CCorAnim* a = held.Get();
            // Without an animation there is no sprite to close with. The loop's own condition then
            // ends the list if it was interrupted, or goes on to the next sound.
            if (!a)
                continue;
            a->Finish();
            // An interruption skips the remaining sounds, but the animation should end as if they
            // had played. Stopped in the first of three sounds, it takes the last cue of the third
            // one's track.
            if (!shared && interrupted && !last)
                track = LoadCueTrack(list.back());
            // This sprite is set even if its cue was already shown, so the ending does not depend
            // on how many cues fell due.
            if (track.loaded && !track.cues.empty())
                AnimSetSprite(a, track.cues.back().sprite);
            // Steps the animation until the sprite just added has taken effect. With a quit
            // pending it returns without stepping.
            WaitForAnim(a);
        }
    }
    // 4.
    return interrupted ? 1 : 0;
}
