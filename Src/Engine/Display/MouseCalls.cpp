// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/MouseCalls.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/CCursors.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Platform/Clock.h"
#include "Platform/Cursor.h"
#include "Platform/EventLoop.h"
#include "Platform/VirtualKeys.h"

namespace {

int32_t OriginX()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginX() : 0;
}

int32_t OriginY()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetModuleOriginY() : 0;
}

bool Scanning()
{
    CCoreApp* app = GetCoreApp();
    return app && app->GetDisplay().IsScanning();
}

void DrawDirty()
{
    if (CCoreApp* app = GetCoreApp())
        app->GetDisplay().DrawDirty();
}

// One pass of the loop's engine work: sounds, animations and drawing go on
// while the press is held.
void RunEngine()
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return;
    if (app->IsRunning())
        app->Tick();
    else
        app->GetDisplay().AnimateAndUpdate();
}

// An animation as the tracked button: it lies under a point on its
// picture's rectangle; a change of picture invalidates the old area and
// the new one. The animation is held by a handle, since the loop runs
// engine ticks that may delete it.
class CAnimButton : public CTrackedButton {
public:
    CAnimButton(CCorAnim* anim, int32_t pressed, int32_t released) : mAnim(anim), mPressed(pressed), mReleased(released) {}
    bool Exists() override { return mAnim.Get() != nullptr; }
    bool Contains(SPoint p) override
    {
        CCorAnim* anim = mAnim.Get();
        return anim && anim->HitTest(p.x, p.y, false);
    }
    void ShowPressed(bool pressed) override
    {
        CCorAnim* anim = mAnim.Get();
        if (!anim)
            return;
        anim->Invalidate();
        anim->SetSprite(pressed ? mPressed : mReleased);
        anim->Invalidate();
    }

private:
    EWeakRef<CCorAnim> mAnim;
    int32_t mPressed;
    int32_t mReleased;
};

bool CloseWaiting()
{
    return platform::IsQuitPending() || platform::HasEventOfKind(platform::EventKind::Close) ||
           platform::HasEventOfKind(platform::EventKind::Quit);
}

} // namespace

void SetMouseCursorSprite(int16_t arrowCursorId, int16_t watchCursorId)
{
    CDisplayEngine* display = CDisplayEngine::Current();
    CCoreApp* app = GetCoreApp();
    // Only hosts with colour cursors (this one is).
    if (!display || (app && !app->IsWinNT4()))
        return;
    display->GetCursors().SetFromResources(arrowCursorId, watchCursorId, app && app->IsBusy());
}

void SetArrowCursor()
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->SetArrowCursor();
    else
        platform::SetSystemCursor(platform::SystemCursor::Arrow);
}

void SetWatchCursor()
{
    if (CDisplayEngine* display = CDisplayEngine::Current())
        display->SetWatchCursor();
    else
        platform::SetSystemCursor(platform::SystemCursor::Wait);
}

void BeginWatchCursor()
{
    if (CCoreApp* app = GetCoreApp())
        app->BeginWatchCursor();
}

void EndWatchCursor()
{
    if (CCoreApp* app = GetCoreApp())
        app->EndWatchCursor();
}

void HideSystemCursor() { platform::HideCursor(); }
void ShowSystemCursor() { platform::ShowCursor(); }

void SetCursorResource(int16_t /*id*/) {}

void GetMouse(int16_t* x, int16_t* y)
{
    int16_t cx = 0, cy = 0;
    if (CCoreApp* app = GetCoreApp())
        app->GetLastClick(&cx, &cy);
    if (x)
        *x = static_cast<int16_t>(cx - OriginX());
    if (y)
        *y = static_cast<int16_t>(cy - OriginY());
}

int16_t IsButtonDown()
{
    // Down now, or pressed (and perhaps let go) since the last question.
    const bool pressed = platform::TakeKeyPressedSinceQuery(platform::kVkLButton);
    return (platform::IsKeyDown(platform::kVkLButton) || pressed) ? 1 : 0;
}

bool GetMouseState(int16_t* x, int16_t* y)
{
    CCoreApp* app = GetCoreApp();
    if (Scanning()) {
        CPoint16 p(0, 0);
        if (!app->GetDisplay().GetScanPoint(&p))
            p = CPoint16(0, 0);
        if (x)
            *x = static_cast<int16_t>(p.x - OriginX());
        if (y)
            *y = static_cast<int16_t>(p.y - OriginY());
        return true;
    }
    int px = 0, py = 0;
    platform::PumpEvents();
    platform::GetMousePosition(px, py);
    if (x)
        *x = static_cast<int16_t>(px - OriginX());
    if (y)
        *y = static_cast<int16_t>(py - OriginY());
    return platform::IsKeyDown(platform::kVkLButton);
}

int16_t GetMouseX()
{
    int16_t x = 0, y = 0;
    GetMouseState(&x, &y);
    return x;
}

int16_t GetMouseY()
{
    int16_t x = 0, y = 0;
    GetMouseState(&x, &y);
    return y;
}

bool FindItemUnderMouse(int16_t flags, int32_t* kind, intptr_t* value)
{
    CCoreApp* app = GetCoreApp();
    if (!app) {
        if (kind)
            *kind = 0;
        if (value)
            *value = 0;
        return false;
    }
    return app->GetMouseHit(flags, kind, value);
}

bool IsClickPending(int16_t remove)
{
    using platform::EventKind;
    platform::PumpEvents();
    const bool take = remove != 0;
    platform::HasEventOfKind(EventKind::LButtonUp, take);
    return platform::HasEventOfKind(EventKind::LButtonDown, take);
}

int16_t TrackButtonPress(CTrackedButton* button)
{
    using platform::EventKind;
    // 1.
    if (!button)
        return 0;
    // 2.
    if (Scanning()) {
        button->ShowPressed(true);
        DrawDirty();
        return 1;
    }
    // 3.
    CCoreApp* app = GetCoreApp();
    int16_t cx = 0, cy = 0;
    if (app)
        app->GetLastClick(&cx, &cy);
    if (!button->Contains({cx, cy}))
        return 0;
    // 4.
    platform::CaptureMouse(true);
    bool shown = true;
    button->ShowPressed(true);
    DrawDirty();
    auto show = [&](bool pressed) {
        if (pressed != shown) {
            shown = pressed;
            button->ShowPressed(pressed);
            DrawDirty();
        }
    };
    // 5. The press is tracked until the release, a close, or the bound.
    const uint64_t giveUp = platform::NowMilliseconds() + kTrackPressLimitMs;
    int16_t result = 0;
    for (;;) {
        platform::PumpEvents();
        // A close is left waiting for the top-level loop, which carries it out.
        if (CloseWaiting()) {
            result = 0;
            break;
        }
        platform::Event e;
        if (platform::TakeEventOfKind(EventKind::LButtonUp, e)) {
            result = button->Contains({e.x, e.y}) ? 1 : 0;
            show(result == 1);
            break;
        }
        bool moved = false;
        while (platform::TakeEventOfKind(EventKind::MouseMove, e)) {
            moved = true;
        }
        if (moved)
            show(button->Contains({e.x, e.y}));
        // A release that never reaches us (or a press held past all reason)
        // counts as a release where the pointer is now.
        if (!platform::IsKeyDown(platform::kVkLButton) || platform::NowMilliseconds() >= giveUp) {
            int px = 0, py = 0;
            platform::GetMousePosition(px, py);
            result = button->Contains({px, py}) ? 1 : 0;
            show(result == 1);
            break;
        }
        platform::WaitForEvents(platform::MillisecondsToNextTick());
        RunEngine();
        // A button the tick took away was not released on.
        if (!button->Exists()) {
            result = 0;
            break;
        }
    }
    platform::CaptureMouse(false);
    return result;
}

int16_t TrackAnimButton(CCorAnim* animation, int16_t pressedSpriteId, int16_t releasedSpriteId)
{
    if (!animation)
        return 0;
    CAnimButton button(animation, static_cast<uint16_t>(ResolveResourceId(pressedSpriteId, restag::kSPR)),
                       static_cast<uint16_t>(ResolveResourceId(releasedSpriteId, restag::kSPR)));
    return TrackButtonPress(&button);
}
