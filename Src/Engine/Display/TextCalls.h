// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's procedural text interface. Rectangles are in module
// coordinates; every change marks the object's box for the next screen
// update. A null or unknown text object makes a call do nothing (getters
// give 0, -1 or an empty word).
#include <cstddef>
#include <cstdint>

#include "Engine/Core/CRect16.h"

class CText;

void SetDefaultTextFont(int16_t fontId);
void SetDefaultTextColors(int16_t foregroundCode, int16_t backgroundCode, int16_t mode);
// In the default font.
int16_t MeasureText(const char* string);
// Character height plus external leading of the default font.
int16_t GetTextLineHeight();
CText* NewText(const char* string, const CRect16& rect, int32_t flags);
void SetTextString(CText* text, const char* string);
void SetTextColors(CText* text, int16_t foregroundCode, int16_t backgroundCode);
void SetTextMode(CText* text, int16_t mode);
void SetTextRect(CText* text, const CRect16& rect);
void MoveText(CText* text, int16_t dx, int16_t dy);
// Words first to last in the highlight face; 0 and 0 clear it.
void RenderTextSelection(CText* text, int16_t first, int16_t last);
int16_t CountTextWords(CText* text);
// Word `n` (from 1) into `buffer` of `size` bytes, cut to fit.
void GetTextWord(CText* text, int16_t n, char* buffer, size_t size);
void DeleteText(CText* text);
// Takes effect at the next rendering.
void SetTextBullet(CText* text, bool on);
void SetTextUserValue(CText* text, int32_t value);
