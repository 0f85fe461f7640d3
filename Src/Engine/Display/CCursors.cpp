// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CCursors.h"

#include <algorithm>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/DevicePixels.h"
#include "Engine/Display/SpotFormat.h"
#include "Platform/Trace.h"

namespace {

// A pixel of a display bitmap of the depth as the colour it shows. At 8
// bits the display shows the index through the palette; 5 and 6 bits
// widen to 8 by repeating their top bits, so white stays white.
uint32_t DeviceColour(const std::vector<uint8_t>& bitmap, size_t i, int bitsPerPixel, const CPalId& palette)
{
    uint32_t red = 0, green = 0, blue = 0;
    switch (bitsPerPixel) {
    case 8: {
        const auto& e = palette.Entries()[bitmap[i]];
        red = e.red;
        green = e.green;
        blue = e.blue;
        break;
    }
    case 16: {
        // The low byte comes first, with red in the top 5 bits, green in the middle 6 and blue in
        // the low 5. The value 0x8410 splits into 16, 32 and 16, which widen to 132, 130 and 132.
        const uint32_t v = bitmap[2 * i] | (uint32_t{bitmap[2 * i + 1]} << 8);
        const uint32_t r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        red = (r5 << 3) | (r5 >> 2);
        green = (g6 << 2) | (g6 >> 4);
        blue = (b5 << 3) | (b5 >> 2);
        break;
    }
    case 24:
        blue = bitmap[3 * i];
        green = bitmap[3 * i + 1];
        red = bitmap[3 * i + 2];
        break;
    default: // 32
        // The first of the four bytes is passed over; blue, green and red follow it, whereas at 24
        // bits blue is the first byte.
        blue = bitmap[4 * i + 1];
        green = bitmap[4 * i + 2];
        red = bitmap[4 * i + 3];
        break;
    }
    // The top byte is the alpha, and full alpha makes the pixel opaque. Pixels of index 0 do not
    // come through here and keep the value 0.
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

} // namespace

// Turns a sprite into a square ARGB image by converting its pixels to the display's format and
// reading them back, so the cursor gets the colours that depth can show. A sprite that cannot be
// loaded gives a fully transparent image; an empty vector means that the conversion failed.
std::vector<uint32_t> BuildCursorImage(CSprite& sprite, const CPalId& palette, int bitsPerPixel)
{
    constexpr int32_t side = platform::kCursorSide;
    std::vector<uint8_t> indexes(static_cast<size_t>(side * side), 0);
    if (sprite.EnsureLoaded() && sprite.GetSpriteBits()) {
        // A larger sprite is cropped to its top left part. A smaller one leaves the remaining
        // indexes at 0, which become transparent.
        const int32_t rows = std::min(sprite.GetSpriteHeight(), side);
        const int32_t columns = std::min(sprite.GetSpriteWidth(), side);
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(sprite.GetSpriteBits() + static_cast<size_t>(y) * static_cast<size_t>(sprite.GetSpriteRowBytes()),
                        columns, indexes.begin() + y * side);
    }
    // The colour bitmap: the pixels in the display's format through the
    // palette as (red, green, blue) bytes.
    uint8_t table[768];
    const auto& entries = palette.Entries();
    for (size_t i = 0; i < 256; ++i) {
        table[3 * i] = entries[i].red;
        table[3 * i + 1] = entries[i].green;
        table[3 * i + 2] = entries[i].blue;
    }
    std::vector<uint8_t> bitmap;
    // Four bytes for each pixel is room enough for the widest depth, 32 bits.
    std::vector<uint8_t> work(4 * indexes.size());
    if (!SetBitmapBitsConverted(bitsPerPixel, table, bitmap, indexes.data(), work.data(), indexes.size()))
        return {};
    // The mask: index 0 is transparent.
    std::vector<uint32_t> argb(indexes.size(), 0);
    for (size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i] != 0)
            argb[i] = DeviceColour(bitmap, i, bitsPerPixel, palette);
    return argb;
}

// The two results differ: false means that no usable resource or sprite was found and the caller
// keeps its present cursor, while true with a null *made means that the image or the cursor could
// not be created and the caller gives up the old one.
bool CCursors::Build(int16_t id, platform::ColorCursor** made)
{
    CResourceHost* host = GetResourceHost();
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!host || !display || !display->GetSpriteTable() || !display->GetScreenPalette())
        return false;
    // The resolved id, not the one passed in, selects the resource file, the entry and the owner
    // for the sprite check below.
    const int16_t full = host->ResolveResourceId(id, restag::kCUR);
    CResMgr* mgr = host->GetResMgr(static_cast<uint16_t>(full));
    if (!mgr || !mgr->IsOpen())
        return false;
    SResDirEntry* entry = mgr->FindEntry(restag::kCUR, static_cast<uint16_t>(full));
    if (!entry)
        return false;
    uint8_t bytes[6] = {};
    SCursorResource cursor;
    // The size is compared first, so an entry shorter than the six bytes is refused without being
    // read.
    if (entry->size < sizeof bytes || !mgr->ReadAt(bytes, entry, sizeof bytes, 0) ||
        !ParseCursorResource(bytes, sizeof bytes, cursor))
        return false;
    // The sprite id is the resource's data: one the program does not have
    // makes the file damaged (the engine says so), and leaves the cursors
    // as they were, as a missing sprite does.
    if (!OwnResourceNamedBy(restag::kSPR, cursor.spriteId, static_cast<uint16_t>(full)))
        return false;
    CSprite* sprite = display->GetSpriteTable()->GetSpriteById(cursor.spriteId, true);
    if (!sprite) {
        platform::Trace("Tried to set the cursor to an invalid sprite ID\n");
        return false;
    }
    const std::vector<uint32_t> image = BuildCursorImage(*sprite, display->GetScreenPalette()->GetPalette());
    *made = image.empty() ? nullptr : platform::CreateColorCursor(image.data(), cursor.hotX, cursor.hotY);
    return true;
}

// An id of 0 goes back to the system cursor, and any other id builds a new colour cursor. The busy
// flag tells which of the two is on show, so only that one is changed on the screen at once; the
// other waits for ShowArrow or ShowWatch.
void CCursors::SetFromResources(int16_t arrowId, int16_t watchId, bool busy)
{
    if (arrowId == 0 && mArrow) {
        // The system cursor is put up before the colour cursor is destroyed, so the one on show is
        // not destroyed under the pointer.
        if (!busy)
            platform::SetSystemCursor(platform::SystemCursor::Arrow);
        platform::DestroyColorCursor(mArrow);
        mArrow = nullptr;
    }
    // Both zero ids are handled before anything is built, so dropping the watch takes effect even
    // when building the arrow fails and returns early.
    if (watchId == 0 && mWatch) {
        if (busy)
            platform::SetSystemCursor(platform::SystemCursor::Wait);
        platform::DestroyColorCursor(mWatch);
        mWatch = nullptr;
    }
    if (arrowId != 0) {
        platform::ColorCursor* made = nullptr;
        if (!Build(arrowId, &made))
            return; // the watch is not looked at either
        if (!made)
            platform::Trace("Could not create the color arrow cursor\n");
        // The old cursor is kept until the new one is on show and destroyed only then. When
        // creation failed, mArrow becomes null and ShowArrow falls back to the system arrow.
        platform::ColorCursor* previous = mArrow;
        mArrow = made;
        if (!busy && mArrow)
            platform::SetColorCursor(mArrow);
        if (previous)
            platform::DestroyColorCursor(previous);
    }
    if (watchId != 0) {
        platform::ColorCursor* made = nullptr;
        if (!Build(watchId, &made))
            return;
        if (!made)
            platform::Trace("Could not create the color watch cursor\n");
        // The same order as for the arrow: store, show if busy, then destroy the old one. An arrow
        // replaced above stays replaced even if this build fails.
        platform::ColorCursor* previous = mWatch;
        mWatch = made;
        if (busy && mWatch)
            platform::SetColorCursor(mWatch);
        if (previous)
            platform::DestroyColorCursor(previous);
    }
}

// Can be called at any time, since a missing colour cursor falls back to the system's.
void CCursors::ShowArrow()
{
    if (mArrow)
        platform::SetColorCursor(mArrow);
    else
        platform::SetSystemCursor(platform::SystemCursor::Arrow);
}

void CCursors::ShowWatch()
{
    if (mWatch)
        platform::SetColorCursor(mWatch);
    else
        platform::SetSystemCursor(platform::SystemCursor::Wait);
}

void CCursors::DestroyAll()
{
    // Destroying the cursor that shows puts the system arrow back first.
    if (mArrow)
        platform::DestroyColorCursor(mArrow);
    if (mWatch)
        platform::DestroyColorCursor(mWatch);
    // With both pointers null, a later ShowArrow or ShowWatch uses the system cursors, and a
    // second call here destroys nothing twice.
    mArrow = mWatch = nullptr;
}
