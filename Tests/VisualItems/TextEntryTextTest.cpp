// SPDX-License-Identifier: GPL-3.0-or-later
// A text entry field's editing rules: typing, deleting and caret moves in
// plain and numeric fields, each case a start state, a run of keys and the
// text and caret it leaves. The font is a stand-in of 6 pixels a character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Visual/CTextEntryText.h"

namespace {

// Drives a text entry object through table-driven cases and compares the state it ends in, with no
// screen or real font involved. Each table test makes a new entry for a case, sets numeric rules
// where it needs them, and passes it to Check, which sets the limits, decodes the start state,
// plays the keys and encodes the result in the same notation. The last test calls the entry
// directly, because the change flags its methods return are dropped on the table path.
constexpr int kCharWidth = 6;

struct EditCase {
    const char* what;
    const char* start;   // the text, with '|' at the caret and a leading '*' for all selected
    const char* keys;    // typed characters; \B backspace, \D delete, \< \> caret, \A select all
    const char* expected; // as start
    // The defaults let the length limit bind before the width: 10 characters measure 60 pixels in
    // a box of 120. Cases about the box narrow it explicitly.
    int16_t maxLength = 10;
    int16_t boxChars = 20; // the box's width in characters
};

// Decodes "ab|c" and "*abc|" into a text entry.
void Load(CTextEntryText& t, const std::string& state)
{
    std::string s = state;
    const bool all = !s.empty() && s[0] == '*';
    // The star goes before the bar is searched for, so the bar's index counts text characters
    // only: "*abc|" becomes "abc|" and gives caret 3.
    if (all)
        s.erase(0, 1);
    const size_t bar = s.find('|');
    ASSERT_NE(bar, std::string::npos) << state;
    s.erase(bar, 1);
    // The order matters: setting the text moves the caret to its end and ends a selection, so the
    // caret and then the selection must follow.
    t.SetText(s.c_str(), static_cast<int16_t>(s.size()));
    t.SetCaret(static_cast<int16_t>(bar));
    if (all)
        t.SelectAll();
}

// The inverse of Load, so one string comparison covers text, caret and selection together. The
// star is put on last; added earlier, it would shift the caret's index by one.
std::string Show(const CTextEntryText& t)
{
    std::string s(t.GetText().GetChars(), static_cast<size_t>(t.GetLength()));
    s.insert(static_cast<size_t>(t.GetCaret()), "|");
    return (t.IsAllSelected() ? "*" : "") + s;
}

void Run(CTextEntryText& t, const std::string& keys)
{
    for (size_t i = 0; i < keys.size(); ++i) {
        // Without the cast, a Latin-1 letter such as 0xe9 would be negative where char is signed,
        // instead of 233.
        const unsigned char c = static_cast<unsigned char>(keys[i]);
        // A backslash that ends the run has no letter to escape and is typed as itself.
        if (c != '\\' || i + 1 == keys.size()) {
            t.Type(ETextEntryEdit::kCharacter, c);
            continue;
        }
        switch (keys[++i]) {
        case 'B': t.Type(ETextEntryEdit::kBackspace); break;
        case 'D': t.Type(ETextEntryEdit::kDelete); break;
        case '<': t.CaretLeft(); break;
        case '>': t.CaretRight(); break;
        case 'A': t.SelectAll(); break;
        // An unknown escape types its letter without the backslash, so a doubled backslash types
        // one.
        default: t.Type(ETextEntryEdit::kCharacter, static_cast<unsigned char>(keys[i])); break;
        }
    }
}

void Check(CTextEntryText& t, const EditCase& c)
{
    // The limits come before Load because SetText already cuts to the maximum length.
    t.SetMaxLength(c.maxLength);
    // Width is length times 6, and an exact fit is accepted: in a box of 3 characters (18 pixels)
    // "abc" stays, while "abcd" at 24 is refused.
    t.SetBox(c.boxChars * kCharWidth,
             [](const CString2& s) { return static_cast<int32_t>(s.GetLength()) * kCharWidth; });
    Load(t, c.start);
    Run(t, c.keys);
    EXPECT_EQ(Show(t), c.expected) << c.what << ": " << c.start << " + " << c.keys;
}

TEST(TextEntryText, PlainTyping)
{
    // In the leading-blanks case three steps left give "a|  b"; backspace leaves two blanks in
    // front, which go as well, hence "|b". The literal before the final "a" is split because a hex
    // escape would otherwise take that letter in as another digit.
    const EditCase cases[] = {
        {"typing goes in at the caret", "|", "abc", "abc|"},
        {"in the middle", "ac|", "\\<b", "ab|c"},
        {"a blank into an empty field", "|", " ", "|"},
        {"a blank at the start", "|abc", " ", "|abc"},
        {"a blank after a character", "a|", " b", "a b|"},
        {"a blank over a selection is refused", "*abc|", " ", "*abc|"},
        {"a full field refuses", "abcde|", "f", "abcde|", 5},
        {"a full, selected field takes one character", "*abcde|", "f", "f|", 5},
        {"a character wider than the box is not kept", "abc|", "d", "abc|", 10, 3},
        {"the box takes what fits", "ab|", "cd", "abc|", 10, 3},
        {"backspace", "abc|", "\\B", "ab|"},
        {"backspace at the start", "|abc", "\\B", "|abc"},
        {"backspace leaving leading blanks takes them too", "a  b|", "\\<\\<\\<\\B", "|b"},
        {"backspace over a selection empties", "*abc|", "\\B", "|"},
        {"delete at the caret", "a|bc", "\\D", "a|c"},
        {"delete at the end", "abc|", "\\D", "abc|"},
        {"delete leaving leading blanks", "|a b", "\\D", "|b"},
        {"delete over a selection empties", "*ab|", "\\D", "|"},
        {"left and right step", "ab|c", "\\<\\<\\<\\>", "a|bc"},
        {"right at the end stays", "ab|", "\\>\\>", "ab|"},
        {"left drops the selection to the start", "*abc|", "\\<", "|abc"},
        {"right drops it to the end", "*abc|", "\\>", "abc|"},
        {"select all of an empty text does nothing", "|", "\\A", "|"},
        {"the editing keys' codes type like any character", "|", "%'.", "%'.|"},
        {"control characters and code bytes type nothing", "|", "\r\t\x7f\xfd\xfe\xff" "a", "a|"},
        {"Latin-1 letters type", "|", "\xe9\xfc", "\xe9\xfc|"},
    };
    for (const EditCase& c : cases) {
        CTextEntryText t;
        Check(t, c);
    }
}

TEST(TextEntryText, OnlyListedCharactersType)
{
    CTextEntryText t;
    t.SetAllowedChars({'a', 'b', ' '});
    // Only the c is refused; the characters after it still go in.
    Check(t, {"listed only", "|", "abcab a", "abab a|"});
}

TEST(TextEntryText, NumericTyping)
{
    // These limits decide the edits around the point. In "1|234" a point would leave three
    // decimals, one too many, but in "12|34" it leaves two. Removing the point of "123.45" would
    // make five integer digits against three allowed, so it is refused, while "12.3" may become
    // "123".
    STextEntryNumeric n;
    n.pointAllowed = 1;
    n.maxDecimals = 2;
    n.maxIntegerDigits = 3;
    n.minusAllowed = 1;
    const EditCase cases[] = {
        {"digits", "|", "123", "123|"},
        {"a fourth integer digit is refused", "123|", "4", "123|"},
        {"also before the digits", "|123", "4", "|123"},
        {"the point and two decimals", "12|", ".34", "12.34|"},
        {"a third decimal is refused", "1.23|", "4", "1.23|"},
        {"integer digits before a point with full decimals", "1|.23", "2", "12|.23"},
        {"a full integer part takes decimals", "123|", ".4", "123.4|"},
        {"zeros at the start go", "|", "007", "7|"},
        {"a zero before the point stays", "|", "0.5", "0.5|"},
        {"a lone zero stays", "|", "0", "0|"},
        {"minus at the start", "|", "-12", "-12|"},
        {"minus elsewhere is refused", "12|", "-", "12|"},
        {"a second minus is refused", "|-12", "-", "|-12"},
        {"digits before the sign are refused", "|-12", "3", "|-12"},
        {"zeros after the sign go", "-|", "05", "-5|"},
        {"a second point is refused", "1.2|", ".", "1.2|"},
        {"a point before the sign is refused", "|-1", ".", "|-1"},
        {"a point too far from the end is refused", "1|234", ".", "1|234", 10},
        {"a point leaving two decimals", "12|34", ".", "12.|34", 10},
        {"letters are refused", "|", "a1b", "1|"},
        {"a selection is replaced by a digit", "*123|", "4", "4|"},
        {"a selection is replaced by a minus", "*123|", "-", "-|"},
        {"a selection is replaced by a point", "*12|", ".", ".|"},
        {"backspace", "12|", "\\B", "1|"},
        {"backspace leaving zeros strips them", "1|05", "\\B", "|5"},
        {"backspace may not join the decimals to a full integer part", "123.4|5", "\\<\\B", "123.|45"},
        {"it may when they fit", "12.|3", "\\B", "12|3"},
        {"delete", "1|23", "\\D", "1|3"},
        {"delete stripping zeros moves the caret back", "|105", "\\D", "|5"},
        {"delete may not join the decimals to a full integer part", "123|.45", "\\D", "123|.45"},
        {"delete over a selection empties", "*12|", "\\D", "|"},
        {"a full field refuses digits", "12|", "3", "12|", 2},
    };
    for (const EditCase& c : cases) {
        CTextEntryText t;
        // The numeric rules must be in place before Check plays the keys.
        t.SetNumeric(true, n);
        Check(t, c);
    }
}

TEST(TextEntryText, NumericSettingsThatForbid)
{
    // The point and minus settings keep their defaults here, and a refused character does not stop
    // the run: "1.5" ends as "15".
    STextEntryNumeric n;
    n.maxIntegerDigits = 5;
    n.keepLeadingZeros = 1;
    const EditCase cases[] = {
        {"no point without the setting", "|", "1.5", "15|"},
        {"no minus without the setting", "|", "-1", "1|"},
        {"kept zeros", "|", "007", "007|"},
        {"a wide digit is not kept", "12|", "3", "12|", 10, 2},
    };
    for (const EditCase& c : cases) {
        CTextEntryText t;
        t.SetNumeric(true, n);
        Check(t, c);
    }
}

TEST(TextEntryText, SetTextCutsToTheMaximumAndReportsWhatChanged)
{
    CTextEntryText t;
    t.SetMaxLength(4);
    t.SetText("abcdef", 6);
    EXPECT_STREQ(t.GetText().GetChars(), "abcd");
    EXPECT_EQ(t.GetCaret(), 4);
    EXPECT_EQ(t.SetCaret(5), kEntryUnchanged);
    // An index out of range is rejected, not clamped: clamping -1 would have put the caret at 0,
    // but it stays at 4.
    EXPECT_EQ(t.SetCaret(-1), kEntryUnchanged);
    EXPECT_EQ(t.GetCaret(), 4);
    // Selecting reports a text change though the characters stay the same; the caret was already
    // at the end, so no move is reported.
    EXPECT_EQ(t.SelectAll(), kEntryTextChanged);
    // Setting the text ends the selection.
    EXPECT_EQ(t.SetText("xy", 2), kEntryTextChanged | kEntryCaretMoved | kEntrySelectionDropped);
    EXPECT_FALSE(t.IsAllSelected());
    EXPECT_EQ(t.Type(ETextEntryEdit::kCharacter, 'z'), kEntryTextChanged | kEntryCaretMoved);
    EXPECT_EQ(t.Type(ETextEntryEdit::kCharacter, 1), kEntryUnchanged);
    t.SelectAll();
    // The flags combine as bits: emptying the selected "xyz" changes the text, takes the caret
    // from 3 to 0 and ends the selection.
    EXPECT_EQ(t.Type(ETextEntryEdit::kBackspace), kEntryTextChanged | kEntryCaretMoved | kEntrySelectionDropped);
    // A null text gives an empty entry whatever length is passed with it.
    t.SetText(nullptr, 3);
    EXPECT_EQ(t.GetLength(), 0);
}

} // namespace
