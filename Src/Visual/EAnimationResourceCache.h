// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>
#include <vector>

// The per-module cache that lets items share identical held images.
class EAnimationResourceCache {
public:
    struct Entry {
        int16_t id;
        int16_t references;
        int16_t notShareable;
    };
    // Returns the id to show (a shared twin's when one matches).
    int16_t Acquire(int16_t id, int16_t share);
    // The references left (0 when the entry went), -1 without an entry.
    int16_t Release(int16_t id);
    const Entry* Find(int16_t id) const;

private:
    std::vector<Entry> mEntries;
};
