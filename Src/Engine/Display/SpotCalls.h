// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural interface of hot spots and control-bar icons. Spot ids
// are module-local or full ids (resolved with 'SPT'); coordinates are in
// module terms. A spot id that names no spot makes a call do nothing and
// a getter answer 0.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Engine/Display/CSpot.h"

void LoadSpotGroup(int16_t groupId);
void UnloadSpotGroup(int16_t groupId);
void DetachSpotGroupSprites(int16_t groupId);
void NewSpot(int16_t spotId, const CRect16* rect);
void DeleteSpot(int16_t spotId);
void SetSpotEnabled(int16_t spotId, int16_t flag);
void SetClickAction(int16_t spotId, SpotClickAction action);
SpotClickAction GetClickAction(int16_t spotId);
void SetSpotJump(int16_t spotId, int16_t module);
void SetSpotAlignment(int16_t spotId, int32_t bits);
void SetSpotSound(int16_t soundId, int16_t spotId);
int16_t GetSpotSound(int16_t spotId);
void PlaySpotSound(int16_t spotId);
void ShowSpriteInSpot(int16_t spriteId, int16_t spotId);
void DetachSpotSprite(int16_t spotId);
// The local index of the sprite the spot's static shows; 0 when the spot
// shows no static (or there is no such spot), 2 when its static has no
// sprite.
int16_t GetSpotSpriteID(int16_t spotId);
int16_t FindSpotAt(CPoint16 point);
void SetSpotID(int16_t spotId, int16_t newId);
void HighlightSpot(int16_t spotId);
void UnhighlightSpot(int16_t spotId);
int16_t IsSpotHighlighted(int16_t spotId);
void GetSpotRect(int16_t spotId, CRect16* rect);
// The spot's rectangle on the screen; false when no spot has the id.
bool GetSpotScreenRect(int32_t spotId, SRect* rect);
int16_t GetSpotLeft(int16_t spotId);
int16_t GetSpotTop(int16_t spotId);
void GetSpotOrigin(int16_t spotId, int16_t* x, int16_t* y);

// ---- control-bar icons ----
void SetExitIconVisible(int16_t flag);
void SetMiddleIconVisible(int16_t flag);
void SetPrintIconVisible(int16_t flag);
