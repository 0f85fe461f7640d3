// Dragging: how a dragged picture is kept inside its bounds.
#include <gtest/gtest.h>

#include "Visual/EDragIdler.h"

namespace {

TEST(DragBounds, TheFrameOrElseTheOpaqueBoxStaysInside)
{
    const CRect16 bounds(100, 100, 300, 300);
    // A 40 x 40 picture whose opaque pixels are the middle 20 x 20: its
    // transparent rim may leave the bounds, its opaque pixels may not.
    const CPoint16 at(150, 150);
    const CRect16 frame(150, 150, 190, 190), opaque(160, 160, 180, 180);
    const struct {
        CPoint16 target;
        CPoint16 expected;
    } cases[] = {
        {{170, 160}, {170, 160}}, // inside: as asked
        {{100, 150}, {100, 150}}, // the frame on the left edge
        {{90, 150}, {90, 150}},   // the frame out, the opaque box on the edge
        {{80, 150}, {90, 150}},   // further: the opaque box stops at the edge
        {{150, 290}, {150, 270}}, // past the bottom: the opaque box's bottom on it
        {{270, 50}, {270, 90}},   // past the top only: the top holds it
        {{300, 50}, {270, 90}},   // past the top and the right: both hold it
    };
    for (const auto& c : cases)
        EXPECT_EQ(EDragIdler::KeepInside(c.target, at, frame, opaque, bounds), c.expected)
            << c.target.x << "," << c.target.y;

    // Bounds narrower than the frame: the opaque box is kept inside instead.
    const CRect16 narrow(155, 0, 185, 480);
    EXPECT_EQ(EDragIdler::KeepInside(CPoint16(140, 150), at, frame, opaque, narrow), CPoint16(145, 150));
    EXPECT_EQ(EDragIdler::KeepInside(CPoint16(150, 150), at, frame, opaque, narrow), CPoint16(150, 150));
}

} // namespace
