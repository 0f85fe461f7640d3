// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/EventLoop.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <map>

#include "Platform/Clock.h"
#include "Platform/HangUp.h"
#include "Platform/Input.h"
#include "Platform/TextInput.h"
#include "Platform/VirtualKeys.h"
#include "Platform/Window.h"
#include "Platform/WindowX11.h"

namespace platform {
namespace {

struct TimerState {
    uint32_t period = 0;
    uint64_t due = 0;
};

struct LoopState {
    std::deque<Event> queue;
    std::map<int, TimerState> timers;
    bool quitPending = false;
    uint64_t displayChanges = 0;
    uint64_t loopWaits = 0;
};

// One second of ticks without a change before the idle call rests, and the
// longest rest without a timer (a wake now and then costs nothing).
constexpr int kQuietTicksBeforeRest = 60;
constexpr uint32_t kLongestRest = 1000;

LoopState& State()
{
    static LoopState state;
    return state;
}

// The window system sends a key press and then the text it typed. The
// text goes with its key when that key's event is the last one queued and
// carries no text yet; anything else (an input method's composition, a
// second character) comes as Char events of its own.
void QueueTypedText(const char* utf8)
{
    auto& q = State().queue;
    for (const char c : Windows1252FromUtf8(utf8)) {
        if (!q.empty() && q.back().kind == EventKind::KeyDown && q.back().text == 0) {
            q.back().text = static_cast<unsigned char>(c);
            continue;
        }
        Event out;
        out.kind = EventKind::Char;
        out.text = static_cast<unsigned char>(c);
        out.control = IsControlDown();
        out.alt = IsAltDown();
        out.shift = IsShiftDown();
        q.push_back(out);
    }
}

// `screenPixels`: the event's position is in screen pixels already (an
// injected press), not in the window's.
void Translate(const SDL_Event& e, bool screenPixels = false)
{
    Window* window = Window::Main();
    const uint32_t windowId = window ? window->SdlWindowId() : 0;
    Event out;
    switch (e.type) {
    case SDL_QUIT:
        out.kind = EventKind::Close;
        break;
    case SDL_WINDOWEVENT:
        if (windowId && e.window.windowID != windowId)
            return;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.kind = EventKind::Close; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = EventKind::Activate; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            ReleaseAllKeys();
            out.kind = EventKind::Deactivate;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            // The window system lost the picture: presenting the changed
            // rectangles alone would leave the rest blank.
            if (window)
                window->Exposed();
            out.kind = EventKind::Paint;
            break;
        default: return;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = VirtualKeyFromScancode(e.key.keysym.scancode);
        if (vk == kVkNone)
            return;
        const bool down = e.type == SDL_KEYDOWN;
        SetKeyDown(vk, down);
        out.key = vk;
        if (!down) {
            out.kind = EventKind::KeyUp;
        } else if ((IsAltDown() && !IsControlDown()) || vk == kVkF10) {
            // As on the original platform, Alt+key and F10 are system keys:
            // they do not reach the view's key handler.
            out.kind = EventKind::SysKeyDown;
        } else {
            out.kind = EventKind::KeyDown;
        }
        // The generic code answers for either side's key.
        if (vk == kVkLShift || vk == kVkRShift)
            out.key = kVkShift;
        else if (vk == kVkLControl || vk == kVkRControl)
            out.key = kVkControl;
        else if (vk == kVkLMenu || vk == kVkRMenu)
            out.key = kVkMenu;
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID)
            return;
        // The right button only cuts a module's entry sounds short.
        const bool rightPress = e.button.button == SDL_BUTTON_RIGHT && e.type == SDL_MOUSEBUTTONDOWN;
        if (!rightPress && e.button.button != SDL_BUTTON_LEFT)
            return;
        out.x = e.button.x;
        out.y = e.button.y;
        if (window && screenPixels)
            out.outsideView = out.x < 0 || out.y < 0 || out.x >= window->Width() || out.y >= window->Height();
        else if (window)
            out.outsideView = !window->ToScreen(e.button.x, e.button.y, out.x, out.y);
        if (rightPress) {
            out.kind = EventKind::RButtonDown;
            break;
        }
        if (e.type == SDL_MOUSEBUTTONUP)
            out.kind = EventKind::LButtonUp;
        else // the second press of a double click comes as a double click
            out.kind = (e.button.clicks >= 2 && e.button.clicks % 2 == 0) ? EventKind::LButtonDoubleClick
                                                                           : EventKind::LButtonDown;
        SetKeyDown(kVkLButton, e.type == SDL_MOUSEBUTTONDOWN);
        SetMousePosition(out.x, out.y);
        break;
    }
    case SDL_TEXTINPUT:
        if (windowId && e.text.windowID != windowId)
            return;
        QueueTypedText(e.text.text);
        return;
    case SDL_MOUSEMOTION:
        out.kind = EventKind::MouseMove;
        out.x = e.motion.x;
        out.y = e.motion.y;
        if (window)
            window->ToScreen(e.motion.x, e.motion.y, out.x, out.y);
        SetMousePosition(out.x, out.y);
        break;
    default:
        return;
    }
    out.control = IsControlDown();
    out.alt = IsAltDown();
    out.shift = IsShiftDown();
    State().queue.push_back(out);
}

int ScancodeOfVirtualKey(int vk)
{
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (VirtualKeyFromScancode(sc) == vk)
            return sc;
    if (vk == kVkShift)
        return SDL_SCANCODE_LSHIFT;
    if (vk == kVkControl)
        return SDL_SCANCODE_LCTRL;
    if (vk == kVkMenu)
        return SDL_SCANCODE_LALT;
    return SDL_SCANCODE_UNKNOWN;
}

} // namespace

void InjectKey(int sdlScancode, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(sdlScancode);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = Window::Main() ? Window::Main()->SdlWindowId() : 0;
    Translate(e);
}

void InjectVirtualKey(int virtualKey, bool down) { InjectKey(ScancodeOfVirtualKey(virtualKey), down); }

void InjectText(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = Window::Main() ? Window::Main()->SdlWindowId() : 0;
    if (utf8) {
        size_t n = 0;
        while (utf8[n] && n + 1 < sizeof e.text.text)
            ++n;
        for (size_t i = 0; i < n; ++i)
            e.text.text[i] = utf8[i];
    }
    Translate(e);
}

void InjectLeftButton(int x, int y, bool down, int clicks)
{
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.clicks = static_cast<Uint8>(clicks);
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = Window::Main() ? Window::Main()->SdlWindowId() : 0;
    Translate(e, true);
}

void InjectFocus(bool gained)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = Window::Main() ? Window::Main()->SdlWindowId() : 0;
    Translate(e);
}

void InjectClose()
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    e.window.windowID = Window::Main() ? Window::Main()->SdlWindowId() : 0;
    Translate(e);
}

namespace {

// When the program last looked whether to ask the window system for events
// (SDL's milliseconds), and when it last asked.
uint64_t gLastLook = ~uint64_t{0};
uint64_t gLastPump = 0;
uint64_t gPumps = 0;

// On X11, SDL is asked for events when the X connection has any for it,
// and besides only this often, for what it does on its own time (a signal
// it turns into a close, a focus change it holds back, keeping the screen
// saver off).
constexpr uint64_t kTimedPumpMs = 100;

// Moves what SDL has queued into the program's queue, without asking the
// window system for more.
void TakeQueuedSdlEvents()
{
    SDL_Event e;
    // A hang-up is the quit SDL makes of SIGTERM.
    if (TakeHangUp()) {
        e.type = SDL_QUIT;
        Translate(e);
    }
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
        Translate(e);
}

// Asks the window system for what it has (SDL's own pump: on X11 it reads
// the connection and dispatches what came, and does its timed work).
void Pump(uint64_t now)
{
    gLastLook = gLastPump = now;
    ++gPumps;
    SDL_PumpEvents();
}

// The X connection of the main window; none where there is none (another
// window system, the dummy driver, no window yet).
XConnection MainXConnection()
{
    const Window* window = Window::Main();
    return window ? XConnectionOf(window->SdlWindowId()) : XConnection{};
}

// Whether the X connection has events for SDL: held by the X library
// already, or on the socket within the time (or the socket broke, or a
// signal came: SDL's pump then sees to it).
bool EventsFor(const XConnection& x, int timeoutMs)
{
    if (XEventsHeld(x))
        return true;
    pollfd p{x.socket, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) != 0;
}

} // namespace

void PumpEvents()
{
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return;
    // The engine asks for events dozens of times a tick (every wait, every
    // look for a pending click or where the mouse is), and on X11 each pump
    // of the window system reads the display's socket several times over:
    // the program looks at most once a millisecond, and SDL_PollEvent,
    // which pumps again for every event it hands out, is not used. On X11
    // a look is one poll of the socket, and SDL pumps only when there is
    // something (or its time has come); elsewhere it pumps at each look.
    // What SDL already queued is always taken.
    const uint64_t now = SDL_GetTicks64();
    if (now != gLastLook) {
        gLastLook = now;
        const XConnection x = MainXConnection();
        if (x.socket < 0 || now - gLastPump >= kTimedPumpMs || EventsFor(x, 0))
            Pump(now);
    }
    TakeQueuedSdlEvents();
}

uint64_t WindowSystemPumpCount() { return gPumps; }

bool TakeEvent(Event& out)
{
    auto& q = State().queue;
    if (q.empty())
        return false;
    out = q.front();
    q.pop_front();
    return true;
}

bool TakeEventOfKind(EventKind kind, Event& out)
{
    auto& q = State().queue;
    auto it = std::find_if(q.begin(), q.end(), [kind](const Event& e) { return e.kind == kind; });
    if (it == q.end())
        return false;
    out = *it;
    q.erase(it);
    return true;
}

bool HasEventOfKind(EventKind kind, bool remove)
{
    Event e;
    if (remove)
        return TakeEventOfKind(kind, e);
    const auto& q = State().queue;
    return std::any_of(q.begin(), q.end(), [kind](const Event& ev) { return ev.kind == kind; });
}

bool HasPendingEvents() { return !State().queue.empty(); }

void PostEvent(const Event& event) { State().queue.push_back(event); }

void RemoveEvents(const std::function<bool(const Event&)>& test)
{
    auto& q = State().queue;
    q.erase(std::remove_if(q.begin(), q.end(), test), q.end());
}

void ClearEvents() { State().queue.clear(); }

void SetTimer(int id, uint32_t periodMs)
{
    TimerState t;
    t.period = std::max<uint32_t>(periodMs, 1);
    t.due = NowMilliseconds() + t.period;
    State().timers[id] = t;
}

void KillTimer(int id)
{
    State().timers.erase(id);
    RemoveEvents([id](const Event& e) { return e.kind == EventKind::Timer && e.timerId == id; });
}

bool IsTimerSet(int id) { return State().timers.count(id) != 0; }

void QueueDueTimers()
{
    const uint64_t now = NowMilliseconds();
    for (auto& [id, t] : State().timers) {
        if (now < t.due)
            continue;
        // Like window timers: a late timer fires once, not once per period missed.
        t.due = now + t.period;
        const int timerId = id;
        auto& q = State().queue;
        bool waiting = std::any_of(q.begin(), q.end(), [timerId](const Event& e) {
            return e.kind == EventKind::Timer && e.timerId == timerId;
        });
        if (!waiting) {
            Event e;
            e.kind = EventKind::Timer;
            e.timerId = timerId;
            q.push_back(e);
        }
    }
}

void SetQuitPending(bool pending) { State().quitPending = pending; }
bool IsQuitPending() { return State().quitPending; }

uint32_t MillisecondsToNextTick()
{
    // Tick n starts at the first millisecond m with m * 60 / 1000 >= n.
    const uint64_t now = NowMilliseconds();
    const uint64_t tick = now * 60 / 1000;
    const uint64_t next = ((tick + 1) * 1000 + 59) / 60;
    return static_cast<uint32_t>(std::max<uint64_t>(next - now, 1));
}

void WaitForEvents(uint32_t timeoutMs)
{
    // Only an event that arrives now ends the wait early. What already
    // waits was left in the queue by the caller (the engine's own loops take
    // only what they look for): returning at once for it would make such a
    // loop spin, and with a test clock never let time pass at all.
    const size_t waiting = State().queue.size();
    // A test clock stands in for the system's: waiting must step it, since
    // no real time passes for it.
    if (IsClockInstalled() || !SDL_WasInit(SDL_INIT_EVENTS)) {
        PumpEvents();
        if (State().queue.size() == waiting && timeoutMs != 0)
            SleepMilliseconds(timeoutMs);
        return;
    }
    TakeQueuedSdlEvents();
    if (State().queue.size() > waiting)
        return;
    if (timeoutMs == 0) {
        PumpEvents();
        return;
    }
    const XConnection x = MainXConnection();
    if (x.socket < 0) {
        // SDL's wait asks the window system itself, on entry and when it
        // wakes: only what SDL queued meanwhile is taken after it.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(timeoutMs));
        gLastLook = gLastPump = SDL_GetTicks64();
        TakeQueuedSdlEvents();
        return;
    }
    // On X11, where SDL's wait would pump three times around its poll: the
    // sleep is one poll of the connection, with SDL pumped before it only
    // when the X library holds events already (read with the reply to a
    // present's sync, they no longer show on the socket) or its time has
    // come, and after it when something came.
    const uint64_t now = SDL_GetTicks64();
    if (now - gLastPump >= kTimedPumpMs || XEventsHeld(x)) {
        Pump(now);
        TakeQueuedSdlEvents();
        if (State().queue.size() > waiting)
            return;
    }
    if (EventsFor(x, static_cast<int>(std::min<uint32_t>(timeoutMs, INT32_MAX)))) {
        Pump(SDL_GetTicks64());
        TakeQueuedSdlEvents();
    }
}

void NoteDisplayChanged() { ++State().displayChanges; }

uint64_t MessageLoopWaitCount() { return State().loopWaits; }

int RunMessageLoop(MessageTarget& target)
{
    long idleCount = 0;
    uint64_t lastIdleTick = ~uint64_t{0};
    // Ticks in a row in which nothing changed on the display and nothing
    // but timers arrived. Past the limit nothing animates: the idle call
    // waits for the next event or timer instead of every tick boundary
    // (timer 1 still runs the engine's tick), and the first change or input
    // brings the per-tick idle back.
    uint64_t changesSeen = State().displayChanges;
    int quietTicks = 0;
    const auto noteActivity = [&](bool input) {
        if (input || State().displayChanges != changesSeen)
            quietTicks = 0;
        changesSeen = State().displayChanges;
    };
    for (;;) {
        PumpEvents();
        QueueDueTimers();
        Event e;
        while (TakeEvent(e)) {
            if (e.kind == EventKind::Quit)
                return e.exitCode;
            target.OnEvent(e);
            noteActivity(e.kind != EventKind::Timer);
            idleCount = 0;
            if (target.AfterPass())
                return 0;
            PumpEvents();
        }
        if (target.AfterPass())
            return 0;
        // The idle call runs once per 1/60-second tick while anything
        // animates: every engine tick still runs, and the loop sleeps in
        // between.
        const bool ticking = quietTicks < kQuietTicksBeforeRest;
        const uint64_t tick = NowMilliseconds() * 60 / 1000;
        if (ticking && tick != lastIdleTick) {
            lastIdleTick = tick;
            target.OnIdle(idleCount++);
            ++quietTicks;
            noteActivity(false);
            if (target.AfterPass())
                return 0;
            continue; // the idle call may have queued events
        }
        uint32_t wait = ticking ? MillisecondsToNextTick() : kLongestRest;
        const uint64_t now = NowMilliseconds();
        for (const auto& [id, t] : State().timers)
            wait = static_cast<uint32_t>(std::min<uint64_t>(wait, t.due > now ? t.due - now : 0));
        ++State().loopWaits;
        WaitForEvents(wait);
    }
}

} // namespace platform
