#include "Visual/ScrollInventoryButtons.h"

#include "Visual/Inventory.h"

ScrollInventoryUpButton::ScrollInventoryUpButton(VerticalInventory* owner, CPoint16 position, int16_t resourceId,
                                                 int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled,
                                                 int16_t layer, int32_t firstRepeatDelay, int32_t repeatInterval)
    : ERepeatFilmStripButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer,
                             firstRepeatDelay, repeatInterval)
{
}

// Only a vertical inventory is ever the owner (the constructor takes one).
VerticalInventory* ScrollInventoryUpButton::Owner() const { return static_cast<VerticalInventory*>(GetOwner()); }

void ScrollInventoryUpButton::Execute(int16_t)
{
    if (VerticalInventory* inventory = Owner())
        inventory->ScrollUp();
}

void ScrollInventoryUpButton::Repeat(int16_t)
{
    if (VerticalInventory* inventory = Owner())
        inventory->ScrollUp();
}

void ScrollInventoryUpButton::Released()
{
    if (VerticalInventory* inventory = Owner())
        inventory->UpScrollReleased();
}

ScrollInventoryDownButton::ScrollInventoryDownButton(VerticalInventory* owner, CPoint16 position,
                                                     int16_t resourceId, int16_t cellWidth, int16_t cellHeight,
                                                     int16_t hideWhenDisabled, int16_t layer,
                                                     int32_t firstRepeatDelay, int32_t repeatInterval)
    : ERepeatFilmStripButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer,
                             firstRepeatDelay, repeatInterval)
{
}

VerticalInventory* ScrollInventoryDownButton::Owner() const { return static_cast<VerticalInventory*>(GetOwner()); }

void ScrollInventoryDownButton::Execute(int16_t)
{
    if (VerticalInventory* inventory = Owner())
        inventory->ScrollDown();
}

void ScrollInventoryDownButton::Repeat(int16_t)
{
    if (VerticalInventory* inventory = Owner())
        inventory->ScrollDown();
}

void ScrollInventoryDownButton::Released()
{
    if (VerticalInventory* inventory = Owner())
        inventory->DownScrollReleased();
}
