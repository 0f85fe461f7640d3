// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel that holds the groups of supplies of one inventory: it shows one
// group at a time (or all of them) inside a window, lays its supplies out
// one after another and scrolls them supply by supply in small animated
// steps. VerticalInventory lays out downwards and tells its up and down
// buttons whether there is more to see.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EIterator.h"
#include "Foundation/XSortedPtrList.h"
#include "Visual/Base/EDirector.h"

class InventoryGroup;
class InventoryItem;
class InventoryItemSupply;

// Active group values besides a group id.
inline constexpr int16_t kNoActiveGroup = -2;
inline constexpr int16_t kAllGroups = -1;
// Scroll step that moves a whole supply at once.
inline constexpr int16_t kScrollWholeSupply = -1;

// A place in the inventory: a group and a supply of it (both null: none).
struct InventoryCursor {
    ZRBNode* group = nullptr;
    ZRBNode* supply = nullptr;

    bool IsEmpty() const { return group == nullptr; }
};

class Inventory : public EDirector {
public:
    // No active group, an empty cursor, no groups. A scroll step of 0 or
    // below moves a whole supply at once, as -1 does.
    Inventory(EDirector* owner, const CRect16& window, const CRect16& clipArea, int16_t scrollStep,
              int16_t scrollStepDelay, int16_t hideEmptySupplies);
    // Deletes the groups.
    ~Inventory() override;

    // Files the supply into the group of its id (made when missing) and
    // gives it the inventory's clip area. The inventory owns it from then.
    void AddSupply(InventoryItemSupply* supply);
    bool HasGroup(int16_t groupId) const;
    InventoryGroup* FindGroup(int16_t groupId) const;
    // Shows that group (kAllGroups: every group) laid out from the window's
    // top-left, with the first supply in view; kNoActiveGroup hides all.
    void SetActiveGroup(int16_t groupId);
    // Lays the active groups out again so that the supply's top-left is at
    // the window's; with the flag, only when the supply is not wholly in
    // the window. Nothing for a supply that is not shown.
    void ScrollToSupply(InventoryItemSupply* supply, int16_t onlyIfOutside);
    // groupId kAllGroups: every group in id order until the visitor stops.
    void ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags, int16_t groupId);
    void ForEachSupply(EIterator<InventoryItemSupply*>& iterator, int16_t groupId);
    // The active group's extent (from the first group's to the last one's
    // with all groups active); an empty rect without an active group.
    CRect16 GetActiveExtent() const;
    void DeactivateAll();
    void LayOutActive(CPoint16 origin);

    // The walks of the scrolling, on a cursor: the next (previous) supply in
    // id and key order, or null. With all groups active they cross from
    // group to group; with one group active they stay in it. Hidden
    // supplies are passed over when the inventory hides empty supplies.
    InventoryItemSupply* NextSupply(InventoryCursor& cursor) const;
    InventoryItemSupply* PreviousSupply(InventoryCursor& cursor) const;
    // One supply back (the one before the first in view comes in) or
    // forward (the first in view leaves).
    void ScrollBack();
    void ScrollForward();
    // Moves the active groups by length pixels along the axis in steps.
    void ScrollSteps(int16_t length);

    // A supply of an active group that hides empty supplies was hidden or
    // shown again: the groups are laid out anew so that what is in the
    // window stays where it is.
    void Command(int16_t code, intptr_t parameter) override;

    // Hooks for the concrete panel.
    virtual void Scrolled(int16_t delta);
    virtual void ActiveGroupChanging(int16_t oldGroupId);
    virtual void ActiveGroupChanged(int16_t newGroupId);
    virtual void LayoutChanged();
    virtual void UpdateScrolling() = 0;
    virtual bool IsHorizontal() const = 0;
    // Every group is deactivated, then deleted.
    virtual void Clear();

    int16_t GetActiveGroup() const { return mActiveGroup; }
    const InventoryCursor& GetCursor() const { return mCursor; }
    // The supply at the cursor: the first one in view.
    InventoryItemSupply* GetCursorSupply() const;
    const CRect16& GetWindow() const { return mWindow; }
    const CRect16& GetClipArea() const { return mClipArea; }
    int16_t GetScrollStep() const { return mScrollStep; }
    int16_t GetScrollStepDelay() const { return mScrollStepDelay; }
    bool HidesEmptySupplies() const { return mHideEmptySupplies != 0; }
    const XSortedPtrList<InventoryGroup*>& Groups() const { return mGroups; }

private:
    ZRBNode* FindGroupNode(int16_t groupId) const;
    // The cursor of this very supply, or an empty one.
    InventoryCursor CursorOf(const InventoryItemSupply* supply) const;
    // Whether the walks stop at this supply.
    bool Counts(const InventoryItemSupply* supply) const;
    // Every group the walks and moves concern: the active one, or all.
    bool IsInView(const InventoryGroup* group) const;
    void MoveActiveBy(CPoint16 delta);

    int16_t mHideEmptySupplies;
    CRect16 mWindow;
    CRect16 mClipArea;
    int16_t mActiveGroup = kNoActiveGroup;
    int16_t mScrollStep;
    int16_t mScrollStepDelay;
    InventoryCursor mCursor;
    XSortedPtrList<InventoryGroup*> mGroups;
};

class VerticalInventory : public Inventory {
public:
    using Inventory::Inventory;

    bool CanScrollUp() const { return mCanScrollUp != 0; }
    bool CanScrollDown() const { return mCanScrollDown != 0; }
    // ScrollBack / ScrollForward while there is more to see that way.
    void ScrollUp();
    void ScrollDown();

    void UpdateScrolling() override;
    bool IsHorizontal() const override { return false; }
    // The scroll buttons were let go.
    virtual void UpScrollReleased();
    virtual void DownScrollReleased();

private:
    int16_t mCanScrollUp = 0;
    int16_t mCanScrollDown = 0;
};
