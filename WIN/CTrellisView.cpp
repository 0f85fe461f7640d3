// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/CTrellisView.h"

#include <cstring>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Media/CMciAvi.h"
#include "Platform/EventLoop.h"
#include "Platform/Window.h"

CTrellisView::~CTrellisView()
{
    // The view is gone: the sound queue is emptied and the driver released.
    if (CCoreApp* app = GetCoreApp())
        if (CCoreSoundPort* sound = app->GetSoundPort())
            sound->ReleaseDriver();
}

int CTrellisView::OnCreate()
{
    platform::SetTimer(kTimerId, kTimerPeriod);
    return 0;
}

void CTrellisView::OnInitialUpdate()
{
    if (CCoreApp* app = GetCoreApp())
        app->SafeInit();
}

void CTrellisView::OnDraw()
{
    if (CCoreApp* app = GetCoreApp())
        app->SafePaint();
    // Then the shown movies draw their pictures again.
    CMciAvi::DispatchOwnerMessage(GetMovieView(), CMciAvi::kWmPaint, 0, 0);
}

SWindowSize CTrellisView::GetDesiredWindowSize()
{
    SWindowSize size{640, 480};
    if (CCoreApp* app = GetCoreApp())
        app->GetScreenSize(&size.cx, &size.cy);
    return size;
}

void CTrellisView::OnKeyDown(const platform::Event& event)
{
    if (CCoreApp* app = GetCoreApp())
        app->SafeKeyDown(event);
}

void CTrellisView::OnLButtonDown(CPoint16 point)
{
    if (CCoreApp* app = GetCoreApp())
        app->SafeMouseDownAt(point);
}

// A double click counts as a press.
void CTrellisView::OnLButtonDblClk(CPoint16 point) { OnLButtonDown(point); }

void CTrellisView::OnTimer(int id)
{
    if (id != kTimerId)
        return;
    if (CCoreApp* app = GetCoreApp())
        app->SafeTick();
}

void CTrellisView::OnDestroy()
{
    if (mDestroyed)
        return;
    mDestroyed = true;
    // The engine stops first, then timer 1; the timer goes even when the
    // engine's exit ends in its exit exception.
    struct KillTimerAfterwards {
        ~KillTimerAfterwards() { platform::KillTimer(kTimerId); }
    } killTimer;
    // The movies close with the view.
    CMciAvi::DispatchOwnerMessage(GetMovieView(), CMciAvi::kWmDestroy, 0, 0);
    if (CCoreApp* app = GetCoreApp())
        app->SafeExit();
}

bool CTrellisView::OnEraseBkgnd()
{
    // While movies are open the view is not cleared: they would flicker.
    if (CCoreApp* app = GetCoreApp())
        if (app->GetMovieList() && !app->GetMovieList()->IsEmpty())
            return true;
    if (platform::Window* w = platform::Window::Main())
        std::memset(w->Pixels(), 0, static_cast<size_t>(w->Width()) * w->Height());
    return true;
}
