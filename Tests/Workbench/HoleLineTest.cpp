// SPDX-License-Identifier: GPL-3.0-or-later
// The straight-line hole walk that wires lay themselves along.
#include <gtest/gtest.h>

#include <vector>

#include "Ruvuzivi/Workbench/CircuitBoard.h"

namespace {

using Holes = std::vector<CircuitBoardPosition>;

// Each case is walked from both ends, so expected runs from the first hole to the second with both
// ends included.
struct LineCase {
    const char* name;
    CircuitBoardPosition from;
    CircuitBoardPosition to;
    Holes expected;
};

Holes Reversed(Holes holes) { return Holes(holes.rbegin(), holes.rend()); }

TEST(LabBoardHoles, ListHolesOnLine)
{
    // A hole is listed when the line passes exactly through it. From {0, 0} to {2, 4} the smallest
    // whole step is {1, 2}, which gives one hole between; {0, 0} to {2, 3} has no smaller whole
    // step, so just the ends remain.
    const LineCase cases[] = {
        {"one hole", {2, 3}, {2, 3}, {{2, 3}}},
        {"slope one half", {0, 0}, {2, 4}, {{0, 0}, {1, 2}, {2, 4}}},
        {"horizontal", {4, 1}, {4, 5}, {{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}},
        {"vertical", {1, 7}, {4, 7}, {{1, 7}, {2, 7}, {3, 7}, {4, 7}}},
        {"45 degrees", {1, 1}, {4, 4}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {"45 degrees up", {5, 0}, {2, 3}, {{5, 0}, {4, 1}, {3, 2}, {2, 3}}},
        {"steep slope two", {0, 0}, {4, 2}, {{0, 0}, {2, 1}, {4, 2}}},
        {"no hole between", {0, 0}, {2, 3}, {{0, 0}, {2, 3}}},
    };
    for (const LineCase& c : cases) {
        // Starts with a stray hole to prove that the walk replaces the list instead of adding to
        // it.
        Holes out{{9, 9}};
        CircuitBoard::ListHolesOnLine(c.from, c.to, out);
        EXPECT_EQ(out, c.expected) << c.name;
        // Walked the other way the same holes come in the other order.
        CircuitBoard::ListHolesOnLine(c.to, c.from, out);
        EXPECT_EQ(out, Reversed(c.expected)) << c.name << " reversed";
    }
}

} // namespace
