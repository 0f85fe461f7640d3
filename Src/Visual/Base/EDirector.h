// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A director is a link in the chain along which events travel: whatever a
// director does not handle goes to its owner, up to a director without one.
// Screens, panels, the lab board and the modules are directors.
//
// The source of a forwarded event is the immediate child that passed it
// up: the item for the director that owns the item, the child director
// further up.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/Base/EEventSource.h"

class EIdler;
class EVisualItem;

class EDirector : public EEventSource {
public:
    explicit EDirector(EDirector* owner);
    ~EDirector() override;
    EDirector(const EDirector&) = delete;
    EDirector& operator=(const EDirector&) = delete;

    // Called when the director becomes the top of its module's stack.
    virtual void Activate();
    // Called on the top director once the module has started.
    virtual void ModuleStarted();
    // Redraws the whole screen without a transition, then Changed.
    virtual void Refresh();
    // Once per engine tick: hover tracking (unless locked), then the idle list.
    virtual void Pump();
    // Just before the director leaves the stack; closing is 1 when the
    // module itself is being destroyed.
    virtual void Deactivate(int16_t closing);
    // After this director handled a key or a click.
    virtual void Changed();
    // The answer for an owned idler that has no tick of its own: finished.
    virtual int16_t OnIdlerTick(EIdler* idler);
    // Hover events of owned items and child directors, passed to the owner
    // with this director as the source.
    virtual void ItemMouseEnter(EEventSource* source, CPoint16 point);
    virtual void ItemMouseWithin(EEventSource* source, CPoint16 point);
    virtual void ItemMouseLeave(EEventSource* source);
    // Passes the key to the owner; a handled key makes this director Changed.
    virtual int16_t Key(int16_t keyCode, int16_t modifiers);
    // A click at a screen point: the item under it (see the module's layer
    // walk) gets it through DeliverClick; 0 when no item is there.
    virtual int16_t MouseClick(CPoint16 point);
    // The item's Click when it is enabled (0 for a disabled one); a nonzero
    // result makes this director Changed.
    virtual int16_t DeliverClick(CPoint16 point, EVisualItem* item, int16_t modifiers);
    // An owned item's unhandled click, passed to the owner with this
    // director as the source; 0 without an owner.
    virtual int16_t ItemClicked(CPoint16 point, EEventSource* source, int16_t modifiers);
    // An owned item's notification, passed to the owner the same way.
    virtual void ItemNotify(EEventSource* source, int16_t code);
    // Passes the command up the chain. The parameter is wide enough for a
    // pointer: the solution-ready command carries the circuit record.
    virtual void Command(int16_t code, intptr_t parameter);

    EDirector* GetOwner() const { return mOwner; }
    // Directors that hand children between them (an inventory pile and the
    // items taken from it) re-link the chain.
    void SetOwner(EDirector* owner) { mOwner = owner; }

    // The locks are counters. An unlock without a lock is the caller's
    // mistake: it is reported and the counter stays at 0, so that one stray
    // unlock cannot cancel the next caller's lock. EPumpLock and
    // EMouseOverLock pair them up.
    void LockPump() { ++mPumpLock; }
    void UnlockPump();
    bool PumpUnlocked() const { return mPumpLock <= 0; }
    void LockMouseOver() { ++mMouseOverLock; }
    void UnlockMouseOver();
    bool MouseOverUnlocked() const { return mMouseOverLock <= 0; }

    // Pump, unless the pump lock is above 0.
    void PumpIfUnlocked();
    // Hover tracking of the current module; the visual items' layer installs
    // it (see SetHoverTracker). Without one it does nothing.
    void TrackMouseOver();

    // The hover tracking that TrackMouseOver runs; nullptr removes it.
    using HoverTracker = void (*)();
    static HoverTracker SetHoverTracker(HoverTracker tracker);

    // What a click needs of the items, which live above this library: the
    // current module's layer walk, the restart of the mouse-over help, and
    // the delivery to an item (its Click when enabled, else 0). Without
    // them (the simulator alone) clicks find nothing.
    struct ItemRouting {
        EVisualItem* (*findItemAt)(CPoint16 point) = nullptr;
        void (*restartMouseOver)() = nullptr;
        int16_t (*clickItem)(EVisualItem* item, CPoint16 point, int16_t modifiers) = nullptr;
    };
    // The routing stays with the caller; nullptr removes it.
    static const ItemRouting* SetItemRouting(const ItemRouting* routing);

    // Called by every director's destructor, so that the module forgets a
    // director deleted while it still is on its stack or pending.
    using DirectorGone = void (*)(EDirector* director);
    static DirectorGone SetDirectorGone(DirectorGone hook);

    // How a caller's mistake (an unmatched unlock) is reported in debug
    // builds; by default a trace. nullptr puts the trace back.
    using FaultReport = void (*)(const char* what);
    static FaultReport SetFaultReport(FaultReport report);

private:
    EDirector* mOwner;
    int16_t mPumpLock = 0;
    int16_t mMouseOverLock = 0;
};

// Bit 0 while a Control key is down, bit 1 while an Alt key is down, read
// at the moment of the call.
enum : int16_t {
    kModifierControl = 1,
    kModifierAlt = 2,
};
int16_t GetModifierState();

// Keeps a director's pump locked for the guard's lifetime.
// Guards live across modal loops: a director deleted meanwhile is not
// unlocked.
class EPumpLock {
public:
    explicit EPumpLock(EDirector* director) : mDirector(director)
    {
        if (director)
            director->LockPump();
    }
    ~EPumpLock()
    {
        if (EDirector* director = mDirector.Get())
            director->UnlockPump();
    }
    EPumpLock(const EPumpLock&) = delete;
    EPumpLock& operator=(const EPumpLock&) = delete;

private:
    EWeakRef<EDirector> mDirector;
};

// Keeps a director's hover tracking suspended for the guard's lifetime.
// Guards live across modal loops: a director deleted meanwhile is not
// unlocked.
class EMouseOverLock {
public:
    explicit EMouseOverLock(EDirector* director) : mDirector(director)
    {
        if (director)
            director->LockMouseOver();
    }
    ~EMouseOverLock()
    {
        if (EDirector* director = mDirector.Get())
            director->UnlockMouseOver();
    }
    EMouseOverLock(const EMouseOverLock&) = delete;
    EMouseOverLock& operator=(const EMouseOverLock&) = delete;

private:
    EWeakRef<EDirector> mDirector;
};
