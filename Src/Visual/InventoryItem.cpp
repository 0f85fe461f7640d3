// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/InventoryItem.h"

#include "Visual/EAnimation.h"
#include "Visual/InventoryItemSupply.h"

// Wraps one floater and links it to the supply that owns the item. Taking and returning run
// through that supply, which keeps the count and the list of taken items; the flag here only
// records on which side the item is. The floater calls do nothing once the floater has been given
// up.
InventoryItem::InventoryItem(EAnimation* floater) : EDirector(nullptr), mFloater(floater)
{
    if (mFloater)
        mFloater->SetOwner(this);
}

InventoryItem::~InventoryItem() { delete mFloater; }

InventoryItemSupply* InventoryItem::GetSupply() const
{
    // Only a supply ever becomes an item's owner.
    return static_cast<InventoryItemSupply*>(GetOwner());
}

void InventoryItem::TakeFromSupply()
{
    InventoryItemSupply* supply = GetSupply();
    if (mTaken || !supply)
        return;
    if (supply->TakeTopItem(this))
        mTaken = 1;
}

void InventoryItem::ReturnToSupply()
{
    InventoryItemSupply* supply = GetSupply();
    if (!supply)
        return;
    if (mTaken) {
        // Cleared before the call, because ReturnItem deletes this item; no member may be touched
        // afterwards.
        mTaken = 0;
        supply->ReturnItem(this);
    } else if (supply->GetTopItem() == this) {
        supply->RecreateTopItem();
    }
}

EAnimation* InventoryItem::DetachFloater()
{
    EAnimation* floater = mFloater;
    if (floater)
        floater->SetOwner(nullptr);
    // Cleared before the return, since the destructor would otherwise delete the floater; the
    // local copy outlives the item.
    mFloater = nullptr;
    ReturnToSupply();
    return floater;
}

void InventoryItem::PlaceOnSupply()
{
    InventoryItemSupply* supply = GetSupply();
    if (!mTaken && supply && supply->GetTopItem() == this)
        supply->PlaceTopItem();
}

void InventoryItem::MoveFloaterBy(CPoint16 delta)
{
    if (mFloater)
        mFloater->MoveBy(delta);
}

void InventoryItem::ShowFloater()
{
    if (mFloater)
        mFloater->Show(kShowPlain);
}

void InventoryItem::HideFloater()
{
    if (mFloater)
        mFloater->Hide(kShowPlain);
}

void InventoryItem::SetFloaterBounds(const CRect16& rect)
{
    if (mFloater)
        mFloater->SetBounds(rect);
}
