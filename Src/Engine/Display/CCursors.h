// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's colour cursors: an arrow and a watch made at run time from
// sprites named by 'CUR' resources, shown while the engine is idle and
// busy. Without them the system's arrow and wait cursors show.
#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Cursor.h"

class CSprite;
class CPalId;

// The bits per pixel of the colour bitmap a cursor is made from: the
// layer's colour cursors take 32-bit pixels.
inline constexpr int kCursorBitsPerPixel = 32;

// The 32 x 32 picture of a cursor made from a sprite: its top-left 32 x 32
// pixels through the palette, index 0 transparent, the rest of a smaller
// sprite transparent. The colours are those of a display bitmap of that
// depth (8, 16, 24 or 32 bits per pixel); 0xAARRGGBB, top row first. Empty
// for any other depth: no cursor can be made then.
std::vector<uint32_t> BuildCursorImage(CSprite& sprite, const CPalId& palette,
                                       int bitsPerPixel = kCursorBitsPerPixel);

class CCursors {
public:
    CCursors() = default;
    ~CCursors() { DestroyAll(); }
    CCursors(const CCursors&) = delete;
    CCursors& operator=(const CCursors&) = delete;

    // As SetMouseCursorSprite: 'CUR' ids (module-local or full), 0 puts
    // the system cursor back for that role.
    void SetFromResources(int16_t arrowId, int16_t watchId, bool busy);
    void ShowArrow();
    void ShowWatch();
    // Module exit and context save.
    void DestroyAll();

    platform::ColorCursor* GetArrow() const { return mArrow; }
    platform::ColorCursor* GetWatch() const { return mWatch; }

private:
    // False (nothing changed) when the resource manager, the 'CUR'
    // resource or its sprite is missing (a sprite the program's own files
    // do not hold among them: the file is said to be damaged); otherwise
    // the made cursor (null when it could not be made).
    bool Build(int16_t id, platform::ColorCursor** made);

    platform::ColorCursor* mArrow = nullptr;
    platform::ColorCursor* mWatch = nullptr;
};
