// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolbox's modal dialog frame and the screen-dimming overlay under it.
//
// A dialog frame is a bevelled sprite shown by an animation over a
// stippled screen; while it is up, clicks are kept inside it and the quit
// and adult-section keys do nothing. The overlay is counted: the first
// DimScreenOn builds it, later ones only count, the last DimScreenOff
// removes it. These calls run the engine tick; they are called from event
// handlers, never from inside the screen update.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Engine/Display/CToolboxAnimPort.h"

// The five colours of a frame, in this order in a colour list.
enum EDialogFrameColour : int { kFrameOuterLight, kFrameOuterDark, kFrameBand, kFrameOutline, kFrameFill };

// Makes the frame sprite for `rect` (screen position and size; its width is
// rounded up to a multiple of 4, which moves the caller's right edge),
// dims the screen, shows the frame and makes the screen modal. `colours`:
// 5 palette indices, or null for the standard ones (entries 5, 1, 7, the
// darkest entry and 7). Once the sprite is made, entries 1, 5, 7 and 255 of
// the screen palette are given the display's own colours there; the caller
// keeps its palette and restores it after DisposeDialogFrame. Null when no
// frame could be made; nothing, the rectangle included, is changed then.
CCorAnim* NewDialogFrameSprite(CRect16* rect, const uint8_t* colours);
// Takes the frame away again, with its sprite, the modal clip and its
// reference on the overlay.
void DisposeDialogFrame(CCorAnim* anim);
// With an animation: clicks are limited to its rectangle, and the quit and
// adult-section keys are blocked; with null both are undone.
void SetModalClipFromSprite(CCorAnim* anim);
// Runs the engine until the animation (CToolboxAnimPort::All(): every one)
// is no longer running: 0 then. With `abortFlag`, a waiting click ends the
// wait with 1 and stays in the queue. Null: 1 at once. A quit or a wait of
// more than a minute also ends it (0).
int16_t WaitAnimDone(CCorAnim* anim, int16_t abortFlag);
// Stipples the whole screen with the colour (a checkerboard over what is
// shown), counted.
void DimScreenOn(uint8_t colour);
void DimScreenOff();
// The overlay's count (0: off) and its sprite (-1: none).
int16_t GetDimScreenCount();
int16_t GetDimScreenSprite();

// The longest WaitAnimDone waits, in ticks.
inline constexpr uint32_t kAnimWaitLimitTicks = 60 * 60;
