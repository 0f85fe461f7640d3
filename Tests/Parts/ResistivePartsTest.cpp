// SPDX-License-Identifier: GPL-3.0-or-later
// Resistors, test pieces, the resistance strip, bulbs, fuses, heaters and
// motors: their pictures following the power they take, burning out once
// with the bin's count back, their records and their help lines.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "CaseName.h"
#include "PartCircuits.h"
#include "Ruvuzivi/Parts/Conductor.h"
#include "Ruvuzivi/Parts/Fuse.h"
#include "Ruvuzivi/Parts/Heater.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/Resistor.h"
#include "Ruvuzivi/Parts/Spinner.h"
#include "Ruvuzivi/Parts/StripPotentiometer.h"

namespace {

using partstest::Bytes;
namespace code = partrec::code;

class ResistiveParts : public partstest::PartCircuits {};

// Whether any model of the part is attached to the analyzer.
bool AnyModelAttached(CircuitBinPart* part)
{
    if (auto* resistive = dynamic_cast<ResistivePart*>(part))
        return resistive->GetModel().IsAttached();
    if (auto* strip = dynamic_cast<StripPotentiometer*>(part)) {
        for (int16_t i = 0; i < strip->GetTapCount(); ++i)
            if (strip->GetSegment(i).IsAttached())
                return true;
    }
    return false;
}

TEST_F(ResistiveParts, ABulbGlowsByItsPowerAndGoesBackDown)
{
    // Thresholds {0.1, 0.5, 1.0} W on 10 ohm.
    auto* bulb = Place<LightBulb>(code::kLIT, 1, {4, 4});
    ASSERT_NE(bulb, nullptr);
    EXPECT_EQ(bulb->GetLevelCount(), 3);
    const Source cell = Batteries({1});
    Across(cell, bulb);
    board->SolveNow();
    EXPECT_NEAR(bulb->GetPower(), 0.2041, 1e-3);
    EXPECT_EQ(bulb->GetRow(), 1);
    EXPECT_TRUE(bulb->IsPowered());

    // The 4.5 V battery instead of the cell.
    wires.clear();
    cell.cells[0]->SetOnBoard(0);
    const Source flat = Batteries({2}, 7);
    Across(flat, bulb);
    board->SolveNow();
    EXPECT_NEAR(bulb->GetPower(), 1.674, 2e-3);
    EXPECT_EQ(bulb->GetRow(), 3);

    // A series resistance takes the power down: 45 ohm more gives 0.066 W.
    wires.clear();
    Across(flat, bulb, 1, 2, 45);
    board->SolveNow();
    EXPECT_EQ(bulb->GetRow(), 0);
    EXPECT_FALSE(bulb->IsPowered());
    EXPECT_FALSE(bulb->IsBroken());

    // Off the board it goes dark.
    wires.clear();
    Across(flat, bulb);
    board->SolveNow();
    ASSERT_EQ(bulb->GetRow(), 3);
    ASSERT_TRUE(bulb->SetOnBoard(0));
    EXPECT_EQ(bulb->GetRow(), 0);
}

TEST_F(ResistiveParts, ABulbWithoutThresholdsStaysDarkUntilItBurns)
{
    CircuitPartSupply* supply = SupplyOf(code::kLIT, 1);
    auto* shipped = dynamic_cast<LightBulbSupply*>(supply);
    ASSERT_NE(shipped, nullptr);
    // The shipped bulb's pictures and filament, no thresholds.
    std::array<uint8_t, kResistorRecordSize> record{};
    ASSERT_TRUE(partload::LoadRecord(partrec::kResistorTag, 40, record));
    NArray<double> none(0, 1);
    auto* bulb = new LightBulb(CPoint16(0, 0), board->GetLayer(kBoardLayerParts), 0, 0, CString2("Bulb"),
                               supply->GetSignature(), supply->GetRotationImages(), record.data(), 420, none);
    owned.push_back(bulb);
    supply->CreateConnectorsFor(bulb);
    bulb->SetPosition(board->HoleToPoint({4, 4}) - bulb->FirstConnector()->GetOffset());
    ASSERT_TRUE(bulb->PrepareDrop(board.get()));
    ASSERT_TRUE(bulb->SetOnBoard(1));
    const Source source = Batteries({3, 3});
    Across(source, bulb);
    board->SolveNow();
    EXPECT_EQ(bulb->GetRow(), 0);
    StartedSounds();
    for (int tick = 0; tick < 120 && !bulb->IsBroken(); ++tick) {
        Step();
        if (!bulb->IsModelBroken()) {
            EXPECT_EQ(bulb->GetRow(), 0);
        }
    }
    EXPECT_TRUE(bulb->IsBroken());
    EXPECT_EQ(bulb->GetRow(), bulb->GetBurntRow());
    EXPECT_EQ(StartedSounds(), 1);
}

// One kind that burns out: its code and variant, the terminals the
// overload goes across.
struct Burner {
    const char* what;
    int32_t code;
    int16_t variant;
    int16_t a = 1;
    int16_t b = 2;
};

void PrintTo(const Burner& kind, std::ostream* os) { *os << kind.what; }

class Breaking : public partstest::PartCircuits, public ::testing::WithParamInterface<Burner> {};

TEST_P(Breaking, OneSoundTheBrokenRowAndTheBinsCountBackOnce)
{
    const Burner& kind = GetParam();
    CircuitPartSupply* supply = SupplyOf(kind.code, kind.variant, 4);
    ASSERT_NE(supply, nullptr);
    // From the bin and counted against it; whole.
    CircuitBinPart* part = FromLab(supply, Record({4, 4}, -1, Bytes{0, 0}), 1);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(supply->GetQuantity(), 3);
    // Two 9 V batteries: 18 V behind 4 ohm overload every one of them.
    const Source source = Batteries({3, 3});
    Across(source, part, kind.a, kind.b);
    board->SolveNow();
    StartedSounds();
    const int16_t rows = part->GetRowCount();
    for (int tick = 0; tick < 240 && !part->IsBroken(); ++tick) {
        Step();
        // No part reads broken while a model of it is attached.
        if (part->IsBroken()) {
            EXPECT_FALSE(AnyModelAttached(part));
        }
    }
    ASSERT_TRUE(part->IsBroken());
    EXPECT_EQ(part->GetRow(), rows - 1);
    EXPECT_FALSE(AnyModelAttached(part));
    EXPECT_EQ(supply->GetQuantity(), 4);
    EXPECT_FALSE(part->IsFromBin());
    Step(40);
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(supply->GetQuantity(), 4);
    EXPECT_EQ(part->GetRow(), rows - 1);

    // Moved, it stays broken and out of the analyzer.
    const int32_t models = board->GetAnalyzer()->GetModels().GetCount();
    ASSERT_TRUE(part->SetOnBoard(0));
    EXPECT_EQ(part->GetRow(), rows - 1);
    ASSERT_TRUE(part->PrepareDrop(board.get()));
    ASSERT_TRUE(part->SetOnBoard(1));
    EXPECT_EQ(part->GetRow(), rows - 1);
    EXPECT_FALSE(AnyModelAttached(part));
    EXPECT_EQ(board->GetAnalyzer()->GetModels().GetCount(), models);
    part->ResetImage();
    EXPECT_EQ(part->GetRow(), rows - 1);

    // Its record read back: broken at once, without a sound, and not
    // counted against the bin.
    part->SetSelected(kNotSelected);
    const Bytes record = Written(part);
    ASSERT_EQ(record.size(), 10u);
    delete part;
    CircuitBinPart* read = FromLab(supply, record, 1);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsBroken());
    EXPECT_EQ(read->GetRow(), rows - 1);
    EXPECT_FALSE(AnyModelAttached(read));
    EXPECT_EQ(supply->GetQuantity(), 4);
    Step(8);
    EXPECT_EQ(StartedSounds(), 0);
    delete read;
}

INSTANTIATE_TEST_SUITE_P(ResistiveParts, Breaking,
                         ::testing::Values(Burner{"resistor", code::kRES, 1}, Burner{"bulb", code::kLIT, 1},
                                           Burner{"fuse", code::kFUZ, 1}, Burner{"heater", code::kHET, 1},
                                           Burner{"spinner", code::kSPN, 1}, Burner{"strip", code::kSTP, 1, 0, 1}),
                         [](const ::testing::TestParamInfo<Burner>& info) { return std::string(info.param.what); });

TEST_F(ResistiveParts, RecordLengthsFollowTheFailureModeAndTheVersion)
{
    struct Case {
        const char* what;
        int32_t code;
        int16_t variant;
        size_t size;
    };
    for (const Case& c : {Case{"resistor that burns", code::kRES, 1, 10}, Case{"resistor that never fails", code::kRES, 3, 8},
                          Case{"copper", code::kCND, 1, 8}, Case{"plastic", code::kINS, 1, 8},
                          Case{"strip", code::kSTP, 1, 10}, Case{"bulb", code::kLIT, 1, 10},
                          Case{"fuse", code::kFUZ, 1, 10}, Case{"heater", code::kHET, 1, 10},
                          Case{"spinner", code::kSPN, 1, 10}}) {
        auto* part = Place(SupplyOf(c.code, c.variant), {4, 4});
        ASSERT_NE(part, nullptr) << c.what;
        EXPECT_EQ(Written(part).size(), c.size) << c.what;
        part->SetOnBoard(0);
    }
    // Heaters and spinners of data before version 260 read nothing after
    // the placement; the broken flag of a later version is read.
    for (const int32_t kind : {code::kHET, code::kSPN}) {
        CircuitPartSupply* supply = SupplyOf(kind, 1);
        int32_t left = 0;
        CircuitBinPart* old = FromLab(supply, Record({4, 4}, 0, Bytes{1, 0}), 0, 259, &left);
        ASSERT_NE(old, nullptr);
        EXPECT_EQ(left, 2);
        EXPECT_FALSE(old->IsBroken());
        delete old;
        CircuitBinPart* now = FromLab(supply, Record({4, 4}, 0, Bytes{1, 0}), 0, 260, &left);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(left, 0);
        EXPECT_TRUE(now->IsBroken());
        delete now;
    }
}

TEST_F(ResistiveParts, HelpLinesCarryTheValueAndTheLimit)
{
    struct Case {
        int32_t code;
        int16_t variant;
        const char* text;
    };
    for (const Case& c : {Case{code::kRES, 1, "Resistor: 10 Ohms, 250 mWatts"},
                          Case{code::kRES, 3, "Resistor: 1 kOhm"},
                          Case{code::kFUZ, 1, "Fuse: 100 mOhms, 500 mAmps"},
                          Case{code::kSTP, 1, "Resistance strip: total 1 kOhm"}}) {
        auto* part = Place(c.code, c.variant, {4, 4});
        ASSERT_NE(part, nullptr) << c.text;
        part->DescribeHelp();
        EXPECT_EQ(HelpText(), c.text);
        part->SetOnBoard(0);
    }
}

TEST_F(ResistiveParts, ConductorsConductAndInsulatorsDoNot)
{
    const Source cell = Batteries({1});
    struct Case {
        int32_t code;
        int16_t variant;
        bool conducts;
    };
    for (const Case& c : {Case{code::kCND, 1, true}, Case{code::kCND, 2, true}, Case{code::kINS, 1, false},
                          Case{code::kINS, 2, false}}) {
        auto* piece = Place<Conductor>(c.code, c.variant, {4, 4});
        ASSERT_NE(piece, nullptr);
        // Through a 10 ohm resistance: the piece takes almost all of the
        // voltage or almost none.
        Across(cell, piece, 1, 2, 10);
        board->SolveNow();
        const double share = std::abs(piece->GetVoltage()) / 1.5;
        EXPECT_EQ(share < 0.01, c.conducts) << c.code << " " << c.variant;
        EXPECT_EQ(piece->GetRow(), 0);
        EXPECT_FALSE(piece->IsBroken());
        // Terminal 3 is nothing of a resistive part.
        piece->ConnectTerminal(board->GetCircuitNodeAt(cell.plus), 3);
        piece->DisconnectTerminal(board->GetCircuitNodeAt(cell.plus), 3);
        wires.clear();
        piece->SetOnBoard(0);
    }
}

TEST_F(ResistiveParts, AHeaterClimbsAndCoolsARowAtATime)
{
    // 10 ohm, {0.1, 0.5, 1.0} W, heating 10 and cooling 20 ticks a row.
    auto* heater = Place<Heater>(code::kHET, 1, {4, 4});
    ASSERT_NE(heater, nullptr);
    const Source flat = Batteries({2});
    Across(flat, heater);
    board->SolveNow();
    EXPECT_NEAR(heater->GetPower(), 1.674, 2e-3);
    EXPECT_EQ(heater->GetRow(), 0);
    EXPECT_TRUE(heater->IsPowered());
    for (int16_t row = 0; row <= 3; ++row) {
        Step(row == 0 ? 5 : 10);
        EXPECT_EQ(heater->GetRow(), row) << "heating";
    }
    Step(40);
    EXPECT_EQ(heater->GetRow(), 3);

    // Without power, down a row every 20 ticks.
    wires.clear();
    board->SolveNow();
    Step(10);
    for (int16_t row = 3; row >= 0; --row) {
        EXPECT_EQ(heater->GetRow(), row) << "cooling";
        Step(20);
    }
    EXPECT_EQ(heater->GetRow(), 0);

    // Heated again and taken off the board, it cools down to row 0.
    Across(flat, heater);
    board->SolveNow();
    Step(35);
    ASSERT_EQ(heater->GetRow(), 3);
    ASSERT_TRUE(heater->SetOnBoard(0));
    Step(10);
    EXPECT_EQ(heater->GetRow(), 3);
    Step(20);
    EXPECT_EQ(heater->GetRow(), 2);
    Step(60);
    EXPECT_EQ(heater->GetRow(), 0);
    EXPECT_FALSE(heater->IsSlideShowRunning());
    EXPECT_FALSE(heater->IsBroken());
}

TEST_F(ResistiveParts, ASpinnerTurnsByTheVoltagesSignAndItsSpeedByPower)
{
    // 5 ohm; 12 ticks a frame from 50 mW, 6 from 300 mW, 3 from 1 W.
    auto* motor = Place<Spinner>(code::kSPN, 1, {4, 4});
    ASSERT_NE(motor, nullptr);
    const Source cell = Batteries({1});
    Across(cell, motor);
    board->SolveNow();
    ASSERT_TRUE(motor->IsSlideShowRunning());
    const int32_t forward = motor->GetSlideShow().GetOrder();
    EXPECT_EQ(motor->GetSlideShow().GetInterval(), 6);
    EXPECT_EQ(motor->GetFrame(), 1);
    Step(14);
    const int16_t row = motor->GetRow();
    EXPECT_NE(row, 0);
    EXPECT_LT(row, motor->GetBurntRow());

    // More power: the same show, faster.
    wires.clear();
    cell.cells[0]->SetOnBoard(0);
    const Source flat = Batteries({2}, 7);
    Across(flat, motor);
    board->SolveNow();
    EXPECT_EQ(motor->GetSlideShow().GetOrder(), forward);
    EXPECT_EQ(motor->GetSlideShow().GetInterval(), 3);
    EXPECT_EQ(motor->GetRow(), row);

    // The battery turned round: at once the other way.
    wires.clear();
    Across(flat, motor, 2, 1);
    board->SolveNow();
    ASSERT_TRUE(motor->IsSlideShowRunning());
    EXPECT_NE(motor->GetSlideShow().GetOrder(), forward);
    Step(7);

    // Below the first threshold it stops on the frame it shows.
    wires.clear();
    Across(flat, motor, 1, 2, 100);
    const int16_t before = motor->GetRow();
    board->SolveNow();
    EXPECT_FALSE(motor->IsSlideShowRunning());
    EXPECT_EQ(motor->GetRow(), before);
    EXPECT_EQ(motor->GetFrame(), -1);
    Step(20);
    EXPECT_EQ(motor->GetRow(), before);
}

TEST_F(ResistiveParts, AStripSplitsItsTotalBetweenItsTaps)
{
    // Five taps on 1000 ohm: five segments of 200, the last never joining.
    auto* strip = Place<StripPotentiometer>(code::kSTP, 1, {4, 4});
    ASSERT_NE(strip, nullptr);
    ASSERT_EQ(strip->GetTapCount(), 5);
    for (int16_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(strip->GetSegment(i).GetResistance(), 200.0);
        EXPECT_EQ(strip->GetSegment(i).IsAttached(), i < 4) << i;
    }
    const Source cell = Batteries({1});
    struct Case {
        int16_t from;
        int16_t to;
        double ohms;
    };
    for (const Case& c : {Case{1, 3, 400}, Case{0, 4, 800}, Case{3, 4, 200}, Case{0, 1, 200}}) {
        // Through a known 400 ohm: the strip's share tells its resistance.
        Across(cell, strip, c.from, c.to, 400);
        board->SolveNow();
        const double v = board->VoltageBetween(HoleOf(strip, c.from), HoleOf(strip, c.to));
        EXPECT_NEAR(400.5 * v / (1.5 - v), c.ohms, 0.5) << c.from << " to " << c.to;
        wires.clear();
    }
    ASSERT_TRUE(strip->SetOnBoard(0));
    for (int16_t i = 0; i < 5; ++i)
        EXPECT_FALSE(strip->GetSegment(i).IsAttached());
    EXPECT_EQ(board->HoleNodeCount(), 2);
}

} // namespace

namespace {

// A lab module of its own: one definition of the kind, its appearance of
// the rows and taps given, and a 10 ohm resistor record that never fails.
struct Layout {
    const char* what;
    int32_t code;
    std::vector<int16_t> fields; // after the head
    int16_t rows;
    std::vector<int16_t> taps;   // the terminal of each leg
    bool made;
};

void PrintTo(const Layout& layout, std::ostream* os) { *os << layout.what; }

class Refusals : public partstest::PartsEngine, public ::testing::WithParamInterface<Layout> {
protected:
    void WriteLabModule(const std::filesystem::path& local) override
    {
        const Layout& layout = GetParam();
        resfile::CResFileWriter writer;
        writer.Add(MakeResTag("PNT"), 2000, Bytes(4, 0));
        Bytes definition;
        for (int16_t field : {int16_t{1}, int16_t{2}, int16_t{1}})
            partrec::PutInt16(definition, field);
        for (int16_t field : layout.fields)
            partrec::PutInt16(definition, field);
        writer.Add(partrec::PartCodeTag(layout.code), 2001, definition);
        partrec::SPartAppearance appearance;
        appearance.name = layout.what;
        appearance.imageId = 206;
        appearance.rows = layout.rows;
        appearance.width = 90;
        appearance.height = 20;
        for (size_t leg = 0; leg < layout.taps.size(); ++leg)
            appearance.connectors.push_back({static_cast<int16_t>(leg + 1), layout.taps[leg],
                                             static_cast<int16_t>(5 + 15 * leg), 10});
        writer.Add(partrec::kAppearanceTag, 2001, partrec::EncodeAppearance(appearance));
        partstest::AddPartPictures(writer, appearance);
        writer.Add(partrec::kResistorTag, 2001, Bytes{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        writer.Add(MakeResTag("SND"), 2420, Bytes(16, 0x80));
        testsupport::WriteModuleFile(local, 2, writer);
    }
};

TEST_P(Refusals, SuppliesRefuseWhatTheirPicturesOrTapsCannotShow)
{
    const Layout& layout = GetParam();
    std::unique_ptr<CircuitPartSupply> supply(CreateSupply({layout.code, 1, 2}, 0));
    ASSERT_EQ(supply != nullptr, layout.made);
    if (!supply)
        return;
    // A part of a supply that was made never shows its last row alive.
    std::unique_ptr<CircuitBinPart> part(supply->CreatePartAt(103, CPoint16(40, 40), 0));
    ASSERT_NE(part, nullptr);
    EXPECT_FALSE(part->IsBroken());
}

// Thresholds 100 mW, 500 mW and 1 W as {mantissa, exponent} pairs.
const std::vector<int16_t> kThree = {1, -1, 5, -1, 1, 0};

std::vector<int16_t> With(std::vector<int16_t> head, const std::vector<int16_t>& table)
{
    head.insert(head.end(), table.begin(), table.end());
    return head;
}

const Layout kLayouts[] = {
    {"bulb of three levels", code::kLIT, With({1, 420, 3}, kThree), 5, {1, 2}, true},
    {"bulb without its burnt row", code::kLIT, With({1, 420, 3}, kThree), 4, {1, 2}, false},
    {"bulb without thresholds", code::kLIT, {1, 420, 0}, 2, {1, 2}, true},
    {"bulb of one row", code::kLIT, {1, 420, 0}, 1, {1, 2}, false},
    {"bulb of falling thresholds", code::kLIT, {1, 420, 3, 1, 0, 5, -1, 1, -1}, 5, {1, 2}, false},
    {"bulb table cut short", code::kLIT, {1, 420, 3, 1, -1}, 5, {1, 2}, false},
    {"heater of three levels", code::kHET, With({1, 420, 20, 10, 3}, kThree), 5, {1, 2}, true},
    {"heater without its burnt row", code::kHET, With({1, 420, 20, 10, 3}, kThree), 4, {1, 2}, false},
    {"heater without thresholds", code::kHET, {1, 420, 20, 10, 0}, 2, {1, 2}, true},
    {"heater heating in no time", code::kHET, With({1, 420, 20, 0, 3}, kThree), 5, {1, 2}, false},
    {"spinner of two frames", code::kSPN, {1, 420, 1, 1, 6, 1, -1}, 3, {1, 2}, true},
    {"spinner of one frame", code::kSPN, {1, 420, 1, 1, 6, 1, -1}, 2, {1, 2}, false},
    {"spinner without rows", code::kSPN, {1, 420, 1, 0}, 3, {1, 2}, true},
    {"spinner row of no interval", code::kSPN, {1, 420, 1, 1, 0, 1, -1}, 3, {1, 2}, false},
    {"strip of five taps", code::kSTP, {1, 420}, 2, {0, 1, 2, 3, 4}, true},
    {"strip tap past its segments", code::kSTP, {1, 420}, 2, {1, 2, 3, 4, 5}, false},
    {"strip tap twice", code::kSTP, {1, 420}, 2, {0, 1, 1, 3, 4}, false},
    {"strip tap negative", code::kSTP, {1, 420}, 2, {-1, 0, 1, 2, 3}, false},
    {"strip without its burnt row", code::kSTP, {1, 420}, 1, {0, 1, 2, 3, 4}, false},
    {"resistor without its burnt row", code::kRES, {1, 420}, 1, {1, 2}, false},
    {"fuse without its blown row", code::kFUZ, {1, 421}, 1, {1, 2}, false},
};

INSTANTIATE_TEST_SUITE_P(ResistiveParts, Refusals, ::testing::ValuesIn(kLayouts),
                         partstest::CaseName());

} // namespace
