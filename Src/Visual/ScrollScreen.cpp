// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ScrollScreen.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Core/SceneGeneration.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/EventLoop.h"
#include "Visual/EFilmStripButton.h"
#include "Visual/EStaticImage.h"

// Slides a background sprite and its tab in and out along one edge, and puts a still snapshot in
// the sprite's place while the screen is open and at rest. Resting positions and travel both come
// from the anchor, the sprite's size and the margin, so GetBackgroundPosition must agree with the
// distances in Open and Close. UpdateBackground picks the picture from mShown, mSliding and the
// snapshot option, so these must be set before it runs. A slide runs ticks in which the screen may
// be deleted, so its callers check a weak reference before touching members again.
ScreenBackground::ScreenBackground(ScrollScreen* owner, CPoint16 position, int16_t layer, int16_t resource)
    : EAnimation(owner, position, layer, resource, 0, 1), mScreen(owner)
{
}

ScreenBackground::~ScreenBackground() = default;

int16_t ScreenBackground::IsClickableAt(CPoint16 point, int16_t loose)
{
    if (mScreen && mScreen->HasSnapshot())
        return GetVisibleRect().Contains(point) ? 1 : 0;
    return EVisualItem::IsClickableAt(point, loose);
}

namespace {
CPoint16 SizeOf(int16_t resource)
{
    int16_t w = 0, h = 0;
    GetSpriteSize(resource, &w, &h);
    return CPoint16(w, h);
}
} // namespace

ScrollScreen::ScrollScreen(EDirector* owner, EAnchor anchor, int16_t open, CPoint16 origin, int16_t layer,
                           int16_t resource, int16_t slideStep, int16_t slideDelay, int16_t slideSound,
                           int16_t snapshotOption)
    : EDirector(owner), mOpen(open ? 1 : 0), mSnapshotOption(snapshotOption), mAnchor(anchor),
      mSlideStep(slideStep), mSlideDelay(slideDelay), mOrigin(origin), mSlideSound(slideSound), mSoundPlayer(nullptr)
{
    // The background must exist before UpdateBounds, which reads the size from its resource. The
    // margin is still 0 here, so a screen built shut starts its full size away from the open
    // position.
    mBackground = new ScreenBackground(this, GetBackgroundPosition(resource), layer, resource);
    UpdateBounds();
    UpdateBackground(mOpen);
}

ScrollScreen::~ScrollScreen()
{
    if (mSnapshot) {
        mSnapshot->Release();
        delete mSnapshot;
    }
    delete mTab;
    delete mBackground;
}

// Open and Close run BeforeSlide and AfterSlide with mSliding set; a direct call to Slide runs
// neither. AfterSlide already sees the new mOpen, and is skipped when the screen was deleted on
// the way.
void ScrollScreen::BeforeSlide() {}
void ScrollScreen::AfterSlide() {}
void ScrollScreen::OnSlideStep(CPoint16) {}
void ScrollScreen::RefreshScreen() {}
void ScrollScreen::CallRefresh() { RefreshScreen(); }

CPoint16 ScrollScreen::BackgroundSize() const { return SizeOf(mBackground->GetResourceId()); }

// The origin lies on the anchored edge, and shut the picture keeps mMargin pixels inside it. With
// width 200 and margin 20, a left anchor at x 0 gives 0 open and -180 shut; a right anchor at x
// 640 gives 440 open and 620 shut.
CPoint16 ScrollScreen::GetBackgroundPosition(int16_t resource) const
{
    const CPoint16 size = SizeOf(resource);
    CPoint16 p = mOrigin;
    switch (mAnchor) {
    case kAnchorLeft:
        if (!mOpen)
            p.x = static_cast<int16_t>(p.x + mMargin - size.x);
        break;
    case kAnchorTop:
        if (!mOpen)
            p.y = static_cast<int16_t>(p.y + mMargin - size.y);
        break;
    case kAnchorRight:
        p.x = static_cast<int16_t>(mOpen ? p.x - size.x : p.x - mMargin);
        break;
    case kAnchorBottom:
        p.y = static_cast<int16_t>(mOpen ? p.y - size.y : p.y - mMargin);
        break;
    }
    return p;
}

CPoint16 ScrollScreen::GetTabPosition(int16_t tabWidth, int16_t tabHeight) const
{
    const CPoint16 p = mBackground->GetPosition();
    // An offset set by the owner replaces the placing by anchor; kNullPoint means none was set.
    if (mTabOffset != kNullPoint)
        return p + mTabOffset;
    const CPoint16 b = BackgroundSize();
    switch (mAnchor) {
    case kAnchorLeft:
        return CPoint16(p.x + b.x, p.y + (b.y - tabHeight) / 2);
    case kAnchorTop:
        return CPoint16(p.x + (b.x - tabWidth) / 2, p.y + b.y);
    case kAnchorRight:
        // Mirrors the left edge: the tab stands out on the open side, so it
        // can still be reached when the drawer is shut.
        return CPoint16(p.x - tabWidth, p.y + (b.y - tabHeight) / 2);
    case kAnchorBottom:
        return CPoint16(p.x + (b.x - tabWidth) / 2, p.y - tabHeight);
    }
    return p;
}

void ScrollScreen::SetTab(EFilmStripToggleUpDownButton* tab)
{
    // Installing the same tab again must stop here, or the delete below would free the tab being
    // kept. A null tab just removes the old one.
    if (tab == mTab)
        return;
    delete mTab;
    mTab = tab;
    PlaceTab();
}

void ScrollScreen::PlaceTab()
{
    if (!mTab)
        return;
    const SFilmStripDescriptor& d = mTab->GetDescriptor();
    mTab->SetPosition(GetTabPosition(d.cellWidth, d.cellHeight));
}

// The bounds are the rectangle of the open screen, taken from the origin and not from the current
// position, so they are the same when shut. A right anchor at x 640 with width 200 gives 440 to
// 640.
void ScrollScreen::UpdateBounds()
{
    const CPoint16 size = BackgroundSize();
    CRect16 r(mOrigin, mOrigin + size);
    if (mAnchor == kAnchorRight)
        r -= CPoint16(int{size.x}, 0);
    else if (mAnchor == kAnchorBottom)
        r -= CPoint16(0, int{size.y});
    mBackground->SetBounds(r);
}

void ScrollScreen::UpdateBackground(int16_t allowSnapshot)
{
    // The background's hit test differs with a snapshot and without.
    display::BumpSceneGeneration();
    if (mSnapshot) {
        mSnapshot->Release();
        delete mSnapshot;
        mSnapshot = nullptr;
    }
    if (!mShown) {
        mBackground->Hide(kShowPlain);
        return;
    }
    // A slide moves the sprite and not the snapshot, so the live sprite must stand while mSliding
    // is set.
    if (!mSnapshotOption || !allowSnapshot || mSliding) {
        mBackground->Show(kShowPlain);
        return;
    }
    mSnapshot = new EStaticImage;
    mSnapshot->Capture(*mBackground, 0);
    if (!mSnapshot->IsPlaced()) {
        // Nothing of it on the screen, or no static to be had: the sprite
        // stays, so the screen neither vanishes nor answers clicks unseen.
        delete mSnapshot;
        mSnapshot = nullptr;
        mBackground->Show(kShowPlain);
        return;
    }
    mBackground->Hide(kShowPlain);
}

void ScrollScreen::SetBackground(int16_t resource)
{
    // The snapshot may show the old picture, which the change can free.
    if (mSnapshot) {
        mSnapshot->Release();
        delete mSnapshot;
        mSnapshot = nullptr;
    }
    // The resource goes first because PlaceTab and UpdateBounds read the size through it, and the
    // position goes before PlaceTab, which places the tab relative to it.
    mBackground->SetResource(resource, 0);
    mBackground->SetPosition(GetBackgroundPosition(resource));
    PlaceTab();
    UpdateBounds();
    UpdateBackground(mOpen);
}

void ScrollScreen::BeginLiveBackground()
{
    if (mShown)
        return;
    if (mTab)
        mTab->Show(kShowPlain);
    // Set before UpdateBackground, which hides the background while this is 0. An open screen may
    // come back as a snapshot.
    mShown = 1;
    UpdateBackground(mOpen);
}

void ScrollScreen::EndLiveBackground()
{
    if (!mShown)
        return;
    if (mTab)
        mTab->Hide(kShowPlain);
    mShown = 0;
    UpdateBackground(mOpen);
}

CRect16 ScrollScreen::GetBackgroundRect() const { return mBackground->EVisualItem::GetBounds(); }
int16_t ScrollScreen::GetBackgroundResource() const { return mBackground->GetResourceId(); }
CPoint16 ScrollScreen::GetBackgroundLocation() const { return mBackground->GetLocation(); }

void ScrollScreen::SetLayer(int16_t layer)
{
    mBackground->SetLayer(layer);
    if (mTab)
        mTab->SetLayer(layer);
}

// Distance 100 with step 30 gives 3 steps and remainder 10; step 150 gives 0 steps and remainder
// 100. A distance of 0 or less gives a step of 0, which Slide takes as nothing to do.
ScrollScreen::SSlidePlan ScrollScreen::PlanSlide(int16_t distance, int16_t step)
{
    SSlidePlan plan{0, 0, 0};
    if (distance <= 0)
        return plan;
    // A step that makes no progress would never reach the end: the whole
    // way goes in one step instead.
    if (step <= 0)
        step = distance;
    plan.step = step;
    plan.count = static_cast<int16_t>(step <= distance ? distance / step : 0);
    plan.remainder = static_cast<int16_t>(distance - plan.count * step);
    return plan;
}

void ScrollScreen::Slide(int16_t distance, int16_t horizontal, int16_t positive, int16_t step, int16_t delay)
{
    if (step == kWholeDistance)
        step = distance;
    else if (step == kDefaultStep)
        step = mSlideStep;
    // Only kDefaultStep picks the screen's own delay; another negative value, kWholeDistance among
    // them, becomes 0 below.
    if (delay == kDefaultStep)
        delay = mSlideDelay;
    if (delay < 0)
        delay = 0;
    const SSlidePlan plan = PlanSlide(distance, step);
    if (plan.step == 0)
        return;
    const int16_t sign = positive ? 1 : -1;
    auto vector = [&](int16_t amount) {
        const int16_t d = static_cast<int16_t>(sign * amount);
        return horizontal ? CPoint16(int{d}, 0) : CPoint16(0, int{d});
    };
    auto move = [&](int16_t amount) {
        const CPoint16 v = vector(amount);
        mBackground->MoveBy(v);
        if (mTab)
            mTab->MoveBy(v);
        OnSlideStep(v);
    };
    // A slide done in a single move is silent, as is one of a hidden screen. The answer is kept so
    // that the stop at the end matches the play.
    const bool sound = mShown && plan.step < distance;
    if (sound)
        mSoundPlayer.Play(mSlideSound, 1);
    // The waits run ticks that may delete the screen (its sound player
    // with it): after each one it is asked for again.
    const EWeakRef<ScrollScreen> self(this);
    int16_t moved = 0;
    for (int16_t i = 0; i < plan.count; ++i) {
        move(plan.step);
        moved = static_cast<int16_t>(moved + plan.step);
        // A click (or a close) finishes the slide at once.
        if (IsClickPending(1) || platform::IsQuitPending()) {
            Wait(0);
            break;
        }
        Wait(static_cast<uint32_t>(delay));
        if (!self.Get())
            return;
    }
    // Needed for the early break too, whose wait is not followed by a check inside the loop.
    if (!self.Get())
        return;
    // Covers both the remainder and an interrupted slide: of 100 pixels in steps of 30, a full run
    // leaves 10 here, and a click after the second step leaves 40.
    if (moved < distance) {
        move(static_cast<int16_t>(distance - moved));
        Wait(0);
        if (!self.Get())
            return;
    }
    if (sound)
        mSoundPlayer.StopSound();
}

void ScrollScreen::Open(int16_t step, int16_t delay)
{
    if (mOpen)
        return;
    // The slide's ticks may delete the screen: nothing of it is touched then.
    const EWeakRef<ScrollScreen> self(this);
    // Set first, so that an UpdateBackground during the slide takes no snapshot.
    mSliding = 1;
    BeforeSlide();
    const CPoint16 size = BackgroundSize();
    switch (mAnchor) {
    case kAnchorLeft:
        // The travel is the gap between the shut and open positions, 180 for width 200 and margin
        // 20. A margin changed while shut, without placing the background anew, would make the
        // slide end beside the open position.
        Slide(static_cast<int16_t>(size.x - mMargin), 1, 1, step, delay);
        break;
    case kAnchorTop:
        Slide(static_cast<int16_t>(size.y - mMargin), 0, 1, step, delay);
        break;
    case kAnchorRight:
        Slide(static_cast<int16_t>(size.x - mMargin), 1, 0, step, delay);
        break;
    case kAnchorBottom:
        Slide(static_cast<int16_t>(size.y - mMargin), 0, 0, step, delay);
        break;
    }
    if (!self.Get())
        return;
    if (mTab)
        mTab->SwapResource(0);
    mOpen = 1;
    AfterSlide();
    // Cleared before UpdateBackground, which would otherwise refuse the snapshot.
    mSliding = 0;
    UpdateBackground(1);
}

void ScrollScreen::Close(int16_t step, int16_t delay)
{
    if (!mOpen)
        return;
    const EWeakRef<ScrollScreen> self(this);
    // Drops the snapshot and brings the live sprite back before anything moves; a hidden screen
    // stays hidden.
    UpdateBackground(0);
    mSliding = 1;
    BeforeSlide();
    const CPoint16 size = BackgroundSize();
    switch (mAnchor) {
    case kAnchorLeft:
        Slide(static_cast<int16_t>(size.x - mMargin), 1, 0, step, delay);
        break;
    case kAnchorTop:
        Slide(static_cast<int16_t>(size.y - mMargin), 0, 0, step, delay);
        break;
    case kAnchorRight:
        Slide(static_cast<int16_t>(size.x - mMargin), 1, 1, step, delay);
        break;
    case kAnchorBottom:
        Slide(static_cast<int16_t>(size.y - mMargin), 0, 1, step, delay);
        break;
    }
    if (!self.Get())
        return;
    if (mTab)
        mTab->SwapResource(0);
    // No UpdateBackground is needed afterwards, since a shut screen stands as the live sprite
    // already in place.
    mOpen = 0;
    AfterSlide();
    mSliding = 0;
}

void ScrollScreen::Command(int16_t code, intptr_t parameter)
{
    // The parameter is compared as an EFilmStripButton pointer, because the address of a base may
    // differ from that of the whole object. A toggle from another button goes up to EDirector.
    if (code == kCmdTabToggle && mTab &&
        parameter == reinterpret_cast<intptr_t>(static_cast<EFilmStripButton*>(mTab))) {
        const EWeakRef<ScrollScreen> self(this);
        if (mOpen)
            Close(kDefaultStep, kDefaultStep);
        else
            Open(kDefaultStep, kDefaultStep);
        // The tab is deleted with the screen, so it may be released only if the screen outlived
        // the slide.
        if (!self.Get())
            return;
        mTab->Release(1);
        return;
    }
    EDirector::Command(code, parameter);
}
