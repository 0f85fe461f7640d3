// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/InventoryItemSupply.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Visual/EAnimation.h"
#include "Visual/EGraphicText.h"
#include "Visual/EVisualItem.h"
#include "Visual/InventoryItem.h"


namespace {

// The counter's text: right-aligned in the box (text alignment flag).
constexpr uint8_t kTextAlignRight = 0x02;
// Let the text box choose the gap between lines.
constexpr int16_t kDefaultLineGap = -1;

// InventoryGroup::Command casts this value back to the supply, so it must be the address of a
// living one.
intptr_t AsParameter(InventoryItemSupply* supply) { return reinterpret_cast<intptr_t>(supply); }

} // namespace

// ---------------------------------------------------------------------------
// The counter

using Counter = InventoryItemSupply::QuantityRemainingCounter;

Counter::QuantityRemainingCounter(InventoryItemSupply* supply, int16_t displayLimit, int16_t layer, int16_t fontId,
                                  int16_t picture, uint16_t alignment, int16_t textColour, CPoint16 defaultOffset,
                                  CPoint16 margins)
    : EDirector(supply), mDisplayLimit(displayLimit), mLayer(layer), mFontId(fontId), mTextColour(textColour),
      mPicture(picture), mMargins(margins), mAlignment(alignment), mDefaultOffset(defaultOffset)
{
}

Counter::~QuantityRemainingCounter() { DeleteText(); }

// The box has the size of the counter's picture and is aligned against the pile's current
// rectangle. Nothing is stored, so the result follows each move of the pile.
CRect16 Counter::GetRect() const
{
    int16_t width = 0, height = 0;
    GetBitmapSize(mPicture, &width, &height);
    const CRect16 box(0, 0, int{width}, int{height});
    const CRect16& pile = Supply()->GetRect();
    const CPoint16 at = CPoint16(pile.left, pile.top) + AlignmentOffset(box, pile, mAlignment, mDefaultOffset);
    return box + at;
}

void Counter::Update()
{
    InventoryItemSupply* supply = Supply();
    const CRect16& clip = supply->GetClipArea();
    // The text exists only while the pile is shown and the counter's box at least touches the clip
    // area. The full screen as clip area counts as no clipping, so the box is not tested then.
    if (supply->IsShown() && (clip == kScreenRect || GetRect().Intersects(clip))) {
        if (!mText)
            CreateText();
    } else {
        DeleteText();
    }
}

std::string Counter::Label(int16_t quantity, int16_t displayLimit)
{
    // Tested before the limit, so an unlimited pile gets its own mark whatever the limit is.
    if (quantity == kUnlimitedQuantity)
        return std::string(1, '\xB0');
    // With a limit of 99, a quantity of 99 is written as a number and 100 becomes the single mark.
    if (quantity > displayLimit)
        return std::string(1, '\xC9');
    // Enough for the longest 16-bit value: a sign, five digits and the terminator take seven
    // characters.
    char number[8];
    std::snprintf(number, sizeof number, "%d", quantity);
    return number;
}

void Counter::CreateText()
{
    const CRect16 r = GetRect();
    mText = new EGraphicText(this, CPoint16(r.left, r.top), mLayer, r.Width(), r.Height(), mFontId, kTextAlignRight,
                             0, mMargins, kDefaultLineGap, mPicture);
    mText->SetTextColour(mTextColour, 1);
    mText->SetBounds(Supply()->GetClipArea());
    UpdateText();
}

void Counter::DeleteText()
{
    delete mText;
    mText = nullptr;
}

void Counter::UpdateText()
{
    // Nothing is lost without a text: CreateText calls this once the text exists and so picks up
    // the quantity of that moment.
    if (!mText)
        return;
    mText->SetText(Label(Supply()->GetQuantity(), mDisplayLimit).c_str());
    mText->Refresh();
}

void Counter::MoveBy(CPoint16 delta)
{
    // An existing text moves before Update runs. A text that Update creates already starts at the
    // moved pile's place and must not get the delta as well.
    if (mText)
        mText->MoveBy(delta);
    Update();
}

void Counter::Reposition()
{
    if (mText)
        mText->SetBounds(Supply()->GetClipArea());
    Update();
}

// ---------------------------------------------------------------------------
// The supply

InventoryItemSupply::InventoryItemSupply(int16_t groupId, int16_t orderKey, int16_t width, int16_t height,
                                         uint16_t itemAlignment, int16_t quantity)
    : EDirector(nullptr), mGroupId(groupId), mOrderKey(orderKey), mQuantity(quantity),
      mRect(int{kOffScreenPoint.x}, int{kOffScreenPoint.y}, kOffScreenPoint.x + width, kOffScreenPoint.y + height),
      mItemAlignment(itemAlignment)
{
}

InventoryItemSupply::~InventoryItemSupply()
{
    // Refills while the pile is taken down must not reach a group that would
    // show it again (and ask this half-destroyed supply for a new item).
    SetOwner(nullptr);
    // The counter and the top item are deleted after this, because returning items still updates
    // the counter.
    ReturnAllTaken();
    delete mTopItem;
    mTopItem = nullptr;
    delete mCounter;
    mCounter = nullptr;
}

bool InventoryItemSupply::IsLess(const InventoryItemSupply* other) const { return mOrderKey < other->mOrderKey; }

// Only the key counts, so two different supplies can be equal; InventoryGroup::FindSupply compares
// pointers for that reason.
bool InventoryItemSupply::IsEqual(const InventoryItemSupply* other) const { return mOrderKey == other->mOrderKey; }

void InventoryItemSupply::Decrement()
{
    if (IsUnlimited())
        return;
    // Items taken from an empty pile are counted apart, so the quantity never falls below zero
    // here. With quantity 1, three takes leave quantity 0 and two overdrawn.
    if (IsEmpty()) {
        ++mOverdrawn;
        return;
    }
    --mQuantity;
    // Only marks the text as old; UpdateCounter rewrites it, so several changes in a row can share
    // one redraw.
    mCounterOutOfDate = 1;
    if (IsEmpty() && GetOwner())
        GetOwner()->Command(kCmdSupplyEmptied, AsParameter(this));
}

void InventoryItemSupply::Increment()
{
    if (IsUnlimited())
        return;
    // The overdrawn takes are paid back first: with quantity 0 and two overdrawn, the first two
    // returns leave the quantity at 0 and the third makes it 1.
    if (mOverdrawn > 0) {
        --mOverdrawn;
        return;
    }
    const bool wasEmpty = IsEmpty();
    ++mQuantity;
    mCounterOutOfDate = 1;
    // Sent only on the step from empty to not empty. In an active group that hides empty supplies,
    // this shows the pile again and asks for a top item before the call returns.
    if (wasEmpty && GetOwner())
        GetOwner()->Command(kCmdSupplyRefilled, AsParameter(this));
}

void InventoryItemSupply::UpdateCounter()
{
    if (!mCounterOutOfDate)
        return;
    if (mCounter)
        mCounter->UpdateText();
    mCounterOutOfDate = 0;
}

// Does nothing while there is a top item or the pile is empty. The new item is placed at once,
// which also hides its floater if the pile is not shown. CreateItem may return null, and the pile
// then stays without a top item.
void InventoryItemSupply::EnsureTopItem()
{
    if (mTopItem || IsEmpty())
        return;
    InventoryItem* item = CreateItem(GetCorner());
    if (!item)
        return;
    item->SetOwner(this);
    mTopItem = item;
    PlaceTopItem();
}

bool InventoryItemSupply::Fits() const
{
    if (mClipArea == kScreenRect || mClipArea.Contains(mRect))
        return true;
    // Out of view is a matter of height: the list scrolls up and down. A
    // pile or a part wider than the bin (it leaves room for its part
    // turned) shows cut at its sides by the clip area, never not at all,
    // or the child could not take it; one beside the bin stays hidden.
    if (mRect.top < mClipArea.top || mRect.bottom > mClipArea.bottom)
        return false;
    EAnimation* floater = mTopItem ? mTopItem->GetFloater() : nullptr;
    if (!floater)
        return false;
    const CRect16 frame = floater->GetFrameRect();
    // The floater's middle decides at the sides, with the right edge excluded. For a clip area
    // from 100 to 200, a frame from 90 to 190 has its middle at 140 and fits; one from 180 to 220
    // has it at 200 and does not.
    const int middle = (frame.left + frame.right) / 2;
    return frame.top >= mClipArea.top && frame.bottom <= mClipArea.bottom && middle >= mClipArea.left &&
           middle < mClipArea.right;
}

void InventoryItemSupply::PlaceTopItem()
{
    if (!mTopItem)
        return;
    mTopItem->SetFloaterBounds(mClipArea);
    if (EAnimation* floater = mTopItem->GetFloater()) {
        // A pile wider than the bin lines its part up in the part of the
        // pile the bin shows, so a part wider still is cut evenly.
        CRect16 place = mRect;
        // A pile from 90 to 230 in a clip area from 100 to 200 aligns its part within 100 to 200.
        // A pile wholly beside the area, such as 250 to 300, would give a reversed rectangle, so
        // its own rectangle is used.
        if (!(mClipArea == kScreenRect)) {
            place.left = std::max(place.left, mClipArea.left);
            place.right = std::min(place.right, mClipArea.right);
            if (place.right <= place.left)
                place = mRect;
        }
        floater->AlignInRect(place, mItemAlignment);
    }
    // Tested after the alignment, because Fits may look at the floater's frame.
    if (mShown && Fits())
        mTopItem->ShowFloater();
    else
        mTopItem->HideFloater();
}

bool InventoryItemSupply::TakeTopItem(InventoryItem* item)
{
    if (!item || item != mTopItem)
        return false;
    mTaken.Add(item);
    // Cleared before Decrement: the emptied command can hide this pile, and HideInGroup would then
    // hide the floater that is just being taken. EnsureTopItem also needs the place free to make
    // the next item.
    mTopItem = nullptr;
    Decrement();
    UpdateCounter();
    EnsureTopItem();
    return true;
}

// Takes in an item that did not come from the top of this pile. It counts against the quantity all
// the same, and the supply owns it from then on.
void InventoryItemSupply::TakeItem(InventoryItem* item)
{
    if (!item || item == mTopItem || HasTaken(item))
        return;
    item->SetOwner(this);
    mTaken.Add(item);
    Decrement();
    // With the quantity used up, nothing may be left lying on the pile.
    if (IsEmpty()) {
        delete mTopItem;
        mTopItem = nullptr;
    }
    UpdateCounter();
    item->mTaken = 1;
}

bool InventoryItemSupply::HasTaken(const InventoryItem* item) const
{
    return mTaken.Find(const_cast<InventoryItem*>(item)) != nullptr;
}

void InventoryItemSupply::ReturnItem(InventoryItem* item)
{
    if (!item || !HasTaken(item))
        return;
    // Read before Increment changes it. A pile that was not empty keeps its top item; one still
    // overdrawn stays empty, and EnsureTopItem does nothing.
    const bool wasEmpty = IsEmpty();
    mTaken.Remove(item);
    delete item;
    Increment();
    UpdateCounter();
    if (wasEmpty)
        EnsureTopItem();
}

void InventoryItemSupply::ReturnAllTaken()
{
    while (ZRBNode* first = mTaken.First()) {
        InventoryItem* item = XSortedByPtrList<InventoryItem*>::KeyOf(first);
        mTaken.RemoveAt(first);
        delete item;
        Increment();
    }
    // One redraw after the loop covers all the returned items.
    UpdateCounter();
}

void InventoryItemSupply::RecreateTopItem()
{
    delete mTopItem;
    // EnsureTopItem returns early while this is set, so it has to be null first. The quantity does
    // not change.
    mTopItem = nullptr;
    EnsureTopItem();
}

void InventoryItemSupply::SetTopItem(InventoryItem* item, int16_t place)
{
    // Setting the same item again must not reach the delete below.
    if (item == mTopItem)
        return;
    delete mTopItem;
    mTopItem = item;
    if (!item)
        return;
    item->SetOwner(this);
    if (place)
        PlaceTopItem();
}

void InventoryItemSupply::ForEachItem(EIterator<InventoryItem*>& iterator, int16_t flags)
{
    if ((flags & kVisitTopItem) && mTopItem) {
        iterator.Visit(mTopItem);
        if (iterator.IsStopped())
            return;
    }
    if (!(flags & kVisitTakenItems))
        return;
    // A visitor may give items back (deleting them): walk a copy, and skip
    // what left the list meanwhile.
    std::vector<InventoryItem*> taken;
    // Items taken after this copy is made are not visited in this walk.
    taken.reserve(static_cast<size_t>(mTaken.GetCount()));
    for (ZRBNode* at = mTaken.First(); at;)
        taken.push_back(mTaken.GetNext(at));
    for (InventoryItem* item : taken) {
        if (!HasTaken(item))
            continue;
        iterator.Visit(item);
        if (iterator.IsStopped())
            return;
    }
}

void InventoryItemSupply::ShowInGroup()
{
    if (mShown)
        return;
    // Set first, because the counter's Update and PlaceTopItem both read it to decide whether to
    // show anything.
    mShown = 1;
    if (mCounter)
        mCounter->Update();
    if (!mTopItem)
        EnsureTopItem();
    else if (Fits())
        mTopItem->ShowFloater();
}

void InventoryItemSupply::HideInGroup()
{
    if (!mShown)
        return;
    if (mTopItem)
        mTopItem->HideFloater();
    // Cleared before the counter's Update, which then deletes the text.
    mShown = 0;
    if (mCounter)
        mCounter->Update();
}

void InventoryItemSupply::ShowOrHideTopItem()
{
    if (!mShown || !mTopItem)
        return;
    if (Fits())
        mTopItem->ShowFloater();
    else
        mTopItem->HideFloater();
}

// A pile at (10, 50) sent to (10, 20) moves by (0, -30).
void InventoryItemSupply::MoveTo(CPoint16 point) { MoveBy(point - GetCorner()); }

void InventoryItemSupply::MoveBy(CPoint16 delta)
{
    if (delta == CPoint16(0, 0))
        return;
    // The rectangle moves first: Fits and the counter's box are worked out from it. The floater
    // takes the same delta instead of being aligned anew, then is shown or hidden for its new
    // place.
    mRect += delta;
    if (mTopItem) {
        mTopItem->MoveFloaterBy(delta);
        ShowOrHideTopItem();
    }
    if (mCounter)
        mCounter->MoveBy(delta);
}

void InventoryItemSupply::SetClipArea(const CRect16& rect)
{
    mClipArea = rect;
    if (mTopItem) {
        // The new area can bring the floater into view or put it out of view without any move, so
        // its visibility is decided again.
        mTopItem->SetFloaterBounds(rect);
        ShowOrHideTopItem();
    }
    if (mCounter)
        mCounter->Reposition();
}

void InventoryItemSupply::SetWidth(int16_t width)
{
    if (mRect.Width() == width)
        return;
    mRect.right = static_cast<int16_t>(mRect.left + width);
    // The floater is aligned within the pile's rectangle, so a new size means placing it again;
    // the left edge stays fixed.
    PlaceTopItem();
}

void InventoryItemSupply::SetHeight(int16_t height)
{
    if (mRect.Height() == height)
        return;
    mRect.bottom = static_cast<int16_t>(mRect.top + height);
    // As with the width: the top edge stays and the floater is aligned to the new height.
    PlaceTopItem();
}

void InventoryItemSupply::CreateCounter(int16_t displayLimit, int16_t layer, int16_t fontId, int16_t picture,
                                        uint16_t alignment, int16_t textColour, CPoint16 defaultOffset,
                                        CPoint16 margins)
{
    // An earlier counter is replaced, and its text goes with it.
    delete mCounter;
    mCounter = new QuantityRemainingCounter(this, displayLimit, layer, fontId, picture, alignment, textColour,
                                            defaultOffset, margins);
    // A counter made while the pile is shown appears at once.
    mCounter->Update();
}
