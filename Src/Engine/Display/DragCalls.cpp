// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/DragCalls.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/CCorStatic.h"
#include "Engine/Display/CDisplayEngine.h"

namespace {

// Looked up afresh on every call and null while no display engine is current; the calls below then
// answer 0 or kNone.
CDrag* Drag()
{
    CDisplayEngine* display = CDisplayEngine::Current();
    return display ? &display->GetDrag() : nullptr;
}

} // namespace

int16_t DragAnim(CCorAnim* anim, int16_t boundsSpot, int16_t secondSpot, int16_t distance, CDrag::MoveCallback cb)
{
    CDrag* drag = Drag();
    return drag ? drag->DragAnim(anim, boundsSpot, secondSpot, distance, cb) : 0;
}

int16_t DragSprite(int16_t spriteId, int16_t x, int16_t y, int16_t boundsSpot, int16_t secondSpot, int16_t distance,
                   CDrag::MoveCallback cb)
{
    CDrag* drag = Drag();
    return drag ? drag->DragSprite(spriteId, {x, y}, boundsSpot, secondSpot, distance, cb) : 0;
}

int16_t DragStatic(CCorStatic* item, int16_t boundsSpot, int16_t secondSpot, int16_t distance, CDrag::MoveCallback cb)
{
    CDrag* drag = Drag();
    // The item is checked here because its slot is read before the drag is entered.
    if (!drag || !item)
        return 0;
    // The drag is given the slot plus one, so slot 0 goes in as 1.
    return drag->DragStatic(item->GetSlot() + 1, boundsSpot, secondSpot, distance, cb);
}

int16_t GetDragRect(CRect16* rect)
{
    CDrag* drag = Drag();
    // Zeroed first, since without a drag object nothing fills it and the caller's rectangle is
    // still written below.
    SRect r{0, 0, 0, 0};
    const bool on = drag && drag->GetDragRect(&r);
    if (rect) {
        CCoreApp* app = GetCoreApp();
        // Subtracting the module origin turns the drag's rectangle into module coordinates: a left
        // of 100 with an origin of 40 becomes 60. Without an app the origin counts as 0.
        const int32_t ox = app ? app->GetModuleOriginX() : 0, oy = app ? app->GetModuleOriginY() : 0;
        *rect = CRect16(static_cast<int16_t>(r.left - ox), static_cast<int16_t>(r.top - oy),
                        static_cast<int16_t>(r.right - ox), static_cast<int16_t>(r.bottom - oy));
    }
    return on ? 1 : 0;
}

int16_t DragWasAccepted()
{
    CDrag* drag = Drag();
    return drag && drag->WasAccepted() ? 1 : 0;
}

EDragOutcome DragOutcome()
{
    CDrag* drag = Drag();
    return drag ? drag->GetOutcome() : EDragOutcome::kNone;
}
