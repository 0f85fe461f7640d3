// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Quarter turns of points and rectangles inside the frame of a turned
// picture (switches and rotary controls place their contacts with these).
// W and H are the frame's width and height; angles other than 0, 90, 180
// and 270 return the input unchanged.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"

CPoint16 RotatePoint(CPoint16 point, int16_t angle, const CRect16& frame);
CRect16 RotateRect(const CRect16& rect, int16_t angle, const CRect16& frame);

// An angle as a quarter turn from 0 to 270: any multiple of 90, negative
// or past a full turn, is brought into that range. False (and the angle
// untouched) for one that is no multiple of 90.
bool NormaliseQuarterTurn(int32_t angle, int16_t* normalised);
