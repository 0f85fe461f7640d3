// SPDX-License-Identifier: GPL-3.0-or-later
// Parts that keep a state (a knob's position, a timer's count, a relay's
// pending change, a thermal switch's heat, a capacitor's charge, a coil, a
// fuse, an LED or a capacitor on its way to blowing, a blown fuse, a burnt bulb) copied and taken off the board and put back:
// the copy and the part put back work in their circuits as the original
// did, and time spent off the board counts for neither.
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/SRunTimeWarmUpRate.h"
#include "PartCircuits.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Inductor.h"
#include "Ruvuzivi/Parts/RelaySwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/ThermalSwitch.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"

namespace {

namespace code = partrec::code;
using partstest::Bytes;

class PartCopies;

// One kind that keeps a state. `circuit` wires the part on the board into
// its test circuit (from its own source at the row); `prepare` brings the
// original into its state there; `read` is what is compared. Each check
// is taken the seconds after the part is back on the board and expects the
// reading the original had just before, moved by the change.
struct KeptState {
    const char* name;
    int32_t code;
    int16_t variant;
    void (*circuit)(PartCopies&, CircuitBinPart*, int16_t sourceRow);
    void (*prepare)(PartCopies&, CircuitBinPart*);
    double (*read)(PartCopies&, CircuitBinPart*);
    struct Check {
        double seconds;
        double change;
    };
    std::vector<Check> checks;
    double within;
};

void PrintTo(const KeptState& kind, std::ostream* os) { *os << kind.name; }

class PartCopies : public partstest::PartCircuits, public ::testing::WithParamInterface<KeptState> {
public:
    SCircuitState* State() { return board->GetAnalyzer()->GetCircuitState(); }
    // Steps the engine until the last solution lies the seconds after now.
    void RunFor(double seconds)
    {
        const double start = GetSecondsNow();
        for (int tick = 0; tick < 100000 && State()->wallClockSeconds - start < seconds - 1e-9; ++tick)
            Step();
    }
    double Across(CircuitBinPart* part, int16_t a, int16_t b)
    {
        return board->VoltageBetween(HoleOf(part, a), HoleOf(part, b));
    }
    // A source of the battery variants at the row wired + to terminal a and
    // - to b through the ohms.
    void Feed(CircuitBinPart* part, int16_t row, std::vector<int16_t> cells, int16_t a, int16_t b,
              double ohms = testsupport::kJumperOhms)
    {
        const Source source = Batteries(std::move(cells), row);
        PartCircuits::Across(source, part, a, b, ohms);
    }
    void Put(CircuitBinPart* part, CircuitBoardPosition hole)
    {
        part->SetPosition(board->HoleToPoint(hole) - part->FirstConnector()->GetOffset());
        ASSERT_TRUE(part->PrepareDrop(board.get()));
        ASSERT_TRUE(part->SetOnBoard(1));
    }
    using PartCircuits::Step;
};

template <typename T>
T* As(CircuitBinPart* part)
{
    return dynamic_cast<T*>(part);
}

TEST_P(PartCopies, TheCopyAndThePartPutBackWorkAsTheOriginal)
{
    const KeptState& kind = GetParam();
    CircuitPartSupply* supply = SupplyOf(kind.code, kind.variant, 4);
    ASSERT_NE(supply, nullptr);
    // The original from the bin, so that it offers a copy: a fresh part's
    // record counted against the bin.
    const CircuitBoardPosition original(4, 4);
    const CircuitBoardPosition elsewhere(11, 4);
    Bytes fresh;
    {
        CircuitBinPart* part = Place(supply, original);
        ASSERT_NE(part, nullptr);
        fresh = Written(part);
        std::erase(owned, part);
        delete part;
    }
    fresh[6] = 0xff;
    fresh[7] = 0xff;
    CircuitBinPart* part = FromLab(supply, fresh, 1);
    ASSERT_NE(part, nullptr);
    kind.circuit(*this, part, 2);
    board->SolveNow();
    kind.prepare(*this, part);
    board->SolveNow();
    const double before = kind.read(*this, part);

    // Copied as a child's Control press does, then both off the board a
    // while.
    // A broken part has gone back to the bin's count and offers no copy:
    // its copy is made from its record, as a lab or an undo makes it.
    CircuitBinPart* copy = nullptr;
    if (part->CanDuplicate()) {
        copy = dynamic_cast<CircuitBinPart*>(part->Duplicate());
    } else {
        const Bytes record = Written(part);
        DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
        reader.SetVersion(260);
        copy = supply->CreatePartFromReader(board.get(), &reader);
    }
    ASSERT_NE(copy, nullptr);
    ASSERT_FALSE(copy->IsOnBoard());
    ASSERT_TRUE(part->SetOnBoard(0));
    RunFor(2);

    ASSERT_NO_FATAL_FAILURE(Put(part, original));
    ASSERT_NO_FATAL_FAILURE(Put(copy, elsewhere));
    kind.circuit(*this, copy, 10);
    board->SolveNow();
    const double back = GetSecondsNow();
    for (const KeptState::Check& check : kind.checks) {
        RunFor(check.seconds - (GetSecondsNow() - back));
        SCOPED_TRACE(testing::Message() << check.seconds << " s after");
        EXPECT_NEAR(kind.read(*this, part), before + check.change, kind.within) << "the part put back";
        EXPECT_NEAR(kind.read(*this, copy), before + check.change, kind.within) << "the copy";
    }
    wires.clear();
    // A part that broke has left its bin item, and is the test's to delete.
    for (CircuitBinPart* each : {part, copy}) {
        each->SetOnBoard(0);
        if (!each->GetInventoryItem())
            delete each;
    }
}

void KnobAt(PartCopies&, CircuitBinPart* part, int16_t position)
{
    As<Potentiometer>(part)->SetPosition(position, 0);
}

const KeptState kKinds[] = {
    // The 1 kohm potentiometer across the 1.5 V cell: the wiper's share.
    {"KnobHalfWay", code::kRTY, 2,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 3, 1); },
     [](PartCopies& t, CircuitBinPart* p) { KnobAt(t, p, 2); },
     [](PartCopies& t, CircuitBinPart* p) { return std::fabs(t.Across(p, 2, 1)); },
     {{0, 0}},
     1e-3},
    {"KnobAtTheTop", code::kRTY, 2,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 3, 1); },
     [](PartCopies& t, CircuitBinPart* p) { KnobAt(t, p, 4); },
     [](PartCopies& t, CircuitBinPart* p) { return std::fabs(t.Across(p, 2, 1)); },
     {{0, 0}},
     1e-3},
    // The rotary switch turned to its third position: the cell through
    // 10 ohm to that position's leg runs through the common leg.
    {"RotarySwitchTurned", code::kRTY, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) {
         t.Feed(p, row, {1}, 2, partrec::kRotaryCommonTerminal, 10);
     },
     [](PartCopies&, CircuitBinPart* p) { As<RotarySwitch>(p)->SetPosition(2, 0); },
     [](PartCopies& t, CircuitBinPart* p) { return std::fabs(t.Across(p, 2, partrec::kRotaryCommonTerminal)); },
     {{0, 0}},
     1e-3},
    // The timer set to 5 s with its drive fed for a second: it goes on
    // counting from the 4 s left.
    {"TimerCounting", code::kTIM, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 4, 5); },
     [](PartCopies& t, CircuitBinPart* p) {
         for (int i = 0; i < 5; ++i)
             As<TimerSwitch>(p)->StepUp();
         t.RunFor(1);
     },
     [](PartCopies&, CircuitBinPart* p) { return As<TimerSwitch>(p)->GetRemaining(); },
     {{0, 0}, {0.5, -0.5}},
     0.1},
    // The relay's coil fed for half its 0.2 s delay: back on the board the
    // delay runs afresh.
    {"RelayChanging", code::kRLY, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 4, 5); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(0.1); },
     [](PartCopies&, CircuitBinPart* p) { return As<RelaySwitch>(p)->IsActuated() ? 1.0 : 0.0; },
     {{0.1, 0}, {0.4, 1}},
     1e-9},
    // The thermal switch half warm (2 per second from 0.05 A; 0.14 A here).
    {"ThermalWarm", code::kTHR, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 1, 2, 10); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(0.2); },
     [](PartCopies&, CircuitBinPart* p) { return As<ThermalSwitch>(p)->GetHeat(); },
     {{0, 0}, {0.1, 0.2}},
     0.15},
    // 1000 uF charged for a second through 1 kohm: its charge, then charging
    // on from it.
    {"CapacitorCharged", code::kCAP, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 1, 2, 1000); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(1); },
     [](PartCopies& t, CircuitBinPart* p) { return t.Across(p, 1, 2); },
     {{0, 0}},
     0.03},
    // The small capacitor (rated 5 V for 1 s) on the 9 V battery for half a
    // second: back on, a whole second again.
    {"CapacitorOverVoltage", code::kCAP, 2,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {3}, 1, 2); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(0.5); },
     [](PartCopies&, CircuitBinPart* p) { return p->IsBroken() ? 1.0 : 0.0; },
     {{0.6, 0}, {1.5, 1}},
     1e-9},
    // The 1 H coil behind 10 ohm: the same current once it has risen again.
    {"CoilCarrying", code::kIND, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {1}, 1, 2, 10); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(1); },
     [](PartCopies&, CircuitBinPart* p) { return std::fabs(As<Inductor>(p)->GetModel().GetCurrent()); },
     {{0.8, 0}},
     0.003},
    // Blown by 18 V: broken (read as 100) and open, the whole source across
    // it.
    {"FuseBlown", code::kFUZ, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {3, 3}, 1, 2); },
     [](PartCopies& t, CircuitBinPart* p) {
         for (int tick = 0; tick < 1200 && !p->IsBroken(); ++tick)
             t.Step();
         ASSERT_TRUE(p->IsBroken());
     },
     [](PartCopies& t, CircuitBinPart* p) { return std::fabs(t.Across(p, 1, 2)) + (p->IsBroken() ? 100 : 0); },
     {{0, 0}, {0.5, 0}},
     0.05},
    // Overloaded for less than its delay (0.1 s at 4 A, rated 0.5 A): back
    // in the overload it has its whole delay again.
    {"FuseOverloaded", code::kFUZ, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {3, 3}, 1, 2); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(0.05); },
     [](PartCopies&, CircuitBinPart* p) { return p->IsBroken() ? 1.0 : 0.0; },
     {{0, 0}, {0.3, 1}},
     1e-9},
    // The LED on the 9 V battery (70 mA, rated 30 mA for 1 s) for half a
    // second: back on, a whole second again.
    {"LEDOverloaded", code::kDIO, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {3}, 1, 2); },
     [](PartCopies& t, CircuitBinPart*) { t.RunFor(0.5); },
     [](PartCopies&, CircuitBinPart* p) { return p->IsBroken() ? 1.0 : 0.0; },
     {{0.6, 0}, {1.5, 1}},
     1e-9},
    {"BulbBurnt", code::kLIT, 1,
     [](PartCopies& t, CircuitBinPart* p, int16_t row) { t.Feed(p, row, {3, 3}, 1, 2); },
     [](PartCopies& t, CircuitBinPart* p) {
         for (int tick = 0; tick < 1200 && !p->IsBroken(); ++tick)
             t.Step();
         ASSERT_TRUE(p->IsBroken());
     },
     [](PartCopies& t, CircuitBinPart* p) { return std::fabs(t.Across(p, 1, 2)) + (p->IsBroken() ? 100 : 0); },
     {{0, 0}, {0.5, 0}},
     0.05},
};

INSTANTIATE_TEST_SUITE_P(PartCopies, PartCopies, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KeptState>& info) { return std::string(info.param.name); });

// The thermal switch's warm-up rows are the program's one row type.
using WarmUpRows = partstest::PartsEngine;

TEST_F(WarmUpRows, TheThermalSwitchsRowsAreTheProgramsOwnRowType)
{
    auto* supply = dynamic_cast<ThermalSwitchSupply*>(SupplyOf(code::kTHR, 1));
    ASSERT_NE(supply, nullptr);
    ASSERT_GE(supply->GetTable().GetSize(), 1);
    const SRunTimeWarmUpRate& row = supply->GetTable().GetAt(0);
    EXPECT_DOUBLE_EQ(row.mHeatingRate, 2.0);
    EXPECT_DOUBLE_EQ(row.mCurrentThreshold, 0.05);
}

} // namespace
