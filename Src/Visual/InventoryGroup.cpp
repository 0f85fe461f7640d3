// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/InventoryGroup.h"

#include "Visual/InventoryItemSupply.h"

// Keeps one group's supplies as a single row that is shown, placed, moved and walked together.
// LayOut gives the supplies their positions, and GetExtent reads the row's size back from the
// first and last of them, so its result depends on an earlier layout. Activate and Deactivate
// switch the whole row, while Command hides or shows a single pile of an active group and then
// passes the news on. The group owns its supplies and deletes them with itself.
InventoryGroup::InventoryGroup(EDirector* owner, int16_t groupId, int16_t hideEmptySupplies)
    : EDirector(owner), mGroupId(groupId), mHideEmptySupplies(hideEmptySupplies ? 1 : 0)
{
}

InventoryGroup::~InventoryGroup()
{
    // Each node leaves the list before its supply is deleted, so the list never holds a dangling
    // pointer.
    while (ZRBNode* first = mSupplies.First()) {
        InventoryItemSupply* supply = XSortedPtrList<InventoryItemSupply*>::KeyOf(first);
        mSupplies.RemoveAt(first);
        delete supply;
    }
}

void InventoryGroup::AddSupply(InventoryItemSupply* supply)
{
    if (!supply)
        return;
    mSupplies.Add(supply);
    supply->SetOwner(this);
}

ZRBNode* InventoryGroup::FindSupply(const InventoryItemSupply* supply) const
{
    for (ZRBNode* at = mSupplies.First(); at;) {
        // GetNext returns the supply at the position and moves the position on, so the node is
        // kept beforehand.
        ZRBNode* here = at;
        if (mSupplies.GetNext(at) == supply)
            return here;
    }
    return nullptr;
}

void InventoryGroup::Activate()
{
    if (mActive)
        return;
    mActive = 1;
    for (ZRBNode* at = mSupplies.First(); at;) {
        InventoryItemSupply* supply = mSupplies.GetNext(at);
        if (!supply->IsEmpty())
            supply->ShowInGroup();
    }
}

void InventoryGroup::Deactivate()
{
    if (!mActive)
        return;
    for (ZRBNode* at = mSupplies.First(); at;)
        mSupplies.GetNext(at)->HideInGroup();
    mActive = 0;
}

void InventoryGroup::LayOut(CPoint16 origin, bool horizontal)
{
    CPoint16 point = origin;
    for (ZRBNode* at = mSupplies.First(); at;) {
        InventoryItemSupply* supply = mSupplies.GetNext(at);
        // A hidden supply is placed too, at the point where the next one starts. With origin y 20
        // and heights 30, 40 (hidden) and 30, the tops become 20, 50 and 50.
        supply->MoveTo(point);
        if (!mHideEmptySupplies || supply->IsShown())
            point.Coord(horizontal) = static_cast<int16_t>(point.Coord(horizontal) + supply->GetExtent(horizontal));
    }
}

CRect16 InventoryGroup::GetExtent(bool horizontal) const
{
    ZRBNode* first = mSupplies.First();
    ZRBNode* last = mSupplies.Last();
    if (!first)
        return CRect16();
    const InventoryItemSupply* head = XSortedPtrList<InventoryItemSupply*>::KeyOf(first);
    const InventoryItemSupply* tail = XSortedPtrList<InventoryItemSupply*>::KeyOf(last);
    CRect16 extent(head->GetCorner(), tail->GetRect().Corner(true));
    // A hidden last supply sits at the row's end: with top 50 and height 40 its bottom is 90, and
    // taking off 40 gives the visible end, 50.
    if (mHideEmptySupplies && !tail->IsShown()) {
        int16_t& end = horizontal ? extent.right : extent.bottom;
        end = static_cast<int16_t>(end - tail->GetExtent(horizontal));
    }
    return extent;
}

void InventoryGroup::MoveBy(CPoint16 delta)
{
    for (ZRBNode* at = mSupplies.First(); at;)
        mSupplies.GetNext(at)->MoveBy(delta);
}

void InventoryGroup::ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags)
{
    for (ZRBNode* at = mSupplies.First(); at && !iterator.IsStopped();)
        mSupplies.GetNext(at)->ForEachItem(iterator, flags);
}

void InventoryGroup::ForEachSupply(EIterator<InventoryItemSupply*>& iterator)
{
    for (ZRBNode* at = mSupplies.First(); at && !iterator.IsStopped();)
        iterator.Visit(mSupplies.GetNext(at));
}

void InventoryGroup::Command(int16_t code, intptr_t parameter)
{
    if (code != kCmdSupplyEmptied && code != kCmdSupplyRefilled) {
        EDirector::Command(code, parameter);
        return;
    }
    if (!mActive || !mHideEmptySupplies)
        return;
    auto* supply = reinterpret_cast<InventoryItemSupply*>(parameter);
    // The supply changes before the command goes on, because a new layout by the owner depends on
    // which supplies are shown.
    if (code == kCmdSupplyEmptied)
        supply->HideInGroup();
    else
        supply->ShowInGroup();
    EDirector::Command(code, parameter);
}
