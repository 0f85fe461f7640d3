// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ScrollInventoryButtons.h"

#include "Visual/Inventory.h"

// Turns the press, repeat and release calls of an arrow button into calls on the vertical
// inventory that owns it. Execute and Repeat share Scroll, so holding the arrow does the same work
// as pressing it again, and Released reports the end of the press. The direction fixed at
// construction picks the up or the down call each time.
ScrollInventoryButton::ScrollInventoryButton(EDirection direction, VerticalInventory* owner, CPoint16 position,
                                             int16_t resourceId, int16_t cellWidth, int16_t cellHeight,
                                             int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                                             int32_t repeatInterval)
    : ERepeatFilmStripButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer,
                             firstRepeatDelay, repeatInterval),
      mDirection(direction)
{
}

// Only a vertical inventory is ever the owner (the constructor takes one).
VerticalInventory* ScrollInventoryButton::Owner() const { return static_cast<VerticalInventory*>(GetOwner()); }

void ScrollInventoryButton::Scroll()
{
    VerticalInventory* inventory = Owner();
    // With no owner the press is dropped; Released has the same guard.
    if (!inventory)
        return;
    if (mDirection == EDirection::kUp)
        inventory->ScrollUp();
    else
        inventory->ScrollDown();
}

void ScrollInventoryButton::Execute(int16_t) { Scroll(); }

void ScrollInventoryButton::Repeat(int16_t) { Scroll(); }

void ScrollInventoryButton::Released()
{
    VerticalInventory* inventory = Owner();
    if (!inventory)
        return;
    if (mDirection == EDirection::kUp)
        inventory->UpScrollReleased();
    else
        inventory->DownScrollReleased();
}
