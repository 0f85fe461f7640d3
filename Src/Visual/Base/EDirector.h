#pragma once
// A director is a link in the chain along which events travel: whatever a
// director does not handle goes to its owner, up to a director without one.
// Screens, panels, the lab board and the modules are directors.
//
// The slots that carry visual items and points (hover, clicks, item
// notifications, refresh) belong with the visual items and join this class
// together with them.
#include <cstdint>

class EIdler;

class EDirector {
public:
    explicit EDirector(EDirector* owner);
    virtual ~EDirector();
    EDirector(const EDirector&) = delete;
    EDirector& operator=(const EDirector&) = delete;

    // Called when the director becomes the top of its module's stack.
    virtual void Activate();
    // Called on the top director once the module has started.
    virtual void ModuleStarted();
    // Once per engine tick: hover tracking (unless locked), then the idle list.
    virtual void Pump();
    // Just before the director leaves the stack; closing is 1 when the
    // module itself is being destroyed.
    virtual void Deactivate(int16_t closing);
    // After this director handled a key or a click.
    virtual void Changed();
    // The answer for an owned idler that has no tick of its own: finished.
    virtual int16_t OnIdlerTick(EIdler* idler);
    // Passes the key to the owner; a handled key makes this director Changed.
    virtual int16_t Key(int16_t keyCode, int16_t modifiers);
    // Passes the command up the chain. The parameter is wide enough for a
    // pointer: the solution-ready command carries the circuit record.
    virtual void Command(int16_t code, intptr_t parameter);

    EDirector* GetOwner() const { return mOwner; }

    void LockPump() { ++mPumpLock; }
    void UnlockPump() { --mPumpLock; }
    bool PumpUnlocked() const { return mPumpLock <= 0; }
    void LockMouseOver() { ++mMouseOverLock; }
    void UnlockMouseOver() { --mMouseOverLock; }
    bool MouseOverUnlocked() const { return mMouseOverLock <= 0; }

    // Pump, unless the pump lock is above 0.
    void PumpIfUnlocked();
    // Hover tracking of the current module; the visual items' layer installs
    // it (see SetHoverTracker). Without one it does nothing.
    void TrackMouseOver();

    // The hover tracking that TrackMouseOver runs; nullptr removes it.
    using HoverTracker = void (*)();
    static HoverTracker SetHoverTracker(HoverTracker tracker);

private:
    EDirector* mOwner;
    int16_t mPumpLock = 0;
    int16_t mMouseOverLock = 0;
};
