// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural sprite and static interface: sprites and statics by
// 16-bit id and number, as the rest of the program calls them. Ids are
// resolved with 'SPR'; local index 2 is no sprite. An id whose sprite
// cannot be had gives the "absent" answer and changes nothing.
#include <cstdint>

#include "Engine/Core/CRect16.h"

class CCorStatic;

// A new held sprite's local index (0 included), or -1 when none can be
// made: no free id is left in the module, or the size is refused.
int16_t CreateSprite(int16_t width, int16_t height, bool transparent);
int16_t CreateEmptySprite(bool transparent);
void DeleteSprite(int16_t id);
bool PreLoadSprite(int16_t id);
void LockSprite(int16_t id);
void UnlockSprite(int16_t id);
uint8_t* GetSpriteBits(int16_t id);
void ReleaseSpriteBits(int16_t id);
int32_t GetSpriteRowBytes(int16_t id);
int32_t IsSpriteHeld(int16_t id);
void GetSpriteSize(int16_t id, int16_t* width, int16_t* height);
int16_t HalfWidth(int16_t id);
int16_t HalfHeight(int16_t id);
void AddToSprite(int16_t dest, int16_t source, int16_t x, int16_t y);
void SetBackgroundSprite(int16_t id);
bool PurgeAllMemory();
void GetSpriteOrigin(int16_t id, int16_t* x, int16_t* y);
void OffsetSpriteOrigin(int16_t id, int16_t dx, int16_t dy);
void MoveSpriteOnPage(int16_t id, int16_t x, int16_t y);
// Columns left to right and rows top to bottom, both ends included; -1
// when the source is absent or the rectangle misses it.
int16_t CreateClippedSprite(int16_t source, const CRect16& rect);
int16_t CreateSpriteFromPCX(const char* fileName);
void PurgeSpriteRange(int16_t low, int16_t high);

// ---- statics (numbers are slot + 1; positions in module coordinates) ----
int16_t AddStatic(int16_t spriteId, int16_t x, int16_t y, int16_t keepUnder);
void RemoveStatic(int16_t number);
void RemoveAllStatics();
int16_t GetStaticX(int16_t number);
int16_t GetStaticY(int16_t number);
void GetStaticPosition(int16_t number, int16_t* x, int16_t* y);
int16_t FindStaticInRect(const CRect16* rect);
int16_t CountStatics();
int16_t GetNextStatic(int16_t n, int16_t* spriteId, int16_t* x, int16_t* y);
// pairs: int16 count, then count pairs of bytes {from, to}.
void SetStaticColorMap(int16_t number, const uint8_t* pairs);
int16_t GetStaticNumber(const CCorStatic* item);
int32_t GetBackgroundSprite();
