// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/CTextEntryText.h"

#include <algorithm>

// Holds the text, caret and selection of an entry and decides which edits are allowed, without
// drawing anything. Type sends an edit to the plain or the numeric rules; accepted characters from
// both end in InsertTyped, which replaces a selection and undoes what does not fit the box. The
// methods that change the state return flags telling the caller what to redraw. The selection
// covers the whole text or nothing, and the caret stays between 0 and the text's length.
void CTextEntryText::SetNumeric(bool on, const STextEntryNumeric& settings)
{
    mNumeric = on;
    mSettings = settings;
}

void CTextEntryText::SetBox(int32_t width, Measure measure)
{
    mBoxWidth = width;
    mMeasure = std::move(measure);
}

bool CTextEntryText::Fits() const { return !mMeasure || mMeasure(mText) <= mBoxWidth; }

uint16_t CTextEntryText::SetText(const char* text, int16_t length)
{
    if (!text || length < 0)
        length = 0;
    // Only the length is limited here; the allowed characters, the numeric rules and the box width
    // apply to typing alone.
    mText.Assign(text ? text : "", std::min(length, mMaxLength));
    mCaret = mText.GetLength();
    const uint16_t dropped = mAllSelected ? kEntrySelectionDropped : kEntryUnchanged;
    mAllSelected = false;
    return kEntryTextChanged | kEntryCaretMoved | dropped;
}

uint16_t CTextEntryText::SetCaret(int16_t position)
{
    if (position < 0 || position > mText.GetLength())
        return kEntryUnchanged;
    mCaret = position;
    return kEntryCaretMoved;
}

uint16_t CTextEntryText::SelectAll()
{
    if (mText.GetLength() == 0)
        return kEntryUnchanged;
    mAllSelected = true;
    // The characters are the same, but the text is reported as changed because it has to be drawn
    // again as selected.
    return kEntryTextChanged;
}

uint16_t CTextEntryText::DropSelection()
{
    if (!mAllSelected)
        return kEntryUnchanged;
    mAllSelected = false;
    return kEntrySelectionDropped;
}

uint16_t CTextEntryText::CaretLeft()
{
    // An arrow key ends the selection at the side it points to: with "abc" selected, Left puts the
    // caret at 0 and Right at 3.
    if (mAllSelected)
        return DropSelection() | SetCaret(0);
    return MoveCaret(-1);
}

uint16_t CTextEntryText::CaretRight()
{
    if (mAllSelected)
        return DropSelection() | SetCaret(mText.GetLength());
    return MoveCaret(1);
}

bool CTextEntryText::IsTypeable(int32_t ch) const
{
    // The range is checked before the cast to one byte, which would otherwise turn 0x141 into 'A'.
    if (ch < 0x20 || ch == 0x7F || ch > 0xFF || CString2::IsCodeValue(static_cast<uint8_t>(ch)))
        return false;
    if (mAllowed.empty())
        return true;
    return std::find(mAllowed.begin(), mAllowed.end(), static_cast<int16_t>(ch)) != mAllowed.end();
}

uint16_t CTextEntryText::Type(ETextEntryEdit edit, int32_t ch)
{
    return mNumeric ? TypeNumericChar(edit, ch) : TypeChar(edit, ch);
}

// Needed after a deletion: removing the 'a' of "a bc" leaves " bc", which becomes "bc".
void CTextEntryText::StripLeadingBlanks()
{
    int16_t n = 0;
    while (n < mText.GetLength() && mText.GetChars()[n] == ' ')
        ++n;
    mText.Delete(0, n);
}

// Returns how many zeros went, so that callers can correct the caret. "-007" becomes "-7" and
// returns 2, while "0.5" and a single "0" stay as they are.
int16_t CTextEntryText::StripLeadingZeros()
{
    if (mSettings.keepLeadingZeros)
        return 0;
    int16_t at = 0;
    const char* s = mText.GetChars();
    while (at < mText.GetLength() && (s[at] == '-' || s[at] == '$'))
        ++at;
    int16_t removed = 0;
    // The last character always stays, and a zero before the point too.
    while (at + 1 < mText.GetLength() && mText.GetChars()[at] == '0' && mText.GetChars()[at + 1] != '.') {
        mText.Delete(at, 1);
        ++removed;
    }
    return removed;
}

uint16_t CTextEntryText::EmptySelected()
{
    mText.Assign("", 0);
    mCaret = 0;
    mAllSelected = false;
    return kEntryTextChanged | kEntryCaretMoved | kEntrySelectionDropped;
}

bool CTextEntryText::InsertAtCaret(char ch) { return mText.Insert(&ch, 1, mCaret); }

uint16_t CTextEntryText::InsertTyped(char ch, bool numeric)
{
    uint16_t changes = kEntryUnchanged;
    // A typed character replaces the whole selection. The emptying stays in the result even if the
    // character is then refused.
    if (mAllSelected)
        changes = EmptySelected();
    if (!InsertAtCaret(ch))
        return changes;
    if (numeric && StripLeadingZeros() > 0) {
        // The zeros went: the caret stays where it is, now after the digit.
        mCaret = std::min(mCaret, mText.GetLength());
        return changes | kEntryTextChanged;
    }
    if (!Fits()) {
        // The caret has not moved yet, so this deletes exactly the character just inserted.
        mText.Delete(mCaret, 1);
        return changes;
    }
    ++mCaret;
    return changes | kEntryTextChanged | kEntryCaretMoved;
}

uint16_t CTextEntryText::TypeChar(ETextEntryEdit edit, int32_t ch)
{
    switch (edit) {
    case ETextEntryEdit::kBackspace:
        if (mAllSelected)
            return EmptySelected();
        if (mCaret <= 0)
            return kEntryUnchanged;
        mText.Delete(static_cast<int16_t>(mCaret - 1), 1);
        StripLeadingBlanks();
        // Stripped blanks can leave the text shorter than the new caret: " ab" with a Backspace at
        // the end becomes "a", and the caret goes to 1, not 2.
        mCaret = std::clamp<int16_t>(static_cast<int16_t>(mCaret - 1), 0, mText.GetLength());
        return kEntryTextChanged | kEntryCaretMoved;
    case ETextEntryEdit::kDelete:
        if (mAllSelected)
            return EmptySelected();
        if (mCaret >= mText.GetLength())
            return kEntryUnchanged;
        mText.Delete(mCaret, 1);
        StripLeadingBlanks();
        mCaret = std::min(mCaret, mText.GetLength());
        return kEntryTextChanged;
    case ETextEntryEdit::kCharacter: break;
    }
    if (!IsTypeable(ch))
        return kEntryUnchanged;
    // A full text still takes a character while it is all selected, because the old text is
    // emptied first.
    if (!mAllSelected && mText.GetLength() >= mMaxLength)
        return kEntryUnchanged;
    // A text never starts with a blank.
    if (ch == ' ' && (mAllSelected || mCaret == 0))
        return kEntryUnchanged;
    return InsertTyped(static_cast<char>(ch), false);
}

uint16_t CTextEntryText::TypeNumericChar(ETextEntryEdit edit, int32_t ch)
{
    const int16_t length = mText.GetLength();
    const int16_t point = mText.Find('.');
    const int16_t sign = mText.Find('-');
    const int16_t decimals = point >= 0 ? static_cast<int16_t>(length - point - 1) : 0;
    // For "-12.50" the length is 6, with 2 decimals, one point and one sign, which leaves 2
    // integer digits.
    const int16_t integers =
        static_cast<int16_t>(length - decimals - (point >= 0 ? 1 : 0) - (sign >= 0 ? 1 : 0));
    // Removing the point would join the decimals to the integer part.
    const bool pointHolds = integers + decimals > mSettings.maxIntegerDigits;

    switch (edit) {
    case ETextEntryEdit::kBackspace: {
        if (mAllSelected)
            return EmptySelected();
        if (mCaret <= 0 || (point >= 0 && mCaret - 1 == point && pointHolds))
            return kEntryUnchanged;
        mText.Delete(static_cast<int16_t>(mCaret - 1), 1);
        // Backspace after the 1 of "1005" leaves "005", which becomes "5" with the caret at 0.
        StripLeadingZeros();
        mCaret = std::clamp<int16_t>(static_cast<int16_t>(mCaret - 1), 0, mText.GetLength());
        return kEntryTextChanged | kEntryCaretMoved;
    }
    case ETextEntryEdit::kDelete: {
        if (mAllSelected)
            return EmptySelected();
        if (mCaret >= length || (point >= 0 && mCaret == point && pointHolds))
            return kEntryUnchanged;
        mText.Delete(mCaret, 1);
        const int16_t stripped = StripLeadingZeros();
        // Deleting the point of "0.05" with the caret at 1 gives "005", then "5"; two zeros went,
        // so 1 - 2 is raised to 0.
        mCaret = std::clamp<int16_t>(static_cast<int16_t>(mCaret - stripped), 0, mText.GetLength());
        return kEntryTextChanged | (stripped ? kEntryCaretMoved : kEntryUnchanged);
    }
    case ETextEntryEdit::kCharacter: break;
    }
    if (!IsTypeable(ch))
        return kEntryUnchanged;
    if (!mAllSelected && length >= mMaxLength)
        return kEntryUnchanged;
    bool accepted = false;
    if (ch == '-') {
        // A minus is taken only at the very start of a text without one, or in place of a selected
        // text.
        accepted = mSettings.minusAllowed && (mAllSelected || (sign < 0 && mCaret == 0));
    } else if (ch == '.') {
        // The digits right of the caret become decimals, so they must not exceed the limit: with 2
        // decimals "12345" takes a point from position 3 on. Without a sign, sign is -1 and the
        // caret test always passes.
        accepted = mSettings.pointAllowed &&
                   (mAllSelected || (point < 0 && mCaret > sign && mCaret >= length - mSettings.maxDecimals));
    } else if (ch >= '0' && ch <= '9') {
        accepted = true;
        // The digit limits are skipped for a selected text, as the digit will then stand alone.
        if (!mAllSelected) {
            // A caret directly before the point still adds to the integer part. Behind the point
            // only the decimal limit counts, so a full integer part does not block decimals.
            const bool afterPoint = point >= 0 && mCaret > point;
            if (integers >= mSettings.maxIntegerDigits && !afterPoint)
                accepted = false;
            if (afterPoint && decimals >= mSettings.maxDecimals)
                accepted = false;
            // Keeps digits from landing in front of the minus.
            if (sign >= 0 && mCaret <= sign)
                accepted = false;
        }
    }
    if (!accepted)
        return kEntryUnchanged;
    return InsertTyped(static_cast<char>(ch), true);
}
