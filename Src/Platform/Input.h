// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Input fed through the layer as if the window system had sent it: the same
// translation, the same queue and the same key-state table. Whole-program
// tests press keys and click with these; nothing else calls them.
namespace platform {

// A key by its SDL scancode (an SDL_Scancode value: the USB usage number).
void InjectKey(int sdlScancode, bool down);
// A key by its virtual-key code, for the keys the layer translates.
void InjectVirtualKey(int virtualKey, bool down);
// Text the window system typed (UTF-8), as it follows the key that typed it.
void InjectText(const char* utf8);
// A left-button press (clicks = 2 for the second press of a double click)
// and its release, at a position of the screen.
void InjectLeftButton(int x, int y, bool down, int clicks = 1);
void InjectFocus(bool gained);
void InjectClose();

} // namespace platform
