// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/ValueText.h"

#include "Engine/Core/CResourceHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The small table of the examples: k, the unit itself, m.
std::vector<uint8_t> SmallTable()
{
    // Rows run from the largest power to the smallest, so the first one that fits is also the
    // largest that fits. The row with power 0 and an empty text serves plain values, which is why
    // 1 prints as "1 " with a trailing space.
    return FixedValueTextResources::BuildPrefixTable({{3, "k"}, {0, ""}, {-3, "m"}});
}

// A full table as the lab's content carries it.
std::vector<uint8_t> FullTable()
{
    // Neighbouring rows are a factor of 1000 apart, so a value that rounds up to 1000 of one
    // prefix has a next one to move to, up to G.
    return FixedValueTextResources::BuildPrefixTable(
        {{9, "G"}, {6, "M"}, {3, "k"}, {0, ""}, {-3, "m"}, {-6, "u"}, {-9, "n"}, {-12, "p"}});
}

// The position in this list picks the name. Unit 1 is the first entry, as the long-name case
// further down shows, so reordering it would pair the kUnit constants with the wrong words.
std::vector<CString2> UnitNames()
{
    return {"volt", "ohm", "farad", "henry", "watt", "amp"};
}

struct FormatCase {
    double value;
    // The exact text expected, including the space that stands between number and prefix even when
    // the prefix is empty.
    const char* text;
    // The number written back through the second argument, in units of the chosen prefix.
    double scaled;
};

TEST(ValueText, DecodesPartValues)
{
    // A part value is the first number times ten to the power of the second: 47 * 10^3 = 47000 and
    // -5 * 10^-1 = -0.5. The last two leave the range of a double, so 32767e400 becomes infinity
    // and 1e-400 becomes zero.
    SPartValue a{47, 3}, b{1, 0}, c{-5, -1}, d{32767, 400}, e{1, -400};
    EXPECT_DOUBLE_EQ(DecodePartValue(&a), 47000.0);
    EXPECT_EQ(DecodePartValue(&b), 1.0);
    EXPECT_DOUBLE_EQ(DecodePartValue(&c), -0.5);
    EXPECT_TRUE(std::isinf(DecodePartValue(&d)));
    EXPECT_EQ(DecodePartValue(&e), 0.0);

    // From record bytes, little-endian: {-5, -1} and {47, 3}.
    const uint8_t bytes[] = {0xFB, 0xFF, 0xFF, 0xFF, 47, 0, 3, 0};
    // Each record takes four bytes, two signed 16-bit numbers. FB FF reads as 0xFFFB, which is -5,
    // and FF FF as -1.
    EXPECT_DOUBLE_EQ(DecodePartValue(bytes), -0.5);
    EXPECT_DOUBLE_EQ(DecodePartValue(bytes + 4), 47000.0);
}

TEST(ValueText, FormatsWithTheFirstFittingPrefix)
{
    FixedValueTextResources resources(SmallTable(), UnitNames());
    ScopedValueTextResources scope(resources);
    // 1500 is 1.5 times 10^3 and takes k. 0.0000004 is below even the m row, so it falls back to
    // six decimals with no prefix and no space, and its scaled number stays the value itself. Zero
    // goes the same way.
    const FormatCase cases[] = {
        {1500, "1.5 k", 1.5},
        {999.9995, "1 k", 1},
        {0.02, "20 m", 20},
        {-0.02, "-20 m", -20},
        {0, "0.000000", 0},
        {0.0000004, "0.000000", 0.0000004},
        {1, "1 ", 1},
        {47000, "47 k", 47},
    };
    for (const FormatCase& c : cases) {
        char text[kEngineeringTextSize];
        // A start value that no case expects, so a call that leaves the scaled number unwritten
        // fails even where 0 is expected.
        double scaled = -12345;
        FormatEngineeringValue(c.value, &scaled, text);
        EXPECT_STREQ(text, c.text) << c.value;
        EXPECT_DOUBLE_EQ(scaled, c.scaled) << c.value;
    }
}

TEST(ValueText, ValueJustBelowAPowerTakesTheHigherPrefix)
{
    // Three digits would print these as "1e+03" of the prefix below.
    FixedValueTextResources resources(FullTable(), UnitNames());
    ScopedValueTextResources scope(resources);
    // At three digits 999.7 rounds to 1000, so it moves up to k and the scaled number becomes 1,
    // not 0.9997. 999.4 rounds to 999 and stays, with its scaled number unrounded.
    const FormatCase cases[] = {
        {999.7, "1 k", 1},
        {-999.6, "-1 k", -1},
        {0.99996, "1 ", 1},
        {999.4, "999 ", 999.4},
        {9.9996e-4, "1 m", 1},
        {999999.9, "1 M", 1},
        {4.7e-9, "4.7 n", 4.7},
    };
    for (const FormatCase& c : cases) {
        char text[kEngineeringTextSize];
        double scaled = 0;
        FormatEngineeringValue(c.value, &scaled, text);
        EXPECT_STREQ(text, c.text) << c.value;
        // The tolerance is relative, as scaling by a power of ten can cost the last bits, yet it
        // is tight enough to tell 1 from 0.9997.
        EXPECT_NEAR(scaled, c.scaled, 1e-9 * std::fabs(c.scaled)) << c.value;
        // No prefix in the full table contains an e, so finding one means an exponent was printed.
        EXPECT_EQ(std::strchr(text, 'e'), nullptr) << text;
    }
}

TEST(ValueText, NeverOverrunsTheBuffer)
{
    const double values[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::max(), std::nan(""), 1e-300};
    // A table with the longest prefix a row holds, and no table at all.
    std::vector<uint8_t> longest = FixedValueTextResources::BuildPrefixTable({{0, "123456789"}});
    FixedValueTextResources withTable(longest, {CString2(std::string(200, 'x').c_str())});
    FixedValueTextResources noTable({}, {});
    for (ValueTextResources* resources : {static_cast<ValueTextResources*>(&withTable),
                                          static_cast<ValueTextResources*>(&noTable)}) {
        ScopedValueTextResources scope(*resources);
        for (double v : values) {
            // Eight spare bytes behind the official size hold a known pattern, so a write past the
            // end shows up as a changed byte instead of damaging the stack.
            char text[kEngineeringTextSize + 8];
            std::memset(text, 0x55, sizeof text);
            double scaled = 0;
            FormatEngineeringValue(v, &scaled, text);
            EXPECT_LT(std::strlen(text), kEngineeringTextSize) << v;
            for (size_t i = kEngineeringTextSize; i < sizeof text; ++i)
                EXPECT_EQ(text[i], 0x55) << v;
        }
    }
    // 1e300 without a table keeps its short form instead of 300 digits.
    ScopedValueTextResources scope(noTable);
    char text[kEngineeringTextSize];
    double scaled = 0;
    FormatEngineeringValue(1e300, &scaled, text);
    EXPECT_STREQ(text, "1e+300");
    FormatEngineeringValue(2.5, &scaled, text);
    EXPECT_STREQ(text, "2.500000");
    EXPECT_EQ(scaled, 2.5);
}

TEST(ValueText, DescribesQuantitiesWithSingularAndPlural)
{
    FixedValueTextResources resources(SmallTable(), UnitNames());
    ScopedValueTextResources scope(resources);
    // The unit is singular when the scaled number is 1 or -1, not the value: 1000 ohms is "1
    // kohm", while 0.5 watt is "500 mwatts". Zero takes the plural.
    struct Case {
        double value;
        int16_t unit;
        const char* text;
    } cases[] = {
        {1000, kUnitResistance, "1 kohm"},
        {1500, kUnitResistance, "1.5 kohms"},
        {-1, kUnitVoltage, "-1 volt"},
        {-0.001, kUnitCurrent, "-1 mamp"},
        {0.5, kUnitPower, "500 mwatts"},
        {0, kUnitCurrent, "0.000000amps"},
        {4.7e-6, kUnitCapacitance, "0.000005farads"},
        {2, 42, "2 s"}, // an unknown unit index has no name
    };
    for (const Case& c : cases) {
        // Starting with a longer text proves that the result replaces the old content and its
        // length.
        CString2 text("old text, longer than any value text");
        DescribeQuantity(c.value, c.unit, &text);
        EXPECT_STREQ(text.GetChars(), c.text) << c.value;
        EXPECT_EQ(text.GetLength(), static_cast<int16_t>(std::strlen(c.text)));
    }
    // Unit names are cut to their 32-byte buffer.
    FixedValueTextResources longName(SmallTable(), {CString2(std::string(40, 'v').c_str())});
    ScopedValueTextResources inner(longName);
    CString2 text;
    DescribeQuantity(2, 1, &text);
    // The buffer includes the terminating zero, so 31 of the 40 letters remain, and the plural s
    // is added after the cut.
    EXPECT_EQ(std::string(text.GetChars()), "2 " + std::string(kUnitNameSize - 1, 'v') + "s");
}

TEST(ValueText, ParsesDamagedPrefixTablesSafely)
{
    std::vector<uint8_t> table = SmallTable();
    // The layout is a two-byte count, then rows of twelve bytes: a two-byte power and ten bytes of
    // text. Three rows make 38 bytes.
    EXPECT_EQ(ParsePrefixTable(table.data(), table.size()).size(), 3u);
    // A count beyond the data is cut to the rows present.
    table[0] = 100;
    // Dropping the last byte leaves the third row incomplete, so only two are returned although
    // the count says 100.
    std::vector<SEngineeringPrefix> rows = ParsePrefixTable(table.data(), table.size() - 1);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].power, 3);
    EXPECT_STREQ(rows[0].text.GetChars(), "k");
    // A negative count, a short buffer and null give nothing.
    table[0] = 0xFF;
    table[1] = 0xFF;
    EXPECT_TRUE(ParsePrefixTable(table.data(), table.size()).empty());
    EXPECT_TRUE(ParsePrefixTable(table.data(), 1).empty());
    // The size claims ten bytes here, so the null pointer has to be caught on its own.
    EXPECT_TRUE(ParsePrefixTable(nullptr, 10).empty());
    // A text without its zero byte stops at the row's end.
    std::vector<uint8_t> full = {1, 0, 2, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'Z'};
    rows = ParsePrefixTable(full.data(), full.size());
    ASSERT_EQ(rows.size(), 1u);
    // The Z lies just past the ten text bytes and must not appear.
    EXPECT_STREQ(rows[0].text.GetChars(), "abcdefghij");
}

TEST(ValueText, ReadsOurContentByDefault)
{
    // Without resource files there is no table and no unit name.
    {
        // No ScopedValueTextResources is set up in this test, so the lookup takes its default
        // path. The empty unit name still gets its plural s.
        CString2 text;
        DescribeQuantity(4700, kUnitResistance, &text);
        EXPECT_STREQ(text.GetChars(), "4700.000000s");
    }
    CResourceHost resources;
    resources.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
    for (int32_t module : {0, 2}) {
        // As the engine does on entering a module.
        ASSERT_TRUE(resources.OpenModuleResFile(module, false));
        // DescribeQuantity takes no module argument, so the module to read from has to be set
        // before the cases run.
        resources.SetCurrentModule(module);
        struct Case {
            double value;
            int16_t unit;
            const char* text;
        } cases[] = {
            {4700, kUnitResistance, "4.7 kOhms"}, {1.5, kUnitVoltage, "1.5 Volts"},
            {1e-3, kUnitCurrent, "1 mAmp"},       {470e-6, kUnitCapacitance, "470 uFarads"},
            {2e6, kUnitResistance, "2 MOhms"},    {0.25, kUnitPower, "250 mWatts"},
            {1, kUnitInductance, "1 Henry"},
        };
        for (const Case& c : cases) {
            CString2 text;
            DescribeQuantity(c.value, c.unit, &text);
            EXPECT_STREQ(text.GetChars(), c.text) << "module " << module;
        }
    }
}

} // namespace
