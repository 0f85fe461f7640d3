// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line text entry drawn with the program's own sprites and bitmap
// fonts: the text in a text box, a blinking caret sprite, an optional frame
// sprite with three looks (enabled, focused, disabled), and a hot spot that
// reacts to the pointer. Plain fields take the characters the keyboard
// types (or only listed ones); numeric fields take a sign, a point and
// digits within their limits. A field belongs to a CTextEntryGroup, which
// keeps the keyboard focus.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/CTextEntryText.h"

class CCorAnim;
class CTextBox;
class CTextEntryGroup;
class CTxtFont;

// Everything a field is made with.
struct STextEntryFieldSetup {
    CTxtFont* font = nullptr;     // not owned; must outlive the field
    CPoint16 position{0, 0};      // the text box's top-left on screen
    int16_t width = 0;            // the text box's size
    int16_t height = 0;
    uint8_t alignment = 0x01 | 0x40; // text alignment flags: left, middle
    int16_t caretSprite = -1;
    int16_t caretTop = 0;         // screen y of the caret sprite
    int16_t frameSprite = -1;     // base look, base + 1 focused, base + 2 disabled; -1 none
    CPoint16 frameCentre{0, 0};
    int16_t maxLength = 255;
    // 0: focus shows with the frame; else the whole text is selected on
    // this colour when the field gains the focus.
    int16_t highlightColour = 0;
    int16_t hotSpot = -1;         // engine spot id, -1 none
    CRect16 hotSpotRect;
    std::vector<int16_t> allowedChars; // empty: every character
    bool numeric = false;
    STextEntryNumeric numericSettings;
};

class CTextEntryField : public ETrackable {
public:
    explicit CTextEntryField(const STextEntryFieldSetup& setup);
    // Deletes both animations, the hot spot and the text box.
    ~CTextEntryField();
    CTextEntryField(const CTextEntryField&) = delete;
    CTextEntryField& operator=(const CTextEntryField&) = delete;

    // The text becomes its first maximum-length characters; caret at the
    // end; no selection.
    void SetText(const char* text);
    void SetText(const CString2& text);
    const CString2& GetText() const { return mEdit.GetText(); }

    void SetEnabled(int16_t flag);
    void SetFocused(int16_t flag);
    void SetBlinking(int16_t flag, int16_t wait = 0);
    // Positions outside 0 to the text's length are ignored.
    void SetCaret(int16_t position, int16_t wait = 0);
    void MoveCaret(int16_t delta) { SetCaret(static_cast<int16_t>(mEdit.GetCaret() + delta)); }
    void SelectAll();
    void MoveBy(int16_t dx, int16_t dy);
    // Whether the field takes a click on that animation (its text box or
    // frame, while enabled).
    bool HandleClick(const CCorAnim* clicked);
    // The caret to the last position at or left of the last click.
    void ClickToCaret();
    // One key: while the engine handles a key message, that message's key
    // and the character it typed, whatever code `key` is; otherwise `key`
    // as a virtual-key code.
    void Key(int16_t key);
    // Toggles the caret when 31 ticks have passed since the last toggle of
    // any field.
    void BlinkCaret();

    int16_t GetCaret() const { return mEdit.GetCaret(); }
    bool IsAllSelected() const { return mEdit.IsAllSelected(); }
    bool IsBlinking() const { return mBlinking != 0; }
    bool IsFocused() const { return mFocused != 0; }
    bool IsEnabled() const { return mEnabled != 0; }
    bool IsCaretShown() const { return mCaretShown; }
    int16_t GetHotSpot() const { return mHotSpot; }
    int16_t GetHighlightColour() const { return mHighlightColour; }
    CCorAnim* GetCaretAnim() const { return mCaretAnim.Get(); }
    CCorAnim* GetFrameAnim() const { return mFrameAnim.Get(); }
    CTextBox* GetTextBox() const { return mTextBox.get(); }
    CTextEntryGroup* GetGroup() const { return mGroup; }

    // The tick of the last caret toggle, shared by every field.
    static int32_t LastBlinkTick();
    static void SetLastBlinkTick(int32_t tick);

private:
    friend class CTextEntryGroup;

    // Redraws and moves what an edit changed.
    void Apply(uint16_t changes);
    // The text box drawn again, on the highlight colour while all selected.
    void RedrawBox();
    void ShowFrame(int16_t sprite);
    void ShowCaret(bool shown, int16_t wait);
    int16_t CaretX() const;

    // The engine may delete these animations first (the module deleting
    // every animation): held by checked handles.
    EWeakRef<CCorAnim> mCaretAnim;
    int16_t mCaretSprite;
    EWeakRef<CCorAnim> mFrameAnim;
    int16_t mFrameSprite;
    int16_t mHighlightColour;
    int16_t mBlinking = 0;
    int16_t mFocused = 0;
    int16_t mEnabled = 1;
    int16_t mHotSpot;
    CTxtFont* mFont;
    std::unique_ptr<CTextBox> mTextBox;
    CTextEntryText mEdit;
    CTextEntryField* mNext = nullptr;
    CPoint16 mFrameCentre;
    CTextEntryGroup* mGroup = nullptr;
    bool mCaretShown = false;
};
