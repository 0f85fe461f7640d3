// SPDX-License-Identifier: GPL-3.0-or-later
// Parts that act by themselves on the stepped clock: the relay changing
// over after its delay and back, the double relay's contacts together,
// the thermal switch tripping, cooling and keeping its heat in a lab, and
// the timer's steps and count, the sound sources' starts, the LEDs' glow rows, burning out and the pair's rows by direction.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PartCircuits.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/Parts/Diode.h"
#include "Ruvuzivi/Parts/MultiSoundSource.h"
#include "Ruvuzivi/Parts/RelaySwitch.h"
#include "Ruvuzivi/Parts/SoundSource.h"
#include "Ruvuzivi/Parts/ThermalSwitch.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"

namespace {

using partstest::Bytes;
namespace code = partrec::code;

class SelfActingParts : public partstest::PartCircuits {
protected:
    SCircuitState* State() { return board->GetAnalyzer()->GetCircuitState(); }
    // Steps the engine solution by solution until the condition holds or
    // the seconds have gone; the seconds of the solution it held at after
    // the start, or -1.
    template <typename Condition>
    double SecondsUntil(double start, double most, Condition holds)
    {
        for (int tick = 0; tick < 100000 && State()->wallClockSeconds - start < most; ++tick) {
            Step();
            if (holds())
                return State()->wallClockSeconds - start;
        }
        return -1;
    }
    void RunFor(double seconds)
    {
        const double start = GetSecondsNow();
        SecondsUntil(start, seconds, [] { return false; });
    }
    // Takes the wire off the board.
    void Cut(testsupport::TestResistorPart* wire)
    {
        for (auto it = wires.begin(); it != wires.end(); ++it)
            if (it->get() == wire) {
                wires.erase(it);
                return;
            }
    }
    // A thermal switch's lab record on hole (4, 4).
    static Bytes ThermalRecord(int16_t closed, double heat)
    {
        DataWriter writer;
        writer.WriteValue<int16_t>(closed);
        writer.WriteValue<double>(heat);
        return Record({4, 4}, kNotSelected, Bytes(writer.Data(), writer.Data() + writer.Size()));
    }
    static constexpr double kSolutionSeconds = 4.0 / 60.0;
};

// The shipped relay: 100 ohm coil, 0.01 W, 0.2 s. A 1.5 V cell on the coil
// gives it 0.0223 W; a second cell drives a 10 ohm load through the
// actuated side.

TEST_F(SelfActingParts, ARelayChangesOverAfterItsDelayAndReleasesAfterItToo)
{
    auto* relay = Place<RelaySwitch>(code::kRLY, 1, {4, 4});
    ASSERT_NE(relay, nullptr);
    EXPECT_EQ(relay->GetRow(), 0);
    relay->DescribeHelp();
    EXPECT_EQ(HelpText(), "Relay: 10 mWatts");
    // The load: a cell from the common leg through 10 ohm to the actuated side.
    const Source load = Batteries({1}, 6);
    Wire(load.plus, HoleOf(relay, 3));
    Wire(HoleOf(relay, 1), load.minus, 10);
    const Source cell = Batteries({1});
    Wire(cell.plus, HoleOf(relay, 4));
    auto* feed = Wire(HoleOf(relay, 5), cell.minus);
    board->SolveNow();
    const double start = State()->wallClockSeconds;
    EXPECT_NEAR(relay->GetCoil().GetPower(), 0.0223, 0.0005);
    EXPECT_NEAR(relay->GetContact().GetCurrent(), 0, 1e-9);
    const double actuated = SecondsUntil(start, 2, [&] { return relay->IsActuated(); });
    EXPECT_GE(actuated, 0.2 - 1e-9);
    EXPECT_LT(actuated, 0.2 + kSolutionSeconds + 0.002);
    EXPECT_EQ(StartedSounds() > 0, true);
    // The contact now carries the load's current (1.5 V into 10.5 ohm).
    board->SolveNow();
    EXPECT_NEAR(std::fabs(relay->GetContact().GetCurrent()), 1.5 / 10.5, 0.01);

    // Released after the same delay.
    Cut(feed);
    board->SolveNow();
    const double off = State()->wallClockSeconds;
    const double released = SecondsUntil(off, 2, [&] { return !relay->IsActuated(); });
    EXPECT_GE(released, 0.2 - 1e-9);
    EXPECT_LT(released, 0.2 + kSolutionSeconds + 0.002);
    board->SolveNow();
    EXPECT_NEAR(relay->GetContact().GetCurrent(), 0, 1e-9);
}

TEST_F(SelfActingParts, ADipInTheCoilsPowerStartsTheDelayAgain)
{
    auto* relay = Place<RelaySwitch>(code::kRLY, 1, {4, 4});
    ASSERT_NE(relay, nullptr);
    const Source cell = Batteries({1});
    Wire(cell.plus, HoleOf(relay, 4));
    auto* feed = Wire(HoleOf(relay, 5), cell.minus);
    board->SolveNow();
    RunFor(0.12);
    EXPECT_FALSE(relay->IsActuated());
    Cut(feed);
    board->SolveNow();
    Step(4);
    EXPECT_FALSE(relay->IsActuated());
    Wire(HoleOf(relay, 5), cell.minus);
    board->SolveNow();
    const double start = State()->wallClockSeconds;
    const double actuated = SecondsUntil(start, 2, [&] { return relay->IsActuated(); });
    // From the new feed, not the first one.
    EXPECT_GE(actuated, 0.2 - 1e-9);
}

TEST_F(SelfActingParts, BothContactsOfTheDoubleRelayShowTheSameSide)
{
    auto* relay = Place<DoubleRelaySwitch>(code::kRLY, partrec::kDoubleRelayVariant, {4, 4});
    ASSERT_NE(relay, nullptr);
    // The load through the second pole's actuated side.
    const Source load = Batteries({1}, 6);
    Wire(load.plus, HoleOf(relay, 8));
    Wire(HoleOf(relay, 6), load.minus, 10);
    const Source cell = Batteries({1});
    Wire(cell.plus, HoleOf(relay, 4));
    Wire(HoleOf(relay, 5), cell.minus);
    board->SolveNow();
    EXPECT_NEAR(relay->GetSecondContact().GetCurrent(), 0, 1e-9);
    ASSERT_GE(SecondsUntil(State()->wallClockSeconds, 2, [&] { return relay->IsActuated(); }), 0);
    board->SolveNow();
    EXPECT_NEAR(std::fabs(relay->GetSecondContact().GetCurrent()), 1.5 / 10.5, 0.01);
    // Reset: both go back to rest.
    relay->ResetImage();
    board->SolveNow();
    EXPECT_FALSE(relay->IsActuated());
    EXPECT_NEAR(relay->GetSecondContact().GetCurrent(), 0, 1e-9);
}

TEST_F(SelfActingParts, ARelayOfALabRests)
{
    CircuitPartSupply* supply = SupplyOf(code::kRLY, 1);
    auto* relay = Place<RelaySwitch>(supply, {4, 4});
    ASSERT_NE(relay, nullptr);
    const Source cell = Batteries({1});
    Wire(cell.plus, HoleOf(relay, 4));
    Wire(HoleOf(relay, 5), cell.minus);
    board->SolveNow();
    ASSERT_GE(SecondsUntil(State()->wallClockSeconds, 2, [&] { return relay->IsActuated(); }), 0);
    wires.clear();
    relay->SetSelected(kNotSelected);
    const Bytes record = Written(relay);
    EXPECT_EQ(record.size(), 8u);
    ASSERT_TRUE(relay->SetOnBoard(0));
    CircuitBinPart* read = FromLab(supply, record);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRow(), 0);
    delete read;
    // Reset off the board, it goes on again at rest, contact and all.
    ASSERT_TRUE(relay->PrepareDrop(board.get()) && relay->SetOnBoard(1));
    ASSERT_TRUE(relay->IsActuated());
    ASSERT_TRUE(relay->SetOnBoard(0));
    relay->ResetImage();
    ASSERT_TRUE(relay->PrepareDrop(board.get()) && relay->SetOnBoard(1));
    const Source load = Batteries({1}, 6);
    Wire(load.plus, HoleOf(relay, 3));
    Wire(HoleOf(relay, 2), load.minus, 10);
    board->SolveNow();
    EXPECT_FALSE(relay->IsActuated());
    EXPECT_NEAR(std::fabs(relay->GetContact().GetCurrent()), 1.5 / 10.5, 0.01);
}

// The shipped thermal switch: cooling 0.5/s, 2/s from 0.05 A. A 1.5 V cell
// through it into 10 ohm gives about 0.14 A.
TEST_F(SelfActingParts, AThermalSwitchTripsWhenHotAndClosesAsItCools)
{
    auto* thermal = Place<ThermalSwitch>(code::kTHR, 1, {4, 4});
    ASSERT_NE(thermal, nullptr);
    const double attached = GetSecondsNow();
    const Source cell = Batteries({1});
    Across(cell, thermal, 1, 2, 10);
    board->SolveNow();
    EXPECT_NEAR(std::fabs(thermal->GetContact().GetCurrent()), 0.14, 0.01);
    const double tripped = SecondsUntil(attached, 3, [&] { return !thermal->IsClosed(); });
    EXPECT_NEAR(tripped, 0.5, kSolutionSeconds + 0.02);
    EXPECT_DOUBLE_EQ(thermal->GetHeat(), 1.0);
    const double open = State()->wallClockSeconds;
    const double closed = SecondsUntil(open, 5, [&] { return thermal->IsClosed(); });
    EXPECT_NEAR(closed, 2.0, kSolutionSeconds + 0.02);
    EXPECT_DOUBLE_EQ(thermal->GetHeat(), 0.0);
}

TEST_F(SelfActingParts, AThermalSwitchBelowItsFirstThresholdNeverTrips)
{
    auto* thermal = Place<ThermalSwitch>(code::kTHR, 1, {4, 4});
    ASSERT_NE(thermal, nullptr);
    const Source cell = Batteries({1});
    // 1.5 V into 100 ohm: 15 mA, under 50 mA.
    Across(cell, thermal, 1, 2, 100);
    board->SolveNow();
    RunFor(3);
    EXPECT_TRUE(thermal->IsClosed());
    EXPECT_LE(thermal->GetHeat(), 0.0);
}


TEST_F(SelfActingParts, AThermalSwitchReadOpenAtHalfHeatItClosesAfterOneSecond)
{
    CircuitPartSupply* supply = SupplyOf(code::kTHR, 1);
    ASSERT_NE(supply, nullptr);
    CircuitBinPart* read = FromLab(supply, ThermalRecord(0, 0.5));
    ASSERT_NE(read, nullptr);
    auto* thermal = dynamic_cast<ThermalSwitch*>(read);
    ASSERT_NE(thermal, nullptr);
    EXPECT_FALSE(thermal->IsClosed());
    EXPECT_EQ(thermal->GetRow(), 1);
    // Open, it cools whatever flows: a circuit keeps the board solving.
    const Source cell = Batteries({1});
    Across(cell, thermal, 1, 2, 100);
    board->SolveNow();
    const double start = GetSecondsNow();
    const double closed = SecondsUntil(start, 3, [&] { return thermal->IsClosed(); });
    EXPECT_NEAR(closed, 1.0, kSolutionSeconds + 0.02);
    // Written back: the placement, closed, its heat.
    const Bytes written = Written(thermal);
    EXPECT_EQ(written.size(), 8u + 2u + 8u);
    wires.clear();
    delete read;
}

TEST_F(SelfActingParts, AThermalSwitchNegativeHeatStartsHeatingFromZero)
{
    CircuitPartSupply* supply = SupplyOf(code::kTHR, 1);
    CircuitBinPart* read = FromLab(supply, ThermalRecord(1, -5));
    ASSERT_NE(read, nullptr);
    auto* thermal = dynamic_cast<ThermalSwitch*>(read);
    const Source cell = Batteries({1});
    Across(cell, thermal, 1, 2, 10);
    board->SolveNow();
    const double tripped = SecondsUntil(GetSecondsNow(), 3, [&] { return !thermal->IsClosed(); });
    EXPECT_NEAR(tripped, 0.5, kSolutionSeconds + 0.02);
    wires.clear();
    delete read;
}

TEST_F(SelfActingParts, AThermalSwitchTimeOffTheBoardDoesNotCount)
{
    CircuitPartSupply* supply = SupplyOf(code::kTHR, 1);
    CircuitBinPart* read = FromLab(supply, ThermalRecord(0, 0.5));
    ASSERT_NE(read, nullptr);
    auto* thermal = dynamic_cast<ThermalSwitch*>(read);
    ASSERT_TRUE(thermal->SetOnBoard(0));
    RunFor(3);
    ASSERT_TRUE(thermal->PrepareDrop(board.get()) && thermal->SetOnBoard(1));
    const Source cell = Batteries({1});
    Across(cell, thermal, 1, 2, 100);
    board->SolveNow();
    EXPECT_FALSE(thermal->IsClosed());
    const double closed = SecondsUntil(GetSecondsNow(), 3, [&] { return thermal->IsClosed(); });
    EXPECT_NEAR(closed, 1.0, kSolutionSeconds + 0.02);
    wires.clear();
    delete read;
}

struct BadThermalState {
    const char* name;
    int16_t closed;
    double heat;
};

class ThermalRefusesItsState : public SelfActingParts, public ::testing::WithParamInterface<BadThermalState> {};

TEST_P(ThermalRefusesItsState, AndPlacesNothing)
{
    CircuitPartSupply* supply = SupplyOf(code::kTHR, 1);
    ASSERT_NE(supply, nullptr);
    EXPECT_EQ(FromLab(supply, ThermalRecord(GetParam().closed, GetParam().heat)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(SelfActingParts, ThermalRefusesItsState,
                         ::testing::Values(BadThermalState{"NaNHeat", 1, std::numeric_limits<double>::quiet_NaN()},
                                           BadThermalState{"InfiniteHeat", 0,
                                                           std::numeric_limits<double>::infinity()},
                                           BadThermalState{"ClosedFlagTwo", 2, 0.5},
                                           BadThermalState{"ClosedFlagNegative", -1, 0.0}),
                         [](const auto& info) { return info.param.name; });

// The shipped red LED: 1 Mohm across, 100 ohm in series, thresholds
// {1e-3, 5e-3, 1e-2} A, a diode of 30 mA for 1 s.
TEST_F(SelfActingParts, AnLedGlowsByItsCurrent)
{
    auto* led = Place<Diode>(code::kDIO, 1, {4, 4});
    ASSERT_NE(led, nullptr);
    EXPECT_EQ(led->GetBurntRow(), 4);
    const Source cell = Batteries({1, 1});
    Across(cell, led);
    board->SolveNow();
    // The junction, inside the diode's 0.5 ohm; two cells make 3 V with
    // 1 ohm inside, not 0.5, hence a little less current.
    const double current = led->GetDiode().GetCurrent();
    EXPECT_NEAR(led->GetDiode().GetVoltage() - 0.5 * current, 0.736, 0.736 * 0.01);
    EXPECT_NEAR(current, 22.5e-3, 22.5e-3 * 0.02);
    EXPECT_EQ(led->GetRow(), 3);
    EXPECT_EQ(led->IsPowered(), 1);
    EXPECT_EQ(led->GetLevelCount(), 3);
    // Within its limits it lasts.
    RunFor(2);
    EXPECT_EQ(led->GetRow(), 3);
    // Its line says what an LED is, which its name alone does not.
    led->DescribeHelp();
    EXPECT_EQ(HelpText(), "Red LED: a light that lets current through one way only");
}

struct GlowCase {
    const char* name;
    int16_t plusLeg;
    double ohms;
    int16_t row;
};

class LedRows : public SelfActingParts, public ::testing::WithParamInterface<GlowCase> {};

TEST_P(LedRows, FollowTheCurrentAndItsDirection)
{
    auto* led = Place<Diode>(code::kDIO, 1, {4, 4});
    ASSERT_NE(led, nullptr);
    const Source cell = Batteries({1, 1});
    Across(cell, led, GetParam().plusLeg, GetParam().plusLeg == 1 ? 2 : 1, GetParam().ohms);
    board->SolveNow();
    Step(4);
    EXPECT_EQ(led->GetRow(), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(SelfActingParts, LedRows,
                         ::testing::Values(GlowCase{"Bright", 1, testsupport::kJumperOhms, 3},
                                           GlowCase{"SixMilliamperes", 1, 283, 2},
                                           GlowCase{"Reversed", 2, testsupport::kJumperOhms, 0}),
                         [](const auto& info) { return info.param.name; });

TEST_F(SelfActingParts, AnLedBurnsOutOnceAfterItsTimeLimit)
{
    auto* led = Place<Diode>(code::kDIO, 1, {4, 4});
    ASSERT_NE(led, nullptr);
    // 4.5 V through 100 ohm: about 37 mA, over the diode's 30 mA.
    const Source cell = Batteries({2});
    Across(cell, led);
    board->SolveNow();
    StartedSounds();
    const double burnt = SecondsUntil(State()->wallClockSeconds, 3, [&] { return led->IsBroken() != 0; });
    EXPECT_GE(burnt, 1.0 - 1e-9);
    EXPECT_EQ(led->GetRow(), led->GetBurntRow());
    EXPECT_EQ(led->GetInnerNode(), nullptr);
    EXPECT_EQ(StartedSounds(), 1);
    RunFor(0.5);
    EXPECT_EQ(StartedSounds(), 0);
    EXPECT_EQ(led->GetRow(), led->GetBurntRow());
    EXPECT_EQ(led->IsPowered(), 0);
    // It conducts nothing: the cell's whole 4.5 V stand across it.
    board->SolveNow();
    EXPECT_NEAR(board->VoltageBetween(HoleOf(led, 1), HoleOf(led, 2)), 4.5, 0.01);
}

TEST_F(SelfActingParts, ALedPairShowsTheCurrentsDirection)
{
    auto* pair = Place<DiodePair>(code::kDPR, 1, {4, 4});
    ASSERT_NE(pair, nullptr);
    const Source cell = Batteries({1});
    Across(cell, pair, 1, 2, 100);
    board->SolveNow();
    EXPECT_EQ(pair->GetRow(), 1);
    EXPECT_EQ(pair->IsPowered(), 1);
    wires.clear();
    Across(cell, pair, 2, 1, 100);
    board->SolveNow();
    EXPECT_EQ(pair->GetRow(), 3);
    wires.clear();
    board->SolveNow();
    EXPECT_EQ(pair->GetRow(), 0);
    EXPECT_EQ(pair->IsPowered(), 0);
    pair->DescribeHelp();
    EXPECT_EQ(HelpText(), "Two-colour LED: red for current one way, green the other");
}

TEST_F(SelfActingParts, ALedPairGoesOnWithOneDiodeBurnt)
{
    auto* pair = Place<DiodePair>(code::kDPR, 1, {4, 4});
    ASSERT_NE(pair, nullptr);
    // 37 mA burns A; the 4.5 V back across B stay under its 5 V.
    const Source cell = Batteries({2});
    Across(cell, pair, 1, 2, 100);
    board->SolveNow();
    StartedSounds();
    ASSERT_GE(SecondsUntil(State()->wallClockSeconds, 3, [&] { return pair->IsBroken() != 0; }), 0);
    EXPECT_EQ(pair->GetRow(), 2);
    EXPECT_EQ(StartedSounds(), 1);
    wires.clear();
    Across(cell, pair, 2, 1, 1000);
    board->SolveNow();
    EXPECT_EQ(pair->GetRow(), 4);
    EXPECT_EQ(StartedSounds(), 0);
    EXPECT_EQ(pair->IsBroken(), 1);
}

TEST_F(SelfActingParts, ALedPairWrittenWithBBurntReadsBackAsRowFive)
{
    CircuitPartSupply* supply = SupplyOf(code::kDPR, 1);
    ASSERT_NE(supply, nullptr);
    DataWriter writer;
    writer.WriteValue<int16_t>(0);
    writer.WriteValue<int16_t>(1);
    CircuitBinPart* read =
        FromLab(supply, Record({4, 4}, kNotSelected, Bytes(writer.Data(), writer.Data() + writer.Size())));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRow(), 5);
    EXPECT_EQ(read->IsBroken(), 1);
    const Bytes written = Written(read);
    EXPECT_EQ(written.size(), 12u);
    delete read;
}

// The shipped buzzer and bell: 10 ohm, 0.1 W, repeating; the horn on/off.
TEST_F(SelfActingParts, ASoundSourceIsPoweredFromItsThreshold)
{
    auto* buzzer = Place<SoundSource2>(code::kSRC, 1, {4, 4});
    ASSERT_NE(buzzer, nullptr);
    const Source cell = Batteries({1});
    // 1.5 V through another 100 ohm: 0.0018 W.
    Across(cell, buzzer, 1, 2, 100);
    board->SolveNow();
    EXPECT_NEAR(buzzer->GetPower(), 0.0018, 0.0001);
    EXPECT_EQ(buzzer->IsPowered(), 0);
    wires.clear();
    // Straight on the cell: 0.204 W.
    Across(cell, buzzer);
    board->SolveNow();
    EXPECT_NEAR(buzzer->GetPower(), 0.204, 0.002);
    EXPECT_EQ(buzzer->IsPowered(), 1);
}

TEST_F(SelfActingParts, ARepeatingSourceStartsAgainOnlyAfterItsSound)
{
    auto* bell = Place<SoundSource2>(code::kSRC, 2, {4, 4});
    ASSERT_NE(bell, nullptr);
    const Source cell = Batteries({1});
    Across(cell, bell);
    StartedSounds();
    board->SolveNow();
    ASSERT_EQ(StartedSounds(), 1);
    const uint32_t period = bell->GetNextStartTick() - TickCount();
    // The bell's sound is longer than a solution and than its run.
    ASSERT_GT(period, 8u);
    int started = 0;
    for (uint32_t tick = 0; tick < 3 * period; ++tick) {
        Step();
        started += StartedSounds();
    }
    EXPECT_GE(started, 2);
    EXPECT_LE(started, 3);
}

// A lab module of its own: a 1.5 V cell and a repeating buzzer (10 ohm,
// 0.1 W, 4 ticks a row, 2 running rows) whose sound is not in the module.
class SilentSoundSource : public SelfActingParts {
protected:
    void WriteLabModule(const std::filesystem::path& local) override
    {
        resfile::CResFileWriter writer;
        writer.Add(MakeResTag("PNT"), 2000, Bytes(4, 0));
        Bytes cell;
        for (int16_t field : {int16_t{1}, int16_t{0}, int16_t{2}, int16_t{2}, int16_t{3}})
            partrec::PutInt16(cell, field);
        writer.Add(MakeResTag("BTY"), 2001, cell);
        partrec::SPartAppearance battery;
        battery.name = "Battery";
        battery.imageId = 200;
        battery.width = 60;
        battery.height = 26;
        battery.connectors = {{1, 1, 52, 13}, {2, 2, 7, 13}};
        writer.Add(partrec::kAppearanceTag, 2002, partrec::EncodeAppearance(battery));
        partstest::AddPartPictures(writer, battery);
        writer.Add(partrec::kVoltageSourceTag, 2002, Bytes{15, 0, 0xFF, 0xFF});
        writer.Add(partrec::kResistorTag, 2003, Bytes{5, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Bytes buzzer;
        for (int16_t field : {int16_t{1}, int16_t{2}, int16_t{1}, int16_t{1}, int16_t{1}, int16_t{-1}, int16_t{420},
                              int16_t{4}, int16_t{1}, int16_t{999}})
            partrec::PutInt16(buzzer, field);
        writer.Add(partrec::PartCodeTag(code::kSRC), 2001, buzzer);
        partrec::SPartAppearance look;
        look.name = "Buzzer";
        look.imageId = 206;
        look.rows = 3;
        look.width = 45;
        look.height = 20;
        look.connectors = {{1, 1, 7, 10}, {2, 2, 37, 10}};
        writer.Add(partrec::kAppearanceTag, 2001, partrec::EncodeAppearance(look));
        partstest::AddPartPictures(writer, look);
        writer.Add(partrec::kResistorTag, 2001, Bytes{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        writer.Add(MakeResTag("SND"), 2420, Bytes(16, 0x80));
        testsupport::WriteModuleFile(local, 2, writer);
    }
};

// Its sound lasts no ticks, so only the run's length holds it back.
TEST_F(SilentSoundSource, ARepeatingSourceWithoutItsSoundStartsOncePerRun)
{
    auto* buzzer = Place<SoundSource2>(code::kSRC, 1, {4, 4});
    ASSERT_NE(buzzer, nullptr);
    const Source cell = Batteries({1});
    Across(cell, buzzer);
    board->SolveNow();
    ASSERT_TRUE(buzzer->IsPowered());
    EXPECT_EQ(buzzer->GetNextStartTick() - TickCount(), 8u);
    uint32_t next = buzzer->GetNextStartTick();
    int restarts = 0;
    for (int tick = 0; tick < 24; ++tick) {
        Step();
        if (buzzer->GetNextStartTick() != next) {
            next = buzzer->GetNextStartTick();
            ++restarts;
        }
    }
    EXPECT_GE(restarts, 2);
    EXPECT_LE(restarts, 3);
}

TEST_F(SelfActingParts, TheHornSwitchesOffOnlyAfterItsOnSound)
{
    auto* horn = Place<OnOffSoundSource>(code::kSRC, partrec::kHornVariant, {4, 4});
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->GetSound(), partrec::kHornOnSound);
    // Never on: silent.
    RunFor(1);
    EXPECT_EQ(StartedSounds(), 0);
    const Source cell = Batteries({1});
    Across(cell, horn);
    board->SolveNow();
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(horn->IsSwitchedOff(), 0);
    const uint32_t onEnds = horn->GetNextStartTick();
    wires.clear();
    board->SolveNow();
    while (TickCount() <= onEnds) {
        EXPECT_EQ(horn->IsSwitchedOff(), 0);
        EXPECT_EQ(StartedSounds(), 0);
        Step();
    }
    Step(8);
    EXPECT_EQ(horn->IsSwitchedOff(), 1);
    EXPECT_EQ(StartedSounds(), 1);
}

// The shipped sound box: three sounds, a picture for each.
TEST_F(SelfActingParts, ASoundBoxClickChangesItsChoice)
{
    auto* box = Place<MultiSoundSource>(code::kMSR, 1, {4, 4});
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->GetSoundCount(), 3);
    EXPECT_EQ(box->GetChoice(), 0);
    const int16_t base = box->GetImageId();
    lab.mode = kEditModeOperate;
    // Control at choice 0 goes to the last; unpowered, with the change sound.
    StartedSounds();
    EXPECT_EQ(box->Click(box->GetLocation(), 1), 1);
    EXPECT_EQ(box->GetChoice(), 2);
    EXPECT_EQ(box->GetImageId(), base + 4);
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(box->Click(box->GetLocation(), 0), 1);
    EXPECT_EQ(box->GetChoice(), 0);
    EXPECT_EQ(StartedSounds(), 1);
    // Powered, a click is silent (the box's own sound plays at the solution).
    const Source cell = Batteries({1});
    Across(cell, box);
    board->SolveNow();
    ASSERT_EQ(box->IsPowered(), 1);
    StartedSounds();
    EXPECT_EQ(box->Click(box->GetLocation(), 0), 1);
    EXPECT_EQ(box->GetChoice(), 1);
    EXPECT_EQ(StartedSounds(), 0);
}

struct BoxRecordCase {
    const char* name;
    int16_t version;
    int16_t choice;
    bool placed;
};

class SoundBoxRecords : public SelfActingParts, public ::testing::WithParamInterface<BoxRecordCase> {};

TEST_P(SoundBoxRecords, ReadTheChoice)
{
    CircuitPartSupply* supply = SupplyOf(code::kMSR, 1);
    ASSERT_NE(supply, nullptr);
    DataWriter writer;
    if (GetParam().version >= 260)
        writer.WriteValue<int16_t>(0); // not broken
    writer.WriteValue<int16_t>(GetParam().choice);
    CircuitBinPart* read = FromLab(supply, Record({4, 4}, kNotSelected, Bytes(writer.Data(), writer.Data() + writer.Size())),
                                   0, GetParam().version);
    EXPECT_EQ(read != nullptr, GetParam().placed);
    if (!read)
        return;
    EXPECT_EQ(dynamic_cast<MultiSoundSource*>(read)->GetChoice(), GetParam().choice);
    delete read;
}

INSTANTIATE_TEST_SUITE_P(SelfActingParts, SoundBoxRecords,
                         ::testing::Values(BoxRecordCase{"Version260", 260, 2, true},
                                           BoxRecordCase{"Version259", 259, 1, true},
                                           BoxRecordCase{"PastTheList", 260, 3, false},
                                           BoxRecordCase{"Negative", 260, -1, false}),
                         [](const auto& info) { return info.param.name; });

// The shipped timer: 100 ohm drive, 0.01 W, up to 5 s. The load runs from
// the common leg through the running side.
TEST_F(SelfActingParts, ATimersFirstStepMovesItsContactAndTheNextOnlySounds)
{
    auto* timer = Place<TimerSwitch>(code::kTIM, 1, {4, 4});
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->IsAtZero());
    const Source load = Batteries({1}, 6);
    Wire(load.plus, HoleOf(timer, 3));
    Wire(HoleOf(timer, 2), load.minus, 10);
    board->SolveNow();
    EXPECT_NEAR(timer->GetContact().GetCurrent(), 0, 1e-9);
    StartedSounds();
    timer->StepUp();
    // Solved at once: the load runs.
    EXPECT_NEAR(std::fabs(timer->GetContact().GetCurrent()), 1.5 / 10.5, 0.01);
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(timer->GetShownSeconds(), 1);
    timer->StepUp();
    EXPECT_EQ(StartedSounds(), 1);
    EXPECT_EQ(timer->GetShownSeconds(), 2);
    // Up at the top: silent; down at zero: nothing.
    for (int i = 0; i < 3; ++i)
        timer->StepUp();
    ASSERT_TRUE(timer->IsAtMax());
    StartedSounds();
    timer->StepUp();
    EXPECT_EQ(StartedSounds(), 0);
    EXPECT_EQ(timer->GetShownSeconds(), 5);
    for (int i = 0; i < 5; ++i)
        timer->StepDown();
    ASSERT_TRUE(timer->IsAtZero());
    StartedSounds();
    timer->StepDown();
    EXPECT_EQ(StartedSounds(), 0);
    board->SolveNow();
    EXPECT_NEAR(timer->GetContact().GetCurrent(), 0, 1e-9);
}

// Held, the press steps at once and again every 5 ticks while the pointer
// is on the timer; off it the steps pause, and back on it they go on.
TEST_F(SelfActingParts, AHeldTimerPressRepeatsOnThePartUntilReleased)
{
    lab.mode = kEditModeOperate;
    auto* timer = Place<TimerSwitch>(code::kTIM, 1, {4, 4});
    ASSERT_NE(timer, nullptr);
    const CPoint16 middle =
        timer->GetLocation() + CPoint16(timer->GetCellWidth() / 2, timer->GetCellHeight() / 2);
    std::vector<screentest::SMouseStep> steps;
    for (int tick = 1; tick <= 24; ++tick) {
        const bool over = tick < 12 || tick >= 22;
        steps.push_back({over ? middle.x : int16_t{5}, over ? middle.y : int16_t{5}, true});
    }
    steps.push_back({middle.x, middle.y, false});
    PressAt(middle, {});
    screentest::Script().steps.assign(steps.begin(), steps.end());
    const uint32_t start = TickCount();
    std::vector<uint32_t> stepped;
    int16_t shown = 0;
    screentest::Script().onTick = [&] {
        if (timer->GetShownSeconds() != shown) {
            shown = timer->GetShownSeconds();
            stepped.push_back(TickCount() - start);
        }
    };
    EXPECT_EQ(ClickItem(timer, middle), 1);
    screentest::Script().onTick = nullptr;
    // The press's own step, then two 5 ticks apart (the first seen within
    // a tick of its time); none off the part from tick 12; one back on it
    // at 22; none after the release.
    EXPECT_EQ(timer->GetShownSeconds(), 4);
    ASSERT_EQ(stepped.size(), 4u);
    EXPECT_LE(stepped[0], 1u);
    EXPECT_GE(stepped[1] - stepped[0], 5u);
    EXPECT_LE(stepped[1] - stepped[0], 6u);
    EXPECT_EQ(stepped[2] - stepped[1], 5u);
    EXPECT_GE(stepped[3], 22u);
    EXPECT_LE(stepped[3], 23u);
    const uint32_t after = TickCount();
    Step(20);
    EXPECT_GT(TickCount(), after);
    EXPECT_EQ(timer->GetShownSeconds(), 4);
}

// A close waiting ends the held press at once.
TEST_F(SelfActingParts, AHeldTimerPressEndsOnAClose)
{
    lab.mode = kEditModeOperate;
    auto* timer = Place<TimerSwitch>(code::kTIM, 1, {4, 4});
    ASSERT_NE(timer, nullptr);
    const CPoint16 middle =
        timer->GetLocation() + CPoint16(timer->GetCellWidth() / 2, timer->GetCellHeight() / 2);
    PressAt(middle, {{middle.x, middle.y, true}}, 40);
    int ticks = 0;
    screentest::Script().onTick = [&] {
        if (++ticks == 7)
            platform::SetQuitPending(true);
    };
    EXPECT_EQ(ClickItem(timer, middle), 1);
    screentest::Script().onTick = nullptr;
    platform::SetQuitPending(false);
    // The press's step and the one 5 ticks on; the loop ended at the close
    // with the button still down.
    EXPECT_EQ(timer->GetShownSeconds(), 2);
    EXPECT_LT(ticks, 10);
}

// A tick that deletes the timer while its press is held ends the hold
// cleanly: the loop notices through its checked handle and touches nothing.
TEST_F(SelfActingParts, AHeldTimerPressEndsWhenATickDeletesTheTimer)
{
    lab.mode = kEditModeOperate;
    auto* timer = Place<TimerSwitch>(code::kTIM, 1, {4, 4});
    ASSERT_NE(timer, nullptr);
    const CPoint16 middle =
        timer->GetLocation() + CPoint16(timer->GetCellWidth() / 2, timer->GetCellHeight() / 2);
    PressAt(middle, {{middle.x, middle.y, true}}, 40);
    int ticks = 0;
    screentest::Script().onTick = [&] {
        if (++ticks == 7) {
            std::erase(owned, static_cast<CircuitBinPart*>(timer));
            delete timer;
        }
    };
    EXPECT_EQ(ClickItem(timer, middle), 1);
    screentest::Script().onTick = nullptr;
    EXPECT_LT(ticks, 10);
}

TEST_F(SelfActingParts, ATimerCountsDownWhileItsDriveIsFed)
{
    auto* timer = Place<TimerSwitch>(code::kTIM, 1, {4, 4});
    ASSERT_NE(timer, nullptr);
    for (int i = 0; i < 3; ++i)
        timer->StepUp();
    const Source cell = Batteries({1});
    Wire(cell.plus, HoleOf(timer, 4));
    auto* feed = Wire(HoleOf(timer, 5), cell.minus);
    board->SolveNow();
    ASSERT_GE(timer->GetDrive().GetPower(), 0.01);
    const double start = State()->wallClockSeconds;
    // Paused a while: the time unfed is not counted.
    RunFor(1);
    Cut(feed);
    board->SolveNow();
    const double paused = timer->GetRemaining();
    EXPECT_NEAR(paused, 2.0, kSolutionSeconds + 0.01);
    RunFor(2);
    EXPECT_DOUBLE_EQ(timer->GetRemaining(), paused);
    Wire(HoleOf(timer, 5), cell.minus);
    board->SolveNow();
    const double resumed = State()->wallClockSeconds;
    const double zero = SecondsUntil(resumed, 5, [&] { return timer->IsAtZero(); });
    EXPECT_NEAR(zero, paused, kSolutionSeconds + 0.01);
    EXPECT_GT(resumed - start, 2.9);
}

struct TimerRecordCase {
    const char* name;
    double remaining;
    bool placed;
    int16_t shown;
};

class TimerRecords : public SelfActingParts, public ::testing::WithParamInterface<TimerRecordCase> {};

TEST_P(TimerRecords, ShowTheSecondsRoundedUp)
{
    CircuitPartSupply* supply = SupplyOf(code::kTIM, 1);
    ASSERT_NE(supply, nullptr);
    DataWriter writer;
    writer.WriteValue<double>(GetParam().remaining);
    CircuitBinPart* read =
        FromLab(supply, Record({4, 4}, kNotSelected, Bytes(writer.Data(), writer.Data() + writer.Size())));
    EXPECT_EQ(read != nullptr, GetParam().placed);
    if (!read)
        return;
    auto* timer = dynamic_cast<TimerSwitch*>(read);
    EXPECT_EQ(timer->GetShownSeconds(), GetParam().shown);
    // The contact is on the side the dial shows: a load through the
    // running side runs only while time remains.
    const Source load = Batteries({1}, 6);
    Wire(load.plus, HoleOf(timer, 3));
    Wire(HoleOf(timer, 2), load.minus, 10);
    board->SolveNow();
    EXPECT_NEAR(std::fabs(timer->GetContact().GetCurrent()), GetParam().shown > 0 ? 1.5 / 10.5 : 0, 0.01);
    wires.clear();
    delete read;
}

INSTANTIATE_TEST_SUITE_P(
    SelfActingParts, TimerRecords,
    ::testing::Values(TimerRecordCase{"TwoAndAHalf", 2.5, true, 3}, TimerRecordCase{"TheLargest", 5, true, 5},
                      TimerRecordCase{"None", 0, true, 0},
                      // Times the dial does not have would be shown as others.
                      TimerRecordCase{"PastTheLargest", 99, false, 0}, TimerRecordCase{"Negative", -3, false, 0},
                      TimerRecordCase{"NaN", std::numeric_limits<double>::quiet_NaN(), false, 0},
                      TimerRecordCase{"Infinite", std::numeric_limits<double>::infinity(), false, 0}),
    [](const auto& info) { return info.param.name; });

} // namespace
