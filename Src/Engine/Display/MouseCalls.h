// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural cursor and mouse interface: the engine's colour cursors,
// the busy watch, where the pointer is, whether the button is down or a
// press waits, what lies under the pointer, and the modal loop that tracks
// a press on a button picture. Coordinates are module coordinates.
#include <cstdint>

#include "Engine/Display/SRect.h"

void SetMouseCursorSprite(int16_t arrowCursorId, int16_t watchCursorId);
void SetArrowCursor();
void SetWatchCursor();
void BeginWatchCursor();
void EndWatchCursor();
void HideSystemCursor();
void ShowSystemCursor();
// The program carries no cursor resources of its own: 0 forgets the
// resource cursor, any other id leaves the cursors as they are.
void SetCursorResource(int16_t id);

void GetMouse(int16_t* x, int16_t* y);
int16_t IsButtonDown();
bool GetMouseState(int16_t* x, int16_t* y);
int16_t GetMouseX();
int16_t GetMouseY();
// Flags: spots 1, statics 2, animations 4, text objects 8. The button
// state is the answer.
bool FindItemUnderMouse(int16_t flags, int32_t* kind, intptr_t* value);
bool IsClickPending(int16_t remove);

// A button picture a press is tracked on: whether a screen point lies on
// it, and its pressed or released look (the button invalidates what
// changes). The loop runs engine ticks: a button on an object that a tick
// may delete holds it by a checked handle and answers Exists from it.
class CTrackedButton {
public:
    virtual ~CTrackedButton() = default;
    // Whether what the button shows is still there; the loop ends (as a
    // release off the button) once it is not.
    virtual bool Exists() { return true; }
    virtual bool Contains(SPoint screenPoint) = 0;
    virtual void ShowPressed(bool pressed) = 0;
};

// The press tracking loop under TrackAnimButton and TrackAnimPushButton:
// 1 when the button was released on the button, 0 when off it, when the
// press was not on it, when a tick took the button away, or when the
// program is being closed (the close is left to the top-level loop). While scanning, the button is shown
// pressed and 1 comes back at once.
int16_t TrackButtonPress(CTrackedButton* button);
class CCorAnim;
// The loop on an animation: its pressed picture while the pointer is on it,
// its released picture while it is off (sprite ids resolved with 'SPR').
int16_t TrackAnimButton(CCorAnim* animation, int16_t pressedSpriteId, int16_t releasedSpriteId);

// How long a press may be held before the loop gives up as if released
// where the pointer is, in milliseconds.
inline constexpr uint32_t kTrackPressLimitMs = 10u * 60u * 1000u;
