// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The text of a text entry field with its caret and whole-text selection,
// and the field's editing rules: plain typing, the numeric field's sign,
// point and digit limits, and the caret keys. It knows nothing of the
// screen: the field asks it to edit, then redraws what it reports changed.
// Whether a text still fits its box is the field's font's answer, given as
// a measure of the text's pixel width.
#include <cstdint>
#include <functional>
#include <vector>

#include "Visual/Base/CString2.h"

// What an edit changed, for the field to redraw.
enum ETextEntryChange : uint16_t {
    kEntryUnchanged = 0,
    kEntryTextChanged = 1,       // the text box refreshes
    kEntryCaretMoved = 2,        // the caret goes to its new place
    kEntrySelectionDropped = 4,  // the whole-text selection ended (redraw without it)
};

// Editing commands besides typing a character.
enum class ETextEntryEdit : uint8_t {
    kCharacter,
    kBackspace,
    kDelete,
};

struct STextEntryNumeric {
    int16_t pointAllowed = 0;
    int16_t maxDecimals = 0;
    int16_t maxIntegerDigits = 0;
    int16_t keepLeadingZeros = 0;
    int16_t minusAllowed = 0;
};

class CTextEntryText {
public:
    // The pixel width of a text in the field's font.
    using Measure = std::function<int32_t(const CString2& text)>;

    CTextEntryText() = default;

    // Settings.
    void SetMaxLength(int16_t maxLength) { mMaxLength = maxLength < 0 ? 0 : maxLength; }
    int16_t GetMaxLength() const { return mMaxLength; }
    // Only these characters may be typed; an empty list allows every one.
    void SetAllowedChars(std::vector<int16_t> allowed) { mAllowed = std::move(allowed); }
    void SetNumeric(bool on, const STextEntryNumeric& settings = {});
    bool IsNumeric() const { return mNumeric; }
    // A text wider than this (by the measure) is not kept; without a
    // measure every text fits.
    void SetBox(int32_t width, Measure measure);

    const CString2& GetText() const { return mText; }
    int16_t GetLength() const { return mText.GetLength(); }
    int16_t GetCaret() const { return mCaret; }
    bool IsAllSelected() const { return mAllSelected; }

    // The first maximum-length bytes of the text; the caret at the end; no
    // selection.
    uint16_t SetText(const char* text, int16_t length);
    // Positions outside 0 to the length are ignored.
    uint16_t SetCaret(int16_t position);
    uint16_t MoveCaret(int16_t delta) { return SetCaret(static_cast<int16_t>(mCaret + delta)); }
    // Selects the whole text when it is not empty.
    uint16_t SelectAll();
    uint16_t DropSelection();

    // The Left and Right keys: with the whole text selected the selection
    // ends and the caret goes to the start (end); otherwise one step.
    uint16_t CaretLeft();
    uint16_t CaretRight();

    // One edit by the field's kind (TypeChar or TypeNumericChar).
    uint16_t Type(ETextEntryEdit edit, int32_t ch = 0);
    uint16_t TypeChar(ETextEntryEdit edit, int32_t ch);
    uint16_t TypeNumericChar(ETextEntryEdit edit, int32_t ch);

    // Whether a character may be typed at all: a text field holds neither
    // control characters nor the bytes that introduce embedded codes (the
    // text box would read them as codes), and, with a list, only its
    // characters.
    bool IsTypeable(int32_t ch) const;

private:
    bool Fits() const;
    // Removes every blank at the start of the text.
    void StripLeadingBlanks();
    // Returns the number of characters removed.
    int16_t StripLeadingZeros();
    uint16_t EmptySelected();
    bool InsertAtCaret(char ch);
    // An accepted character typed at the caret (over the whole text when it
    // is selected); a numeric field then drops leading zeros. A character
    // that does not fit is taken out again. Returns the changes.
    uint16_t InsertTyped(char ch, bool numeric);

    CString2 mText;
    int16_t mCaret = 0;
    bool mAllSelected = false;
    int16_t mMaxLength = 255;
    std::vector<int16_t> mAllowed;
    bool mNumeric = false;
    STextEntryNumeric mSettings;
    int32_t mBoxWidth = 0;
    Measure mMeasure;
};
