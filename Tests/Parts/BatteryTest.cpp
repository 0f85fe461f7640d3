// SPDX-License-Identifier: GPL-3.0-or-later
// The battery: an ideal source behind its internal resistance on the
// board's analyzer, its models and node leaving and rejoining with it, its
// 8-byte record and its help line.
#include <gtest/gtest.h>

#include "Foundation/DataWriter.h"
#include "PartsEngine.h"

namespace {

// The suite is named after the part; the part's class is ::Battery here.
class Battery : public partstest::PartsEngine {};

TEST_F(Battery, ACellAcrossTenOhmsAndTwoInSeries)
{
    // The cell's + leg (leg 1) on (2, 5), its - leg three holes left.
    ::Battery* cell = PlaceBattery(1, {2, 5});
    ASSERT_NE(cell, nullptr);
    testsupport::TestResistorPart load(10);
    ASSERT_TRUE(load.PlaceOn(board.get(), {2, 5}, {2, 2}));
    board->SolveNow();
    EXPECT_NEAR(board->VoltageBetween({2, 5}, {2, 2}), 1.5 * 10 / 10.5, 1e-4);
    EXPECT_GT(board->Solutions(), 0);
    EXPECT_GT(load.updates, 0);

    // A second cell in series: its - leg on the first one's + leg.
    load.SetOnBoard(0);
    ::Battery* second = PlaceBattery(1, {2, 8});
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(load.PlaceOn(board.get(), {2, 8}, {2, 2}));
    board->SolveNow();
    EXPECT_NEAR(board->VoltageBetween({2, 8}, {2, 2}), 3.0 * 10 / 11, 1e-3);
    load.SetOnBoard(0);
    delete second;
    delete cell;
    EXPECT_EQ(board->HoleNodeCount(), 0);
    EXPECT_TRUE(board->Parts().empty());
}

TEST_F(Battery, OffTheBoardItsNodeAndModelsLeaveTheAnalyzerAndReturn)
{
    ::Battery* cell = PlaceBattery(2, {3, 6});
    ASSERT_NE(cell, nullptr);
    CircuitAnalyzer* analyzer = board->GetAnalyzer();
    EXPECT_TRUE(cell->GetInternalNode().IsAttached());
    EXPECT_TRUE(cell->GetSource().IsAttached());
    EXPECT_TRUE(cell->GetInternalResistance().IsAttached());
    const int32_t models = analyzer->GetModels().GetCount();

    ASSERT_TRUE(cell->SetOnBoard(0));
    EXPECT_FALSE(cell->GetInternalNode().IsAttached());
    EXPECT_FALSE(cell->GetSource().IsAttached());
    EXPECT_FALSE(cell->GetInternalResistance().IsAttached());
    EXPECT_EQ(analyzer->GetModels().GetCount(), models - 2);
    EXPECT_EQ(board->HoleNodeCount(), 0);

    ASSERT_TRUE(cell->PrepareDrop(board.get()));
    ASSERT_TRUE(cell->SetOnBoard(1));
    EXPECT_TRUE(cell->GetInternalNode().IsAttached());
    EXPECT_EQ(analyzer->GetModels().GetCount(), models);
    delete cell;
}

TEST_F(Battery, ItsRecordIsEightBytesAndItsHelpLineItsVoltage)
{
    ::Battery* cell = PlaceBattery(1, {4, 7}, 90);
    ASSERT_NE(cell, nullptr);
    DataWriter writer;
    cell->Write(&writer);
    ASSERT_EQ(writer.Size(), 8);
    const int16_t* fields = reinterpret_cast<const int16_t*>(writer.Data());
    EXPECT_EQ(fields[0], 4);
    EXPECT_EQ(fields[1], 7);
    EXPECT_EQ(fields[2], 90);
    EXPECT_EQ(fields[3], 0);

    cell->DescribeHelp();
    EXPECT_EQ(HelpText(), "1.5 V cell: 1.5 Volts");
    delete cell;
}

} // namespace
