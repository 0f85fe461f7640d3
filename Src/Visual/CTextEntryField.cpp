// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/CTextEntryField.h"

#include <cstring>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/VirtualKeys.h"
#include "Visual/CTextBox.h"
#include "Visual/CTextEntryGroup.h"
#include "Visual/CTxtFont.h"

namespace {

// Puts an editable line of text on screen and turns keys, clicks, focus and enabling into sprite
// updates. The text, caret position and selection live in mEdit, whose edits return change flags;
// Apply turns those flags into a redrawn text box and a moved caret sprite. Focus, enabling and
// blinking are separate states that the setters keep in step, so the order of their calls matters.
// The tick of the last blink is shared by all fields.
constexpr int16_t kNoPicture = 2; // the engine's empty image
constexpr int32_t kBlinkTicks = 31;

constexpr int16_t kKeyBackspace = 8;
constexpr int16_t kKeyShift = 16;
constexpr int16_t kKeyLeft = 37;
constexpr int16_t kKeyRight = 39;
constexpr int16_t kKeyDelete = 46;
constexpr int16_t kKeyPeriod = 190; // the main keyboard's, which the key map gives as 190

int32_t gLastBlinkTick = 0;

} // namespace

int32_t CTextEntryField::LastBlinkTick() { return gLastBlinkTick; }
void CTextEntryField::SetLastBlinkTick(int32_t tick) { gLastBlinkTick = tick; }

CTextEntryField::CTextEntryField(const STextEntryFieldSetup& setup)
    : mCaretSprite(setup.caretSprite),
      mFrameSprite(setup.frameSprite),
      mHighlightColour(setup.highlightColour),
      mHotSpot(setup.hotSpot),
      mFont(setup.font),
      mFrameCentre(setup.frameCentre)
{
    mEdit.SetMaxLength(setup.maxLength);
    mEdit.SetAllowedChars(setup.allowedChars);
    mEdit.SetNumeric(setup.numeric, setup.numericSettings);
    CTxtFont* font = mFont;
    // Without a font the width measures as 0, so typing is then limited by length and not by the
    // box.
    mEdit.SetBox(setup.width, [font](const CString2& s) -> int32_t {
        return font ? font->Measure(s.GetChars(), s.GetLength(), s.GetLength()) : 0;
    });
    if (mFrameSprite != -1) {
        mFrameAnim = NewAnim(static_cast<int16_t>(mFrameCentre.x - HalfWidth(mFrameSprite)),
                             static_cast<int16_t>(mFrameCentre.y - HalfHeight(mFrameSprite)), mFrameSprite);
    }
    CRect16 rect;
    rect.left = rect.top = 0;
    rect.right = setup.width;
    rect.bottom = setup.height;
    // The box is given the address of the edited text, so an edit only needs a Refresh to appear.
    // It has to exist before the caret animation is made, because CaretX asks it for the position.
    mTextBox = std::make_unique<CTextBox>(&mEdit.GetText(), mFont, setup.position, rect, setup.alignment);
    mCaretAnim = NewAnim(CaretX(), setup.caretTop, kNoPicture);
    if (mHotSpot != -1)
        NewSpot(mHotSpot, &setup.hotSpotRect);
}

CTextEntryField::~CTextEntryField()
{
    // Leaving the group first keeps its list and focus from pointing at a dead field. After
    // RemoveAll mGroup is already null and this is skipped.
    if (mGroup)
        mGroup->Forget(this);
    DeleteAnim(mCaretAnim.Get());
    if (mFrameAnim.Get())
        DeleteAnim(mFrameAnim.Get());
    // RemoveAll sets mHotSpot to -1 when it deletes the spot itself, so the spot is not deleted
    // twice.
    if (mHotSpot != -1)
        DeleteSpot(mHotSpot);
}

int16_t CTextEntryField::CaretX() const { return mTextBox->CharPositionToX(mEdit.GetCaret()); }

void CTextEntryField::RedrawBox()
{
    // The background is a setting of the font, which the field does not own, so it goes back to 0
    // right after the redraw; otherwise later text in this font would be painted on the highlight
    // too.
    if (mEdit.IsAllSelected() && mFont) {
        // The cell background paints every character cell of the text.
        mFont->SetCellBackground(static_cast<uint8_t>(mHighlightColour & 0xFF));
        mTextBox->Refresh(false);
        mFont->SetCellBackground(0);
    } else {
        mTextBox->Refresh(false);
    }
}

void CTextEntryField::ShowCaret(bool shown, int16_t wait)
{
    mCaretShown = shown;
    // The y is read back from the animation and not taken from the setup, so a caret shifted by
    // MoveBy keeps its new height.
    AnimChangeSpriteAndMoveTo(mCaretAnim.Get(), shown ? mCaretSprite : kNoPicture, CaretX(), GetAnimY(mCaretAnim.Get()));
    // Waiting steps the animations, whose callbacks may delete this field, so nothing may touch
    // the field after a call with wait set.
    if (wait)
        WaitForAnim(mCaretAnim.Get());
}

void CTextEntryField::ShowFrame(int16_t sprite)
{
    if (!mFrameAnim.Get())
        return;
    if (sprite == kNoPicture) {
        AnimChangeSprite(mFrameAnim.Get(), kNoPicture);
        return;
    }
    // The position is worked out again for each sprite, so looks of different sizes share one
    // centre: with centre x 100 and half width 30 the left edge is at 70.
    AnimChangeSpriteAndMoveTo(mFrameAnim.Get(), sprite, static_cast<int16_t>(mFrameCentre.x - HalfWidth(sprite)),
                              static_cast<int16_t>(mFrameCentre.y - HalfHeight(sprite)));
}

// A blinking caret keeps its current phase here, while a resting one is shown. Without focus, or
// with the whole text selected, it is hidden.
void CTextEntryField::Apply(uint16_t changes)
{
    if (changes & (kEntryTextChanged | kEntrySelectionDropped))
        RedrawBox();
    // The caret follows even when only the text changed: with a centred or
    // right alignment every character moves.
    if (changes != kEntryUnchanged)
        ShowCaret(mFocused && !mEdit.IsAllSelected() && (mBlinking ? mCaretShown : true), 0);
}

void CTextEntryField::SetText(const char* text)
{
    Apply(mEdit.SetText(text, static_cast<int16_t>(text ? std::strlen(text) : 0)));
}

void CTextEntryField::SetText(const CString2& text) { Apply(mEdit.SetText(text.GetChars(), text.GetLength())); }

void CTextEntryField::SetEnabled(int16_t flag)
{
    // The focus goes while the field still counts as enabled. Through the group this comes back as
    // SetFocused(0), which also clears the group's own focus pointer; the disabled look is set
    // afterwards and so wins.
    if (mFocused && !flag) {
        if (mGroup && mGroup->GetFocus() == this)
            mGroup->SetFocus(nullptr);
        else
            SetFocused(0);
    }
    mEnabled = flag ? 1 : 0;
    if (mHighlightColour) {
        ShowFrame(mEnabled ? mFrameSprite : kNoPicture);
        if (mEnabled && mFocused)
            SelectAll();
    } else {
        // With base sprite 40 this gives 40 when enabled, 41 when focused and 42 when disabled.
        ShowFrame(static_cast<int16_t>(mFrameSprite + (!mEnabled ? 2 : mFocused ? 1 : 0)));
    }
    if (mHotSpot != -1)
        SetSpotEnabled(mHotSpot, mEnabled);
}

void CTextEntryField::SetFocused(int16_t flag)
{
    if (flag && !mEnabled) {
        // Gaining the focus enables the field.
        mEnabled = 1;
        if (mHotSpot != -1)
            SetSpotEnabled(mHotSpot, 1);
    }
    mFocused = flag ? 1 : 0;
    if (mHighlightColour) {
        if (flag) {
            ShowFrame(mFrameSprite);
            // Selecting comes before the SetBlinking call below, which then returns early and
            // leaves the caret hidden. Empty text cannot be selected, so there the caret does
            // start to blink.
            SelectAll();
        } else {
            Apply(mEdit.DropSelection());
        }
    } else {
        ShowFrame(static_cast<int16_t>(mFrameSprite + (flag ? 1 : mEnabled ? 0 : 2)));
    }
    SetBlinking(mFocused);
}

// Turning the blinking off does not hide the caret of a focused field: it stays visible and still.
// Turning it on also starts from the visible phase.
void CTextEntryField::SetBlinking(int16_t flag, int16_t wait)
{
    if (flag && mEdit.IsAllSelected())
        return;
    mBlinking = flag ? 1 : 0;
    ShowCaret(mFocused && !mEdit.IsAllSelected(), wait);
}

void CTextEntryField::SetCaret(int16_t position, int16_t wait)
{
    if (mEdit.SetCaret(position) == kEntryUnchanged)
        return;
    ShowCaret(mFocused && !mEdit.IsAllSelected(), wait);
}

void CTextEntryField::SelectAll()
{
    if (mEdit.SelectAll() == kEntryUnchanged)
        return;
    // BlinkCaret would otherwise bring the caret back on top of the selected text.
    mBlinking = 0;
    ShowCaret(false, 0);
    RedrawBox();
}

void CTextEntryField::MoveBy(int16_t dx, int16_t dy)
{
    AnimMoveBy(mCaretAnim.Get(), dx, dy);
    if (mFrameAnim.Get())
        AnimMoveBy(mFrameAnim.Get(), dx, dy);
    mTextBox->MoveSprite(dx, dy);
}

bool CTextEntryField::HandleClick(const CCorAnim* clicked)
{
    if (!mEnabled || !clicked || (!mTextBox->OwnsSprite(clicked) && clicked != mFrameAnim.Get()))
        return false;
    // Clicking into a selected text ends the selection, so that ClickToCaret can then show the
    // caret.
    if (mFocused && mEdit.IsAllSelected())
        Apply(mEdit.DropSelection());
    return true;
}

void CTextEntryField::ClickToCaret()
{
    int16_t x = 0, y = 0;
    GetMouse(&x, &y);
    // Position 0 is the fallback for a click left of the text. With positions at x 100, 108 and
    // 116, a click at 115 gives position 1.
    int16_t best = 0;
    for (int16_t pos = 1; pos <= mEdit.GetLength(); ++pos)
        if (mTextBox->CharPositionToX(pos) <= x)
            best = pos;
    if (mEdit.SetCaret(best) != kEntryUnchanged)
        ShowCaret(mFocused && !mEdit.IsAllSelected(), 1);
}

void CTextEntryField::Key(int16_t key)
{
    // The key message being handled decides, not the code the field is
    // handed: the module's key entry gives its screens characters ('e'
    // arrives as 101, which as a key code is the keypad's 5; '%' as 37,
    // which is Left). Without a message (a key a screen makes up) the code
    // handed is the key.
    const int32_t handled = HandledMessageKey();
    const int32_t pressed = handled >= 0 ? handled : key;
    // The caret stands still while the key is handled.
    SetBlinking(0);
    switch (pressed) {
    case kKeyBackspace: Apply(mEdit.Type(ETextEntryEdit::kBackspace)); break;
    case kKeyDelete: Apply(mEdit.Type(ETextEntryEdit::kDelete)); break;
    case kKeyLeft: Apply(mEdit.CaretLeft()); break;
    case kKeyRight: Apply(mEdit.CaretRight()); break;
    case kKeyShift: break;
    default: {
        int32_t ch = TypedCharOfKey(pressed);
        // The key map gives the main keyboard's period key as its key code.
        if (pressed == kKeyPeriod && ch == kKeyPeriod)
            ch = '.';
        if (ch != 0)
            Apply(mEdit.Type(ETextEntryEdit::kCharacter, ch));
        break;
    }
    }
    // Blinking again (not while the whole text is selected).
    if (mFocused)
        SetBlinking(1);
}

void CTextEntryField::BlinkCaret()
{
    if (!mBlinking)
        return;
    const int32_t now = static_cast<int32_t>(TickCount());
    if (now - gLastBlinkTick < kBlinkTicks)
        return;
    // Stored before the caret is shown, because the wait inside ShowCaret may run callbacks. With
    // a last toggle at tick 1000, tick 1030 is too early and 1031 toggles.
    gLastBlinkTick = now;
    ShowCaret(!mCaretShown, 1);
}
