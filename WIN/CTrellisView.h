// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The view the engine draws in. It turns the window's messages into the
// engine's guarded entry points: its creation starts timer 1 (55 ms), its
// initial update starts the engine, paint, keys, presses and the timer feed
// it, and its destruction stops it.
#include "WIN/CTlxView.h"

#include "Engine/Core/CPoint16.h"
#include "Platform/EventLoop.h"
#include "Platform/VirtualKeys.h"

class CTrellisView : public CTlxView {
public:
    static constexpr int kTimerId = 1;
    static constexpr uint32_t kTimerPeriod = 55;

    CTrellisView() = default;
    ~CTrellisView() override;

    void OnInitialUpdate();
    void OnDraw() override;
    SWindowSize GetDesiredWindowSize() override;

    // Message handlers.
    int OnCreate();
    // The key with the modifiers its event was made with.
    // A key with its modifiers and the character it typed.
    void OnKeyDown(const platform::Event& event);
    void OnLButtonDown(CPoint16 point);
    void OnLButtonDblClk(CPoint16 point);
    void OnTimer(int id);
    void OnDestroy();
    bool OnEraseBkgnd();

    bool IsDestroyed() const { return mDestroyed; }

private:
    bool mDestroyed = false;
};
