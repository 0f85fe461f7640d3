// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The visitor every walk takes: a walk calls Visit once per element until the
// visitor stops itself. Derived visitors carry their own target or result.
// A visitor serves one walk: nothing clears the stop flag again.
#include <cstdint>

template <typename T>
class EIterator {
public:
    EIterator() = default;
    virtual ~EIterator() = default;

    virtual void Visit(T item) = 0;

    // The walk that is calling the visitor returns after the current visit.
    void Stop() { mStop = 1; }
    int16_t IsStopped() const { return mStop; }

private:
    int16_t mStop = 0;
};
