// SPDX-License-Identifier: GPL-3.0-or-later
// Animation items on a running engine: shared held sprites counted and
// freed once, in the module that took them; glides, moves and the late
// move notification; irises, blinking and dissolves frame by frame on the
// composed work page; scripts (a closing wait, a missing end, a refused
// call) and the picture cues of a sound.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/DisplayFaults.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Input.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "VisualEngine.h"

namespace {

using visualtest::Put16;
using visualtest::Put32;

// A held bitmap of one palette index.
int16_t Bitmap(int w, int h, uint8_t index)
{
    const int16_t id = NewBitmap(static_cast<int16_t>(w), static_cast<int16_t>(h), 1);
    FillBitmap(id, index, 0);
    return id;
}

// Records the notifications and where the picture was when each came.
class Recorder : public EDirector {
public:
    Recorder() : EDirector(nullptr) {}
    void ItemNotify(EEventSource* source, int16_t code) override
    {
        codes.push_back(code);
        if (auto* a = dynamic_cast<EAnimation*>(source))
            xs.push_back(GetAnimX(a->GetAnim()));
        ticks.push_back(TickCount());
    }
    std::vector<int16_t> codes;
    std::vector<int16_t> xs;
    std::vector<uint32_t> ticks;
};

// Local ids of the module's resources.
constexpr int16_t kScript = 30, kScriptCut = 31, kScriptNoWait = 32, kSound = 5, kCueSprite = 20;

class AnimItems : public visualtest::Engine {
protected:
    void AddResources(resfile::CResFileWriter& w) override
    {
        // Move by (5, 0), wait 4, a call that must be refused, move to
        // (50, 60), wait 2, end.
        w.Add(restag::kANI, 1000 + kScript,
              animres::EncodeRecords({{2, 5}, {3, 4}, {10, 1}, {8, 50 | (60 << 16)}, {3, 2}}));
        // Move to (30, 40), move by (1, 1), then four bytes of a step cut
        // short, and no end record.
        std::vector<uint8_t> cut;
        for (const animres::SRecord& r : std::vector<animres::SRecord>{{8, 30 | (40 << 16)}, {2, 1 | (1 << 16)}}) {
            Put16(cut, r.opcode);
            Put32(cut, r.argument);
        }
        Put16(cut, 6);
        Put16(cut, 0);
        w.Add(restag::kANI, 1000 + kScriptCut, cut);
        w.Add(restag::kANI, 1000 + kScriptNoWait, animres::EncodeRecords({{3, 2}, {2, 1}}));
        // 100 ms of sound; its cue track claims 50 records but holds two:
        // a picture cue and one of another kind.
        w.Add(restag::kSND, 1000 + kSound, std::vector<uint8_t>(2205, 0x90));
        std::vector<uint8_t> cue;
        Put16(cue, 50);
        for (auto [ms, kind, sprite] : {std::tuple<int, int, int>{10, 1, kCueSprite}, std::tuple<int, int, int>{40, 7, 21}}) {
            Put32(cue, ms);
            Put32(cue, kind);
            Put16(cue, sprite);
            Put16(cue, 0);
        }
        w.Add(restag::kCUE, 1000 + kSound, cue);
        w.Add(restag::kSPR, 1000 + kCueSprite, visualtest::SolidSprite(8, 8, 150));
        w.Add(restag::kSPR, 1021, visualtest::SolidSprite(8, 8, 151));
    }
};

TEST_F(AnimItems, SharedHeldSpritesAreFreedOnceAndNotShareableOnesStayApart)
{
    const int16_t s1 = Bitmap(10, 10, 40), s2 = Bitmap(10, 10, 40);
    auto a = std::make_unique<EAnimation>(nullptr, CPoint16(10, 10), 3, s1, 1, 1);
    auto b = std::make_unique<EAnimation>(nullptr, CPoint16(30, 10), 3, s2, 1, 1);
    // The twin is shown by both; the second copy went at once.
    EXPECT_EQ(b->GetResourceId(), s1);
    EXPECT_FALSE(IsSpriteHeld(s2));
    EXPECT_EQ(visuals.mAnimationCache.Find(s1)->references, 2);
    a.reset();
    EXPECT_TRUE(IsSpriteHeld(s1));
    b.reset();
    EXPECT_FALSE(IsSpriteHeld(s1));
    EXPECT_EQ(visuals.mAnimationCache.Find(s1), nullptr);

    // Taken without sharing, a sprite is nobody's twin.
    const int16_t s3 = Bitmap(10, 10, 41), s4 = Bitmap(10, 10, 41);
    EAnimation c(nullptr, CPoint16(10, 30), 3, s3, 0, 1);
    EAnimation d(nullptr, CPoint16(30, 30), 3, s4, 1, 1);
    EXPECT_EQ(d.GetResourceId(), s4);
    EXPECT_TRUE(IsSpriteHeld(s3) && IsSpriteHeld(s4));
    EXPECT_EQ(visuals.mAnimationCache.Find(s3)->notShareable, 1);

    // An item that does not own its sprite leaves it alone.
    const int16_t s5 = Bitmap(4, 4, 42);
    {
        EAnimation e(nullptr, CPoint16(0, 0), 3, s5, 0, 1);
        e.SetOwnsResource(0);
    }
    EXPECT_TRUE(IsSpriteHeld(s5));
    DeleteSprite(s5);

    // A hidden item swaps its own picture for another: the old one goes now.
    const int16_t s6 = Bitmap(4, 4, 43), s7 = Bitmap(4, 4, 44);
    EAnimation f(nullptr, CPoint16(0, 0), 3, s6, 0, 0);
    f.SetResource(s7, 0);
    EXPECT_FALSE(IsSpriteHeld(s6));
    EXPECT_EQ(f.GetResourceId(), s7);
    // Set again, the same picture stays.
    f.SetResource(s7, 0);
    EXPECT_TRUE(IsSpriteHeld(s7));
    EXPECT_EQ(visuals.mAnimationCache.Find(s7)->references, 1);
}

TEST_F(AnimItems, SpritesGoBackToTheCacheOfTheModuleThatTookThem)
{
    const int16_t s1 = Bitmap(6, 6, 50), s2 = Bitmap(6, 6, 51), s3 = Bitmap(6, 6, 52);
    // In no layer, so that the item may outlive its module's turn.
    auto a = std::make_unique<EAnimation>(nullptr, CPoint16(0, 0), kNoLayer, s1, 1, 1);
    auto b = std::make_unique<EAnimation>(nullptr, CPoint16(0, 0), kNoLayer, s2, 1, 1);
    EModuleVisuals other;
    // Another module, with an entry of its own under s2's id.
    EModuleVisuals::SetCurrent(&other);
    other.mAnimationCache.Acquire(s2, 0);
    a.reset();
    EXPECT_EQ(visuals.mAnimationCache.Find(s1), nullptr);
    EXPECT_FALSE(IsSpriteHeld(s1));
    // A new picture while the other module is current: the old one goes
    // back to its own module, the new one is counted where it was taken.
    b->SetResource(s3, 0);
    EXPECT_EQ(visuals.mAnimationCache.Find(s2), nullptr);
    ASSERT_NE(other.mAnimationCache.Find(s2), nullptr);
    EXPECT_EQ(other.mAnimationCache.Find(s2)->references, 1);
    EXPECT_EQ(other.mAnimationCache.Find(s3)->references, 1);
    // Shown, the old picture is freed when the engine swaps it out.
    Tick();
    EXPECT_FALSE(IsSpriteHeld(s2));
    EXPECT_EQ(GetAnimSprite(b->GetAnim()), s3 % 1000);
    EModuleVisuals::SetCurrent(&visuals);
    b.reset();
    EXPECT_EQ(other.mAnimationCache.Find(s3), nullptr);
    EXPECT_FALSE(IsSpriteHeld(s3));
    other.mAnimationCache.Release(s2);
}

TEST_F(AnimItems, GlideMovesInWholeStepsThenTheRest)
{
    Recorder owner;
    const int16_t sprite = Bitmap(10, 10, 77);
    EAnimation a(&owner, CPoint16(100, 100), 5, sprite, 0, 1);
    a.SetForwardMoves(1);
    Tick();
    EXPECT_EQ(Work(100, 100), 77);
    const uint32_t start = Now();
    a.Glide(CPoint16(10, 0), 5, 3);
    EXPECT_EQ(owner.xs, (std::vector<int16_t>{103, 106, 109, 110}));
    ASSERT_EQ(owner.ticks.size(), 4u);
    EXPECT_EQ(owner.ticks[1] - owner.ticks[0], 5u);
    EXPECT_EQ(owner.ticks[2] - owner.ticks[1], 5u);
    EXPECT_LE(Now() - start, 17u);
    EXPECT_EQ(a.GetPosition(), CPoint16(110, 100));
    Tick();
    EXPECT_EQ(Work(109, 100), background);
    EXPECT_EQ(Work(110, 100), 77);
    EXPECT_EQ(Work(119, 109), 77);

    // To where it is already: nothing at all.
    owner.codes.clear();
    a.MoveTo(a.GetLocation(), 5, 3);
    EXPECT_TRUE(owner.codes.empty());
}

TEST_F(AnimItems, AMoveIsNotifiedWhenTheEngineReachesIt)
{
    Recorder owner;
    EAnimation a(&owner, CPoint16(50, 50), 5, Bitmap(4, 4, 60), 0, 1);
    Tick();
    // Without an own clip and without forwarding, a move tells nobody.
    a.Notify(kNotifyMoved);
    EXPECT_TRUE(owner.codes.empty());

    a.SetForwardMoves(1);
    a.AddInstruction(3, 10);
    a.AddInstruction(2, 5);
    Tick(9);
    EXPECT_TRUE(owner.codes.empty());
    EXPECT_EQ(GetAnimX(a.GetAnim()), 50);
    Tick(2);
    EXPECT_EQ(owner.codes, (std::vector<int16_t>{kNotifyMoved}));
    EXPECT_EQ(owner.xs, (std::vector<int16_t>{55}));
    Tick(3);
    EXPECT_EQ(owner.codes.size(), 1u);

    // Other codes pass to the owner at once.
    a.Notify(77);
    EXPECT_EQ(owner.codes.back(), 77);
}

TEST_F(AnimItems, AClickStopsTheWaitAndTheMotionWhereItIs)
{
    EAnimation a(nullptr, CPoint16(10, 10), 5, Bitmap(4, 4, 61), 0, 1);
    a.AddInstruction(3, 50);
    a.MoveBy(CPoint16(20, 0));
    EXPECT_EQ(a.GetPosition(), CPoint16(30, 10));
    Tick(5);
    platform::InjectLeftButton(300, 300, true);
    platform::InjectLeftButton(300, 300, false);
    EXPECT_EQ(a.WaitUntilDoneOrAbort(), 1);
    EXPECT_FALSE(IsClickPending(0));
    EXPECT_EQ(a.GetPosition(), CPoint16(10, 10));
    Tick(60);
    EXPECT_EQ(GetAnimX(a.GetAnim()), 10);
    // Without a click it waits the motion out.
    a.MoveBy(CPoint16(3, 0));
    EXPECT_EQ(a.WaitUntilDoneOrAbort(), 0);
    EXPECT_EQ(GetAnimX(a.GetAnim()), 13);
}

TEST_F(AnimItems, WaitsAnswerWhetherTheMotionEndedOrTheyGaveUp)
{
    EAnimation a(nullptr, CPoint16(10, 10), 5, Bitmap(4, 4, 61), 0, 1);
    a.MoveBy(CPoint16(3, 0));
    EXPECT_EQ(a.WaitUntilDone(), 1);
    a.MoveBy(CPoint16(3, 0));
    EXPECT_EQ(a.WaitUntilDoneOrAbort(), kWaitEnded);
    // A close ends the waits with the motion still running, and they say so.
    a.AddInstruction(3, 600);
    a.MoveBy(CPoint16(1, 0));
    platform::SetQuitPending(true);
    EXPECT_EQ(a.WaitUntilDone(), 0);
    EXPECT_EQ(a.WaitUntilDoneOrAbort(), kWaitGaveUp);
    platform::SetQuitPending(false);

    // An item that a tick deletes ends the wait that runs on it.
    for (bool orAbort : {false, true}) {
        SCOPED_TRACE(orAbort);
        auto doomed = std::make_unique<EAnimation>(nullptr, CPoint16(50, 10), 5, Bitmap(4, 4, 62), 0, 1);
        doomed->AddInstruction(3, 600);
        doomed->MoveBy(CPoint16(1, 0));
        int ticks = 0;
        visualtest::gTick = [&] {
            if (++ticks == 3)
                doomed.reset();
        };
        const uint32_t start = Now();
        EXPECT_EQ(orAbort ? doomed->WaitUntilDoneOrAbort() : doomed->WaitUntilDone(), orAbort ? kWaitGaveUp : 0);
        EXPECT_LT(Now() - start, 10u);
        EXPECT_EQ(doomed, nullptr);
        visualtest::gTick = nullptr;
    }
}

// The engine may delete the animations under live items (here the
// module's tick deletes them all): the items' calls then leave alone the
// animations made afterwards, wherever those were placed in memory.
TEST_F(AnimItems, AnItemWhoseAnimationTheEngineDeletedTouchesNoOtherAnimation)
{
    Recorder owner;
    auto a = std::make_unique<EAnimation>(&owner, CPoint16(20, 20), 5, Bitmap(4, 4, 63), 0, 1);
    visualtest::gTick = [] {
        DeleteAllAnims();
        visualtest::gTick = nullptr;
    };
    Tick();
    EXPECT_EQ(a->GetAnim(), nullptr);
    EXPECT_EQ(a->GetStackingAnim(), nullptr);
    CCorAnim* other = NewAnim(30, 30, 2);
    a->MoveBy(CPoint16(5, 0));
    a->Hide(0);
    a->Show(0);
    a->Disable();
    a->Enable();
    a->StopMotion();
    a->Invalidate();
    EXPECT_EQ(a->GetMotionState(), 1) << "no motion left";
    EXPECT_EQ(a->WaitUntilDone(), 1);
    a.reset();
    Tick();
    ASSERT_TRUE(display.GetAnimList()->Contains(other));
    EXPECT_EQ(GetAnimX(other), 30);
    EXPECT_EQ(GetAnimUserData(other), nullptr);
    EXPECT_EQ(GetAnimStatus(other), 1);
    DeleteAnim(other);
}

TEST_F(AnimItems, LayersDecideWhichPictureIsOnTop)
{
    // The higher layer's picture covers the lower one's, whichever came first.
    EAnimation high(nullptr, CPoint16(100, 300), 5, Bitmap(10, 10, 81), 0, 1);
    EAnimation low(nullptr, CPoint16(105, 300), 3, Bitmap(10, 10, 82), 0, 1);
    EAnimation top(nullptr, CPoint16(108, 300), 5, Bitmap(10, 10, 83), 0, 1);
    Tick();
    EXPECT_EQ(Work(106, 305), 81);
    EXPECT_EQ(Work(112, 305), 83);
    EXPECT_EQ(Work(114, 305), 83);
    // Brought to the front of its layer, and the layer moved under another.
    high.BringToFront();
    Tick();
    EXPECT_EQ(Work(109, 305), 81);
    MoveModuleLayer(5, 2);
    Tick();
    EXPECT_EQ(Work(106, 305), 82);
}

TEST_F(AnimItems, IrisOpensStepByStepAndClosesInFiftyFiveTicks)
{
    const CRect16 frame(200, 100, 220, 120);
    EAnimation a(nullptr, CPoint16(200, 100), 5, Bitmap(20, 20, 90), 0, 0);
    Tick();
    a.Show(kShowIris);
    Tick();
    EXPECT_EQ(Shown(frame), 0);
    // A 2k-pixel square after step k, 5 ticks apart.
    std::vector<int> seen;
    for (int k = 1; k <= 10; ++k) {
        Tick(5);
        seen.push_back(Shown(frame));
    }
    EXPECT_EQ(seen, (std::vector<int>{4, 16, 36, 64, 100, 144, 196, 256, 324, 400}));
    EXPECT_TRUE(a.HasClipRect());
    Tick(5);
    EXPECT_FALSE(a.HasClipRect());
    EXPECT_EQ(Shown(frame), 400);

    // A close: hidden, without an own clip, 55 ticks after it began.
    a.Hide(kShowIris);
    const uint32_t begun = Now();
    Tick(54);
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(Shown(frame), 0); // the tenth step closed it
    Tick();
    EXPECT_EQ(Now() - begun, 55u);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_FALSE(a.HasClipRect());
    Tick();
    EXPECT_EQ(Shown(frame), 0);
    EXPECT_EQ(GetAnimSprite(a.GetAnim()), 2);
}

TEST_F(AnimItems, AnIrisClosedHalfOpenEndsWithoutTheHalfOpenClip)
{
    const CRect16 frame(200, 100, 220, 120);
    EAnimation a(nullptr, CPoint16(200, 100), 5, Bitmap(20, 20, 90), 0, 0);
    a.Show(kShowIris);
    Tick(16);
    EXPECT_EQ(Shown(frame), 36);
    a.Hide(kShowIris);
    Tick(55);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_FALSE(a.HasClipRect());
    a.Show(kShowPlain);
    Tick();
    EXPECT_EQ(Shown(frame), 400);
}

TEST_F(AnimItems, BlinkHidesAtOnceThenAlternates)
{
    const CRect16 frame(300, 100, 310, 110);
    EAnimation a(nullptr, CPoint16(300, 100), 5, Bitmap(10, 10, 91), 0, 1);
    Tick();
    ASSERT_EQ(Shown(frame), 100);
    a.Blink(10, 20, static_cast<int32_t>(Now()));
    Tick();
    EXPECT_EQ(Shown(frame), 0);
    Tick(9);
    EXPECT_EQ(Shown(frame), 0);
    Tick();
    EXPECT_EQ(Shown(frame), 100);
    Tick(19);
    EXPECT_EQ(Shown(frame), 100);
    Tick();
    EXPECT_EQ(Shown(frame), 0);
    // Stopped while hidden: shown again, and it stays so.
    a.StopBlinking();
    Tick(40);
    EXPECT_TRUE(a.IsVisible());
    EXPECT_EQ(Shown(frame), 100);
}

TEST_F(AnimItems, DissolvesBuildUpAndWearAwayInFivePasses)
{
    const CRect16 frame(400, 200, 420, 216);
    EAnimation a(nullptr, CPoint16(400, 200), 5, Bitmap(20, 16, 92), 0, 0);
    Tick();
    std::vector<int> seen;
    visualtest::gTick = [&] { seen.push_back(Shown(frame)); };
    const uint32_t start = Now();
    a.Show(kShowDissolve);
    Tick();
    visualtest::gTick = nullptr;
    EXPECT_GE(Now() - start, 15u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 0);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GE(seen[i], seen[i - 1]);
    EXPECT_EQ(Shown(frame), 320);
    EXPECT_EQ(GetAnimSprite(a.GetAnim()), a.GetResourceId());
    EXPECT_TRUE(a.IsVisible());

    seen.clear();
    visualtest::gTick = [&] { seen.push_back(Shown(frame)); };
    a.Hide(kShowDissolve);
    Tick();
    visualtest::gTick = nullptr;
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), 320);
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_LE(seen[i], seen[i - 1]);
    EXPECT_EQ(Shown(frame), 0);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_EQ(GetAnimSprite(a.GetAnim()), 2);
    // The picture itself was dissolved through copies, never touched.
    a.Show(kShowPlain);
    Tick();
    EXPECT_EQ(Shown(frame), 320);
}

TEST_F(AnimItems, ScriptsRunThroughTheItemWithinTheirBytes)
{
    EAnimation a(nullptr, CPoint16(10, 10), 5, Bitmap(4, 4, 93), 0, 1);
    Tick();
    auto lastOpcode = [&] {
        CCorAnim* anim = a.GetAnim();
        return anim->GetInstruction(anim->GetInstructionCount() - 1)->GetOpcode();
    };
    auto hasCall = [&] {
        CCorAnim* anim = a.GetAnim();
        for (int32_t i = 0; i < anim->GetInstructionCount(); ++i)
            if (anim->GetInstruction(i)->GetOpcode() == 10)
                return true;
        return false;
    };

    // A closing wait gets a no-operation behind it; the call is refused.
    a.PlayScript(kScript);
    EXPECT_EQ(lastOpcode(), 0);
    EXPECT_FALSE(hasCall());
    EXPECT_EQ(a.GetPosition(), CPoint16(50, 60));
    a.WaitUntilDone();
    EXPECT_EQ(GetAnimX(a.GetAnim()), 50);
    EXPECT_EQ(GetAnimY(a.GetAnim()), 60);

    // No closing wait: nothing appended after the move's notification.
    a.PlayScript(kScriptNoWait);
    EXPECT_EQ(lastOpcode(), 16);
    a.WaitUntilDone();

    // No end record: the whole steps, and nothing of the cut one.
    const int32_t before = a.GetAnim()->GetInstructionCount();
    a.PlayScript(kScriptCut);
    a.WaitUntilDone();
    EXPECT_EQ(a.GetPosition(), CPoint16(31, 41));
    EXPECT_EQ(GetAnimX(a.GetAnim()), 31);
    for (int32_t i = before; i < a.GetAnim()->GetInstructionCount(); ++i)
        EXPECT_NE(a.GetAnim()->GetInstruction(i)->GetOpcode(), 6);

    // Nothing for -1 or a missing script.
    const int32_t count = a.GetAnim()->GetInstructionCount();
    a.PlayScript(-1);
    a.PlayScript(99);
    EXPECT_EQ(a.GetAnim()->GetInstructionCount(), count);
}

TEST_F(AnimItems, SoundCuesNameThePictureWithinWhatTheTrackHolds)
{
    // Hidden: the sound goes to a sound player of its own, which plays
    // nothing here, where no module object has started; the picture is the
    // last one of the picture kind among the two records the track really
    // holds.
    EAnimation hidden(nullptr, CPoint16(10, 10), 5, Bitmap(4, 4, 94), 0, 0);
    const int16_t own = hidden.GetResourceId();
    const uint32_t start = Now();
    EXPECT_EQ(hidden.PlaySound(kSound, 0), 0);
    EXPECT_EQ(Now() - start, 0u);
    EXPECT_EQ(hidden.GetResourceId(), kCueSprite);
    // The held picture it showed before was let go.
    EXPECT_FALSE(IsSpriteHeld(own));
    EXPECT_EQ(visuals.mAnimationCache.Find(own), nullptr);

    // Shown: the engine plays it with the picture changes.
    EAnimation shown(nullptr, CPoint16(40, 40), 5, kCueSprite + 1, 0, 1);
    Tick();
    EXPECT_EQ(shown.PlaySound(kSound, 1), 0);
    EXPECT_EQ(shown.GetResourceId(), kCueSprite);
}

TEST_F(AnimItems, HitTestsAndOverlapsFollowTheOpaquePixels)
{
    // A 10 x 10 picture with a transparent left half.
    const int16_t half = NewBitmap(10, 10, 1);
    FillBitmapRect(half, CRect16(5, 0, 10, 10), 70, 0);
    EAnimation a(nullptr, CPoint16(100, 100), 5, half, 0, 1);
    EAnimation b(nullptr, CPoint16(108, 100), 6, Bitmap(10, 10, 71), 0, 1);
    EXPECT_TRUE(a.HitTest(CPoint16(107, 105), 0));
    EXPECT_FALSE(a.HitTest(CPoint16(101, 105), 0));
    EXPECT_EQ(FindItemAt(CPoint16(109, 105)), &b);
    EXPECT_EQ(FindItemAt(CPoint16(107, 105)), &a);
    EXPECT_EQ(a.GetOpaqueRect(), CRect16(105, 100, 110, 110));
    EXPECT_TRUE(EAnimation::OpaqueOverlap(a, b));
    EXPECT_TRUE(EAnimation::PixelsTouch(a, b));
    b.SetPosition(CPoint16(93, 100)); // over the transparent half only, out of its reach
    EXPECT_FALSE(EAnimation::OpaqueOverlap(a, b));
    EXPECT_FALSE(EAnimation::PixelsTouch(a, b));

    // Stamped into another picture at its place on the screen.
    const int16_t board = NewBitmap(40, 40, 0);
    a.StampImage(board, CPoint16(90, 90));
    CRect16 opaque;
    TrimBitmapRect(&opaque, board, kWholeBitmap);
    EXPECT_EQ(opaque, CRect16(15, 10, 20, 20));
    DeleteSprite(board);

    // Aligned by its opaque box: centred in the rect.
    a.AlignInRect(CRect16(0, 0, 25, 20), kItemAlignCentreX | kItemAlignCentreY);
    EXPECT_EQ(a.GetOpaqueRect(), CRect16(10, 5, 15, 15));
    EXPECT_EQ(a.CenterAt(CPoint16(50, 50)), CPoint16(48, 45));
}

} // namespace
