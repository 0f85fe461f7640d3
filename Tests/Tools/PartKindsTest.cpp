// The part kinds: part values exact or refused, the bytes of every part
// resource as the parts read them, and the build-time checks that keep a
// damaged or inconsistent part out of the data folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Tools/CompiledModules.h"
#include "Tools/PartKinds.h"

namespace {

using contenttest::Bytes;
using contenttest::CompiledModules;

// A 45 x 30 part with legs at (7, 7) and (37, 22), and its two-view sheet.
const char* kLeggedDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
    "<rect x='0' y='0' width='45' height='30' fill='#ff0000'/>"
    "<circle id='leg-1' cx='7.5' cy='7.5' r='1' fill='#000000'/>"
    "<circle id='leg-2' cx='37.5' cy='22.5' r='1' fill='#000000'/></svg>";
const char* kSchematicDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
    "<rect x='0' y='0' width='10' height='30' fill='#1a1622'/></svg>";
const char* kPalette = "10 0 0 0\n12 255 0 0\n25 26 22 34\n";

struct PartKinds : CompiledModules {
    void SetUp() override
    {
        testsupport::WriteText(folder / "part.svg", kLeggedDrawing);
        testsupport::WriteText(folder / "schematic.svg", kSchematicDrawing);
        testsupport::WriteText(folder / "palette.txt", kPalette);
        testsupport::WriteText(folder / "types.txt", "BTY 1\nRES 1 # resistors\n\nVPB 2\n");
        testsupport::WriteText(folder / "inventory.txt", "BTY 1 4\nBTY 2 unlimited\nFLT 7 1\n");
    }

    // The kinds after the battery, each on the fixture's drawing: a module
    // with one part of every kind and the records and sound they name.
    void WriteKinds()
    {
        testsupport::WriteText(folder / "kinds.txt",
                               "BTY 1\nRES 1\nCND 1\nINS 1\nSTP 1\nLIT 1\nCAP 1\nIND 1\nFUZ 1\nHET 1\nSPN 1\nTRN 1\n");
        testsupport::WriteText(folder / "sound.wav", "RIFF");
    }

    static std::string Sheet(int id, int rows)
    {
        std::string line = "SPR " + std::to_string(id) + " part-strip palette palette.txt real";
        for (int i = 0; i < rows; ++i)
            line += " part.svg";
        line += " schematic";
        for (int i = 0; i < rows; ++i)
            line += " schematic.svg";
        return line + "\n";
    }

    std::string Kinds(const std::string& replace = "", const std::string& with = "") const
    {
        std::string text = "module 2\n"
                           "BTP 101 part-types kinds.txt\n"
                           "SND 420 file sound.wav\n"
                           "RSM 1 model resistance 10 failure power limit 250m delay 500m\n"
                           "CGO 1 appearance name \"Two rows\" image 300 rows 2 drawing part.svg\n" +
                           Sheet(300, 2) +
                           "CGO 2 appearance name \"Five rows\" image 302 rows 5 drawing part.svg\n" +
                           Sheet(302, 5) +
                           "CGO 3 appearance name \"Strip\" image 304 rows 2 first-terminal 0 drawing part.svg\n" +
                           Sheet(304, 2) +
                           "CGO 4 appearance name \"One row\" image 306 drawing part.svg\n" + Sheet(306, 1) +
                           "RES 1 part order 1 group 1 appearance 1 resistance 1 sound 420\n"
                           "CND 1 part order 2 group 1 appearance 4 resistance 1\n"
                           "INS 1 part order 2 group 1 appearance 4 resistance 1\n"
                           "STP 1 part order 3 group 1 appearance 3 resistance 1 sound 420\n"
                           "LIT 1 part order 4 group 2 appearance 2 resistance 1 sound 420 thresholds 100m,500m,1\n"
                           "FUZ 1 part order 5 group 5 appearance 1 resistance 1 sound 420\n"
                           "HET 1 part order 6 group 6 appearance 2 resistance 1 sound 420 cooling 20 heating 10 "
                           "thresholds 100m,500m,1\n"
                           "SPN 1 part order 7 group 6 appearance 2 resistance 1 sound 420 direction 1 "
                           "rows 12:50m,6:300m,3:1\n"
                           "CAP 1 part order 8 group 7 appearance 1 capacitance 1 sound 420\n"
                           "CPM 1 model capacitance 1000u kind 3 rating 1 delay 500m\n"
                           "IND 1 part order 9 group 7 appearance 4 inductance 1\n"
                           "INP 1 model inductance 1\n"
                           "TRN 1 part order 10 group 7 appearance 4 transistor 1\n"
                           "JFT 1 model channel 1 drain 0 source 10\n";
        if (!replace.empty()) {
            const size_t at = text.find(replace);
            EXPECT_NE(at, std::string::npos) << replace;
            if (at != std::string::npos)
                text.replace(at, replace.size(), with);
        }
        return text;
    }

    // A module holding one battery; each replacement swaps a line.
    std::string Manifest(const std::string& replace = "", const std::string& with = "") const
    {
        std::string text = "module 2\n"
                           "BTP 101 part-types types.txt\n"
                           "INV 100 inventory inventory.txt\n"
                           "BTY 1 part order 5 group 0 appearance 1 voltage 1 resistance 1\n"
                           "BTY 2 part order 6 group 0 appearance 1 voltage 1 resistance 1\n"
                           "VSR 1 model voltage 1.5\n"
                           "RSM 1 model resistance 0.5 failure none\n"
                           "CGO 1 appearance name \"Test cell\" image 300 drawing part.svg\n"
                           "SPR 300 part-strip palette palette.txt real part.svg schematic schematic.svg\n";
        if (!replace.empty()) {
            const size_t at = text.find(replace);
            EXPECT_NE(at, std::string::npos) << replace;
            if (at != std::string::npos)
                text.replace(at, replace.size(), with);
        }
        return text;
    }
};

struct ValueCase {
    const char* text;
    bool accepted;
    int16_t mantissa;
    int16_t exponent;
};

TEST_F(PartKinds, PartValuesAreExactOrRefused)
{
    const ValueCase cases[] = {
        {"4.7k", true, 47, 2},    {"470m", true, 47, -2},  {"0.5", true, 5, -1},    {"1.5", true, 15, -1},
        {"9", true, 9, 0},        {"100", true, 1, 2},     {"0", true, 0, 0},       {"2.2e-6", true, 22, -7},
        {"-12", true, -12, 0},    {"32767", true, 32767, 0}, {"1M", true, 1, 6},    {"0.000", true, 0, 0},
        {"abc", false, 0, 0},     {"inf", false, 0, 0},    {"nan", false, 0, 0},    {"1.23456", false, 0, 0},
        {"32768", false, 0, 0},   {"1x", false, 0, 0},     {"", false, 0, 0},       {"1e999", false, 0, 0},
        {"1kk", false, 0, 0},     {"1e400", false, 0, 0},  {".", false, 0, 0},
    };
    for (const ValueCase& c : cases) {
        int16_t mantissa = -1;
        int16_t exponent = -1;
        EXPECT_EQ(content::ParsePartValue(c.text, mantissa, exponent), c.accepted) << c.text;
        if (c.accepted) {
            EXPECT_EQ(mantissa, c.mantissa) << c.text;
            EXPECT_EQ(exponent, c.exponent) << c.text;
        }
    }
}

TEST_F(PartKinds, ResourcesHoldExactlyTheBytesThePartsRead)
{
    Compile(Manifest());
    // BTP: count 3, then {code, kind}; 'BTY' is the number 0x425459.
    EXPECT_EQ(Read(2, "BTP", 2101), (Bytes{3, 0,                                  //
                                           0x59, 0x54, 0x42, 0, 1, 0,             // BTY 1
                                           0x53, 0x45, 0x52, 0, 1, 0,             // RES 1
                                           0x42, 0x50, 0x56, 0, 2, 0}));          // VPB 2
    EXPECT_EQ(Read(2, "INV", 2100), (Bytes{3, 0,                                  //
                                           0x59, 0x54, 0x42, 0, 1, 0, 4, 0,       // BTY 1 x 4
                                           0x59, 0x54, 0x42, 0, 2, 0, 0xFF, 0xFF, // BTY 2 unlimited
                                           0x54, 0x4C, 0x46, 0, 7, 0, 1, 0}));    // FLT 7 x 1
    EXPECT_EQ(Read(2, "BTY", 2001), (Bytes{5, 0, 0, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_EQ(Read(2, "VSR", 2001), (Bytes{15, 0, 0xFF, 0xFF}));
    EXPECT_EQ(Read(2, "RSM", 2001), (Bytes{5, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    Bytes appearance(32, 0);
    const std::string name = "Test cell";
    std::copy(name.begin(), name.end(), appearance.begin());
    const Bytes tail = {0, 0, 44, 1, 1, 0, 45, 0, 30, 0, 2, 0,   // angle, image 300, rows, 45 x 30, 2 legs
                        1, 0, 1, 0, 7, 0, 7, 0,                   // leg 1: terminal 1 at (7, 7)
                        2, 0, 2, 0, 37, 0, 22, 0};                // leg 2: terminal 2 at (37, 22)
    appearance.insert(appearance.end(), tail.begin(), tail.end());
    EXPECT_EQ(Read(2, "CGO", 2001), appearance);
}

TEST_F(PartKinds, TheTwoSheetsHoldEachViewAtItsFourAngles)
{
    Compile(Manifest());
    const Bytes upright = Read(2, "SPR", 2300);
    const Bytes turned = Read(2, "SPR", 2301);
    spriteres::SSpriteInfo a;
    spriteres::SSpriteInfo b;
    ASSERT_EQ(spriteres::ParseSpriteHeader(upright.data(), upright.size(), a), spriteres::SpriteError::None);
    ASSERT_EQ(spriteres::ParseSpriteHeader(turned.data(), turned.size(), b), spriteres::SpriteError::None);
    EXPECT_EQ(a.width, 4 * 45);
    EXPECT_EQ(a.height, 30);
    EXPECT_EQ(b.width, 4 * 30);
    EXPECT_EQ(b.height, 45);
    auto pixel = [](const Bytes& sprite, const spriteres::SSpriteInfo& info, int x, int y) {
        return sprite[info.dataOffset + static_cast<size_t>(y) * info.rowBytes + x];
    };
    // The schematic's ink bar is the left 10 columns at 0 degrees: at 180
    // it is the right 10, at 90 the top 10 rows, at 270 the bottom 10.
    const int ink = 25;
    EXPECT_EQ(pixel(upright, a, 90 + 0, 15), ink);
    EXPECT_EQ(pixel(upright, a, 90 + 20, 15), 0);
    EXPECT_EQ(pixel(upright, a, 135 + 44, 15), ink);
    EXPECT_EQ(pixel(upright, a, 135 + 20, 15), 0);
    EXPECT_EQ(pixel(turned, b, 60 + 15, 0), ink);
    EXPECT_EQ(pixel(turned, b, 60 + 15, 20), 0);
    EXPECT_EQ(pixel(turned, b, 90 + 15, 44), ink);
    EXPECT_EQ(pixel(turned, b, 90 + 15, 20), 0);
}

struct RefusalCase {
    const char* what;
    const char* replace;
    const char* with;
    const char* says;
};

TEST_F(PartKinds, InconsistentOrDamagedPartsFailTheBuild)
{
    testsupport::WriteText(folder / "offgrid.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
                           "<circle id='leg-1' cx='7.5' cy='7.5' r='1'/><circle id='leg-2' cx='30.5' cy='7.5' r='1'/></svg>");
    testsupport::WriteText(folder / "offcell.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
                           "<circle id='leg-1' cx='7.5' cy='7.5' r='1'/><circle id='leg-2' cx='52.5' cy='7.5' r='1'/></svg>");
    testsupport::WriteText(folder / "noleg.svg", kSchematicDrawing);
    testsupport::WriteText(folder / "badtypes.txt", "RES 1\n");
    const RefusalCase cases[] = {
        {"leg off the grid", "drawing part.svg", "drawing offgrid.svg", "off the 15-pixel hole grid"},
        {"leg off its cell", "drawing part.svg", "drawing offcell.svg", "outside the 45 x 30 cell"},
        {"no legs", "drawing part.svg", "drawing noleg.svg", "marks no legs"},
        {"missing image", "image 300", "image 310", "SPR 2310 is missing"},
        {"picture not cell x rows x 4", "SPR 300 part-strip palette palette.txt real part.svg schematic schematic.svg",
         "SPR 300 picture part.svg palette palette.txt\nSPR 301 picture part.svg palette palette.txt",
         "not 4 cells of 45 x 30 in 1 rows"},
        {"two rows said, one drawn", "image 300", "image 300 rows 2", "in 2 rows"},
        {"inventory code not in the table", "BTP 101 part-types types.txt", "BTP 101 part-types badtypes.txt",
         "names BTY, which is not in BTP 101"},
        {"inventory variant without definition", "BTY 2 part", "BTY 3 part", "BTY 2, which has no definition"},
        {"name over 31 bytes", "\"Test cell\"", "\"A name of thirty-two bytes long!\"", "1 to 31 bytes"},
        {"non-finite value", "voltage 1.5", "voltage 1e999", "not a finite value"},
        {"inexact value", "voltage 1.5", "voltage 1.23456", "not a finite value"},
        {"zero resistance", "resistance 0.5", "resistance 0", "must be above 0"},
        {"negative resistance", "resistance 0.5", "resistance -1", "must be above 0"},
        {"battery resistance that can fail", "failure none", "failure power limit 1 delay 1", "must not fail"},
        {"definition field missing", "voltage 1 resistance 1\nBTY 2", "voltage 1\nBTY 2", "'resistance' is missing"},
        {"definition field unknown", "order 5", "order 5 colour 3", "unknown field 'colour'"},
        {"model record missing", "VSR 1 model voltage 1.5", "VSR 4 model voltage 1.5", "VSR 1 is missing"},
        {"appearance missing", "CGO 1 appearance", "CGO 2 appearance", "CGO 1 is missing"},
        {"angle not a quarter turn", "image 300", "image 300 angle 45", "not 0, 90, 180 or 270"},
        {"group out of range", "group 0 appearance 1 voltage 1 resistance 1\nBTY 2", "group 8 appearance 1 voltage 1 resistance 1\nBTY 2",
         "out of range"},
    };
    for (const RefusalCase& c : cases) {
        const std::optional<std::string> refusal = Refusal(Manifest(c.replace, c.with));
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_NE(refusal->find(c.says), std::string::npos) << c.what << ": " << *refusal;
    }
    EXPECT_FALSE(Refusal(Manifest()).has_value());
}

struct DefinitionCase {
    const char* tag;
    Bytes bytes;
};

TEST_F(PartKinds, DefinitionsAndRecordsHoldExactlyTheBytesThePartsRead)
{
    WriteKinds();
    Compile(Kinds());
    // Head {order, group, appearance}, then the kind's fields; sound 420
    // is 0x1A4; thresholds and spinner rows follow their count.
    const DefinitionCase cases[] = {
        {"RES", {1, 0, 1, 0, 1, 0, 1, 0, 0xA4, 1}},
        {"CND", {2, 0, 1, 0, 4, 0, 1, 0}},
        {"INS", {2, 0, 1, 0, 4, 0, 1, 0}},
        {"STP", {3, 0, 1, 0, 3, 0, 1, 0, 0xA4, 1}},
        {"LIT", {4, 0, 2, 0, 2, 0, 1, 0, 0xA4, 1, 3, 0,           //
                 1, 0, 0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 1, 0, 0, 0}}, // 0.1, 0.5, 1 W
        {"FUZ", {5, 0, 5, 0, 1, 0, 1, 0, 0xA4, 1}},
        {"HET", {6, 0, 6, 0, 2, 0, 1, 0, 0xA4, 1, 20, 0, 10, 0, 3, 0, // cooling 20, heating 10
                 1, 0, 0xFF, 0xFF, 5, 0, 0xFF, 0xFF, 1, 0, 0, 0}},
        {"SPN", {7, 0, 6, 0, 2, 0, 1, 0, 0xA4, 1, 1, 0, 3, 0, // direction 1, 3 rows
                 12, 0, 5, 0, 0xFE, 0xFF,                     // 12 ticks from 0.05 W
                 6, 0, 3, 0, 0xFF, 0xFF,                      // 6 from 0.3 W
                 3, 0, 1, 0, 0, 0}},                          // 3 from 1 W
        {"CAP", {8, 0, 7, 0, 1, 0, 1, 0, 0xA4, 1}},
        {"IND", {9, 0, 7, 0, 4, 0, 1, 0}},
        {"TRN", {10, 0, 7, 0, 4, 0, 1, 0}},
        // 1000 uF {1, -3}, kind 3, rated 1 V, 0.5 s.
        {"CPM", {1, 0, 0xFD, 0xFF, 3, 0, 1, 0, 0, 0, 5, 0, 0xFF, 0xFF}},
        {"INP", {1, 0, 0, 0}},
        // n-channel, no drain resistance, 10 ohm at the source.
        {"JFT", {1, 0, 0, 0, 0, 0, 1, 0, 1, 0}},
    };
    for (const DefinitionCase& c : cases) {
        EXPECT_EQ(Read(2, c.tag, 2001), c.bytes) << c.tag;
        const int32_t code = MakePartCode(c.tag[0], c.tag[1], c.tag[2]);
        if (partrec::KnowsDefinition(code)) {
            const size_t entry = partrec::DefinitionTableEntrySize(code);
            const int16_t count = entry ? partrec::RecordField(c.bytes.data(), partrec::DefinitionSize(code) - 2) : 0;
            EXPECT_EQ(partrec::DefinitionSize(code, count), c.bytes.size()) << c.tag;
        } else {
            EXPECT_EQ(partrec::ModelRecordSize(MakeResTag(c.tag)), c.bytes.size()) << c.tag;
        }
    }
}

TEST_F(PartKinds, ABulbWithoutThresholdsHasACountOfZero)
{
    WriteKinds();
    Compile(Kinds("thresholds 100m,500m,1\nFUZ", "thresholds none\nFUZ"));
    EXPECT_EQ(Read(2, "LIT", 2001), (Bytes{4, 0, 2, 0, 2, 0, 1, 0, 0xA4, 1, 0, 0}));
}

TEST_F(PartKinds, AStripsTapsCountFromZero)
{
    WriteKinds();
    Compile(Kinds());
    const Bytes strip = Read(2, "CGO", 2003);
    const Bytes other = Read(2, "CGO", 2001);
    partrec::SPartAppearance tapped;
    partrec::SPartAppearance plain;
    ASSERT_EQ(partrec::ParseAppearance(strip.data(), strip.size(), tapped), partrec::RecordError::None);
    ASSERT_EQ(partrec::ParseAppearance(other.data(), other.size(), plain), partrec::RecordError::None);
    EXPECT_EQ(tapped.connectors, (std::vector<partrec::SConnectorEntry>{{1, 0, 7, 7}, {2, 1, 37, 22}}));
    EXPECT_EQ(plain.connectors, (std::vector<partrec::SConnectorEntry>{{1, 1, 7, 7}, {2, 2, 37, 22}}));
}

TEST_F(PartKinds, PartsThatWouldShowAMissingOrBrokenRowFailTheBuild)
{
    WriteKinds();
    const RefusalCase cases[] = {
        {"bulb with more thresholds than rows", "thresholds 100m,500m,1\nFUZ", "thresholds 100m,200m,500m,1\nFUZ",
         "4 thresholds need 6 picture rows"},
        {"heater with more thresholds than rows", "heating 10 thresholds 100m,500m,1", "heating 10 thresholds 1m,100m,500m,1",
         "4 thresholds need 6 picture rows"},
        {"spinner of two rows", "SPN 1 part order 7 group 6 appearance 2", "SPN 1 part order 7 group 6 appearance 1",
         "at least two turning frames"},
        {"resistor without a burnt row", "RES 1 part order 1 group 1 appearance 1", "RES 1 part order 1 group 1 appearance 4",
         "needs a whole and a broken row"},
        {"capacitor without a blown row", "CAP 1 part order 8 group 7 appearance 1", "CAP 1 part order 8 group 7 appearance 4",
         "needs a whole and a broken row"},
        {"strip taps counted from 1", "STP 1 part order 3 group 1 appearance 3", "STP 1 part order 3 group 1 appearance 1",
         "taps must be 0 to 1, each once (tap 2)"},
        {"heater cooling in no time", "cooling 20", "cooling 0", "cooling interval 0 must be at least 1 tick"},
        {"heater heating in no time", "heating 10", "heating -1", "heating interval -1 must be at least 1 tick"},
        {"spinner frame in no time", "rows 12:50m", "rows 0:50m", "frame interval 0 is out of range"},
        {"spinner row without its interval", "rows 12:50m", "rows 50m", "is not INTERVAL:THRESHOLD"},
        {"thresholds falling", "thresholds 100m,500m,1\nFUZ", "thresholds 500m,100m,1\nFUZ", "must lie above 0 and rise"},
        {"threshold of 0", "thresholds 100m,500m,1\nFUZ", "thresholds 0,500m,1\nFUZ", "must lie above 0 and rise"},
        {"threshold not a value", "thresholds 100m,500m,1\nFUZ", "thresholds 100m,,1\nFUZ", "not a finite value"},
        {"missing sound", "SND 420 file", "SND 430 file", "its sound SND 420 is missing"},
        {"missing capacitor record", "CPM 1 model", "CPM 2 model", "CPM 1 is missing"},
        {"missing transistor record", "JFT 1 model", "JFT 2 model", "JFT 1 is missing"},
        {"first terminal out of range", "first-terminal 0", "first-terminal 2", "out of range 0 to 1"},
    };
    for (const RefusalCase& c : cases) {
        const std::optional<std::string> refusal = Refusal(Kinds(c.replace, c.with));
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_NE(refusal->find(c.says), std::string::npos) << c.what << ": " << *refusal;
    }
    EXPECT_FALSE(Refusal(Kinds()).has_value());
}

TEST_F(PartKinds, TheShippedPartsAreInModuleTwo)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open((std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi2.res").c_str()), 1);
    SResDirEntry* table = reader.FindEntry(partrec::kPartTypeTag, 2101);
    ASSERT_NE(table, nullptr);
    Bytes data(table->size);
    ASSERT_EQ(reader.ReadEntry(data.data(), table), 1);
    std::vector<partrec::SPartTypeEntry> types;
    ASSERT_EQ(partrec::ParsePartTypes(data.data(), data.size(), types), partrec::RecordError::None);
    // Labs keep indexes into the table: its order never changes.
    const char* order[] = {"BTY", "RES", "CND", "INS", "STP", "LIT", "CAP", "IND", "FUZ",
                           "BRK", "HET", "SPN", "TRN", "SWT", "TWO", "RLY", "THR", "TIM",
                           "RTY", "DST", "SRC", "MSR", "DIO", "DPR", "VPB", "IPB", "RPB"};
    ASSERT_EQ(types.size(), std::size(order));
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].code, MakePartCode(order[i][0], order[i][1], order[i][2])) << i;
        EXPECT_EQ(types[i].kind, i < 24 ? partrec::kKindSupplied : partrec::kKindMeterProbe) << i;
    }
}

} // namespace
