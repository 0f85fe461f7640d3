// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/SelectActiveGroupButton.h"

#include "Engine/Core/CoreCalls.h"
#include "Visual/Inventory.h"

namespace {
// Mouse and key messages.
constexpr int32_t kFlushMouseAndKeys = 6;
} // namespace

// Switches an inventory to this button's group when clicked, then discards pending mouse and key
// input. The inventory is a borrowed pointer that the button never deletes.
SelectActiveGroupButton::SelectActiveGroupButton(EDirector* owner, CPoint16 position, int16_t resourceId,
                                                 int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled,
                                                 int16_t layer, int16_t hitMask, int16_t clickSound,
                                                 Inventory* inventory, int16_t groupId)
    : EFilmStripUpDownButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer, hitMask,
                             clickSound),
      mInventory(inventory), mGroupId(groupId)
{
}

void SelectActiveGroupButton::Execute(int16_t)
{
    // Without an inventory the switch is skipped, but the flush still runs.
    if (mInventory)
        mInventory->SetActiveGroup(mGroupId);
    // Comes after the switch, to catch input that arrived during it.
    FlushEvents(kFlushMouseAndKeys);
}
