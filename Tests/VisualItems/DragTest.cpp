// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging: how a dragged picture is kept inside its bounds.
#include <gtest/gtest.h>

#include "Visual/EDragIdler.h"

namespace {

TEST(DragBounds, TheFrameOrElseTheOpaqueBoxStaysInside)
{
    const CRect16 bounds(100, 100, 300, 300);
    // A 40 x 40 picture whose opaque pixels are the middle 20 x 20: its
    // transparent rim may leave the bounds, its opaque pixels may not.
    const CPoint16 at(150, 150);
    const CRect16 frame(150, 150, 190, 190), opaque(160, 160, 180, 180);
    const struct {
        CPoint16 target;
        CPoint16 expected;
    } cases[] = {
        {{170, 160}, {170, 160}}, // inside: as asked
        {{100, 150}, {100, 150}}, // the frame on the left edge
        {{90, 150}, {90, 150}},   // the frame out, the opaque box on the edge
        {{80, 150}, {90, 150}},   // further: the opaque box stops at the edge
        {{150, 290}, {150, 270}}, // past the bottom: the opaque box's bottom on it
        {{270, 50}, {270, 90}},   // past the top only: the top holds it
        {{300, 50}, {270, 90}},   // past the top and the right: both hold it
    };
    for (const auto& c : cases)
        EXPECT_EQ(EDragIdler::KeepInside(c.target, at, frame, opaque, bounds), c.expected)
            << c.target.x << "," << c.target.y;

    // Bounds narrower than the frame: the opaque box is kept inside instead.
    const CRect16 narrow(155, 0, 185, 480);
    EXPECT_EQ(EDragIdler::KeepInside(CPoint16(140, 150), at, frame, opaque, narrow), CPoint16(145, 150));
    EXPECT_EQ(EDragIdler::KeepInside(CPoint16(150, 150), at, frame, opaque, narrow), CPoint16(150, 150));
}

} // namespace

// ---- the drag loop and the rubber band on a running engine ----

#include <memory>
#include <vector>

#include "ScreenFixture.h"
#include "Visual/EAnimation.h"
#include "Visual/EDragRectangularSelection.h"

namespace {

using screentest::SMouseStep;

// A 40 x 40 picture whose opaque pixels are the middle 20 x 20 (index 100).
constexpr int16_t kPart = 10;
const CRect16 kBounds(50, 50, 400, 400);

class Part : public EAnimation {
public:
    Part(CPoint16 at, int16_t accept = 1) : EAnimation(nullptr, at, 103, kPart, 0, 1), mAccept(accept) {}
    int16_t AcceptDrop() override
    {
        ++drops;
        return mAccept;
    }
    int16_t mAccept;
    int drops = 0;
};

class DragLoop : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        AddPicture(kPart, 40, 40,
                   screentest::Pixels(40, 40, [](int x, int y) { return x >= 10 && x < 30 && y >= 10 && y < 30 ? 100 : 0; }));
        Start();
    }
    // The item's place at every tick from now on.
    void Follow(EAnimation& item)
    {
        screentest::Script().onTick = [this, &item] {
            trail.push_back(CPoint16(GetAnimX(item.GetAnim()), GetAnimY(item.GetAnim())));
        };
    }
    std::vector<CPoint16> trail;
};

TEST_F(DragLoop, ThePictureFollowsThePointerAndStopsAtTheBounds)
{
    Part part(CPoint16(100, 100));
    // Grabbed at its centre; carried right, then far past the left edge.
    PressAt(120, 120, {{130, 120, true}, {150, 125, true}, {150, 125, true}, {10, 125, true}, {0, 130, true},
                       {0, 130, false}});
    EDragIdler drag(&part, 0);
    EXPECT_EQ(EDragIdler::Current(), &drag);
    EXPECT_EQ(drag.Drag(kNullPoint, kBounds), 1);
    EXPECT_EQ(part.drops, 1);
    // Its transparent rim may leave the bounds, its opaque pixels not.
    EXPECT_EQ(part.GetLocation(), CPoint16(40, 110));
    EXPECT_EQ(part.GetOpaqueRect().left, kBounds.left);
    EXPECT_EQ(CPoint16(GetAnimX(part.GetAnim()), GetAnimY(part.GetAnim())), CPoint16(40, 110));
    EXPECT_EQ(Work(50, 120), 100);
    EXPECT_NE(Work(49, 120), 100);
}

TEST_F(DragLoop, ADragStartsOnlyOnceThePointerLeavesTheStartBox)
{
    Part part(CPoint16(100, 100));
    {
        // Three pixels from the click point: still inside, and let go.
        PressAt(120, 120, {{123, 117, true}, {117, 123, true}, {123, 123, false}});
        EDragIdler drag(&part, 0);
        EXPECT_EQ(drag.Drag(CPoint16(3, 3), kBounds), 0);
        EXPECT_EQ(part.GetLocation(), CPoint16(100, 100));
        EXPECT_EQ(part.drops, 0);
    }
    // Four pixels: the drag starts and follows.
    PressAt(120, 120, {{123, 120, true}, {124, 120, true}, {130, 120, true}, {130, 120, false}});
    EDragIdler drag(&part, 0);
    EXPECT_EQ(drag.Drag(CPoint16(3, 3), kBounds), 1);
    EXPECT_EQ(part.GetLocation(), CPoint16(110, 100));
}

TEST_F(DragLoop, ARefusedDropGlidesBackInTenStepsOrJumpsBack)
{
    Part part(CPoint16(100, 100), 0);
    PressAt(120, 120, {{220, 120, true}, {220, 120, false}});
    {
        EDragIdler drag(&part, 0);
        Follow(part);
        EXPECT_EQ(drag.Drag(kNullPoint, kBounds), 0);
    }
    EXPECT_EQ(part.GetLocation(), CPoint16(100, 100));
    // From 200 back to 100: ten steps of 10 pixels, one tick apart.
    std::vector<int16_t> xs;
    for (CPoint16 p : trail)
        if (xs.empty() || xs.back() != p.x)
            xs.push_back(p.x);
    EXPECT_EQ(xs, (std::vector<int16_t>{100, 200, 190, 180, 170, 160, 150, 140, 130, 120, 110, 100}));

    trail.clear();
    PressAt(120, 120, {{220, 120, true}, {220, 120, false}});
    {
        EDragIdler drag(&part, 1);
        EXPECT_EQ(drag.Drag(kNullPoint, kBounds), 0);
    }
    EXPECT_EQ(part.GetLocation(), CPoint16(100, 100));
    std::vector<int16_t> jump;
    for (CPoint16 p : trail)
        if (jump.empty() || jump.back() != p.x)
            jump.push_back(p.x);
    EXPECT_EQ(jump, (std::vector<int16_t>{100, 200, 100}));
    EXPECT_EQ(EDragIdler::Current(), nullptr);
}

TEST_F(DragLoop, ACloseEndsTheDrag)
{
    Part part(CPoint16(100, 100));
    PressAt(120, 120, {{130, 120, true}, {140, 120, true}});
    // The window is closed once the pointer has come to rest, the button
    // still held.
    screentest::Script().onTick = [] {
        if (screentest::Script().steps.empty())
            platform::SetQuitPending(true);
    };
    EDragIdler drag(&part, 1);
    EXPECT_EQ(drag.Drag(kNullPoint, kBounds), 1); // the button still held: ended by the close
    EXPECT_EQ(part.GetLocation(), CPoint16(120, 100));
    platform::SetQuitPending(false);
}

TEST_F(DragLoop, APartDeletedByATickEndsItsDrag)
{
    auto part = std::make_unique<Part>(CPoint16(100, 100));
    PressAt(120, 120, {{130, 120, true}, {140, 120, true}, {150, 120, true}, {160, 120, true}, {170, 120, false}});
    // The part goes (the lab clearing its board) while it is carried.
    int ticks = 0;
    screentest::Script().onTick = [&] {
        if (++ticks == 3)
            part.reset();
    };
    EDragIdler drag(part.get(), 0);
    EXPECT_EQ(drag.Drag(kNullPoint, kBounds), 0);
    EXPECT_EQ(part, nullptr);
    screentest::Script().onTick = nullptr;
}

// Selects the parts its rect touches; refuses rects that touch none.
class PartSelection : public EDragRectangularSelection {
public:
    PartSelection(std::vector<Part*> parts) : EDragRectangularSelection(nullptr, 20, 40), mParts(parts) {}
    int16_t AcceptRect(const CRect16& rect) override
    {
        chosen.clear();
        for (Part* p : mParts)
            if (p->GetOpaqueRect().Intersects(rect))
                chosen.push_back(p);
        return chosen.empty() ? 0 : 1;
    }
    std::vector<Part*> mParts;
    std::vector<Part*> chosen;
};

// The palette indices of the two dash colours (logical 20 and 40).
constexpr uint8_t kDash1 = 30, kDash2 = 50;

TEST_F(DragLoop, ARubberBandSelectsTheItemsItSpans)
{
    Part a(CPoint16(100, 100)), b(CPoint16(200, 100)), c(CPoint16(300, 300));
    PartSelection selection({&a, &b, &c});
    EXPECT_EQ(selection.GetRect(), kNullRect);
    PressAt(90, 90, {{150, 130, true}, {260, 160, true}, {260, 160, false}});
    EXPECT_EQ(selection.TrackRubberBand(kNullPoint, CRect16(0, 0, 250, 480)), 1);
    // Spanned from the click to the pointer, cut to the bounds.
    EXPECT_EQ(selection.GetRect(), CRect16(90, 90, 250, 160));
    EXPECT_EQ(selection.chosen, (std::vector<Part*>{&a, &b}));
    EXPECT_EQ(selection.GetSelectionAnimation()->GetLayer(), kSelectionLayer);
    EXPECT_EQ(selection.GetSelectionAnimation()->IsClickableAt(CPoint16(90, 90), 0), 0);
    EXPECT_TRUE(selection.IsScheduled());
    EXPECT_EQ(selection.GetInterval(), 5);
    // The dashed frame is on the screen, above the parts; inside it the
    // parts show through.
    Ticks(1);
    const uint8_t corner = Work(90, 90);
    EXPECT_TRUE(corner == kDash1 || corner == kDash2) << int(corner);
    EXPECT_TRUE(Work(249, 159) == kDash1 || Work(249, 159) == kDash2);
    EXPECT_EQ(Work(120, 120), 100);

    // The selection's frame can be dragged; it jumps back when refused.
    PressAt(100, 90, {{120, 100, true}, {120, 100, false}});
    EXPECT_EQ(selection.DragSelection(kNullPoint, kScreenRect), 1);
    EXPECT_EQ(selection.GetRect(), CRect16(110, 100, 270, 170));
    EXPECT_TRUE(selection.IsScheduled());

    selection.Clear();
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_FALSE(selection.IsScheduled());
    EXPECT_EQ(selection.DragSelection(kNullPoint, kScreenRect), 0);
}

TEST_F(DragLoop, ABandReleasedAtTheClickPointOrOverNothingLeavesNoSelection)
{
    Part a(CPoint16(100, 100));
    PartSelection selection({&a});
    PressAt(300, 300, {{310, 310, true}, {300, 300, true}, {300, 300, false}});
    EXPECT_EQ(selection.TrackRubberBand(kNullPoint, kScreenRect), 0);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_EQ(selection.GetRect(), kNullRect);
    // Spanned over no part: refused, cleared.
    PressAt(300, 300, {{350, 350, true}, {350, 350, false}});
    EXPECT_EQ(selection.TrackRubberBand(kNullPoint, kScreenRect), 0);
    EXPECT_TRUE(selection.IsEmpty());
    EXPECT_FALSE(selection.IsScheduled());
}

TEST_F(DragLoop, TheDashesCrawlAndSwapColoursEveryThirdTick)
{
    PartSelection selection({});
    selection.SetRect(CRect16(100, 100, 130, 120), 1);
    ASSERT_FALSE(selection.IsEmpty());
    const int16_t bitmap = selection.GetSelectionAnimation()->GetResourceId();
    auto topRow = [bitmap] {
        std::vector<uint8_t> row;
        const uint8_t* bits = GetSpriteBits(bitmap);
        for (int x = 0; x < 12; ++x)
            row.push_back(bits[x]);
        ReleaseSpriteBits(bitmap);
        return row;
    };
    std::vector<int16_t> phases, firstColours;
    std::vector<std::vector<uint8_t>> rows;
    for (int i = 0; i < 7; ++i) {
        phases.push_back(selection.GetPhase());
        firstColours.push_back(selection.GetColour1());
        rows.push_back(topRow());
        Ticks(5);
    }
    EXPECT_EQ(phases, (std::vector<int16_t>{0, 1, 2, 0, 1, 2, 0}));
    EXPECT_EQ(firstColours, (std::vector<int16_t>{20, 20, 20, 40, 40, 40, 20}));
    // The first tick draws the frame as SetRect did (phase 0); from then
    // on each tick's frame differs from the one before.
    EXPECT_EQ(rows[1], rows[0]);
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_NE(rows[i], rows[i - 1]) << i;
    // Interior stays transparent.
    const uint8_t* bits = GetSpriteBits(bitmap);
    EXPECT_EQ(bits[GetSpriteRowBytes(bitmap) * 5 + 5], 0);
    ReleaseSpriteBits(bitmap);
    // The same rect again changes nothing.
    selection.SetRect(CRect16(100, 100, 130, 120), 1);
    EXPECT_EQ(selection.GetSelectionAnimation()->GetResourceId(), bitmap);
}

} // namespace
