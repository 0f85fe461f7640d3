// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/EDirector.h"

#include "Engine/Core/CoreCalls.h"
#include "Platform/Trace.h"
#include "Visual/Base/EIdler.h"

namespace {
// Gives directors their default event handling: events go up to the owner, item events with the
// forwarding director as their source, and end at a director that has none. Finding and clicking
// items, hover tracking, the notice of a director's end and fault reports go through hooks shared
// by all directors, null until a Set function installs them. Pump does the hover tracking and runs
// the idlers; lock counts, each unlock matching a lock, hold these back.
EDirector::HoverTracker gHoverTracker = nullptr;
const EDirector::ItemRouting* gItemRouting = nullptr;
EDirector::DirectorGone gDirectorGone = nullptr;
EDirector::FaultReport gFaultReport = nullptr;

void ReportFault(const char* what)
{
#ifndef NDEBUG
    if (gFaultReport)
        gFaultReport(what);
    else
        platform::Trace("%s\n", what);
#else
    (void)what;
#endif
}
} // namespace

EDirector::EDirector(EDirector* owner) : mOwner(owner) {}

EDirector::~EDirector()
{
    // Derived parts are already destroyed here, so the hook can use the pointer to identify the
    // director but not to reach overrides.
    if (gDirectorGone)
        gDirectorGone(this);
}

void EDirector::Activate() {}

void EDirector::ModuleStarted() {}

void EDirector::Refresh()
{
    ShowWorkPage(0);
    Changed();
}

int16_t EDirector::MouseClick(CPoint16 point)
{
    // The table and its entries may each be null; without findItemAt a click counts as unhandled,
    // while restartMouseOver is optional.
    if (!gItemRouting || !gItemRouting->findItemAt)
        return 0;
    EVisualItem* item = gItemRouting->findItemAt(point);
    if (!item)
        return 0;
    if (gItemRouting->restartMouseOver)
        gItemRouting->restartMouseOver();
    return DeliverClick(point, item, GetModifierState());
}

int16_t EDirector::DeliverClick(CPoint16 point, EVisualItem* item, int16_t modifiers)
{
    if (!item || !gItemRouting || !gItemRouting->clickItem)
        return 0;
    int16_t result = gItemRouting->clickItem(item, point, modifiers);
    // Changed runs only for a click the item handled.
    if (result)
        Changed();
    return result;
}

void EDirector::Pump()
{
    if (MouseOverUnlocked())
        TrackMouseOver();
    RunIdlers();
}

void EDirector::Deactivate(int16_t) {}

void EDirector::Changed() {}

int16_t EDirector::OnIdlerTick(EIdler*) { return 1; }

void EDirector::ItemMouseEnter(EEventSource*, CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseEnter(this, point);
}

void EDirector::ItemMouseWithin(EEventSource*, CPoint16 point)
{
    if (mOwner)
        mOwner->ItemMouseWithin(this, point);
}

void EDirector::ItemMouseLeave(EEventSource*)
{
    if (mOwner)
        mOwner->ItemMouseLeave(this);
}

int16_t EDirector::ItemClicked(CPoint16 point, EEventSource*, int16_t modifiers)
{
    return mOwner ? mOwner->ItemClicked(point, this, modifiers) : int16_t{0};
}

void EDirector::ItemNotify(EEventSource*, int16_t code)
{
    if (mOwner)
        mOwner->ItemNotify(this, code);
}

int16_t EDirector::Key(int16_t keyCode, int16_t modifiers)
{
    if (!mOwner)
        return 0;
    // Changed runs on the way back down, so each director that passed on a handled key through
    // this version gets the call, the topmost first.
    int16_t handled = mOwner->Key(keyCode, modifiers);
    if (handled)
        Changed();
    return handled;
}

void EDirector::Command(int16_t code, intptr_t parameter)
{
    if (mOwner)
        mOwner->Command(code, parameter);
}

void EDirector::UnlockPump()
{
    // An unlock too many is reported and the count held at 0; a negative count would swallow the
    // next lock.
    if (mPumpLock <= 0) {
        ReportFault("EDirector::UnlockPump without a matching LockPump");
        mPumpLock = 0;
        return;
    }
    --mPumpLock;
}

void EDirector::UnlockMouseOver()
{
    if (mMouseOverLock <= 0) {
        ReportFault("EDirector::UnlockMouseOver without a matching LockMouseOver");
        mMouseOverLock = 0;
        return;
    }
    --mMouseOverLock;
}

void EDirector::PumpIfUnlocked()
{
    if (PumpUnlocked())
        Pump();
}

void EDirector::TrackMouseOver()
{
    if (gHoverTracker)
        gHoverTracker();
}

EDirector::HoverTracker EDirector::SetHoverTracker(HoverTracker tracker)
{
    // The hook replaced is handed back, so a caller can restore it later; the other Set functions
    // do the same.
    HoverTracker previous = gHoverTracker;
    gHoverTracker = tracker;
    return previous;
}

const EDirector::ItemRouting* EDirector::SetItemRouting(const ItemRouting* routing)
{
    const ItemRouting* previous = gItemRouting;
    // Only the pointer is kept, so the table must outlive its use here.
    gItemRouting = routing;
    return previous;
}

EDirector::DirectorGone EDirector::SetDirectorGone(DirectorGone hook)
{
    DirectorGone previous = gDirectorGone;
    gDirectorGone = hook;
    return previous;
}

EDirector::FaultReport EDirector::SetFaultReport(FaultReport report)
{
    FaultReport previous = gFaultReport;
    gFaultReport = report;
    return previous;
}

int16_t GetModifierState()
{
    int16_t state = 0;
    if (IsControlKeyDown())
        state |= kModifierControl;
    if (IsAltKeyDown())
        state |= kModifierAlt;
    return state;
}
