// SPDX-License-Identifier: GPL-3.0-or-later
// The meters: read-out texts, readings of real circuits on a test board,
// the panel's wells and channels, lab records and damaged resources.
#include <cctype>
#include <cmath>
#include <limits>
#include <string>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/ResistivePart.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/EFontRegistry.h"
#include "Tests/Workbench/MeterFixture.h"

using namespace metertest;

namespace {

struct ReadoutCase {
    int16_t result;
    double value;
    int16_t unit;
    const char* text;
};

std::string Describe(int16_t result, double value, int16_t unit)
{
    CString2 text("---");
    CircuitDataAcquirerInventory::DescribeReading(result, value, unit, &text);
    return std::string(text.GetChars(), static_cast<size_t>(text.GetLength()));
}

} // namespace

using LabMeterReadout = MeterPanel;

// The shipped unit names and messages, at every threshold of the rules.
TEST_F(LabMeterReadout, EachReadingReadsAsTheRulesSay)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ReadoutCase cases[] = {
        // A current or voltage under the hundredth is still there:
        // thousandths, under a thousandth millionths (the micro sign the
        // meter font draws, 0xB5), down to the meter's floor (ten
        // microvolts, a microampere), and only below that none.
        {kReadingValue, 0.004, kUnitVoltage, "4 mVolts"},
        {kReadingValue, -0.004, kUnitVoltage, "-4 mVolts"},
        {kReadingValue, 0.001, kUnitVoltage, "1 mVolt"},
        {kReadingValue, 44.9e-6, kUnitVoltage, "44.9 \xB5Volts"},
        {kReadingValue, 1e-5, kUnitVoltage, "10 \xB5Volts"},
        {kReadingValue, -1e-5, kUnitVoltage, "-10 \xB5Volts"},
        {kReadingValue, 9.9e-6, kUnitVoltage, "0 Volts"},
        {kReadingValue, 4.5e-6, kUnitVoltage, "0 Volts"},
        {kReadingValue, -1e-6, kUnitVoltage, "0 Volts"},
        {kReadingValue, 9e-7, kUnitVoltage, "0 Volts"},
        {kReadingValue, 4.5e-9, kUnitCurrent, "0 Amps"},
        {kReadingValue, 1, kUnitCurrent, "1 Amp"},
        {kReadingValue, 0.0075, kUnitCurrent, "7.5 mAmps"},
        {kReadingValue, 0.0088, kUnitCurrent, "8.8 mAmps"},
        {kReadingValue, 0.00999, kUnitCurrent, "9.99 mAmps"},
        {kReadingValue, 0.001, kUnitCurrent, "1 mAmp"},
        {kReadingValue, 0.0009996, kUnitCurrent, "1 mAmp"},
        {kReadingValue, 0.000999, kUnitCurrent, "999 \xB5" "Amps"},
        {kReadingValue, 0.0001, kUnitCurrent, "100 \xB5" "Amps"},
        {kReadingValue, 4.4996e-6, kUnitCurrent, "4.5 \xB5" "Amps"},
        {kReadingValue, 1e-6, kUnitCurrent, "1 \xB5" "Amp"},
        {kReadingValue, -0.004, kUnitCurrent, "-4 mAmps"},
        {kReadingValue, 9e-7, kUnitCurrent, "0 Amps"},
        {kReadingValue, 0, kUnitCurrent, "0 Amps"},
        {kReadingValue, 0.01, kUnitCurrent, "0.01 Amps"},
        {kReadingValue, 0.004, kUnitResistance, "0 Ohms"},
        {kReadingValue, -1, kUnitVoltage, "-1 Volt"},
        {kReadingValue, 1.5, kUnitVoltage, "1.5 Volts"},
        {kReadingValue, 99.4, kUnitVoltage, "99.4 Volts"},
        {kReadingValue, 99.5, kUnitVoltage, "99.5 Volts"},
        {kReadingValue, -250, kUnitVoltage, "-250 Volts"},
        {kReadingValue, -999, kUnitVoltage, "-999 Volts"},
        {kReadingValue, -1500, kUnitVoltage, "-1.5 kVolts"},
        {kReadingValue, 470000, kUnitResistance, "470 kOhms"},
        {kReadingValue, 1000001, kUnitResistance, "Over 1 MOhms"},
        {kReadingValue, nan, kUnitResistance, "Over 1 MOhms"},
        {kNoReading, 5, kUnitVoltage, ""},
        {kReadingMessage, 5, kUnitVoltage, "Tips not joined"},
        {7, 5, kUnitVoltage, "---"},
    };
    for (const ReadoutCase& c : cases)
        EXPECT_EQ(Describe(c.result, c.value, c.unit), c.text) << "result " << c.result << ", value " << c.value;
}

// The widest read-outs fit the window of 83 pixels, the messages with the
// longest unit name.
TEST_F(LabMeterReadout, TheWidestTextsFitTheirWindow)
{
    ASSERT_NE(FindFont(kMeterFont), nullptr);
    for (const ReadoutCase& c : {ReadoutCase{kReadingMessage, 0, kUnitVoltage, ""},
                                 ReadoutCase{kReadingValue, 2e6, kUnitResistance, ""},
                                 ReadoutCase{kReadingValue, -1500, kUnitVoltage, ""},
                                 ReadoutCase{kReadingValue, -0.0149, kUnitCurrent, ""},
                                 ReadoutCase{kReadingValue, 0.00123e-3, kUnitCurrent, ""},
                                 ReadoutCase{kReadingValue, -0.00999, kUnitCurrent, ""},
                                 ReadoutCase{kReadingValue, -0.000999, kUnitCurrent, ""},
                                 ReadoutCase{kReadingValue, -0.000999, kUnitVoltage, ""},
                                 ReadoutCase{kReadingValue, -0.00999, kUnitVoltage, ""},
                                 ReadoutCase{kReadingValue, -44.9e-6, kUnitVoltage, ""},
                                 ReadoutCase{kReadingValue, 470000, kUnitResistance, ""},
                                 ReadoutCase{kReadingValue, -999, kUnitVoltage, ""}}) {
        const std::string text = Describe(c.result, c.value, c.unit);
        const int16_t width = MeasureText(kMeterFont, text.c_str());
        EXPECT_GT(width, 40) << text;
        EXPECT_LE(width, kMeterReadoutWidth) << text;
    }
}

// Measuring: a finished circuit on the test board.
class LabMeterReading : public MeterPanel {
protected:
    // The loop from the ammeter at (8, 18) on: a jumper, `measured` ohms
    // with the voltmeter across it, a jumper to `back`; solved, what the
    // first channel reads and whether the needle moved. The meters come
    // off the board and the parts go afterwards.
    void ExpectReadingsOnFrom(double measured, const CircuitBoardPosition& back, const char* amperes,
                              const char* volts, bool needleMoves)
    {
        ASSERT_NE(Amperes(), nullptr);
        ASSERT_NE(Volts(), nullptr);
        CurrentGauge* gauge = Amperes()->GetGauge();
        VoltageDropAcquirer* voltmeter = Volts();
        ASSERT_TRUE(PlaceAt(gauge, Hole(8, 18)));
        Resistor(testsupport::kJumperOhms, Hole(8, 20), Hole(10, 20));
        Resistor(measured, Hole(10, 20), Hole(12, 20));
        Resistor(testsupport::kJumperOhms, Hole(12, 20), back);
        ASSERT_TRUE(PlaceAt(voltmeter->GetRedTip(), Hole(10, 20)));
        ASSERT_TRUE(PlaceAt(voltmeter->GetBlackTip(), Hole(12, 20)));
        board->SolveNow();
        tester->UpdateAllReadouts();
        EXPECT_EQ(Readout(0, 1), amperes);
        EXPECT_EQ(Readout(0, 0), volts);
        EXPECT_EQ(gauge->GetRow() != kNeedleAtRest, needleMoves);
        gauge->SetOnBoard(0);
        voltmeter->GetRedTip()->SetOnBoard(0);
        voltmeter->GetBlackTip()->SetOnBoard(0);
        owned.clear();
    }
};

TEST_F(LabMeterReading, TheVoltmeterReadsTheDropBetweenItsTipsAndNothingWithoutBoth)
{
    const auto [plus, minus] = Cell(Hole(2, 6));
    Resistor(1000, plus, minus);
    VoltageDropAcquirer* volts = Volts();
    ASSERT_NE(volts, nullptr);
    double value = 0;
    int16_t unit = 0;
    EXPECT_EQ(volts->GetReading(&value, &unit), kNoReading);
    EXPECT_EQ(unit, kUnitVoltage);

    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), plus));
    board->SolveNow();
    EXPECT_EQ(volts->GetReading(&value, &unit), kNoReading) << "one tip alone";
    EXPECT_EQ(Readout(0, 0), "");

    ASSERT_TRUE(PlaceAt(volts->GetBlackTip(), minus));
    board->SolveNow();
    const double drop = board->VoltageBetween(plus, minus);
    EXPECT_GT(drop, 1.4);
    ASSERT_EQ(volts->GetReading(&value, &unit), kReadingValue);
    EXPECT_NEAR(value, drop, 1e-9);
    EXPECT_EQ(Readout(0, 0), Describe(kReadingValue, drop, kUnitVoltage)) << "the solution reached the read-out";

    // Swapped tips: the same drop with the other sign.
    volts->GetRedTip()->SetOnBoard(0);
    volts->GetBlackTip()->SetOnBoard(0);
    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), minus));
    ASSERT_TRUE(PlaceAt(volts->GetBlackTip(), plus));
    board->SolveNow();
    ASSERT_EQ(volts->GetReading(&value, &unit), kReadingValue);
    EXPECT_NEAR(value, -drop, 1e-9);
}

TEST_F(LabMeterReading, TipsInSeparateCircuitsReadTheMessage)
{
    const auto [plus, minus] = Cell(Hole(2, 6));
    Resistor(100, plus, minus);
    Resistor(100, Hole(10, 2), Hole(10, 6));
    VoltageDropAcquirer* volts = Volts();
    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), plus));
    ASSERT_TRUE(PlaceAt(volts->GetBlackTip(), Hole(10, 6)));
    board->SolveNow();
    double value = 0;
    int16_t unit = 0;
    EXPECT_EQ(volts->GetReading(&value, &unit), kReadingMessage);
    EXPECT_EQ(Readout(0, 0), "Tips not joined");
}

namespace {
int16_t gBallMode = 1;
int16_t TestBallMode() { return gBallMode; }
} // namespace

// The ammeter in series: the same current both ways round; the needle
// leans by the current's direction and the balls' mode.
TEST_F(LabMeterReading, TheAmmeterReadsAlikeBothWaysAndItsNeedleFollowsSignAndBallMode)
{
    SetBallModeSource(&TestBallMode);
    const auto [plus, minus] = Cell(Hole(2, 6));
    Resistor(testsupport::kJumperOhms, plus, Hole(6, 2));
    Resistor(100, Hole(6, 4), minus);
    CurrentAcquirer* amperes = Amperes();
    ASSERT_NE(amperes, nullptr);
    const double expected = 1.5 / (100 + 0.5 + 0.01 + testsupport::kJumperOhms);
    struct Way {
        int16_t angle;
        CircuitBoardPosition first;
        int16_t rowWithBallsOn;
    };
    for (const Way way : {Way{0, Hole(6, 2), kNeedleLeft}, Way{180, Hole(6, 4), kNeedleRight}}) {
        SCOPED_TRACE(way.angle);
        CurrentGauge* gauge = amperes->GetGauge();
        gauge->SetOnBoard(0);
        ASSERT_TRUE(gauge->SetAngle(way.angle));
        ASSERT_TRUE(PlaceAt(gauge, way.first));
        gBallMode = 1;
        board->SolveNow();
        double value = 0;
        int16_t unit = 0;
        ASSERT_EQ(amperes->GetReading(&value, &unit), kReadingValue);
        EXPECT_EQ(unit, kUnitCurrent);
        EXPECT_NEAR(value, expected, expected * 1e-6);
        EXPECT_EQ(gauge->GetRow(), way.rowWithBallsOn);
        // The mode alone flips it at the next solution.
        gBallMode = 0;
        board->SolveNow();
        EXPECT_EQ(gauge->GetRow(), way.rowWithBallsOn == kNeedleLeft ? kNeedleRight : kNeedleLeft);
    }
    // Taken off the board the needle rests.
    amperes->GetGauge()->SetOnBoard(0);
    EXPECT_EQ(amperes->GetGauge()->GetRow(), kNeedleAtRest);
    SetBallModeSource(nullptr);
}

// Small currents of real circuits read in milliamperes and move the
// needle: 0.088 V across 10 ohm (8.8 mA) behind the 1.5 V cell, and the
// LED of the lab "A safe LED" (the 9 V battery, 1 kohm, the LED), as its
// board has them with the ammeter in place of its last wire.
TEST_F(LabMeterReading, SmallCurrentsReadInMilliamperesAndMoveTheNeedle)
{
    SetBallModeSource(&TestBallMode);
    gBallMode = 1;
    CurrentAcquirer* amperes = Amperes();
    ASSERT_NE(amperes, nullptr);
    CurrentGauge* gauge = amperes->GetGauge();
    {
        const auto [plus, minus] = Cell(Hole(2, 6));
        Resistor(testsupport::kJumperOhms, plus, Hole(6, 2));
        ASSERT_TRUE(PlaceAt(gauge, Hole(6, 2)));
        // The cell's 0.5 ohm, the shunt's 0.01 and the jumper are in the
        // loop too: the rest makes 1.5 V / 8.8 mA.
        const double series = 1.5 / 0.0088 - 10 - 0.5 - 0.01 - testsupport::kJumperOhms;
        Resistor(series, Hole(6, 4), Hole(9, 4));
        Resistor(10, Hole(9, 4), minus);
        board->SolveNow();
        EXPECT_NEAR(board->VoltageBetween(Hole(9, 4), minus), 0.088, 1e-6);
        double value = 0;
        int16_t unit = 0;
        ASSERT_EQ(amperes->GetReading(&value, &unit), kReadingValue);
        EXPECT_NEAR(value, 0.0088, 1e-8);
        EXPECT_EQ(Readout(0, 1), "8.8 mAmps");
        EXPECT_EQ(gauge->GetRow(), kNeedleLeft);
        gauge->SetOnBoard(0);
        owned.clear();
    }
    {
        auto put = [&](int32_t code, int16_t variant, CircuitBoardPosition hole) -> CircuitBinPart* {
            CircuitBinPart* part = CreateOverHole(SupplyOf(code, variant), hole, 0);
            owned.emplace_back(part);
            return part->PrepareDrop(board.get()) && part->SetOnBoard(1) ? part : nullptr;
        };
        Battery* block = PlaceBattery(3, Hole(13, 6));
        ASSERT_NE(block, nullptr);
        owned.emplace_back(block);
        ASSERT_NE(put(partrec::code::kRES, 3, Hole(8, 9)), nullptr);
        ASSERT_NE(put(partrec::code::kDIO, 1, Hole(8, 15)), nullptr);
        for (const auto& [a, b] : {std::pair{Hole(13, 6), Hole(13, 8)}, {Hole(13, 8), Hole(8, 8)},
                                   {Hole(8, 8), Hole(8, 9)}, {Hole(8, 12), Hole(8, 15)}, {Hole(8, 17), Hole(8, 18)},
                                   {Hole(8, 20), Hole(14, 20)}, {Hole(14, 20), Hole(14, 6)}})
            Resistor(testsupport::kJumperOhms, a, b);
        ASSERT_TRUE(PlaceAt(gauge, Hole(8, 18)));
        board->SolveNow();
        double value = 0;
        int16_t unit = 0;
        ASSERT_EQ(amperes->GetReading(&value, &unit), kReadingValue);
        // 9 V less the LED's 0.74 V over its 100 ohm, the battery's 2 ohm
        // and the kilohm.
        EXPECT_NEAR(value, (9 - 0.736) / 1102.5, 0.05e-3);
        EXPECT_EQ(Readout(0, 1), Describe(kReadingValue, value, kUnitCurrent));
        EXPECT_EQ(Readout(0, 1).substr(0, 3), "7.5");
        EXPECT_NE(gauge->GetRow(), kNeedleAtRest);
        gauge->SetOnBoard(0);
    }
    SetBallModeSource(nullptr);
}

// An LED the wrong way round on a cell lets no current through, as the
// fact book says: its leak (1.5 V over 1 gigohm, 1.5 nA, as ngspice has it
// for the same circuit) leaves the needle at rest and reads none. The
// right way round it carries milliamperes.
TEST_F(LabMeterReading, AReversedLedReadsNoCurrent)
{
    CurrentAcquirer* amperes = Amperes();
    ASSERT_NE(amperes, nullptr);
    CurrentGauge* gauge = amperes->GetGauge();
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "forward");
        const auto [plus, minus] = Cell(Hole(2, 6));
        CircuitBinPart* led = CreateOverHole(SupplyOf(partrec::code::kDIO, 1), Hole(8, 15), 0);
        owned.emplace_back(led);
        ASSERT_TRUE(led->PrepareDrop(board.get()) && led->SetOnBoard(1));
        Resistor(testsupport::kJumperOhms, reversed ? minus : plus, Hole(8, 14));
        ASSERT_TRUE(PlaceAt(gauge, Hole(8, 18)));
        Resistor(testsupport::kJumperOhms, Hole(8, 20), reversed ? plus : minus);
        Resistor(testsupport::kJumperOhms, Hole(8, 14), Hole(8, 15));
        Resistor(testsupport::kJumperOhms, Hole(8, 17), Hole(8, 18));
        board->SolveNow();
        double value = 0;
        int16_t unit = 0;
        ASSERT_EQ(amperes->GetReading(&value, &unit), kReadingValue);
        if (reversed) {
            EXPECT_NEAR(std::fabs(value), 1.5e-9, 0.1e-9);
            EXPECT_EQ(Readout(0, 1), "0 Amps");
            EXPECT_EQ(gauge->GetRow(), kNeedleAtRest);
        } else {
            EXPECT_GT(std::fabs(value), 1e-3);
            EXPECT_NE(gauge->GetRow(), kNeedleAtRest);
        }
        gauge->SetOnBoard(0);
        owned.clear();
    }
}

// The voltmeter across 1 ohm carrying 4.49 mA reads its 4.49 millivolts,
// not none.
TEST_F(LabMeterReading, TheVoltmeterReadsMillivolts)
{
    const auto [plus, minus] = Cell(Hole(2, 6));
    // The cell's 0.5 ohm and the 1 ohm are in the loop too.
    Resistor(1.5 / 0.00449 - 1.5, plus, Hole(6, 2));
    Resistor(1, Hole(6, 2), minus);
    VoltageDropAcquirer* volts = Volts();
    ASSERT_NE(volts, nullptr);
    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), Hole(6, 2)));
    ASSERT_TRUE(PlaceAt(volts->GetBlackTip(), minus));
    board->SolveNow();
    double value = 0;
    int16_t unit = 0;
    ASSERT_EQ(volts->GetReading(&value, &unit), kReadingValue);
    EXPECT_NEAR(value, 0.00449, 0.00002);
    EXPECT_EQ(Readout(0, 0), "4.49 mVolts");
}

// The floors come from the solver's own tolerances: ten times the
// smallest voltage and current it resolves, and no finer than the
// read-out's millionth.
TEST(LabMeterFloor, EachMeterReadsDownToTenTimesWhatTheSolverResolves)
{
    EXPECT_EQ(kSolverVoltageTolerance, 1e-6);
    EXPECT_EQ(kSolverCurrentTolerance, 1e-12);
    EXPECT_DOUBLE_EQ(kVoltmeterFloor, 10 * kSolverVoltageTolerance);
    EXPECT_DOUBLE_EQ(kAmmeterFloor, kSmallestShownReading) << "ten picoamperes would not show as micro";
    EXPECT_DOUBLE_EQ(MeterFloor(1e-6), 1e-5);
    EXPECT_DOUBLE_EQ(MeterFloor(1e-12), 1e-6);
    EXPECT_DOUBLE_EQ(MeterFloor(1e-4), 1e-3);
}

// The ammeter in series and the voltmeter across a resistor of one loop
// on the 1.5 V cell agree on what is too small to read. By hand: the
// reversed LED lets its leak through (1.5 V over 1 gigohm, 1.5 nA), which
// leaves 1.5 uV across 1 kohm: both read 0. Behind 1 Mohm, 1.5 uA is a
// reading but its 1.5 uV across 1 ohm is below the voltmeter's floor;
// behind 100 kohm both read: 15 uA, 15 uV.
TEST_F(LabMeterReading, ReadingsBelowTheSolversResolutionReadZeroOnBothMeters)
{
    struct SCase {
        const char* name;
        bool reversedLed;
        double series;   // ohms from + to the ammeter, when no LED
        double measured; // ohms the voltmeter is across
        const char* amperes;
        const char* volts;
        bool needleMoves;
    };
    const SCase cases[] = {
        {"reversed LED and 1 kohm", true, 0, 1000, "0 Amps", "0 Volts", false},
        {"1 Mohm and 1 ohm", false, 1e6 - 1, 1, "1.5 \xB5" "Amps", "0 Volts", true},
        {"100 kohm and 1 ohm", false, 1e5 - 1, 1, "15 \xB5" "Amps", "15 \xB5Volts", true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [plus, minus] = Cell(Hole(2, 6));
        if (c.reversedLed) {
            CircuitBinPart* led = CreateOverHole(SupplyOf(partrec::code::kDIO, 1), Hole(8, 15), 0);
            owned.emplace_back(led);
            ASSERT_TRUE(led->PrepareDrop(board.get()) && led->SetOnBoard(1));
            // Its anode to -, its cathode on towards +.
            Resistor(testsupport::kJumperOhms, minus, Hole(8, 14));
            Resistor(testsupport::kJumperOhms, Hole(8, 14), Hole(8, 15));
            Resistor(testsupport::kJumperOhms, Hole(8, 17), Hole(8, 18));
        } else {
            Resistor(c.series, plus, Hole(8, 18));
        }
        ExpectReadingsOnFrom(c.measured, c.reversedLed ? plus : minus, c.amperes, c.volts, c.needleMoves);
    }
}

// Each meter's floor as the meters show it, on one loop: the 1.5 V cell,
// a series resistor, the ammeter and 1 ohm with the voltmeter across it.
// A current a hundredth above a microampere reads and moves the needle, a
// hundredth below reads none and leaves it at rest (its microvolt across
// the ohm reads none either); a hundredth above ten microamperes puts a
// hundredth above ten microvolts across the ohm, which reads, and a
// hundredth below ten reads none while its current still reads.
TEST_F(LabMeterReading, EachMeterReadsJustAboveItsFloorAndNothingJustBelow)
{
    struct FloorCase {
        const char* name;
        double current; // amperes round the loop
        const char* amperes;
        const char* volts;
        bool needleMoves;
    };
    const FloorCase cases[] = {
        {"just above a microampere", 1.01e-6, "1.01 \xB5" "Amps", "0 Volts", true},
        {"just below a microampere", 0.99e-6, "0 Amps", "0 Volts", false},
        {"just above ten microvolts", 10.1e-6, "10.1 \xB5" "Amps", "10.1 \xB5Volts", true},
        {"just below ten microvolts", 9.9e-6, "9.9 \xB5" "Amps", "0 Volts", true},
    };
    constexpr double kMeasured = 1;
    for (const FloorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [plus, minus] = Cell(Hole(2, 6));
        // Besides the series resistor: the measured ohm, the cell's 0.5
        // ohm, the shunt's 0.01 and two jumpers.
        const double others = kMeasured + 0.5 + 0.01 + 2 * testsupport::kJumperOhms;
        Resistor(1.5 / c.current - others, plus, Hole(8, 18));
        ExpectReadingsOnFrom(kMeasured, minus, c.amperes, c.volts, c.needleMoves);
    }
}

TEST_F(LabMeterReading, TheNeedleRestsOnlyBelowAMicroampere)
{
    EXPECT_EQ(CurrentGauge::NeedleRow(9e-7, 5, 1), kNeedleAtRest);
    EXPECT_EQ(CurrentGauge::NeedleRow(0, 5, 1), kNeedleAtRest);
    EXPECT_EQ(CurrentGauge::NeedleRow(1e-6, 5, 1), kNeedleLeft);
    EXPECT_EQ(CurrentGauge::NeedleRow(0.0075, 5, 1), kNeedleLeft);
    EXPECT_EQ(CurrentGauge::NeedleRow(0.0075, -5, 0), kNeedleLeft);
    EXPECT_EQ(CurrentGauge::NeedleRow(0.01, 5, 1), kNeedleLeft);
    EXPECT_EQ(CurrentGauge::NeedleRow(0.01, -5, 1), kNeedleRight);
    EXPECT_EQ(CurrentGauge::NeedleRow(0.01, 5, 0), kNeedleRight);
    EXPECT_EQ(CurrentGauge::NeedleRow(std::nan(""), 5, 1), kNeedleAtRest);
}

// The ohmmeter across resistors from 1 ohm to 470 kilohms, and across
// nothing.
TEST_F(LabMeterReading, TheOhmmeterReadsWithinOnePercentAndOutOfRangeAcrossNothing)
{
    ResistanceAcquirer* ohms = Ohms();
    ASSERT_NE(ohms, nullptr);
    ResistanceGauge* gauge = ohms->GetGauge();
    ASSERT_TRUE(PlaceAt(gauge, Hole(4, 4)));
    board->SolveNow();
    double value = 0;
    int16_t unit = 0;
    ASSERT_EQ(ohms->GetReading(&value, &unit), kReadingValue);
    EXPECT_EQ(unit, kUnitResistance);
    EXPECT_EQ(value, kOutOfRangeOhms);
    EXPECT_EQ(Readout(0, 2), "Over 1 MOhms");
    for (const double across : {1.0, 470.0, 470000.0}) {
        SCOPED_TRACE(across);
        testsupport::TestResistorPart* part = Resistor(across, Hole(4, 4), Hole(4, 6));
        board->SolveNow();
        ASSERT_EQ(ohms->GetReading(&value, &unit), kReadingValue);
        EXPECT_NEAR(value, across, across * 0.01);
        part->SetOnBoard(0);
    }
}

TEST_F(LabMeterReading, TheOhmmeterReadsAColdBulbAndNeverLightsIt)
{
    CircuitPartSupply* bulbs = SupplyOf(partrec::code::kLIT, 1);
    ASSERT_NE(bulbs, nullptr);
    auto* bulb = static_cast<ResistivePart*>(CreateOverHole(bulbs, Hole(8, 8), 0));
    ASSERT_TRUE(bulb->PrepareDrop(board.get()) && bulb->SetOnBoard(1));
    owned.emplace_back(bulb);
    const std::vector<Connector*> legs = bulb->ConnectorList();
    Resistor(testsupport::kJumperOhms, legs[0]->GetHolePosition(), Hole(4, 4));
    Resistor(testsupport::kJumperOhms, legs[1]->GetHolePosition(), Hole(4, 6));
    ResistanceAcquirer* ohms = Ohms();
    ASSERT_TRUE(PlaceAt(ohms->GetGauge(), Hole(4, 4)));
    board->SolveNow();
    double value = 0;
    int16_t unit = 0;
    ASSERT_EQ(ohms->GetReading(&value, &unit), kReadingValue);
    const double cold = bulb->GetModel().GetResistance();
    EXPECT_NEAR(value, cold, cold * 0.01);
    EXPECT_EQ(bulb->GetRow(), 0) << "the test current lights nothing";
}

// A test current of nothing sees an infinite resistance: out of range, never
// a number made of it.
TEST(LabMeterGauge, ANonFiniteSourceResistanceReadsOutOfRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ResistanceGauge::MeasuredResistance(inf, 1e7), kOutOfRangeOhms);
    EXPECT_EQ(ResistanceGauge::MeasuredResistance(nan, 1e7), kOutOfRangeOhms);
    EXPECT_EQ(ResistanceGauge::MeasuredResistance(1e7, 1e7), kOutOfRangeOhms);
    EXPECT_NEAR(ResistanceGauge::MeasuredResistance(1e7 * 470 / (1e7 + 470), 1e7), 470, 1e-6);
}

// The wells and the channels.
using LabMeterPanel = MeterPanel;

TEST_F(LabMeterPanel, EachChannelStartsOnADifferentFunctionWithItsPartsParked)
{
    const int32_t starts[kMeterChannels] = {partrec::code::kVPB, partrec::code::kIPB, partrec::code::kRPB};
    for (int16_t c = 0; c < kMeterChannels; ++c) {
        SCOPED_TRACE(c);
        ASSERT_EQ(Channel(c)->GetAcquirerCount(), 3);
        EXPECT_EQ(Channel(c)->GetCurrentIndex(), 0);
        EXPECT_EQ(Channel(c)->GetCurrent()->GetSignature().mCode, starts[c]);
        EXPECT_EQ(Channel(c)->GetButtons()->GetSelectedId(), 0);
        for (int16_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Readout(c, i), "") << "nothing on the board";
            // Each button shows the letter of the function it selects.
            const int32_t code = Channel(c)->GetAcquirer(i)->GetSignature().mCode;
            const int16_t letter = code == partrec::code::kVPB ? 0 : code == partrec::code::kIPB ? 1 : 2;
            const auto& entry = Channel(c)->GetButtons()->GetEntry(Channel(c)->GetButtons()->FindById(i));
            EXPECT_EQ(entry.button->GetDescriptor().resourceId, kMeterButtonPicture + letter) << i;
        }
    }
    // The red tip in the left half of the well, the black one in the right.
    const CRect16 well = CircuitDataAcquirerInventory::PanelRect(0);
    const int16_t half = static_cast<int16_t>(well.Width() / 2);
    VoltageProbe* red = Volts()->GetRedTip();
    VoltageProbe* black = Volts()->GetBlackTip();
    EXPECT_TRUE(red->IsVisible() && black->IsVisible());
    EXPECT_GE(red->GetLocation().x, well.left);
    EXPECT_LE(red->GetLocation().x + red->GetCellWidth(), well.left + half);
    EXPECT_GE(black->GetLocation().x, well.right - half);
    EXPECT_LE(black->GetLocation().x + black->GetCellWidth(), well.right);
    EXPECT_FALSE(Amperes()->GetGauge()->IsVisible()) << "an inactive function's gauge is hidden";
    // Every signature is the panel's, and each channel's are its own.
    EXPECT_TRUE(tester->HasSignature({partrec::code::kIPB, 723}));
    EXPECT_EQ(tester->SelectBySignature({partrec::code::kIPB, 723}), Amperes());
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 1);
    EXPECT_TRUE(Amperes()->GetGauge()->IsVisible());
    EXPECT_FALSE(red->IsVisible());
}

TEST_F(LabMeterPanel, TipsNeverShareAHole)
{
    VoltageDropAcquirer* volts = Volts();
    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), Hole(3, 3)));
    VoltageProbe* black = volts->GetBlackTip();
    black->SetPosition(board->HoleToPoint(Hole(3, 3)) - black->FirstConnector()->GetOffset());
    ASSERT_TRUE(black->PrepareDrop(board.get()));
    EXPECT_EQ(black->IsDropSpotFree(), 0);
    black->SetPosition(board->HoleToPoint(Hole(3, 4)) - black->FirstConnector()->GetOffset());
    ASSERT_TRUE(black->PrepareDrop(board.get()));
    EXPECT_EQ(black->IsDropSpotFree(), 1);
}

TEST_F(LabMeterPanel, TurningAParkedGaugeKeepsItInTheMiddleOfItsWell)
{
    tester->SelectFunction(0, 1);
    CurrentGauge* gauge = Amperes()->GetGauge();
    ASSERT_TRUE(gauge->IsVisible());
    const CRect16 well = CircuitDataAcquirerInventory::PanelRect(0);
    auto centre = [&] {
        const CPoint16 at = gauge->GetLocation();
        return CPoint16(static_cast<int16_t>(at.x + gauge->GetCellWidth() / 2),
                        static_cast<int16_t>(at.y + gauge->GetCellHeight() / 2));
    };
    const CPoint16 before = centre();
    ASSERT_TRUE(gauge->TurnBy(90));
    EXPECT_EQ(gauge->GetAngle(), 90);
    const CPoint16 after = centre();
    EXPECT_LE(std::abs(after.x - (well.left + well.right) / 2), 1);
    EXPECT_LE(std::abs(after.y - (well.top + well.bottom) / 2), 1);
    EXPECT_LE(std::abs(after.x - before.x), 1);
    EXPECT_FALSE(gauge->IsOnBoard());
}

// Dropped from the well: a channel moves on once its function is complete.
TEST_F(LabMeterPanel, PlacingAFunctionsLastPartMovesTheChannelOn)
{
    VoltageDropAcquirer* volts = Volts();
    ASSERT_TRUE(PlaceAt(volts->GetRedTip(), Hole(3, 3)));
    Channel(0)->OnProbePlaced(volts->GetRedTip());
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 0) << "the black tip still waits";
    ASSERT_TRUE(PlaceAt(volts->GetBlackTip(), Hole(3, 6)));
    Channel(0)->Command(kCmdPartPlacedFromBin, reinterpret_cast<intptr_t>(volts->GetBlackTip()));
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 1);
    EXPECT_EQ(Channel(0)->GetButtons()->GetSelectedId(), 1);
    EXPECT_TRUE(Amperes()->GetGauge()->IsVisible());
    EXPECT_TRUE(volts->GetRedTip()->IsVisible()) << "tips on the board stay";

    ASSERT_TRUE(PlaceAt(Amperes()->GetGauge(), Hole(8, 3)));
    Channel(0)->OnProbePlaced(Amperes()->GetGauge());
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 2);
    ASSERT_TRUE(PlaceAt(Ohms()->GetGauge(), Hole(12, 3)));
    Channel(0)->OnProbePlaced(Ohms()->GetGauge());
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 2) << "every function is placed: the channel stays";
    // A part of another channel moves nothing here.
    Channel(0)->OnProbePlaced(Function<CurrentAcquirer>(1, 0)->GetGauge());
    EXPECT_EQ(Channel(0)->GetCurrentIndex(), 2);
}

TEST_F(LabMeterPanel, OnlyChangedReadoutsAreDrawnAgain)
{
    const auto [plus, minus] = Cell(Hole(2, 6));
    Resistor(1000, plus, minus);
    ASSERT_TRUE(PlaceAt(Volts()->GetRedTip(), plus));
    ASSERT_TRUE(PlaceAt(Volts()->GetBlackTip(), minus));
    board->SolveNow();
    int32_t drawn = 0;
    for (int16_t c = 0; c < kMeterChannels; ++c)
        drawn += Channel(c)->GetReadoutRedraws();
    board->SolveNow();
    int32_t again = 0;
    for (int16_t c = 0; c < kMeterChannels; ++c)
        again += Channel(c)->GetReadoutRedraws();
    EXPECT_EQ(again, drawn) << "the same solution draws nothing";
    EXPECT_NE(Readout(0, 0), "");
}

// Lab records of the meters.
using LabMeterRecords = MeterPanel;

namespace {

Bytes TipRecord(CircuitBoardPosition hole, int16_t selection, int16_t flag)
{
    DataWriter writer;
    writer.WriteValue<int16_t>(hole.mRow);
    writer.WriteValue<int16_t>(hole.mColumn);
    writer.WriteValue<int16_t>(selection);
    writer.WriteValue<int16_t>(flag);
    return Bytes(writer.Data(), writer.Data() + writer.Size());
}

} // namespace

TEST_F(LabMeterRecords, AReadTipReplacesTheOldOneAndWritesBackItsBytes)
{
    VoltageDropAcquirer* volts = Volts();
    const VoltageProbe* old = volts->GetBlackTip();
    const Bytes record = TipRecord(Hole(5, 7), 0, kBlackTip);
    DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
    ASSERT_TRUE(tester->ReadProbe(board.get(), &reader, {partrec::code::kVPB, 701}, 1));
    VoltageProbe* tip = volts->GetBlackTip();
    EXPECT_NE(tip, old);
    EXPECT_TRUE(tip->IsOnBoard());
    EXPECT_EQ(tip->FirstConnector()->GetHolePosition(), Hole(5, 7));
    EXPECT_EQ(tip->GetLayer(), board->GetLayer(kBoardLayerProbes)) << "above the parts it touches";
    DataWriter writer;
    tip->Write(&writer);
    EXPECT_EQ(Bytes(writer.Data(), writer.Data() + writer.Size()), record);
}

TEST_F(LabMeterRecords, DamagedOrUnknownEntriesAreRefused)
{
    struct Entry {
        const char* what;
        SCircuitPartSignature signature;
        Bytes bytes;
    };
    const Entry entries[] = {
        {"a probe flag of neither tip", {partrec::code::kVPB, 701}, TipRecord(Hole(5, 7), 0, 2)},
        {"a tip record cut short", {partrec::code::kVPB, 701}, Bytes(6, 0)},
        {"a gauge record cut short", {partrec::code::kIPB, 723}, Bytes(6, 0)},
        {"a gauge at no quarter turn", {partrec::code::kIPB, 723}, Bytes{5, 0, 5, 0, 45, 0, 0, 0}},
        {"no meter of the signature", {partrec::code::kVPB, 999}, TipRecord(Hole(5, 7), 0, kRedTip)},
        // Its point would wrap round to a hole of the board.
        {"a tip in a row far off the board", {partrec::code::kVPB, 701}, TipRecord(Hole(26228, 2), 0, kRedTip)},
        {"a gauge in a column far off the board", {partrec::code::kIPB, 723}, Bytes{5, 0, 0x74, 0x66, 0, 0, 0, 0}},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        const VoltageProbe* red = Volts()->GetRedTip();
        const VoltageProbe* black = Volts()->GetBlackTip();
        const CurrentGauge* gauge = Amperes()->GetGauge();
        DataReader reader = DataReader::OverCopy(e.bytes.data(), static_cast<int32_t>(e.bytes.size()), 0);
        EXPECT_FALSE(tester->ReadProbe(board.get(), &reader, e.signature, 1));
        EXPECT_EQ(Volts()->GetRedTip(), red);
        EXPECT_EQ(Volts()->GetBlackTip(), black);
        EXPECT_EQ(Amperes()->GetGauge(), gauge);
        EXPECT_TRUE(board->Parts().empty());
    }
}

TEST(LabMeterRecordBytes, ProbeListsAreBoundedByTheirBytes)
{
    const Bytes two = partrec::EncodeProbeList({{partrec::code::kVPB, 701}, {partrec::code::kIPB, 723}});
    EXPECT_EQ(partrec::ParseProbeList(two.data(), two.size()).size(), 2u);
    Bytes claimsNine = two;
    claimsNine[0] = 9;
    EXPECT_EQ(partrec::ParseProbeList(claimsNine.data(), claimsNine.size()).size(), 2u);
    Bytes cut(two.begin(), two.end() - 1);
    EXPECT_EQ(partrec::ParseProbeList(cut.data(), cut.size()).size(), 1u);
    Bytes negative = two;
    negative[1] = 0x80;
    EXPECT_TRUE(partrec::ParseProbeList(negative.data(), negative.size()).empty());
    EXPECT_TRUE(partrec::ParseProbeList(two.data(), 1).empty());

    partrec::SProbeRecord record;
    const Bytes ohmmeter = partrec::EncodeProbeRecord(partrec::code::kRPB, {0, 712, 5, 712, 713});
    EXPECT_TRUE(partrec::ParseProbeRecord(partrec::code::kRPB, ohmmeter.data(), ohmmeter.size(), record));
    EXPECT_EQ(record.secondModelId, 713);
    EXPECT_FALSE(partrec::ParseProbeRecord(partrec::code::kRPB, ohmmeter.data(), 8, record));
    EXPECT_FALSE(partrec::ParseProbeRecord(partrec::code::kFLT, ohmmeter.data(), ohmmeter.size(), record));
}

// Damaged or unusual meter resources: the rest keeps working.
struct ModuleChange {
    const char* what;
    std::function<void(Resources&)> apply;
    int32_t channelZeroFunctions;
    // The channels share the appearances and model records.
    int32_t otherChannelFunctions = 3;
};

class LabMeterResources : public MeterPanel, public ::testing::WithParamInterface<ModuleChange> {
protected:
    void Change(Resources& resources) override { GetParam().apply(resources); }
};

const ResTag kTIV = partrec::kProbeListTag;

const ModuleChange kChanges[] = {
    {"a list of two", [](Resources& r) {
         r[{kTIV, 2105}] = partrec::EncodeProbeList({{partrec::code::kVPB, 701}, {partrec::code::kIPB, 723}});
     }, 2},
    {"a count beyond the list", [](Resources& r) { r[{kTIV, 2105}][0] = 40; }, 3},
    {"an unknown code", [](Resources& r) {
         r[{kTIV, 2105}] = partrec::EncodeProbeList(
             {{partrec::code::kVPB, 701}, {MakePartCode("XYZ"), 1}, {partrec::code::kRPB, 712}});
     }, 2},
    {"a voltmeter record cut short", [](Resources& r) { r[{partrec::PartCodeTag(partrec::code::kVPB), 2701}].resize(4); }, 2},
    {"an ammeter without its shunt", [](Resources& r) { r.erase({partrec::kResistorTag, 2723}); }, 2, 2},
    {"an ohmmeter appearance damaged", [](Resources& r) { r[{partrec::kAppearanceTag, 2712}].resize(10); }, 2, 2},
    {"no list at all", [](Resources& r) { r.erase({kTIV, 2105}); }, 0},
};

// Each case named by its words, run together: "a list of two" is AListOfTwo.
std::string CaseName(const ::testing::TestParamInfo<ModuleChange>& info)
{
    std::string name;
    bool upper = true;
    for (const char* c = info.param.what; *c; ++c) {
        if (*c == ' ') {
            upper = true;
        } else {
            name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
            upper = false;
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Changed, LabMeterResources, ::testing::ValuesIn(kChanges), CaseName);

TEST_P(LabMeterResources, TheDamagedFunctionIsLeftOutAndTheRestWorks)
{
    CircuitDataAcquirerInventory* channel = Channel(0);
    ASSERT_EQ(channel->GetAcquirerCount(), GetParam().channelZeroFunctions);
    EXPECT_EQ(Channel(1)->GetAcquirerCount(), GetParam().otherChannelFunctions);
    DataAcquirerButtonGroup* buttons = channel->GetButtons();
    for (int16_t i = 0; i < kMeterFunctions; ++i) {
        const auto position = buttons->FindById(i);
        ASSERT_NE(position, nullptr);
        EXPECT_EQ(buttons->GetEntry(position).button->IsVisible(), i < GetParam().channelZeroFunctions) << i;
    }
    // A function past the list does nothing.
    const int16_t before = channel->GetCurrentIndex();
    tester->SelectFunction(0, 2);
    if (GetParam().channelZeroFunctions < 3) {
        EXPECT_EQ(channel->GetCurrentIndex(), before);
    }
    tester->UpdateAllReadouts();
    if (channel->GetAcquirerCount() > 0) {
        CircuitDataAcquirer* first = channel->GetAcquirer(0);
        first->SetActive(1);
        channel->OnProbePlaced(nullptr);
    }
}
