// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CIdleList.h"

#include "Platform/Clock.h"

namespace {

// A run in progress, for every list: a callback that runs the engine tick
// must not run the list again inside itself.
bool gRunning = false;
// Numbers the runs; entries added during a run wait for the next one, so a
// callback that registers itself again with no delay cannot keep one run
// going for ever.
uint32_t gPass = 0;

// Whether `due` lies later than `now` on the wrapping 32-bit clock. Delays
// are at most 32767 ms, so half the clock's range tells the two apart.
bool IsLater(uint32_t due, uint32_t now) { return static_cast<int32_t>(due - now) > 0; }

} // namespace

CIdle* CIdleList::AddIdler(IdleCallback callback, int16_t ticks)
{
    if (!callback)
        return nullptr;
    // Ticks of 16 ms; a delay that does not fit 16 bits is cut to the
    // longest that does, and none is negative.
    int32_t ms = static_cast<int32_t>(ticks) * 16;
    if (ms < 0)
        ms = 0;
    if (ms > 32767)
        ms = 32767;
    auto entry = std::make_unique<CIdle>(callback, static_cast<int16_t>(ms),
                                         platform::TimeGetTime() + static_cast<uint32_t>(ms));
    if (gRunning)
        entry->mPass = gPass;
    CIdle* raw = entry.get();
    mEntries.push_front(std::move(entry));
    return raw;
}

void CIdleList::RunDue()
{
    if (gRunning)
        return;
    gRunning = true;
    uint32_t pass = ++gPass;
    if (pass == 0)
        pass = ++gPass; // 0 marks entries added outside a run
    uint32_t now = platform::TimeGetTime();
    for (auto it = mEntries.begin(); it != mEntries.end();) {
        CIdle& entry = **it;
        if (entry.mPass == pass || IsLater(entry.mDue, now)) {
            ++it;
            continue;
        }
        std::unique_ptr<CIdle> taken = std::move(*it);
        mEntries.erase(it);
        taken->mCallback();
        // The callback may have changed the list: start again from the head.
        it = mEntries.begin();
    }
    gRunning = false;
}

void CIdleList::Restart(IdleCallback callback)
{
    if (CIdle* entry = Find(callback))
        entry->mDue = platform::TimeGetTime() + static_cast<uint32_t>(static_cast<uint16_t>(entry->mInterval));
}

CIdle* CIdleList::Find(IdleCallback callback) const
{
    for (const auto& entry : mEntries)
        if (entry->mCallback == callback)
            return entry.get();
    return nullptr;
}

void CIdleList::RemoveByKey(IdleCallback callback)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
        if ((*it)->mCallback == callback) {
            mEntries.erase(it);
            return;
        }
}

void CIdleList::RemoveIdler(CIdle* entry)
{
    for (auto it = mEntries.begin(); it != mEntries.end(); ++it)
        if (it->get() == entry) {
            mEntries.erase(it);
            return;
        }
}

void CIdleList::RemoveAll()
{
    while (!mEntries.empty())
        mEntries.pop_front();
}
