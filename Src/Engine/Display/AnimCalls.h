// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural animation interface, as the visual items and the lab call
// it. Animations are CCorAnim pointers; a null one makes a call do nothing
// and a getter give its neutral value. Sprite, sound and script ids are
// module-local or full; positions are in module coordinates.
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CRect16.h"

class CCorAnim;

// A "status" argument of -1 names every animation.
inline CCorAnim* const kAllAnims = reinterpret_cast<CCorAnim*>(static_cast<intptr_t>(-1));

CCorAnim* NewAnim(int16_t x, int16_t y, int16_t spriteId);
void DeleteAnim(CCorAnim* anim);
void DeleteAllAnims();
int32_t AnimAddInstruction(CCorAnim* anim, int16_t opcode, int32_t argument);
// 6-byte records ended by opcode -1, from the program itself.
void AnimAddInstructions(CCorAnim* anim, const uint8_t* records, size_t size);
void AnimAddScript(CCorAnim* anim, int16_t scriptId);
void AnimSetSprite(CCorAnim* anim, int16_t spriteId);
void AnimChangeSprite(CCorAnim* anim, int16_t spriteId);
void AnimChangeSpriteAndMove(CCorAnim* anim, int16_t spriteId, int16_t dx, int16_t dy);
void AnimChangeSpriteAndMoveTo(CCorAnim* anim, int16_t spriteId, int16_t x, int16_t y);
void AnimMoveBy(CCorAnim* anim, int16_t dx, int16_t dy);
void AnimMoveTo(CCorAnim* anim, int16_t x, int16_t y);
void AnimWait(CCorAnim* anim, int16_t ticks);
void SetSpriteDelete(CCorAnim* anim, int16_t spriteId);
void AnimPlaySound(CCorAnim* anim, int16_t soundId);
void AnimPlayConsecutiveSound(CCorAnim* anim, int16_t soundId);
void AnimWaitForSound(CCorAnim* anim, int16_t soundId);
void AnimStopSound(CCorAnim* anim, int16_t channel);
void AnimRepeat(CCorAnim* anim);
// The function is entered in the call table; the instruction names it there.
void AnimAddCall(CCorAnim* anim, void (*function)());
void AnimAddAppCallback(CCorAnim* anim, int16_t value);
void GetAnimNextInstruction(CCorAnim* anim, int16_t* opcode, int32_t* argument);
void SetAnimNextInstruction(CCorAnim* anim, int16_t opcode, int32_t argument);
void FinishAnim(CCorAnim* anim);
void ResetAnim(CCorAnim* anim);
int16_t GetAnimStatus(CCorAnim* anim);
// Steps and draws until the animation has finished, never finishes or
// waits for a cue; ends on a close (quit pending), after a time limit, and
// when a tick deletes the animation.
void WaitForAnim(CCorAnim* anim);
int16_t StepAnimsUntil(CCorAnim* anim);
void SignalAnimCue(int32_t cue);
int16_t GetAnimSprite(CCorAnim* anim);
int16_t GetAnimX(CCorAnim* anim);
int16_t GetAnimY(CCorAnim* anim);
void GetAnimPosition(CCorAnim* anim, int16_t* x, int16_t* y);
void SetAnimClickable(CCorAnim* anim, int16_t flag);
void SetAnimClipRect(CCorAnim* anim, const CRect16* rect);
void GetAnimClipRect(CCorAnim* anim, CRect16* rect);
void SetAnimColorMap(CCorAnim* anim, const uint8_t* pairs);
const uint8_t* GetAnimColorMap(CCorAnim* anim);
void InvalidateAnim(CCorAnim* anim);
void SetAnimUserData(CCorAnim* anim, void* data);
void* GetAnimUserData(CCorAnim* anim);
int16_t GetAnimStepDelay();
void SetAnimStepDelay(int16_t ticks);
void PlaceAnimBefore(CCorAnim* anim, CCorAnim* other);
void PlaceAnimAfter(CCorAnim* anim, CCorAnim* other);
void BringAnimToFront(CCorAnim* anim);
void SendAnimToBack(CCorAnim* anim);
void PreloadAnimResources(int16_t id);
// sounds: int16 ids ended by 0; a first element -1 makes the first sound's
// cue track drive the whole list. Not clickable, the busy cursor shows for
// the whole call. Returns 1 when interrupted (a click when clickable, a
// close or an activation change, or a tick deleting the animation, whose
// sound then stops), else 0.
int16_t PlayCuedSounds(CCorAnim* anim, int16_t clickable, int16_t removeClick, int16_t* channel,
                       const int16_t* sounds);

// The default step delay of a new module.
inline constexpr int16_t kDefaultAnimStepDelay = 2;
// The longest WaitForAnim waits, and the longest one cued sound plays.
inline constexpr uint32_t kWaitForAnimLimitMs = 30000;
inline constexpr uint32_t kCuedSoundLimitMs = 120000;
