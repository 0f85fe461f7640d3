// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Cursor.h"

#include <SDL.h>

#include <vector>

namespace platform {

// Keeps a record of the pointer's look, show counter and mouse capture, and passes each change on
// to SDL when its video part is running. The record is updated either way, so the queries answer
// the same without a display. A set `current` means a colour cursor is chosen; null means the
// system cursor in `system`. Colour cursors belong to whoever created them, while the two SDL
// system cursors are made on first use and kept here.
struct ColorCursor {
    SDL_Cursor* cursor = nullptr;
    int hotX = 0;
    int hotY = 0;
};

namespace {

struct CursorState {
    ColorCursor* current = nullptr;
    SystemCursor system = SystemCursor::Arrow;
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* wait = nullptr;
    int showCount = 0;
    bool captured = false;
};

CursorState& State()
{
    static CursorState state;
    return state;
}

bool VideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

SDL_Cursor* SystemSdlCursor(SystemCursor which)
{
    CursorState& s = State();
    // A reference to the stored pointer, so a cursor made below is kept for next time. If SDL
    // fails, the slot stays null and the next call tries again.
    SDL_Cursor*& slot = which == SystemCursor::Wait ? s.wait : s.arrow;
    if (!slot)
        slot = SDL_CreateSystemCursor(which == SystemCursor::Wait ? SDL_SYSTEM_CURSOR_WAIT : SDL_SYSTEM_CURSOR_ARROW);
    return slot;
}

} // namespace

ColorCursor* CreateColorCursor(const uint32_t* argb, int hotX, int hotY)
{
    if (!argb)
        return nullptr;
    auto* made = new ColorCursor;
    // The hot spot is held within the picture, 0 to 31: -3 becomes 0 and 40 becomes 31.
    made->hotX = hotX < 0 ? 0 : (hotX >= kCursorSide ? kCursorSide - 1 : hotX);
    made->hotY = hotY < 0 ? 0 : (hotY >= kCursorSide ? kCursorSide - 1 : hotY);
    if (VideoRunning()) {
        // SDL takes a pointer to writable pixels and the surface only borrows them, so this copy
        // must outlive the surface, which is freed inside this block.
        std::vector<uint32_t> pixels(argb, argb + kCursorSide * kCursorSide);
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kCursorSide, kCursorSide, 32,
                                                                  kCursorSide * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            made->cursor = SDL_CreateColorCursor(surface, made->hotX, made->hotY);
            SDL_FreeSurface(surface);
        }
        // A video driver without cursors (the dummy one) still gets the
        // cursor as a record, so the engine's bookkeeping is the same.
    }
    return made;
}

void DestroyColorCursor(ColorCursor* cursor)
{
    if (!cursor)
        return;
    // Done before the free, so that neither `current` nor the display is left with a cursor that
    // is gone.
    if (State().current == cursor)
        SetSystemCursor(SystemCursor::Arrow);
    if (cursor->cursor)
        SDL_FreeCursor(cursor->cursor);
    delete cursor;
}

void SetSystemCursor(SystemCursor which)
{
    CursorState& s = State();
    s.current = nullptr;
    s.system = which;
    if (VideoRunning())
        if (SDL_Cursor* c = SystemSdlCursor(which))
            SDL_SetCursor(c);
}

void SetColorCursor(ColorCursor* cursor)
{
    if (!cursor) {
        SetSystemCursor(SystemCursor::Arrow);
        return;
    }
    State().current = cursor;
    // A cursor that has only a record becomes current, but SDL goes on showing the earlier one.
    if (VideoRunning() && cursor->cursor)
        SDL_SetCursor(cursor->cursor);
}

ColorCursor* CurrentColorCursor() { return State().current; }
SystemCursor CurrentSystemCursor() { return State().system; }

void ColorCursorHotSpot(const ColorCursor* cursor, int& x, int& y)
{
    x = cursor ? cursor->hotX : 0;
    y = cursor ? cursor->hotY : 0;
}

namespace {
void ApplyShowCount()
{
    // Calls must balance: after two HideCursor calls from 0 the counter is -2, and the pointer
    // returns only with the second ShowCursor.
    if (VideoRunning())
        SDL_ShowCursor(State().showCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
}
} // namespace

int ShowCursor()
{
    ++State().showCount;
    ApplyShowCount();
    return State().showCount;
}

int HideCursor()
{
    --State().showCount;
    ApplyShowCount();
    return State().showCount;
}

int CursorShowCount() { return State().showCount; }

void CaptureMouse(bool on)
{
    State().captured = on;
    if (VideoRunning())
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

bool IsMouseCaptured() { return State().captured; }

void ResetCursors()
{
    CursorState& s = State();
    if (s.captured)
        CaptureMouse(false);
    // A colour cursor is only forgotten here, not freed; its creator still has to destroy it.
    s.current = nullptr;
    s.system = SystemCursor::Arrow;
    if (s.arrow)
        SDL_FreeCursor(s.arrow);
    if (s.wait)
        SDL_FreeCursor(s.wait);
    // Cleared so that SystemSdlCursor makes new ones instead of handing out freed cursors.
    s.arrow = s.wait = nullptr;
    s.showCount = 0;
}

} // namespace platform
