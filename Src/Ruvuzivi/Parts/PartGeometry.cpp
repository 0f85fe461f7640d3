// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/PartGeometry.h"

// Maps points and rectangles into a picture turned by quarter steps; the frame is the turned one,
// so at 90 in a frame 50 wide, point (10, 20) lands on (30, 10).
CPoint16 RotatePoint(CPoint16 point, int16_t angle, const CRect16& frame)
{
    const int w = frame.Width();
    const int h = frame.Height();
    switch (angle) {
    case 90: return CPoint16(w - point.y, int{point.x});
    case 180: return CPoint16(w - point.x, h - point.y);
    case 270: return CPoint16(int{point.y}, h - point.x);
    default: return point;
    }
}

// Edges change roles so that left stays below right: at 90 the old bottom gives the new left.
CRect16 RotateRect(const CRect16& rect, int16_t angle, const CRect16& frame)
{
    const int w = frame.Width();
    const int h = frame.Height();
    switch (angle) {
    case 90: return CRect16(w - rect.bottom, int{rect.left}, w - rect.top, int{rect.right});
    case 180: return CRect16(w - rect.right, h - rect.bottom, w - rect.left, h - rect.top);
    case 270: return CRect16(int{rect.top}, h - rect.right, int{rect.bottom}, h - rect.left);
    default: return rect;
    }
}

bool NormaliseQuarterTurn(int32_t angle, int16_t* normalised)
{
    // For -450 the remainder -90 becomes 270; for 90, the last % brings 450 back to 90.
    if (angle % 90 != 0)
        return false;
    // C++'s % keeps the sign of the dividend: -450 % 360 is -90.
    *normalised = static_cast<int16_t>(((angle % 360) + 360) % 360);
    return true;
}
