// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text entry fields of one screen: the group keeps the keyboard focus,
// moves it with Tab, hands clicks and keys to the fields, blinks the
// focused caret from the screen's idle routine and can show a text pointer
// over the fields. The group owns its fields.
#include <cstdint>

class CCorAnim;
class CTextEntryField;

class CTextEntryGroup {
public:
    CTextEntryGroup() = default;
    // DeleteAll.
    ~CTextEntryGroup();
    CTextEntryGroup(const CTextEntryGroup&) = delete;
    CTextEntryGroup& operator=(const CTextEntryGroup&) = delete;

    // Appends a field to the list; the group owns it from now on.
    void AddField(CTextEntryField* field);
    // Deletes every field; no list, no focus.
    void DeleteAll();
    // Removes the focus, then unlinks every field, deleting it or only
    // releasing its hot spot.
    void RemoveAll(int16_t deleteFields);

    // The old focus loses it, the new one gains it; the same field again
    // changes nothing.
    void SetFocus(CTextEntryField* field);
    CTextEntryField* GetFocus() const { return mFocus; }
    // One field (or every field, for none) enabled or disabled; a field
    // losing its enabling loses the focus first.
    void EnableFields(CTextEntryField* field, int16_t flag);
    // Tab: the next enabled field after the focused one (after the first
    // when none is focused), wrapping; none found keeps the focus.
    void FocusNext();
    // The first field that takes the click gets its caret at the pointer and
    // the focus; whether one took it.
    int16_t ClickAt(const CCorAnim* clicked, int16_t flag);
    // Tab moves the focus; other keys go to the focused field. 0 when there
    // is none (the key is the caller's).
    int16_t Key(int16_t key);
    // From the screen's idle routine: the focused caret blinks; with the
    // text pointer on, the pointer changes over enabled fields.
    void Idle();

    // Show the text pointer (this cursor) while the pointer is over an
    // enabled field's hot spot.
    void SetTextPointer(int16_t on, int16_t cursorId);
    int16_t GetFieldCount() const { return mCount; }
    CTextEntryField* GetFirst() const { return mFirst; }
    int16_t IsPointerOverField() const { return mPointerOver; }

private:
    friend class CTextEntryField;
    // A field being deleted leaves the list (and the focus).
    void Forget(CTextEntryField* field);

    CTextEntryField* mFirst = nullptr;
    CTextEntryField* mFocus = nullptr;
    int16_t mTextPointer = 0;
    int16_t mPointerOver = 0;
    int16_t mCursorId = 0;
    int16_t mCount = 0;
};
