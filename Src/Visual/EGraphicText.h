// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The item that shows a text in one of the module's bitmap fonts: a box of
// fixed size laid out and rendered by its own text box into a sprite shown
// by an engine animation. Counters, labels, read-outs, list lines, help
// bubbles and page texts are all graphic texts. Hiding keeps the animation
// on screen and empties its bitmap; the text waits in the kept text until
// the item is shown again.
#include <cstdint>
#include <memory>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/EVisualItem.h"

class CCorAnim;
class CTextBox;
class CTxtFont;

class EGraphicText : public EVisualItem {
public:
    // A font id the module has not registered draws in the module's first
    // font (a caller fault, reported in debug builds). lineGap -1: the text
    // box's default; else it is added to the font's maximum descent.
    // backgroundPicture -1: none, and the background colour (a logical one)
    // fills the box.
    EGraphicText(EDirector* owner, CPoint16 position, int16_t layer, int16_t width, int16_t height, int16_t fontId,
                 uint8_t alignment, int16_t backgroundColour, CPoint16 margins, int16_t lineGap,
                 int16_t backgroundPicture);
    // Deletes the text box (animation and bitmap) and the background
    // picture's sprite, then leaves the layer.
    ~EGraphicText() override;

    void UpdateClipping() override;
    void StackBefore(EVisualItem* item) override;
    // Plain mode only (dissolve and iris are not offered).
    void Show(int16_t mode) override;
    void Hide(int16_t mode) override;
    CPoint16 GetLocation() override;
    void Invalidate() override;
    // The refresh.
    int16_t WaitUntilDone() override
    {
        Refresh();
        return 1;
    }
    void Enable() override;
    void Disable() override;
    int16_t HitTest(CPoint16 point, int16_t loose) override;
    void AddScanTarget(CPoint16 offset, int16_t code) override;
    virtual void AddInstruction(int16_t opcode, int32_t argument);
    CCorAnim* GetStackingAnim() const override { return mAnim.Get(); }

    // Lays the current text out and draws it (blanks at line starts skipped
    // unless kept).
    void Refresh();
    // The shown text while visible, the kept text while hidden; callers
    // change it and then refresh.
    CEmbedableString& GetText() { return IsVisible() ? mShown : mKept; }
    void SetText(const char* text) { GetText().Assign(text); }
    void SetTextString(const CString2& text) { GetText().Assign(text); }
    void ClearText();
    bool IsEmpty() { return GetText().GetLength() <= 0; }
    void InsertPicture(int16_t position, int16_t pictureId, int16_t drop, int16_t addBlank);
    void SetKeepLeadingBlanks(int16_t keep) { mKeepLeadingBlanks = keep; }

    // The new size takes effect (with a new bitmap) at the next refresh.
    void SetBoxWidth(int16_t width);
    void SetBoxHeight(int16_t height);
    // With map set the colour is a logical one (ColorToPaletteIndex).
    void SetTextColour(int16_t colour, int16_t map);
    void SetBackgroundColour(int16_t colour, int16_t map);
    uint8_t GetBackgroundColour() const { return mBackgroundColour; }

    // The bitmap's rectangle at the location, cut to custom bounds.
    CRect16 GetFrameRect();
    // Both go into the animation's instructions and take effect at its
    // next step, in the order given.
    void MoveBy(CPoint16 delta);
    void MoveTo(CPoint16 point);

    CCorAnim* GetAnim() const { return mAnim.Get(); }
    CTextBox& GetTextBox() { return *mBox; }
    int16_t GetFontId() const { return mFontId; }
    CTxtFont* GetFont() const { return mFont; }

private:
    CEmbedableString mShown;
    CEmbedableString mKept;
    std::unique_ptr<CTextBox> mBox;
    int16_t mFontId;
    CTxtFont* mFont = nullptr;
    int16_t mBackgroundPicture;
    uint8_t mBackgroundColour = 0;
    int16_t mKeepLeadingBlanks = 0;
    // The text box's animation, which the engine may delete first: held by
    // a checked handle.
    EWeakRef<CCorAnim> mAnim;
};
