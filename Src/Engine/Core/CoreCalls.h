// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's general procedural interface: time, waiting, input state,
// module switching and a few helpers, all on the global application object.
#include <cstdint>

#include "Engine/Core/CRect16.h"

class AppPrefsBlock;

// 1/60-second ticks from the millisecond clock, wrapping as 32 bits.
uint32_t TimeInTicks();
uint32_t TickCount();
uint32_t GetMilliseconds();
// Runs the engine tick at least once and until `ticks` have passed. The
// wait sleeps between ticks and ends early when the program is quitting.
void Wait(uint32_t ticks);
// With any of the low 16 bits set: drops every waiting mouse and key event.
void FlushEvents(int32_t mask);
void EnableAdultSectionKey(int16_t allowed);
void EnableQuitKey(int16_t allowed);
int32_t IsAltKeyDown();
int32_t IsControlKeyDown();
// Marks an area of the screen for drawing again (the display engine draws it).
void InvalRect(const CRect16* rect);
// Draws the dirty list with a transition effect (0 to 10; 6 and any other
// value show without one); nothing while a module is being left.
void ShowWorkPage(int16_t effect);
// The palette the next screen update puts on the screen.
void RequestPaletteChange(int16_t paletteId);
// Fades the screen palette to black over `ticks` ticks (the fact book's
// change of section); the palette keeps none of its entries.
void FadeScreenToBlack(int16_t ticks);
// A white backdrop with the statics over it, shown with the next drawing.
void WhiteOutBackground();
CRect16* SetShortRect(CRect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom);
void SetClickLimit(const CRect16* limit);
// 0 for 512 x 342, 1 for 512 x 384, 2 for 640 x 400, 3 for 640 x 480, else -1;
// with a rectangle also the whole screen in module coordinates.
int16_t GetScreenMode(CRect16* rect);
AppPrefsBlock* GetAppPrefsBlock(int16_t* size);
const char* GetAppFolder();
int16_t IsLargeScreen();
// Shakes the screen `count` times: down by `down`, then `up` above its
// place, then back, waiting `delay` ticks after each move.
void ShakeScreen(int16_t count, int16_t down, int16_t up, int16_t delay);
// Replaces every occurrence of pattern in text, in place. Texts of 256
// characters or more, and results that would reach that length, are left
// as they are.
void ReplaceString(char* text, const char* pattern, const char* replacement);
int16_t WriteAppPrefsBlock();
// Whether a key press waits; with remove it is taken away.
int16_t IsKeyPending(int16_t remove);
void SetFadeSteps(int32_t steps);
void SetFadeStepTime(int32_t ms);
int16_t IsNetworkInstall();
const char* GetNetworkSourceFolder();

// Module switching.
void SwitchToModule(int16_t module);
void ReloadModule();
void RequestModuleExit();
void EnterSubModule(int16_t module);
void LeaveSubModule();
int16_t InSubModule();
