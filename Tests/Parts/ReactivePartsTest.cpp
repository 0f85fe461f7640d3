// SPDX-License-Identifier: GPL-3.0-or-later
// Capacitors, coils and the transistor: charging and the current's rise in
// time on the stepped clock, a charge kept through a lab and a copy, a
// capacitor blowing once, and the transistor's legs.
#include <gtest/gtest.h>

#include <cmath>

#include "PartCircuits.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/Inductor.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Parts/Transistor.h"

namespace {

using partstest::Bytes;
namespace code = partrec::code;

class ReactiveParts : public partstest::PartCircuits {
protected:
    // Steps the engine until the last solution lies `seconds` after the
    // start; the seconds it lies after.
    double RunFor(double seconds)
    {
        const double start = GetSecondsNow();
        SCircuitState* state = board->GetAnalyzer()->GetCircuitState();
        for (int tick = 0; tick < 100000 && state->wallClockSeconds - start < seconds - 1e-9; ++tick)
            Step();
        return state->wallClockSeconds - start;
    }
};

TEST_F(ReactiveParts, ACapacitorChargesThroughAResistor)
{
    // 220 mF through 10 ohm on the 1.5 V cell (0.5 ohm inside): 2.31 s.
    auto* capacitor = Place<Capacitor>(code::kCAP, 1, {4, 4});
    ASSERT_NE(capacitor, nullptr);
    const Source cell = Batteries({1});
    Across(cell, capacitor, 1, 2, 10);
    board->SolveNow();
    const double elapsed = RunFor(1.0);
    EXPECT_NEAR(elapsed, 1.0, 0.07);
    const double expected = 1.5 * (1 - std::exp(-elapsed / (10.5 * 0.22)));
    EXPECT_NEAR(capacitor->GetModel().GetVoltage(), expected, expected * 0.01);
    EXPECT_NEAR(capacitor->GetModel().GetVoltage(), 0.527, 0.527 * 0.03);
    EXPECT_FALSE(capacitor->IsBroken());
    capacitor->DescribeHelp();
    EXPECT_EQ(HelpText(), "Big capacitor: 220 mFarads");
}

TEST_F(ReactiveParts, AChargeKeepsItsSignThroughALabAndACopy)
{
    CircuitPartSupply* supply = SupplyOf(code::kCAP, 1);
    auto* capacitor = Place<Capacitor>(supply, {4, 4});
    ASSERT_NE(capacitor, nullptr);
    const Source cell = Batteries({1});
    // Charged the wrong way round: terminal 2 on +.
    Across(cell, capacitor, 2, 1);
    board->SolveNow();
    RunFor(2.0);
    // V(1) - V(2) at the legs.
    const double charged = board->VoltageBetween(HoleOf(capacitor, 1), HoleOf(capacitor, 2));
    ASSERT_LT(charged, -1.0);
    wires.clear();
    capacitor->SetSelected(kNotSelected);
    const Bytes record = Written(capacitor);
    ASSERT_EQ(record.size(), 20u);
    ASSERT_TRUE(capacitor->SetOnBoard(0));

    // Read from a lab: on the board, then its charge.
    CircuitBinPart* read = FromLab(supply, record);
    ASSERT_NE(read, nullptr);
    auto* fromLab = dynamic_cast<Capacitor*>(read);
    ASSERT_NE(fromLab, nullptr);
    // A solution with nothing else across it keeps the charge's sign.
    Wire(HoleOf(fromLab, 1), HoleOf(fromLab, 2), 1e9);
    board->SolveNow();
    EXPECT_NEAR(board->VoltageBetween(HoleOf(fromLab, 1), HoleOf(fromLab, 2)), charged, std::abs(charged) * 0.02);
    wires.clear();
    delete read;

    // A copy: read off the board, then placed.
    DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
    reader.SetVersion(260);
    CircuitBinPart* copy = supply->CreatePartFromReader(board.get(), &reader);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->IsOnBoard());
    ASSERT_TRUE(copy->PrepareDrop(board.get()));
    ASSERT_TRUE(copy->SetOnBoard(1));
    Wire(HoleOf(copy, 1), HoleOf(copy, 2), 1e9);
    board->SolveNow();
    EXPECT_NEAR(board->VoltageBetween(HoleOf(copy, 1), HoleOf(copy, 2)), charged, std::abs(charged) * 0.02);
    wires.clear();
    copy->SetOnBoard(0);
}

TEST_F(ReactiveParts, ACapacitorOverItsRatingBlowsOnce)
{
    // Kind 3 rated 1 V for 1 s on the 1.5 V cell.
    CircuitPartSupply* shipped = SupplyOf(code::kCAP, 2);
    ASSERT_NE(shipped, nullptr);
    Capacitor::Record record{};
    ASSERT_TRUE(partload::LoadRecord(partrec::kCapacitorTag, 2, record));
    ASSERT_EQ(partrec::RecordField(record.data(), 4), CapacitorModel::kBreaksDown);
    record[6] = 1;
    record[7] = 0;
    record[8] = 0;
    record[9] = 0;
    auto* capacitor = new Capacitor(CPoint16(0, 0), board->GetLayer(kBoardLayerParts), 0, 0, CString2("Small"),
                                    shipped->GetSignature(), shipped->GetRotationImages(), record, 421);
    owned.push_back(capacitor);
    shipped->CreateConnectorsFor(capacitor);
    capacitor->SetPosition(board->HoleToPoint({4, 4}) - capacitor->FirstConnector()->GetOffset());
    ASSERT_TRUE(capacitor->PrepareDrop(board.get()));
    ASSERT_TRUE(capacitor->SetOnBoard(1));
    const Source cell = Batteries({1});
    Across(cell, capacitor);
    board->SolveNow();
    StartedSounds();
    for (int tick = 0; tick < 400 && !capacitor->IsBroken(); ++tick) {
        Step();
        if (capacitor->IsBroken()) {
            EXPECT_FALSE(capacitor->GetModel().IsAttached());
        }
    }
    ASSERT_TRUE(capacitor->IsBroken());
    EXPECT_EQ(capacitor->GetRow(), Capacitor::kBlownRow);
    Step(40);
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(capacitor->GetRow(), Capacitor::kBlownRow);
    // Moved, it stays blown and out of the circuit.
    ASSERT_TRUE(capacitor->SetOnBoard(0));
    ASSERT_TRUE(capacitor->PrepareDrop(board.get()));
    ASSERT_TRUE(capacitor->SetOnBoard(1));
    EXPECT_FALSE(capacitor->GetModel().IsAttached());
    capacitor->ResetImage();
    EXPECT_EQ(capacitor->GetRow(), Capacitor::kBlownRow);
}

TEST_F(ReactiveParts, ACoilsCurrentRisesWithItsTimeConstant)
{
    // 1 H behind 10 ohm on the 1.5 V cell (0.5 ohm inside).
    auto* coil = Place<Inductor>(code::kIND, 1, {4, 4});
    ASSERT_NE(coil, nullptr);
    const Source cell = Batteries({1});
    Across(cell, coil, 1, 2, 10);
    board->SolveNow();
    const double elapsed = RunFor(0.1);
    const double expected = 1.5 / 10.5 * (1 - std::exp(-elapsed * 10.5));
    EXPECT_NEAR(std::abs(coil->GetModel().GetCurrent()), expected, expected * 0.01);
    EXPECT_NEAR(elapsed, 0.1, 0.034);
    EXPECT_EQ(Written(coil).size(), 8u);
    coil->DescribeHelp();
    EXPECT_EQ(HelpText(), "Coil: 1 Henry");
}

TEST_F(ReactiveParts, TheTransistorsLegsAreDrainGateAndSource)
{
    auto* transistor = Place<Transistor>(code::kTRN, 1, {4, 4});
    ASSERT_NE(transistor, nullptr);
    // Gate on source (Vgs 0 V), the 9 V battery from drain to source: the
    // channel passes its saturation current.
    const Source block = Batteries({3});
    Wire(block.plus, HoleOf(transistor, 1));
    Wire(HoleOf(transistor, 3), block.minus);
    Wire(HoleOf(transistor, 2), HoleOf(transistor, 3));
    board->SolveNow();
    EXPECT_NEAR(std::abs(block.cells[0]->GetInternalResistance().GetCurrent()), 0.4, 0.004);
    EXPECT_GT(board->VoltageBetween(HoleOf(transistor, 1), HoleOf(transistor, 3)), 5.0);
    EXPECT_EQ(Written(transistor).size(), 8u);
    transistor->DescribeHelp();
    EXPECT_EQ(HelpText(), "Transistor: its middle leg controls the current through the other two");
    ASSERT_TRUE(transistor->SetOnBoard(0));
    EXPECT_FALSE(transistor->GetModel().IsAttached());
}

} // namespace
