// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The idle list of a module: its scheduled idlers in the order they joined.
// The module object owns one; the list that idlers join is the current one.
#include <cstdint>
#include <vector>

class EIdler;

class EIdleList {
public:
    EIdleList() = default;
    // Idlers still in the list are left stopped (their owner deletes them);
    // the adopted ones are deleted.
    ~EIdleList();
    EIdleList(const EIdleList&) = delete;
    EIdleList& operator=(const EIdleList&) = delete;

    bool Contains(const EIdler* idler) const;
    int32_t GetCount() const;
    bool IsRunning() const { return mRunning != 0; }

    // One pass at tick `now` (RunIdlers without the redraw).
    void Run(int32_t now);

    // Takes over a heap idler that nothing else deletes (one its maker lets
    // run on its own): the list deletes it with DeleteAll, scheduled or
    // not, unless it was deleted before. Idlers that are members of another
    // object (an animation's blinker and iris, a film strip's slide show, a
    // screen's sound player) are never adopted: their object deletes them.
    void Adopt(EIdler* idler);

    // What the module does when it ends: every idler still in the list is
    // stopped and leaves it, and the adopted idlers are deleted.
    void DeleteAll();

    // The list idlers join when they are scheduled: the current module's,
    // or a list of the program's own while no module has installed one.
    static EIdleList& Current();
    // nullptr restores the program's own list. Returns the previous one.
    static EIdleList* SetCurrent(EIdleList* list);

private:
    friend class EIdler;

    void Append(EIdler* idler);
    // Takes the idler out; during a pass its slot is emptied instead, so
    // the walk stays valid.
    void Remove(EIdler* idler);
    void Compact();

    // Forgets an adopted idler that is being deleted.
    void Disown(EIdler* idler);
    void StopAll();
    void DeleteAdopted();

    std::vector<EIdler*> mIdlers;
    std::vector<EIdler*> mAdopted;
    int16_t mRunning = 0;
};

// The engine update that a requested redraw performs after a pass (the
// engine's Wait(0)). The engine installs it; nullptr removes it.
using EngineUpdate = void (*)();
EngineUpdate SetEngineUpdate(EngineUpdate update);

// Whether a redraw has been requested since the last pass.
bool IsRedrawRequested();
