// SPDX-License-Identifier: GPL-3.0-or-later
// Inventory piles on a running engine: the counter's glyphs, taking items
// off a pile and giving them back with the emptied and refilled commands,
// items made elsewhere counted against a pile, the top item's place and
// its hiding outside the clip area, and groups laying their piles out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "InventoryFixture.h"
#include "TextFixture.h"
#include "Visual/Base/FontSheet.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"

namespace {

using namespace inventorytest;

TEST(CounterLabel, ShowsInfinityEllipsisOrTheNumber)
{
    const std::vector<std::tuple<int16_t, int16_t, std::string>> cases = {
        {kUnlimitedQuantity, 9, "\xB0"}, // no limit
        {10, 9, "\xC9"},                 // above the display limit
        {9, 9, "9"},
        {0, 9, "0"},
        {250, 999, "250"},
    };
    for (const auto& [quantity, limit, label] : cases)
        EXPECT_EQ(InventoryItemSupply::QuantityRemainingCounter::Label(quantity, limit), label)
            << quantity << " with limit " << limit;
}

class Piles : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        CountedItem::sAlive = 0;
    }
    // A group that hides empty piles, active, reporting to the log.
    std::unique_ptr<InventoryGroup> ActiveGroup(TestSupply* supply, int16_t hideEmpty = 1)
    {
        auto group = std::make_unique<InventoryGroup>(&log, 1, hideEmpty);
        group->AddSupply(supply);
        group->LayOut(CPoint16(100, 100), false);
        group->Activate();
        return group;
    }
    CommandLog log;
};

TEST_F(Piles, AnUnlimitedPileNeverCountsAndNeverReports)
{
    auto* supply = new TestSupply(1, 0, 40, 30, kUnlimitedQuantity);
    auto group = ActiveGroup(supply);
    ASSERT_NE(supply->GetTopItem(), nullptr);
    for (int i = 0; i < 3; ++i) {
        InventoryItem* item = supply->GetTopItem();
        item->TakeFromSupply();
        EXPECT_TRUE(item->IsTaken());
        EXPECT_NE(supply->GetTopItem(), item) << "a fresh item lies on the pile";
    }
    EXPECT_EQ(supply->GetQuantity(), kUnlimitedQuantity);
    EXPECT_FALSE(supply->IsEmpty());
    EXPECT_EQ(supply->GetTakenCount(), 3);
    supply->ReturnAllTaken();
    EXPECT_EQ(supply->GetQuantity(), kUnlimitedQuantity);
    EXPECT_TRUE(log.commands.empty());
    EXPECT_EQ(CountedItem::sAlive, 1);
}

TEST_F(Piles, TakingTheLastItemEmptiesOnceAndReturningOneRefills)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 2);
    auto group = ActiveGroup(supply);
    ASSERT_TRUE(supply->TopShown());

    InventoryItem* first = supply->GetTopItem();
    first->TakeFromSupply();
    EXPECT_EQ(supply->GetQuantity(), 1);
    EXPECT_TRUE(supply->TopShown());
    EXPECT_TRUE(log.commands.empty());

    InventoryItem* second = supply->GetTopItem();
    second->TakeFromSupply();
    EXPECT_EQ(supply->GetQuantity(), 0);
    EXPECT_EQ(supply->GetTopItem(), nullptr);
    ASSERT_EQ(log.commands.size(), 1u);
    EXPECT_EQ(log.commands[0], std::make_pair(kCmdSupplyEmptied, Param(supply)));
    EXPECT_FALSE(supply->IsShown()) << "the group hides an emptied pile";
    // Taking the same item again changes nothing.
    second->TakeFromSupply();
    EXPECT_EQ(supply->GetTakenCount(), 2);

    const int made = supply->made;
    second->ReturnToSupply();
    EXPECT_EQ(supply->GetQuantity(), 1);
    ASSERT_EQ(log.commands.size(), 2u);
    EXPECT_EQ(log.commands[1], std::make_pair(kCmdSupplyRefilled, Param(supply)));
    EXPECT_TRUE(supply->IsShown());
    EXPECT_EQ(supply->made, made + 1);
    EXPECT_TRUE(supply->TopShown()) << "a fresh item lies on top";
    EXPECT_EQ(supply->GetTakenCount(), 1);

    first->ReturnToSupply();
    EXPECT_EQ(supply->GetQuantity(), 2);
    EXPECT_EQ(log.commands.size(), 2u) << "a pile that was not empty is not refilled";
    EXPECT_EQ(CountedItem::sAlive, 1);
}

TEST_F(Piles, AGroupThatKeepsEmptyPilesKeepsTheCommandsToItself)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 1);
    auto group = ActiveGroup(supply, 0);
    InventoryItem* item = supply->GetTopItem();
    item->TakeFromSupply();
    EXPECT_TRUE(supply->IsEmpty());
    EXPECT_TRUE(supply->IsShown());
    item->ReturnToSupply();
    EXPECT_TRUE(log.commands.empty());
    // An inactive group that hides empty piles does not act either.
    group->Deactivate();
    auto hiding = std::make_unique<InventoryGroup>(&log, 2, 1);
    auto* other = new TestSupply(2, 0, 40, 30, 1);
    hiding->AddSupply(other);
    other->Decrement();
    EXPECT_TRUE(log.commands.empty());
}

TEST_F(Piles, TheTopItemLeavesAndComesBackWithItsFloater)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 3, 20, 10, kItemAlignCentreX | kItemAlignBottom);
    auto group = ActiveGroup(supply);
    InventoryItem* top = supply->GetTopItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetSupply(), supply);
    EXPECT_EQ(top->GetFloater()->GetOwner(), top);
    // Centred across the 40-pixel pile, on its bottom edge.
    EXPECT_EQ(top->GetFloater()->GetPosition(), CPoint16(110, 120));

    // Dragged away but not taken: placed back on the pile.
    top->MoveFloaterBy(CPoint16(30, -40));
    EXPECT_EQ(top->GetFloater()->GetPosition(), CPoint16(140, 80));
    top->PlaceOnSupply();
    EXPECT_EQ(top->GetFloater()->GetPosition(), CPoint16(110, 120));

    // Given back without having been taken: a new item in its place.
    const int made = supply->made;
    top->ReturnToSupply();
    EXPECT_EQ(supply->made, made + 1);
    EXPECT_EQ(supply->GetQuantity(), 3);
    EXPECT_EQ(CountedItem::sAlive, 1);

    // Taken, then its picture kept (a part stays on the board) while the
    // item goes back: the floater survives without an owner.
    InventoryItem* taken = supply->GetTopItem();
    taken->TakeFromSupply();
    EXPECT_EQ(supply->GetQuantity(), 2);
    EXPECT_TRUE(supply->HasTaken(taken));
    std::unique_ptr<EAnimation> kept(taken->DetachFloater());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetOwner(), nullptr);
    EXPECT_EQ(supply->GetQuantity(), 3);
    EXPECT_EQ(supply->GetTakenCount(), 0);
    EXPECT_EQ(CountedItem::sAlive, 1);

    // The top item giving up its picture: the pile makes a new one.
    InventoryItem* onTop = supply->GetTopItem();
    std::unique_ptr<EAnimation> picture(onTop->DetachFloater());
    ASSERT_NE(picture, nullptr);
    EXPECT_NE(supply->GetTopItem(), nullptr);
    EXPECT_NE(supply->TopFloater(), picture.get());
    EXPECT_TRUE(supply->TopShown());
    EXPECT_EQ(supply->GetQuantity(), 3);
    EXPECT_EQ(CountedItem::sAlive, 1);
}

TEST_F(Piles, ItemsMadeElsewhereCountAgainstThePileAndNeverMakeItUnlimited)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 1);
    auto group = ActiveGroup(supply);
    // A lab that holds three of a part the pile has one of.
    std::vector<InventoryItem*> fromLab;
    for (int i = 0; i < 3; ++i) {
        auto* item = new CountedItem(NewFloater(CPoint16(300, 300), 10, 10));
        supply->TakeItem(item);
        EXPECT_TRUE(item->IsTaken());
        EXPECT_EQ(item->GetSupply(), supply);
        fromLab.push_back(item);
    }
    EXPECT_EQ(supply->GetQuantity(), 0);
    EXPECT_TRUE(supply->IsEmpty());
    EXPECT_FALSE(supply->IsUnlimited());
    EXPECT_EQ(supply->GetTopItem(), nullptr);
    EXPECT_EQ(log.Count(kCmdSupplyEmptied), 1);

    // The first two back pay for the ones the pile never had.
    fromLab[0]->ReturnToSupply();
    fromLab[1]->ReturnToSupply();
    EXPECT_EQ(supply->GetQuantity(), 0);
    EXPECT_EQ(log.Count(kCmdSupplyRefilled), 0);
    fromLab[2]->ReturnToSupply();
    EXPECT_EQ(supply->GetQuantity(), 1);
    EXPECT_EQ(log.Count(kCmdSupplyRefilled), 1);
    EXPECT_TRUE(supply->TopShown());
    EXPECT_EQ(CountedItem::sAlive, 1);
}

TEST_F(Piles, SetTopItemAndForEachItemVisitWhatIsAsked)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 5);
    auto group = ActiveGroup(supply);
    auto* replacement = new CountedItem(NewFloater(CPoint16(0, 0), 10, 10));
    supply->SetTopItem(replacement, 0);
    EXPECT_EQ(supply->GetTopItem(), replacement);
    EXPECT_EQ(replacement->GetFloater()->GetPosition(), CPoint16(0, 0)) << "not placed";
    supply->SetTopItem(replacement, 1);
    EXPECT_EQ(replacement->GetFloater()->GetPosition(), CPoint16(0, 0)) << "already the top item";
    EXPECT_EQ(CountedItem::sAlive, 1);
    replacement->TakeFromSupply();
    supply->GetTopItem()->TakeFromSupply();

    struct Collect : EIterator<InventoryItem*> {
        void Visit(InventoryItem* item) override
        {
            seen.push_back(item);
            if (static_cast<int>(seen.size()) == stopAfter)
                Stop();
        }
        std::vector<InventoryItem*> seen;
        int stopAfter = 0;
    };
    for (const auto& [flags, stopAfter, expected] :
         std::vector<std::tuple<int16_t, int, size_t>>{{kVisitTopItem, 0, 1}, {kVisitTakenItems, 0, 2},
                                                       {kVisitTopItem | kVisitTakenItems, 0, 3},
                                                       {kVisitTopItem | kVisitTakenItems, 2, 2}}) {
        Collect c;
        c.stopAfter = stopAfter;
        supply->ForEachItem(c, flags);
        EXPECT_EQ(c.seen.size(), expected) << "flags " << flags;
    }

    // A visitor that gives every taken item back while the walk goes on.
    struct GiveBack : EIterator<InventoryItem*> {
        void Visit(InventoryItem* item) override
        {
            ++visits;
            item->ReturnToSupply();
        }
        int visits = 0;
    } giveBack;
    supply->ForEachItem(giveBack, kVisitTakenItems);
    EXPECT_EQ(giveBack.visits, 2);
    EXPECT_EQ(supply->GetTakenCount(), 0);
    EXPECT_EQ(supply->GetQuantity(), 5);
}

TEST_F(Piles, APileOutsideItsClipAreaKeepsItsItemHidden)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 2);
    auto group = ActiveGroup(supply);
    ASSERT_TRUE(supply->TopShown()) << "the whole screen: always fits";
    const CRect16 clip(90, 90, 150, 125);
    supply->SetClipArea(clip);
    EXPECT_EQ(supply->TopFloater()->EVisualItem::GetBounds(), clip);
    EXPECT_FALSE(supply->Fits()) << "the pile reaches below the clip area";
    EXPECT_FALSE(supply->TopShown());
    supply->MoveBy(CPoint16(0, -5));
    EXPECT_TRUE(supply->Fits());
    EXPECT_TRUE(supply->TopShown());
    EXPECT_EQ(supply->TopFloater()->GetPosition(), CPoint16(100, 95));
    supply->MoveTo(CPoint16(200, 95));
    EXPECT_FALSE(supply->TopShown());

    // Hidden with the group, shown again with it, only where it fits.
    supply->MoveTo(CPoint16(100, 95));
    group->Deactivate();
    EXPECT_FALSE(supply->IsShown());
    EXPECT_FALSE(supply->TopShown());
    group->Activate();
    EXPECT_TRUE(supply->TopShown());

    // Growing the pile re-places its item; past the clip area it hides.
    supply->SetHeight(60);
    EXPECT_EQ(supply->GetHeight(), 60);
    EXPECT_FALSE(supply->TopShown());
    supply->SetWidth(50);
    EXPECT_EQ(supply->GetRect(), CRect16(100, 95, 150, 155));
}

// Piles whose counters draw in the test font over a 16 x 8 picture of
// the module's file. (A text deletes its background picture when it goes,
// and a counter's text comes and goes with the pile's view: a picture of
// the file is simply read again, one made at run time would be lost.)
class Counters : public Piles {
protected:
    static constexpr int16_t kCounterPicture = 60;
    void AddResources(resfile::CResFileWriter& w) override
    {
        ASSERT_NO_FATAL_FAILURE(texttest::AddTestFont(w));
        w.Add(restag::kSPR, 1000 + kCounterPicture, visualtest::SolidSprite(16, 8, 33));
    }
    void SetUp() override
    {
        Piles::SetUp();
        mPreviousFonts = EModuleFonts::SetCurrent(&fonts);
        RegisterFont(texttest::kFontId, 12, 1);
        ASSERT_NE(FindFont(texttest::kFontId), nullptr);
    }
    void TearDown() override
    {
        fonts.FreeAll();
        EModuleFonts::SetCurrent(mPreviousFonts);
        Piles::TearDown();
    }
    void Count(TestSupply* supply, uint16_t alignment)
    {
        supply->CreateCounter(9, kPileLayer + 1, texttest::kFontId, kCounterPicture, alignment, 4, CPoint16(0, 0),
                              CPoint16(1, 1));
    }
    static std::string TextOf(InventoryItemSupply* supply)
    {
        EGraphicText* text = supply->GetCounter()->GetText();
        return text ? std::string(text->GetText().GetChars()) : std::string("(none)");
    }

    EModuleFonts fonts;
    EModuleFonts* mPreviousFonts = nullptr;
};

TEST_F(Counters, SitWhereTheirAlignmentPutsThem)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 12);
    auto group = ActiveGroup(supply);
    const int16_t picture = kCounterPicture;
    // Right and bottom; the default offset is not used.
    supply->CreateCounter(9, kPileLayer + 1, texttest::kFontId, picture, kItemAlignRight | kItemAlignBottom, 4, CPoint16(2, 2),
                          CPoint16(1, 1));
    ASSERT_NE(supply->GetCounter(), nullptr);
    EXPECT_EQ(supply->GetCounter()->GetRect(), CRect16(124, 122, 140, 130));
    // Only the x flag: y comes from the default offset.
    supply->CreateCounter(9, kPileLayer + 1, texttest::kFontId, picture, kItemAlignLeft, 4, CPoint16(2, 3), CPoint16(1, 1));
    EXPECT_EQ(supply->GetCounter()->GetRect(), CRect16(100, 103, 116, 111));
    supply->MoveBy(CPoint16(5, 5));
    EXPECT_EQ(supply->GetCounter()->GetRect(), CRect16(105, 108, 121, 116));
}

TEST_F(Counters, ShowTheQuantityWhileTheyCanBeSeen)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 10);
    auto group = ActiveGroup(supply);
    Count(supply, kItemAlignRight | kItemAlignBottom);
    ASSERT_NE(supply->GetCounter()->GetText(), nullptr);
    EXPECT_EQ(TextOf(supply), "\xC9") << "10 is above the display limit of 9";
    EXPECT_EQ(supply->GetCounter()->GetText()->GetLocation(), CPoint16(124, 122));
    supply->GetTopItem()->TakeFromSupply();
    EXPECT_EQ(TextOf(supply), "9");
    Tick();
    EXPECT_GT(Shown(CRect16(124, 122, 140, 130)), 0);

    // The pile partly outside, the counter still overlapping: it stays.
    supply->SetClipArea(CRect16(90, 90, 135, 125));
    EXPECT_FALSE(supply->TopShown());
    EXPECT_NE(supply->GetCounter()->GetText(), nullptr);
    // Touching the clip area's edge is not overlapping it.
    supply->SetClipArea(CRect16(90, 90, 124, 122));
    EXPECT_EQ(supply->GetCounter()->GetText(), nullptr);
    // Back in view: a new text, at the same place and of the picture's size.
    supply->SetClipArea(kScreenRect);
    ASSERT_NE(supply->GetCounter()->GetText(), nullptr);
    EXPECT_EQ(supply->GetCounter()->GetRect(), CRect16(124, 122, 140, 130));
    EXPECT_EQ(TextOf(supply), "9");
    // Moved with the pile.
    supply->MoveBy(CPoint16(0, 10));
    Tick(2);
    EXPECT_EQ(supply->GetCounter()->GetText()->GetLocation(), CPoint16(124, 132));
    group->Deactivate();
    EXPECT_EQ(supply->GetCounter()->GetText(), nullptr);

    auto* unlimited = new TestSupply(2, 0, 40, 30, kUnlimitedQuantity);
    auto other = ActiveGroup(unlimited);
    Count(unlimited, kItemAlignRight);
    EXPECT_EQ(TextOf(unlimited), "\xB0");
    unlimited->GetTopItem()->TakeFromSupply();
    EXPECT_EQ(TextOf(unlimited), "\xB0");
}

TEST_F(Counters, EmptyingAndRefillingRewriteTheCount)
{
    auto* supply = new TestSupply(1, 0, 40, 30, 1);
    auto group = ActiveGroup(supply, 0); // keeps the empty pile in view
    Count(supply, kItemAlignRight | kItemAlignBottom);
    EXPECT_EQ(TextOf(supply), "1");
    InventoryItem* item = supply->GetTopItem();
    item->TakeFromSupply();
    EXPECT_EQ(TextOf(supply), "0");
    item->ReturnToSupply();
    EXPECT_EQ(TextOf(supply), "1");
}

TEST_F(Piles, GroupsLayOutTheirPilesInKeyOrderClosingTheGapsOfHiddenOnes)
{
    for (int16_t hideEmpty : {int16_t{1}, int16_t{0}}) {
        InventoryGroup group(&log, 1, hideEmpty);
        auto* c = new TestSupply(1, 30, 40, 20, 1);
        auto* a = new TestSupply(1, 10, 40, 25, 2);
        auto* b = new TestSupply(1, 20, 40, 15, 0); // empty from the start
        group.AddSupply(c);
        group.AddSupply(a);
        group.AddSupply(b);
        EXPECT_EQ(c->GetOwner(), &group);
        group.Activate();
        EXPECT_FALSE(b->IsShown());
        group.LayOut(CPoint16(10, 50), false);
        EXPECT_EQ(a->GetCorner(), CPoint16(10, 50));
        EXPECT_EQ(b->GetCorner(), CPoint16(10, 75));
        if (hideEmpty) {
            EXPECT_EQ(c->GetCorner(), CPoint16(10, 75)) << "the empty pile takes no room";
            EXPECT_EQ(group.GetExtent(false), CRect16(10, 50, 50, 95));
        } else {
            EXPECT_EQ(c->GetCorner(), CPoint16(10, 90)) << "the empty pile keeps its place";
            EXPECT_EQ(group.GetExtent(false), CRect16(10, 50, 50, 110));
        }
        group.LayOut(CPoint16(0, 0), true);
        EXPECT_EQ(b->GetCorner(), CPoint16(40, 0));
        EXPECT_EQ(c->GetCorner(), CPoint16(hideEmpty ? 40 : 80, 0));

        // A hidden last pile is taken off the extent.
        c->GetTopItem()->TakeFromSupply();
        if (hideEmpty) {
            EXPECT_FALSE(c->IsShown());
            EXPECT_EQ(group.GetExtent(true), CRect16(0, 0, 40, 20));
        } else {
            EXPECT_EQ(group.GetExtent(true), CRect16(0, 0, 120, 20));
        }
    }
}

TEST_F(Piles, DestroyingAGroupGivesEveryItemBackQuietly)
{
    {
        auto group = std::make_unique<InventoryGroup>(&log, 1, 1);
        auto* supply = new TestSupply(1, 0, 40, 30, 1);
        group->AddSupply(supply);
        group->Activate();
        supply->GetTopItem()->TakeFromSupply();
        log.commands.clear();
        EXPECT_EQ(CountedItem::sAlive, 1);
    }
    EXPECT_EQ(CountedItem::sAlive, 0);
    EXPECT_TRUE(log.commands.empty()) << "a pile being taken down reports nothing";
}

} // namespace
