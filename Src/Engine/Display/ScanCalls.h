// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The procedural interface of single-switch scanning, on the current
// module context's scan list. Index -1 appends; the hide and enabled
// arguments fill the item's two flags. Point items take module
// coordinates.
#include <cstdint>

class CCorAnim;
class CText;

int16_t AddScanPointItem(int16_t index, int16_t x, int16_t y, int16_t hide, int16_t enabled);
int16_t AddScanAnimItem(int16_t index, CCorAnim* anim, int16_t dx, int16_t dy, int16_t hide, int16_t enabled);
int16_t AddScanSpotItem(int16_t index, int16_t spotId, int16_t dx, int16_t dy, int16_t hide, int16_t enabled);
// `number` is 1-based.
int16_t AddScanStaticItem(int16_t index, int16_t number, int16_t dx, int16_t dy, int16_t hide, int16_t enabled);
int16_t AddScanTextItem(int16_t index, CText* text, int16_t dx, int16_t dy, int16_t hide, int16_t enabled);
// One item per control-bar icon, in their order; the third one's index.
int16_t AddScanIconItems();
// A placeholder right after the first icon item.
int16_t AddScanPlaceholder();
void SetScanItemEnabled(int16_t index, int16_t flag);
void ClearScanItems();
void SetScanHighlightSprite(int16_t spriteId, int16_t dx, int16_t dy);
// A 16-bit count and that many (from, to) colour-number pairs; null: none.
void SetScanHighlightColors(const uint8_t* table);
void SetScanEndCallback(void (*callback)());
int16_t IsScanning();
int32_t GetScanRate();
int16_t GetCurrentScanItem();
int16_t GetScanOption();
// FALSE blocks scanning (stopping it when it runs), TRUE lifts the block.
void SetScanning(int16_t flag);
void SuspendScanning();
void ResumeScanning();

// The base of the colour numbers of highlight colour tables.
inline constexpr int32_t kScanColorBase = 10;
