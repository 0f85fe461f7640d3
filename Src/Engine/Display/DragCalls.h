// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural drag interface: carry an animation, a sprite or a static's
// picture with the mouse from the last press to the release. Positions are
// module coordinates; spot numbers and sprite ids are resolved.
#include <cstdint>

#include "Engine/Core/CRect16.h"
#include "Engine/Display/CDrag.h"

class CCorAnim;
class CCorStatic;

// Always 0; DragOutcome says whether the animation still exists.
int16_t DragAnim(CCorAnim* anim, int16_t boundsSpot, int16_t secondSpot, int16_t distance, CDrag::MoveCallback cb);
// The number of the static placed, or 0.
int16_t DragSprite(int16_t spriteId, int16_t x, int16_t y, int16_t boundsSpot, int16_t secondSpot, int16_t distance,
                   CDrag::MoveCallback cb);
int16_t DragStatic(CCorStatic* item, int16_t boundsSpot, int16_t secondSpot, int16_t distance, CDrag::MoveCallback cb);
// TRUE while a drag runs; the rect (module coordinates) in any case.
int16_t GetDragRect(CRect16* rect);
int16_t DragWasAccepted();
// What became of the last drag's object.
EDragOutcome DragOutcome();
