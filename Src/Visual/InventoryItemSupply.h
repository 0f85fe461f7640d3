// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A pile of one kind of thing in an inventory: how many are left (or no
// limit), the draggable item lying on top, the items taken from it and not
// yet returned, and a counter that shows the quantity left. Concrete piles
// (circuit parts, floaters) say how an item is made (CreateItem).
//
// A supply tells its owner (its group) when it runs empty and when it is
// refilled, with itself as the command's parameter.
#include <cstdint>
#include <string>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EIterator.h"
#include "Foundation/XSortedPtrList.h"
#include "Visual/Base/EDirector.h"

class EGraphicText;
class InventoryItem;

inline constexpr int16_t kCmdSupplyEmptied = 103;
inline constexpr int16_t kCmdSupplyRefilled = 104;

// Quantity of a supply that never runs out.
inline constexpr int16_t kUnlimitedQuantity = -1;

// Which items ForEachItem visits.
inline constexpr int16_t kVisitTopItem = 1;
inline constexpr int16_t kVisitTakenItems = 2;

class InventoryItemSupply : public EDirector {
public:
    // The quantity left, drawn in a font over a picture placed by the
    // supply's rectangle. The text exists only while the counter can be
    // seen: its supply is shown and it lies in (or touches no edge of) the
    // supply's clip area.
    class QuantityRemainingCounter : public EDirector {
    public:
        QuantityRemainingCounter(InventoryItemSupply* supply, int16_t displayLimit, int16_t layer, int16_t fontId,
                                 int16_t picture, uint16_t alignment, int16_t textColour, CPoint16 defaultOffset,
                                 CPoint16 margins);
        ~QuantityRemainingCounter() override;

        // The picture's size, placed in the supply's rectangle by the
        // alignment (or the default offset on an axis without a flag).
        CRect16 GetRect() const;
        // Makes or removes the text as the counter can or cannot be seen.
        void Update();
        // The text shows the supply's quantity again.
        void UpdateText();
        void MoveBy(CPoint16 delta);
        // The supply's clip area changed.
        void Reposition();

        // What a counter shows for a quantity: the infinity sign (0xB0) for
        // no limit, the ellipsis (0xC9) above the display limit, else the
        // number.
        static std::string Label(int16_t quantity, int16_t displayLimit);

        EGraphicText* GetText() const { return mText; }
        int16_t GetDisplayLimit() const { return mDisplayLimit; }

    private:
        InventoryItemSupply* Supply() const { return static_cast<InventoryItemSupply*>(GetOwner()); }
        void CreateText();
        void DeleteText();

        EGraphicText* mText = nullptr;
        int16_t mDisplayLimit;
        int16_t mLayer;
        int16_t mFontId;
        int16_t mTextColour;
        int16_t mPicture;
        CPoint16 mMargins;
        uint16_t mAlignment;
        CPoint16 mDefaultOffset;
    };

    // Not shown, no owner yet (the group that takes it becomes the owner),
    // no counter and no top item. The rectangle has the given size and lies
    // off screen until the supply is laid out.
    InventoryItemSupply(int16_t groupId, int16_t orderKey, int16_t width, int16_t height, uint16_t itemAlignment,
                        int16_t quantity);
    // Every taken item comes back (and is deleted), then the top item and
    // the counter go. The owner hears nothing of it.
    ~InventoryItemSupply() override;

    // Builds the item that lies on the pile, at the given corner (the
    // rectangle's top-left); null when none can be made.
    virtual InventoryItem* CreateItem(CPoint16 corner) = 0;
    // The supplies of a group are kept in the order of their keys.
    virtual bool IsLess(const InventoryItemSupply* other) const;
    virtual bool IsEqual(const InventoryItemSupply* other) const;

    // Quantity.
    bool IsUnlimited() const { return mQuantity == kUnlimitedQuantity; }
    bool IsEmpty() const { return !IsUnlimited() && mQuantity <= 0; }
    int16_t GetQuantity() const { return mQuantity; }
    // One fewer (nothing without a limit); running empty tells the owner.
    void Decrement();
    // One more (nothing without a limit); a refill tells the owner.
    void Increment();
    // A counter that is out of date shows the quantity again.
    void UpdateCounter();

    // Items.
    // A fresh top item when there is none and the pile is not empty.
    void EnsureTopItem();
    // The top item gets the clip area as bounds, is aligned in the
    // rectangle, and is shown when the supply is shown and fits.
    void PlaceTopItem();
    // Hands the top item out: it moves to the taken list, the count drops
    // and a fresh item lies on the pile unless it ran empty. False (nothing
    // done) for an item that is not the top item.
    bool TakeTopItem(InventoryItem* item);
    // Counts an item made elsewhere (a part read from a lab) as taken from
    // this pile; the supply becomes its owner.
    void TakeItem(InventoryItem* item);
    // A taken item comes back: it is deleted and the count restored. An
    // item the pile did not hand out is left alone.
    void ReturnItem(InventoryItem* item);
    void ReturnAllTaken();
    void RecreateTopItem();
    // The item becomes the top item (the old one is deleted); placed on the
    // pile when the flag is set.
    void SetTopItem(InventoryItem* item, int16_t place);
    // Flags kVisitTopItem and kVisitTakenItems; ends when the visitor stops.
    void ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags);

    // Showing and moving.
    void ShowInGroup();
    void HideInGroup();
    void ShowOrHideTopItem();
    void MoveTo(CPoint16 point);
    void MoveBy(CPoint16 delta);
    void SetClipArea(const CRect16& rect);
    void SetWidth(int16_t width);
    void SetHeight(int16_t height);
    CPoint16 GetCorner() const { return CPoint16(mRect.left, mRect.top); }
    int16_t GetWidth() const { return mRect.Width(); }
    int16_t GetHeight() const { return mRect.Height(); }
    // The width when the flag is true, the height when false.
    int16_t GetExtent(bool horizontal) const { return mRect.Extent(horizontal); }
    const CRect16& GetRect() const { return mRect; }
    const CRect16& GetClipArea() const { return mClipArea; }
    // The clip area is the whole screen, or the rectangle lies inside it,
    // or lies inside it from top to bottom and the top item's picture
    // lies inside it.
    bool Fits() const;
    // Replaces the counter.
    void CreateCounter(int16_t displayLimit, int16_t layer, int16_t fontId, int16_t picture, uint16_t alignment,
                       int16_t textColour, CPoint16 defaultOffset, CPoint16 margins);

    bool IsShown() const { return mShown != 0; }
    int16_t GetGroupId() const { return mGroupId; }
    int16_t GetOrderKey() const { return mOrderKey; }
    uint16_t GetItemAlignment() const { return mItemAlignment; }
    InventoryItem* GetTopItem() const { return mTopItem; }
    QuantityRemainingCounter* GetCounter() const { return mCounter; }
    int32_t GetTakenCount() const { return mTaken.GetCount(); }
    bool HasTaken(const InventoryItem* item) const;

private:
    int16_t mShown = 0;
    int16_t mCounterOutOfDate = 0;
    int16_t mGroupId;
    int16_t mOrderKey;
    int16_t mQuantity;
    // Items counted as taken while the pile was already empty (more parts
    // in a lab than the pile holds); returning them pays these back first,
    // so the count never falls below 0 (which would read as no limit) and
    // ends where it started once everything is back.
    int16_t mOverdrawn = 0;
    QuantityRemainingCounter* mCounter = nullptr;
    CRect16 mRect;
    uint16_t mItemAlignment;
    CRect16 mClipArea = kScreenRect;
    InventoryItem* mTopItem = nullptr;
    XSortedByPtrList<InventoryItem*> mTaken;
};
