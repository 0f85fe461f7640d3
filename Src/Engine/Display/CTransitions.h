// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Screen transitions: the picture newly composed in the work page reaches
// the window with an effect instead of a plain copy of the dirty
// rectangles. Irises open from the centre or close from the edges, wipes
// reveal it column by column, pushes move the old picture out while the new
// one enters, slides move the new one in over the old, and the dissolve
// replaces the old picture's pixels by the new one's in random order. The
// dissolve needs the old picture: SaveWorkPage keeps a copy of it.
//
// A transition is a modal loop of its own. It shows every intermediate
// frame on the display, waits for its next step by sleeping a few
// milliseconds at a time, never runs longer than kLimitMs, and stops early
// when the program is quitting or a close waits in the queue (the top-level
// loop then carries the close out). However it ends, it ends with the whole
// new page on the screen. Every band, column and shift is clipped to the
// page and to the screen, whatever size either has.
#include <cstdint>
#include <functional>
#include <memory>

#include "Engine/Display/CDeviceContext.h"
#include "Engine/Display/COffScreen.h"
#include "Engine/Display/SRect.h"

class CDirtyRectList;

namespace platform {
class Window;
}

// The effect codes of the screen update.
enum : int16_t {
    kScreenSlideLeft = -2,
    kScreenSlideRight = -1,
    kScreenNoEffect = 0,
    kScreenIrisOpen = 1,
    kScreenWipeRight = 2,
    kScreenWipeLeft = 3,
    kScreenFade = 4,
    kScreenComposeOnly = 5,
    kScreenIrisClose = 8,
    kScreenPushRight = 9,
    kScreenPushLeft = 10,
};

class CTransitions {
public:
    // Where the frames go, and what is served while they are shown.
    struct SScreen {
        CDeviceContext dc;
        // Puts what the context holds on the display (empty: nothing to do).
        std::function<void()> present;
        // Serviced between the passes of the dissolve (empty: nothing).
        std::function<void()> serviceSound;
    };
    // The dissolve's passes and the milliseconds each one lasts.
    struct SFade {
        int32_t steps = 10;
        int32_t stepTime = 30;
    };

    // The longest a transition runs before it shows the rest at once.
    static constexpr uint32_t kLimitMs = 10000;
    // The longest sleep between two looks at the clock and the queue.
    static constexpr uint32_t kPollMs = 5;
    // What the memory manager is asked to make room for before a save.
    static constexpr size_t kSaveReserve = 500000;

    CTransitions() = default;
    ~CTransitions();
    CTransitions(const CTransitions&) = delete;
    CTransitions& operator=(const CTransitions&) = delete;

    // The window's screen, presented by the window, with the engine's
    // sound service.
    static SScreen ScreenOf(const CDeviceContext& dc, platform::Window* window);

    // Shows `work` on the screen with the effect. Only the size of the page
    // the update names is used (W x H is that size less 2 each way). The
    // dissolve collapses the dirty list and dissolves that area. True when
    // the effect drew the picture, and for effect 5 (nothing to show);
    // false when the caller must copy the dirty rectangles itself: effect 0
    // and the codes without an effect, and a dissolve that has no saved
    // page or no memory for its points.
    bool DoTransition(const SScreen& screen, COffScreen& work, CDirtyRectList* dirty, SSize pageSize,
                      int16_t effect, SFade fade);

    // Makes the saved page a copy of the work page (nothing is kept when
    // there is no memory for it).
    void SaveWorkPage(const COffScreen& work);
    // Frees the saved page.
    void ReleaseSavedPage();
    bool HasSavedPage() const { return mSaved != nullptr; }
    const COffScreen* GetSavedPage() const { return mSaved.get(); }

private:
    bool Dissolve(const SScreen& screen, COffScreen& work, CDirtyRectList* dirty, SFade fade);

    std::unique_ptr<COffScreen> mSaved;
};
