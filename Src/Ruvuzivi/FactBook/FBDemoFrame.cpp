// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBDemoFrame.h"

#include <algorithm>
#include <string>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/EAnimation.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EGraphicText.h"

namespace {

// Runs a fact book page's demonstration: a panel of up to four labelled buttons that change or
// animate a set of pictures. LoadDemo sets everything up from the page's record. A press enters
// FBDemoButton::Execute, which sets the button rows as the record's kind asks and calls
// PlayDemoStep; that hands out pictures from the front of mPictures and, for kinds other than
// toggles, waits until they stop moving. A click, a close or a time limit cuts the wait short.
// Waits run the engine, which may delete the frame, so weak references guard the code after them.
constexpr int16_t kPictureLayer = 6;
constexpr int16_t kPanelLayer = 2;
constexpr int16_t kButtonLayer = 4;
constexpr int16_t kLabelLayer = 6;
constexpr int16_t kLabelFont = 70;
constexpr uint8_t kCentredMiddle = 0x44;
constexpr int16_t kButtonSound = 5096;
constexpr int16_t kHitMask = 1;
constexpr size_t kLabelBuffer = 48;

constexpr CPoint16 kPanelPlace{355, 312};
constexpr CPoint16 kButtonPlaces[FBDemoFrame::kButtons] = {{362, 317}, {362, 357}, {362, 395}, {362, 435}};
// Indexed like the buttons, by number minus one. These labels step to the right from 396 to 439,
// while those of the light section below share x 416.
constexpr CPoint16 kLabelPlaces[FBDemoFrame::kButtons] = {{396, 321}, {411, 359}, {424, 398}, {439, 439}};
constexpr CPoint16 kLightLabelPlaces[FBDemoFrame::kButtons] = {{416, 320}, {416, 359}, {416, 397}, {416, 437}};

// What Record() answers when there is neither an own record nor a book, so its callers can use the
// pointer without a null test.
const fbrec::SFBPageRecord kNoRecord{};

int16_t SectionId(int16_t n)
{
    if (FBModule* book = GetFactBookDirector())
        return book->SectionResourceId(n);
    // Without a book the number is counted from 5700, so SectionId(9) gives 5709.
    return static_cast<int16_t>(5700 + n);
}

} // namespace

// ---------------------------------------------------------------- buttons

FBDemoButton::FBDemoButton(FBDemoFrame* owner, CPoint16 position, int16_t number)
    : EFilmStripToggleButton(owner, position, SFilmStripDescriptor{SectionId(9), 2, 1, 24, 23}, kButtonLayer,
                             kHitMask, kButtonRowUp, kButtonSound),
      mNumber(number)
{
}

void FBDemoButton::Execute(int16_t)
{
    Wait(0);
    const EWeakRef<FBDemoButton> self(this);
    // An owner of another type gives null here; the press then only stops sounds and drops queued
    // events.
    auto* frame = dynamic_cast<FBDemoFrame*>(GetOwner());
    if (!frame) {
        DumpSounds();
        FlushEvents(0xFFFF);
        return;
    }
    const EWeakRef<FBDemoFrame> held(frame);
    // The kind decides what a press does to the rows. For pictures, scripts and intro the pressed
    // button goes down and the others up; toggles keep their own rows and are only redrawn; a
    // momentary button comes up again before its step plays.
    switch (frame->GetKind()) {
    case kDemoPictures:
        frame->SelectToggle(mNumber);
        frame->PlayDemoStep(mNumber);
        break;
    case kDemoToggles:
        frame->RefreshToggle(mNumber);
        frame->PlayDemoStep(mNumber);
        break;
    case kDemoMomentary:
        BeginWatchCursor();
        SetStateRow(kButtonRowUp, 1);
        if (self.Get() && held.Get())
            frame->PlayDemoStep(mNumber);
        EndWatchCursor();
        break;
    case kDemoScripts:
    case kDemoIntro:
        BeginWatchCursor();
        frame->SelectToggle(mNumber);
        if (held.Get())
            frame->PlayDemoStep(mNumber);
        EndWatchCursor();
        break;
    default: break;
    }
    DumpSounds();
    FlushEvents(0xFFFF);
}

FBDemo1Btn::FBDemo1Btn(FBDemoFrame* owner) : FBDemoButton(owner, kButtonPlaces[0], 1) {}
FBDemo2Btn::FBDemo2Btn(FBDemoFrame* owner) : FBDemoButton(owner, kButtonPlaces[1], 2) {}
FBDemo3Btn::FBDemo3Btn(FBDemoFrame* owner) : FBDemoButton(owner, kButtonPlaces[2], 3) {}
FBDemo4Btn::FBDemo4Btn(FBDemoFrame* owner) : FBDemoButton(owner, kButtonPlaces[3], 4) {}

// ---------------------------------------------------------------- the panel

FBDemoFrame::FBDemoFrame(EDirector* owner) : EDirector(owner)
{
    // A resource read may end the run with the engine's exit exception:
    // what was made so far goes with it.
    try {
        mPresses.fill(-1);
        // Dismantle runs if any of these allocations throws, so it relies on slots not reached yet
        // being null.
        for (EAnimation*& p : mPictures)
            p = new EAnimation(this, kOrigin, kPictureLayer, kNoPicture, 0, 1);
        mPanel = new EFilmStrip(this, kPanelPlace, SFilmStripDescriptor{SectionId(11), 5, 1, 234, 168}, kPanelLayer, 0,
                                0, 1, 0);
        mButtons[0] = new FBDemo1Btn(this);
        mButtons[1] = new FBDemo2Btn(this);
        mButtons[2] = new FBDemo3Btn(this);
        mButtons[3] = new FBDemo4Btn(this);
        const bool light = FBCurrentSection == kSectionLight;
        for (int i = 0; i < kButtons; ++i)
            mLabels[static_cast<size_t>(i)] =
                new EGraphicText(this, light ? kLightLabelPlaces[i] : kLabelPlaces[i], kLabelLayer,
                                 light ? int16_t{126} : int16_t{131}, 19, kLabelFont, kCentredMiddle, 0,
                                 CPoint16(0, 0), -1, -1);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the parts are
        // freed here before the exception goes on.
        Dismantle();
        throw;
    }
}

FBDemoFrame::~FBDemoFrame() { Dismantle(); }

// Sets each pointer to null after its delete, so it copes with a half-built frame and a repeated
// call. The pictures, made first, go last.
void FBDemoFrame::Dismantle()
{
    for (FBDemoButton*& b : mButtons) {
        delete b;
        b = nullptr;
    }
    for (EGraphicText*& t : mLabels) {
        delete t;
        t = nullptr;
    }
    delete mPanel;
    mPanel = nullptr;
    for (EAnimation*& p : mPictures) {
        delete p;
        p = nullptr;
    }
}

const fbrec::SFBPageRecord* FBDemoFrame::Record() const
{
    // An own record takes precedence over the book's current page.
    if (mOwnRecord)
        return mOwnRecord;
    if (FBModule* book = GetFactBookDirector())
        return &book->GetPageRecord();
    return &kNoRecord;
}

int16_t FBDemoFrame::GetKind() const { return Record()->demoKind; }

// Puts the demonstration back to its starting state. WaitForPicture also calls it, as the reset
// after a click, so it must undo whatever a step left behind.
void FBDemoFrame::LoadDemo()
{
    const fbrec::SFBPageRecord r = *Record();
    mShownButtons = 0;
    // All four are hidden and emptied first, so a record with fewer buttons shows nothing of the
    // one before.
    for (int i = 0; i < kButtons; ++i) {
        mButtons[static_cast<size_t>(i)]->EnableButton();
        mButtons[static_cast<size_t>(i)]->Hide(0);
        mLabels[static_cast<size_t>(i)]->SetText("");
    }
    if (r.buttons[0].resource == 0)
        mPanel->Hide(0);
    mPressCount = 0;
    mPresses.fill(-1);
    for (int i = 0; i < kButtons; ++i) {
        const fbrec::SFBButton& b = r.buttons[i];
        if (b.resource <= 0)
            continue;
        if (r.demoKind != kDemoNone) {
            // Each used slot overwrites the cell, so the last one decides: with buttons 1 to 3 in
            // use the panel ends on cell 3. A record of kind kDemoNone keeps cell 0 and shows
            // labels without buttons.
            mPanel->SetCell(static_cast<int16_t>(i + 1), 0);
            mButtons[static_cast<size_t>(i)]->Show(0);
        } else {
            mPanel->SetCell(0, 0);
        }
        char label[kLabelBuffer] = {};
        GetIndString(label, SectionId(0), b.label, sizeof label);
        mLabels[static_cast<size_t>(i)]->SetText(label);
        // GetToggleCode reads the first mShownButtons buttons, so a toggle record's used slots
        // must come first, without gaps.
        ++mShownButtons;
    }
    ResetAnimations();
    mPictures[0]->SetPosition(kOrigin);
    mPictures[0]->SetResource(r.basePicture, 0);
    // Button 1 starts down, but the press history is empty, so a first press on it still plays.
    if (r.demoKind == kDemoPictures)
        SelectToggle(1);
    else
        ReleaseToggles();
    if (r.buttons[0].resource > 0)
        mPanel->Show(0);
    for (EGraphicText* t : mLabels)
        t->Refresh();
}

void FBDemoFrame::PlayDemoStep(int16_t n)
{
    if (n < 1 || n > kButtons)
        return;
    const EWeakRef<FBDemoFrame> self(this);
    // The record is copied: a reset during the wait loads it again.
    const fbrec::SFBPageRecord r = *Record();
    // Keeps the index inside mPresses whatever the count holds.
    const int16_t at = std::clamp<int16_t>(mPressCount, 0, kPresses - 1);
    // After presses 2 and 3, the second has at = 1 and previous = 2. The first press, and the
    // first after the history was emptied, see -1.
    const int16_t previous = at > 0 ? mPresses[static_cast<size_t>(at - 1)] : int16_t{-1};
    mPresses[static_cast<size_t>(at)] = n;

    // A negative count is outside the format: such a step plays nothing.
    const fbrec::SFBButton& b = r.buttons[n - 1];
    const bool counted = b.count >= 0 && r.introCount >= 0;
    // Relies on the numeric order of the kinds from kDemoToggles to kDemoIntro. For pictures,
    // pressing the same button twice running plays nothing the second time.
    const bool runs = counted && ((r.demoKind >= kDemoToggles && r.demoKind <= kDemoIntro) ||
                                  (r.demoKind == kDemoPictures && previous != n));
    if (runs) {
        int used = 0;
        // What does not fit in the fifteen pictures is not played.
        auto take = [&]() -> EAnimation* { return used < kPictures ? mPictures[static_cast<size_t>(used++)] : nullptr; };
        // Cleared first because with noBase set the base picture is not drawn, and slot 0 is then
        // the first one take() hands out.
        mPictures[0]->SetResource(kNoPicture, 0);
        if (r.noBase == 0) {
            mPictures[0]->SetPosition(kOrigin);
            mPictures[0]->SetResource(r.basePicture, 0);
            used = 1;
        }
        if (r.demoKind == kDemoToggles) {
            // The picture is chosen by number: code 5 shows basePicture + 5. GetToggleCode gives
            // the code.
            if (EAnimation* p = take())
                p->SetResource(static_cast<int16_t>(r.basePicture + GetToggleCode(mShownButtons)), 0);
        } else {
            if (r.demoKind == kDemoIntro && r.introBase > 0) {
                // Moving forward, or a first press, plays the introduction scripts; moving back
                // shows the base picture instead. From button 2 to 3 the introduction plays, from
                // 3 to 1 it does not.
                if (previous == -1 || n >= previous) {
                    if (r.introCount > 0)
                        PreloadAnimResources(r.introBase);
                    for (int k = 0; k < r.introCount; ++k) {
                        EAnimation* p = take();
                        if (!p)
                            break;
                        p->PlayScript(static_cast<int16_t>(r.introBase + k));
                    }
                } else if (EAnimation* p = take()) {
                    p->SetPosition(kOrigin);
                    p->SetResource(r.basePicture, 0);
                }
            }
            if (r.demoKind == kDemoPictures) {
                if (b.count > 0)
                    PreLoadSprite(b.resource);
                for (int k = 0; k < b.count; ++k) {
                    EAnimation* p = take();
                    if (!p)
                        break;
                    // Each picture gets the same resource here, whereas the script kinds below
                    // count up from it.
                    p->SetResource(b.resource, 0);
                }
            } else if (r.demoKind == kDemoMomentary || r.demoKind == kDemoScripts || r.demoKind == kDemoIntro) {
                if (b.count > 0)
                    PreloadAnimResources(b.resource);
                for (int k = 0; k < b.count; ++k) {
                    EAnimation* p = take();
                    if (!p)
                        break;
                    // Resource 100 with count 3 plays scripts 100, 101 and 102, each in a picture
                    // of its own.
                    p->PlayScript(static_cast<int16_t>(b.resource + k));
                }
            }
        }
        mLastUsed = static_cast<int16_t>(used);
        if (r.demoKind != kDemoToggles) {
            // An earlier step may have used more pictures than this one; the rest are emptied so
            // that nothing of it stays on the screen.
            for (int i = used; i < kPictures; ++i) {
                mPictures[static_cast<size_t>(i)]->SetResource(kNoPicture, 0);
                mPictures[static_cast<size_t>(i)]->SetPosition(kOrigin);
            }
            Wait(0);
            if (!self.Get())
                return;
            // The pictures run side by side, so one that has already stopped costs no further
            // wait. A false answer means the step was cut short or the frame is gone, and the rest
            // are not waited for.
            for (int i = 0; i < used; ++i)
                if (!WaitForPicture(i))
                    break;
            if (!self.Get())
                return;
        }
    }
    ++mPressCount;
    // A full history is emptied and starts over. If a reset during the wait emptied it already,
    // the count goes from 0 to 1 while slot 0 holds -1, so the next press still counts as a first
    // one.
    if (mPressCount >= kPresses) {
        mPresses.fill(-1);
        mPressCount = 0;
    }
}

// True only when the picture came to rest by itself and the frame still exists.
bool FBDemoFrame::WaitForPicture(int i)
{
    const EWeakRef<FBDemoFrame> self(this);
    // Set anew on each call, so the limit holds for each picture and not for the whole step.
    const uint64_t until = platform::NowMilliseconds() + kLongestStepMs;
    // The weak reference is tested first, because mPictures belongs to the frame.
    while (self.Get() && mPictures[static_cast<size_t>(i)]->IsMoving()) {
        // A close, or a script that never ends, stops the demonstration as
        // a click does, without the click's reset.
        if (platform::IsQuitPending() || platform::NowMilliseconds() >= until) {
            StopDemo();
            return false;
        }
        // One tick a pass, sleeping to the next, so the wait does not spin.
        Wait(1);
        if (!self.Get())
            return false;
        if (IsClickPending(0)) {
            StopDemo();
            if (Record()->reset != 0)
                LoadDemo();
            return false;
        }
    }
    return self.Get() != nullptr;
}

int16_t FBDemoFrame::GetToggleCode(int16_t shown) const
{
    if (shown < 1 || shown > kButtons)
        return 0;
    int16_t code = 0;
    // The first button is the highest bit. With three shown and buttons 1 and 3 down, code runs 1,
    // 2, 5.
    for (int i = 0; i < shown; ++i)
        code = static_cast<int16_t>(code * 2 + (mButtons[static_cast<size_t>(i)]->IsDown() ? 1 : 0));
    return code;
}

void FBDemoFrame::ResetAnimations()
{
    for (EAnimation* p : mPictures) {
        p->SetResource(kNoPicture, 0);
        p->SetPosition(kOrigin);
    }
}

void FBDemoFrame::StopDemo()
{
    const EWeakRef<FBDemoFrame> self(this);
    // With noBase set, slot 0 belongs to the step and is stopped too; otherwise it holds the still
    // base picture and stopping starts at slot 1.
    const bool withBase = Record()->noBase != 0;
    for (int i = withBase ? 0 : 1; i < kPictures && self.Get(); ++i) {
        mPictures[static_cast<size_t>(i)]->StopMotion();
        Wait(0);
    }
    // A stopped picture still has its last instruction (its sound's stop)
    // to run at its next step: a few ticks, and none of them moves any more.
    auto anyMoving = [this] {
        return std::any_of(mPictures.begin(), mPictures.end(), [](EAnimation* p) { return p->IsMoving(); });
    };
    // kStopTicks bounds the wait, so a picture that goes on moving cannot hold the program here.
    for (int t = 0; t < kStopTicks && self.Get() && anyMoving(); ++t)
        Wait(1);
    if (!self.Get())
        return;
    DumpSounds();
}

void FBDemoFrame::ReleaseToggles()
{
    for (FBDemoButton* b : mButtons) {
        b->EnableButton();
        b->SetStateRow(kButtonRowUp, 1);
    }
}

void FBDemoFrame::SelectToggle(int16_t n)
{
    // Exactly one button ends down for n from 1 to 4; any other n puts them all up.
    for (int i = 0; i < kButtons; ++i)
        mButtons[static_cast<size_t>(i)]->SetStateRow(i + 1 == n ? kButtonRowDown : kButtonRowUp, 1);
}

void FBDemoFrame::RefreshToggle(int16_t n)
{
    if (n < 1 || n > kButtons)
        return;
    FBDemoButton* b = mButtons[static_cast<size_t>(n - 1)];
    // Sets the cell to the row and column it already has: the button is drawn again without
    // changing its state, and the next line waits for that to finish before the step plays.
    b->SetCell(b->GetStateRow(), b->GetColumn());
    b->WaitUntilDone();
}
