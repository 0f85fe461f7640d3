// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Timed callbacks of the engine: a plain function registered with a delay
// is called once by the engine tick when the delay has passed.
#include <cstdint>
#include <list>
#include <memory>

using IdleCallback = void (*)();

class CIdle {
public:
    CIdle(IdleCallback callback, int16_t interval, uint32_t due)
        : mCallback(callback), mDue(due), mInterval(interval) {}
    virtual ~CIdle() = default;

    IdleCallback Callback() const { return mCallback; }
    uint32_t Due() const { return mDue; }
    int16_t Interval() const { return mInterval; }

private:
    friend class CIdleList;
    IdleCallback mCallback;
    uint32_t mDue;       // millisecond-clock time at or after which it runs
    int16_t mInterval;   // milliseconds: ticks x 16
    uint32_t mPass = 0;  // the run that added it, when added during one
};

class CIdleList {
public:
    CIdleList() = default;
    ~CIdleList() { RemoveAll(); }
    CIdleList(const CIdleList&) = delete;
    CIdleList& operator=(const CIdleList&) = delete;

    // A new entry at the head, due `ticks` x 16 ms from now; the interval is
    // kept within 16 bits. Returns the entry.
    CIdle* AddIdler(IdleCallback callback, int16_t ticks);
    // Runs every entry that is due, nearest the head first; each runs once.
    void RunDue();
    // The first entry with the callback is due again one interval from now.
    void Restart(IdleCallback callback);
    CIdle* Find(IdleCallback callback) const;
    void RemoveByKey(IdleCallback callback);
    void RemoveIdler(CIdle* entry);
    void RemoveAll();

    bool IsEmpty() const { return mEntries.empty(); }
    size_t Count() const { return mEntries.size(); }

private:
    std::list<std::unique_ptr<CIdle>> mEntries;
};
