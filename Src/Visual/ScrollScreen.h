// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A scrolling screen: a director owning a large background picture anchored
// to one edge of the screen, which slides in and out like a drawer, with an
// optional tab button that opens and closes it. Open and still, the
// background can stand as a static snapshot, which is cheaper to draw.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EAnimation.h"
#include "Visual/ESoundPlayer.h"

class EFilmStripToggleUpDownButton;
class EStaticImage;
class ScrollScreen;

// The command a drawer's tab sends when clicked.
inline constexpr int16_t kCmdTabToggle = 101;

// The background picture of a scrolling screen.
class ScreenBackground : public EAnimation {
public:
    ScreenBackground(ScrollScreen* owner, CPoint16 position, int16_t layer, int16_t resource);
    ~ScreenBackground() override;
    // While the screen stands as a snapshot, anywhere inside the visible
    // rect hits (the sprite shows nothing then).
    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;

private:
    ScrollScreen* mScreen;
};

class ScrollScreen : public EDirector {
public:
    enum EAnchor : int32_t { kAnchorLeft = 0, kAnchorTop = 1, kAnchorRight = 2, kAnchorBottom = 3 };
    // Step and delay arguments: the default, or the whole way in one step.
    static constexpr int16_t kDefaultStep = -1;
    static constexpr int16_t kWholeDistance = -3;

    ScrollScreen(EDirector* owner, EAnchor anchor, int16_t open, CPoint16 origin, int16_t layer, int16_t resource,
                 int16_t slideStep, int16_t slideDelay, int16_t slideSound, int16_t snapshotOption);
    ~ScrollScreen() override;

    // The tab's toggle opens or closes the screen; the rest goes up.
    void Command(int16_t code, intptr_t parameter) override;

    virtual void BeforeSlide();
    virtual void AfterSlide();
    virtual void OnSlideStep(CPoint16 delta);
    // The screen's own refresh, which CallRefresh runs (the board clears
    // itself there). Not the director's Refresh, which redraws the whole
    // screen when the director comes back on top.
    virtual void RefreshScreen();

    CPoint16 GetBackgroundPosition(int16_t resource) const;
    CPoint16 GetTabPosition(int16_t tabWidth, int16_t tabHeight) const;
    void PlaceTab();
    void UpdateBounds();
    void UpdateBackground(int16_t allowSnapshot);
    void SetBackground(int16_t resource);
    void BeginLiveBackground();
    void EndLiveBackground();
    bool IsShown() const { return mShown != 0; }
    bool IsOpen() const { return mOpen != 0; }
    bool IsSliding() const { return mSliding != 0; }
    bool HasSnapshot() const { return mSnapshot != nullptr; }
    CRect16 GetBackgroundRect() const;
    int16_t GetBackgroundResource() const;
    CPoint16 GetBackgroundLocation() const;
    void SetLayer(int16_t layer);
    void Slide(int16_t distance, int16_t horizontal, int16_t positive, int16_t step, int16_t delay);
    void Open(int16_t step, int16_t delay);
    void Close(int16_t step, int16_t delay);
    void CallRefresh();

    void SetMargin(int16_t margin) { mMargin = margin; }
    int16_t GetMargin() const { return mMargin; }
    void SetTabOffset(CPoint16 offset) { mTabOffset = offset; }
    EAnchor GetAnchor() const { return mAnchor; }
    ScreenBackground* GetBackground() const { return mBackground; }
    EFilmStripToggleUpDownButton* GetTab() const { return mTab; }
    EStaticImage* GetSnapshot() const { return mSnapshot; }

    // The steps of a slide: `count` steps of `step` pixels, then the
    // remainder. A step of 0 or less (after the defaults are applied) goes
    // the whole way in one step.
    struct SSlidePlan {
        int16_t step;
        int16_t count;
        int16_t remainder;
    };
    static SSlidePlan PlanSlide(int16_t distance, int16_t step);

protected:
    // Installs the tab (owned; placed by the anchor). Subclasses call it.
    void SetTab(EFilmStripToggleUpDownButton* tab);

    int16_t mShown = 1;
    int16_t mOpen;
    int16_t mSliding = 0;
    int16_t mSnapshotOption;
    EStaticImage* mSnapshot = nullptr;
    EAnchor mAnchor;
    int16_t mMargin = 0;
    int16_t mSlideStep;
    int16_t mSlideDelay;
    CPoint16 mOrigin;
    CPoint16 mTabOffset = kNullPoint;
    ScreenBackground* mBackground = nullptr;
    int16_t mSlideSound;
    ESoundPlayer mSoundPlayer;
    EFilmStripToggleUpDownButton* mTab = nullptr;

private:
    CPoint16 BackgroundSize() const;
};
