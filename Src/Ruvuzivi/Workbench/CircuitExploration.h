// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Free building, the lab's normal state: when it becomes active the lab
// gets the real view, a new empty board slid in, the move tool and the
// free-build parts in the bin; when it leaves the stack the board goes.
#include <cstdint>

#include "Visual/Base/EDirector.h"

// The toolbar's clear-all command.
inline constexpr int16_t kCmdClearAll = 1007;
// The bin's list for free building, and its first category.
inline constexpr int16_t kFreeBuildInventory = 100;

class CircuitExploration : public EDirector {
public:
    explicit CircuitExploration(EDirector* owner) : EDirector(owner) {}
    ~CircuitExploration() override;

    void Activate() override;
    void ModuleStarted() override;
    void Refresh() override;
    void Deactivate(int16_t closing) override;
    // 1007 clears the current board; the rest goes up.
    void Command(int16_t code, intptr_t parameter) override;

private:
    // The meter panel takes clicks from now on.
    static void EnableMeters();
};
