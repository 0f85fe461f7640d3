// SPDX-License-Identifier: GPL-3.0-or-later
// Dragging: the limits (the bridge between two spots, the corner rule, the
// slide along an edge), and the drag loop with scripted mouse events: a
// sprite and an animation carried between spots, accepted and refused, a
// picture hidden when the pointer strays, a missing spot, and a close.
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CDrag.h"
#include "Engine/Display/DragCalls.h"
#include "Engine/Display/SpotCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "SpriteFixture.h"

namespace {

using displaytest::Pixels;

constexpr uint8_t kGround = 5;
constexpr uint8_t kInk = 50;

TEST(DragLimits, TheBridgeFillsTheGapOfTwoSpotsApartAndNoOther)
{
    const struct {
        SRect b, t, bridge;
    } cases[] = {
        {{0, 0, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},          // no second spot
        {{0, 0, 100, 100}, {50, 50, 150, 150}, {0, 0, 0, 0}},    // overlapping
        {{0, 0, 100, 100}, {100, 0, 200, 100}, {0, 0, 0, 0}},    // touching: nothing between
        {{0, 0, 100, 100}, {150, 20, 250, 80}, {100, 20, 151, 81}}, // side by side: as high as shared
        {{0, 0, 100, 100}, {20, 130, 80, 200}, {20, 100, 81, 131}}, // one above the other
        {{0, 0, 100, 100}, {150, 150, 250, 250}, {100, 100, 151, 151}}, // apart both ways: the corners
    };
    for (const auto& c : cases) {
        const CDragLimits limits(c.b, c.t);
        EXPECT_EQ(limits.GetBridge(), c.bridge) << c.t.left << "," << c.t.top;
        EXPECT_EQ(limits.GetBounds(), (SRect{c.b.left, c.b.top, c.b.right + 1, c.b.bottom + 1}));
    }
}

TEST(DragLimits, EveryCornerMustLieInsideSomeLimit)
{
    const CDragLimits limits({0, 0, 100, 100}, {150, 0, 250, 100});
    const struct {
        SRect r;
        bool allowed;
    } cases[] = {
        {{0, 0, 100, 100}, true},     // exactly the bounds
        {{10, 90, 20, 102}, false},   // one past the bottom edge
        {{90, 10, 101, 20}, true},    // past the right edge, into the bridge
        {{120, 10, 140, 20}, true},   // inside the bridge
        {{90, 10, 160, 20}, true},    // from B through C into T
        {{90, -1, 160, 20}, false},   // above all three
        {{240, 90, 251, 101}, false}, // past T's bottom right
    };
    for (const auto& c : cases)
        EXPECT_EQ(limits.Allows(c.r), c.allowed) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_TRUE(limits.ContainsPoint({105, 50}, 5, 5));
    EXPECT_FALSE(limits.ContainsPoint({50, 110}, 5, 5));
    EXPECT_TRUE(limits.ContainsPoint({50, 105}, 5, 5));
}

TEST(DragLimits, ARectSlidesAlongAnEdgeAndStopsAtACorner)
{
    const CDragLimits single({0, 0, 100, 100}, {0, 0, 0, 0});
    const CDragLimits pair({0, 0, 100, 100}, {150, 0, 250, 100});
    const struct {
        const CDragLimits* limits;
        SRect start;
        int dx, dy;
        SRect end;
    } cases[] = {
        {&single, {85, 50, 95, 60}, 20, 20, {90, 70, 100, 80}},  // along the right edge
        {&single, {85, 85, 95, 95}, 20, 20, {90, 90, 100, 100}}, // into the corner
        {&single, {10, 10, 20, 20}, -30, 5, {0, 15, 10, 25}},    // along the left edge
        {&single, {10, 10, 20, 20}, 0, 0, {10, 10, 20, 20}},
        {&pair, {85, 50, 95, 60}, 100, 0, {185, 50, 195, 60}},   // through the bridge into T
        {&single, {95, 10, 110, 20}, -5, 5, {95, 10, 110, 20}},  // starts outside: never moves
    };
    for (const auto& c : cases) {
        SRect r = c.start;
        c.limits->SlideRect(r, c.dx, c.dy);
        EXPECT_EQ(r, c.end) << c.start.left << "," << c.start.top << " by " << c.dx << "," << c.dy;
    }
}

void Move(int x, int y)
{
    platform::Event e;
    e.kind = platform::EventKind::MouseMove;
    e.x = x;
    e.y = y;
    platform::PostEvent(e);
}

// The last press, without an engine application, is (0, 0): every picture
// starts at the top left under it.
class Drags : public displaytest::SpriteFixture {
protected:
    void SetUp() override
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
        platform::SetQuitPending(false);
        resfile::CResFileWriter writer;
        writer.Add(restag::kSPR, 1010, spriteres::EncodeSprite(10, 10, Pixels(10, 10, [](int, int) { return kInk; }), true));
        Open(writer);
        for (COffScreen* page : {&display.GetBackgroundPage(), &display.GetWorkPage()})
            std::memset(page->GetBits(), kGround, static_cast<size_t>(page->GetBitsSize()));
        CRect16 bounds(0, 0, 200, 200), second(300, 0, 400, 100);
        NewSpot(7, &bounds);
        NewSpot(8, &second);
    }
    void TearDown() override
    {
        platform::ClearEvents();
        platform::ReleaseAllKeys();
    }
    // Presses at (0, 0), moves through `path` and lets go at its end.
    void Script(std::initializer_list<SPoint> path)
    {
        platform::InjectLeftButton(0, 0, true);
        platform::ClearEvents();
        SPoint last{0, 0};
        for (SPoint p : path) {
            Move(p.x, p.y);
            last = p;
        }
        platform::InjectLeftButton(last.x, last.y, false);
    }
    uint8_t WorkAt(int x, int y) { return display.GetWorkPage().GetPixelXY(x, y); }
};

TEST_F(Drags, ASpriteDroppedInsideTheBoundsBecomesAStaticThere)
{
    Script({{30, 20}, {60, 45}});
    const int16_t number = DragSprite(10, 0, 0, 7, 0, CDrag::kNeverHide, nullptr);
    ASSERT_GT(number, 0);
    EXPECT_EQ(GetStaticX(number), 60);
    EXPECT_EQ(GetStaticY(number), 45);
    EXPECT_EQ(DragWasAccepted(), 1);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kPlaced);
    CRect16 r;
    EXPECT_EQ(GetDragRect(&r), 0); // over
    EXPECT_FALSE(platform::IsMouseCaptured());
    // The old place shows the ground again, the new one the picture.
    display.InvalRect(static_cast<const SRect*>(nullptr));
    display.UpdateDirty();
    EXPECT_EQ(WorkAt(2, 2), kGround);
    EXPECT_EQ(WorkAt(62, 47), kInk);
}

TEST_F(Drags, APictureCarriedOutOfTheBoundsIsRefusedAndStopsAtTheEdgeWithoutSecondSpot)
{
    {
        SCOPED_TRACE("into the bridge towards the second spot: refused");
        Script({{100, 30}, {250, 30}});
        EXPECT_EQ(DragSprite(10, 0, 0, 7, 8, CDrag::kNeverHide, nullptr), 0);
        EXPECT_EQ(DragWasAccepted(), 0);
        EXPECT_EQ(DragOutcome(), EDragOutcome::kRefusedKept); // the sprite is untouched
        EXPECT_EQ(CountStatics(), 0);
    }
    {
        SCOPED_TRACE("no second spot: it stops at B's edge and is placed there");
        Script({{100, 30}, {400, 30}});
        const int16_t number = DragSprite(10, 0, 0, 7, 0, CDrag::kNeverHide, nullptr);
        ASSERT_GT(number, 0);
        EXPECT_EQ(GetStaticX(number), 190);
        EXPECT_EQ(GetStaticY(number), 30);
    }
}

TEST_F(Drags, AnAnimationGoesBackToItsPlaceOrIsDeletedAndTheCallerIsTold)
{
    CAnimList& list = *display.GetAnimList();
    CCorAnim* below = NewAnim(300, 300, 10);
    CCorAnim* anim = NewAnim(0, 0, 10);
    CCorAnim* above = NewAnim(300, 400, 10);
    ASSERT_EQ(list.IndexOf(anim), 1);
    Script({{40, 50}});
    EXPECT_EQ(DragAnim(anim, 7, 8, CDrag::kNeverHide, nullptr), 0);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kPlaced);
    EXPECT_EQ(list.IndexOf(anim), 1); // between the same two
    EXPECT_EQ(anim->GetX(), 40);
    EXPECT_EQ(anim->GetY(), 50);
    // Now refused: towards the second spot, out of B.
    Script({{40, 50}, {250, 30}});
    EXPECT_EQ(DragAnim(anim, 7, 8, CDrag::kNeverHide, nullptr), 0);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kRefusedDeleted);
    EXPECT_EQ(DragWasAccepted(), 0);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.IndexOf(below), 0);
    EXPECT_EQ(list.IndexOf(above), 1);
}

TEST_F(Drags, APictureHiddenByStrayingAndReleasedOutsideIsKeptWithoutAPicture)
{
    CAnimList& list = *display.GetAnimList();
    CCorAnim* anim = NewAnim(0, 0, 10);
    Script({{20, 20}, {20, 260}}); // 60 below B, beyond the distance of 10
    EXPECT_EQ(DragAnim(anim, 7, 8, 10, nullptr), 0);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kRefusedKept);
    ASSERT_TRUE(list.Contains(anim)); // owned by the list again: no leak, no dangling handle
    EXPECT_EQ(anim->GetSpriteId(), 2);
    // Hidden, the picture was taken off the page: the ground shows.
    EXPECT_EQ(WorkAt(25, 195), kGround);
}

TEST_F(Drags, AStaticIsCarriedAsACopyAndPlacedOrLostOutsideTheBounds)
{
    const int16_t first = AddStatic(10, 0, 0, 1);
    ASSERT_GT(first, 0);
    Script({{120, 90}});
    const int16_t placed = DragStatic(display.GetStaticArray()->GetItem(first - 1), 7, 0, CDrag::kNeverHide, nullptr);
    ASSERT_GT(placed, 0);
    EXPECT_EQ(CountStatics(), 1); // moved, not copied
    EXPECT_EQ(GetStaticX(placed), 120);
    EXPECT_EQ(GetStaticY(placed), 90);
    // Out of B towards the second spot: the static is gone, nothing added.
    const int16_t second = AddStatic(10, 0, 0, 1);
    Script({{100, 30}, {250, 30}});
    EXPECT_EQ(DragStatic(display.GetStaticArray()->GetItem(second - 1), 7, 8, CDrag::kNeverHide, nullptr), 0);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kRefusedDeleted);
    EXPECT_EQ(CountStatics(), 1);
    EXPECT_EQ(GetStaticX(placed), 120);
    EXPECT_EQ(DragWasAccepted(), 0);
}

int gMoves = 0;
bool gDrawnUnder = false;
int16_t DrawDuringDrag(int16_t x, int16_t y)
{
    ++gMoves;
    CDisplayEngine* display = CDisplayEngine::Current();
    SRect r;
    EXPECT_TRUE(display->GetDrag().GetDragRect(&r));
    EXPECT_EQ(r.left, x); // the grab offset is 0
    EXPECT_EQ(r.top, y);
    // Any update in the drag draws the picture at its rect.
    display->InvalRect(static_cast<const SRect*>(nullptr));
    display->UpdateDirtyEffect5();
    gDrawnUnder = display->GetWorkPage().GetPixelXY(r.left + 1, r.top + 1) == kInk;
    return 0;
}

TEST_F(Drags, EveryUpdateDuringADrawDrawsThePictureAndTheCallbackIsToldThePointer)
{
    gMoves = 0;
    Script({{70, 80}});
    ASSERT_GT(DragSprite(10, 0, 0, 7, 0, CDrag::kNeverHide, DrawDuringDrag), 0);
    EXPECT_GT(gMoves, 0);
    EXPECT_TRUE(gDrawnUnder);
}

TEST_F(Drags, AMissingBoundsSpotRefusesTheDragBeforeAnythingChanges)
{
    CCorAnim* anim = NewAnim(0, 0, 10);
    Script({{50, 50}});
    EXPECT_EQ(DragAnim(anim, 99, 0, CDrag::kNeverHide, nullptr), 0);
    EXPECT_EQ(DragSprite(10, 0, 0, 7, 98, CDrag::kNeverHide, nullptr), 0); // second spot named but missing
    EXPECT_EQ(DragWasAccepted(), 0);
    EXPECT_TRUE(display.GetAnimList()->Contains(anim));
    EXPECT_EQ(anim->GetX(), 0);
    EXPECT_EQ(display.GetDrag().GetKind(), CDrag::kKindNone);
    EXPECT_FALSE(platform::IsMouseCaptured());
}

TEST_F(Drags, ACloseLeavesEverythingAsBeforeAndIsLeftForTheTopLevelLoop)
{
    CCorAnim* anim = NewAnim(0, 0, 10);
    platform::InjectLeftButton(0, 0, true);
    platform::ClearEvents();
    Move(50, 50);
    platform::InjectClose();
    EXPECT_EQ(DragAnim(anim, 7, 0, CDrag::kNeverHide, nullptr), 0);
    EXPECT_EQ(DragOutcome(), EDragOutcome::kClosed);
    EXPECT_TRUE(platform::HasEventOfKind(platform::EventKind::Close));
    EXPECT_FALSE(platform::IsMouseCaptured());
    EXPECT_EQ(display.GetDrag().GetKind(), CDrag::kKindNone);
    EXPECT_TRUE(display.GetAnimList()->Contains(anim));
    platform::InjectLeftButton(0, 0, false);
}

} // namespace
