// SPDX-License-Identifier: GPL-3.0-or-later
// Wires on a board: laying them along the grid, their resistance, the
// electron balls, hit testing, drawing, and the wire section of lab data.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Foundation/ByteSwap.h"
#include "Parts/CaseName.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "WireBench.h"

namespace wiretest {
namespace {

using LabWireLaying = WireBench;

// One row of the laying table: what lies on the board first, the path to lay, and the wire ends
// that must be there afterwards.
struct LayCase {
    const char* name;
    // What lies on the board before: a test resistor's holes, wires.
    std::vector<Ends> parts;
    std::vector<Ends> wires;
    // Holds for the whole list of wires in the row, so a row cannot mix selected and unselected
    // ones.
    bool wiresSelected;
    Hole from;
    Hole to;
    std::vector<Ends> expected;
    // The wires the call hands back, not those on the board: "an inner start hole splits first"
    // ends with three wires but lays one, as the two halves of the old wire do not count.
    size_t laid;
};

TEST_F(LabWireLaying, FollowsTheHolesOnTheWay)
{
    // Holes are (row, column). The path from (2, 1) to (4, 5) goes through (3, 3), so the part at
    // (3, 2) in the diagonal row does not cut it, while the part at (2, 3) lies on the straight
    // path and does.
    const LayCase cases[] = {
        {"empty holes give one wire", {}, {}, false, {2, 1}, {2, 5}, {{{2, 1}, {2, 5}}}, 1},
        {"an occupied hole cuts",
         {{{2, 3}, {6, 3}}},
         {},
         false,
         {2, 1},
         {2, 5},
         {{{2, 1}, {2, 3}}, {{2, 3}, {2, 5}}},
         2},
        {"a diagonal passes the holes off its line", {{{3, 2}, {6, 2}}}, {}, false, {2, 1}, {4, 5}, {{{2, 1}, {4, 5}}}, 1},
        {"an unselected wire between the same holes is replaced",
         {},
         {{{2, 1}, {2, 5}}},
         false,
         {2, 1},
         {2, 5},
         {{{2, 1}, {2, 5}}},
         1},
        {"a selected wire between the same holes stays alone",
         {},
         {{{2, 1}, {2, 5}}},
         true,
         {2, 1},
         {2, 5},
         {{{2, 1}, {2, 5}}},
         0},
        {"a part joining them gets none", {{{2, 1}, {2, 5}}}, {}, false, {2, 1}, {2, 5}, {}, 0},
        {"an inner start hole splits first",
         {},
         {{{2, 0}, {2, 6}}},
         false,
         {2, 3},
         {5, 3},
         {{{2, 0}, {2, 3}}, {{2, 3}, {2, 6}}, {{2, 3}, {5, 3}}},
         1},
        {"an inner end hole splits too",
         {},
         {{{5, 0}, {5, 6}}},
         false,
         {2, 3},
         {5, 3},
         {{{2, 3}, {5, 3}}, {{5, 0}, {5, 3}}, {{5, 3}, {5, 6}}},
         1},
        {"the start hole itself lays nothing", {}, {}, false, {2, 1}, {2, 1}, {}, 0},
    };
    for (const LayCase& c : cases) {
        SCOPED_TRACE(c.name);
        layout->DeleteAllWires();
        // The test resistors are kept apart from the layout's wires, so each row has to clear
        // both, or the parts of one row would cut the paths of the next.
        wires.clear();
        for (const Ends& part : c.parts)
            Wire(part.first, part.second);
        for (const Ends& w : c.wires)
            ASSERT_NE(Lay(w.first, w.second, c.wiresSelected ? kSelected : kNotSelected), nullptr);
        // The list starts with a stale entry. The call has to empty it first: a row that lays
        // nothing would otherwise report one wire, not zero.
        std::vector<CircuitWire*> laid{nullptr};
        layout->LayWiresAlongPath(c.from, c.to, 0, 0, kNotSelected, &laid);
        EXPECT_EQ(AllEnds(), c.expected);
        EXPECT_EQ(laid.size(), c.laid);
    }
}

TEST_F(LabWireLaying, SplitKeepsTypeVariantAndSelection)
{
    // Three different values, none of them a default, so that a half which lost one or mixed up
    // two of them shows.
    ASSERT_NE(layout->CreateWire({1, 0}, {1, 8}, 3, 2, 5), nullptr);
    layout->SplitWireAt(layout->Wires().front(), {1, 2});
    EXPECT_EQ(AllEnds(), (std::vector<Ends>{{{1, 0}, {1, 2}}, {{1, 2}, {1, 8}}}));
    for (CircuitWire* wire : layout->Wires()) {
        EXPECT_EQ(wire->GetType(), 3);
        EXPECT_EQ(wire->GetVariant(), 2);
        EXPECT_EQ(wire->GetSelectState(), 5);
    }
    // Each half has its own end at the split hole, so the board must count two connectors there.
    EXPECT_EQ(board->CountConnectorsAt({1, 2}), 2);
}

// A part that is still being dragged is refused only by a selected wire between its two holes; a
// part already placed removes an unselected wire there and leaves a selected one.
TEST_F(LabWireLaying, PartsOverWiresAndTheirDropTest)
{
    CircuitWire* plain = Lay({4, 1}, {4, 3});
    CircuitWire* locked = Lay({6, 1}, {6, 3}, kSelected);
    ASSERT_TRUE(plain && locked);
    testsupport::TestResistorPart pending(10);
    pending.SetPendingBoard(board.get());
    auto legs = pending.ConnectorList();
    legs[0]->SetPendingHole({4, 1});
    legs[1]->SetPendingHole({4, 3});
    EXPECT_EQ(layout->HasSelectedWireBetweenPartHoles(&pending), 0);
    // The legs are set the other way round from the wire's ends: the test must compare the pair of
    // holes, not their order.
    legs[0]->SetPendingHole({6, 3});
    legs[1]->SetPendingHole({6, 1});
    EXPECT_EQ(layout->HasSelectedWireBetweenPartHoles(&pending), 1);
    pending.ClearPending();

    testsupport::TestResistorPart onPlain(10);
    // Placed from (4, 3) to (4, 1), against the direction of the wire, which must still be found
    // and removed.
    ASSERT_TRUE(onPlain.PlaceOn(board.get(), {4, 3}, {4, 1}));
    layout->RemoveWiresBetweenPartHoles(&onPlain);
    testsupport::TestResistorPart onLocked(10);
    ASSERT_TRUE(onLocked.PlaceOn(board.get(), {6, 1}, {6, 3}));
    layout->RemoveWiresBetweenPartHoles(&onLocked);
    EXPECT_EQ(AllEnds(), (std::vector<Ends>{{{6, 1}, {6, 3}}}));
    // The same wire object as before, found with its ends swapped: it was left in place, not
    // deleted and laid anew.
    EXPECT_EQ(layout->FindWireBetween({6, 3}, {6, 1}), locked);
}

using LabWireElectrics = WireBench;

TEST_F(LabWireElectrics, ResistanceGrowsWithLength)
{
    // Neighbouring holes are 15 pixels apart in both directions. One step along a row gives 0.0015
    // ohm, one diagonal step sqrt(15 * 15 + 15 * 15), about 21.2 pixels, gives 0.0021 ohm.
    const double perPixel = 1e-4;
    CircuitWire* straight = Lay({0, 0}, {0, 1});
    CircuitWire* diagonal = Lay({2, 0}, {3, 1});
    // 17 rows by 28 columns are 255 by 420 pixels, about 491 pixels long, which makes 0.049 ohm
    // against the limit of 0.1 below.
    CircuitWire* across = Lay({0, 0}, {17, 28});
    ASSERT_TRUE(straight && diagonal && across);
    EXPECT_NEAR(straight->GetResistor().GetResistance(), 15 * perPixel, 1e-12);
    EXPECT_NEAR(diagonal->GetResistor().GetResistance(), std::sqrt(450.0) * perPixel, 1e-12);
    // Corner to corner of the board adds under 1 % to the smallest bulb.
    EXPECT_LT(across->GetResistor().GetResistance(), 0.01 * 10);
}

TEST_F(LabWireElectrics, BallPeriodFallsWithCurrent)
{
    // The period is held at 50 for the weak currents and at 1 from 10 A up, with 26 at 5 A. The
    // sign of the current does not matter, as -5 A gives the same as 5 A.
    const std::pair<double, int32_t> cases[] = {{0.01, 50}, {0.1, 50}, {5, 26}, {-5, 26}, {10, 1}, {25, 1}};
    for (const auto& [current, period] : cases)
        EXPECT_EQ(BallStepPeriod(current), period) << current;
}

// A battery of 1.5 V (0.5 ohm) driving the current through a wire and a
// resistor that sets it.
TEST_F(LabWireElectrics, TooLittleCurrentShowsTheLine)
{
    // The first two currents lie close on either side of the limit below which no balls are drawn.
    const std::pair<double, int16_t> cases[] = {{0.009, 0}, {0.0101, 1}, {2.0, 1}};
    for (const auto& [amperes, balls] : cases) {
        SCOPED_TRACE(amperes);
        layout->DeleteAllWires();
        wires.clear();
        // The parts are raw pointers the fixture owns: delete them before the list is cleared, or
        // they leak, and clear it before new parts come in, or it keeps dead pointers.
        for (CircuitBinPart* part : owned)
            delete part;
        owned.clear();
        Source source = Batteries({1});
        CircuitWire* wire = Lay(source.plus, {1, 1});
        ASSERT_NE(wire, nullptr);
        // The whole circuit needs 1.5 V / amperes. The battery's 0.5 ohm and the wire's own
        // resistance are taken off: for 2 A that is 0.75 - 0.5 = 0.25 ohm less the wire. The wire
        // must therefore be laid before this resistor.
        Wire({1, 1}, source.minus, 1.5 / amperes - 0.5 - wire->GetResistor().GetResistance());
        board->SolveNow();
        EXPECT_NEAR(std::fabs(wire->GetCurrent()), amperes, 1e-6);
        wire->StepElectronBall(1000, layout->GetPicture(), 0, 0);
        EXPECT_EQ(wire->BallsDrawn(), balls);
        // The time of the step is kept only when balls were drawn; with too little current it
        // stays at 0.
        EXPECT_EQ(wire->GetLastBallStep(), balls ? 1000u : 0u);
    }
}

// The centres of the balls drawn along a picture row: runs of 5 lit pixels.
std::vector<int32_t> BallCentres(const std::vector<uint8_t>& row)
{
    std::vector<int32_t> centres;
    // A run that starts with fewer than kBallSize pixels left in the row cannot be a whole ball.
    for (size_t x = 0; x + kBallSize <= row.size(); ++x) {
        // Skips dark pixels and pixels inside a run, so each run is measured once, from its left
        // edge.
        if (row[x] == 0 || (x > 0 && row[x - 1] != 0))
            continue;
        size_t end = x;
        while (end < row.size() && row[end] != 0)
            ++end;
        // Longer or shorter runs, such as a ball cut off at the wire's end, are left out. A run
        // from 10 to 14 gives the centre 12.
        if (end - x == size_t(kBallSize))
            centres.push_back(int32_t(x) + kBallSize / 2);
    }
    return centres;
}

TEST_F(LabWireElectrics, BallsGoTheElectronsWayOrTheOther)
{
    // The battery's + joins the left end of a wire along row 2, a resistor
    // its right end to -: the electrons go left, toward +.
    struct Case {
        const char* name;
        bool firstLeft;  // the wire's first end is the left one
        int16_t mode;
        int32_t shift;   // of the balls on screen, per step
    };
    // The shift changes with the mode only. Drawing the wire from its other end turns the sign of
    // its voltage but must not turn the balls on screen.
    const Case cases[] = {
        {"electron flow, wire drawn from +", true, 0, -2},
        {"electron flow, wire drawn from -", false, 0, -2},
        {"the other way, wire drawn from +", true, 1, 2},
        {"the other way, wire drawn from -", false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout->DeleteAllWires();
        wires.clear();
        for (CircuitBinPart* part : owned)
            delete part;
        owned.clear();
        Source source = Batteries({3});
        const Hole left{2, 2};
        const Hole right{2, 14};
        CircuitWire* wire = c.firstLeft ? Lay(left, right) : Lay(right, left);
        ASSERT_NE(wire, nullptr);
        Wire(source.plus, left);
        Wire(right, source.minus, 3);
        board->SolveNow();
        ASSERT_GT(std::fabs(wire->GetCurrent()), 1.0);
        // The voltage is counted from the wire's first end to its second, so it is positive when
        // the first end is the one at the battery's +.
        EXPECT_EQ(wire->GetVoltage() > 0, c.firstLeft);

        const int16_t picture = layout->GetPicture();
        const int16_t y = PicturePoint(left).y;
        // Cuts the pixel row of the wire out of the picture, one byte a pixel. It reads the
        // picture anew at each call, so it has to run after the step it is to show.
        auto row = [&] {
            std::vector<uint8_t> bytes = PictureBytes(picture);
            const int32_t width = layout->GetLayer()->GetImageRect().Width();
            return std::vector<uint8_t>(bytes.begin() + y * width, bytes.begin() + (y + 1) * width);
        };
        // Clears the line that laying the wire drew, so that only balls are lit in the row.
        FillBitmap(picture, 0, 0);
        wire->StepElectronBall(1000, picture, 0, c.mode);
        const std::vector<int32_t> before = BallCentres(row());
        // Without this second clearing the balls of the first step would still be lit among those
        // of the second.
        FillBitmap(picture, 0, 0);
        wire->StepElectronBall(2000, picture, 0, c.mode);
        const std::vector<int32_t> after = BallCentres(row());
        ASSERT_GE(before.size(), 20u);
        // The first and last ball are passed over, since a step may carry them past the end of the
        // wire.
        for (size_t i = 1; i + 1 < before.size(); ++i)
            EXPECT_NE(std::find(after.begin(), after.end(), before[i] + c.shift), after.end()) << before[i];
    }
}

using LabWireHits = WireBench;

TEST_F(LabWireHits, NearTheLineButNotAtItsEnds)
{
    // A 5-pixel wire along row 0 from column 0 to 4: its ends at x 14 and
    // 74, y 16 of the picture; and one down column 6.
    CircuitWire* across = Lay({0, 0}, {0, 4});
    CircuitWire* down = Lay({0, 6}, {4, 6});
    ASSERT_TRUE(across && down);
    struct Case {
        CircuitWire* wire;
        CPoint16 point;
        int16_t tolerance;
        bool near;
    };
    // With no tolerance the hits across the line run from y 14 to 20, not evenly around 16, and a
    // tolerance widens this on both sides. Along the wire the tolerance does not help: 3 pixels
    // from an end (x 17 or 71) is a miss, 4 pixels (x 18 or 70) a hit.
    const Case cases[] = {
        {across, {40, 16}, 0, true},   {across, {40, 19}, 0, true},  {across, {40, 20}, 0, true},
        {across, {40, 21}, 0, false},  {across, {40, 14}, 0, true},  {across, {40, 13}, 0, false},
        {across, {40, 13}, 3, true},   {across, {40, 19 + 3}, 3, true}, {across, {40, 24}, 3, false},
        {across, {40, 10}, 3, false},  {across, {17, 16}, 3, false}, {across, {18, 16}, 3, true},
        {across, {70, 16}, 3, true},   {across, {71, 16}, 3, false}, {down, {104 + 3, 40}, 0, true},
        {down, {104 - 3, 40}, 3, true}, {down, {104, 19}, 3, false}, {down, {104, 73}, 3, false},
        {down, {104, 72}, 3, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.wire->IsNear(c.point, c.tolerance), c.near) << c.point.x << ", " << c.point.y << " ~" << c.tolerance;
    EXPECT_EQ(layout->FindWireNear({40, 13}, 3), across);
    // 14 pixels left of the upright wire at x 104 and 24 below the other: out of reach of both.
    EXPECT_EQ(layout->FindWireNear({90, 40}, 3), nullptr);
}

TEST_F(LabWireHits, TheLayerFindsAWireBesideItsPixels)
{
    CircuitWire* wire = Lay({1, 0}, {1, 6});
    ASSERT_NE(wire, nullptr);
    CircuitWireLayer* layer = layout->GetLayer();
    // The layer is asked with the board's points, unlike IsNear above, which takes points of the
    // picture.
    const CPoint16 onLine = board->HoleToPoint({1, 3});
    EXPECT_EQ(layer->IsClickableAt(onLine, 0), 1);
    // A lit pixel answers for itself, without a search for the wire. Only the looser test 5 pixels
    // lower finds the wire and remembers it.
    EXPECT_EQ(layer->GetRememberedWire(), nullptr);
    EXPECT_EQ(layer->IsClickableAt(onLine + CPoint16(0, 5), 0), 1);
    EXPECT_EQ(layer->GetRememberedWire(), wire);
    layout->DeleteWire(wire);
    // The layer must forget the wire when it is deleted, or it would keep a pointer to a dead
    // object.
    EXPECT_EQ(layer->GetRememberedWire(), nullptr);
    EXPECT_EQ(layer->IsClickableAt(onLine, 0), 0);
}

using LabWireDrawing = WireBench;

TEST_F(LabWireDrawing, DeletingLeavesWhatAFreshDrawingGives)
{
    // The real view has to come first, as nothing here switches back from the schematic one.
    for (int16_t schematic : {0, 1}) {
        SCOPED_TRACE(schematic ? "schematic" : "real");
        if (schematic)
            layout->ShowSchematic();
        layout->DeleteAllWires();
        // The deleted wire along row 3; one wire crosses it at a hole of
        // its path, one meets it at its end hole, one lies apart.
        CircuitWire* doomed = Lay({3, 1}, {3, 9});
        ASSERT_NE(Lay({0, 5}, {6, 5}), nullptr);
        ASSERT_NE(Lay({3, 9}, {8, 9}), nullptr);
        ASSERT_NE(Lay({10, 1}, {12, 7}), nullptr);
        ASSERT_NE(doomed, nullptr);
        layout->DeleteWire(doomed);
        // Removing the wire also wipes pixels of its neighbours at (3, 5) and (3, 9); these must
        // be drawn again exactly as a full drawing would have them.
        EXPECT_EQ(PictureBytes(layout->GetPicture()), FreshDrawing(schematic));
        EXPECT_EQ(layout->WireCount(), 3);
    }
}

TEST_F(LabWireDrawing, ADiagonalWireInBothViews)
{
    // From (0, 0) to (2, 2): 45 degrees, one cross-section (real) or one
    // square brush (schematic) per column, centred 2 pixels above.
    CircuitWire* wire = Lay({0, 0}, {2, 2});
    ASSERT_NE(wire, nullptr);
    const CPoint16 middle = PicturePoint({1, 1});
    struct Golden {
        CPoint16 offset;
        uint8_t real;
        uint8_t schematic;
    };
    // At 45 degrees a step sideways equals a step up or down: 3 pixels right of the middle the
    // line runs 3 lower, so {3, 0} looks like {0, -3}. The real wire covers offsets -2 to 2, with
    // 27 at its edges, the schematic one -6 to 2.
    const Golden pixels[] = {
        {{0, 0}, 26, 25},  {{0, 1}, 26, 25}, {{0, -1}, 26, 25}, {{0, 2}, 27, 25},
        {{0, -2}, 27, 25}, {{0, 3}, 0, 0},   {{0, -3}, 0, 25},  {{0, -6}, 0, 25},
        {{0, -7}, 0, 0},   {{-3, 0}, 0, 0},  {{3, 0}, 0, 25},
    };
    for (int16_t schematic : {0, 1}) {
        if (schematic)
            layout->ShowSchematic();
        for (const Golden& g : pixels)
            EXPECT_EQ(PixelAt(layout->GetPicture(), middle + g.offset), schematic ? g.schematic : g.real)
                << (schematic ? "schematic " : "real ") << g.offset.x << ", " << g.offset.y;
    }
}

TEST_F(LabWireDrawing, TypesAndVariantsBeyondTheTablesDrawAsTheFirst)
{
    ASSERT_NE(layout->CreateWire({1, 1}, {1, 5}, 0, 0, 0), nullptr);
    const std::vector<uint8_t> first = PictureBytes(layout->GetPicture());
    layout->DeleteAllWires();
    CircuitWire* odd = layout->CreateWire({1, 1}, {1, 5}, 7, -3, 0);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(PictureBytes(layout->GetPicture()), first);
    // Only the drawing falls back to the first entry; the wire keeps the numbers it was made with.
    EXPECT_EQ(odd->GetType(), 7);
    EXPECT_EQ(odd->GetVariant(), -3);
}

using LabWireRecords = WireBench;

// The records under their count (or another count), less `cut` bytes.
constexpr int32_t kTheirCount = 99999;
// Each record is type, variant, the row and column of both ends, and the select state: 14 bytes
// after a 2-byte count. The default count lies outside the int16_t range, so it cannot clash with
// a count a case asks for. `cut` must not exceed the section's length.
Bytes Section(std::vector<std::array<int16_t, 7>> records, int32_t count = kTheirCount, size_t cut = 0)
{
    DataWriter writer;
    writer.WriteValue<int16_t>(int16_t(count == kTheirCount ? int32_t(records.size()) : count));
    for (const auto& r : records)
        for (int16_t v : r)
            writer.WriteValue(v);
    Bytes bytes(writer.Data(), writer.Data() + writer.Size());
    bytes.resize(bytes.size() - cut);
    return bytes;
}

TEST_F(LabWireRecords, WriteThenReadGivesTheSameWires)
{
    ASSERT_NE(layout->CreateWire({1, 1}, {1, 5}, 0, 0, kNotSelected), nullptr);
    ASSERT_NE(layout->CreateWire({1, 5}, {4, 5}, 0, 0, kSelected), nullptr);
    // A select state other than the two named ones has to survive the round trip unchanged.
    ASSERT_NE(layout->CreateWire({7, 2}, {3, 9}, 0, 0, 5), nullptr);
    DataWriter writer;
    layout->Write(&writer);
    const Bytes written(writer.Data(), writer.Data() + writer.Size());
    EXPECT_EQ(written, Section({{0, 0, 1, 1, 1, 5, 0}, {0, 0, 1, 5, 4, 5, 1}, {0, 0, 7, 2, 3, 9, 5}}));

    for (int16_t swap : {0, 1}) {
        Bytes input = written;
        // The section holds nothing but 16-bit values, so swapping each pair of bytes gives the
        // same data in the other byte order, which the reader's swap flag must undo.
        if (swap)
            for (size_t i = 0; i + 1 < input.size(); i += 2)
                std::swap(input[i], input[i + 1]);
        DataReader reader = DataReader::OverCopy(input.data(), int32_t(input.size()), swap);
        EXPECT_TRUE(layout->Read(&reader));
        DataWriter again;
        layout->Write(&again);
        EXPECT_EQ(Bytes(again.Data(), again.Data() + again.Size()), written) << "swap " << swap;
        // Two wires meet at this hole. A higher count would mean that the wires from before the
        // read had left their ends on the board.
        EXPECT_EQ(board->CountConnectorsAt({1, 5}), 2);
    }
}

TEST_F(LabWireRecords, ADamagedSectionLeavesNoWire)
{
    // Put before the bad record in most cases, so the failure comes after a sound record was read,
    // and that one must not stay either.
    const std::array<int16_t, 7> good{0, 0, 1, 1, 1, 5, 0};
    const std::pair<const char*, Bytes> cases[] = {
        {"equal holes", Section({good, {0, 0, 2, 2, 2, 2, 0}})},
        {"a row off the grid", Section({good, {0, 0, 2, 2, 19, 2, 0}})},
        {"a column off the grid", Section({good, {0, 0, 2, 29, 2, 2, 0}})},
        {"a negative hole", Section({good, {0, 0, -1, 2, 2, 2, 0}})},
        // The table lists type 0, variant 0 only: another would be drawn
        // as that one and saved back as itself.
        {"a type the table does not list", Section({good, {4, 0, 1, 1, 1, 5, 0}})},
        {"a variant the table does not list", Section({good, {0, 32767, 1, 1, 1, 5, 0}})},
        {"a type of -1", Section({good, {-1, 0, 1, 1, 1, 5, 0}})},
        {"a cut record", Section({good, good}, kTheirCount, 3)},
        {"more records counted than held", Section({good}, 2)},
        {"a negative count", Section({}, -5)},
        {"no count", Bytes(1, 7)},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A wire from before the read: a failed read must remove it as well, not fall back to the
        // old state.
        ASSERT_NE(Lay({9, 9}, {9, 12}), nullptr);
        DataReader reader = DataReader::OverCopy(bytes.data(), int32_t(bytes.size()), 0);
        EXPECT_FALSE(layout->Read(&reader));
        EXPECT_EQ(layout->WireCount(), 0);
        EXPECT_EQ(board->HoleNodeCount(), 0);
        EXPECT_EQ(layout->GetDrawnArea(), CRect16());
    }
}

// Without the wire table's record no wire can have a resistance.
class LabWireNoTable : public WireBench {
protected:
    void SetUp() override
    {
        // Leaves this SetUp when the base one failed, so that no layout is built on a board that
        // is not there.
        ASSERT_NO_FATAL_FAILURE(WireBench::SetUp());
        // Takes the place of the fixture's layout, with a record number that finds no wire table.
        // The new layout is built before the old one is destroyed, so for a moment both exist on
        // the same board.
        layout = std::make_unique<CircuitWireLayout>(board.get(), board.get(), 777, 0, 0, 0, 0);
    }
};

TEST_F(LabWireNoTable, MakesNoWire)
{
    EXPECT_FALSE(layout->HasResistorRecord());
    EXPECT_EQ(Lay({1, 1}, {1, 4}), nullptr);
    // A record that would be accepted with the table present, so the read can fail only for want
    // of the table.
    const Bytes bytes = Section({{0, 0, 1, 1, 1, 5, 0}});
    DataReader reader = DataReader::OverCopy(bytes.data(), int32_t(bytes.size()), 0);
    EXPECT_FALSE(layout->Read(&reader));
    // Neither the refused Lay nor the failed read may leave a connector in a hole.
    EXPECT_EQ(board->HoleNodeCount(), 0);
}

} // namespace
} // namespace wiretest
