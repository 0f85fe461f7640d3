// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An ordered set of inventory supplies that is shown and laid out together:
// one category of the parts bin. Supplies are kept in the order of their
// keys and laid out one after another. A group that hides empty supplies
// takes an emptied pile out of the row and puts a refilled one back.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EIterator.h"
#include "Foundation/XSortedPtrList.h"
#include "Visual/Base/EDirector.h"

class InventoryItem;
class InventoryItemSupply;

class InventoryGroup : public EDirector {
public:
    // Inactive and empty.
    InventoryGroup(EDirector* owner, int16_t groupId, int16_t hideEmptySupplies);
    // Deletes the supplies.
    ~InventoryGroup() override;

    // Inserted in key order; the group becomes the supply's owner.
    void AddSupply(InventoryItemSupply* supply);
    // Every supply that is not empty is shown.
    void Activate();
    // Every supply is hidden.
    void Deactivate();
    // Places the supplies one after another from the origin, along x when
    // the flag is set, else along y. A hidden supply of a group that hides
    // empty supplies takes no room.
    void LayOut(CPoint16 origin, bool horizontal);
    // From the first supply's top-left to the last one's bottom-right,
    // without the room of a hidden last supply when empty ones are hidden.
    CRect16 GetExtent(bool horizontal) const;
    void MoveBy(CPoint16 delta);
    void ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags);
    void ForEachSupply(EIterator<InventoryItemSupply*>& iterator);

    bool IsLess(const InventoryGroup* other) const { return mGroupId < other->mGroupId; }
    bool IsEqual(const InventoryGroup* other) const { return mGroupId == other->mGroupId; }

    // An active group that hides empty supplies hides an emptied supply and
    // shows a refilled one, then passes the command on; any other group
    // keeps both commands to itself. Other commands go to the owner.
    void Command(int16_t code, intptr_t parameter) override;

    int16_t GetGroupId() const { return mGroupId; }
    bool HidesEmptySupplies() const { return mHideEmptySupplies != 0; }
    bool IsActive() const { return mActive != 0; }
    bool IsEmpty() const { return mSupplies.IsEmpty(); }
    int32_t GetCount() const { return mSupplies.GetCount(); }
    const XSortedPtrList<InventoryItemSupply*>& Supplies() const { return mSupplies; }
    // The place of this very supply in the list (not merely one of an equal
    // key), or null.
    ZRBNode* FindSupply(const InventoryItemSupply* supply) const;

private:
    int16_t mGroupId;
    int16_t mHideEmptySupplies;
    int16_t mActive = 0;
    XSortedPtrList<InventoryItemSupply*> mSupplies;
};
