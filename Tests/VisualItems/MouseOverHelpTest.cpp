// SPDX-License-Identifier: GPL-3.0-or-later
// Mouse-over help: the handler's states on a hand-set tick count (arming,
// the delay, leaving, clicks, enabling, changed help indexes), and where
// the bubble goes beside the pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Visual/Base/VisualClock.h"
#include "Visual/EMouseOverHelpHandler.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"
#include "Visual/SBubblePlacement.h"

namespace {

int32_t gNow = 0;
int32_t FixedTicks() { return gNow; }

class Item : public EVisualItem {
public:
    explicit Item(int16_t help) : EVisualItem(nullptr, 1) { SetHelpIndex(help); }
    void UpdateClipping() override {}
    void StackBefore(EVisualItem*) override {}
    CPoint16 GetLocation() override { return CPoint16(0, 0); }
    void Invalidate() override {}
    int16_t WaitUntilDone() override { return 1; }
    int16_t HitTest(CPoint16, int16_t) override { return 1; }
    void AddScanTarget(CPoint16, int16_t) override {}
};

// Records what it is asked to show.
class RecordingHelp : public EMouseOverHelpHandler {
public:
    RecordingHelp() : EMouseOverHelpHandler(925, 100) {}
    void ShowHelp(CPoint16 p) override
    {
        log.push_back("show " + std::to_string(GetHelpIndex()) + " at " + std::to_string(p.x) + "," +
                      std::to_string(p.y) + " t" + std::to_string(gNow));
    }
    void ReshowHelp() override { log.push_back("reshow " + std::to_string(GetHelpIndex())); }
    void HideHelp() override { log.push_back("hide"); }
    std::vector<std::string> log;
};

// The module's visuals are current from before the handler is made until
// after it is gone.
struct CurrentVisuals {
    explicit CurrentVisuals(EModuleVisuals* v) : previous(EModuleVisuals::SetCurrent(v)) {}
    ~CurrentVisuals() { EModuleVisuals::SetCurrent(previous); }
    EModuleVisuals* previous;
};

class MouseOverHelp : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPreviousTicks = SetTickSource(FixedTicks);
        gNow = 1000;
    }
    void TearDown() override { SetTickSource(mPreviousTicks); }
    // The hover tracking's calls as the pump makes them, hovered item kept.
    void Enter(EVisualItem& item, CPoint16 p)
    {
        mVisuals.mHoveredItem = &item;
        help.Enter(&item, p);
    }
    void WithinAt(int32_t tick, CPoint16 p)
    {
        gNow = tick;
        help.Within(mVisuals.mHoveredItem, p);
    }

    EModuleVisuals mVisuals;
    CurrentVisuals mCurrent{&mVisuals};
    TickSource mPreviousTicks = nullptr;
    RecordingHelp help;
};

using Log = std::vector<std::string>;

TEST_F(MouseOverHelp, RegistersItselfWithTheModuleAndLeavesAtItsEnd)
{
    EXPECT_EQ(mVisuals.mMouseOverHandler, &help);
    {
        RecordingHelp second; // a module has one handler: the newer one
        EXPECT_EQ(mVisuals.mMouseOverHandler, &second);
    }
    EXPECT_EQ(mVisuals.mMouseOverHandler, nullptr);
    mVisuals.mMouseOverHandler = &help;
    EModuleVisuals other;
    {
        CurrentVisuals elsewhere(&other);
        RecordingHelp theirs;
        EXPECT_EQ(other.mMouseOverHandler, &theirs);
    }
    EXPECT_EQ(mVisuals.mMouseOverHandler, &help); // another module's end leaves ours
}

TEST_F(MouseOverHelp, ShowsAtTheFirstCheckAfterTheDelayWherePointerIsThen)
{
    Item item(4);
    Enter(item, CPoint16(10, 10));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    EXPECT_EQ(help.GetDueTick(), 1100);
    WithinAt(1099, CPoint16(11, 10));
    EXPECT_TRUE(help.log.empty());
    WithinAt(1105, CPoint16(12, 14));
    EXPECT_EQ(help.log, (Log{"show 4 at 12,14 t1105"}));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kShowing);
    WithinAt(1200, CPoint16(13, 14)); // shown once
    help.Leave(&item);
    EXPECT_EQ(help.log, (Log{"show 4 at 12,14 t1105", "hide"}));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    EXPECT_EQ(help.GetItem(), nullptr);
    help.Leave(nullptr); // not showing: nothing to hide
    EXPECT_EQ(help.log.size(), 2u);
}

TEST_F(MouseOverHelp, AnItemWithoutHelpNeverArms)
{
    Item item(-1);
    Enter(item, CPoint16(5, 5));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    WithinAt(5000, CPoint16(5, 5));
    EXPECT_TRUE(help.log.empty());
}

TEST_F(MouseOverHelp, AClickTakesTheBubbleAwayAndStartsTheDelayAgain)
{
    Item item(2);
    Enter(item, CPoint16(1, 1));
    WithinAt(1100, CPoint16(1, 1));
    gNow = 1150;
    help.Restart();
    EXPECT_EQ(help.log, (Log{"show 2 at 1,1 t1100", "hide"}));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    EXPECT_EQ(help.GetDueTick(), 1250);
    WithinAt(1249, CPoint16(1, 1));
    WithinAt(1250, CPoint16(2, 2));
    EXPECT_EQ(help.log.back(), "show 2 at 2,2 t1250");
}

TEST_F(MouseOverHelp, DisablingRemovesTheBubbleAndEnablingArmsAgain)
{
    Item item(3);
    Enter(item, CPoint16(1, 1));
    WithinAt(1100, CPoint16(1, 1));
    SetMouseOverHelpEnabled(0);
    EXPECT_EQ(help.log, (Log{"show 3 at 1,1 t1100", "hide"}));
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    WithinAt(2000, CPoint16(1, 1));
    Item other(5);
    Enter(other, CPoint16(3, 3)); // hovered while off: not armed
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    gNow = 2010;
    SetMouseOverHelpEnabled(1);
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    EXPECT_EQ(help.GetDueTick(), 2110);
    SetMouseOverHelpEnabled(1); // no change: not armed anew
    EXPECT_EQ(help.GetDueTick(), 2110);
    WithinAt(2110, CPoint16(4, 4));
    EXPECT_EQ(help.log.back(), "show 5 at 4,4 t2110");
}

TEST_F(MouseOverHelp, AChangedHelpIndexIsReshownOrTakenAway)
{
    Item item(1);
    Enter(item, CPoint16(1, 1));
    WithinAt(1100, CPoint16(1, 1));
    item.SetHelpIndex(7); // hovered: the handler re-reads it
    EXPECT_EQ(help.log.back(), "reshow 7");
    item.SetHelpIndex(-1);
    EXPECT_EQ(help.log.back(), "hide");
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    // Not showing: help coming back arms anew, from now.
    gNow = 1300;
    item.SetHelpIndex(8);
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    EXPECT_EQ(help.GetDueTick(), 1400);
    item.SetHelpIndex(-1); // armed, help gone: idle
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    WithinAt(1500, CPoint16(1, 1));
    EXPECT_EQ(help.log.back(), "hide");
}

TEST_F(MouseOverHelp, AnItemDestroyedWhileHoveredEndsTheHelp)
{
    {
        Item item(6);
        Enter(item, CPoint16(1, 1));
        WithinAt(1100, CPoint16(1, 1));
    }
    EXPECT_EQ(help.log, (Log{"show 6 at 1,1 t1100", "hide"}));
    EXPECT_EQ(help.GetItem(), nullptr);
    EXPECT_EQ(mVisuals.mHoveredItem, nullptr);
}

// The handler keeps its item across the ticks of the delay and of the
// bubble: one deleted without a leave (the handler was told of it, not
// the hover tracking) is gone for the handler too, and never asked again.
TEST_F(MouseOverHelp, AnItemDeletedWithoutALeaveIsNotAskedAgain)
{
    auto item = std::make_unique<Item>(6);
    help.Enter(item.get(), CPoint16(1, 1));
    WithinAt(1100, CPoint16(1, 1));
    ASSERT_EQ(help.GetState(), EMouseOverHelpHandler::kShowing);
    item.reset();
    EXPECT_EQ(help.GetItem(), nullptr);
    help.Reevaluate();
    EXPECT_EQ(help.log, (Log{"show 6 at 1,1 t1100", "hide"})) << "no help left to show";
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    SetMouseOverHelpEnabled(0);
    SetMouseOverHelpEnabled(1);
    help.Restart();
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle) << "nothing to arm on";
    WithinAt(5000, CPoint16(1, 1));
    EXPECT_EQ(help.log.size(), 2u);
}

TEST(BubblePlacement, FlipsAwayFromTheBottomAndRightEdges)
{
    const CPoint16 large(120, 60), small(90, 44);
    const struct {
        CPoint16 pointer;
        CPoint16 size;
        int16_t quadrant;
        CPoint16 position;
        CPoint16 text;
    } cases[] = {
        {{100, 100}, large, 1, {100, 100}, {126, 108}}, // room everywhere: below right
        {{630, 470}, large, 2, {510, 410}, {520, 418}}, // both edges: above left
        {{100, 400}, large, 0, {100, 340}, {126, 348}}, // 80 < 85 from the bottom: above
        {{100, 395}, large, 1, {100, 395}, {126, 403}}, // exactly 85: still below
        {{500, 100}, large, 3, {380, 100}, {390, 108}}, // 140 < 145 from the right: left
        {{495, 100}, large, 1, {495, 100}, {521, 108}},
        // The small bubble is tested with the large one's size, offset by its own.
        {{630, 470}, small, 2, {540, 426}, {550, 434}},
        {{500, 100}, small, 3, {410, 100}, {420, 108}},
    };
    for (const auto& c : cases) {
        const SBubblePlacement p = PlaceBubble(c.pointer, large, c.size);
        EXPECT_EQ(p.quadrant, c.quadrant) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(p.position, c.position) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(p.textOrigin, c.text) << c.pointer.x << "," << c.pointer.y;
    }
}

} // namespace

// ---- the bubble and the help line on a running engine ----

#include "Engine/Display/SpriteCalls.h"
#include "ScreenFixture.h"
#include "TextFixture.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"
#include "Visual/EAnimation.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EHelpMessageDisplay.h"
#include "Visual/OvMouseOverHelp.h"

namespace {

// Module 1's local ids: the help list, the bubbles (901 + 2 x quadrant +
// small; large 120 x 60, small 90 x 44, each of its own colour 100 + its
// offset, the bottom row 99), and a hoverable picture.
constexpr int16_t kHelpList = 925, kBubbles = 901, kTarget = 12;
constexpr int16_t kBubbleLayer = 32000;
constexpr uint8_t kBubbleBottom = 99;
// Help texts in the test font, where a word ABC and the blank after it
// take 22 pixels: three words to a line of the small area, five to one of
// the large area. Two lines in the small area; three there but two in the
// large one; four even there.
std::string Words(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += i ? " ABC" : "ABC";
    return s;
}
const std::vector<std::string> kHelpTexts = {Words(5), Words(7), Words(20)};

class HelpBubbles : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(texttest::AddTestFont(writer));
        writer.Add(restag::kIST, 1000 + kHelpList, texttest::StringList(kHelpTexts));
        for (int i = 0; i < 8; ++i) {
            const bool small = i % 2 == 1;
            const int w = small ? 90 : 120, h = small ? 44 : 60;
            AddPicture(static_cast<int16_t>(kBubbles + i), w, h,
                       screentest::Pixels(w, h, [i, h](int, int y) { return uint8_t(y == h - 1 ? kBubbleBottom : 100 + i); }));
        }
        AddPicture(kTarget, 40, 40, screentest::Filled(40, 40, 120));
        Start();
        RegisterFont(texttest::kFontId, 12, 1); // into the module's registry
        ASSERT_NE(FindFont(texttest::kFontId), nullptr);
    }
    // The pointer rests at the point from now on.
    void PointAt(int16_t x, int16_t y) { platform::SetMousePosition(x, y); }

};

// A picture that has help.
class Target : public EAnimation {
public:
    Target(CPoint16 at, int16_t help) : EAnimation(nullptr, at, 103, kTarget, 0, 1) { SetHelpIndex(help); }
};

TEST_F(HelpBubbles, ABubbleComesAfterTheDelayBesideThePointerAndGoesWhenItLeaves)
{
    Target target(CPoint16(80, 80), 1);
    OvMouseOverHelp help(kHelpList, texttest::kFontId, kBubbles, kBubbleLayer);
    PointAt(100, 100);
    Ticks(2);
    ASSERT_EQ(Visuals().mHoveredItem, &target);
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    const int32_t due = help.GetDueTick();
    while (static_cast<int32_t>(TickCount()) < due - 1) {
        EXPECT_EQ(help.GetBubble(), nullptr);
        Ticks(1);
    }
    PointAt(101, 102); // where the pointer is at the check that shows it
    Ticks(2);
    ASSERT_NE(help.GetBubble(), nullptr);
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kShowing);
    // Two lines: the small bubble (odd offset) below right of the pointer,
    // the text in the small area.
    EXPECT_EQ(help.GetPlacement().quadrant, 1);
    EXPECT_EQ(help.GetBubble()->GetResourceId(), kBubbles + 3);
    EXPECT_EQ(help.GetBubble()->GetLocation(), CPoint16(101, 102));
    EXPECT_EQ(help.GetBubbleText()->GetLocation(), CPoint16(127, 110));
    EXPECT_EQ(help.GetBubbleText()->GetTextBox().GetBounds(), CRect16(0, 0, 71, 26));
    EXPECT_EQ(help.GetBubbleText()->GetTextBox().GetLineCount(), 2);
    EXPECT_EQ(help.GetBubble()->GetLayer(), kBubbleLayer);
    // Bubbles never catch the pointer or clicks: the target stays hovered.
    EXPECT_EQ(FindItemAt(CPoint16(105, 105)), &target);
    Ticks(1);
    EXPECT_EQ(Work(101 + 60, 102 + 40), 100 + 3);
    // The pointer leaves: the bubble goes.
    PointAt(300, 300);
    Ticks(2);
    EXPECT_EQ(help.GetBubble(), nullptr);
    EXPECT_EQ(help.GetBubbleText(), nullptr);
    EXPECT_EQ(help.GetState(), EMouseOverHelpHandler::kIdle);
    Ticks(1);
    EXPECT_EQ(Work(161, 142), 0);
}

TEST_F(HelpBubbles, NearTheCornerALargeBubbleFlipsUpAndLeft)
{
    Target target(CPoint16(600, 440), 2);
    OvMouseOverHelp help(kHelpList, texttest::kFontId, kBubbles, kBubbleLayer);
    PointAt(630, 470);
    Ticks(2);
    ASSERT_EQ(help.GetState(), EMouseOverHelpHandler::kArmed);
    Ticks(OvMouseOverHelp::kDefaultDelay + 1);
    ASSERT_NE(help.GetBubble(), nullptr);
    // Three lines in the small area: the large bubble (120 x 60), upper left.
    EXPECT_EQ(help.GetPlacement().quadrant, 2);
    EXPECT_EQ(help.GetBubble()->GetResourceId(), kBubbles + 4);
    EXPECT_EQ(help.GetBubble()->GetLocation(), CPoint16(510, 410));
    EXPECT_EQ(help.GetBubbleText()->GetLocation(), CPoint16(520, 418));
    EXPECT_EQ(help.GetBubbleText()->GetTextBox().GetBounds(), CRect16(0, 0, 109, 26));
    EXPECT_EQ(help.GetBubbleText()->GetTextBox().GetLineCount(), 2);
}

TEST_F(HelpBubbles, ATextTooLongForTheLargeBubbleGrowsItInsteadOfBeingCutOff)
{
    Target target(CPoint16(80, 80), 3);
    OvMouseOverHelp help(kHelpList, texttest::kFontId, kBubbles, kBubbleLayer);
    PointAt(100, 100);
    Ticks(OvMouseOverHelp::kDefaultDelay + 3);
    ASSERT_NE(help.GetBubble(), nullptr);
    BubbleText& text = *help.GetBubbleText();
    const CTextBox& box = text.GetTextBox();
    ASSERT_EQ(box.GetLineCount(), 4);
    EXPECT_EQ(text.GetText().GetLength(), static_cast<int16_t>(kHelpTexts[2].size()));
    // Every line inside the area: the last one's descent included.
    const int needed = box.GetLines().back().baseline + text.GetFont()->GetMaxDescent() + 1;
    EXPECT_EQ(box.GetBounds(), CRect16(0, 0, 109, needed));
    const int extra = needed - 26;
    ASSERT_GT(extra, 0);
    // The bubble grew by as much: its middle row repeated, its bottom row
    // still the bottom, the grown picture held and owned by the bubble.
    const int16_t picture = help.GetBubble()->GetResourceId();
    EXPECT_NE(picture, kBubbles + 2);
    EXPECT_TRUE(IsSpriteHeld(picture));
    const texttest::SPixels grown = texttest::ReadSprite(picture);
    EXPECT_EQ(grown.width, 120);
    EXPECT_EQ(grown.height, 60 + extra);
    for (int y = 0; y < grown.height - 1; ++y)
        EXPECT_EQ(grown.At(5, y), 100 + 2) << y;
    EXPECT_EQ(grown.At(5, grown.height - 1), kBubbleBottom);
    // Hidden again, the grown picture is freed.
    PointAt(400, 400);
    Ticks(2);
    EXPECT_EQ(help.GetBubble(), nullptr);
    int16_t w = 0, h = 0;
    GetSpriteSize(picture, &w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(HelpBubbles, AClickTakesTheBubbleAwayAndTheHandlersEndToo)
{
    Target target(CPoint16(80, 80), 1);
    auto help = std::make_unique<OvMouseOverHelp>(kHelpList, texttest::kFontId, kBubbles, kBubbleLayer);
    PointAt(100, 100);
    Ticks(OvMouseOverHelp::kDefaultDelay + 3);
    ASSERT_NE(help->GetBubble(), nullptr);
    app.SetLastClick(100, 100);
    screentest::gModule->MouseClick(CPoint16(100, 100));
    EXPECT_EQ(help->GetBubble(), nullptr);
    EXPECT_EQ(help->GetState(), EMouseOverHelpHandler::kArmed); // the delay starts again
    Ticks(OvMouseOverHelp::kDefaultDelay + 2);
    ASSERT_NE(help->GetBubble(), nullptr);
    help.reset(); // its end hides the bubble and leaves the module without a handler
    EXPECT_EQ(Visuals().mMouseOverHandler, nullptr);
    Ticks(1);
    EXPECT_EQ(Work(160, 140), 0);
}

TEST_F(HelpBubbles, TheHelpLineTakesTextAndIsClearedAndRedrawn)
{
    auto* line = new EGraphicText(nullptr, CPoint16(12, 9), 0, 140, 33, texttest::kFontId, 0x44, 0, CPoint16(0, 0),
                                  -1, -1);
    screentest::ScriptDirector owner;
    {
        EHelpMessageDisplay display(&owner, line);
        EXPECT_EQ(line->GetOwner(), &display);
        EXPECT_EQ(GetHelpMessageItem(), line);
        SetHelpMessage("ABC");
        EXPECT_EQ(std::string(line->GetText().GetChars()), "ABC");
        line->Refresh();
        EXPECT_EQ(texttest::ReadSprite(line->GetTextBox().GetBitmap()).Rows().first >= 0, true);
        ClearHelpMessage();
        EXPECT_TRUE(line->IsEmpty());
        EXPECT_EQ(texttest::ReadSprite(line->GetTextBox().GetBitmap()).Rows().first, -1); // redrawn empty
    }
    // The display deleted its line and left the module.
    EXPECT_EQ(GetHelpMessageItem(), nullptr);
    SetHelpMessage("ABC"); // nothing to write to
    ClearHelpMessage();
}

} // namespace
