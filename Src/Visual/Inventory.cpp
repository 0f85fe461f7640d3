// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Inventory.h"

#include <cstdlib>

#include "Engine/Core/CoreCalls.h"
#include "Visual/InventoryGroup.h"
#include "Visual/InventoryItemSupply.h"

namespace {

using GroupList = XSortedPtrList<InventoryGroup*>;
using SupplyList = XSortedPtrList<InventoryItemSupply*>;

InventoryGroup* GroupAt(const ZRBNode* node) { return GroupList::KeyOf(node); }
InventoryItemSupply* SupplyAt(const ZRBNode* node) { return SupplyList::KeyOf(node); }

// The node is taken by value, so stepping leaves the caller's node where it was; past the last
// node the result is null.
template <typename List>
ZRBNode* After(const List& list, ZRBNode* node)
{
    list.GetNext(node);
    return node;
}

template <typename List>
ZRBNode* Before(const List& list, ZRBNode* node)
{
    list.GetPrev(node);
    return node;
}

// Coord(horizontal) picks the coordinate along the scroll axis, so the same layout and scroll code
// serves both directions; the other coordinate stays 0.
CPoint16 AlongAxis(bool horizontal, int16_t distance)
{
    CPoint16 delta(0, 0);
    delta.Coord(horizontal) = distance;
    return delta;
}

} // namespace

Inventory::Inventory(EDirector* owner, const CRect16& window, const CRect16& clipArea, int16_t scrollStep,
                     int16_t scrollStepDelay, int16_t hideEmptySupplies)
    : EDirector(owner), mHideEmptySupplies(hideEmptySupplies ? 1 : 0), mWindow(window), mClipArea(clipArea),
      mScrollStep(scrollStep), mScrollStepDelay(scrollStepDelay)
{
}

// The inventory owns its groups. Each is read from its node before the node goes, then deleted;
// unlike in Clear, nothing is deactivated and no scroll state is updated first.
Inventory::~Inventory()
{
    while (ZRBNode* first = mGroups.First()) {
        InventoryGroup* group = GroupAt(first);
        mGroups.RemoveAt(first);
        delete group;
    }
}

ZRBNode* Inventory::FindGroupNode(int16_t groupId) const
{
    for (ZRBNode* at = mGroups.First(); at;) {
        ZRBNode* here = at;
        if (mGroups.GetNext(at)->GetGroupId() == groupId)
            return here;
    }
    return nullptr;
}

InventoryGroup* Inventory::FindGroup(int16_t groupId) const
{
    ZRBNode* node = FindGroupNode(groupId);
    return node ? GroupAt(node) : nullptr;
}

bool Inventory::HasGroup(int16_t groupId) const { return FindGroupNode(groupId) != nullptr; }

// Files the supply under its group number, making the group at first need with this inventory as
// its owner. A null supply is ignored. The cursor and the layout are not touched by this method
// itself.
void Inventory::AddSupply(InventoryItemSupply* supply)
{
    if (!supply)
        return;
    InventoryGroup* group = FindGroup(supply->GetGroupId());
    if (!group) {
        group = new InventoryGroup(this, supply->GetGroupId(), mHideEmptySupplies);
        mGroups.Add(group);
    }
    supply->SetClipArea(mClipArea);
    group->AddSupply(supply);
}

bool Inventory::IsInView(const InventoryGroup* group) const
{
    return mActiveGroup == kAllGroups || (mActiveGroup != kNoActiveGroup && group->GetGroupId() == mActiveGroup);
}

bool Inventory::Counts(const InventoryItemSupply* supply) const { return !mHideEmptySupplies || supply->IsShown(); }

InventoryCursor Inventory::CursorOf(const InventoryItemSupply* supply) const
{
    InventoryCursor cursor;
    if (!supply)
        return cursor;
    for (ZRBNode* at = mGroups.First(); at;) {
        ZRBNode* here = at;
        if (ZRBNode* node = mGroups.GetNext(at)->FindSupply(supply)) {
            cursor.group = here;
            cursor.supply = node;
            break;
        }
    }
    return cursor;
}

InventoryItemSupply* Inventory::GetCursorSupply() const
{
    return mCursor.supply ? SupplyAt(mCursor.supply) : nullptr;
}

// Switches what the window shows. An unknown group is turned away before the first hook, so hooks
// come in pairs: ActiveGroupChanging gets the old number before the groups change,
// ActiveGroupChanged the new one once layout, cursor and scroll state are done.
void Inventory::SetActiveGroup(int16_t groupId)
{
    if (groupId == mActiveGroup)
        return;
    if (groupId == kNoActiveGroup) {
        ActiveGroupChanging(mActiveGroup);
        DeactivateAll();
        ActiveGroupChanged(groupId);
        return;
    }
    ZRBNode* node = nullptr;
    if (groupId != kAllGroups) {
        node = FindGroupNode(groupId);
        if (!node)
            return; // no such group: what is shown stays
    }
    ActiveGroupChanging(mActiveGroup);
    if (groupId == kAllGroups) {
        for (ZRBNode* at = mGroups.First(); at;)
            mGroups.GetNext(at)->Activate();
    } else {
        InventoryGroup* group = GroupAt(node);
        if (mActiveGroup == kAllGroups) {
            for (ZRBNode* at = mGroups.First(); at;) {
                InventoryGroup* other = mGroups.GetNext(at);
                if (other != group)
                    other->Deactivate();
            }
        } else if (InventoryGroup* previous = FindGroup(mActiveGroup)) {
            previous->Deactivate();
        }
        group->Activate();
    }
    // The number must be stored before LayOutActive, NextSupply and UpdateScrolling run, as they
    // read it to know which groups take part.
    mActiveGroup = groupId;
    LayOutActive(CPoint16(mWindow.left, mWindow.top));
    // The first supply in view: the first one that takes room.
    InventoryCursor cursor;
    if (NextSupply(cursor))
        mCursor = cursor;
    else
        mCursor = InventoryCursor{node ? node : mGroups.First(), nullptr};
    // Without a supply that counts, the cursor falls back to the group's first supply even though
    // that one is not shown; it stays null when the group is empty.
    if (!mCursor.supply && mCursor.group)
        mCursor.supply = GroupAt(mCursor.group)->Supplies().First();
    UpdateScrolling();
    ActiveGroupChanged(groupId);
}

// IsInView reads mActiveGroup, so the groups are deactivated first and the number is reset after
// them. The group hooks are left to SetActiveGroup; a call from Clear goes without them.
void Inventory::DeactivateAll()
{
    if (mActiveGroup == kNoActiveGroup)
        return;
    for (ZRBNode* at = mGroups.First(); at;) {
        InventoryGroup* group = mGroups.GetNext(at);
        if (IsInView(group))
            group->Deactivate();
    }
    mActiveGroup = kNoActiveGroup;
    mCursor = InventoryCursor{};
    UpdateScrolling();
}

void Inventory::Clear()
{
    DeactivateAll();
    while (ZRBNode* first = mGroups.First()) {
        InventoryGroup* group = GroupAt(first);
        mGroups.RemoveAt(first);
        delete group;
    }
    // The cursor holds nodes that went with their groups. DeactivateAll returns early when no
    // group is active, so the cursor is emptied here for that case too.
    mCursor = InventoryCursor{};
}

CRect16 Inventory::GetActiveExtent() const
{
    const bool horizontal = IsHorizontal();
    if (mActiveGroup == kAllGroups) {
        if (mGroups.IsEmpty())
            return CRect16();
        const CRect16 first = GroupAt(mGroups.First())->GetExtent(horizontal);
        const CRect16 last = GroupAt(mGroups.Last())->GetExtent(horizontal);
        // The rect from the first group's start to the last group's end covers those between,
        // because LayOutActive puts the groups end to end.
        return CRect16(first.Corner(false), last.Corner(true));
    }
    InventoryGroup* group = FindGroup(mActiveGroup);
    return group ? group->GetExtent(horizontal) : CRect16();
}

void Inventory::LayOutActive(CPoint16 origin)
{
    const bool horizontal = IsHorizontal();
    if (mActiveGroup == kAllGroups) {
        CPoint16 point = origin;
        for (ZRBNode* at = mGroups.First(); at;) {
            InventoryGroup* group = mGroups.GetNext(at);
            group->LayOut(point, horizontal);
            // The extent is read after LayOut, as it tells where the next group starts: a group
            // that runs from 10 to 70 puts the next one at 70.
            point.Coord(horizontal) = group->GetExtent(horizontal).Corner(true).Coord(horizontal);
        }
        return;
    }
    if (InventoryGroup* group = FindGroup(mActiveGroup))
        group->LayOut(origin, horizontal);
}

// Advances the cursor to the next supply that counts; an empty cursor starts at the first one. The
// cursor is written at each supply looked at, even one that does not count, so it may have moved
// when the answer is null. Callers pass a copy and keep it only on success.
InventoryItemSupply* Inventory::NextSupply(InventoryCursor& cursor) const
{
    // One group active: the walk stays in it (the others are not shown).
    const bool crossGroups = mActiveGroup == kAllGroups || mActiveGroup == kNoActiveGroup;
    ZRBNode* group = cursor.group;
    ZRBNode* supply = nullptr;
    if (!group) {
        group = crossGroups ? mGroups.First() : FindGroupNode(mActiveGroup);
        if (!group)
            return nullptr;
        supply = GroupAt(group)->Supplies().First();
    } else if (cursor.supply) {
        // A cursor with a group but no supply skips this and leaves supply null, so the walk goes
        // on with the group after it.
        supply = After(GroupAt(group)->Supplies(), cursor.supply);
    }
    for (;;) {
        while (!supply) {
            ZRBNode* next = crossGroups ? After(mGroups, group) : nullptr;
            if (!next)
                return nullptr;
            group = next;
            supply = GroupAt(group)->Supplies().First();
        }
        cursor.group = group;
        cursor.supply = supply;
        InventoryItemSupply* candidate = SupplyAt(supply);
        if (Counts(candidate))
            return candidate;
        supply = After(GroupAt(group)->Supplies(), supply);
    }
}

InventoryItemSupply* Inventory::PreviousSupply(InventoryCursor& cursor) const
{
    const bool crossGroups = mActiveGroup == kAllGroups || mActiveGroup == kNoActiveGroup;
    ZRBNode* group = cursor.group;
    ZRBNode* supply = nullptr;
    if (!group) {
        group = crossGroups ? mGroups.Last() : FindGroupNode(mActiveGroup);
        if (!group)
            return nullptr;
        supply = GroupAt(group)->Supplies().Last();
    } else if (cursor.supply) {
        supply = Before(GroupAt(group)->Supplies(), cursor.supply);
    }
    for (;;) {
        while (!supply) {
            ZRBNode* previous = crossGroups ? Before(mGroups, group) : nullptr;
            if (!previous)
                return nullptr;
            group = previous;
            supply = GroupAt(group)->Supplies().Last();
        }
        cursor.group = group;
        cursor.supply = supply;
        InventoryItemSupply* candidate = SupplyAt(supply);
        if (Counts(candidate))
            return candidate;
        supply = Before(GroupAt(group)->Supplies(), supply);
    }
}

// Moves the content forward by the extent of the previous supply that counts, which brings that
// supply to where the cursor's one stood. The cursor itself changes after the steps, so Scrolled
// still sees the old one.
void Inventory::ScrollBack()
{
    if (mActiveGroup == kNoActiveGroup || mCursor.IsEmpty())
        return;
    InventoryCursor cursor = mCursor;
    InventoryItemSupply* previous = PreviousSupply(cursor);
    if (!previous)
        return;
    const EWeakRef<Inventory> self(this);
    ScrollSteps(previous->GetExtent(IsHorizontal()));
    // The steps' ticks may have deleted the inventory.
    if (self.Get())
        mCursor = cursor;
}

void Inventory::ScrollForward()
{
    InventoryItemSupply* leaving = GetCursorSupply();
    if (mActiveGroup == kNoActiveGroup || !leaving)
        return;
    InventoryCursor cursor = mCursor;
    if (!NextSupply(cursor))
        return;
    const EWeakRef<Inventory> self(this);
    // The distance is the extent of the supply that leaves, not of the one that arrives: with 30
    // leaving, the content moves by -30 and the next supply starts where the old one stood.
    ScrollSteps(static_cast<int16_t>(-leaving->GetExtent(IsHorizontal())));
    if (self.Get())
        mCursor = cursor;
}

void Inventory::MoveActiveBy(CPoint16 delta)
{
    for (ZRBNode* at = mGroups.First(); at;) {
        InventoryGroup* group = mGroups.GetNext(at);
        if (IsInView(group))
            group->MoveBy(delta);
    }
}

// Covers the length in steps of mScrollStep and a shorter last one: length -25 with step 10 gives
// -10, -10 and -5, and Scrolled gets each signed distance.
void Inventory::ScrollSteps(int16_t length)
{
    if (length == 0)
        return;
    const bool horizontal = IsHorizontal();
    const uint32_t delay = mScrollStepDelay > 0 ? static_cast<uint32_t>(mScrollStepDelay) : 0;
    // The waits run ticks that may delete the inventory: a step asks for
    // it first, and the steps end once it is gone.
    const EWeakRef<Inventory> self(this);
    auto step = [&](int distance) {
        if (!self.Get())
            return;
        const auto d = static_cast<int16_t>(distance);
        MoveActiveBy(AlongAxis(horizontal, d));
        UpdateScrolling();
        Scrolled(d);
        Wait(delay);
    };
    // A step of 0 (or any other value that is not a length) moves the whole
    // way at once, as the whole-supply step does.
    if (mScrollStep <= 0) {
        step(length);
        return;
    }
    const int sign = length < 0 ? -1 : 1;
    const int magnitude = std::abs(static_cast<int>(length));
    const int steps = magnitude / mScrollStep;
    const int rest = magnitude % mScrollStep;
    // The check comes before mScrollStep is read, since the wait in the step before may have ended
    // this object.
    for (int i = 0; i < steps && self.Get(); ++i)
        step(sign * mScrollStep);
    if (rest && self.Get())
        step(sign * rest);
}

// Keeps the view steady when a supply empties or is refilled. Along the scroll axis, s is the
// supply's place and w the window's start: a supply before the window shifts the content's origin,
// one exactly at its start moves the cursor, and one after it needs neither. Other codes go on to
// EDirector.
void Inventory::Command(int16_t code, intptr_t parameter)
{
    if (code != kCmdSupplyEmptied && code != kCmdSupplyRefilled) {
        EDirector::Command(code, parameter);
        return;
    }
    auto* supply = reinterpret_cast<InventoryItemSupply*>(parameter);
    if (!supply || mActiveGroup == kNoActiveGroup)
        return;
    const bool horizontal = IsHorizontal();
    const int16_t length = supply->GetExtent(horizontal);
    CPoint16 origin = GetActiveExtent().Corner(false);
    int16_t& p = origin.Coord(horizontal);
    const int16_t s = supply->GetCorner().Coord(horizontal);
    const int16_t w = CPoint16(mWindow.left, mWindow.top).Coord(horizontal);
    if (code == kCmdSupplyEmptied) {
        if (s < w) {
            // With the content starting at -50 and a supply of 20 gone before the window, the
            // origin becomes -30, so the supplies in view keep their place.
            p = static_cast<int16_t>(p + length); // the content before the window shrank
        } else if (s == w) {
            // The first supply in view went: the next one takes its place,
            // or, at the end, the one before it comes into view.
            InventoryCursor cursor = CursorOf(supply);
            if (NextSupply(cursor)) {
                mCursor = cursor;
            } else {
                // The failed NextSupply may have moved the cursor, so it is looked up again before
                // walking back.
                cursor = CursorOf(supply);
                if (InventoryItemSupply* previous = PreviousSupply(cursor)) {
                    mCursor = cursor;
                    // With the window at 0, a previous supply from -20 to 0 moves the origin on by
                    // 20 and so comes to start at 0.
                    p = static_cast<int16_t>(p + previous->GetExtent(horizontal));
                } else {
                    p = w;
                }
            }
        }
    } else {
        if (s < w) {
            p = static_cast<int16_t>(p - length);
        } else if (s == w) {
            InventoryCursor cursor = CursorOf(supply);
            if (!cursor.IsEmpty())
                mCursor = cursor;
        }
    }
    LayOutActive(origin);
    UpdateScrolling();
    LayoutChanged();
}

void Inventory::ScrollToSupply(InventoryItemSupply* supply, int16_t onlyIfOutside)
{
    if (!supply || mActiveGroup == kNoActiveGroup || !Counts(supply))
        return;
    const InventoryCursor cursor = CursorOf(supply);
    if (cursor.IsEmpty() || !IsInView(GroupAt(cursor.group)))
        return; // not in the window's groups: nothing to bring into view
    if (onlyIfOutside && mWindow.Contains(supply->GetRect()))
        return;
    const CPoint16 extentStart = GetActiveExtent().Corner(false);
    // The supply's distance from the content's start is taken off the window's start. With the
    // window at 10, the content at -30 and the supply at 50, the origin is 10 - 80 = -70, and the
    // supply lands at -70 + 80 = 10.
    LayOutActive(CPoint16(mWindow.left, mWindow.top) - (supply->GetCorner() - extentStart));
    mCursor = cursor;
    UpdateScrolling();
    LayoutChanged();
}

// A stop asked for by the iterator is checked here between groups; a group number that is not in
// the list visits nothing.
void Inventory::ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags, int16_t groupId)
{
    if (groupId != kAllGroups) {
        if (InventoryGroup* group = FindGroup(groupId))
            group->ForEachItem(iterator, flags);
        return;
    }
    for (ZRBNode* at = mGroups.First(); at && !iterator.IsStopped();)
        mGroups.GetNext(at)->ForEachItem(iterator, flags);
}

void Inventory::ForEachSupply(EIterator<InventoryItemSupply*>& iterator, int16_t groupId)
{
    if (groupId != kAllGroups) {
        if (InventoryGroup* group = FindGroup(groupId))
            group->ForEachSupply(iterator);
        return;
    }
    for (ZRBNode* at = mGroups.First(); at && !iterator.IsStopped();)
        mGroups.GetNext(at)->ForEachSupply(iterator);
}

void Inventory::Scrolled(int16_t) {}
void Inventory::ActiveGroupChanging(int16_t) {}
void Inventory::ActiveGroupChanged(int16_t) {}
void Inventory::LayoutChanged() {}

// ---------------------------------------------------------------------------

void VerticalInventory::UpdateScrolling()
{
    if (GetActiveGroup() == kNoActiveGroup) {
        mCanScrollUp = mCanScrollDown = 0;
        return;
    }
    // Content from -20 to 90 in a window from 0 to 100 can scroll up but not down. Content that
    // exactly fills the window sets neither flag.
    const CRect16 extent = GetActiveExtent();
    const CRect16& window = GetWindow();
    mCanScrollUp = extent.top < window.top ? 1 : 0;
    mCanScrollDown = window.bottom < extent.bottom ? 1 : 0;
}

void VerticalInventory::ScrollUp()
{
    if (mCanScrollUp)
        ScrollBack();
}

void VerticalInventory::ScrollDown()
{
    if (mCanScrollDown)
        ScrollForward();
}

void VerticalInventory::UpScrollReleased() {}
void VerticalInventory::DownScrollReleased() {}
