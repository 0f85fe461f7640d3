// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One thing that can leave an inventory pile: it wraps the picture the user
// drags (the floater) and owns it. While it lies on the pile it is its
// supply's top item; once taken it waits in the supply's taken list until
// it is given back, which deletes it and restores the count.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EDirector.h"

class EAnimation;
class InventoryItemSupply;

class InventoryItem : public EDirector {
public:
    // The item becomes the floater's owner. Its own owner, the supply, is
    // set when a supply takes it.
    explicit InventoryItem(EAnimation* floater);
    // Deletes the floater (when it still has one).
    ~InventoryItem() override;

    // The owning supply, or null.
    InventoryItemSupply* GetSupply() const;

    // When not taken yet: the supply hands it out and it is marked taken.
    void TakeFromSupply();
    // A taken item goes back into its supply, which deletes it; the top item
    // of the pile, never taken, makes the supply build a fresh top item in
    // its place (this one is deleted as well). Either way the item is gone
    // afterwards, unless it has no supply.
    void ReturnToSupply();
    // Gives up the floater (left without an owner) to the caller, then
    // returns the item as ReturnToSupply does.
    EAnimation* DetachFloater();
    // An item still on the pile is put back in its place there.
    void PlaceOnSupply();

    void MoveFloaterBy(CPoint16 delta);
    void ShowFloater();
    void HideFloater();
    void SetFloaterBounds(const CRect16& rect);

    EAnimation* GetFloater() const { return mFloater; }
    bool IsTaken() const { return mTaken != 0; }

private:
    friend class InventoryItemSupply;

    int16_t mTaken = 0;
    EAnimation* mFloater;
};
