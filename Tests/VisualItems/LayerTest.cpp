// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing layers: stacking order of the items' pictures and which item
// a click lands on, with items that record what the layer list asks of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BoxItem.h"
#include "Engine/Display/DisplayFaults.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EVisualItem.h"
#include "Visual/EVisualLayer.h"

namespace {

std::vector<std::string> gLog;

// A box item (the loose test accepts two pixels around it) that logs what
// the layer list stacks it before.
class BoxItem : public visualtest::BoxItem {
public:
    BoxItem(const char* name, int16_t layer, CRect16 box, EDirector* owner = nullptr)
        : visualtest::BoxItem(name, owner, box)
    {
        SetLayer(layer);
    }
    void StackBefore(EVisualItem* item) override
    {
        gLog.push_back(mName + "<" + (item ? static_cast<BoxItem*>(item)->mName : std::string("top")));
    }
};

class Layers : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLog.clear();
        mPrevious = EModuleVisuals::SetCurrent(&mVisuals);
    }
    void TearDown() override { EModuleVisuals::SetCurrent(mPrevious); }

    std::vector<int16_t> Numbers() const
    {
        std::vector<int16_t> n;
        for (const auto& l : mVisuals.mLayers.Layers())
            n.push_back(l->GetNumber());
        return n;
    }
    std::vector<std::string> ItemsOf(int16_t number)
    {
        std::vector<std::string> names;
        if (EVisualLayer* l = mVisuals.mLayers.Find(number))
            for (EVisualItem* i : l->Items())
                names.push_back(static_cast<BoxItem*>(i)->mName);
        return names;
    }

    EModuleVisuals mVisuals;
    EModuleVisuals* mPrevious = nullptr;
};

const CRect16 kBox{10, 10, 20, 20};

TEST_F(Layers, StackingFollowsLayerNumberThenOrderOfAdding)
{
    BoxItem a("a", 3, kBox), c("c", 8, kBox);
    BoxItem b("b", 5, kBox);   // between the two layers: below the first of 8
    BoxItem b2("b2", 5, kBox); // above b, still below c
    EXPECT_EQ(gLog, (std::vector<std::string>{"a<top", "c<top", "b<c", "b2<c"}));
    EXPECT_EQ(Numbers(), (std::vector<int16_t>{3, 5, 8}));
    // The later item of a layer is found first; the highest layer wins.
    EXPECT_EQ(FindItemAt(CPoint16(15, 15)), &c);
    c.Disable();
    EXPECT_EQ(FindItemAt(CPoint16(15, 15)), &b2);

    gLog.clear();
    b.BringToFront();
    EXPECT_EQ(gLog, (std::vector<std::string>{"b<c"}));
    EXPECT_EQ(ItemsOf(5), (std::vector<std::string>{"b2", "b"}));
    gLog.clear();
    b.BringToFront(); // already last: nothing restacked
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Layers, StrictPassBeforeLoosePassAcrossAllLayers)
{
    BoxItem low("low", 1, CRect16(30, 10, 40, 20));
    BoxItem thin("thin", 9, CRect16(10, 10, 11, 20));
    // Beside the thin item: nothing strict, so the loose pass finds it.
    EXPECT_EQ(FindItemAt(CPoint16(12, 15)), &thin);
    // Beside the thin item but strictly on the low one: the low one.
    BoxItem under("under", 1, CRect16(12, 10, 20, 20));
    EXPECT_EQ(FindItemAt(CPoint16(12, 15)), &under);
    EXPECT_EQ(FindItemAt(CPoint16(100, 100)), nullptr);
    // On the thin item, which hides: only the loose pass of the one beside it.
    EXPECT_EQ(FindItemAt(CPoint16(10, 15)), &thin);
    thin.Hide(kShowPlain);
    EXPECT_EQ(FindItemAt(CPoint16(10, 15)), &under);
}

TEST_F(Layers, EmptiedLayersGoAndComeBack)
{
    {
        BoxItem a("a", 4, kBox);
        EXPECT_EQ(Numbers(), (std::vector<int16_t>{4}));
    }
    EXPECT_TRUE(mVisuals.mLayers.IsEmpty());
    BoxItem b("b", 4, kBox);
    EXPECT_EQ(Numbers(), (std::vector<int16_t>{4}));
    b.SetLayer(6);
    EXPECT_EQ(Numbers(), (std::vector<int16_t>{6}));
    b.SetLayer(kNoLayer);
    EXPECT_TRUE(mVisuals.mLayers.IsEmpty());
}

TEST_F(Layers, MovingALayer)
{
    BoxItem a1("a1", 4, kBox), a2("a2", 4, kBox), b1("b1", 7, kBox), top("top", 9, kBox);
    gLog.clear();
    MoveModuleLayer(4, 4);
    MoveModuleLayer(5, 6);
    EXPECT_TRUE(gLog.empty());

    // Into an existing layer: appended after its items, in their old order.
    MoveModuleLayer(4, 7);
    EXPECT_EQ(ItemsOf(7), (std::vector<std::string>{"b1", "a1", "a2"}));
    EXPECT_EQ(a1.GetLayer(), 7);
    EXPECT_EQ(Numbers(), (std::vector<int16_t>{7, 9}));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a1<top", "a2<top"}));

    // Into a new number: the layer is renumbered and restacked whole.
    gLog.clear();
    MoveModuleLayer(7, 12);
    EXPECT_EQ(Numbers(), (std::vector<int16_t>{9, 12}));
    EXPECT_EQ(gLog, (std::vector<std::string>{"a2<top", "a1<a2", "b1<a1"}));
    EXPECT_EQ(b1.GetLayer(), 12);
}

struct RecordingHandler : EMouseOverHandler {
    void Enter(EVisualItem*, CPoint16) override {}
    void Within(EVisualItem*, CPoint16) override {}
    void Leave(EVisualItem*) override { ++leaves; }
    int leaves = 0;
};

struct LeaveCounter : EDirector {
    LeaveCounter() : EDirector(nullptr) {}
    void ItemMouseLeave(EEventSource*) override { ++leaves; }
    int leaves = 0;
};

TEST_F(Layers, HiddenOrDestroyedHoveredItemEndsTheHover)
{
    RecordingHandler handler;
    LeaveCounter owner;
    mVisuals.mMouseOverHandler = &handler;
    BoxItem a("a", 1, kBox, &owner);
    mVisuals.mHoveredItem = &a;
    a.Hide(kShowPlain);
    EXPECT_EQ(owner.leaves, 1);
    EXPECT_EQ(handler.leaves, 1);
    EXPECT_EQ(mVisuals.mHoveredItem, nullptr);
    {
        BoxItem b("b", 1, kBox, &owner);
        mVisuals.mHoveredItem = &b;
    }
    EXPECT_EQ(owner.leaves, 1); // the dying item gets no MouseLeave
    EXPECT_EQ(handler.leaves, 2);
    EXPECT_EQ(mVisuals.mHoveredItem, nullptr);
}

int gFaults = 0;

TEST_F(Layers, ItemOfAnotherModuleIsReportedAndItsOwnListKept)
{
    if (!display::kCallerChecks)
        GTEST_SKIP() << "caller checks are debug-build only";
    gFaults = 0;
    auto previousHook = display::SetCallerFaultHook([](const char*) { ++gFaults; });
    auto* a = new BoxItem("a", 2, kBox);
    EModuleVisuals other;
    EModuleVisuals::SetCurrent(&other);
    delete a; // removed from its own module's layers all the same
    EModuleVisuals::SetCurrent(&mVisuals);
    display::SetCallerFaultHook(previousHook);
    EXPECT_EQ(gFaults, 1);
    EXPECT_TRUE(mVisuals.mLayers.IsEmpty());
}

TEST(LayerHelpers, AlignmentQuadrantAndDistance)
{
    const CRect16 inner(0, 0, 10, 20), outer(0, 0, 101, 60);
    const CPoint16 def(7, 9);
    struct Case {
        uint16_t flags;
        CPoint16 expected;
    } cases[] = {
        {0, def},
        {kItemAlignLeft | kItemAlignTop, CPoint16(0, 0)},
        {kItemAlignCentreX | kItemAlignCentreY, CPoint16(45, 20)},
        {kItemAlignRight | kItemAlignBottom, CPoint16(91, 40)},
        {kItemAlignRight, CPoint16(91, 9)},
        {3 | kItemAlignCentreY, CPoint16(7, 20)}, // an unknown x value keeps the default
    };
    for (const Case& c : cases)
        EXPECT_EQ(AlignmentOffset(inner, outer, c.flags, def), c.expected) << c.flags;

    EXPECT_EQ(DirectionQuadrant(CPoint16(0, 0), CPoint16(3, -4)), 0);
    EXPECT_EQ(DirectionQuadrant(CPoint16(0, 0), CPoint16(5, 5)), 1);  // a tie: sideways
    EXPECT_EQ(DirectionQuadrant(CPoint16(0, 0), CPoint16(-5, 5)), 3);
    EXPECT_EQ(DirectionQuadrant(CPoint16(0, 0), CPoint16(1, 9)), 2);

    int16_t sign = 0;
    EXPECT_EQ(SignedDistance(3, 10, sign), 7);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(SignedDistance(10, 10, sign), 0);
    EXPECT_EQ(sign, 1);
    EXPECT_EQ(RectFromPoints(CPoint16(9, 2), CPoint16(3, 8)), CRect16(3, 2, 9, 8));
}

} // namespace
