// SPDX-License-Identifier: GPL-3.0-or-later
// The inventory panel on a running engine: a test inventory of two groups
// of piles in a window that shows two and a bit of them. Showing a group,
// scrolling supply by supply to both ends in timed steps, the window kept
// steady when a pile empties or is refilled, bringing a pile into view,
// all groups at once, clearing, and the buttons that drive the panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "InventoryFixture.h"
#include "Visual/ScrollInventoryButtons.h"
#include "Visual/SelectActiveGroupButton.h"

namespace {

using namespace inventorytest;

// The window: 100 x 60 at (20, 40); the piles are 25 (group 1) and 20
// (group 2) pixels high.
const CRect16 kWindow(20, 40, 120, 100);
constexpr int16_t kTop = 40;

class Panel : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        CountedItem::sAlive = 0;
    }
    // The piles' pictures go before the engine does.
    void TearDown() override
    {
        inventory.reset();
        Fixture::TearDown();
    }
    // Group 1: five piles of two (keys 1 to 5, added out of order);
    // group 2: two piles of one, added first: the groups go by their id.
    void Build(int16_t step, int16_t delay = 3, int16_t hideEmpty = 1)
    {
        inventory = std::make_unique<TestInventory>(&log, kWindow, kWindow, step, delay, hideEmpty);
        for (int16_t key : {2, 1}) {
            auto* s = new TestSupply(2, key, 40, 20, 1);
            second[key - 1] = s;
            inventory->AddSupply(s);
        }
        for (int16_t key : {3, 1, 5, 2, 4}) {
            auto* s = new TestSupply(1, key, 40, 25, 2);
            first[key - 1] = s;
            inventory->AddSupply(s);
        }
    }
    std::vector<int16_t> Tops() const
    {
        std::vector<int16_t> y;
        for (TestSupply* s : first)
            y.push_back(s->GetCorner().y);
        return y;
    }
    void Empty(TestSupply* s)
    {
        while (!s->IsEmpty())
            s->GetTopItem()->TakeFromSupply();
    }

    CommandLog log;
    std::unique_ptr<TestInventory> inventory;
    TestSupply* first[5] = {};
    TestSupply* second[2] = {};
};

TEST_F(Panel, ShowingAGroupLaysItOutInTheWindow)
{
    Build(10);
    EXPECT_TRUE(inventory->HasGroup(1));
    EXPECT_TRUE(inventory->HasGroup(2));
    EXPECT_FALSE(inventory->HasGroup(3));
    EXPECT_EQ(first[0]->GetClipArea(), kWindow);
    EXPECT_EQ(inventory->GetActiveGroup(), kNoActiveGroup);
    EXPECT_FALSE(inventory->CanScrollUp());
    EXPECT_FALSE(inventory->CanScrollDown());

    inventory->SetActiveGroup(1);
    EXPECT_EQ(inventory->hooks, (std::vector<std::string>{"changing -2", "changed 1"}));
    EXPECT_EQ(Tops(), (std::vector<int16_t>{40, 65, 90, 115, 140}));
    EXPECT_EQ(inventory->GetCursorSupply(), first[0]);
    EXPECT_TRUE(first[0]->TopShown());
    EXPECT_TRUE(first[1]->TopShown());
    EXPECT_FALSE(first[2]->TopShown()) << "reaches out of the window";
    EXPECT_FALSE(second[0]->IsShown());
    EXPECT_FALSE(inventory->CanScrollUp());
    EXPECT_TRUE(inventory->CanScrollDown());

    // The active group again: nothing, not even a hook.
    inventory->SetActiveGroup(1);
    EXPECT_EQ(inventory->hooks.size(), 2u);
    // A group that does not exist leaves everything as it is.
    inventory->SetActiveGroup(7);
    EXPECT_EQ(inventory->GetActiveGroup(), 1);
    EXPECT_EQ(inventory->hooks.size(), 2u);

    // The other group: the first one's piles go, the second fits.
    inventory->SetActiveGroup(2);
    EXPECT_EQ(inventory->hooks.back(), "changed 2");
    for (TestSupply* s : first) {
        EXPECT_FALSE(s->IsShown());
        EXPECT_FALSE(s->TopShown());
    }
    EXPECT_EQ(second[0]->GetCorner(), CPoint16(20, 40));
    EXPECT_EQ(second[1]->GetCorner(), CPoint16(20, 60));
    EXPECT_TRUE(second[1]->TopShown());
    EXPECT_FALSE(inventory->CanScrollUp());
    EXPECT_FALSE(inventory->CanScrollDown());
}

TEST_F(Panel, OneScrollMovesInStepsOfTheStepThenTheRestWaitingAfterEach)
{
    const std::vector<std::tuple<int16_t, std::vector<int16_t>>> cases = {
        {10, {-10, -10, -5}},
        {7, {-7, -7, -7, -4}},
        {25, {-25}},
        {30, {-25}},
        {kScrollWholeSupply, {-25}},
        {0, {-25}}, // no step size: the whole way at once
    };
    for (const auto& [step, expected] : cases) {
        Build(step, 3);
        inventory->SetActiveGroup(1);
        inventory->ScrollDown();
        EXPECT_EQ(inventory->steps, expected) << "step " << step;
        for (size_t i = 1; i < inventory->stepTicks.size(); ++i)
            EXPECT_EQ(inventory->stepTicks[i] - inventory->stepTicks[i - 1], 3u) << "step " << step;
        EXPECT_EQ(Tops(), (std::vector<int16_t>{15, 40, 65, 90, 115})) << "step " << step;
        EXPECT_EQ(inventory->GetCursorSupply(), first[1]);
    }
}

// The steps' waits run ticks that may delete the panel: scrolling either
// way then ends without touching it.
TEST_F(Panel, ATickThatDeletesThePanelEndsItsScrolling)
{
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        Build(10);
        inventory->SetActiveGroup(1);
        if (!forward) {
            inventory->ScrollForward();
            ASSERT_EQ(inventory->GetCursorSupply(), first[1]);
        }
        TestInventory* panel = inventory.get();
        const uint32_t start = TickCount();
        visualtest::gTick = [this] {
            inventory.reset();
            visualtest::gTick = nullptr;
        };
        if (forward)
            panel->ScrollForward();
        else
            panel->ScrollBack();
        EXPECT_EQ(inventory, nullptr);
        EXPECT_LT(TickCount() - start, 5u) << "no steps after the panel went";
        visualtest::gTick = nullptr;
    }
}

TEST_F(Panel, ScrollingGoesSupplyBySupplyToBothEnds)
{
    Build(10);
    inventory->SetActiveGroup(1);
    // Up at the start: nothing to see above.
    inventory->ScrollUp();
    inventory->ScrollBack();
    EXPECT_TRUE(inventory->steps.empty());

    int scrolls = 0;
    while (inventory->CanScrollDown() && scrolls < 10) {
        inventory->ScrollDown();
        ++scrolls;
    }
    EXPECT_EQ(scrolls, 3);
    EXPECT_EQ(Tops(), (std::vector<int16_t>{-35, -10, 15, 40, 65}));
    EXPECT_EQ(inventory->GetCursorSupply(), first[3]);
    EXPECT_TRUE(inventory->CanScrollUp());
    EXPECT_TRUE(first[3]->TopShown());
    EXPECT_FALSE(first[2]->TopShown());
    const size_t steps = inventory->steps.size();
    inventory->ScrollDown();
    EXPECT_EQ(inventory->steps.size(), steps) << "the buttons' flag says there is nothing more";

    // Forward on its own runs to the last pile and stops there.
    inventory->ScrollForward();
    EXPECT_EQ(inventory->GetCursorSupply(), first[4]);
    inventory->ScrollForward();
    EXPECT_EQ(inventory->GetCursorSupply(), first[4]);
    EXPECT_EQ(Tops().back(), kTop);
    // It never crosses into the group that is not shown.
    EXPECT_EQ(second[0]->GetCorner(), kOffScreenPoint);

    scrolls = 0;
    while (inventory->CanScrollUp() && scrolls < 10) {
        inventory->ScrollUp();
        ++scrolls;
    }
    EXPECT_EQ(scrolls, 4);
    EXPECT_EQ(Tops(), (std::vector<int16_t>{40, 65, 90, 115, 140}));
    EXPECT_EQ(inventory->GetCursorSupply(), first[0]);
    EXPECT_TRUE(inventory->steps.back() > 0);
}

TEST_F(Panel, AnEmptiedFirstPileInViewMakesWayForTheNext)
{
    Build(10);
    inventory->SetActiveGroup(1);
    inventory->ScrollDown(); // the second pile is first in view
    inventory->hooks.clear();

    Empty(first[1]);
    EXPECT_FALSE(first[1]->IsShown());
    EXPECT_EQ(first[2]->GetCorner().y, kTop) << "the next pile takes its place";
    EXPECT_EQ(first[0]->GetCorner().y, 15) << "what lies above stays";
    EXPECT_EQ(inventory->GetCursorSupply(), first[2]);
    EXPECT_TRUE(first[2]->TopShown());
    EXPECT_EQ(inventory->hooks.back(), "layout");
    EXPECT_EQ(log.commands.size(), 0u) << "the panel keeps the commands";

    // Refilled where the window starts: it is first in view again.
    first[1]->ReturnAllTaken();
    EXPECT_TRUE(first[1]->IsShown());
    EXPECT_EQ(first[1]->GetCorner().y, kTop);
    EXPECT_EQ(first[2]->GetCorner().y, 65);
    EXPECT_EQ(inventory->GetCursorSupply(), first[1]);

    // A pile above the window empties and comes back: what is in view
    // stays where it is.
    Empty(first[0]);
    EXPECT_EQ(first[1]->GetCorner().y, kTop);
    EXPECT_FALSE(inventory->CanScrollUp());
    // Further down, a pile empties: the gap closes below the window start.
    Empty(first[3]);
    EXPECT_EQ(first[4]->GetCorner().y, 90);
    EXPECT_EQ(first[2]->GetCorner().y, 65);
}

TEST_F(Panel, TheLastPileInViewEmptyingBringsThePreviousOneIn)
{
    Build(kScrollWholeSupply);
    inventory->SetActiveGroup(1);
    for (int i = 0; i < 4; ++i)
        inventory->ScrollForward();
    ASSERT_EQ(inventory->GetCursorSupply(), first[4]);
    Empty(first[4]);
    EXPECT_EQ(inventory->GetCursorSupply(), first[3]);
    EXPECT_EQ(first[3]->GetCorner().y, kTop);
    EXPECT_EQ(first[2]->GetCorner().y, 15);

    // The only pile of a group empties: the window starts where it was.
    inventory->SetActiveGroup(2);
    Empty(second[0]);
    Empty(second[1]);
    EXPECT_EQ(inventory->GetActiveExtent().top, kTop);
    EXPECT_FALSE(inventory->CanScrollUp());
    EXPECT_FALSE(inventory->CanScrollDown());
}

TEST_F(Panel, APanelThatKeepsEmptyPilesScrollsOverThem)
{
    Build(kScrollWholeSupply, 0, 0);
    inventory->SetActiveGroup(1);
    Empty(first[1]);
    EXPECT_EQ(Tops(), (std::vector<int16_t>{40, 65, 90, 115, 140})) << "the empty pile keeps its place";
    inventory->ScrollForward();
    EXPECT_EQ(inventory->GetCursorSupply(), first[1]);
    EXPECT_EQ(first[1]->GetCorner().y, kTop);
}

TEST_F(Panel, BringingAPileIntoView)
{
    Build(10);
    inventory->SetActiveGroup(1);
    inventory->hooks.clear();
    inventory->ScrollToSupply(first[3], 1);
    EXPECT_EQ(first[3]->GetCorner().y, kTop);
    EXPECT_EQ(Tops(), (std::vector<int16_t>{-35, -10, 15, 40, 65}));
    EXPECT_EQ(inventory->GetCursorSupply(), first[3]);
    EXPECT_EQ(inventory->hooks, (std::vector<std::string>{"layout"}));
    EXPECT_TRUE(inventory->steps.empty()) << "at once, not scrolled";

    // Already wholly in view: nothing unless asked anyway.
    inventory->ScrollToSupply(first[3], 1);
    EXPECT_EQ(inventory->hooks.size(), 1u);
    inventory->ScrollToSupply(first[4], 0);
    EXPECT_EQ(first[4]->GetCorner().y, kTop);
    // A pile of a group that is not shown cannot be brought into view.
    inventory->ScrollToSupply(second[0], 0);
    EXPECT_EQ(second[0]->GetCorner(), kOffScreenPoint);
    EXPECT_EQ(inventory->GetCursorSupply(), first[4]);
    // Back up from there, supply by supply.
    inventory->ScrollUp();
    EXPECT_EQ(inventory->GetCursorSupply(), first[3]);
    EXPECT_EQ(first[3]->GetCorner().y, kTop);
}

TEST_F(Panel, AllGroupsAtOnceLieOneAfterAnother)
{
    Build(kScrollWholeSupply);
    inventory->SetActiveGroup(kAllGroups);
    EXPECT_EQ(Tops(), (std::vector<int16_t>{40, 65, 90, 115, 140}));
    EXPECT_EQ(second[0]->GetCorner().y, 165);
    EXPECT_EQ(second[1]->GetCorner().y, 185);
    EXPECT_EQ(inventory->GetActiveExtent(), CRect16(20, 40, 60, 205));
    EXPECT_TRUE(second[0]->IsShown());

    // Scrolling crosses from the first group into the second.
    for (int i = 0; i < 5; ++i)
        inventory->ScrollDown();
    EXPECT_EQ(inventory->GetCursorSupply(), second[0]);
    EXPECT_EQ(second[0]->GetCorner().y, kTop);
    inventory->ScrollUp();
    EXPECT_EQ(inventory->GetCursorSupply(), first[4]);
    EXPECT_EQ(first[4]->GetCorner().y, kTop);

    // One group again: the others are put away.
    inventory->SetActiveGroup(2);
    EXPECT_FALSE(first[4]->IsShown());
    EXPECT_TRUE(second[0]->IsShown());
    EXPECT_EQ(second[0]->GetCorner().y, kTop);
}

TEST_F(Panel, ClearingPutsEverythingAway)
{
    Build(10);
    inventory->SetActiveGroup(1);
    first[0]->GetTopItem()->TakeFromSupply();
    EXPECT_GT(CountedItem::sAlive, 0);
    inventory->Clear();
    EXPECT_EQ(inventory->GetActiveGroup(), kNoActiveGroup);
    EXPECT_FALSE(inventory->HasGroup(1));
    EXPECT_TRUE(inventory->GetCursor().IsEmpty());
    EXPECT_FALSE(inventory->CanScrollDown());
    EXPECT_EQ(CountedItem::sAlive, 0);
    inventory->ScrollForward();
    inventory->ScrollBack();
    EXPECT_TRUE(inventory->steps.empty());

    // A fresh list in the same panel.
    auto* s = new TestSupply(4, 1, 40, 25, 1);
    inventory->AddSupply(s);
    inventory->SetActiveGroup(4);
    EXPECT_EQ(s->GetCorner(), CPoint16(20, 40));
}

TEST_F(Panel, TheButtonsDriveThePanel)
{
    Build(kScrollWholeSupply, 0);
    // Strips of three rows (up, down, disabled) of 20 x 10 cells.
    SelectActiveGroupButton select(nullptr, CPoint16(300, 40), Bitmap(20, 30, 5), 20, 10, 0, 5, 0, -1,
                                   inventory.get(), 1);
    select.Execute(0);
    EXPECT_EQ(inventory->GetActiveGroup(), 1);

    ScrollInventoryDownButton down(inventory.get(), CPoint16(300, 60), Bitmap(20, 30, 5), 20, 10, 0, 5, 5, 5);
    ScrollInventoryUpButton up(inventory.get(), CPoint16(300, 80), Bitmap(20, 30, 5), 20, 10, 0, 5, 5, 5);
    // A click without the button held: one scroll, then the release.
    EXPECT_EQ(down.Click(CPoint16(305, 65), 0), 1);
    EXPECT_EQ(inventory->GetCursorSupply(), first[1]);
    EXPECT_EQ(inventory->hooks.back(), "down released");
    EXPECT_FALSE(down.IsDown());
    down.Repeat(0);
    EXPECT_EQ(inventory->GetCursorSupply(), first[2]);

    EXPECT_EQ(up.Click(CPoint16(305, 85), 0), 1);
    EXPECT_EQ(inventory->GetCursorSupply(), first[1]);
    EXPECT_EQ(inventory->hooks.back(), "up released");
    up.Repeat(0);
    up.Repeat(0);
    EXPECT_EQ(inventory->GetCursorSupply(), first[0]) << "nothing above the first pile";
}

} // namespace
