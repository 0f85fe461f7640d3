// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CoreCalls.h"

#include <cstring>
#include <string>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Core/SceneGeneration.h"
#include "Platform/Clock.h"
#include "Platform/EventLoop.h"
#include "Platform/Trace.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"

namespace {

bool IsMouseOrKey(const platform::Event& e)
{
    using platform::EventKind;
    switch (e.kind) {
    case EventKind::KeyDown:
    case EventKind::SysKeyDown:
    case EventKind::KeyUp:
    case EventKind::LButtonDown:
    case EventKind::LButtonDoubleClick:
    case EventKind::LButtonUp:
    case EventKind::RButtonDown:
    case EventKind::MouseMove: return true;
    default: return false;
    }
}

} // namespace

// From the clock's full count, cut to 32 bits: the count wraps as a 32-bit
// number does, so every "later than" compare on it holds. Made from the
// 32-bit millisecond clock it would fall back from about 257.7 million to 0
// when that clock wraps (after 49.7 days), and waits and fades would hang.
uint32_t TimeInTicks() { return platform::TicksNow(); }

uint32_t TickCount() { return TimeInTicks(); }

uint32_t GetMilliseconds() { return platform::TimeGetTime(); }

void Wait(uint32_t ticks)
{
    CCoreApp* app = GetCoreApp();
    const uint32_t end = TickCount() + ticks;
    for (;;) {
        if (app)
            app->Tick();
        // Unsigned compare, as the tick count wraps.
        if (static_cast<int32_t>(TickCount() - end) >= 0 || platform::IsQuitPending())
            return;
        platform::WaitForEvents(platform::MillisecondsToNextTick());
    }
}

void FlushEvents(int32_t mask)
{
    if ((mask & 0xFFFF) == 0)
        return;
    platform::PumpEvents();
    platform::RemoveEvents(IsMouseOrKey);
}

void EnableAdultSectionKey(int16_t allowed)
{
    if (CCoreApp* app = GetCoreApp())
        app->EnableAdultSectionKey(allowed != 0);
}

void EnableQuitKey(int16_t allowed)
{
    if (CCoreApp* app = GetCoreApp())
        app->EnableQuitKey(allowed != 0);
}

int32_t IsAltKeyDown() { return platform::IsAltDown() ? 1 : 0; }
int32_t IsControlKeyDown() { return platform::IsControlDown() ? 1 : 0; }

void InvalRect(const CRect16* rect)
{
    // Whatever display there is (or none), a hit test there may now differ.
    if (rect)
        display::NoteSceneDirty(rect->left, rect->top, rect->right, rect->bottom);
    CCoreApp* app = GetCoreApp();
    if (app && rect)
        app->GetDisplay().InvalRect(*rect);
}

void FadeScreenToBlack(int16_t ticks)
{
    if (CCoreApp* app = GetCoreApp())
        app->GetDisplay().FadeToBlack(ticks);
}

void ShowWorkPage(int16_t effect)
{
    CCoreApp* app = GetCoreApp();
    // 1. Nothing is shown of a module being left.
    if (!app || app->IsExitingModule())
        return;
    // 4. Effects 0 to 10 are passed on, but 6; anything else shows plainly.
    if (effect < 0 || effect > 10 || effect == 6)
        effect = 0;
    // 2, 3. The running animations are first stepped to their end, unless a
    // module is being built (or a picture dragged, which the display engine
    // knows); an empty dirty list shows nothing.
    app->GetDisplay().ShowWork(effect, !app->IsCreatingModule());
}

void RequestPaletteChange(int16_t paletteId)
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return;
    app->SetRequestedPaletteId(app->ResolveResourceId(paletteId, restag::kPAL));
    // The next update applies it.
    app->GetDisplay().InvalRect(CRect16(0, 0, 1, 1));
}

void WhiteOutBackground()
{
    if (CCoreApp* app = GetCoreApp())
        app->GetDisplay().WhiteOutBackground();
}

CRect16* SetShortRect(CRect16* rect, int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    if (rect)
        *rect = CRect16(left, top, right, bottom);
    return rect;
}

void SetClickLimit(const CRect16* limit)
{
    if (CCoreApp* app = GetCoreApp())
        app->SetClickLimit(limit);
}

int16_t GetScreenMode(CRect16* rect)
{
    CCoreApp* app = GetCoreApp();
    if (!app)
        return -1;
    const int32_t w = app->GetScreenWidth();
    const int32_t h = app->GetScreenHeight();
    if (rect)
        *rect = CRect16(app->ScreenToModuleX(0), app->ScreenToModuleY(0), app->ScreenToModuleX(w),
                        app->ScreenToModuleY(h));
    if (w == 512 && h == 342)
        return 0;
    if (w == 512 && h == 384)
        return 1;
    if (w == 640 && h == 400)
        return 2;
    if (w == 640 && h == 480)
        return 3;
    return -1;
}

AppPrefsBlock* GetAppPrefsBlock(int16_t* size)
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetAppPrefsBlock(size) : nullptr;
}

const char* GetAppFolder()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetAppFolder().c_str() : "";
}

int16_t IsLargeScreen()
{
    CCoreApp* app = GetCoreApp();
    return (app && (app->GetScreenWidth() > 512 || app->GetScreenHeight() > 342)) ? 1 : 0;
}

void ShakeScreen(int16_t count, int16_t down, int16_t up, int16_t delay)
{
    platform::Window* window = platform::Window::Main();
    const uint32_t ticks = delay > 0 ? static_cast<uint32_t>(delay) : 0;
    for (int16_t i = 0; i < count; ++i) {
        if (window)
            window->SetViewOffset(0, down);
        Wait(ticks);
        if (window)
            window->SetViewOffset(0, -up);
        Wait(ticks);
        if (window)
            window->SetViewOffset(0, 0);
        Wait(ticks);
    }
}

void ReplaceString(char* text, const char* pattern, const char* replacement)
{
    if (!text || !pattern || !*pattern || !replacement)
        return;
    constexpr size_t kLimit = 256;
    const size_t length = ::strnlen(text, kLimit);
    if (length >= kLimit)
        return; // not a text this call was made for
    std::string s(text, length);
    std::string out;
    size_t at = 0;
    for (;;) {
        size_t hit = s.find(pattern, at);
        if (hit == std::string::npos)
            break;
        out.append(s, at, hit - at);
        out += replacement;
        at = hit + std::strlen(pattern);
    }
    out.append(s, at, std::string::npos);
    // The original built each replacement in a 256-byte buffer and wrote it
    // back over the text; a result of 256 characters or more would overrun
    // both, so such a text is left unchanged.
    if (out.size() >= kLimit)
        return;
    std::memcpy(text, out.c_str(), out.size() + 1);
}

int16_t WriteAppPrefsBlock()
{
    CCoreApp* app = GetCoreApp();
    return (app && app->GetUserPrefs().Save()) ? 1 : 0;
}

int16_t IsKeyPending(int16_t remove)
{
    platform::PumpEvents();
    return platform::HasEventOfKind(platform::EventKind::KeyDown, remove != 0) ? 1 : 0;
}

void SetFadeSteps(int32_t steps)
{
    if (CCoreApp* app = GetCoreApp())
        app->SetFadeSteps(steps);
}

void SetFadeStepTime(int32_t ms)
{
    if (CCoreApp* app = GetCoreApp())
        app->SetFadeStepTime(ms);
}

int16_t IsNetworkInstall()
{
    CCoreApp* app = GetCoreApp();
    return (app && app->IsNetworkInstall()) ? 1 : 0;
}

const char* GetNetworkSourceFolder()
{
    CCoreApp* app = GetCoreApp();
    return app ? app->GetNetworkSourceFolder().c_str() : "";
}

// ---------------------------------------------------------------- modules

namespace {

void DoSwitch(int32_t module)
{
    if (CCoreApp* app = GetCoreApp()) {
        app->ExitModule(true);
        app->GoToModule(module, true);
    }
}

void DoEnterSub(int32_t module)
{
    if (CCoreApp* app = GetCoreApp()) {
        if (app->HasSavedContext()) {
            // One level only: a second save would overwrite the first, and
            // the module suspended first would never be resumed or left.
            platform::Trace("EnterSubModule(%d) refused: a module is suspended already\n", int(module));
            return;
        }
        app->SaveContext();
        app->GoToModule(module, true);
    }
}

void DoLeaveSub(int32_t)
{
    if (CCoreApp* app = GetCoreApp()) {
        if (!app->HasSavedContext())
            return;
        app->ExitModule(true);
        app->RestoreContext();
    }
}

} // namespace

void SwitchToModule(int16_t module)
{
    if (CCoreApp* app = GetCoreApp())
        app->RunOrDefer(&DoSwitch, module);
}

void ReloadModule()
{
    if (CCoreApp* app = GetCoreApp())
        app->RunOrDefer(&DoSwitch, app->GetCurrentModule());
}

void RequestModuleExit()
{
    if (CCoreApp* app = GetCoreApp())
        app->SetExitRequest();
    FlushEvents(0xFFFF);
}

void EnterSubModule(int16_t module)
{
    if (CCoreApp* app = GetCoreApp())
        app->RunOrDefer(&DoEnterSub, module);
}

void LeaveSubModule()
{
    if (CCoreApp* app = GetCoreApp())
        app->RunOrDefer(&DoLeaveSub, 0);
}

int16_t InSubModule()
{
    CCoreApp* app = GetCoreApp();
    return (app && app->HasSavedContext()) ? 1 : 0;
}
