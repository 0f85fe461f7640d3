// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/ThickLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/DisplayFaults.h"

namespace {

// A place on the centre line: its coordinates and its pixel's byte offset.
// Offsets are kept as numbers, never as addresses, so that points outside
// the block are never formed into pointers.
struct SCursor {
    // The major axis is the one along which the line is longer, and it moves by exactly one pixel
    // per step; the minor axis moves by one or not at all. Major is x unless SStroke::swapped is
    // set, when it is y.
    int32_t major = 0;
    int32_t minor = 0;
    ptrdiff_t offset = 0;
};

// What the set-up of both rasterisers gives.
struct SStroke {
    // Until FinishStroke has run, the ends are in the caller's order, lie on the centre line and
    // have no usable offset.
    SCursor start;
    SCursor end;
    int32_t majorSpan = 0;
    int32_t minorSpan = 0;
    int32_t step = 1;         // the minor direction as the major one grows
    ptrdiff_t majorStep = 1;  // bytes per major unit
    ptrdiff_t minorStep = 0;  // bytes per minor unit, signed by step
    ptrdiff_t across = 0;     // bytes per minor unit, unsigned
    bool swapped = false;
    float slope = 0.0f;
    // The unswapped local ends (the centre line itself).
    int32_t ax = 0, ay = 0, bx = 0, by = 0;
};

// Steps 1 to 4 of the set-up: local ends, spans, axes and slope.
SStroke BeginStroke(const SPixelBlock& block, CPoint16 origin, CPoint16 a, CPoint16 b)
{
    SStroke s;
    s.ax = a.x - origin.x;
    s.ay = a.y - origin.y;
    s.bx = b.x - origin.x;
    s.by = b.y - origin.y;
    int16_t sx = 1;
    int16_t sy = 1;
    int32_t xSpan = StepSignAndSpan(s.bx, s.ax, &sx);
    int32_t ySpan = StepSignAndSpan(s.by, s.ay, &sy);
    // Equal signs mean that the minor coordinate grows with the major one. From (0, 10) to (5, 2)
    // x rises and y falls, so step is -1. Reversing the line flips both signs, so step stays right
    // when FinishStroke swaps the ends.
    s.step = sx == sy ? 1 : -1;
    ptrdiff_t xStep = 1;
    ptrdiff_t yStep = block.rowBytes;
    int32_t ax = s.ax, ay = s.ay, bx = s.bx, by = s.by;
    // After the swap the minor span is never the larger one, which keeps the slope of a line with
    // length between 0 and 1. The byte steps swap too, so a step along major is then a whole row.
    // Equal spans stay unswapped.
    if (ySpan > xSpan) {
        std::swap(ax, ay);
        std::swap(bx, by);
        std::swap(xSpan, ySpan);
        std::swap(xStep, yStep);
        s.swapped = true;
    }
    s.majorSpan = xSpan;
    s.minorSpan = ySpan;
    s.majorStep = xStep;
    s.across = yStep;
    s.slope = xSpan == 0 ? 1e6f : static_cast<float>(ySpan) / static_cast<float>(xSpan);
    // Kept for FinishStroke, in major / minor terms.
    s.start = SCursor{ax, ay, 0};
    s.end = SCursor{bx, by, 0};
    return s;
}

// Steps 6 to 8: the ends moved to the stroke's near edge, the start at the
// smaller major coordinate, and the pixel offsets.
void FinishStroke(SStroke& s, int32_t width)
{
    // Rasterising then yields the first pixel of each cross-section rather than its middle. Width
    // 3 covers minor -1 to +1 around the centre line, width 4 covers -2 to +1.
    const int32_t half = width / 2;
    s.start.minor -= half;
    s.end.minor -= half;
    s.minorStep = s.across * s.step;
    // TraceCentreLine counts major up from start and down from end, so start must have the smaller
    // one.
    if (s.end.major < s.start.major)
        std::swap(s.start, s.end);
    // Computed last, from the shifted and ordered ends. An offset may lie outside the block; the
    // plotting code tests coordinates before using it.
    for (SCursor* c : {&s.start, &s.end})
        c->offset = static_cast<ptrdiff_t>(c->minor) * s.across + static_cast<ptrdiff_t>(c->major) * s.majorStep;
}

// The symmetric double step: every point of the centre line once, from
// both ends towards the middle. A stroke of no length is its one point.
template <class Plot>
void TraceCentreLine(const SStroke& stroke, Plot&& plot)
{
    SCursor s = stroke.start;
    SCursor t = stroke.end;
    const int32_t d = stroke.majorSpan;
    const int32_t e = stroke.minorSpan;
    const int32_t step = stroke.step;
    const ptrdiff_t majorStep = stroke.majorStep;
    const ptrdiff_t minorStep = stroke.minorStep;
    auto forward = [&](SCursor& c, bool minorToo) {
        ++c.major;
        c.offset += majorStep;
        if (minorToo) {
            c.minor += step;
            c.offset += minorStep;
        }
    };
    auto backward = [&](SCursor& c, bool minorToo) {
        --c.major;
        c.offset -= majorStep;
        if (minorToo) {
            c.minor -= step;
            c.offset -= minorStep;
        }
    };
    auto sideways = [&](SCursor& c, int32_t dir) {
        c.minor += dir * step;
        c.offset += dir * minorStep;
    };

    plot(s);
    // Both ends are the same point here, and a second plot would draw it twice.
    if (d == 0)
        return;
    plot(t);
    // The two ends leave d - 1 points between them. Each pass plots four, two from either side,
    // and up to three are left over: d = 10 gives two passes and one remaining point.
    const int32_t loops = (d - 1) / 4;
    const int32_t remainder = (d - 1) % 4;
    // Negative for slopes below one half. Such lines never need two diagonal steps in a row, and
    // steeper ones never two flat steps, so three patterns are enough for each kind.
    const int32_t s2 = 4 * e - 2 * d;
    const bool shallow = s2 < 0;
    const int32_t c = shallow ? 2 * e : 2 * (e - d);
    const int32_t s1 = 2 * c;
    // D decides the next pair of steps. For d = 10 and e = 3, c is 6, s1 is 12, s2 is -8 and D
    // starts at 2, which is pattern 2. D then becomes -6, pattern 1, and then 6, pattern 3 for the
    // one remaining point, (5, 2).
    int32_t D = shallow ? s1 - d : s1 + d;
    // Patterns: 1 two flat steps, 2 flat then diagonal, 3 diagonal then
    // flat, 4 two diagonal steps.
    auto pattern = [&]() {
        if (shallow)
            return D < 0 ? 1 : (D < c ? 2 : 3);
        return D > 0 ? 4 : (D < c ? 2 : 3);
    };
    for (int32_t i = 0; i < loops; ++i) {
        // Each pattern moves one major unit first, so that is done before the pattern is known;
        // sideways adds the minor part.
        forward(s, false);
        backward(t, false);
        const int p = pattern();
        const bool firstDiagonal = p == 3 || p == 4;
        const bool secondDiagonal = p == 2 || p == 4;
        if (firstDiagonal) {
            sideways(s, 1);
            sideways(t, -1);
        }
        plot(s);
        forward(s, secondDiagonal);
        plot(s);
        plot(t);
        backward(t, secondDiagonal);
        plot(t);
        // The correction matches the pair just drawn: s1 after two equal steps, s2 after a mixed
        // pair.
        D += (p == 1 || p == 4) ? s1 : s2;
    }
    if (remainder <= 0)
        return;
    const int p = pattern();
    forward(s, p == 3 || p == 4);
    plot(s);
    if (remainder > 1) {
        forward(s, p == 2 || p == 4);
        plot(s);
    }
    if (remainder > 2) {
        // The end side has its own rule for a tie on steep lines. With d = 4 and e = 2, D and c
        // are both -4: the start side plots minor 1 and 1, and the end side stays at 2.
        bool minorToo = p == 4 || (p == 3 && (shallow || D > c));
        backward(t, minorToo);
        plot(t);
    }
}

// The clip rectangle cut to the block; a clip reaching outside it is the
// caller's mistake.
CRect16 ClipToBlock(const SPixelBlock& block, const CRect16& clip, const char* operation)
{
    const SPixelRect wanted(clip);
    const SPixelRect cut = wanted.Clipped(BlockBounds(block));
    // An empty clip simply draws nothing and is not reported.
    if (!wanted.IsEmpty() && !wanted.Inside(BlockBounds(block)))
        display::ReportCallerFault(operation);
    return CRect16(cut.left, cut.top, cut.right, cut.bottom);
}

bool InClosed(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }
bool InHalfOpen(int32_t v, int32_t low, int32_t high) { return v >= low && v < high; }

} // namespace

int16_t AbsShort(int16_t value)
{
    // 32768 does not fit in 16 bits, so the lowest value gives 32767.
    if (value == INT16_MIN)
        return INT16_MAX;
    return static_cast<int16_t>(value < 0 ? -value : value);
}

// The sign is that of a - b, with equal values counting as positive: 3 and 8 give a span of 5 and
// a sign of -1. BeginStroke relies on the sign never being 0.
int32_t StepSignAndSpan(int32_t a, int32_t b, int16_t* sign)
{
    if (sign)
        *sign = a < b ? -1 : 1;
    return a < b ? b - a : a - b;
}

// The width is measured along the minor axis, so a line looks thinner the nearer it is to a
// diagonal. At slope 1 four pixels are about 2.8 across the line, close to the 3 of a flat one.
// The first argument has no effect.
int16_t ThickLineWidthCode(int16_t, float slope) { return slope < 0.7f ? 3 : 4; }

void FillShadeTableBright(int16_t n, int16_t* table, int16_t value)
{
    n = std::clamp<int16_t>(n, 0, kBrushColourEntries);
    // The first and last three entries get the value, the middle gets 0; with n of 6 or less there
    // is no middle.
    for (int16_t i = 0; i < n; ++i)
        table[i] = (i < 3 || i >= n - 3) ? value : 0;
}

void FillShadeTableDim(int16_t n, int16_t* table)
{
    n = std::clamp<int16_t>(n, 0, kBrushColourEntries);
    // For n = 6 the table reads 25, 25, 10, 10, 25, 25.
    for (int16_t i = 0; i < n; ++i)
        table[i] = (i < 2 || i >= n - 2) ? 25 : 10;
}

void DrawCrossSection(ThickLineShadeProc shade, const SPixelBlock& block, int32_t major, int32_t minor, int32_t across,
                      ptrdiff_t offset, const SThickLineValues& line, int16_t count, int16_t* shades, uint8_t base,
                      int16_t swapped, const CRect16& clip, const CRect16& drawing)
{
    const int32_t x0 = swapped ? minor : major;
    const int32_t y0 = swapped ? major : minor;
    // Only the first pixel is tested here, so a section starting outside the clip is dropped
    // whole, before shade is called. Each pixel is tested again below against the tighter drawing
    // rectangle.
    if (!InClosed(x0, clip.left, clip.right) || !InClosed(y0, clip.top, clip.bottom))
        return;
    count = std::clamp<int16_t>(count, 0, kShadeTableEntries);
    shade(static_cast<int16_t>(major), static_cast<int16_t>(minor), line.xA, line.yA, line.dy, line.minusDx,
          line.lineConstant, line.lengthSquared, count, shades, swapped);
    // The offset moves on for skipped pixels too, which keeps it in step with x and y.
    for (int16_t i = 0; i < count; ++i, offset += across) {
        const int32_t x = swapped ? minor + i : major;
        const int32_t y = swapped ? major : minor + i;
        // `drawing` lies inside the block, so the offset is inside too.
        if (InHalfOpen(x, drawing.left, drawing.right) && InHalfOpen(y, drawing.top, drawing.bottom))
            block.bits[offset] = static_cast<uint8_t>(base + shades[i]);
    }
}

void FillBrushSquare(int32_t minorStep, int32_t majorStep, const SPixelBlock& block, ptrdiff_t offset, int16_t width,
                     const int16_t* colours, int32_t major, int32_t minor, int16_t, int16_t, const CRect16& clip,
                     int16_t swapped)
{
    if (!block.IsValid() || !colours)
        return;
    const uint8_t colour = static_cast<uint8_t>(colours[0]);
    // The square grows towards larger coordinates on both axes, as the x and y tests assume. The
    // minor step is negative when the line falls, so its sign must be dropped for address and
    // coordinates to agree.
    const ptrdiff_t alongMajor = majorStep < 0 ? -majorStep : majorStep;
    const ptrdiff_t alongMinor = minorStep < 0 ? -minorStep : minorStep;
    for (int32_t i = 0; i < width; ++i) {
        for (int32_t j = 0; j < width; ++j) {
            const int32_t x = swapped ? minor + j : major + i;
            const int32_t y = swapped ? major + i : minor + j;
            if (InHalfOpen(x, clip.left, clip.right) && InHalfOpen(y, clip.top, clip.bottom) && block.Contains(x, y))
                block.bits[offset + i * alongMajor + j * alongMinor] = colour;
        }
    }
}

namespace pixelops {

int16_t StrokeShaded(const SPixelBlock& block, ThickLineShadeProc shade, ThickLineWidthProc widthOf, CPoint16 origin,
                     CPoint16 a, CPoint16 b, int16_t ramp, const CRect16& clip)
{
    if (!block.IsValid() || !widthOf)
        return 0;
    SStroke stroke = BeginStroke(block, origin, a, b);
    // Limited to the size of the shades array that the cross-sections fill.
    const int16_t width = std::clamp<int16_t>(widthOf(4, stroke.slope), 0, kShadeTableEntries);
    // The width is still returned without a shade function, so a caller can ask for it without
    // drawing.
    if (!shade || width == 0)
        return width;
    FinishStroke(stroke, width);

    // The clip in sprite coordinates, and the part of it that is drawn.
    const SPixelRect local(clip.left - origin.x, clip.top - origin.y, clip.right - origin.x, clip.bottom - origin.y);
    // Sections are tested against the full clip, but pixels are written only inside this smaller
    // rectangle.
    const SPixelRect inset(local.left + kCrossSectionInset.x, local.top + kCrossSectionInset.y,
                           local.right - kCrossSectionInset.x, local.bottom - kCrossSectionInset.y);
    const SPixelRect drawn = inset.Clipped(BlockBounds(block));
    if (!inset.IsEmpty() && !inset.Inside(BlockBounds(block)))
        display::ReportCallerFault("DrawThickLineShaded");
    if (drawn.IsEmpty())
        return width;
    // Clip less origin may leave the 16-bit range, and a plain cast would wrap to the other side.
    // A right edge of 32767 with an origin of -10 becomes 32777 and is held at 32767.
    auto narrow = [](int32_t v) { return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); };
    const CRect16 clipRect(narrow(local.left), narrow(local.top), narrow(local.right), narrow(local.bottom));
    const CRect16 drawing(drawn.left, drawn.top, drawn.right, drawn.bottom);

    SThickLineValues line;
    const int64_t dx = stroke.bx - stroke.ax;
    const int64_t dy = stroke.by - stroke.ay;
    line.xA = static_cast<int16_t>(stroke.ax);
    line.yA = static_cast<int16_t>(stroke.ay);
    line.dy = static_cast<int16_t>(dy);
    line.minusDx = static_cast<int16_t>(-dx);
    // Makes dy * x + minusDx * y + lineConstant zero on the line. From (2, 1) to (6, 4) the
    // constant is 4 * 1 - 3 * 2 = -2, and at (6, 4) the sum is 18 - 16 - 2 = 0. Away from the
    // line, the sum divided by the square root of lengthSquared is the signed distance.
    line.lineConstant = static_cast<int32_t>(dx * stroke.ay - dy * stroke.ax);
    line.lengthSquared = static_cast<int32_t>(dx * dx + dy * dy);

    // Ramp 2 gives base 38, to which each shade is added.
    const uint8_t base = static_cast<uint8_t>(ramp * 6 + 26);
    int16_t shades[kShadeTableEntries] = {};
    const int16_t swapped = stroke.swapped ? 1 : 0;
    const int32_t across = static_cast<int32_t>(stroke.across);
    // Each major coordinate comes up once and a section is one pixel thick along it, so no pixel
    // is written twice.
    TraceCentreLine(stroke, [&](const SCursor& c) {
        DrawCrossSection(shade, block, c.major, c.minor, across, c.offset, line, width, shades, base, swapped, clipRect,
                         drawing);
    });
    return width;
}

void StrokeBrush(const SPixelBlock& block, ThickLineBrushProc brush, CPoint16 a, CPoint16 b, CPoint16 origin,
                 int16_t colour, int16_t width, int16_t style, const CRect16& clip)
{
    if (!block.IsValid() || !brush)
        return;
    SStroke stroke = BeginStroke(block, origin, a, b);
    int16_t colours[kBrushColourEntries] = {};
    int16_t dashA = 0;
    int16_t dashB = 0;
    // Styles 1 and 2 keep the caller's width, while 3 and 7 replace it by one taken from the
    // slope. Other styles reach the brush with a colour table of zeros.
    switch (style) {
    case 1:
        colours[0] = colour;
        break;
    case 2:
        colours[0] = colour;
        // Turns a length of 15 along the line into major steps: 15 for a flat line, 10 at slope 1,
        // where dashB becomes 4.
        dashA = static_cast<int16_t>(15.0 / std::sqrt(static_cast<double>(stroke.slope) * stroke.slope + 1.0));
        dashB = static_cast<int16_t>(dashA * 0.4);
        break;
    case 3:
        width = ThickLineWidthCode(3, stroke.slope);
        std::fill(std::begin(colours), std::end(colours), colour);
        break;
    case 7:
        width = ThickLineWidthCode(7, stroke.slope);
        FillShadeTableDim(kBrushColourEntries, colours);
        break;
    default:
        break;
    }
    // The width also bounds the colour table, and it must be final before FinishStroke shifts the
    // ends by half of it.
    width = std::clamp<int16_t>(width, 0, kBrushColourEntries);
    if (width == 0)
        return;
    FinishStroke(stroke, width);
    const CRect16 cut = ClipToBlock(block, clip, "DrawThickLineBrush");
    if (cut.IsEmpty())
        return;
    const int16_t swapped = stroke.swapped ? 1 : 0;
    const int32_t minorStep = static_cast<int32_t>(stroke.minorStep);
    const int32_t majorStep = static_cast<int32_t>(stroke.majorStep);
    TraceCentreLine(stroke, [&](const SCursor& c) {
        // The brush runs once per centre-line point, from both ends inwards, so squares wider than
        // one pixel overlap and a brush must not count on being called in line order.
        brush(minorStep, majorStep, block, c.offset, width, colours, c.major, c.minor, dashB, dashA, cut, swapped);
    });
}

} // namespace pixelops

int16_t DrawThickLineShaded(ThickLineShadeProc shade, ThickLineWidthProc widthOf, CPoint16 origin, CPoint16 a,
                            CPoint16 b, int16_t sprite, int16_t ramp, int16_t* width, const CRect16& clip)
{
    CSpriteBits bits(sprite);
    // An invalid block gives 0, and that value also goes to the optional width output.
    const int16_t used = pixelops::StrokeShaded(bits.Block(), shade, widthOf, origin, a, b, ramp, clip);
    if (width)
        *width = used;
    return used;
}

void DrawThickLineBrush(ThickLineBrushProc brush, CPoint16 a, CPoint16 b, CPoint16 origin, int16_t sprite,
                        int16_t colour, int16_t width, int16_t style, const CRect16& clip)
{
    CSpriteBits bits(sprite);
    pixelops::StrokeBrush(bits.Block(), brush, a, b, origin, colour, width, style, clip);
}
