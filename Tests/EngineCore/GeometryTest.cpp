// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"

namespace {

// Checks the 16-bit point and rectangle types against literal expected values. Rectangles are
// half-open: left and top belong to them, right and bottom do not, so equal left and right edges
// make one empty. Arithmetic wraps at 16 bits and may leave edges reversed until Normalize swaps
// them, while an intersection that comes out reversed is reset to zeros. A true selector means x
// in Coord and Extent, and the right and bottom corner in Corner.
TEST(CPoint16, ArithmeticWrapsAndOrdersArePartial)
{
    CPoint16 p(32767, -32768);
    p += CPoint16(1, -1);
    EXPECT_EQ(p, CPoint16(-32768, 32767));
    EXPECT_EQ(CPoint16(3, 4) - CPoint16(5, 1), CPoint16(-2, 3));

    EXPECT_TRUE(CPoint16(0, 0) < CPoint16(1, 1));
    EXPECT_FALSE(CPoint16(0, 1) < CPoint16(1, 1));
    EXPECT_TRUE(CPoint16(0, 1) <= CPoint16(1, 1));
    // Neither below nor at-or-above: the order is partial.
    EXPECT_FALSE(CPoint16(0, 5) < CPoint16(5, 0));
    // This needs 0 >= 5 on x and fails, so !(a < b) cannot be rewritten as a >= b.
    EXPECT_FALSE(CPoint16(0, 5) >= CPoint16(5, 0));
    EXPECT_TRUE(CPoint16(2, 2) > CPoint16(1, 1));

    CPoint16 q(7, 8);
    q.Coord(true) = 1;
    q.Coord(false) = 2;
    EXPECT_EQ(q, CPoint16(1, 2));
    // As 16 bits -2 is 0xFFFE; its sign must not spread into the upper half, where y = 3 sits.
    EXPECT_EQ(CPoint16(-2, 3).AsWord(), 0x0003FFFEu) << "x in the low half";
    EXPECT_EQ(CPoint16::FromWord(0x0003FFFEu), CPoint16(-2, 3));

    int16_t shorts[2] = {11, -12};
    q.SetFromShorts(shorts);
    EXPECT_EQ(q, CPoint16(11, -12));
    EXPECT_EQ(std::string(CPoint16(3, -4).Dump()), "CPoint(3, -4)");
}

TEST(CRect16, ContainsIntersectsAndEmptiness)
{
    const CRect16 r(10, 10, 20, 20);
    EXPECT_TRUE(r.Contains(CPoint16(10, 10)));
    EXPECT_TRUE(r.Contains(CPoint16(19, 19)));
    EXPECT_FALSE(r.Contains(CPoint16(20, 10)));
    EXPECT_FALSE(r.Contains(CPoint16(10, 20)));
    // Containment of a rectangle compares edges, so r contains itself although its right and
    // bottom edges hold no contained point.
    EXPECT_TRUE(r.Contains(CRect16(10, 10, 20, 20)));
    EXPECT_FALSE(r.Contains(CRect16(9, 10, 20, 20)));

    CRect16 def;
    EXPECT_EQ(def, CRect16(0, 0, 0, 0));
    EXPECT_TRUE(def.IsEmpty());
    EXPECT_FALSE(kScreenRect.IsEmpty());
    EXPECT_EQ(kScreenRect.Size(), CPoint16(640, 480));
    EXPECT_EQ(kScreenRect.Extent(true), 640);
    EXPECT_EQ(kScreenRect.Extent(false), 480);
}

TEST(CRect16, IntersectionAndUnionTable)
{
    struct Case {
        CRect16 a, b, intersection, unite;
        bool intersects;
    } cases[] = {
        // Touching: a zero-width intersection is kept, not reset.
        {{0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, false},
        // Apart: reversed edges reset to all zeros.
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {0, 0, 0, 0}, {0, 0, 30, 30}, false},
        // Empty operands are not skipped by the union.
        {{0, 0, 0, 0}, {5, 5, 10, 10}, {5, 5, 0, 0}, {0, 0, 10, 10}, false},
        {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}, true},
    };
    for (const Case& c : cases) {
        CRect16 i = c.a & c.b;
        // The third row lists raw edges, the larger left and top with the smaller right and
        // bottom. That gives left 5 and right 0, which is reversed, so zeros are expected instead.
        if (c.intersection.right < c.intersection.left || c.intersection.bottom < c.intersection.top)
            EXPECT_EQ(i, CRect16(0, 0, 0, 0)) << c.a.Dump();
        else
            EXPECT_EQ(i, c.intersection) << c.a.Dump() << " & " << c.b.Dump() << " = " << i.Dump();
        EXPECT_EQ(c.a | c.b, c.unite);
        EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
        EXPECT_EQ(c.b.Intersects(c.a), c.intersects);
    }
    EXPECT_TRUE((CRect16(0, 0, 10, 10) & CRect16(10, 0, 20, 10)).IsEmpty());
}

TEST(CRect16, MovesInsetNormalizeAndCorners)
{
    CRect16 r(0, 0, 10, 10);
    // Left and top move in by adding, right and bottom by subtracting: 10 - 2 = 8 and 10 - 3 = 7.
    r.Inset(CPoint16(2, 3));
    EXPECT_EQ(r, CRect16(2, 3, 8, 7));
    r.Inset(CPoint16(-2, -3));
    EXPECT_EQ(r, CRect16(0, 0, 10, 10));

    CRect16 n(10, 20, 0, 5);
    EXPECT_FALSE(n.IsNormal());
    n.Normalize();
    EXPECT_EQ(n, CRect16(0, 5, 10, 20));
    EXPECT_TRUE(n.IsNormal());

    EXPECT_EQ(CRect16(1, 2, 3, 4) + CPoint16(10, 20), CRect16(11, 22, 13, 24));
    // Subtracting a rectangle works edge by edge; it does not cut one area out of the other.
    EXPECT_EQ(CRect16(1, 2, 3, 4) - CRect16(1, 1, 1, 1), CRect16(0, 1, 2, 3));
    CRect16 w(0, 0, 32767, 1);
    // The right edge goes from 32767 to -32768 and ends up below left = 1, so a move can leave a
    // rectangle reversed.
    w += CPoint16(1, 0);
    EXPECT_EQ(w.right, -32768) << "16-bit arithmetic wraps";

    CRect16 c(1, 2, 3, 4);
    EXPECT_EQ(c.Corner(false), CPoint16(1, 2));
    EXPECT_EQ(c.Corner(true), CPoint16(3, 4));
    c.Corner(true) = CPoint16(30, 40);
    EXPECT_EQ(c, CRect16(1, 2, 30, 40));
    EXPECT_EQ(CRect16(CPoint16(1, 2), CPoint16(3, 4)), CRect16(1, 2, 3, 4));

    EXPECT_EQ(std::string(CRect16(1, -2, 3, 4).Dump()), "CRect(1, -2, 3, 4)");
    EXPECT_EQ(kNullRect, CRect16(-1, -1, -1, -1));
    EXPECT_EQ(kNullPoint, CPoint16(-1, -1));
    EXPECT_EQ(kOffScreenPoint, CPoint16(-10000, -10000));
}

} // namespace
