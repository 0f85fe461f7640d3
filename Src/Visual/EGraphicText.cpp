// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EGraphicText.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"
#include "Visual/EFontRegistry.h"

namespace {

constexpr int16_t kMoveByOpcode = 2;
constexpr int16_t kMoveToOpcode = 8;

// Packs x into the low and y into the high 16 bits. Both go through uint16_t first, or the sign of
// a negative x would fill the y half: (-1, 2) gives 0x0002FFFF.
int32_t PackPoint(int16_t x, int16_t y)
{
    return static_cast<int32_t>(static_cast<uint16_t>(x)) |
           static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16);
}

// Can still answer null, when no registry is current or it has no fonts, so callers must check.
CTxtFont* FontFor(int16_t fontId)
{
    if (CTxtFont* font = FindFont(fontId))
        return font;
    // Every module registers its fonts when it starts; a text asking for
    // another one is drawn in the module's first font rather than not at all.
    display::ReportCallerFault("EGraphicText: font id not registered");
    EModuleFonts* fonts = EModuleFonts::Current();
    return fonts ? fonts->Fallback() : nullptr;
}

} // namespace

EGraphicText::EGraphicText(EDirector* owner, CPoint16 position, int16_t layer, int16_t width, int16_t height,
                           int16_t fontId, uint8_t alignment, int16_t backgroundColour, CPoint16 margins,
                           int16_t lineGap, int16_t backgroundPicture)
    : EVisualItem(owner, 1), mFontId(fontId), mFont(FontFor(fontId)), mBackgroundPicture(backgroundPicture)
{
    const CRect16 rect(int16_t{0}, int16_t{0}, width, height);
    STextBoxOptions options;
    // The box gets the address of the member, not a text of its own to keep up to date: Show and
    // Hide change mShown and then refresh.
    options.text = &mShown;
    options.font = mFont;
    options.position = position;
    options.rect = &rect;
    options.alignment = alignment;
    options.margins = margins;
    // -1 leaves the gap of the options as it is. Otherwise the font's deepest descent is added: a
    // gap of 2 with a descent of 3 gives 5.
    if (lineGap != -1)
        options.lineGap = static_cast<int16_t>(lineGap + (mFont ? mFont->GetMaxDescent() : 0));
    // -1 means no picture, and the colour is used; with a picture the colour argument is ignored.
    if (backgroundPicture == -1) {
        mBackgroundColour = static_cast<uint8_t>(ColorToPaletteIndex(backgroundColour));
        options.backgroundColour = mBackgroundColour;
    } else {
        options.backgroundPicture = backgroundPicture;
    }
    mBox = std::make_unique<CTextBox>(options);
    mAnim = mBox->GetAnim();
    SetAnimUserData(mAnim.Get(), this);
    SetLayer(layer);
}

EGraphicText::~EGraphicText()
{
    // The box goes first, because it was given the background picture. The picture belongs to this
    // item and is deleted with it, so a caller must not share it or free it.
    mBox.reset();
    if (mBackgroundPicture != -1)
        DeleteSprite(mBackgroundPicture);
}

// ------------------------------------------------------------------ texts

void EGraphicText::Refresh() { mBox->Refresh(mKeepLeadingBlanks == 0); }

void EGraphicText::ClearText()
{
    CEmbedableString& text = GetText();
    // No refresh is made here, so the caller decides when the change is drawn.
    if (text.GetLength() > 0)
        text.Assign("");
}

void EGraphicText::InsertPicture(int16_t position, int16_t pictureId, int16_t drop, int16_t addBlank)
{
    GetText().InsertPictureCode(position, pictureId, drop, addBlank);
}

// ------------------------------------------------------------------ colours and size

void EGraphicText::SetBoxWidth(int16_t width)
{
    const CRect16& b = mBox->GetBounds();
    // The height is worked out from the present bounds and passed back unchanged.
    mBox->SetBoundsSize(width, static_cast<int16_t>(b.bottom - b.top));
}

void EGraphicText::SetBoxHeight(int16_t height)
{
    const CRect16& b = mBox->GetBounds();
    mBox->SetBoundsSize(static_cast<int16_t>(b.right - b.left), height);
}

void EGraphicText::SetTextColour(int16_t colour, int16_t map)
{
    mBox->SetTextColour(map ? ColorToPaletteIndex(colour) : colour);
    // While hidden, the box just takes the colour; Show draws with it later.
    if (IsVisible())
        Refresh();
}

void EGraphicText::SetBackgroundColour(int16_t colour, int16_t map)
{
    const uint8_t c = static_cast<uint8_t>(map ? ColorToPaletteIndex(colour) : colour);
    if (c == mBackgroundColour)
        return;
    mBackgroundColour = c;
    // While hidden the colour is just remembered, because Hide has set the box's background to 0.
    // Show hands the remembered colour over.
    if (IsVisible()) {
        mBox->SetBackgroundColour(c);
        Refresh();
    }
}

// ------------------------------------------------------------------ showing

void EGraphicText::Show(int16_t mode)
{
    if (mode != kShowPlain || IsVisible())
        return;
    EVisualItem::Show(mode);
    // Hide took the background away from the box, so it is given back before the text is drawn.
    if (mBackgroundPicture != -1)
        mBox->SetBackgroundPicture(mBackgroundPicture);
    else
        mBox->SetBackgroundColour(mBackgroundColour);
    // The text waited in mKept while the item was hidden. It moves back to mShown, the string the
    // box draws, and mKept is emptied.
    mShown.Assign(mKept);
    mKept.Assign("");
    Refresh();
}

// Hiding empties the box instead of removing its animation: no picture, colour 0 and no text. The
// animation therefore keeps its place and stacking for the next Show.
void EGraphicText::Hide(int16_t mode)
{
    if (mode != kShowPlain || !IsVisible())
        return;
    EVisualItem::Hide(mode);
    mBox->SetBackgroundPicture(-1);
    mBox->SetBackgroundColour(0);
    // Must come before mShown is cleared, or the text would be lost.
    mKept.Assign(mShown);
    mShown.Assign("");
    Refresh();
}

// ------------------------------------------------------------------ the other slots

void EGraphicText::UpdateClipping()
{
    if (HasCustomBounds())
        SetAnimClipRect(mAnim.Get(), &mBounds);
    else
        SetAnimClipRect(mAnim.Get(), nullptr);
}

// Without an item to go by, the text is brought to the front.
void EGraphicText::StackBefore(EVisualItem* item)
{
    if (!item) {
        BringAnimToFront(mAnim.Get());
        return;
    }
    // Below another graphic text or an animation item; others have no
    // animation to stack against.
    if (CCorAnim* other = item->GetStackingAnim())
        PlaceAnimBefore(mAnim.Get(), other);

}

CPoint16 EGraphicText::GetLocation() { return CPoint16(GetAnimX(mAnim.Get()), GetAnimY(mAnim.Get())); }

CRect16 EGraphicText::GetFrameRect()
{
    const CPoint16 at = GetLocation();
    int16_t width = 0, height = 0;
    GetSpriteSize(mBox->GetBitmap(), &width, &height);
    // The size is that of the drawn bitmap, not of the box's bounds. At (10, 20) a bitmap of 100
    // by 30 gives (10, 20, 110, 50), cut to the custom bounds if there are any.
    CRect16 frame(at.x, at.y, static_cast<int16_t>(at.x + width), static_cast<int16_t>(at.y + height));
    if (HasCustomBounds())
        frame = frame & mBounds;
    return frame;
}

void EGraphicText::Invalidate()
{
    const CRect16 frame = GetFrameRect();
    InvalRect(&frame);
}

void EGraphicText::Enable()
{
    // The animation and the item each hold their own state, so both are changed together here and
    // in Disable.
    SetAnimClickable(mAnim.Get(), 1);
    EVisualItem::Enable();
}

void EGraphicText::Disable()
{
    SetAnimClickable(mAnim.Get(), 0);
    EVisualItem::Disable();
}

int16_t EGraphicText::HitTest(CPoint16 point, int16_t loose)
{
    if (!IsVisible())
        return 0;
    const CRect16 frame = GetFrameRect();
    // Spares the pixel test for points outside, and keeps parts cut off by custom bounds from
    // being hit, since the mask test below is not told of them.
    if (!frame.Contains(point))
        return 0;
    const CPoint16 at = GetLocation();
    return HitTestMaskSprite(point.x, point.y, mBox->GetBitmap(), at.x, at.y, loose) != 0 ? 1 : 0;
}

void EGraphicText::AddScanTarget(CPoint16 offset, int16_t code)
{
    if (IsVisible() && IsEnabled())
        AddScanAnimItem(-1, mAnim.Get(), offset.x, offset.y, code, 1);
}

void EGraphicText::AddInstruction(int16_t opcode, int32_t argument) { AnimAddInstruction(mAnim.Get(), opcode, argument); }

// A distance is the same in module and screen terms, so no origin is added, unlike in MoveTo.
void EGraphicText::MoveBy(CPoint16 delta) { AnimAddInstruction(mAnim.Get(), kMoveByOpcode, PackPoint(delta.x, delta.y)); }

void EGraphicText::MoveTo(CPoint16 point)
{
    // The animation lives in screen terms; the point is the module's.
    const CCoreApp* app = GetCoreApp();
    // With the module's origin at 64, x = 10 becomes 74. GetLocation answers in the animation's
    // terms, so passing its result to MoveTo would add the origin a second time.
    const int16_t x = static_cast<int16_t>(point.x + (app ? app->GetModuleOriginX() : 0));
    const int16_t y = static_cast<int16_t>(point.y + (app ? app->GetModuleOriginY() : 0));
    AnimAddInstruction(mAnim.Get(), kMoveToOpcode, PackPoint(x, y));
}
