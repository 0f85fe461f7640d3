// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The category button of an inventory: pressing it shows that group. It
// stays down while its group is shown (its radio group puts it up when
// another is chosen).
#include <cstdint>

#include "Visual/EFilmStripButton.h"

class Inventory;

class SelectActiveGroupButton : public EFilmStripUpDownButton {
public:
    SelectActiveGroupButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                            int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int16_t hitMask,
                            int16_t clickSound, Inventory* inventory, int16_t groupId);

    // The inventory shows the group; clicks and keys made meanwhile are
    // dropped, so they are not replayed on the new group.
    void Execute(int16_t modifiers) override;

    Inventory* GetInventory() const { return mInventory; }
    int16_t GetGroupId() const { return mGroupId; }

private:
    Inventory* mInventory;
    int16_t mGroupId;
};
