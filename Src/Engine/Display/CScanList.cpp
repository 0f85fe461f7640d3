// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/CScanList.h"
#include "Engine/Display/ColorMap.h"

#include <cstring>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CUserPrefs.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"

namespace {

// Steps a highlight through a list of targets on a timer and activates the current one when the
// user selects. Tick calls Advance once the dwell time has passed, Select runs the current item,
// and both fall back on Restart to begin again at the first available item. The highlight's area
// is worked out from mCurrent, so it is invalidated both before and after mCurrent changes. While
// mActivating is set, removed items wait in mDeferred and SetActive does nothing.
void Invalidate(const SRect& r)
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->InvalRect(&r);
}

void DrawNow()
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->UpdateDirty();
}

} // namespace

CScanList::CScanList() { Init(kSlots); }

CScanList::~CScanList()
{
    // The pointer counts its hides: one left by a running scan is given
    // back.
    if (mActive)
        platform::ShowCursor();
    mActivating = 0;
    // The list's slots hold plain pointers that it owns, so the items are deleted while the slots
    // can still be walked, and the slots are freed after.
    for (int32_t i = First(); i >= 0; i = Next(i))
        delete GetItem(i);
    FreeAll();
}

void CScanList::SetActive(bool on)
{
    // Ignored during an activation, so the off and on pair in DeleteItem and ClearAll cannot
    // disturb the selection in progress.
    if (mActivating)
        return;
    if (on) {
        // Hides are counted, so switching on twice must hide the pointer only once to match the
        // single ShowCursor later.
        if (!mActive)
            platform::HideCursor();
        mLastStep = platform::TimeGetTime();
        Restart();
    } else if (mActive) {
        platform::ShowCursor();
        InvalidateHighlight();
    }
    mActive = mHighlightVisible = on ? 1 : 0;
}

void CScanList::Configure(const CUserPrefs& prefs)
{
    SetActive(prefs.ScanningOn() != 0);
    // A scan rate of 4 gives a dwell of 600; a rate of zero or less gives 500. SetActive restarted
    // with the old dwell, hence the second Restart below.
    mDwell = prefs.ScanRate() > 0 ? static_cast<uint32_t>(prefs.ScanRate()) * 150u : 500u;
    mContinue = prefs.ScanContinue() != 0 ? 1 : 0;
    Restart();
}

int32_t CScanList::AddItem(std::unique_ptr<CScanItem> item, int32_t index)
{
    if (!item)
        return -1;
    if (index == -1)
        return InsertAfter(std::move(item), -1);
    if (!IsUsed(index))
        return -1;
    CScanItem* old = GetItem(index);
    ReplaceItem(index, item.release());
    // The replaced item may be the one whose Activate is still running, so it must outlive that
    // call.
    if (mActivating)
        mDeferred.emplace_back(old);
    else
        delete old;
    return index;
}

int32_t CScanList::InsertAfter(std::unique_ptr<CScanItem> item, int32_t after)
{
    if (!item)
        return -1;
    if (after >= 0 && !IsUsed(after))
        after = -1;
    const int32_t index = CIndexList::InsertAfter(item.get(), after);
    // Ownership passes to the list only once a slot was found; on failure the unique_ptr deletes
    // the item.
    if (index >= 0)
        item.release();
    return index;
}

void CScanList::DeleteSlot(int32_t index)
{
    CScanItem* item = GetItem(index);
    Free(index);
    if (mActivating)
        mDeferred.emplace_back(item);
    else
        delete item;
}

void CScanList::DeleteItem(int32_t index)
{
    if (!IsUsed(index))
        return;
    const bool wasActive = mActive != 0;
    // Scanning goes off while the item still exists, because invalidating the highlight asks the
    // current item for its point.
    if (wasActive)
        SetActive(false);
    if (mCurrent == index)
        mCurrent = -1;
    DeleteSlot(index);
    if (wasActive)
        SetActive(true);
    Restart();
}

void CScanList::ClearAll()
{
    const bool wasActive = mActive != 0;
    if (wasActive)
        SetActive(false);
    mCurrent = -1;
    // Starts from First() each time, since a freed slot cannot lead to the next one.
    while (First() >= 0)
        DeleteSlot(First());
    if (wasActive)
        SetActive(true);
    Restart();
}

void CScanList::RemoveAnimItems(const CCorAnim* anim)
{
    // Indices are collected first because deleting would break the walk. The anim must still be
    // alive here: DeleteItem may ask remaining items for their point or availability, and those
    // read the anim.
    std::vector<int32_t> doomed;
    for (int32_t i = First(); i >= 0; i = Next(i))
        if (GetItem(i)->GetKind() == CScanItem::kAnim && GetItem(i)->GetTarget() == anim)
            doomed.push_back(i);
    for (int32_t i : doomed)
        DeleteItem(i);
}

void CScanList::RemoveTextItems(const CText* text)
{
    std::vector<int32_t> doomed;
    for (int32_t i = First(); i >= 0; i = Next(i))
        if (GetItem(i)->GetKind() == CScanItem::kText && GetItem(i)->GetTarget() == text)
            doomed.push_back(i);
    for (int32_t i : doomed)
        DeleteItem(i);
}

void CScanList::SetHighlightSprite(CSprite* sprite, int32_t dx, int32_t dy)
{
    // Invalidated with the old sprite and again with the new one, as their size, origin or offset
    // may differ.
    InvalidateHighlight();
    mSprite.Reset(sprite);
    mOffset = {dx, dy};
    InvalidateHighlight();
}

void CScanList::SetHighlightColors(const uint8_t* table, int32_t base)
{
    if (!table) {
        // An empty map tells DrawHighlight to draw the sprite in its own colours.
        mColorMap.clear();
    } else {
        mColorMap.resize(256);
        FillColorMap(mColorMap.data(), table, base);
    }
    InvalidateHighlight();
}

int32_t CScanList::FirstAvailable(int32_t from) const
{
    for (int32_t i = from; i >= 0; i = Next(i))
        if (GetItem(i)->IsAvailable())
            return i;
    return -1;
}

void CScanList::Tick(uint32_t now)
{
    if (!mActive)
        return;
    if (CCoreApp* app = GetCoreApp(); app && app->IsBusy())
        return;
    // Restart may set mLastStep ahead of now. With now 1000 and mLastStep 1300 the signed
    // difference is -300 and the step waits; unsigned, it would be 4294966996 and pass any dwell.
    if (static_cast<int32_t>(now - mLastStep) <= 0)
        return;
    if (now - mLastStep <= mDwell)
        return;
    const uint32_t before = mLastStep;
    Advance();
    DrawNow();
    // A restart during the step set its own later start (the first item's
    // longer wait); it stands.
    if (mLastStep == before)
        mLastStep = platform::TimeGetTime();
}

void CScanList::Advance()
{
    InvalidateHighlight();
    // Nothing is current after a selection without mContinue, or when no item was available.
    // Without mContinue scanning then rests until Select starts it again.
    if (mCurrent < 0) {
        if (mContinue)
            Restart();
        return;
    }
    const int32_t next = FirstAvailable(Next(mCurrent));
    if (next < 0) {
        // The callback runs before Restart, so changes it makes to the list count when the first
        // item is chosen.
        if (mEndCallback)
            mEndCallback();
        Restart();
        return;
    }
    mCurrent = next;
    InvalidateHighlight();
}

void CScanList::Restart()
{
    InvalidateHighlight();
    mCurrent = FirstAvailable(First());
    InvalidateHighlight();
    // For a short dwell the start lies in the future, which gives the first item kFirstItemExtra
    // on top of its dwell.
    mLastStep = platform::TimeGetTime() + (mDwell < kLongDwell ? kFirstItemExtra : 0u);
}

void CScanList::Select()
{
    // 1.
    if (!mActive)
        return;
    CScanItem* item = GetItem(mCurrent);
    // With no current item, the press only starts the scan again and activates nothing.
    if (!item) {
        Restart();
        return;
    }
    // 2.
    const SPoint p = item->GetPoint();
    if (CCoreApp* app = GetCoreApp())
        app->SetLastClick(p.x, p.y);
    // 3.
    mHighlightVisible = 0;
    // Drawn at once, because the activation may run for long before the next regular update.
    if (item->HidesHighlight()) {
        InvalidateHighlight();
        DrawNow();
    }
    // 4. What the activation deletes goes once it is over.
    mActivating = 1;
    struct Over {
        CScanList& list;
        // Runs however Activate ends, even by an exception. The deferred items die here, possibly
        // including the activated one, so item must not be used afterwards.
        ~Over()
        {
            list.mActivating = 0;
            list.mHighlightVisible = 1;
            list.mDeferred.clear();
        }
    };
    {
        Over over{*this};
        item->Activate();
    }
    // 5.
    Restart();
    // Restart has already marked the first item's area, but with no current item nothing is
    // highlighted until the next press.
    if (!mContinue)
        mCurrent = -1;
}

bool CScanList::GetCurrentPoint(SPoint* point) const
{
    const CScanItem* item = GetItem(mCurrent);
    if (!item)
        return false;
    if (point)
        *point = item->GetPoint();
    return true;
}

// The area is where the sprite is drawn (its origin at the point), so
// that a sprite with an origin leaves nothing behind when it moves.
bool CScanList::HighlightArea(SRect* area) const
{
    const CSprite* sprite = mSprite.Get();
    SPoint p{};
    if (!sprite || !GetCurrentPoint(&p))
        return false;
    const SPoint origin = sprite->GetSpriteOrigin();
    // With the point at 100, an offset of 5 and an origin of 8, a sprite 32 wide covers 97 to 129.
    const int32_t left = p.x + mOffset.x - origin.x;
    const int32_t top = p.y + mOffset.y - origin.y;
    *area = {left, top, left + sprite->GetSpriteWidth(), top + sprite->GetSpriteHeight()};
    return true;
}

void CScanList::InvalidateHighlight() const
{
    SRect area{};
    if (HighlightArea(&area))
        Invalidate(area);
}

void CScanList::DrawHighlight(COffScreen& work, const CDirtyRectList& dirty) const
{
    SRect area{};
    if (!mActive || !mHighlightVisible || !HighlightArea(&area))
        return;
    CSprite* sprite = mSprite.Get();
    SPoint p{};
    GetCurrentPoint(&p);
    const SPoint at{p.x + mOffset.x, p.y + mOffset.y};
    for (const SRect& r : dirty) {
        // Each dirty rectangle gets only its own part of the sprite, so nothing is painted outside
        // the areas being redrawn.
        const SRect clip = IntersectRects(area, r);
        if (clip.IsEmpty())
            continue;
        if (mColorMap.empty())
            work.BltSpriteClipped(*sprite, at, clip, true);
        else
            work.BltSpriteClippedMapped(*sprite, at, clip, mColorMap.data(), true);
    }
}
