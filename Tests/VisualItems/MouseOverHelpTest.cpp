// Mouse-over help: the handler's states on a hand-set tick count (arming,
// the delay, leaving, clicks, enabling, changed help indexes), and where
// the bubble goes beside the pointer.
#include <gtest/gtest.h>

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
    void WaitUntilDone() override {}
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
