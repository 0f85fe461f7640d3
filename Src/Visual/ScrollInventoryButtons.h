// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The up and down arrows of a vertical inventory: a press scrolls one
// supply, holding repeats it. Their owner is the inventory they scroll.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

class VerticalInventory;

// What the two arrows share: a press and each repeat scroll the owner one
// supply their way, letting go tells the owner which arrow was released.
class ScrollInventoryButton : public ERepeatFilmStripButton {
public:
    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;
    void Released() override;

protected:
    enum class EDirection { kUp, kDown };
    ScrollInventoryButton(EDirection direction, VerticalInventory* owner, CPoint16 position, int16_t resourceId,
                          int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer,
                          int32_t firstRepeatDelay, int32_t repeatInterval);

private:
    VerticalInventory* Owner() const;
    void Scroll();

    EDirection mDirection;
};

class ScrollInventoryUpButton : public ScrollInventoryButton {
public:
    ScrollInventoryUpButton(VerticalInventory* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                            int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                            int32_t repeatInterval)
        : ScrollInventoryButton(EDirection::kUp, owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled,
                                layer, firstRepeatDelay, repeatInterval)
    {
    }
};

class ScrollInventoryDownButton : public ScrollInventoryButton {
public:
    ScrollInventoryDownButton(VerticalInventory* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                              int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                              int32_t repeatInterval)
        : ScrollInventoryButton(EDirection::kDown, owner, position, resourceId, cellWidth, cellHeight,
                                hideWhenDisabled, layer, firstRepeatDelay, repeatInterval)
    {
    }
};
