// SPDX-License-Identifier: GPL-3.0-or-later
// Sources, capacitor, inductor, diode and JFET in whole circuits: operating
// points against values worked out from the device equations, failures,
// saved states and value texts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "AnalyzerFixture.h"
#include "DeviceLaws.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "ModelRecords.h"
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

namespace {

constexpr uint32_t kTickMs = 67;
using laws::Bisect;
using laws::kVt;

double DiodeCurrent(double vd) { return laws::JunctionCurrent(vd); }

using records::ReaderOver;

using ModelsTest = AnalyzerTest;

TEST_F(ModelsTest, DiodeOperatingPointsMatchTheJunctionLaw)
{
    struct Case {
        const char* name;
        double volts;
        double ohms;
        double seriesOhms;
    } cases[] = {{"1k", 5, 1000, 0}, {"100", 2, 100, 0}, {"series resistance", 5, 1000, 50}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Netlist net(mAnalyzer, "V1 a 0 " + std::to_string(c.volts) + "; R1 a b " + std::to_string(c.ohms));
        net.AddModel("D1", records::Diode(c.seriesOhms), {"b", "0"});
        auto* diode = net.As<DiodeModel>("D1");
        mAnalyzer.Rebuild();
        ASSERT_TRUE(mAnalyzer.HasSolution());
        Advance(kTickMs);
        // (V - vd) / (R + RS) through the resistors equals the junction current.
        double total = c.ohms + c.seriesOhms;
        double vd = Bisect([&](double v) { return (c.volts - v) / total - DiodeCurrent(v); }, 0, 1);
        double current = (c.volts - vd) / total;
        // The junction current is that of the last load, good to the
        // iteration's relative tolerance (1 %); the node voltages are closer.
        EXPECT_NEAR(diode->GetCurrent(), current, 0.011 * current);
        EXPECT_NEAR(net.V("b", "0"), vd + current * c.seriesOhms, 1e-3);
        EXPECT_NEAR(net.I("R1"), current, 1e-3 * current);
    }
}

TEST_F(ModelsTest, DiodeJunctionValuesAtFixedVoltages)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 0.6");
    net.AddModel("D1", records::Diode(), {"a", "0"});
    auto* diode = net.As<DiodeModel>("D1");
    EXPECT_NEAR(diode->GetCriticalVoltage(), 0.73027, 1e-5);
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    EXPECT_NEAR(diode->GetCurrent(), 1.188e-4, 0.001e-4);
    EXPECT_NEAR(net.I("V1"), -1.188e-4, 0.001e-4);

    net.SetValue("V1", -1);
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    EXPECT_NEAR(diode->GetCurrent(), -1.01e-12, 0.001e-12);
}

TEST_F(ModelsTest, DiodeLoadsStartAtTheCriticalVoltageAndBypassSettledJunctions)
{
    // The only reactive model, so its states start at index 0.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 100");
    net.AddModel("D1", records::Diode(), {"b", "0"});
    auto* diode = net.As<DiodeModel>("D1");
    mAnalyzer.Rebuild();
    Advance(kTickMs);
    ASSERT_TRUE(mAnalyzer.HasSolution());
    SCircuitState* s = mAnalyzer.GetCircuitState();
    double* s0 = s->states[0];
    const int32_t anode = net.Node("b")->GetEquationNumber();
    const int32_t cathode = net.Node("0")->GetEquationNumber();
    auto loadAt = [&](double vd) {
        s->previousSolution[anode] = anode != 0 ? vd : 0;
        s->previousSolution[cathode] = anode != 0 ? 0 : -vd;
        s->nonConvergenceCount = 0;
        s->troubleElement = nullptr;
        diode->Load(s);
    };

    // Junction phase: every diode starts from the critical voltage, and the
    // load counts as not converged.
    s->mode = kModeDcOp | kModeInitJunction;
    loadAt(0);
    EXPECT_EQ(s0[DiodeModel::kVoltage], diode->GetCriticalVoltage());
    EXPECT_EQ(s->nonConvergenceCount, 1);

    s->mode = kModeTransient | kModeInitFloat;
    s->bypass = 0;
    loadAt(0.65); // settles the stored junction at 0.65 V
    const double settled = s0[DiodeModel::kVoltage];
    const double current = s0[DiodeModel::kCurrent];
    const double conductance = s0[DiodeModel::kConductance];
    ASSERT_NEAR(settled, 0.65, 1e-12);

    struct Case {
        const char* name;
        int32_t bypass;
        double vd;
        double stored; // the junction voltage the load leaves behind
        int32_t unsettled;
    } cases[] = {
        // Within the tolerances the stored values are taken as they are.
        {"bypassed", 1, 0.65 + 1e-7, 0.65, 0},
        {"bypass off", 0, 0.65 + 1e-7, 0.65 + 1e-7, 0},
        // Beyond them: evaluated afresh; below 2 vt no limiting is needed.
        {"small step", 1, 0.65 + 0.05, 0.65 + 0.05, 0},
        // A large forward step is limited, which counts as not converged.
        {"limited", 1, 0.65 + 0.3, 0.65 + kVt * std::log(1 + 0.3 / kVt), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s0[DiodeModel::kVoltage] = settled;
        s0[DiodeModel::kCurrent] = current;
        s0[DiodeModel::kConductance] = conductance;
        s->bypass = c.bypass;
        loadAt(c.vd);
        EXPECT_NEAR(s0[DiodeModel::kVoltage], c.stored, 1e-12);
        EXPECT_EQ(s->nonConvergenceCount, c.unsettled);
        EXPECT_EQ(s->troubleElement, c.unsettled ? diode : nullptr);
    }
}

TEST_F(ModelsTest, JfetGateJunctionsStartAtMinusOneVolt)
{
    testsupport::Netlist net(mAnalyzer, "Vd d 0 5; Vg g 0 0");
    net.AddModel("J1", records::Jfet(), {"d", "g", "0"});
    mAnalyzer.Rebuild();
    SCircuitState* s = mAnalyzer.GetCircuitState();
    s->mode = kModeDcOp | kModeInitJunction;
    s->nonConvergenceCount = 0;
    net.Model("J1")->Load(s);
    EXPECT_EQ(s->states[0][JFETModel::kVgs], -1);
    EXPECT_EQ(s->states[0][JFETModel::kVgd], -1);
    EXPECT_EQ(s->nonConvergenceCount, 1);
}

TEST_F(ModelsTest, DiodeSeriesResistanceAddsAnInternalNode)
{
    auto plain = records::Diode(0);
    auto resistive = records::Diode(10);
    EXPECT_EQ(plain->GetInternalNode(), nullptr);
    ASSERT_NE(resistive->GetInternalNode(), nullptr);
    int32_t before = mAnalyzer.GetCircuitState()->equationCount;
    resistive->AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before + 1);
    resistive->DetachFromAnalyzer();
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before);
}

TEST_F(ModelsTest, DiodeBurnsOutAfterItsTimeLimit)
{
    struct Case {
        const char* name;
        double volts;
    } cases[] = {{"over current", 5}, {"below the reverse limit", -20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // About 0.43 A forward against a 0.1 A limit, or 20 V reverse against
        // a -10 V limit; the time limit is 0.5 s.
        testsupport::Netlist net(mAnalyzer, "V1 a 0 " + std::to_string(c.volts) + "; R1 a b 10; R2 b 0 1meg");
        net.AddModel("D1", records::Diode(0, -10, 0.1, 0.5), {"b", "0"});
        auto* diode = net.As<DiodeModel>("D1");
        mAnalyzer.Rebuild();
        int ticks = 0;
        while (!diode->IsBurnt() && ticks < 30) {
            Advance(kTickMs);
            ++ticks;
        }
        EXPECT_TRUE(diode->IsBurnt());
        // Overloaded from the rebuild's solution on: the first solution at
        // least 0.5 s later is the eighth tick (536 ms).
        EXPECT_EQ(ticks, 8);
        EXPECT_FALSE(diode->IsAttached());
        // The circuit without it: only the 1 Mohm load remains.
        EXPECT_NEAR(net.V("b", "0"), c.volts * 1e6 / (1e6 + 10), 1e-6);
    }
}

TEST_F(ModelsTest, DiodeBurntFlagIsSavedAndRestored)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; R1 a b 10");
    net.AddModel("D1", records::Diode(), {"b", "0"});
    auto* diode = net.As<DiodeModel>("D1");

    DataWriter saved;
    diode->Write(saved);
    ASSERT_EQ(saved.Size(), 2);
    EXPECT_EQ(saved.Data()[0] | saved.Data()[1], 0);

    for (int16_t swap : {0, 1}) {
        DataWriter writer;
        writer.WriteValue<int16_t>(swap ? static_cast<int16_t>(0x0100) : static_cast<int16_t>(1));
        DataReader reader = ReaderOver(writer, swap);
        auto fresh = records::Diode();
        fresh->Read(reader);
        EXPECT_EQ(fresh->IsBurnt(), 1);
    }
    // Reading the flag breaks an attached, connected model at once.
    DataWriter writer;
    writer.WriteValue<int16_t>(1);
    DataReader reader = ReaderOver(writer, 0);
    diode->Read(reader);
    EXPECT_EQ(diode->IsBurnt(), 1);
    EXPECT_FALSE(diode->IsAttached());
    EXPECT_EQ(diode->GetConnectors().GetHead()->GetNode(), nullptr);
    // A damaged record (nothing left to read) changes nothing.
    auto intact = records::Diode();
    DataWriter empty;
    DataReader none = ReaderOver(empty, 0);
    intact->Read(none);
    EXPECT_EQ(intact->IsBurnt(), 0);
}

TEST_F(ModelsTest, JfetOperatingPointsFollowTheSquareLaw)
{
    // Drain on a source of its own, gate on a second one; the drain current
    // is what the drain source delivers.
    struct Case {
        const char* name;
        int16_t channel;
        double vds;
        double vgs;
        double sourceOhms;
        double drainCurrent;
    } cases[] = {
        {"saturation", 1, 5, 0, 0, 0.4},           // 0.1 x 2^2
        {"linear", 1, 1, 0, 0, 0.3},               // 0.1 x 1 x (4 - 1)
        {"cut off", 1, 5, -3, 0, 0},               // vgs below the threshold
        {"p-channel saturation", -1, -5, 0, 0, -0.4},
        {"p-channel linear", -1, -1, 0, 0, -0.3},
        // With 1 ohm at the source: I = 0.1 (2 - I)^2, the smaller root.
        {"source resistance", 1, 5, 0, 1, (1.4 - std::sqrt(1.8)) / 0.2},
        // Inverse mode: the drain below the source, so the drain terminal
        // acts as the source. The gate sits at the drain's potential (its
        // drain junction unbiased), so seen from the drain vgs' = 0 and
        // vds' = -vds; the current flows from source to drain.
        {"inverse linear", 1, -1, -1, 0, -0.3},     // -0.1 x 1 x (4 - 1)
        {"inverse saturation", 1, -5, -5, 0, -0.4}, // -0.1 x 2^2
        {"p-channel inverse linear", -1, 1, 1, 0, 0.3},
        {"p-channel inverse saturation", -1, 5, 5, 0, 0.4},
        // The gate 1 V below the drain: vgs' = -1, saturated at 0.1 x 1^2.
        {"inverse, gate below the drain", 1, -5, -6, 0, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::Netlist net(mAnalyzer, "Vd d 0 " + std::to_string(c.vds) + "; Vg g 0 " + std::to_string(c.vgs));
        net.AddModel("J1", records::Jfet(c.channel, 0, c.sourceOhms), {"d", "g", "0"});
        mAnalyzer.Rebuild();
        ASSERT_TRUE(mAnalyzer.HasSolution());
        Advance(kTickMs);
        // The branch current of the drain source flows into its + terminal.
        EXPECT_NEAR(-net.I("Vd"), c.drainCurrent, 1e-6 + 1e-4 * std::fabs(c.drainCurrent));
        // The gate conducts only its junctions' leakage.
        EXPECT_LT(std::fabs(net.I("Vg")), 1e-9);
    }
}

TEST_F(ModelsTest, JfetResistancesAddInternalNodes)
{
    auto plain = records::Jfet(1, 0, 0);
    auto both = records::Jfet(1, 5, 7);
    EXPECT_EQ(plain->GetInnerDrainNode(), nullptr);
    EXPECT_EQ(plain->GetInnerSourceNode(), nullptr);
    int32_t before = mAnalyzer.GetCircuitState()->equationCount;
    both->AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before + 2);
    both->DetachFromAnalyzer();
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before);
}

TEST_F(ModelsTest, CapacitorChargedNegativeTurnsItsReferenceAround)
{
    testsupport::Netlist net(mAnalyzer, "R1 a b 1meg");
    net.AddModel("C1", records::Capacitor(1e-3, -3), {"a", "b"});
    auto* capacitor = net.As<CapacitorModel>("C1");
    mAnalyzer.Rebuild();
    EXPECT_TRUE(capacitor->IsPolaritySwapped());
    EXPECT_NEAR(capacitor->GetVoltage(), 3, 1e-3);
    EXPECT_NEAR(capacitor->GetStoredVoltage(), 3, 1e-3);
    EXPECT_NEAR(net.V("a", "b"), -3, 1e-3);

    // Saved and read into a fresh model: the same state in the same
    // orientation.
    DataWriter writer;
    capacitor->Write(writer);
    ASSERT_EQ(writer.Size(), CapacitorModel::kSavedStateSize);
    DataReader reader = ReaderOver(writer, 0);
    auto copy = records::Capacitor(1e-3);
    ASSERT_TRUE(copy->Read(reader));
    EXPECT_TRUE(copy->IsPolaritySwapped());
    EXPECT_NEAR(copy->GetStoredVoltage(), capacitor->GetStoredVoltage(), 1e-12);
    net.AddModel("C2", std::move(copy), {"c", "d"});
    net.Add("R2 c d 1meg");
    mAnalyzer.Rebuild();
    EXPECT_NEAR(net.V("c", "d"), -3, 1e-3);
}

TEST_F(ModelsTest, CapacitorStateReadInTheOtherByteOrder)
{
    DataWriter writer;
    int16_t swapped = 0x0100;
    int16_t blown = 0;
    double voltage = 4.5;
    uint8_t bytes[8];
    std::memcpy(bytes, &voltage, 8);
    for (int i = 0; i < 4; ++i)
        std::swap(bytes[i], bytes[7 - i]);
    writer.WriteValue(swapped);
    writer.WriteValue(blown);
    writer.Write(bytes, 8);
    DataReader reader = ReaderOver(writer, 1);
    auto capacitor = records::Capacitor(1e-6);
    ASSERT_TRUE(capacitor->Read(reader));
    EXPECT_TRUE(capacitor->IsPolaritySwapped());
    EXPECT_FALSE(capacitor->IsBlown());
    EXPECT_EQ(capacitor->GetStoredVoltage(), 4.5);

    // Too short a record is refused and changes nothing.
    DataWriter shortWriter;
    shortWriter.WriteValue<int16_t>(1);
    DataReader shortReader = ReaderOver(shortWriter, 0);
    auto intact = records::Capacitor(1e-6, 2);
    EXPECT_FALSE(intact->Read(shortReader));
    EXPECT_EQ(intact->GetStoredVoltage(), 2);
    EXPECT_FALSE(intact->IsPolaritySwapped());
}

TEST_F(ModelsTest, CapacitorBreaksDownOnlyWhenItsKindDoes)
{
    for (int16_t kind : {3, 0}) {
        SCOPED_TRACE(kind);
        // Rated 10 V, 12 V across it, 0.3 s delay.
        testsupport::Netlist net(mAnalyzer, "V1 a 0 12; R1 a b 1");
        net.AddModel("C1", records::Capacitor(1e-6, 0, kind, 10, 0.3), {"b", "0"});
        auto* capacitor = net.As<CapacitorModel>("C1");
        mAnalyzer.Rebuild();
        for (int i = 0; i < 10; ++i)
            Advance(kTickMs);
        EXPECT_EQ(capacitor->IsBlown(), kind == 3);
        EXPECT_EQ(capacitor->IsAttached(), kind != 3);
        if (kind != 3)
            continue;
        // A blown capacitor saved and read again breaks the fresh model.
        DataWriter writer;
        capacitor->Write(writer);
        DataReader reader = ReaderOver(writer, 0);
        auto fresh = records::Capacitor(1e-6, 0, kind, 10, 0.3);
        net.AddModel("C2", std::move(fresh), {"b", "0"});
        auto* second = net.As<CapacitorModel>("C2");
        ASSERT_TRUE(second->Read(reader));
        EXPECT_TRUE(second->IsBlown());
        EXPECT_FALSE(second->IsAttached());
    }
}

TEST_F(ModelsTest, InductorBranchNodeIsNumberedWhileAttached)
{
    auto coil = records::Inductor(1e-3);
    int32_t before = mAnalyzer.GetCircuitState()->equationCount;
    coil->AttachToAnalyzer(&mAnalyzer);
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before + 1);
    EXPECT_FALSE(coil->GetBranchNode()->IsGround());
    coil->DetachFromAnalyzer();
    EXPECT_EQ(mAnalyzer.GetCircuitState()->equationCount, before);
}

TEST_F(ModelsTest, SourceTerminalsIgnoreOtherNumbersAndNodes)
{
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1.5; R1 a 0 3; I1 b 0 1m; R2 b 0 1k");
    auto* battery = net.As<VoltageSourceModel>("V1");
    auto* gauge = net.As<CurrentSourceModel>("I1");
    CircuitNode stray(kVoltageNode);
    battery->ConnectTerminal(&stray, 3);
    gauge->ConnectTerminal(&stray, 0);
    battery->DisconnectTerminal(&stray);
    gauge->DisconnectTerminal(&stray);
    EXPECT_FALSE(stray.HasConnectors());
    mAnalyzer.Rebuild();
    EXPECT_TRUE(net.Check("V(a)=1.5 I(V1)=-0.5 V(b)=1"));
    EXPECT_NEAR(gauge->GetVoltage(), 1.0, 1e-9);
    EXPECT_NEAR(gauge->GetResistance(), 1000, 1e-6);
    EXPECT_FALSE(gauge->IsOpenCircuit());
}

TEST_F(ModelsTest, ACurrentSourceAcrossEmptyHolesReadsAsOpen)
{
    // The gauge's test source alone across two holes: nothing else gives
    // those nodes an equation entry. The injected current must not come back
    // as a voltage (that would read 1 ohm), and the circuit beside it still
    // solves.
    testsupport::Netlist net(mAnalyzer, "I1 x y 1m; V1 a 0 5; R1 a 0 1k");
    auto* gauge = net.As<CurrentSourceModel>("I1");
    mAnalyzer.Rebuild();
    ASSERT_TRUE(mAnalyzer.HasSolution());
    EXPECT_TRUE(gauge->IsOpenCircuit());
    EXPECT_EQ(net.V("x", "y"), 0);
    EXPECT_TRUE(std::isinf(gauge->GetResistance()));
    EXPECT_TRUE(net.Check("V(a)=5 I(R1)=5m"));

    // Alone on the board as well.
    net.Remove("V1");
    net.Remove("R1");
    mAnalyzer.Rebuild();
    EXPECT_TRUE(mAnalyzer.HasSolution());
    EXPECT_TRUE(std::isinf(gauge->GetResistance()));

    // Something across the holes: a real reading again.
    net.Add("R2 x y 2.2k");
    mAnalyzer.Rebuild();
    EXPECT_FALSE(gauge->IsOpenCircuit());
    EXPECT_NEAR(gauge->GetResistance(), 2200, 1e-6);
}

TEST_F(ModelsTest, ACurrentSourceLeadingNowhereLeavesTheCircuitSolvable)
{
    // The gauge placed on a working circuit with its other probe in an empty
    // hole, or across two separate circuits: nothing but the source joins
    // its terminals, and the side that did not keep the ground of the joined
    // part must still be referred to something. Every order of terminals is
    // tried, since which node keeps the ground depends on the walk.
    struct Case {
        const char* circuit;
        const char* gauge;
        const char* expected;
    } cases[] = {
        {"V1 a 0 5; R1 a b 1k; R2 b 0 1k", "I1 b x 1m", "V(a)=5 V(b)=2.5 I(R2)=2.5m"},
        {"V1 a 0 5; R1 a b 1k; R2 b 0 1k", "I1 x b 1m", "V(a)=5 V(b)=2.5 I(R2)=2.5m"},
        {"V1 a 0 5; R1 a b 1k; R2 b 0 1k", "I1 a x 1m", "V(a)=5 V(b)=2.5 I(R2)=2.5m"},
        {"V1 a 0 5; R1 a 0 1k; V2 c d 3; R2 c d 1k", "I1 a c 1m", "V(a)=5 V(c,d)=3 I(R1)=5m I(R2)=3m"},
        {"V1 a 0 5; R1 a 0 1k; V2 c d 3; R2 c d 1k", "I1 c a 1m", "V(a)=5 V(c,d)=3 I(R1)=5m I(R2)=3m"},
        {"R1 a b 1k; R2 c d 1k", "I1 b c 1m", "V(a,b)=0 V(c,d)=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.circuit) + " + " + c.gauge);
        testsupport::Netlist net(mAnalyzer, c.circuit);
        mAnalyzer.Rebuild();
        net.Add(c.gauge);
        auto* gauge = net.As<CurrentSourceModel>("I1");
        mAnalyzer.Rebuild();
        ASSERT_TRUE(mAnalyzer.HasSolution());
        EXPECT_TRUE(gauge->IsOpenCircuit());
        EXPECT_TRUE(std::isinf(gauge->GetResistance()));
        EXPECT_TRUE(net.Check(c.expected));

        // Joined to the circuit by a resistor: a real reading once more.
        net.Add("R9 " + std::string(net.Node("x") ? "x" : "c") + " " + (net.Node("x") ? "b" : "a") + " 470");
        mAnalyzer.Rebuild();
        ASSERT_TRUE(mAnalyzer.HasSolution());
        EXPECT_FALSE(gauge->IsOpenCircuit());
        EXPECT_FALSE(std::isinf(gauge->GetResistance()));
    }
}

TEST_F(ModelsTest, ValueTexts)
{
    FixedValueTextResources resources(
        FixedValueTextResources::BuildPrefixTable({{3, "k"}, {0, ""}, {-3, "m"}, {-6, "u"}}),
        {"volt", "ohm", "farad", "henry", "watt", "amp"});
    ScopedValueTextResources scope(resources);
    CString2 text;
    VoltageSourceModel(records::Value(1.5).data()).DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "1.5 volts");
    CurrentSourceModel(records::Value(1e-3).data()).DescribeCurrent(&text);
    EXPECT_STREQ(text.GetChars(), "1 mamp");
    records::Capacitor(470e-6)->DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "470 ufarads");
    records::Inductor(1)->DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "1 henry");
    // Through the model interface; a model without a main value leaves the
    // text as it was.
    ResistorModel resistor(4700.0);
    static_cast<CircuitModel&>(resistor).DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "4.7 kohms");
    static_cast<CircuitModel&>(*records::Diode()).DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "4.7 kohms");
}

} // namespace
