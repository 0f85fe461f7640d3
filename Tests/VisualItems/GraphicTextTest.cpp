// SPDX-License-Identifier: GPL-3.0-or-later
// The module's font registry and the graphic text item over its text box:
// registering, finding and measuring by font id, the default text colour,
// showing and hiding with the kept text, hits on ink only, refreshes only
// when something changed, and a font id the module never registered.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/SpriteCalls.h"
#include "TextFixture.h"
#include "Visual/CTextBox.h"
#include "Visual/EAnimation.h"
#include "Visual/CTxtFont.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EVisualLayer.h"

namespace {

using namespace texttest;

int gFaults = 0;
void CountFault(const char*) { ++gFaults; }

class GraphicTexts : public TextFixture {
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        mPreviousVisuals = EModuleVisuals::SetCurrent(&visuals);
        mPreviousFonts = EModuleFonts::SetCurrent(&fonts);
        mPreviousHook = display::SetCallerFaultHook(CountFault);
        gFaults = 0;
    }
    void TearDown() override
    {
        display::SetCallerFaultHook(mPreviousHook);
        fonts.FreeAll();
        EModuleFonts::SetCurrent(mPreviousFonts);
        EModuleVisuals::SetCurrent(mPreviousVisuals);
        TextFixture::TearDown();
    }
    std::unique_ptr<EGraphicText> Make(int16_t fontId = kFontId, int16_t background = 0)
    {
        return std::make_unique<EGraphicText>(nullptr, CPoint16(10, 20), 0, 40, 12, fontId, 0x11, background,
                                              CPoint16(0, 0), -1, -1);
    }
    static SPixels Bitmap(EGraphicText& t) { return ReadSprite(t.GetTextBox().GetBitmap()); }

    EModuleVisuals visuals;
    EModuleFonts fonts;
    EModuleVisuals* mPreviousVisuals = nullptr;
    EModuleFonts* mPreviousFonts = nullptr;
    display::CallerFaultHook mPreviousHook = nullptr;
};

TEST_F(GraphicTexts, RegistryFindsMeasuresAndKeepsTheFirstFontOfAnId)
{
    EXPECT_EQ(FindFont(kFontId), nullptr);
    EXPECT_EQ(GetFontLineHeight(kFontId), 0);
    EXPECT_EQ(MeasureText(kFontId, "AB"), 0);
    RegisterFont(kFontId, 12, 1);
    CTxtFont* first = FindFont(kFontId);
    ASSERT_NE(first, nullptr);
    RegisterFont(kFontId, 9, 3);
    EXPECT_EQ(FindFont(kFontId), first);
    EXPECT_EQ(first->GetSizeNumber(), 12);
    EXPECT_EQ(fonts.Count(), 1u);
    EXPECT_EQ(GetFontLineHeight(kFontId), 10);
    EXPECT_EQ(MeasureText(kFontId, "AB"), 12);
    EXPECT_EQ(MeasureText(kFontId, CString2("A B")), 16);

    SetDefaultTextColour(5, 1);
    EXPECT_EQ(GetDefaultTextColour(), 15);
    SetDefaultTextColour(0, 1);
    EXPECT_EQ(GetDefaultTextColour(), 0);
    SetDefaultTextColour(7, 0);
    EXPECT_EQ(GetDefaultTextColour(), 7);

    FreeFontList(&fonts);
    EXPECT_EQ(FindFont(kFontId), nullptr);
    // Without a current module nothing is registered or found.
    EModuleFonts::SetCurrent(nullptr);
    RegisterFont(kFontId, 12, 1);
    EXPECT_EQ(FindFont(kFontId), nullptr);
    EModuleFonts::SetCurrent(&fonts);
    EXPECT_EQ(fonts.Count(), 0u);
}

TEST_F(GraphicTexts, HidingKeepsTheTextAndTheAnimationShowingBringsItBack)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make();
    EXPECT_TRUE(text->IsVisible());
    EXPECT_TRUE(text->IsEmpty());
    text->SetText("AB");
    text->Refresh();
    EXPECT_EQ(Bitmap(*text).Columns(0, 12).last, 11);

    text->Hide(kShowPlain);
    EXPECT_FALSE(text->IsVisible());
    EXPECT_EQ(Bitmap(*text).Rows().first, -1);
    EXPECT_STREQ(text->GetText().GetChars(), "AB"); // the kept text
    // Set while hidden, shown later.
    text->SetText("C");
    EXPECT_EQ(GetAnimX(text->GetAnim()), 10); // still in the animation list
    text->Show(kShowDissolve);
    text->Show(kShowIris);
    EXPECT_FALSE(text->IsVisible());
    text->Show(kShowPlain);
    EXPECT_TRUE(text->IsVisible());
    EXPECT_EQ(Bitmap(*text).Columns(0, 12).last, 3);
    EXPECT_STREQ(text->GetText().GetChars(), "C");
    text->ClearText();
    EXPECT_TRUE(text->IsEmpty());

    // Leading blanks are skipped unless kept.
    text->SetText(" C");
    text->Refresh();
    EXPECT_EQ(Bitmap(*text).Columns(0, 12).first, 0);
    text->SetKeepLeadingBlanks(1);
    text->Refresh();
    EXPECT_EQ(Bitmap(*text).Columns(0, 12).first, 4);

    // A picture code goes into the current text.
    text->SetText("AB");
    text->InsertPicture(1, kPicture, 0, 1);
    EXPECT_EQ(text->GetText().GetLength(), 2 + 6 + 1);
    text->Refresh();
    EXPECT_EQ(Bitmap(*text).Columns(0, 12, kPictureInk).first, 6);
}

// A page text scrolls by moves and comes home by a move to its place: both
// run at the animation's next step, in the order they were given.
TEST_F(GraphicTexts, MovesByAndToInTheOrderGiven)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make();
    text->MoveBy(CPoint16(0, -14));
    text->MoveBy(CPoint16(0, -14));
    EXPECT_EQ(text->GetLocation(), CPoint16(10, 20)); // not yet stepped
    display.GetAnimList()->StepAll();
    EXPECT_EQ(text->GetLocation(), CPoint16(10, -8));
    text->MoveBy(CPoint16(5, -14));
    text->MoveTo(CPoint16(60, 85));
    text->MoveBy(CPoint16(0, -14));
    for (int i = 0; i < 3; ++i)
        display.GetAnimList()->StepAll();
    EXPECT_EQ(text->GetLocation(), CPoint16(60, 71));
}

// The module may delete every animation while a text lives on: the text
// (and its box) then leave alone the animations made afterwards, wherever
// those were placed in memory.
TEST_F(GraphicTexts, ATextWhoseAnimationTheEngineDeletedTouchesNoOtherAnimation)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make();
    // Two new bitmaps shown: the animation freed the first when it showed
    // the second.
    for (const char* shown : {"AB", "ABC"}) {
        text->SetText(shown);
        text->GetTextBox().SetBoundsSize(40, 12);
        text->Refresh();
        WaitForAnim(text->GetAnim());
    }
    DeleteAllAnims();
    EXPECT_EQ(text->GetAnim(), nullptr);
    EXPECT_EQ(text->GetTextBox().GetAnim(), nullptr);
    // Made now, it may take the id of the bitmap the animation freed.
    const int16_t mine = CreateSprite(4, 4, true);
    ASSERT_GE(mine, 0);
    CCorAnim* other = NewAnim(30, 30, 2);
    const int16_t x = GetAnimX(other);
    text->SetText("C");
    text->GetTextBox().SetBoundsSize(40, 12);
    text->Refresh();
    text->Hide(kShowPlain);
    text->Show(kShowPlain);
    text->Disable();
    text->Enable();
    EXPECT_FALSE(text->GetTextBox().OwnsSprite(other));
    text.reset();
    ASSERT_TRUE(display.GetAnimList()->Contains(other));
    EXPECT_EQ(GetAnimX(other), x);
    EXPECT_EQ(GetAnimUserData(other), nullptr);
    EXPECT_EQ(GetAnimSprite(other), 2);
    DeleteAnim(other);
    int16_t w = 0, h = 0;
    GetSpriteSize(mine, &w, &h);
    EXPECT_EQ(w, 4) << "the text deleted only bitmaps of its own";
    DeleteSprite(mine);
}

TEST_F(GraphicTexts, HitsOnlyOnInkInsideTheFrame)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make();
    text->SetText("A");
    text->Refresh();
    EXPECT_EQ(text->GetLocation(), CPoint16(10, 20));
    EXPECT_EQ(text->GetFrameRect(), CRect16(10, 20, 50, 32));
    // (2, 3) of the A holds ink; (30, 5) is transparent, far from any.
    EXPECT_EQ(text->HitTest(CPoint16(12, 23), 0), 1);
    EXPECT_EQ(text->HitTest(CPoint16(40, 25), 0), 0);
    EXPECT_EQ(text->HitTest(CPoint16(60, 25), 0), 0);
    // Custom bounds cut the frame.
    text->SetBounds(CRect16(0, 0, 11, 100));
    EXPECT_EQ(text->GetFrameRect(), CRect16(10, 20, 11, 32));
    EXPECT_EQ(text->HitTest(CPoint16(12, 23), 0), 0);
    text->SetBounds(kScreenRect);
    text->Hide(kShowPlain);
    EXPECT_EQ(text->HitTest(CPoint16(12, 23), 0), 0);
}

TEST_F(GraphicTexts, ColoursRefreshOnlyWhenTheyChange)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make(kFontId, 5); // a logical colour: palette index 15
    EXPECT_EQ(text->GetBackgroundColour(), 15);
    EXPECT_EQ(Bitmap(*text).At(0, 0), 15);
    CCorAnim* anim = text->GetAnim();
    const int32_t before = anim->GetInstructionCount();
    text->SetBackgroundColour(5, 1);
    EXPECT_EQ(anim->GetInstructionCount(), before);
    text->SetBackgroundColour(6, 1);
    EXPECT_GT(anim->GetInstructionCount(), before);
    EXPECT_EQ(Bitmap(*text).At(0, 0), 16);
    // Hidden: kept, shown again with the item.
    text->Hide(kShowPlain);
    EXPECT_EQ(Bitmap(*text).At(0, 0), 0);
    text->SetBackgroundColour(7, 0);
    EXPECT_EQ(Bitmap(*text).At(0, 0), 0);
    text->Show(kShowPlain);
    EXPECT_EQ(Bitmap(*text).At(0, 0), 7);

    text->SetText("B");
    text->SetTextColour(33, 0);
    EXPECT_EQ(Bitmap(*text).Columns(0, 12, 33).first, 0);
}

TEST_F(GraphicTexts, AFontIdNotRegisteredDrawsInTheModulesFirstFont)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make(77);
    EXPECT_EQ(text->GetFont(), FindFont(kFontId));
    EXPECT_EQ(gFaults, display::kCallerChecks ? 1 : 0);
    text->SetText("AB");
    text->Refresh();
    EXPECT_EQ(Bitmap(*text).Columns(0, 12).last, 11);

    // With no font at all the item still stands and draws nothing.
    text.reset();
    fonts.FreeAll();
    auto bare = Make(77);
    EXPECT_EQ(bare->GetFont(), nullptr);
    bare->SetText("AB");
    bare->Refresh();
    EXPECT_EQ(Bitmap(*bare).Rows().first, -1);
}

} // namespace

namespace {

TEST_F(GraphicTexts, StackingPlacesTheAnimationBelowTheOtherTextsOrOnTop)
{
    RegisterFont(kFontId, 12, 1);
    auto a = Make();
    auto b = Make();
    auto c = Make();
    CAnimList& list = *display.GetAnimList();
    a->StackBefore(c.get());
    EXPECT_EQ(list.IndexOf(a->GetAnim()) + 1, list.IndexOf(c->GetAnim()));
    c->StackBefore(nullptr);
    EXPECT_EQ(list.IndexOf(c->GetAnim()), list.GetCount() - 1);
    // The item is the animation's user data.
    EXPECT_EQ(GetAnimUserData(b->GetAnim()), b.get());
}

} // namespace

namespace {

TEST_F(GraphicTexts, StacksBelowAnAnimationItemAndAnAnimationBelowIt)
{
    RegisterFont(kFontId, 12, 1);
    auto text = Make();
    EAnimation picture(nullptr, CPoint16(0, 0), 0, kPicture, 0, 1);
    CAnimList& list = *display.GetAnimList();
    text->StackBefore(&picture);
    EXPECT_EQ(list.IndexOf(text->GetAnim()) + 1, list.IndexOf(picture.GetAnim()));
    picture.StackBefore(text.get());
    EXPECT_EQ(list.IndexOf(picture.GetAnim()) + 1, list.IndexOf(text->GetAnim()));
}

} // namespace
