// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Foundation/ValueMath.h"

namespace {

// Pins the small value types and helpers that sorted lookups and arithmetic rely on. Part codes
// pack letters into an integer, signatures add a variant where -1 matches any, and positions order
// by their first coordinate and then their second. The cases are mostly tables run through one
// loop, with both argument orders tried for signatures.
constexpr int32_t BTY = MakePartCode('B', 'T', 'Y');
constexpr int32_t LIT = MakePartCode("LIT");

TEST(PartCode, LettersFromTheHighestUsedByte)
{
    EXPECT_EQ(BTY, 0x425459);
    EXPECT_EQ(kNoPart.mCode, 0x2D2D2D);
    EXPECT_EQ(kNoPart.mVariant, -1);
    // Letters above 0x7F must not sign-extend into the upper byte.
    EXPECT_EQ(MakePartCode('\xC0', 'A', 'B'), 0xC04142);
}

TEST(SCircuitPartSignature, OrderAndMatching)
{
    // Ordering and matching are separate relations: {BTY, -1} sorts before {BTY, 7} and still
    // matches it.
    struct Case {
        SCircuitPartSignature a, b;
        bool less, matches;
    } cases[] = {
        {{BTY, 2}, {BTY, 3}, true, false},
        {{BTY, 2}, {LIT, 0}, true, false},
        {{BTY, -1}, {BTY, 0}, true, true},
        {{BTY, -1}, {BTY, 7}, true, true},
        {{BTY, 7}, {LIT, 7}, true, false},
        {{BTY, 7}, {BTY, 8}, true, false},
        {{BTY, 7}, {BTY, 7}, false, true},
        // Codes compare unsigned: a code with the top bit set sorts last.
        {{BTY, 0}, {static_cast<int32_t>(0x80000000u), 0}, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.IsLess(c.b), c.less) << std::hex << c.a.mCode << "/" << c.a.mVariant;
        EXPECT_FALSE(c.b.IsLess(c.a) && c.less);
        EXPECT_EQ(c.a.Matches(c.b), c.matches);
        // Matching must be symmetric, so the wildcard works on either side.
        EXPECT_EQ(c.b.Matches(c.a), c.matches);
    }
}

TEST(CircuitBoardPosition, OrderEqualityAndSwap)
{
    EXPECT_TRUE(CircuitBoardPosition(3, 9) < CircuitBoardPosition(4, 0));
    EXPECT_TRUE(CircuitBoardPosition(4, 0) < CircuitBoardPosition(4, 1));
    EXPECT_TRUE(CircuitBoardPosition(-1, -1) < CircuitBoardPosition(0, 0));
    EXPECT_FALSE(CircuitBoardPosition(4, 1) < CircuitBoardPosition(4, 1));
    EXPECT_EQ(CircuitBoardPosition(), kNoPosition);
    EXPECT_NE(CircuitBoardPosition(1, 2), CircuitBoardPosition(2, 1));

    CircuitBoardPosition p(0x0102, 0x0304);
    // Bytes are swapped within each coordinate; the coordinates do not trade places.
    p.SwapBytes();
    EXPECT_EQ(p, CircuitBoardPosition(0x0201, 0x0403));
    p.Set(5, 6);
    EXPECT_EQ(p, CircuitBoardPosition(5, 6));
}

TEST(ValueMath, ClampAndAbs)
{
    // The arguments are lower bound, value, upper bound. When the bounds cross, the upper one
    // wins: {20, 5, 10} gives 10.
    struct Case {
        int16_t a, b, c, expected;
    } cases[] = {{0, 15, 10, 10}, {15, 0, 10, 10}, {0, -5, 10, 0}, {20, 5, 10, 10}, {0, 5, 10, 5}, {12, 5, 10, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(ClampShort(c.a, c.b, c.c), c.expected) << c.a << "," << c.b << "," << c.c;
        EXPECT_EQ(ClampLong(c.a, c.b, c.c), c.expected);
    }
    EXPECT_EQ(MaxShort(-3, 2), 2);
    EXPECT_EQ(MinShort(-3, 2), -3);
    EXPECT_EQ(AbsInt(-7), 7);
    EXPECT_EQ(AbsInt(INT_MIN), INT_MIN) << "the most negative value comes back unchanged, without overflow";
    EXPECT_EQ(AbsDouble(-0.5), 0.5);
    EXPECT_EQ(AbsDouble(2.0), 2.0);
}

} // namespace
