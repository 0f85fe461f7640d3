// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWire.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CSpriteBits.h"
#include "Engine/Display/ThickLine.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace {

// The drawing tables; type 0 is the lab's red wire (logical colour 16, the
// first shade ramp), variant 0 its width.
constexpr int16_t kColourByType[] = {16};
constexpr int16_t kWidthByVariant[] = {5};
// Schematic wires are drawn in the ink colour.
constexpr int16_t kSchematicColour = 15;
// The first palette entry of the wire ramps, and their length.
constexpr int16_t kFirstRampIndex = 26;
// Shades run from 0 to 5: StrokeShade clamps to this range and DrawWireStroke divides by the
// length to find a ramp's number.
constexpr int16_t kShadesPerRamp = 6;
// The brush style of a plain square.
constexpr int16_t kPlainBrush = 1;
// The pixels at each end that belong to the hole.
constexpr int32_t kEndMargin = 4;

// The width the stroke callbacks read; the one wire being drawn sets it.
int16_t gStrokeWidth = 5;

int16_t StrokeWidth(int16_t, float) { return gStrokeWidth; }

// Pixels near the centre line get the low shades, the edges the high ones:
// 6 x the squared distance / 8, from the line equation (a, b, c) with the
// squared length n, or from the first end for a line of no length. The
// products pass 32 bits on a wide picture: 64-bit throughout.
void StrokeShade(int16_t major, int16_t minor, int16_t xA, int16_t yA, int16_t a, int16_t b, int32_t c, int32_t n,
                 int16_t count, int16_t* shades, int16_t swapped)
{
    for (int16_t i = 0; i < count; ++i) {
        int64_t x = major;
        int64_t y = static_cast<int64_t>(minor) + i;
        // The line equation is written in x and y, so when the stroke runs along y the two
        // coordinates are put back in their places first.
        if (swapped)
            std::swap(x, y);
        int64_t shade = 0;
        if (n > 0) {
            const int64_t d = int64_t{a} * x + int64_t{b} * y + c;
            // Since d * d / n is the squared distance from the line, a pixel 2 away gets 6 * 4 / 8
            // = 3, and one 3 away gets 6, which the clamp below brings down to 5.
            shade = 6 * d * d / (8 * int64_t{n});
        } else {
            const int64_t ex = x - xA;
            const int64_t ey = y - yA;
            shade = 6 * (ex * ex + ey * ey) / 8;
        }
        shades[i] = static_cast<int16_t>(std::clamp<int64_t>(shade, 0, kShadesPerRamp - 1));
    }
}

CRect16 Spanned(CPoint16 a, CPoint16 b)
{
    return CRect16(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

CRect16 Grown(CRect16 r, int16_t by)
{
    r.Inset(CPoint16(static_cast<int16_t>(-by), static_cast<int16_t>(-by)));
    return r;
}

bool Meets(const CRect16& a, const CRect16& b)
{
    // Strict comparisons: rectangles that only share an edge do not meet.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

CRect16 PictureRect(int16_t picture)
{
    CRect16 r;
    GetBitmapRect(&r, picture);
    return r;
}

// Near along one axis: the major coordinate p within the wire's span less
// the end margins, and the minor one within the stroke (a above, b below
// the line) plus the tolerance.
bool NearAlong(int32_t p, int32_t q, int32_t p1, int32_t q1, int32_t p2, int32_t q2, int32_t a, int32_t b,
               int32_t tolerance)
{
    // With ends at 10 and 50 only 14 to 46 counts, and a wire spanning fewer than 8 pixels along
    // this axis is never near.
    if (p < std::min(p1, p2) + kEndMargin || p > std::max(p1, p2) - kEndMargin)
        return false;
    const int32_t span = std::abs(p2 - p1);
    if (span == 0)
        return false;
    // Multiplied before dividing so that the slope is not lost to integer division. From (0, 0) to
    // (40, -20), p = 30 gives 20 * 30 / 40 = 15, made -15 below because q falls. Only q needs a
    // sign, since p already lies between the ends.
    int32_t along = std::abs(q2 - q1) * std::abs(p - p1) / span;
    if (q2 < q1)
        along = -along;
    const int32_t onLine = q1 + along;
    return onLine - (a + tolerance) < q && q <= onLine + b + tolerance;
}

} // namespace

// Walks one hole at a time along the longer axis and lets e gather the shorter axis's share,
// stepping that axis whenever e reaches the longer distance. Over the whole walk e gathers major *
// minor, a multiple of major, so it ends at 0 and the last hole listed is `to`. Equal ends give a
// single hole, which is then both front and back of the list.
std::vector<CircuitBoardPosition> ListWireHoles(CircuitBoardPosition from, CircuitBoardPosition to)
{
    std::vector<CircuitBoardPosition> holes{from};
    const int32_t dr = std::abs(to.mRow - from.mRow);
    const int32_t dc = std::abs(to.mColumn - from.mColumn);
    const int32_t sr = to.mRow < from.mRow ? -1 : 1;
    const int32_t sc = to.mColumn < from.mColumn ? -1 : 1;
    int32_t r = from.mRow;
    int32_t c = from.mColumn;
    int32_t e = 0;
    const bool alongColumns = dr < dc;
    const int32_t major = alongColumns ? dc : dr;
    const int32_t minor = alongColumns ? dr : dc;
    for (int32_t i = 0; i < major; ++i) {
        (alongColumns ? c : r) += alongColumns ? sc : sr;
        e += minor;
        if (e >= major) {
            (alongColumns ? r : c) += alongColumns ? sr : sc;
            e -= major;
        }
        // A remainder of 0 means the line goes exactly through this hole. From row 0, column 0 to
        // row 2, column 4, e is 2, 0, 2, 0 after the steps, so (1, 2) and (2, 4) are added and
        // columns 1 and 3 are passed over.
        if (e == 0)
            holes.emplace_back(static_cast<int16_t>(r), static_cast<int16_t>(c));
    }
    return holes;
}

int32_t BallStepPeriod(double current)
{
    const double i = std::fabs(current);
    if (i >= 10)
        return 1;
    if (i <= 0.1)
        return 50;
    const double step = (10 - 0.1) / 49;
    // Rounded to the nearest of the 49 steps of about 0.202 A: 5 A is 24.25 steps above 0.1 A, so
    // the period is 50 - 24 = 26.
    return 50 - static_cast<int32_t>(std::floor((i - 0.1) / step + 0.5));
}

int16_t WireColourOf(int16_t type)
{
    return type >= 0 && type < int16_t(std::size(kColourByType)) ? kColourByType[type] : kColourByType[0];
}

int16_t WireWidthOf(int16_t variant)
{
    return variant >= 0 && variant < int16_t(std::size(kWidthByVariant)) ? kWidthByVariant[variant]
                                                                          : kWidthByVariant[0];
}

void DrawWireStroke(int16_t picture, CPoint16 from, CPoint16 to, int16_t type, int16_t variant, int16_t schematic,
                    const CRect16& clip)
{
    const CRect16 whole = PictureRect(picture);
    const int16_t width = WireWidthOf(variant);
    if (schematic) {
        // The schematic line is one flat colour, so neither a ramp nor gStrokeWidth is involved.
        DrawThickLineBrush(&FillBrushSquare, from, to, CPoint16(0, 0), picture, ColorToPaletteIndex(kSchematicColour),
                           width, kPlainBrush, clip & whole);
        return;
    }
    // The shaded stroke keeps its cross-sections clear of its clip's edges;
    // a clip reaching past the picture by that much still draws within it.
    const int16_t ramp =
        static_cast<int16_t>((ColorToPaletteIndex(WireColourOf(type)) - kFirstRampIndex) / kShadesPerRamp);
    // Must be set before the stroke is drawn, because StrokeWidth takes the width from here and
    // not from its arguments.
    gStrokeWidth = width;
    int16_t used = 0;
    DrawThickLineShaded(&StrokeShade, &StrokeWidth, CPoint16(0, 0), from, to, picture, ramp, &used,
                        clip & Grown(whole, kCrossSectionInset.x));
}

CircuitWire::CircuitWire(CircuitWireLayout* layout, CircuitBoardPosition first, CircuitBoardPosition second,
                         const uint8_t* resistorRecord, int16_t type, int16_t variant)
    : mLayout(layout), mType(type), mVariant(variant), mResistor(resistorRecord),
      mPath(ListWireHoles(first, second))
{
    CircuitBoardPort* board = layout->GetBoard();
    const CPoint16 p1 = board->HoleToPoint(first);
    const CPoint16 p2 = board->HoleToPoint(second);
    const CRect16 spanned = Spanned(p1, p2);
    // Connector positions are relative to the top-left corner of the wire's rectangle, the same
    // corner GetPartPosition reports.
    const CPoint16 corner(spanned.left, spanned.top);
    CreateConnector(1, 1, p1 - corner)->SetPendingHole(first);
    CreateConnector(2, 2, p2 - corner)->SetPendingHole(second);
    SetPendingBoard(board);

    // From here on the rectangle and both ends are kept relative to the wire layer, which is also
    // how the drawing and IsNear take them; the resistance below still uses the points as the
    // board gave them.
    const CPoint16 origin = layout->GetLayerOrigin();
    mRect = spanned - origin;
    mFirstEnd = p1 - origin;
    mSecondEnd = p2 - origin;

    const double dx = double(p2.x) - p1.x;
    const double dy = double(p2.y) - p1.y;
    // The record's value is the resistance per pixel of straight length: ends 30 pixels apart
    // across and 40 down give 50 times that value.
    mResistor.SetResistance(DecodePartValue(resistorRecord) * std::sqrt(dx * dx + dy * dy));
    // Comes last, once the connectors have their holes, the board is set and the resistor has its
    // value.
    SetOnBoard(1);
}

CircuitWire::~CircuitWire() { SetOnBoard(0); }

void CircuitWire::Attach(CircuitBoardPort* board)
{
    // A board without an analyzer leaves the resistor unattached.
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mResistor.AttachToAnalyzer(analyzer);
}

void CircuitWire::Detach() { mResistor.DetachFromAnalyzer(); }

CPoint16 CircuitWire::GetPartPosition() { return mLayout->GetLayerOrigin() + CPoint16(mRect.left, mRect.top); }

void CircuitWire::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The wire has only terminals 1 and 2, which are also the resistor's own numbers; a call for
    // another terminal is ignored.
    if (terminal == 1 || terminal == 2)
        mResistor.ConnectTerminal(node, terminal);
}

void CircuitWire::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1 || terminal == 2)
        mResistor.DisconnectTerminal(node);
}

void CircuitWire::Write(DataWriter* writer) const
{
    const CircuitBoardPosition first = FirstHole();
    const CircuitBoardPosition second = SecondHole();
    // Seven 16-bit values make up the 14 bytes of kWireRecordSize, so a value added here needs
    // that constant changed too, and the order is part of the saved format.
    for (int16_t value : {mType, mVariant, first.mRow, first.mColumn, second.mRow, second.mColumn,
                          static_cast<int16_t>(GetSelectState())})
        writer->WriteValue(value);
}

void CircuitWire::GetEnds(CircuitBoardPosition* first, CircuitBoardPosition* second) const
{
    *first = FirstHole();
    *second = SecondHole();
}

bool CircuitWire::PassesThrough(CircuitBoardPosition hole) const
{
    // The size test comes first because a path of a single hole has no valid range between begin()
    // + 1 and end() - 1.
    return mPath.size() > 2 && std::find(mPath.begin() + 1, mPath.end() - 1, hole) != mPath.end() - 1;
}

bool CircuitWire::IsNear(CPoint16 p, int16_t tolerance) const
{
    const int32_t w = WireWidthOf(mVariant);
    // A width of 5 gives a = 3 and b = 4; with no tolerance NearAlong then accepts from 2 pixels
    // above the line to 4 below it.
    const int32_t a = w / 2 + 1;
    const int32_t b = w - w / 2 + 1;
    const int32_t dx = std::abs(mSecondEnd.x - mFirstEnd.x);
    const int32_t dy = std::abs(mSecondEnd.y - mFirstEnd.y);
    // The longer axis goes in as the major one, so NearAlong divides by the larger span; the other
    // call swaps x and y for steep wires and for exact diagonals.
    if (dy < dx)
        return NearAlong(p.x, p.y, mFirstEnd.x, mFirstEnd.y, mSecondEnd.x, mSecondEnd.y, a, b, tolerance);
    return NearAlong(p.y, p.x, mFirstEnd.y, mFirstEnd.x, mSecondEnd.y, mSecondEnd.x, a, b, tolerance);
}

CRect16 CircuitWire::GetDirtyRect() const { return Grown(mRect, kWireDirtyMargin); }

void CircuitWire::DrawPlain(int16_t picture, int16_t schematic, const CRect16& clip)
{
    // Set before the clip is tested, so a later Draw repeats the plain line even if this call drew
    // nothing.
    mBallsDrawn = 0;
    const CRect16 area = clip == kScreenRect ? PictureRect(picture) : clip;
    if (Meets(GetDirtyRect(), area))
        DrawWireStroke(picture, mFirstEnd, mSecondEnd, mType, mVariant, schematic, area);
}

void CircuitWire::DrawBalls(int16_t picture, int16_t schematic, int16_t mode, const CRect16& clip)
{
    mBallsDrawn = 1;
    const int16_t ball = mode == 1 ? (schematic ? kBallReverseSchematic : kBallReverseReal)
                                   : (schematic ? kBallElectronSchematic : kBallElectronReal);
    const CRect16 whole = PictureRect(picture);
    const CRect16 area = (clip == kScreenRect ? whole : clip) & whole;
    CPoint16 from = mFirstEnd;
    CPoint16 to = mSecondEnd;
    // Mode 1 measures the same phase from the other end, so the balls run the opposite way without
    // the phase itself being changed.
    if (mode == 1)
        std::swap(from, to);
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    const bool alongX = std::abs(dx) > std::abs(dy);
    const int32_t span = alongX ? std::abs(dx) : std::abs(dy);
    const int32_t phase = alongX ? mBallPhase.x : mBallPhase.y;
    const int32_t direction = (alongX ? dx : dy) < 0 ? -1 : 1;
    const CRect16 cell(0, 0, int{kBallSize}, int{kBallSize});
    // Both pictures taken once for all the wire's balls: each copy on its
    // own would look both up four times over.
    const CSpriteBits ballBits(ball);
    const CSpriteBits pictureBits(picture);
    // Balls sit every 7 pixels along the longer axis, starting at the phase. A wire whose ends
    // coincide has a span of 0, so the loop does not run at all.
    for (int32_t t = std::abs(phase); t < span; t += kBallSpacing) {
        const int32_t major = direction * t;
        // Signed on both axes: with dx = -20, dy = 10 and t = 7, major is -7 and minor is -7 * 10
        // / -20 = 3, so the centre lies 7 to the left of the start and 3 below it.
        const int32_t minor = span ? major * (alongX ? dy : dx) / (alongX ? dx : dy) : 0;
        const CPoint16 centre = alongX ? CPoint16(from.x + major, from.y + minor) : CPoint16(from.x + minor, from.y + major);
        const CRect16 placed = cell + (centre - CPoint16(kBallSize / 2, kBallSize / 2));
        const CRect16 shown = placed & area;
        if (shown.IsEmpty())
            continue;
        // The source is the visible part moved back into the ball's own coordinates, so a ball cut
        // by the clip shows the matching piece and not its top-left corner.
        pixelops::CopyRect(ballBits.Block(), SPixelRect(shown - CPoint16(placed.left, placed.top)), pictureBits.Block(),
                           shown.left, shown.top, kCopyOpaque, nullptr);
    }
}

void CircuitWire::Draw(int16_t picture, int16_t schematic, int16_t mode, const CRect16& clip)
{
    if (mBallsDrawn)
        DrawBalls(picture, schematic, mode, clip);
    else
        DrawPlain(picture, schematic, clip);
}

void CircuitWire::StepElectronBall(uint32_t now, int16_t picture, int16_t schematic, int16_t mode)
{
    // The phase moves on before the drawing, so the balls appear at their new place in the same
    // tick; between steps they are redrawn where they were.
    if (AdvanceElectronBall(now))
        DrawBalls(picture, schematic, mode, kScreenRect);
    else
        DrawPlain(picture, schematic, kScreenRect);
}

bool CircuitWire::AdvanceElectronBall(uint32_t now)
{
    const double current = std::fabs(GetCurrent());
    // Written as a negated comparison so that a NaN current also counts as too small.
    if (!(current >= kBallLeastCurrent)) {
        // Forgetting the last step lets the balls move on the first tick that has enough current
        // again, provided the clock itself has passed one period.
        mLastBallStep = 0;
        return false;
    }
    const uint32_t period = static_cast<uint32_t>(BallStepPeriod(current));
    if (now >= mLastBallStep + period) {
        const int32_t dx = mSecondEnd.x - mFirstEnd.x;
        const int32_t dy = mSecondEnd.y - mFirstEnd.y;
        // Electrons go toward the end at the higher potential: with end 1
        // the higher, the balls step back toward it.
        const int32_t by = GetVoltage() >= 0 ? kBallSpacing - 2 : 2;
        if (std::abs(dx) > std::abs(dy)) {
            // Adding 5 modulo 7 is the same as going back 2: from 0 the phase runs 5, 3, 1, 6,
            // while adding 2 gives 2, 4, 6, 1. The remainder stays between 0 and 6, and the balls
            // being 7 apart makes the wrap invisible.
            const int32_t x = (mBallPhase.x + by) % kBallSpacing;
            mBallPhase = CPoint16(static_cast<int16_t>(x), static_cast<int16_t>(x * dy / dx));
        } else if (dy != 0) {
            const int32_t y = (mBallPhase.y + by) % kBallSpacing;
            mBallPhase = CPoint16(static_cast<int16_t>(y * dx / dy), static_cast<int16_t>(y));
        }
        // Takes the present tick rather than the time the step was due, so a late call makes one
        // step and no burst of steps to catch up.
        mLastBallStep = now;
    }
    return true;
}
