// SPDX-License-Identifier: GPL-3.0-or-later
// Animations on a running engine (stepped clock, clock-driven audio): the
// status rules, loops, the timed branch, cues, module-origin resolution,
// exact and tolerant clicks, list order in drawing and hit order, deletion
// during a walk, cued sounds run to their end and interrupted, and the
// scripts, preload lists and cue tracks of a module file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/SpriteFormat.h"
#include "Engine/Media/CEngineSound.h"
#include "Engine/Media/SoundInterface.h"
#include "Platform/Input.h"
#include "Platform/MessageBox.h"
#include "SpriteFixture.h"
#include "Support/EngineFixture.h"
#include "Support/ModuleFiles.h"
#include "Support/PlainApp.h"

namespace {

namespace fs = std::filesystem;
using displaytest::Pixels;

std::vector<std::string> gLog;
int16_t gClickAnswer = 1;
CCorAnim* gDeleteOnCallback = nullptr;

int16_t OnAnimClick(CCorAnim*, int16_t local)
{
    gLog.push_back("click " + std::to_string(local));
    return gClickAnswer;
}

void OnAnimInstruction(CCorAnim* anim, int32_t value)
{
    gLog.push_back("callback " + std::to_string(value));
    if (gDeleteOnCallback)
        DeleteAnim(gDeleteOnCallback == kAllAnims ? anim : gDeleteOnCallback);
}

ModuleJumpTable MakeTable()
{
    ModuleJumpTable t;
    t.animClick = OnAnimClick;
    t.animInstruction = OnAnimInstruction;
    return t;
}
ModuleJumpTable gTable = MakeTable();

// The plain test engine on this file's module table.
class AnimApp : public coretest::PlainApp {
public:
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 1 ? &gTable : nullptr; }
    int16_t GetSampleRate() override { return 22050; }
};

using testsupport::Put16;

// Local ids of module 1.
constexpr int16_t kA = 10, kB = 11, kDot = 12, kMouth0 = 20, kMouth1 = 21, kMouth2 = 22;
constexpr int16_t kSoundShort = 5, kSoundLong = 6, kSoundTalk = 7;

class Anims : public testsupport::EngineFixture<AnimApp> {
protected:
    void SetUp() override
    {
        gLog.clear();
        gClickAnswer = 1;
        gDeleteOnCallback = nullptr;
        const fs::path local = PrepareEngine();
        resfile::CResFileWriter w;
        // A and B: 20 x 20, opaque, of one index each; the dot: 20 x 20,
        // only its centre pixel opaque; the mouths: 8 x 4 each.
        w.Add(restag::kSPR, 1000 + kA, spriteres::EncodeSprite(20, 20, Pixels(20, 20, [](int, int) { return 100; }), true));
        w.Add(restag::kSPR, 1000 + kB, spriteres::EncodeSprite(20, 20, Pixels(20, 20, [](int, int) { return 120; }), true));
        w.Add(restag::kSPR, 1000 + kDot,
              spriteres::EncodeSprite(20, 20, Pixels(20, 20, [](int x, int y) { return x == 10 && y == 10 ? 130 : 0; }), true));
        for (int16_t m : {kMouth0, kMouth1, kMouth2})
            w.Add(restag::kSPR, static_cast<uint16_t>(1000 + m),
                  spriteres::EncodeSprite(8, 4, Pixels(8, 4, [m](int, int) { return 140 + m; }), true));
        // The module origin.
        std::vector<uint8_t> pnt;
        Put16(pnt, 64);
        Put16(pnt, 69);
        w.Add(MakeResTag("PNT"), 1000, pnt);
        // Sounds: 100 ms, 500 ms and 1 s of raw 8-bit samples at 22050 Hz.
        w.Add(restag::kSND, 1000 + kSoundShort, std::vector<uint8_t>(2205, 0x90));
        w.Add(restag::kSND, 1000 + kSoundLong, std::vector<uint8_t>(11025, 0xA0));
        w.Add(restag::kSND, 1000 + kSoundTalk, std::vector<uint8_t>(22050, 0xB0));
        // The talking sound's mouth: open at 100 ms, half at 500 ms, closed
        // (the resting picture) at 900 ms.
        w.Add(restag::kCUE, 1000 + kSoundTalk,
              animres::EncodeCues({{100, kMouth1}, {500, kMouth2}, {900, kMouth0}}));
        w.Add(restag::kCUE, 1000 + kSoundLong, animres::EncodeCues({{0, kMouth2}, {400, kMouth1}}));
        // A script: A, wait 5, B, wait 5, and a call that must be refused.
        w.Add(restag::kANI, 1030,
              animres::EncodeRecords({{1, kA}, {3, 5}, {10, 1}, {1, kB}, {3, 5}, {0, 0}}));
        // A script naming pictures and sounds of modules without a file
        // (13 and 28), between its own and the engine's no-picture.
        w.Add(restag::kANI, 1032,
              animres::EncodeRecords({{1, 13000}, {3, 5}, {4, 28005}, {1, kB}, {21, 28010}, {1, 2}, {5, -13005},
                                      {4, kSoundShort}}));
        // A preload list whose count 0 counts as one record.
        std::vector<uint8_t> preload = animres::EncodePreload({{kDot, kSoundShort}, {kB, 0}});
        preload[0] = preload[1] = 0;
        w.Add(restag::kAN_, 1040, preload);
        testsupport::WriteModuleFile(local, 1, w);
        ASSERT_NO_FATAL_FAILURE(StartEngine(local));
        ASSERT_EQ(app.GetModuleOriginX(), 64);
        gLog.clear();
    }
    void TearDown() override { StopEngine(); }
    // Moves the clock to the next tick and steps every animation there.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            AdvanceToNextTick();
            List().StepAll();
        }
    }
    CAnimList& List() { return *display.GetAnimList(); }
    // An animation at a screen point (module point minus the origin).
    CCorAnim* At(int x, int y, int16_t sprite) { return NewAnim(static_cast<int16_t>(x - 64), static_cast<int16_t>(y - 69), sprite); }
};

TEST_F(Anims, StatusFollowsTheProgramOnTheTickClock)
{
    // [A, wait 10, no-op]: running for the ten ticks, then finished and empty.
    CCorAnim* a = At(100, 100, 2);
    AnimSetSprite(a, kA);
    AnimWait(a, 10);
    Tick();
    EXPECT_EQ(GetAnimSprite(a), kA);
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(GetAnimStatus(a), CCorAnim::kRunning) << i;
        Tick();
    }
    Tick();
    EXPECT_EQ(GetAnimStatus(a), CCorAnim::kFinished);
    EXPECT_EQ(a->GetInstructionCount(), 0);

    // [A, wait 10] without the no-op runs past its end at once.
    CCorAnim* b = At(200, 100, 2);
    b->AddInstruction(CAnimInstr::kSetSprite, kA);
    b->AddInstruction(CAnimInstr::kWait, 10);
    Tick();
    EXPECT_EQ(GetAnimStatus(b), CCorAnim::kFinished);

    // The combined status: finished + cue wait gives -2, + running gives 0,
    // + a program ending in restart alone gives -1.
    CCorAnim* cue = At(300, 100, kA);
    cue->AddInstruction(CAnimInstr::kWaitForCue, 7);
    cue->AddInstruction(CAnimInstr::kNoOp, 0);
    EXPECT_EQ(GetAnimStatus(cue), CCorAnim::kWaitingForCue);
    EXPECT_EQ(GetAnimStatus(kAllAnims), CCorAnim::kWaitingForCue);
    AnimWait(b, 5);
    EXPECT_EQ(GetAnimStatus(kAllAnims), CCorAnim::kRunning);
    FinishAnim(b);
    FinishAnim(cue);
    CCorAnim* forever = At(400, 100, kA);
    AnimChangeSprite(forever, kB);
    AnimChangeSprite(forever, kA);
    AnimRepeat(forever);
    EXPECT_EQ(GetAnimStatus(kAllAnims), CCorAnim::kNeverFinishes);
    // It cycles: B for the step delay, then A, then B again.
    Tick();
    EXPECT_EQ(GetAnimSprite(forever), kB);
    Tick(2);
    EXPECT_EQ(GetAnimSprite(forever), kA);
    Tick(2);
    EXPECT_EQ(GetAnimSprite(forever), kB);
    EXPECT_TRUE(display.AnimationsEnded() == false);
    DeleteAllAnims();
    EXPECT_EQ(GetAnimStatus(kAllAnims), CCorAnim::kFinished);
    EXPECT_TRUE(display.AnimationsEnded());
}

TEST_F(Anims, AResetProgramDoesNotWaitOutTheOldOnesWait)
{
    // [A, wait 600, no-op], stopped a tick in: what is added after the
    // reset runs at the next step, not ten seconds later.
    CCorAnim* a = At(100, 100, 2);
    AnimSetSprite(a, kA);
    AnimWait(a, 600);
    Tick();
    EXPECT_EQ(GetAnimStatus(a), CCorAnim::kRunning);
    ResetAnim(a);
    AnimSetSprite(a, kB);
    Tick(3);
    EXPECT_EQ(GetAnimSprite(a), kB);
    EXPECT_EQ(GetAnimStatus(a), CCorAnim::kFinished);
}

TEST_F(Anims, LoopsCountAndReloadAndLoopForEver)
{
    // [move 1, wait 1, loop 3 back over both, no-op]: three moves in all,
    // and the loop runs as often again when the program is started over.
    CCorAnim* a = At(100, 100, kA);
    a->AddInstructionXY(CAnimInstr::kMoveBy, 1, 0);
    a->AddInstruction(CAnimInstr::kWait, 1);
    a->AddInstruction(CAnimInstr::kLoop, CAnimInstr::MakeLoop(3, -3));
    a->AddInstruction(CAnimInstr::kYield, 0);
    Tick(10);
    EXPECT_EQ(a->GetX(), 103);
    EXPECT_EQ(GetAnimStatus(a), CCorAnim::kFinished);

    CCorAnim* b = At(100, 200, kA);
    b->AddInstructionXY(CAnimInstr::kMoveBy, 0, 1);
    b->AddInstruction(CAnimInstr::kWait, 1);
    b->AddInstruction(CAnimInstr::kLoop, CAnimInstr::MakeLoop(CAnimInstr::kForever, -3));
    EXPECT_EQ(GetAnimStatus(b), CCorAnim::kNeverFinishes);
    Tick(20);
    EXPECT_EQ(b->GetY(), 220);
    EXPECT_EQ(GetAnimStatus(b), CCorAnim::kNeverFinishes);

    // The same loop kept on its own instruction: the count is reloaded.
    CCorAnim* c = At(100, 300, kA);
    c->AddInstructionXY(CAnimInstr::kMoveBy, 1, 0);
    c->AddInstruction(CAnimInstr::kYield, 0);
    c->AddInstruction(CAnimInstr::kLoop, CAnimInstr::MakeLoop(2, -3));
    c->AddInstruction(CAnimInstr::kWait, 3);
    c->AddInstruction(CAnimInstr::kRestart, 0);
    Tick(2);
    EXPECT_EQ(c->GetX(), 102);
    Tick(5);
    EXPECT_EQ(c->GetX(), 104) << "after the wait the loop ran twice again";
}

TEST_F(Anims, LoopCountsRunAsOftenAsTheirFieldHolds)
{
    // [move 1, loop c back over it]: c moves in all, for counts past the
    // field's half too; 0 runs the move once. A step yields after 4096
    // instructions, so the longest loop takes a few ticks.
    const int counts[] = {0, 1, 2047, 2048, 3000, 4094};
    for (const int c : counts) {
        SCOPED_TRACE(c);
        CCorAnim* a = At(100, 100, kA);
        a->AddInstructionXY(CAnimInstr::kMoveBy, 1, 0);
        a->AddInstruction(CAnimInstr::kLoop, CAnimInstr::MakeLoop(c, -2));
        EXPECT_EQ(GetAnimStatus(a), CCorAnim::kRunning);
        Tick(4);
        EXPECT_EQ(a->GetX(), 100 + std::max(c, 1));
        EXPECT_EQ(GetAnimStatus(a), CCorAnim::kFinished);
        DeleteAnim(a);
    }
}

TEST_F(Anims, ACycleWithoutAWaitYieldsInsteadOfHanging)
{
    CCorAnim* a = At(100, 100, kA);
    a->AddInstructionXY(CAnimInstr::kMoveBy, 0, 0);
    a->AddInstruction(CAnimInstr::kRestart, 0);
    Tick();
    EXPECT_EQ(GetAnimStatus(a), CCorAnim::kNeverFinishes);
    Tick(3); // each step returns
}

TEST_F(Anims, TheTimedBranchJumpsForItsTicksThenFallsThrough)
{
    // [restart clock, branch 30 over two, A, no-op, B, restart]
    CCorAnim* a = At(100, 100, 2);
    a->AddInstruction(CAnimInstr::kRestartClock, 0);
    a->AddInstructionXY(CAnimInstr::kTimedBranch, 30, 2);
    a->AddInstruction(CAnimInstr::kSetSprite, kA);
    a->AddInstruction(CAnimInstr::kYield, 0);
    a->AddInstruction(CAnimInstr::kSetSprite, kB);
    a->AddInstruction(CAnimInstr::kYield, 0);
    Tick();
    EXPECT_EQ(GetAnimSprite(a), 2) << "the branch stops the step";
    Tick();
    EXPECT_EQ(GetAnimSprite(a), kB) << "the two instructions were jumped over";
    // Without the clock restart: the branch jumps for 30 ticks after the
    // animation was made, then falls through to A.
    CCorAnim* b = At(200, 100, 2);
    b->AddInstructionXY(CAnimInstr::kTimedBranch, 30, 2);
    b->AddInstruction(CAnimInstr::kSetSprite, kA);
    b->AddInstruction(CAnimInstr::kYield, 0);
    b->AddInstruction(CAnimInstr::kSetSprite, kB);
    b->AddInstruction(CAnimInstr::kYield, 0);
    b->AddInstruction(CAnimInstr::kRestart, 0);
    for (int i = 0; i < 29; ++i) {
        Tick();
        ASSERT_NE(GetAnimSprite(b), kA) << i;
    }
    bool sawA = false;
    for (int i = 0; i < 4; ++i) {
        Tick();
        sawA = sawA || GetAnimSprite(b) == kA;
    }
    EXPECT_TRUE(sawA);

    // A jump before the first instruction ends the program as running past
    // its end does: nothing is left that would never run.
    CCorAnim* c = At(300, 100, 2);
    c->AddInstruction(CAnimInstr::kRestartClock, 0);
    c->AddInstructionXY(CAnimInstr::kTimedBranch, 30, -5);
    c->AddInstruction(CAnimInstr::kSetSprite, kA);
    Tick();
    EXPECT_EQ(GetAnimStatus(c), CCorAnim::kFinished);
    EXPECT_EQ(c->GetInstructionCount(), 0);
    AnimSetSprite(c, kB);
    Tick();
    EXPECT_EQ(GetAnimSprite(c), kB) << "what is added later runs";
}

TEST_F(Anims, CuesAreWaitedForAndSignalledByAnotherAnimation)
{
    CCorAnim* waiter = At(100, 100, kA);
    waiter->AddInstruction(CAnimInstr::kWaitForCue, 4);
    waiter->AddInstruction(CAnimInstr::kSetSprite, kB);
    waiter->AddInstruction(CAnimInstr::kYield, 0);
    CCorAnim* signaller = At(200, 100, kA);
    AnimWait(signaller, 5);
    signaller->AddInstruction(CAnimInstr::kSignalCue, 3); // another cue: nothing
    signaller->AddInstruction(CAnimInstr::kSignalCue, 4);
    signaller->AddInstruction(CAnimInstr::kYield, 0);
    Tick(3);
    EXPECT_EQ(GetAnimStatus(waiter), CCorAnim::kWaitingForCue);
    EXPECT_EQ(GetAnimSprite(waiter), kA);
    // WaitForAnim returns for a cue wait instead of waiting for ever.
    WaitForAnim(waiter);
    Tick(4);
    EXPECT_EQ(GetAnimSprite(waiter), kB);
    SignalAnimCue(4);
}

TEST_F(Anims, PositionsAndMovesResolveWithTheModuleOrigin)
{
    CCorAnim* a = NewAnim(10, 20, kA);
    EXPECT_EQ(a->GetX(), 74);
    EXPECT_EQ(a->GetY(), 89);
    EXPECT_EQ(GetAnimX(a), 10);
    EXPECT_EQ(a->GetSpriteId(), 1000 + kA);
    // Instruction 8 with (10, 20) stores (74, 89) and reads back (10, 20).
    a->AddInstruction(CAnimInstr::kNoOp, 0);
    a->AddInstruction(CAnimInstr::kMoveTo, CAnimInstr(0, int16_t{10}, int16_t{20}).GetArgument());
    EXPECT_EQ(a->GetInstruction(1)->GetX(), 74);
    EXPECT_EQ(a->GetInstruction(1)->GetY(), 89);
    int16_t op = 0;
    int32_t arg = 0;
    GetAnimNextInstruction(a, &op, &arg);
    EXPECT_EQ(op, CAnimInstr::kMoveTo);
    EXPECT_EQ(CAnimInstr(op, arg).GetX(), 10);
    EXPECT_EQ(CAnimInstr(op, arg).GetY(), 20);
    // Sprite and sound ids resolve to full ids and read back local.
    SetAnimNextInstruction(a, CAnimInstr::kPlaySound, -kSoundShort);
    EXPECT_EQ(a->GetInstruction(1)->GetArgument(), -(1000 + kSoundShort));
    GetAnimNextInstruction(a, &op, &arg);
    EXPECT_EQ(arg, -kSoundShort);
    AnimMoveTo(a, 100, 100);
    Tick(3);
    EXPECT_EQ(GetAnimX(a), 100);
    EXPECT_EQ(a->GetX(), 164);
    AnimMoveBy(a, -5, 7);
    Tick(3);
    int16_t x = 0, y = 0;
    GetAnimPosition(a, &x, &y);
    EXPECT_EQ(x, 95);
    EXPECT_EQ(y, 107);
    // Clip rectangles go in in module terms and come out in screen terms.
    const CRect16 clip(0, 0, 50, 50);
    SetAnimClipRect(a, &clip);
    CRect16 got;
    GetAnimClipRect(a, &got);
    EXPECT_EQ(got, CRect16(64, 69, 114, 119));
    SetAnimClipRect(a, nullptr);
    GetAnimClipRect(a, &got);
    EXPECT_EQ(got, CRect16(-32767, -32767, 32767, 32767));
    // Null handles do nothing and give neutral values.
    EXPECT_EQ(GetAnimSprite(nullptr), 2);
    EXPECT_EQ(GetAnimStatus(nullptr), 1);
    EXPECT_EQ(AnimAddInstruction(nullptr, 1, 1), 0);
    AnimMoveTo(nullptr, 1, 1);
    WaitForAnim(nullptr);
}

TEST_F(Anims, ClicksAreExactOrTolerantAndReachTheModule)
{
    // The dot: only its centre pixel (10, 10) is opaque; placed at (200, 200).
    CCorAnim* dot = At(200, 200, kDot);
    // Exact: a transparent pixel misses, the opaque one hits.
    EXPECT_FALSE(dot->OnClick(205, 205, false));
    EXPECT_TRUE(dot->OnClick(210, 210, false));
    EXPECT_EQ(gLog, std::vector<std::string>{"click 12"});
    // Tolerant: within 5 pixels of the opaque one hits, farther misses.
    EXPECT_TRUE(dot->OnClick(206, 207, true));
    EXPECT_FALSE(dot->OnClick(203, 210, true));
    // The clip rectangle limits both.
    dot->SetClipRect({0, 0, 209, 480});
    EXPECT_FALSE(dot->OnClick(210, 210, false));
    EXPECT_FALSE(dot->OnClick(207, 210, true));
    dot->SetClipRect(CCorAnim::kNoClip);
    // Not clickable: nothing.
    SetAnimClickable(dot, 0);
    EXPECT_FALSE(dot->OnClick(210, 210, false));
    SetAnimClickable(dot, 1);
    // Through the engine's click routing: exact first, tolerant after.
    gLog.clear();
    EXPECT_EQ(app.MouseDown(CPoint16(213, 212)), 1);
    EXPECT_EQ(gLog, std::vector<std::string>{"click 12"});
    // The module declining the click leaves it untaken.
    gClickAnswer = 0;
    EXPECT_EQ(app.MouseDown(CPoint16(210, 210)), 0);
    // The pointer query finds the animation by its pixels.
    intptr_t value = 0;
    EXPECT_TRUE(display.FindAt(CCoreDisplayPort::kAnimation, CPoint16(210, 210), &value));
    EXPECT_EQ(reinterpret_cast<CCorAnim*>(value), dot);
    EXPECT_FALSE(display.FindAt(CCoreDisplayPort::kAnimation, CPoint16(205, 205), &value));
}

TEST_F(Anims, ListOrderDecidesWhatIsDrawnOnTopAndWhatIsHitFirst)
{
    CCorAnim* a = At(100, 100, kA); // 100..119
    CCorAnim* b = At(110, 110, kB); // 110..129, drawn over A
    CCorAnim* c = At(300, 300, kA);
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(115, 115), 120);
    EXPECT_EQ(Work(105, 105), 100);
    gLog.clear();
    EXPECT_TRUE(List().IsHit({115, 115}, false));
    EXPECT_EQ(gLog, std::vector<std::string>{"click 11"});

    BringAnimToFront(a);
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(115, 115), 100);
    gLog.clear();
    EXPECT_TRUE(List().IsHit({115, 115}, false));
    EXPECT_EQ(gLog, std::vector<std::string>{"click 10"});
    EXPECT_EQ(List().IndexOf(a), 2);

    // Placed right after b, even with c above b: a lies between them.
    SendAnimToBack(a);
    EXPECT_EQ(List().IndexOf(a), 0);
    PlaceAnimAfter(a, b);
    EXPECT_EQ(List().IndexOf(b), 0);
    EXPECT_EQ(List().IndexOf(a), 1);
    EXPECT_EQ(List().IndexOf(c), 2);
    PlaceAnimBefore(c, b);
    EXPECT_EQ(List().IndexOf(c), 0);
    PlaceAnimBefore(c, c); // nothing
    PlaceAnimAfter(nullptr, c);
    EXPECT_EQ(List().GetCount(), 3);

    // Deleting an animation leaves the background under it.
    const uint8_t under = display.GetBackgroundPage().GetPixelXY(305, 305);
    DeleteAnim(c);
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(305, 305), under);
    EXPECT_EQ(List().GetCount(), 2);
}

// An animation that meets two dirty rectangles is drawn inside each of
// them, not over the space between them that the update does not compose.
TEST_F(Anims, AnAnimationIsDrawnOnlyInsideTheDirtyRectanglesNotBetweenThem)
{
    At(100, 100, kA); // 100..119
    display.AnimateAndUpdate();
    ASSERT_EQ(Work(110, 110), 100);
    // The work page between the two rectangles holds something else; only
    // the two corners are recomposed.
    display.GetWorkPage().SetPixelXY(110, 110, 7);
    display.GetWorkPage().SetPixelXY(101, 101, 7);
    display.GetWorkPage().SetPixelXY(117, 117, 7);
    const SRect topLeft{100, 100, 104, 104}, bottomRight{115, 115, 119, 119};
    display.InvalRect(&topLeft);
    display.InvalRect(&bottomRight);
    display.UpdateDirty();
    EXPECT_EQ(Work(101, 101), 100);
    EXPECT_EQ(Work(117, 117), 100);
    EXPECT_EQ(Work(110, 110), 7);
}

TEST_F(Anims, ColourMapsTranslateAndIgnorePairsPastTheLastIndex)
{
    CCorAnim* a = At(100, 100, kA); // index 100 = 90 + the base 10
    std::vector<uint8_t> pairs;
    Put16(pairs, 2);
    pairs.insert(pairs.end(), {90, 5, 250, 1}); // 250 + 10 lies past 255
    SetAnimColorMap(a, pairs.data());
    ASSERT_NE(GetAnimColorMap(a), nullptr);
    EXPECT_EQ(GetAnimColorMap(a)[100], 15);
    EXPECT_EQ(GetAnimColorMap(a)[255], 255);
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(105, 105), 15);
    SetAnimColorMap(a, nullptr);
    EXPECT_EQ(GetAnimColorMap(a), nullptr);
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(105, 105), 100);
}

TEST_F(Anims, DeletionsDuringAWalkTakeEffectAfterIt)
{
    // A callback deletes its own animation, another its neighbour.
    CCorAnim* self = At(100, 100, kA);
    CCorAnim* other = At(200, 100, kA);
    gDeleteOnCallback = kAllAnims;
    AnimAddAppCallback(self, 1);
    AnimWait(self, 5);
    Tick();
    EXPECT_EQ(gLog, std::vector<std::string>{"callback 1"});
    EXPECT_FALSE(List().Contains(self));
    EXPECT_TRUE(List().Contains(other));

    gLog.clear();
    CCorAnim* killer = At(300, 100, kA);
    gDeleteOnCallback = other;
    AnimAddAppCallback(killer, 2);
    AnimWait(killer, 5);
    Tick();
    EXPECT_FALSE(List().Contains(other));
    EXPECT_EQ(List().GetCount(), 1);
    Tick(6);
}

// A function the program registers for instruction 10.
int gCalls = 0;
void CountCall() { ++gCalls; }

TEST_F(Anims, CallsGoThroughTheRegisteredTableAndScriptsCannotCall)
{
    gCalls = 0;
    CCorAnim* a = At(100, 100, 2);
    AnimAddCall(a, CountCall);
    a->AddInstruction(CAnimInstr::kCall, 9999); // not registered: traced
    AnimWait(a, 1);
    Tick();
    EXPECT_EQ(gCalls, 1);

    // The script's call (index 1, which is CountCall's) is refused.
    CCorAnim* s = At(200, 100, 2);
    AnimAddScript(s, 30);
    ASSERT_EQ(s->GetInstructionCount(), 6);
    EXPECT_EQ(s->GetInstruction(2)->GetOpcode(), CAnimInstr::kNoOp);
    EXPECT_EQ(s->GetInstruction(0)->GetArgument(), 1000 + kA);
    Tick();
    EXPECT_EQ(GetAnimSprite(s), kA);
    Tick(5);
    EXPECT_EQ(GetAnimSprite(s), kB);
    EXPECT_EQ(gCalls, 1);
    // A missing script adds nothing.
    AnimAddScript(s, 31);
}

// A script's step naming what the program lacks is left out in its place,
// asking for no module file; the script's file is said to be damaged, once.
TEST_F(Anims, AScriptsStepsNamingModulesWithoutAFileAreLeftOut)
{
    std::vector<std::string> shown;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        shown.push_back(r.text);
        return platform::MessageAnswer::Cancel;
    });
    CCorAnim* s = At(200, 100, kA);
    EXPECT_NO_THROW(AnimAddScript(s, 32));
    EXPECT_NO_THROW(AnimAddScript(s, 32));
    platform::SetMessageBoxHandler(old);
    ASSERT_EQ(s->GetInstructionCount(), 16);
    const std::vector<std::pair<int16_t, int32_t>> kept = {
        {CAnimInstr::kNoOp, 0},      {CAnimInstr::kWait, 5},           {CAnimInstr::kNoOp, 0},
        {CAnimInstr::kSetSprite, 1000 + kB}, {CAnimInstr::kNoOp, 0},   {CAnimInstr::kSetSprite, 1002},
        {CAnimInstr::kNoOp, 0},      {CAnimInstr::kPlaySound, 1000 + kSoundShort}};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(s->GetInstruction(i)->GetOpcode(), kept[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(s->GetInstruction(i)->GetArgument(), kept[static_cast<size_t>(i)].second) << i;
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Zaravi1.res"), std::string::npos) << shown[0];
    // The left-out picture leaves the one shown.
    Tick();
    EXPECT_EQ(GetAnimSprite(s), kA);
}

TEST_F(Anims, SetSpriteDeleteKeepsTheSpriteForItsOtherHolders)
{
    CCorAnim* keeper = At(100, 100, kA);
    CCorAnim* swapper = At(200, 100, kA);
    ASSERT_EQ(keeper->GetSprite(), swapper->GetSprite());
    CSprite* shared = keeper->GetSprite();
    SetSpriteDelete(swapper, kB);
    Tick();
    EXPECT_EQ(GetAnimSprite(swapper), kB);
    // The table let A go; the keeper still shows it and draws it.
    EXPECT_EQ(keeper->GetSprite(), shared);
    EXPECT_TRUE(shared->IsDeletePending());
    display.AnimateAndUpdate();
    EXPECT_EQ(Work(105, 105), 100);
    // The same id again only traces.
    SetSpriteDelete(swapper, kB);
    Tick();
    EXPECT_EQ(GetAnimSprite(swapper), kB);
    DeleteAnim(keeper); // the last holder: A goes now (ASan checks)
}

TEST_F(Anims, ConvenienceCallsWaitTheStepDelay)
{
    EXPECT_EQ(GetAnimStepDelay(), 2);
    CCorAnim* a = At(100, 100, 2);
    AnimChangeSprite(a, kA);
    AnimChangeSprite(a, kB);
    Tick();
    EXPECT_EQ(GetAnimSprite(a), kA);
    Tick();
    EXPECT_EQ(GetAnimSprite(a), kA);
    Tick();
    EXPECT_EQ(GetAnimSprite(a), kB);
    SetAnimStepDelay(7);
    EXPECT_EQ(GetAnimStepDelay(), 7);
    // Module entry sets it back and takes every animation away.
    app.ExitModule(false);
    EXPECT_EQ(List().GetCount(), 0);
    app.GoToModule(1, false);
    EXPECT_EQ(GetAnimStepDelay(), 2);
}

TEST_F(Anims, ASubModulesAnimationsAreItsOwn)
{
    CCorAnim* a = At(100, 100, kA);
    AnimChangeSprite(a, kB);
    app.SaveContext();
    EXPECT_EQ(List().GetCount(), 0);
    CCorAnim* sub = At(50, 50, kA);
    (void)sub;
    app.RestoreContext();
    ASSERT_EQ(List().GetCount(), 1);
    EXPECT_EQ(List().GetAt(0), a);
    Tick(3);
    EXPECT_EQ(GetAnimSprite(a), kB);
}

TEST_F(Anims, PreloadListsLoadWhatTheyNameAndCountZeroIsOne)
{
    CSpriteHash& table = *display.GetSpriteTable();
    table.DeleteSpriteId(1000 + kDot);
    PreloadAnimResources(40);
    CSprite* dot = table.GetSprite(1000 + kDot, false);
    ASSERT_NE(dot, nullptr);
    EXPECT_TRUE(dot->IsLoaded());
    PreloadAnimResources(41); // missing: nothing
}

TEST_F(Anims, SoundsPlayFromScriptsAndAreWaitedFor)
{
    CCorAnim* a = At(100, 100, kA);
    AnimPlaySound(a, kSoundLong);
    AnimWaitForSound(a, 0);
    AnimSetSprite(a, kB);
    AnimWait(a, 1);
    Tick();
    EXPECT_NE(a->GetSoundChannel(), 0);
    EXPECT_TRUE(IsSoundPlaying(static_cast<int16_t>(a->GetSoundChannel())));
    Tick(10);
    EXPECT_EQ(GetAnimSprite(a), kA) << "still waiting for the sound";
    WaitForAnim(a);
    EXPECT_EQ(GetAnimSprite(a), kB);
    EXPECT_FALSE(IsSoundPlaying(-1));
}

// The pictures an animation showed, each change once.
CCorAnim* gWatched = nullptr;
std::vector<int16_t> gShown;
void Watch()
{
    const int16_t now = GetAnimSprite(gWatched);
    if (gShown.empty() || gShown.back() != now)
        gShown.push_back(now);
}

TEST_F(Anims, CuedSoundsMoveTheMouthAndEndOnItsRestingPicture)
{
    CCorAnim* mouth = At(100, 100, kMouth0);
    gWatched = mouth;
    gShown.clear();
    CCorAnim* watcher = At(0, 0, 2);
    AnimAddCall(watcher, Watch);
    AnimWait(watcher, 1);
    AnimRepeat(watcher);
    int16_t channel = 0;
    const int16_t sounds[] = {kSoundTalk, 0};
    const uint32_t start = TimeInTicks();
    EXPECT_EQ(PlayCuedSounds(mouth, 1, 1, &channel, sounds), 0);
    EXPECT_NE(channel, 0);
    EXPECT_GE(TimeInTicks() - start, 59u) << "the whole second of sound";
    EXPECT_EQ(GetAnimSprite(mouth), kMouth0);
    EXPECT_EQ(GetAnimStatus(mouth), CCorAnim::kFinished);
    EXPECT_FALSE(IsSoundPlaying(-1));
    // The mouth took its cued pictures in order on the way.
    EXPECT_EQ(gShown, (std::vector<int16_t>{kMouth0, kMouth1, kMouth2, kMouth0}));
    // A shared track: one track across two sounds, the resting picture once.
    const int16_t shared[] = {-1, kSoundTalk, kSoundShort, 0};
    EXPECT_EQ(PlayCuedSounds(mouth, 0, 0, &channel, shared), 0);
    EXPECT_EQ(GetAnimSprite(mouth), kMouth0);
}

TEST_F(Anims, ACuedSoundIsInterruptedByAClickAndRestsOnTheLastTracksPicture)
{
    CCorAnim* mouth = At(100, 100, kMouth0);
    int16_t channel = 0;
    // {talk, long}: a click during talk stops every sound; the resting
    // picture is the long sound's track's last (mouth 1).
    platform::Event click;
    click.kind = platform::EventKind::LButtonDown;
    click.x = click.y = 10;
    // The click arrives once the sound plays: the flush at the start drops
    // what waited before.
    CCorAnim* poster = At(0, 0, 2);
    AnimWait(poster, 10);
    AnimAddCall(poster, [] {
        platform::Event e;
        e.kind = platform::EventKind::LButtonDown;
        platform::PostEvent(e);
    });
    AnimWait(poster, 1);
    const int16_t sounds[] = {kSoundTalk, kSoundLong, 0};
    const uint32_t start = TimeInTicks();
    EXPECT_EQ(PlayCuedSounds(mouth, 1, 1, &channel, sounds), 1);
    EXPECT_LT(TimeInTicks() - start, 30u);
    EXPECT_FALSE(IsSoundPlaying(-1));
    EXPECT_EQ(GetAnimSprite(mouth), kMouth1);
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown)) << "the click was taken";

    // A close leaves quit-pending for the top-level loop and interrupts.
    platform::SetQuitPending(true);
    EXPECT_EQ(PlayCuedSounds(mouth, 1, 1, &channel, sounds), 1);
    EXPECT_TRUE(platform::IsQuitPending());
    platform::SetQuitPending(false);
}

// Posts a pointer move and the release, as a child would while the engine
// ticks.
void PostMoveAndRelease()
{
    platform::Event e;
    e.kind = platform::EventKind::MouseMove;
    e.x = e.y = 110;
    platform::PostEvent(e);
    e.kind = platform::EventKind::LButtonUp;
    platform::PostEvent(e);
}

TEST_F(Anims, CuedSoundsEndWhenATickDeletesTheirAnimation)
{
    CCorAnim* mouth = At(100, 100, kMouth0);
    // Another animation's callback deletes the mouth a few ticks into the
    // talking sound, before its next cue.
    CCorAnim* killer = At(0, 0, 2);
    AnimWait(killer, 10);
    AnimAddAppCallback(killer, 1);
    AnimWait(killer, 1);
    gDeleteOnCallback = mouth;
    int16_t channel = 0;
    const int16_t sounds[] = {kSoundTalk, kSoundLong, 0};
    const uint32_t start = TimeInTicks();
    EXPECT_EQ(PlayCuedSounds(mouth, 0, 0, &channel, sounds), 1);
    EXPECT_LT(TimeInTicks() - start, 20u);
    EXPECT_FALSE(IsSoundPlaying(-1));
    EXPECT_FALSE(List().Contains(mouth));
    EXPECT_EQ(gLog, std::vector<std::string>{"callback 1"});
}

// Whether the engine showed the busy cursor, seen from inside a call.
bool gBusySeen = false;
void NoteBusy() { gBusySeen = GetCoreApp()->IsBusy(); }

TEST_F(Anims, CuedSoundsThatCannotBeClickedShowTheBusyCursor)
{
    CCorAnim* mouth = At(100, 100, kMouth0);
    CCorAnim* looker = At(0, 0, 2);
    int16_t channel = 0;
    const int16_t sounds[] = {kSoundShort, 0};
    for (int16_t clickable : {0, 1}) {
        SCOPED_TRACE(clickable);
        gBusySeen = !clickable;
        ResetAnim(looker);
        AnimWait(looker, 2);
        AnimAddCall(looker, NoteBusy);
        AnimWait(looker, 1);
        ASSERT_FALSE(app.IsBusy());
        EXPECT_EQ(PlayCuedSounds(mouth, clickable, 1, &channel, sounds), 0);
        EXPECT_EQ(gBusySeen, clickable == 0);
        EXPECT_FALSE(app.IsBusy());
    }
}

TEST_F(Anims, TrackingAButtonEndsWhenATickDeletesItsAnimation)
{
    CCorAnim* button = At(100, 100, kA);
    CCorAnim* killer = At(0, 0, 2);
    AnimWait(killer, 3);
    AnimAddAppCallback(killer, 1);
    AnimAddCall(killer, PostMoveAndRelease);
    AnimWait(killer, 1);
    gDeleteOnCallback = button;
    app.SetLastClick(105, 105);
    platform::InjectLeftButton(105, 105, true);
    platform::ClearEvents();
    const uint32_t start = TimeInTicks();
    EXPECT_EQ(TrackAnimButton(button, kB, kA), 0);
    EXPECT_LT(TimeInTicks() - start, 10u);
    EXPECT_FALSE(List().Contains(button));
    platform::InjectLeftButton(110, 110, false);
}

TEST_F(Anims, WaitForAnimEndsForNeverFinishingAnimationsAndOnAClose)
{
    CCorAnim* forever = At(100, 100, kA);
    AnimChangeSprite(forever, kB);
    AnimRepeat(forever);
    WaitForAnim(forever); // returns at once
    CCorAnim* slow = At(200, 100, kA);
    AnimWait(slow, 600);
    platform::SetQuitPending(true);
    WaitForAnim(slow);
    EXPECT_EQ(GetAnimStatus(slow), CCorAnim::kRunning);
    platform::SetQuitPending(false);
    // A deleted animation ends the wait.
    CCorAnim* doomed = At(300, 100, kA);
    gDeleteOnCallback = kAllAnims;
    AnimWait(doomed, 3);
    AnimAddAppCallback(doomed, 5);
    AnimWait(doomed, 100);
    WaitForAnim(doomed);
    EXPECT_FALSE(List().Contains(doomed));
}

// A callback that waits for its own animation, or runs all of them to
// their end, returns at once instead of holding the program.
CCorAnim* gSelf = nullptr;
void WaitForSelf()
{
    WaitForAnim(gSelf);
    ShowWorkPage(0);
}

TEST_F(Anims, WaitingFromInsideTheOwnStepReturnsAtOnce)
{
    gSelf = At(100, 100, kA);
    AnimAddCall(gSelf, WaitForSelf);
    AnimWait(gSelf, 5);
    const uint64_t before = platform::NowMilliseconds();
    Tick();
    EXPECT_LT(platform::NowMilliseconds() - before, 100u);
    EXPECT_EQ(GetAnimStatus(gSelf), CCorAnim::kRunning);
}

} // namespace

namespace {

// A call that forgets its own program and gives it a new one.
void StartOver()
{
    ResetAnim(gSelf);
    AnimSetSprite(gSelf, kB);
    AnimWait(gSelf, 1);
}

TEST_F(Anims, ACallbackThatEmptiesItsProgramStartsTheNewOneFromItsTop)
{
    gSelf = At(100, 100, kA);
    AnimAddCall(gSelf, StartOver);
    AnimSetSprite(gSelf, kDot); // forgotten
    Tick();
    EXPECT_EQ(gSelf->GetProgramCounter(), 0);
    Tick();
    EXPECT_EQ(GetAnimSprite(gSelf), kB);
}

} // namespace

// The toolbox's dialog frame and dimming overlay use the engine's own
// animation list when no other is installed.
TEST_F(Anims, TheDialogFrameAndTheOverlayLiveInTheEnginesAnimationList)
{
    const int32_t before = List().GetCount();
    CRect16 rect{200, 150, 440, 330};
    CCorAnim* frame = NewDialogFrameSprite(&rect, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_GT(List().GetCount(), before) << "the frame and the overlay's strips are animations";
    EXPECT_EQ(GetDimScreenCount(), 1);
    EXPECT_NE(GetAnimSprite(frame), 2);
    DisposeDialogFrame(frame);
    Tick();
    EXPECT_EQ(GetDimScreenCount(), 0);
    EXPECT_EQ(List().GetCount(), before);
}

// The frame and the overlay are up across ticks: a tick that deletes their
// animations (a callback, the module's tick entry, a module switch) leaves
// the toolbox nothing to wait on or delete, and the screen is freed whole.
TEST_F(Anims, TheDialogFrameComesDownCleanlyWhenTicksDeletedItsAnimations)
{
    for (bool deleteAll : {false, true}) {
        SCOPED_TRACE(deleteAll);
        CRect16 rect{200, 150, 440, 330};
        CCorAnim* frame = NewDialogFrameSprite(&rect, nullptr);
        ASSERT_NE(frame, nullptr);
        AnimWait(frame, 300);
        if (deleteAll) {
            // The module deleted every animation while the frame was up.
            DeleteAllAnims();
        } else {
            // Another animation's callback deletes the frame during the
            // wait for the frame's last picture.
            CCorAnim* killer = At(0, 0, 2);
            AnimWait(killer, 1);
            AnimAddAppCallback(killer, 1);
            gDeleteOnCallback = frame;
        }
        const uint32_t start = TimeInTicks();
        DisposeDialogFrame(frame);
        EXPECT_LT(TimeInTicks() - start, 20u) << "no wait on a deleted animation";
        gDeleteOnCallback = nullptr;
        EXPECT_FALSE(List().Contains(frame));
        EXPECT_EQ(GetDimScreenCount(), 0);
        EXPECT_EQ(GetDimScreenSprite(), -1);
        // Another frame goes up and comes down as usual.
        CCorAnim* next = NewDialogFrameSprite(&rect, nullptr);
        ASSERT_NE(next, nullptr);
        DisposeDialogFrame(next);
        Tick();
        EXPECT_EQ(GetDimScreenCount(), 0);
        DeleteAllAnims();
        Tick();
    }
}
