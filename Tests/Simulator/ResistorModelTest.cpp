// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AnalyzerFixture.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "ModelRecords.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/ValueText.h"

namespace {

// Checks the resistor model first on its own, built from a packed record or from plain values, and
// then wired into a circuit that the fixture's analyzer solves. The detached tests cover the
// resistance clamp, the value texts and the saved broken flag, none of which needs a solution. The
// attached tests build a netlist, call Rebuild, and only then read a flag into the model or
// advance the clock, because overload and breaking follow from delivered solutions.
std::vector<uint8_t> Record(double ohms, int16_t mode, double limit, double delay)
{
    using namespace records;
    return Join({Value(ohms), Int16(mode), Value(limit), Value(delay)});
}

using records::ReaderOver;

TEST(ResistorModel, ReadsItsPartRecord)
{
    std::vector<uint8_t> record = Record(4700, kResistorFailsOverCurrent, 0.5, 2);
    // The constructor takes a bare pointer with no length, so a record of the wrong size has to
    // stop the test before the model reads it.
    ASSERT_EQ(record.size(), static_cast<size_t>(kResistorRecordSize));
    ResistorModel model(record.data());
    EXPECT_DOUBLE_EQ(model.GetResistance(), 4700);
    EXPECT_DOUBLE_EQ(model.GetConductance(), 1 / 4700.0);
    EXPECT_EQ(model.GetFailureMode(), kResistorFailsOverCurrent);
    EXPECT_DOUBLE_EQ(model.GetLimit(), 0.5);
    EXPECT_DOUBLE_EQ(model.GetDelay(), 2);
    EXPECT_FALSE(model.IsReactive());
}

TEST(ResistorModel, NoResistanceGivesAFiniteConductance)
{
    // NaN fails every ordered comparison, so a plain "below the minimum" check would let it
    // through; 1e-30 is positive but still under the minimum.
    for (double ohms : {0.0, -5.0, std::nan(""), 1e-30}) {
        ResistorModel model(ohms);
        EXPECT_TRUE(std::isfinite(model.GetConductance())) << ohms;
        EXPECT_GT(model.GetConductance(), 0) << ohms;
        model.SetResistance(ohms);
        EXPECT_DOUBLE_EQ(model.GetConductance(), 1 / ResistorModel::kMinimumResistance);
    }
    ResistorModel model(1e-6); // the smallest value the parts use is kept
    EXPECT_DOUBLE_EQ(model.GetConductance(), 1e6);
}

TEST(ResistorModel, SetResistanceOnADetachedModelTouchesNoAnalyzer)
{
    ResistorModel model(10.0);
    model.SetResistance(20);
    EXPECT_DOUBLE_EQ(model.GetResistance(), 20);
    EXPECT_DOUBLE_EQ(model.GetCurrent(), 0); // loose terminals read 0 V
    EXPECT_DOUBLE_EQ(model.GetPower(), 0);
    // Starts non-empty, so the empty result shows that a model without a failure mode clears the
    // text instead of leaving it alone.
    CString2 text("x");
    model.DescribeFailureLimit(&text);
    EXPECT_EQ(text.GetLength(), 0);
    EXPECT_STREQ(text.GetChars(), "");
}

TEST(ResistorModel, DescribesItsValueAndLimitInTheirUnits)
{
    // The table maps powers of ten to prefixes: 4700 is 4.7 x 10^3 and takes "k", 0.5 is 500 x
    // 10^-3 and takes "m".
    FixedValueTextResources resources(FixedValueTextResources::BuildPrefixTable({{3, "k"}, {0, ""}, {-3, "m"}}),
                                      {"volt", "ohm", "farad", "henry", "watt", "amp"});
    ScopedValueTextResources scope(resources);
    CString2 text;
    ResistorModel(4700.0).DescribeValue(&text);
    EXPECT_STREQ(text.GetChars(), "4.7 kohms");
    ResistorModel(10.0, kResistorFailsOverCurrent, 0.5, 1).DescribeFailureLimit(&text);
    EXPECT_STREQ(text.GetChars(), "500 mamps");
    ResistorModel(10.0, kResistorFailsOverPower, 1, 1).DescribeFailureLimit(&text);
    EXPECT_STREQ(text.GetChars(), "1 watt");
}

TEST(ResistorModel, SavedStateIsTheBrokenFlagOfAResistorThatCanFail)
{
    DataWriter plain;
    ResistorModel(10.0).Write(plain);
    EXPECT_EQ(plain.Size(), 0);

    ResistorModel fuse(10.0, kResistorFailsOverCurrent, 1, 0);
    DataWriter writer;
    fuse.Write(writer);
    ASSERT_EQ(writer.Size(), 2);
    // Preset to a value other than 0, so the 0 checked below must come from the written bytes.
    int16_t flag = -1;
    std::memcpy(&flag, writer.Data(), 2);
    EXPECT_EQ(flag, 0);

    // A never-failing model reads nothing, whatever the data say.
    std::vector<uint8_t> one = {1, 0};
    DataReader r1 = ReaderOver(one, 0);
    ResistorModel wire(10.0);
    wire.Read(r1);
    // Write stored nothing for such a model, so taking bytes here would shift whatever was saved
    // after it.
    EXPECT_EQ(r1.Remaining(), 2);
    EXPECT_EQ(wire.IsBroken(), 0);
}

TEST_F(AnalyzerTest, ReadingABrokenFlagBreaksAnIntactResistor)
{
    // 1 V across 1 ohm drives 1 A, well under the fuse's limit of 5, so only the flag read below
    // can break it.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 1; RF a 0 1 fuse 5 1");
    auto* fuse = net.As<ResistorModel>("RF");
    mAnalyzer.Rebuild();

    // Data cut short read as 0: the model stays intact.
    std::vector<uint8_t> cut = {1};
    DataReader shortReader = ReaderOver(cut, 0);
    fuse->Read(shortReader);
    EXPECT_TRUE(shortReader.Failed());
    EXPECT_EQ(fuse->IsBroken(), 0);
    EXPECT_TRUE(fuse->IsAttached());

    // The flag in the other byte order, as written on a machine of the other kind.
    std::vector<uint8_t> swapped = {0, 1};
    // Unswapped, a little-endian machine would see 256 in these bytes; swapped, they give 1.
    DataReader reader = ReaderOver(swapped, 1);
    fuse->Read(reader);
    EXPECT_EQ(fuse->IsBroken(), 1);
    EXPECT_FALSE(fuse->IsAttached());
    EXPECT_EQ(fuse->GetAttachedCount(), 0);
    EXPECT_TRUE(mAnalyzer.IsRebuildNeeded());

    // A clear flag read back clears the flag but never reconnects.
    std::vector<uint8_t> zero = {0, 0};
    DataReader clear = ReaderOver(zero, 0);
    fuse->Read(clear);
    EXPECT_EQ(fuse->IsBroken(), 0);
    EXPECT_FALSE(fuse->IsAttached());
}

TEST_F(AnalyzerTest, PowerLimitBreaksOnlyAboveTheLimit)
{
    // 5 V across 10 ohm gives 25 / 10 = 2.5 W, equal to the limit, which does not count as an
    // overload.
    testsupport::Netlist net(mAnalyzer, "V1 a 0 5; RP a 0 10 power 2.5 0");
    auto* resistor = net.As<ResistorModel>("RP");
    mAnalyzer.Rebuild();
    Advance(100);
    EXPECT_FALSE(resistor->IsOverloaded()); // exactly 2.5 W
    EXPECT_FALSE(resistor->IsBroken());
    net.SetValue("V1", 6);
    // At 6 V the power is 36 / 10 = 3.6 W. The solution from this rebuild marks the overload; the
    // break waits for the next one.
    mAnalyzer.Rebuild();
    EXPECT_TRUE(resistor->IsOverloaded());
    Advance(100); // a delay of 0 breaks at the second overloaded solution
    EXPECT_TRUE(resistor->IsBroken());
}

} // namespace
