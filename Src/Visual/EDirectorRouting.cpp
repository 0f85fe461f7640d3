// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EDirectorRouting.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Core/SceneGeneration.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/EDirector.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/ECursorManager.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"

namespace {

// The hovered item stops being hovered before it hears of it: whatever its
// MouseLeave does (hiding or deleting the item) finds no hover to end.
void LeaveHovered(EModuleVisuals& visuals)
{
    EVisualItem* item = visuals.mHoveredItem;
    if (!item)
        return;
    visuals.mHoveredItem = nullptr;
    item->MouseLeave();
    if (visuals.mMouseOverHandler)
        visuals.mMouseOverHandler->Leave(item);
}

// How far from the pointer a change still may change what a hit test
// there finds: the loose pass looks a few pixels round the point, a wire
// layer a wire's width and its tolerance, a board the nearest hole.
constexpr int32_t kHoverWatchReach = 24;

void ForgetHoverTest(EModuleVisuals& visuals)
{
    visuals.mHoverTested = false;
    visuals.mHoverTestFound = nullptr;
    visuals.mHoverTestHeld = EWeakRef<EVisualItem>();
}

// What lies under the pointer: the last answer while the pointer rests
// where it was asked and nothing that a hit test there reads has changed
// since (the scene generation stands), else the layers' answer.
EVisualItem* HoverItemAt(EModuleVisuals& visuals, CPoint16 position)
{
    if (visuals.mHoverTested && visuals.mHoverTestPoint == position &&
        visuals.mHoverTestGeneration == display::SceneGeneration() &&
        visuals.mHoverTestHeld.Get() == visuals.mHoverTestFound)
        return visuals.mHoverTestFound;
    display::WatchSceneArea(position.x - kHoverWatchReach, position.y - kHoverWatchReach,
                            position.x + kHoverWatchReach + 1, position.y + kHoverWatchReach + 1);
    ++visuals.mHoverHitTests;
    EVisualItem* found = FindItemAt(position);
    visuals.mHoverTested = true;
    visuals.mHoverTestPoint = position;
    visuals.mHoverTestGeneration = display::SceneGeneration();
    visuals.mHoverTestFound = found;
    visuals.mHoverTestHeld = EWeakRef<EVisualItem>(found);
    return found;
}

void RestartMouseOver()
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    if (!visuals)
        return;
    // A click may change anything; the next check asks the layers.
    ForgetHoverTest(*visuals);
    if (visuals->mMouseOverHandler)
        visuals->mMouseOverHandler->Restart();
}

int16_t ClickItem(EVisualItem* item, CPoint16 point, int16_t modifiers)
{
    return item->IsEnabled() ? item->Click(point, modifiers) : int16_t{0};
}

EVisualItem* FindModuleItemAt(CPoint16 point) { return FindItemAt(point); }

void RunEngineUpdate() { Wait(0); }

const EDirector::ItemRouting kItemRouting{&FindModuleItemAt, &RestartMouseOver, &ClickItem};

} // namespace

void EndHover()
{
    if (EModuleVisuals* visuals = EModuleVisuals::Current())
        LeaveHovered(*visuals);
}

void TrackModuleMouseOver()
{
    EModuleVisuals* visuals = EModuleVisuals::Current();
    if (!visuals)
        return;
    // 1. A press may change anything under the pointer.
    if (ECursorManager::CurrentButtonDown()) {
        ForgetHoverTest(*visuals);
        return;
    }
    // 2. On the wrapping tick count: not yet when the check lies ahead.
    const uint32_t now = TickCount();
    if (static_cast<int32_t>(now - static_cast<uint32_t>(visuals->mNextHoverCheck)) < 0)
        return;
    // 3.
    const CPoint16 position = ECursorManager::CurrentMousePosition();
    CRect16 screen;
    GetScreenRect(&screen);
    EVisualItem* candidate = screen.Contains(position) ? HoverItemAt(*visuals, position) : nullptr;
    EVisualItem* hovered = visuals->mHoveredItem;
    // Each call into an item may delete items (the candidate among them):
    // the candidate is held by a handle and asked for after each one.
    const EWeakRef<EVisualItem> held(candidate);
    if (candidate && candidate == hovered) {
        // 4.
        hovered->MouseWithin(position);
        if (visuals->mMouseOverHandler && held.Get() && visuals->mHoveredItem == hovered)
            visuals->mMouseOverHandler->Within(hovered, position);
    } else if (candidate) {
        // 5. The candidate is hovered from its MouseEnter on, so that an
        // item hidden or deleted by its own enter event ends its hover. One
        // that the old item's leave deleted is not entered: the next check
        // finds what lies under the pointer then.
        LeaveHovered(*visuals);
        if (held.Get()) {
            visuals->mHoveredItem = candidate;
            candidate->MouseEnter(position);
            if (visuals->mMouseOverHandler && held.Get() && visuals->mHoveredItem == candidate)
                visuals->mMouseOverHandler->Enter(candidate, position);
        }
    } else {
        // 6.
        LeaveHovered(*visuals);
    }
    // 7.
    visuals->mNextHoverCheck = static_cast<int32_t>(now + static_cast<uint32_t>(visuals->mHoverInterval));
}

void InstallDirectorRouting()
{
    EDirector::SetItemRouting(&kItemRouting);
    EDirector::SetHoverTracker(&TrackModuleMouseOver);
    EDirector::SetFaultReport(&display::ReportCallerFault);
    SetEngineUpdate(&RunEngineUpdate);
}
