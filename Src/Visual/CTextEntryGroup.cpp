// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/CTextEntryGroup.h"

#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotCalls.h"
#include "Visual/CTextEntryField.h"

namespace {

// Keeps the fields of a screen in a singly linked list, in the order they were added, with at most
// one of them as the focus. Clicks are offered along the list, Tab walks it, and other keys go to
// the focused field. Fields point back to their group, and a field's destructor calls Forget, so
// list and focus stay valid however a field is deleted.
constexpr int16_t kKeyTab = 9;
constexpr int16_t kFindSpots = 1;

} // namespace

CTextEntryGroup::~CTextEntryGroup() { DeleteAll(); }

void CTextEntryGroup::AddField(CTextEntryField* field)
{
    // A field that already has a group is refused, since its single mNext can serve only one list.
    if (!field || field->mGroup)
        return;
    CTextEntryField** link = &mFirst;
    while (*link)
        link = &(*link)->mNext;
    *link = field;
    field->mNext = nullptr;
    field->mGroup = this;
    ++mCount;
}

void CTextEntryGroup::Forget(CTextEntryField* field)
{
    // The focus is cleared without calling SetFocused, because the field may be in the middle of
    // its destructor.
    if (mFocus == field)
        mFocus = nullptr;
    for (CTextEntryField** link = &mFirst; *link; link = &(*link)->mNext) {
        if (*link == field) {
            *link = field->mNext;
            --mCount;
            break;
        }
    }
    field->mNext = nullptr;
    field->mGroup = nullptr;
}

void CTextEntryGroup::DeleteAll()
{
    mFocus = nullptr;
    // The loop ends only because each destructor calls Forget, which moves mFirst on.
    while (mFirst)
        delete mFirst; // its destructor unlinks it
    mCount = 0;
}

void CTextEntryGroup::RemoveAll(int16_t deleteFields)
{
    // Done while the fields are still linked and alive, so the focused one can drop its selection
    // and hide its caret.
    SetFocus(nullptr);
    while (CTextEntryField* field = mFirst) {
        Forget(field);
        if (deleteFields) {
            delete field;
        } else if (field->mHotSpot != -1) {
            DeleteSpot(field->mHotSpot);
            // Marks the spot as gone, so neither SetEnabled nor the destructor of the surviving
            // field uses it again.
            field->mHotSpot = -1;
        }
    }
}

void CTextEntryGroup::SetFocus(CTextEntryField* field)
{
    if (field == mFocus)
        return;
    CTextEntryField* old = mFocus;
    // Set before the fields are told, so GetFocus already gives the new field during both calls.
    mFocus = field;
    if (old)
        old->SetFocused(0);
    if (field)
        field->SetFocused(1);
}

void CTextEntryGroup::EnableFields(CTextEntryField* field, int16_t flag)
{
    if (field) {
        if (field == mFocus && !flag)
            SetFocus(nullptr);
        field->SetEnabled(flag);
        return;
    }
    if (!flag)
        SetFocus(nullptr);
    for (CTextEntryField* f = mFirst; f; f = f->mNext)
        f->SetEnabled(flag);
}

void CTextEntryGroup::FocusNext()
{
    CTextEntryField* start = mFocus ? mFocus : mFirst;
    if (!start)
        return;
    // The start field is never tested and must be in the list for the loop to end. With A, B
    // disabled and C, Tab goes from A to C and then back to A.
    for (CTextEntryField* f = start->mNext ? start->mNext : mFirst; f != start; f = f->mNext ? f->mNext : mFirst) {
        if (f->IsEnabled()) {
            SetFocus(f);
            return;
        }
    }
}

int16_t CTextEntryGroup::ClickAt(const CCorAnim* clicked, int16_t /*flag*/)
{
    for (CTextEntryField* f = mFirst; f; f = f->mNext) {
        if (f->HandleClick(clicked)) {
            // The caret's wait steps the animations, whose callbacks may
            // delete the field (or the group with its fields).
            const EWeakRef<CTextEntryField> held(f);
            f->ClickToCaret();
            // If the field is gone the group may be too, so no member is touched then.
            if (held.Get())
                SetFocus(f);
            return 1;
        }
    }
    return 0;
}

int16_t CTextEntryGroup::Key(int16_t key)
{
    if (key == kKeyTab) {
        FocusNext();
        return 1;
    }
    if (!mFocus)
        return 0;
    mFocus->Key(key);
    return 1;
}

void CTextEntryGroup::SetTextPointer(int16_t on, int16_t cursorId)
{
    mTextPointer = on;
    mCursorId = cursorId;
}

void CTextEntryGroup::Idle()
{
    if (mFocus)
        mFocus->BlinkCaret();
    if (!mTextPointer)
        return;
    int32_t kind = 0;
    intptr_t id = 0;
    FindItemUnderMouse(kFindSpots, &kind, &id);
    int16_t over = 0;
    if (kind == kFindSpots) {
        for (CTextEntryField* f = mFirst; f; f = f->mNext) {
            // Only the remainder is compared, so id 3012 matches hot spot 12. The test for -1
            // keeps out fields without a spot.
            if (f->mHotSpot != -1 && f->mHotSpot == static_cast<int16_t>(id % 1000)) {
                over = f->IsEnabled() ? 1 : 0;
                break;
            }
        }
    }
    // The cursor is set only when the state changes, not on each idle call.
    if (over == mPointerOver)
        return;
    mPointerOver = over;
    SetMouseCursorSprite(over ? mCursorId : 0, 0);
}
