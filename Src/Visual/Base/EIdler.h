// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Timed work of the screens: an idler sits in the current module's idle
// list while it is scheduled and runs whenever its due tick has come.
#include <cstdint>

#include "Foundation/EWeakRef.h"

class EDirector;
class EIdleList;

// Code that holds an idler across a tick or a wait holds an EWeakRef to it.
class EIdler : public ETrackable {
public:
    explicit EIdler(EDirector* owner);
    // Stops the idler.
    virtual ~EIdler();
    EIdler(const EIdler&) = delete;
    EIdler& operator=(const EIdler&) = delete;

    // Nonzero when the idler has finished. By default the owner decides
    // (EDirector::OnIdlerTick); without an owner it has finished.
    virtual int16_t Tick();
    // Called once after Tick reported finished.
    virtual void Finished();
    // When scheduled: leaves the idle list; due -1.
    virtual void Stop();

    // Stores the interval, stops, then schedules from startTick.
    void Start(int32_t interval, int32_t startTick);
    // Due = startTick + interval; joins the current module's idle list
    // unless it is in it already.
    void Schedule(int32_t startTick);
    // Leaves the idle list; due -1.
    void Unschedule();
    // Moves the due tick by the change of interval (a stopped idler stays stopped).
    void SetInterval(int32_t interval);

    bool IsScheduled() const { return mDueTick != -1; }
    bool IsDue(int32_t now) const { return mDueTick != -1 && now >= mDueTick; }
    bool IsRunning() const { return mRunning != 0; }
    EDirector* GetOwner() const { return mOwner; }
    int32_t GetDueTick() const { return mDueTick; }
    int32_t GetInterval() const { return mInterval; }

protected:
    EDirector* mOwner;

private:
    friend class EIdleList;

    int32_t mDueTick = -1;
    int32_t mInterval = 0;
    int16_t mRunning = 0;
    // The list the idler is in (the module may change while it runs).
    EIdleList* mList = nullptr;
    // The list that deletes it, when one adopted it.
    EIdleList* mAdoptedBy = nullptr;
};

// The idle-list pass of the module tick on the current module's list: every
// due idler ticks; afterwards one engine update when a redraw was requested.
// Not re-entered.
void RunIdlers();

// Makes the next idle-list pass end with one engine update.
void RequestRedraw();
