#pragma once
// The up and down arrows of a vertical inventory: a press scrolls one
// supply, holding repeats it. Their owner is the inventory they scroll.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

class VerticalInventory;

class ScrollInventoryUpButton : public ERepeatFilmStripButton {
public:
    ScrollInventoryUpButton(VerticalInventory* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                            int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                            int32_t repeatInterval);

    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;
    void Released() override;

private:
    VerticalInventory* Owner() const;
};

class ScrollInventoryDownButton : public ERepeatFilmStripButton {
public:
    ScrollInventoryDownButton(VerticalInventory* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                              int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                              int32_t repeatInterval);

    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;
    void Released() override;

private:
    VerticalInventory* Owner() const;
};
