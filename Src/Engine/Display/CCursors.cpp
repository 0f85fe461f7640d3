#include "Engine/Display/CCursors.h"

#include <algorithm>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/CSprite.h"
#include "Engine/Display/SpotFormat.h"
#include "Platform/Trace.h"

std::vector<uint32_t> BuildCursorImage(CSprite& sprite, const CPalId& palette)
{
    constexpr int32_t side = platform::kCursorSide;
    std::vector<uint8_t> indexes(static_cast<size_t>(side * side), 0);
    if (sprite.EnsureLoaded() && sprite.GetSpriteBits()) {
        const int32_t rows = std::min(sprite.GetSpriteHeight(), side);
        const int32_t columns = std::min(sprite.GetSpriteWidth(), side);
        for (int32_t y = 0; y < rows; ++y)
            std::copy_n(sprite.GetSpriteBits() + static_cast<size_t>(y) * static_cast<size_t>(sprite.GetSpriteRowBytes()),
                        columns, indexes.begin() + y * side);
    }
    const auto& entries = palette.Entries();
    std::vector<uint32_t> argb(indexes.size(), 0);
    for (size_t i = 0; i < indexes.size(); ++i) {
        if (indexes[i] == 0)
            continue; // transparent
        const auto& e = entries[indexes[i]];
        argb[i] = 0xFF000000u | (uint32_t{e.red} << 16) | (uint32_t{e.green} << 8) | e.blue;
    }
    return argb;
}

bool CCursors::Build(int16_t id, platform::ColorCursor** made)
{
    CResourceHost* host = GetResourceHost();
    CDisplayEngine* display = CDisplayEngine::Current();
    if (!host || !display || !display->GetSpriteTable() || !display->GetScreenPalette())
        return false;
    const int16_t full = host->ResolveResourceId(id, restag::kCUR);
    CResMgr* mgr = host->GetResMgr(static_cast<uint16_t>(full));
    if (!mgr || !mgr->IsOpen())
        return false;
    SResDirEntry* entry = mgr->FindEntry(restag::kCUR, static_cast<uint16_t>(full));
    if (!entry)
        return false;
    uint8_t bytes[6] = {};
    SCursorResource cursor;
    if (entry->size < sizeof bytes || !mgr->ReadAt(bytes, entry, sizeof bytes, 0) ||
        !ParseCursorResource(bytes, sizeof bytes, cursor))
        return false;
    CSprite* sprite = display->GetSpriteTable()->GetSpriteById(cursor.spriteId, true);
    if (!sprite) {
        platform::Trace("Tried to set the cursor to an invalid sprite ID\n");
        return false;
    }
    const std::vector<uint32_t> image = BuildCursorImage(*sprite, display->GetScreenPalette()->GetPalette());
    *made = platform::CreateColorCursor(image.data(), cursor.hotX, cursor.hotY);
    return true;
}

void CCursors::SetFromResources(int16_t arrowId, int16_t watchId, bool busy)
{
    if (arrowId == 0 && mArrow) {
        if (!busy)
            platform::SetSystemCursor(platform::SystemCursor::Arrow);
        platform::DestroyColorCursor(mArrow);
        mArrow = nullptr;
    }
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
        platform::ColorCursor* previous = mWatch;
        mWatch = made;
        if (busy && mWatch)
            platform::SetColorCursor(mWatch);
        if (previous)
            platform::DestroyColorCursor(previous);
    }
}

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
    mArrow = mWatch = nullptr;
}
