// SPDX-License-Identifier: GPL-3.0-or-later
// The part kinds: part values exact or refused, the bytes of every part
// resource as the parts read them, and the build-time checks that keep a
// damaged or inconsistent part out of the data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>
#include <tuple>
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
// The fill #1a1622 is 26 22 34 in decimal, which kPalette lists as entry 25, so a pixel of the bar
// is expected as index 25. The drawing has no leg circles; the legs come from the real drawing
// that the appearance names.
const char* kSchematicDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
    "<rect x='0' y='0' width='10' height='30' fill='#1a1622'/></svg>";
// Entry numbers become pixel values in the sheets: the black of the leg circles is entry 10, the
// red body entry 12 and the schematic ink entry 25.
const char* kPalette = "10 0 0 0\n12 255 0 0\n25 26 22 34\n";

// The text with its first REPLACE swapped for WITH; a REPLACE it lacks fails the test.
std::string Replaced(std::string text, const std::string& replace, const std::string& with)
{
    // An empty REPLACE means the text unchanged. Without this test find would match at 0 and WITH
    // would be put in front of the module.
    if (!replace.empty()) {
        const size_t at = text.find(replace);
        EXPECT_NE(at, std::string::npos) << replace;
        // EXPECT_NE lets the function go on, and replacing at npos would throw std::out_of_range.
        // Only the first match is swapped, so a case that aims at a later line needs a longer
        // text: "heating 10 thresholds 100m,500m,1" reaches the heater's list and not the bulb's
        // equal one before it.
        if (at != std::string::npos)
            text.replace(at, replace.size(), with);
    }
    return text;
}

// A part sheet of ROWS rows, each row drawn from the fixture's two drawings.
std::string Sheet(int id, int rows)
{
    // Sheet(304, 2) yields "SPR 304 part-strip palette palette.txt real part.svg part.svg
    // schematic schematic.svg schematic.svg". The line has no row count of its own; the number of
    // drawings is the count, and it must agree with the rows of the appearance.
    std::string line = "SPR " + std::to_string(id) + " part-strip palette palette.txt real";
    for (int i = 0; i < rows; ++i)
        line += " part.svg";
    line += " schematic";
    for (int i = 0; i < rows; ++i)
        line += " schematic.svg";
    return line + "\n";
}

// A module that one replacement should make the build refuse, with the words
// the refusal must hold.
struct RefusalCase {
    const char* what;
    // This text and the next go to the manifest function, which swaps the first match.
    const char* replace;
    const char* with;
    // Matched as a substring of the refusal, so a module refused for some other mistake than the
    // intended one still fails the case.
    const char* says;
};

// SPR 300's two sheets (0 and 180 degrees; 90 and 270) and their headers.
struct PartSheets {
    Bytes upright;
    Bytes turned;
    spriteres::SSpriteInfo a;
    spriteres::SSpriteInfo b;
    // True only when both headers parsed; a and b mean nothing until a test has asserted it.
    bool parsed = false;
};

// Fixture for the part tests: SetUp writes the sources, a manifest function returns the module's
// text with one replacement made, and Compile or Refusal builds it. Read then takes a module
// number, a tag and a full resource id, such as 2300 for SPR 300 of module 2.
struct PartKinds : CompiledModules {
    void SetUp() override
    {
        testsupport::WriteText(folder / "part.svg", kLeggedDrawing);
        testsupport::WriteText(folder / "schematic.svg", kSchematicDrawing);
        testsupport::WriteText(folder / "palette.txt", kPalette);
        // The comment after RES 1 and the blank line must not become entries: the table built from
        // this text has a count of 3.
        testsupport::WriteText(folder / "types.txt", "BTY 1\nRES 1 # resistors\n\nVPB 2\n");
        // The batteries need both a line in the type table and a definition each. FLT has neither
        // and the module still builds, so the refusal cases work on the batteries. The word
        // unlimited is stored as 0xFFFF.
        testsupport::WriteText(folder / "inventory.txt", "BTY 1 4\nBTY 2 unlimited\nFLT 7 1\n");
    }

    // The kinds after the battery, each on the fixture's drawing: a module
    // with one part of every kind and the records and sound they name.
    void WriteKinds()
    {
        // One line for each part kind that Kinds defines; the model records and the sound need no
        // line here.
        testsupport::WriteText(folder / "kinds.txt",
                               "BTY 1\nRES 1\nCND 1\nINS 1\nSTP 1\nLIT 1\nCAP 1\nIND 1\nFUZ 1\nHET 1\nSPN 1\nTRN 1\n");
        // The parts need the sound to exist as SND 420, and no test here compares its bytes, so
        // four are enough.
        testsupport::WriteText(folder / "sound.wav", "RIFF");
    }

    std::string Kinds(const std::string& replace = "", const std::string& with = "") const
    {
        // Images are two apart because each part strip takes two ids, SPR 300 and 301 for
        // instance. The four appearances have 2, 5, 2 and 1 rows, so a refusal case can give a
        // part too few rows just by changing its appearance number. Appearance 3 has as many rows
        // as 1 but counts its terminals from 0, as STP needs.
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
        return Replaced(text, replace, with);
    }

    // Each case's module is refused with its words; the module unchanged builds.
    template <class Build>
    void ExpectRefusals(std::span<const RefusalCase> cases, Build build)
    {
        // The ASSERT leaves this helper at the first module that is accepted, because there is
        // then no message to search. A wrong message is only noted, and the loop goes on to the
        // next case.
        for (const RefusalCase& c : cases) {
            const std::optional<std::string> refusal = Refusal(build(c.replace, c.with));
            ASSERT_TRUE(refusal.has_value()) << c.what;
            EXPECT_NE(refusal->find(c.says), std::string::npos) << c.what << ": " << *refusal;
        }
        // Building the module with no replacement shows that the refusals came from the
        // replacements and not from a mistake the fixture already had.
        EXPECT_FALSE(Refusal(build("", "")).has_value());
    }

    PartSheets ReadSheets()
    {
        PartSheets sheets;
        // One part-strip line yields two resources: the manifest's id 300 becomes 2300 in module
        // 2, and the turned views follow as 2301.
        sheets.upright = Read(2, "SPR", 2300);
        sheets.turned = Read(2, "SPR", 2301);
        // The second header is skipped when the first doesn't parse. The outcome is handed on in
        // parsed rather than asserted here, since a gtest ASSERT needs a function that returns
        // void.
        sheets.parsed =
            spriteres::ParseSpriteHeader(sheets.upright.data(), sheets.upright.size(), sheets.a) ==
                spriteres::SpriteError::None &&
            spriteres::ParseSpriteHeader(sheets.turned.data(), sheets.turned.size(), sheets.b) ==
                spriteres::SpriteError::None;
        return sheets;
    }

    // A module holding one battery; each replacement swaps a line.
    std::string Manifest(const std::string& replace = "", const std::string& with = "") const
    {
        // Both batteries share one appearance, one voltage record and one resistance record, so a
        // replacement in one of these concerns both. The appearance line gives no angle, rows or
        // first terminal; the bytes expected for it show the defaults 0, 1 and 1.
        std::string text = "module 2\n"
                           "BTP 101 part-types types.txt\n"
                           "INV 100 inventory inventory.txt\n"
                           "BTY 1 part order 5 group 0 appearance 1 voltage 1 resistance 1\n"
                           "BTY 2 part order 6 group 0 appearance 1 voltage 1 resistance 1\n"
                           "VSR 1 model voltage 1.5\n"
                           "RSM 1 model resistance 0.5 failure none\n"
                           "CGO 1 appearance name \"Test cell\" image 300 drawing part.svg\n"
                           "SPR 300 part-strip palette palette.txt real part.svg schematic schematic.svg\n";
        return Replaced(text, replace, with);
    }
};

// A text is accepted if it has an exact form mantissa x 10^exponent with a 16-bit mantissa. For a
// refused text the two numbers are fillers that aren't compared.
struct ValueCase {
    const char* text;
    bool accepted;
    int16_t mantissa;
    int16_t exponent;
};

TEST_F(PartKinds, PartValuesAreExactOrRefused)
{
    // Trailing zeros move to the exponent: 100 is {1, 2}, and 4.7k is 47 x 10^2. Zero has the one
    // form {0, 0}, also when written 0.000. The mantissa ends at 32767, so 32768 is refused rather
    // than rounded, as is 1.23456, which would need 123456. A doubled suffix, an unknown one, a
    // lone point and an empty text are refused as well.
    const ValueCase cases[] = {
        {"4.7k", true, 47, 2},    {"470m", true, 47, -2},  {"0.5", true, 5, -1},    {"1.5", true, 15, -1},
        {"9", true, 9, 0},        {"100", true, 1, 2},     {"0", true, 0, 0},       {"2.2e-6", true, 22, -7},
        {"-12", true, -12, 0},    {"32767", true, 32767, 0}, {"1M", true, 1, 6},    {"0.000", true, 0, 0},
        {"abc", false, 0, 0},     {"inf", false, 0, 0},    {"nan", false, 0, 0},    {"1.23456", false, 0, 0},
        {"32768", false, 0, 0},   {"1x", false, 0, 0},     {"", false, 0, 0},       {"1e999", false, 0, 0},
        {"1kk", false, 0, 0},     {"1e400", false, 0, 0},  {".", false, 0, 0},
    };
    for (const ValueCase& c : cases) {
        // No case expects a mantissa of -1, so a parser that reports success without writing the
        // mantissa is noticed.
        int16_t mantissa = -1;
        int16_t exponent = -1;
        EXPECT_EQ(content::ParsePartValue(c.text, mantissa, exponent), c.accepted) << c.text;
        // Nothing is required of the two outputs after a refusal, so they are compared for
        // accepted texts alone.
        if (c.accepted) {
            EXPECT_EQ(mantissa, c.mantissa) << c.text;
            EXPECT_EQ(exponent, c.exponent) << c.text;
        }
    }
}

TEST_F(PartKinds, ResourcesHoldExactlyTheBytesThePartsRead)
{
    // The resources below hold little-endian numbers, 16 bits for a field and 32 for a part code,
    // which is why BTY shows up as 0x59, 0x54, 0x42, 0.
    Compile(Manifest());
    // BTP: count 3, then {code, kind}; 'BTY' is the number 0x425459.
    EXPECT_EQ(Read(2, "BTP", 2101), (Bytes{3, 0,                                  //
                                           0x59, 0x54, 0x42, 0, 1, 0,             // BTY 1
                                           0x53, 0x45, 0x52, 0, 1, 0,             // RES 1
                                           0x42, 0x50, 0x56, 0, 2, 0}));          // VPB 2
    // An entry is 8 bytes: the 4-byte code, the variant and the amount. The amount 0xFF, 0xFF for
    // unlimited is -1 when read as a signed word, so it can't be mistaken for a small stock.
    EXPECT_EQ(Read(2, "INV", 2100), (Bytes{3, 0,                                  //
                                           0x59, 0x54, 0x42, 0, 1, 0, 4, 0,       // BTY 1 x 4
                                           0x59, 0x54, 0x42, 0, 2, 0, 0xFF, 0xFF, // BTY 2 unlimited
                                           0x54, 0x4C, 0x46, 0, 7, 0, 1, 0}));    // FLT 7 x 1
    // Five words: order 5, group 0, appearance 1, voltage record 1, resistance record 1. The
    // references keep the manifest's ids, without the module's 2000.
    EXPECT_EQ(Read(2, "BTY", 2001), (Bytes{5, 0, 0, 0, 1, 0, 1, 0, 1, 0}));
    // 1.5 is the pair {15, -1}, and -1 is stored as 0xFF, 0xFF.
    EXPECT_EQ(Read(2, "VSR", 2001), (Bytes{15, 0, 0xFF, 0xFF}));
    // After {5, -1} for 0.5 ohm, "failure none" is still written, as 10 zero bytes, which makes
    // the record 14 bytes long.
    EXPECT_EQ(Read(2, "RSM", 2001), (Bytes{5, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The name field has 32 bytes, filled up with zeros. A name may have at most 31 bytes, so at
    // least one zero follows it.
    Bytes appearance(32, 0);
    const std::string name = "Test cell";
    std::copy(name.begin(), name.end(), appearance.begin());
    // 300 is 44 + 1 x 256, hence 44, 1. A circle centred at 7.5 is stored as pixel 7, and one at
    // 37.5 as 37. The ids leg-1 and leg-2 supply the leg numbers, and the terminals count up from
    // 1 when the manifest says nothing else.
    const Bytes tail = {0, 0, 44, 1, 1, 0, 45, 0, 30, 0, 2, 0,   // angle, image 300, rows, 45 x 30, 2 legs
                        1, 0, 1, 0, 7, 0, 7, 0,                   // leg 1: terminal 1 at (7, 7)
                        2, 0, 2, 0, 37, 0, 22, 0};                // leg 2: terminal 2 at (37, 22)
    appearance.insert(appearance.end(), tail.begin(), tail.end());
    EXPECT_EQ(Read(2, "CGO", 2001), appearance);
}

TEST_F(PartKinds, TheTwoSheetsHoldEachViewAtItsFourAngles)
{
    Compile(Manifest());
    const PartSheets sheets = ReadSheets();
    ASSERT_TRUE(sheets.parsed);
    const Bytes& upright = sheets.upright;
    const Bytes& turned = sheets.turned;
    const spriteres::SSpriteInfo& a = sheets.a;
    const spriteres::SSpriteInfo& b = sheets.b;
    // The four columns are real at 0 and 180, then schematic at 0 and 180. The turned sheet has
    // the same order for 90 and 270 with width and height exchanged, so its cell is 30 x 45.
    EXPECT_EQ(a.width, 4 * 45);
    EXPECT_EQ(a.height, 30);
    EXPECT_EQ(b.width, 4 * 30);
    EXPECT_EQ(b.height, 45);
    // The step from row to row is taken from rowBytes and not from the width, as the header gives
    // the two separately; the pixels begin at dataOffset, after the header.
    auto pixel = [](const Bytes& sprite, const spriteres::SSpriteInfo& info, int x, int y) {
        return sprite[info.dataOffset + static_cast<size_t>(y) * info.rowBytes + x];
    };
    // The schematic's ink bar is the left 10 columns at 0 degrees: at 180
    // it is the right 10, at 90 the top 10 rows, at 270 the bottom 10.
    const int ink = 25;
    // Column 2 of the upright sheet begins at 2 x 45 = 90. The bar covers x 0 to 9 of the cell, so
    // 90 + 0 is ink, while 90 + 20 is undrawn and holds 0.
    EXPECT_EQ(pixel(upright, a, 90 + 0, 15), ink);
    EXPECT_EQ(pixel(upright, a, 90 + 20, 15), 0);
    // Column 3 begins at 3 x 45 = 135. Turned half round, the bar covers x 35 to 44 of the cell,
    // and 44 is its last column.
    EXPECT_EQ(pixel(upright, a, 135 + 44, 15), ink);
    EXPECT_EQ(pixel(upright, a, 135 + 20, 15), 0);
    // Turned cells are 30 wide, so the schematic columns begin at 60 and 90. x 15 is the middle of
    // a cell, and y picks the end where the bar must be: row 0 at 90 degrees, row 44 at 270. Row
    // 20 lies outside the bar in both.
    EXPECT_EQ(pixel(turned, b, 60 + 15, 0), ink);
    EXPECT_EQ(pixel(turned, b, 60 + 15, 20), 0);
    EXPECT_EQ(pixel(turned, b, 90 + 15, 44), ink);
    EXPECT_EQ(pixel(turned, b, 90 + 15, 20), 0);
}

TEST_F(PartKinds, LetteringNeverReadsUpsideDownAtAnyAngle)
{
    // A 40 x 20 part whose "lettering" is a mark in the left half of a label
    // centred at (10, 10): turned half round with the part, the mark would
    // be right of the label's new centre (30, 10), read the wrong way round.
    // The tall part's lettering is drawn turned a quarter already, so it is
    // the 90-degree angle that would show it upside down.
    const std::string label = "<g data-label='10 10%s'><rect x='4' y='8' width='4' height='4' fill='#1a1622'/></g>";
    // The label is itself the format string, and the argument fills the %s in data-label, giving
    // "10 10" or "10 10 90": the centre and, if there is one, the turn the lettering already has.
    // The finished group is under 90 characters, so the buffer of 160 holds it uncut.
    auto drawing = [&](const char* turn) {
        char group[160];
        std::snprintf(group, sizeof group, label.c_str(), turn);
        return std::string("<svg xmlns='http://www.w3.org/2000/svg' width='40' height='20'>"
                           "<circle id='leg-1' cx='37.5' cy='10.5' r='1' fill='#ff0000'/>") +
               group + "</svg>";
    };
    testsupport::WriteText(folder / "level.svg", drawing(""));
    testsupport::WriteText(folder / "quarter.svg", drawing(" 90"));
    // The sheet and the appearance are changed together. The appearance takes its cell size and
    // legs from its own drawing, and a sheet that isn't 4 cells of that size is refused, so both
    // have to be 40 x 20 here.
    Compile(Replaced(Manifest("SPR 300 part-strip palette palette.txt real part.svg schematic schematic.svg",
                              "SPR 300 part-strip palette palette.txt real level.svg schematic quarter.svg"),
                     "image 300 drawing part.svg", "image 300 drawing level.svg"));
    const PartSheets sheets = ReadSheets();
    ASSERT_TRUE(sheets.parsed);
    const Bytes& upright = sheets.upright;
    const Bytes& turned = sheets.turned;
    const spriteres::SSpriteInfo& a = sheets.a;
    const spriteres::SSpriteInfo& b = sheets.b;
    auto ink = [](const Bytes& sprite, const spriteres::SSpriteInfo& info, int x, int y) {
        return sprite[info.dataOffset + static_cast<size_t>(y) * info.rowBytes + x] == 25;
    };
    // Real at 0: as drawn; at 180 (column 1, x from 40) the mark stays left
    // of the label's centre (30, 10): x 32 to 35 would read it backwards.
    EXPECT_TRUE(ink(upright, a, 5, 10));
    // The mark lies 6 to 3 pixels left of the label's centre. Keeping that offset at the new
    // centre 30 puts it at x 24 to 27, so 25 is ink.
    EXPECT_TRUE(ink(upright, a, 40 + 25, 10));
    // This pixel is ink if the whole drawing is merely turned, label and all, so it tells the two
    // ways of turning apart.
    EXPECT_FALSE(ink(upright, a, 40 + 33, 10));
    // Real at 90 and 270 (a quarter turn is read sideways) turn as the part.
    EXPECT_TRUE(ink(turned, b, 10, 5));
    // At 270 the left end goes to the bottom: x 4 to 7 of the drawing becomes y 32 to 35 in the
    // 40-high cell, and 40 - 6 = 34 lies in it. The column starts at 20, the width of a turned
    // cell.
    EXPECT_TRUE(ink(turned, b, 20 + 10, 40 - 6));
    // The quarter-turned lettering of the schematic: at 90 (column 2 of the
    // turned sheet) its label, centred at (9, 10) there, turns back about
    // its centre: the mark lies below the centre, not above it.
    EXPECT_TRUE(ink(turned, b, 40 + 10, 13));
    // Turned with the part alone, the mark would cover y 4 to 7 and this pixel would be ink. The
    // half turn about y 10 moves it to the other side, where y 13 is tested.
    EXPECT_FALSE(ink(turned, b, 40 + 10, 5));
    // At 180 it turns as the part does.
    EXPECT_TRUE(ink(upright, a, 120 + 34, 10));
}

TEST_F(PartKinds, PartSheetsKeepTheSpriteOriginWithoutAHotSpotEntry)
{
    // Each hot-spot entry is looked up on every entry into the module.
    testsupport::WriteText(folder / "marked.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
    // Picture 310 names an origin that needs an entry, so the table exists and can be read. The
    // part sheets 300 and 301 of the same module must add nothing to it, which leaves exactly one
    // entry.
    Compile(Manifest() + "SPR 310 picture marked.svg palette palette.txt origin 1 2\n");
    const Bytes table = Read(2, "HT#", 2000);
    const std::vector<spriteres::SHotSpot> spots = spriteres::DecodeHotSpots(table.data(), table.size());
    ASSERT_EQ(spots.size(), 1u);
    // The entry carries the full resource id, 2000 + 310, and not the manifest's number.
    EXPECT_EQ(spots[0].spriteId, 2310);
}

TEST_F(PartKinds, InconsistentOrDamagedPartsFailTheBuild)
{
    // The legs at x 7 and 30 are 23 pixels apart, which is no multiple of 15. In the fixture's own
    // drawing they are 30 apart across and 15 down.
    testsupport::WriteText(folder / "offgrid.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
                           "<circle id='leg-1' cx='7.5' cy='7.5' r='1'/><circle id='leg-2' cx='30.5' cy='7.5' r='1'/></svg>");
    // The second leg at x 52 is 45 pixels from the first and so fits the hole grid, but it lies
    // past the 45-pixel width. That way the drawing is refused for leaving the cell and not for
    // its spacing.
    testsupport::WriteText(folder / "offcell.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
                           "<circle id='leg-1' cx='7.5' cy='7.5' r='1'/><circle id='leg-2' cx='52.5' cy='7.5' r='1'/></svg>");
    // The schematic drawing has the right size and no leg circles, so just the legs are missing.
    testsupport::WriteText(folder / "noleg.svg", kSchematicDrawing);
    testsupport::WriteText(folder / "badtypes.txt", "RES 1\n");
    // Where a text runs on into "BTY 2", it does so to pick the first battery, whose fields are
    // nearly the same as the second's. The long name has 32 bytes, one more than fits beside a
    // closing zero. Records are also judged by who names them: a resistance that can fail is fine
    // for a resistor but is refused here because a battery uses it.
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
    // Manifest is a member function with default arguments, so a lambda carries the fixture and
    // both texts to it.
    ExpectRefusals(cases,
                   [this](const std::string& replace, const std::string& with) { return Manifest(replace, with); });
}

// The bytes are the whole resource, head included, that the module holds under this tag with id
// 2001.
struct DefinitionCase {
    const char* tag;
    Bytes bytes;
};

TEST_F(PartKinds, DefinitionsAndRecordsHoldExactlyTheBytesThePartsRead)
{
    // The manifest names kinds.txt and sound.wav, so both have to exist before Compile reads it.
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
    // One id serves the whole table, since each tag has its variant 1 in module 2. The numbers
    // inside stay local: the sound is stored as 420 and not as 2420.
    for (const DefinitionCase& c : cases) {
        EXPECT_EQ(Read(2, c.tag, 2001), c.bytes) << c.tag;
        const int32_t code = MakePartCode(c.tag[0], c.tag[1], c.tag[2]);
        // The three letters can name a part or a model record. Definitions are measured by part
        // code, records such as CPM by resource tag, so the size functions used by the readers are
        // held to the same bytes as the compiler.
        if (partrec::KnowsDefinition(code)) {
            // A kind with a list keeps its count in the last word of the fixed part, hence size -
            // 2. For LIT the fixed part is 12 bytes and the count at offset 10 is 3; three
            // thresholds of 4 bytes bring it to 24. For a kind without a list the entry size is 0
            // and the last word is an ordinary field, so the count must be taken as 0.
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
    // The bulb and the heater have the same threshold text; the FUZ that follows ties the
    // replacement to the bulb.
    Compile(Kinds("thresholds 100m,500m,1\nFUZ", "thresholds none\nFUZ"));
    // The count word stays and is 0. Nothing follows it, so the definition is just its 12 fixed
    // bytes.
    EXPECT_EQ(Read(2, "LIT", 2001), (Bytes{4, 0, 2, 0, 2, 0, 1, 0, 0xA4, 1, 0, 0}));
}

TEST_F(PartKinds, AStripsTapsCountFromZero)
{
    WriteKinds();
    Compile(Kinds());
    // Appearances 3 and 1 have the same drawing and the same number of rows, and only 3 sets a
    // first terminal, so a difference between their legs comes from that field.
    const Bytes strip = Read(2, "CGO", 2003);
    const Bytes other = Read(2, "CGO", 2001);
    partrec::SPartAppearance tapped;
    partrec::SPartAppearance plain;
    ASSERT_EQ(partrec::ParseAppearance(strip.data(), strip.size(), tapped), partrec::RecordError::None);
    ASSERT_EQ(partrec::ParseAppearance(other.data(), other.size(), plain), partrec::RecordError::None);
    // Each leg is {number, terminal, x, y}. A first terminal of 0 lowers the terminals to 0 and 1,
    // while the leg numbers still start at 1.
    EXPECT_EQ(tapped.connectors, (std::vector<partrec::SConnectorEntry>{{1, 0, 7, 7}, {2, 1, 37, 22}}));
    EXPECT_EQ(plain.connectors, (std::vector<partrec::SConnectorEntry>{{1, 1, 7, 7}, {2, 2, 37, 22}}));
}

TEST_F(PartKinds, PartsThatWouldShowAMissingOrBrokenRowFailTheBuild)
{
    WriteKinds();
    // A bulb or heater needs two rows beyond its thresholds: three thresholds fit the five rows of
    // appearance 2, and four would need 6. Changing the appearance to 1 or 4 takes rows away from
    // the spinner, resistor and capacitor, and gives the strip terminals that start at 1.
    // Thresholds must rise strictly from above 0, so a leading 0 is refused like a falling list.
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
    ExpectRefusals(cases,
                   [this](const std::string& replace, const std::string& with) { return Kinds(replace, with); });
}

TEST_F(PartKinds, TheShippedPartsAreInModuleTwo)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open((std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi2.res").c_str()), 1);
    // The table is resource 101 of module 2, hence 2101.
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
    // This has to be an ASSERT: the loop below indexes order by the table's size, and a longer
    // table would read past the array.
    ASSERT_EQ(types.size(), std::size(order));
    for (size_t i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].code, MakePartCode(order[i][0], order[i][1], order[i][2])) << i;
        // Of the 27 entries the first 24, up to DPR, are of the supplied kind; the last three,
        // VPB, IPB and RPB, are meter probes.
        EXPECT_EQ(types[i].kind, i < 24 ? partrec::kKindSupplied : partrec::kKindMeterProbe) << i;
    }
}

// The switches a child works: a module with one of each kind.
const char* kKnobDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
    "<rect x='0' y='0' width='45' height='30' fill='#ff0000'/>"
    "<circle id='leg-1' cx='7.5' cy='7.5' r='1'/><circle id='leg-2' cx='22.5' cy='7.5' r='1'/>"
    "<circle id='leg-3' cx='37.5' cy='7.5' r='1'/><circle id='leg-4' cx='7.5' cy='22.5' r='1'/></svg>";

// The sources of the switch module beside the fixture's own.
void WriteSwitchSources(const std::filesystem::path& folder)
{
    testsupport::WriteText(folder / "knob.svg", kKnobDrawing);
    // The 2 x 2 drawing has a leg inside its cell, so a two-way switch that uses it can be refused
    // for the size of the cell and not for missing legs.
    testsupport::WriteText(folder / "tiny.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='2' height='2'>"
                           "<circle id='leg-1' cx='0.5' cy='0.5' r='0.4'/></svg>");
    testsupport::WriteText(folder / "switchtypes.txt", "SWT 1\nBRK 1\nTWO 1\nRTY 1\nDST 1\n");
    testsupport::WriteText(folder / "tick.raw", "\x80\x90\x70\x80");
}

// A module of one switch of each kind; each replacement swaps a line.
std::string SwitchManifest(const std::string& replace = "", const std::string& with = "")
{
    // RTY and DST share appearance 3, whose terminals -1,0,1,2 give each leg of knob.svg one: the
    // common, then one for each of the 3 rows. SWT and BRK share the two-row appearance 1, and TWO
    // has three rows of its own. A replacement in a shared appearance therefore reaches both parts
    // that use it.
    std::string text =
        "module 2\n"
        "BTP 101 part-types switchtypes.txt\n"
        "RSM 1 model resistance 10m failure none\n"
        "SND 5 file tick.raw\n"
        "SND 6 file tick.raw\n"
        "SWT 1 part order 1 group 3 appearance 1 contact 1 left 0 top 1 right 45 bottom 30 kind 1 "
        "normally-open 1 closing-sound 5 opening-sound 6\n"
        "CGO 1 appearance name \"Switch\" image 300 rows 2 drawing part.svg\n"
        "SPR 300 part-strip palette palette.txt real part.svg part.svg schematic schematic.svg schematic.svg\n"
        "BRK 1 part order 2 group 5 appearance 1 contact 1 left 0 top 0 right 45 bottom 30 rating 1.5 "
        "closing-sound 5 opening-sound 6\n"
        "TWO 1 part order 3 group 3 appearance 2 contact 1 kind 2 side-sound 5 middle-sound 6\n"
        "CGO 2 appearance name \"Two-way\" image 302 rows 3 drawing part.svg\n"
        "SPR 302 part-strip palette palette.txt real part.svg part.svg part.svg schematic schematic.svg "
        "schematic.svg schematic.svg\n"
        "RTY 1 part order 4 group 3 appearance 3 resistance 1 left 0 top 0 right 45 bottom 30 centre-x 22 "
        "centre-y 15 start 270 sweep -180 step-sound 5 kind 1\n"
        "CGO 3 appearance name \"Rotary\" image 304 rows 3 terminals -1,0,1,2 drawing knob.svg\n"
        "SPR 304 part-strip palette palette.txt real knob.svg knob.svg knob.svg schematic knob.svg knob.svg "
        "knob.svg\n"
        "DST 1 part order 1 group 4 appearance 3 contact 1 left 0 top 0 right 45 bottom 30 centre-x 22 "
        "centre-y 15 start 0 sweep 360 step-sound 5 button-left 30 button-top 0 button-right 45 "
        "button-bottom 10 speed-sound 6 periods 8,4,2\n";
    return Replaced(text, replace, with);
}

TEST_F(PartKinds, SwitchDefinitionsHoldExactlyTheBytesTheirSuppliesRead)
{
    WriteSwitchSources(folder.Path());
    Compile(SwitchManifest());
    // Head {order, group, appearance}, contact RSM 1, then each kind's own.
    EXPECT_EQ(Read(2, "SWT", 2001), (Bytes{1, 0, 3, 0, 1, 0, 1, 0,    //
                                           0, 0, 1, 0, 45, 0, 30, 0,  // rectangle
                                           1, 0, 1, 0, 5, 0, 6, 0})); // kind, normally open, sounds
    // The rating is a value of two words, {15, -1}, between the rectangle and the sounds. A
    // breaker has no words for a kind or for normally open.
    EXPECT_EQ(Read(2, "BRK", 2001), (Bytes{2, 0, 5, 0, 1, 0, 1, 0,    //
                                           0, 0, 0, 0, 45, 0, 30, 0,  // rectangle
                                           15, 0, 0xFF, 0xFF,         // rating 1.5 A
                                           5, 0, 6, 0}));
    // No rectangle is stored for this switch: after the contact come the kind 2 and the two
    // sounds, 14 bytes in all.
    EXPECT_EQ(Read(2, "TWO", 2001), (Bytes{3, 0, 3, 0, 2, 0, 1, 0, 2, 0, 5, 0, 6, 0}));
    // Angles are signed words in degrees, low byte first: 270 is 0x010E and -180 is 0xFF4C. The
    // sign gives the direction, so it must survive the writing.
    EXPECT_EQ(Read(2, "RTY", 2001), (Bytes{4, 0, 3, 0, 3, 0, 1, 0,    //
                                           0, 0, 0, 0, 45, 0, 30, 0,  // rectangle
                                           22, 0, 15, 0,              // knob centre
                                           0x0E, 0x01, 0x4C, 0xFF,    // start 270, sweep -180
                                           5, 0, 1, 0}));             // step sound, kind
    // The sweep 360 is 0x0168. The speed sound 6 is followed by the count 3 and the periods 8, 4
    // and 2, one word each, so the length of this resource depends on its list.
    EXPECT_EQ(Read(2, "DST", 2001), (Bytes{1, 0, 4, 0, 3, 0, 1, 0,    //
                                           0, 0, 0, 0, 45, 0, 30, 0,  //
                                           22, 0, 15, 0, 0, 0, 0x68, 0x01, 5, 0,
                                           30, 0, 0, 0, 45, 0, 10, 0, // speed button
                                           6, 0, 3, 0, 8, 0, 4, 0, 2, 0}));
    // The rotary switch's legs: the common -1, then positions 0 to 2.
    const Bytes knob = Read(2, "CGO", 2003);
    // The size is settled before parsing: a header and one entry for each of the four circles in
    // knob.svg, with nothing after them.
    ASSERT_EQ(knob.size(), partrec::kAppearanceHeaderSize + 4 * partrec::kConnectorEntrySize);
    partrec::SPartAppearance appearance;
    ASSERT_EQ(partrec::ParseAppearance(knob.data(), knob.size(), appearance), partrec::RecordError::None);
    // The terminals follow the manifest's list in the order of the leg numbers, so leg 1 is the
    // common and leg 4, drawn in the lower row of holes, is position 2.
    const std::vector<partrec::SConnectorEntry> legs = {{1, -1, 7, 7}, {2, 0, 22, 7}, {3, 1, 37, 7}, {4, 2, 7, 22}};
    EXPECT_EQ(appearance.connectors, legs);
}

TEST_F(PartKinds, SwitchDefinitionsNoSupplyCouldUseFailTheBuild)
{
    WriteSwitchSources(folder.Path());
    // SWT comes first in the module and has kind 1 too, so the rotary cases replace a longer run
    // of fields that occurs just in the RTY line.
    const char* rotary = "start 270 sweep -180 step-sound 5 kind 1";
    // This run ends the DST line and covers the speed sound with the whole period list, so one
    // text serves the cases for both.
    const char* distributor = "speed-sound 6 periods 8,4,2";
    // The sweep is checked against another resource: with 3 rows a sweep of 2 or -2 has less than
    // one degree for a position and is refused whatever its sign, and 361 is over the limit of
    // 360. Terminals must be -1 and 0 to rows - 1, each once, so 4 rows would need a fifth leg.
    // Cases that change the rows rewrite the sheet as well, so that picture and appearance still
    // agree.
    const RefusalCase cases[] = {
        {"on/off kind 0", "kind 1 normally-open", "kind 0 normally-open", "kind must be 1 to 3"},
        {"on/off kind 4", "kind 1 normally-open", "kind 4 normally-open", "kind must be 1 to 3"},
        {"two-way kind 4", "kind 2 side-sound", "kind 4 side-sound", "kind must be 1 to 3"},
        {"two-way cell under 3 pixels", "drawing part.svg\nSPR 302 part-strip palette palette.txt real part.svg part.svg part.svg schematic schematic.svg schematic.svg schematic.svg",
         "drawing tiny.svg\nSPR 302 part-strip palette palette.txt real tiny.svg tiny.svg tiny.svg schematic tiny.svg tiny.svg tiny.svg",
         "at least 3 pixels"},
        {"two-way with two rows",
         "image 302 rows 3 drawing part.svg\nSPR 302 part-strip palette palette.txt real part.svg part.svg part.svg schematic schematic.svg schematic.svg schematic.svg",
         "image 302 rows 2 drawing part.svg\nSPR 302 part-strip palette palette.txt real part.svg part.svg schematic schematic.svg schematic.svg",
         "2 rows, and its states need 3"},
        {"rotary kind 3", rotary, "start 270 sweep -180 step-sound 5 kind 3", "kind must be 1 or 2"},
        {"rotary kind 0", rotary, "start 270 sweep -180 step-sound 5 kind 0", "kind must be 1 or 2"},
        {"sweep under the positions", rotary, "start 270 sweep 2 step-sound 5 kind 1", "positions (rows) <= |sweep|"},
        {"backwards sweep under the positions", rotary, "start 270 sweep -2 step-sound 5 kind 1", "<= |sweep|"},
        {"no sweep", rotary, "start 270 sweep 0 step-sound 5 kind 1", "<= |sweep|"},
        {"more than a turn", "start 0 sweep 360", "start 0 sweep 361", "|sweep| <= 360"},
        {"rotary legs without the common", "terminals -1,0,1,2", "terminals 0,1,2,3", "-1 (common) and 0 to rows - 1"},
        {"rotary leg twice", "terminals -1,0,1,2", "terminals -1,0,1,1", "each once"},
        {"rotary leg past the rows", "terminals -1,0,1,2", "terminals -1,0,1,3", "each once"},
        {"rotary legs one short",
         "rows 3 terminals -1,0,1,2 drawing knob.svg\nSPR 304 part-strip palette palette.txt real knob.svg knob.svg knob.svg schematic knob.svg knob.svg knob.svg",
         "rows 4 terminals -1,0,1,2 drawing knob.svg\nSPR 304 part-strip palette palette.txt real knob.svg knob.svg knob.svg knob.svg schematic knob.svg knob.svg knob.svg knob.svg",
         "-1 (common) and 0 to rows - 1"},
        {"terminals not one per leg", "terminals -1,0,1,2", "terminals -1,0,1", "3 terminals for 4 legs"},
        {"a period of 0", distributor, "speed-sound 6 periods 8,0,2", "period 0 is out of range"},
        {"a negative period", distributor, "speed-sound 6 periods -1", "period -1 is out of range"},
        {"a sound missing", "closing-sound 5 opening-sound 6\nCGO", "closing-sound 7 opening-sound 6\nCGO", "SND 7 is missing"},
        {"speed sound missing", distributor, "speed-sound 8 periods 8,4,2", "SND 8 is missing"},
        {"contact missing", "TWO 1 part order 3 group 3 appearance 2 contact 1", "TWO 1 part order 3 group 3 appearance 2 contact 2",
         "RSM 2 is missing"},
        {"no rating", "rating 1.5", "rating 0", "must be above 0"},
        {"on/off with one row",
         "image 300 rows 2 drawing part.svg\nSPR 300 part-strip palette palette.txt real part.svg part.svg schematic schematic.svg schematic.svg",
         "image 300 drawing part.svg\nSPR 300 part-strip palette palette.txt real part.svg schematic schematic.svg",
         "1 rows, and its states need 2"},
    };
    // SwitchManifest is a free function and can be passed as it is; the C strings of a case
    // convert to its std::string parameters.
    ExpectRefusals(cases, SwitchManifest);
}

TEST_F(PartKinds, SwitchLayoutsRefuseWhatTheCompilerCannotWrite)
{
    WriteSwitchSources(folder.Path());
    Compile(SwitchManifest());
    // The compiler refuses to write a faulty switch, so the test takes a good resource from it,
    // damages copies by hand and calls the checker directly.
    Bytes distributor = Read(2, "DST", 2001);
    const Bytes appearanceBytes = Read(2, "CGO", 2003);
    partrec::SPartAppearance appearance;
    ASSERT_EQ(partrec::ParseAppearance(appearanceBytes.data(), appearanceBytes.size(), appearance),
              partrec::RecordError::None);
    const int32_t dst = partrec::code::kDST;
    // A null result means no fault. The untouched record must pass first, or the refusals of the
    // damaged copies would prove nothing.
    EXPECT_EQ(partrec::OperatedSwitchFault(dst, distributor.data(), distributor.size(), appearance), nullptr);
    // One period short, a negative count, a record cut inside its head.
    EXPECT_NE(partrec::OperatedSwitchFault(dst, distributor.data(), distributor.size() - 2, appearance), nullptr);
    // Both bytes at 0xFF make the count -1 as a signed word; it must be refused and not turned
    // into a list length.
    Bytes negative = distributor;
    negative[partrec::switchdef::kPeriodCount] = 0xFF;
    negative[partrec::switchdef::kPeriodCount + 1] = 0xFF;
    EXPECT_NE(partrec::OperatedSwitchFault(dst, negative.data(), negative.size(), appearance), nullptr);
    // Four bytes end before the appearance number in the 6-byte head, and the next call has no
    // data at all. Both must be answered with a fault.
    EXPECT_NE(partrec::OperatedSwitchFault(dst, distributor.data(), 4, appearance), nullptr);
    EXPECT_NE(partrec::OperatedSwitchFault(dst, nullptr, 0, appearance), nullptr);
    // A knob of more positions than its picture has rows is the appearance's
    // fault: 3 rows under a sweep of 2.
    Bytes narrow = distributor;
    // Both bytes of the word have to be set. The sweep was 360, or 0x0168, and changing the low
    // byte alone would leave 0x0102, or 258, which is plenty for 3 rows.
    narrow[partrec::switchdef::kSweep] = 2;
    narrow[partrec::switchdef::kSweep + 1] = 0;
    EXPECT_NE(partrec::OperatedSwitchFault(dst, narrow.data(), narrow.size(), appearance), nullptr);
    // Not an operated switch: no layout of its own.
    EXPECT_NE(partrec::OperatedSwitchFault(partrec::code::kBTY, distributor.data(), distributor.size(), appearance),
              nullptr);
}

// A shipped part's resource of module 2, read through the program's reader.
Bytes ShippedResource(CResMgr& reader, ResTag tag, int id)
{
    // A missing entry gives empty bytes and no failure of its own, so callers have to check the
    // size or the result of parsing.
    SResDirEntry* entry = reader.FindEntry(tag, id);
    if (!entry)
        return {};
    // ReadEntry fills the caller's buffer, so the buffer is given the entry's size first.
    Bytes data(entry->size);
    EXPECT_EQ(reader.ReadEntry(data.data(), entry), 1);
    return data;
}

// What a shipped part is expected to be: the group is compared with the head of its definition,
// and the rows with the appearance that the definition names.
struct ShippedSwitch {
    const char* code;
    int16_t variant;
    int16_t group;
    int16_t rows;
};

// A shipped part's definition, its head in the part's group, and its
// appearance of the part's rows.
void ReadShippedPart(CResMgr& reader, const ShippedSwitch& s, Bytes& definition, partrec::SPartAppearance& appearance)
{
    const std::string what = std::string(s.code) + " " + std::to_string(s.variant);
    const int32_t code = MakePartCode(s.code[0], s.code[1], s.code[2]);
    // The part code serves as the resource tag and the variant as the local id, so SWT 3 is read
    // as resource 2003.
    definition = ShippedResource(reader, partrec::PartCodeTag(code), 2000 + s.variant);
    // The head holds the appearance number, so it must parse before the appearance can be looked
    // up. The ASSERTs leave just this function, which is why the results go out by reference and
    // callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    partrec::SDescriptionHead head;
    ASSERT_EQ(partrec::ParseDescriptionHead(definition.data(), definition.size(), head), partrec::RecordError::None)
        << what;
    EXPECT_EQ(head.group, s.group) << what;
    const Bytes appearanceBytes = ShippedResource(reader, partrec::kAppearanceTag, 2000 + head.appearanceId);
    ASSERT_EQ(partrec::ParseAppearance(appearanceBytes.data(), appearanceBytes.size(), appearance),
              partrec::RecordError::None)
        << what;
    // The appearance is the one named by the definition itself, so a definition that points to an
    // appearance with other rows is noticed here.
    EXPECT_EQ(appearance.rows, s.rows) << what;
}

TEST_F(PartKinds, TheShippedSwitchesCanEachBeMadeAndShowTheirStates)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open((std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi2.res").c_str()), 1);
    // Switches the child works in category 3, those that work themselves
    // in 4, breakers in 5.
    const ShippedSwitch switches[] = {{"SWT", 1, 3, 2}, {"SWT", 2, 3, 2}, {"SWT", 3, 3, 2}, {"SWT", 4, 3, 2},
                                      {"BRK", 1, 5, 2}, {"TWO", 1, 3, 3}, {"TWO", 2, 3, 3}, {"RTY", 1, 3, 4},
                                      {"RTY", 2, 3, 5}, {"DST", 1, 4, 4}};
    for (const ShippedSwitch& s : switches) {
        const std::string what = std::string(s.code) + " " + std::to_string(s.variant);
        const int32_t code = MakePartCode(s.code[0], s.code[1], s.code[2]);
        Bytes definition;
        partrec::SPartAppearance appearance;
        ASSERT_NO_FATAL_FAILURE(ReadShippedPart(reader, s, definition, appearance));
        // Definition and appearance are judged together, since rules such as positions against
        // rows need both. The fault's text is streamed only when the comparison fails, and then
        // there is one to show.
        const char* fault = partrec::OperatedSwitchFault(code, definition.data(), definition.size(), appearance);
        EXPECT_EQ(fault, nullptr) << what << ": " << fault;
    }
    // The double two-way switch: each pole's common (terminals 2 and 5)
    // between its side A (1, 4) and side B (3, 6), so that one lever moves
    // both poles alike.
    const Bytes doubleDefinition = ShippedResource(reader, partrec::PartCodeTag(partrec::code::kTWO), 2002);
    // The next line reads the word at offset 4, the appearance number in the head, and a missing
    // part would have given an empty buffer.
    ASSERT_GE(doubleDefinition.size(), partrec::kDescriptionHeadSize);
    const Bytes doubleBytes = ShippedResource(reader, partrec::kAppearanceTag, 2000 + partrec::RecordField(doubleDefinition.data(), 4));
    partrec::SPartAppearance twoPole;
    ASSERT_EQ(partrec::ParseAppearance(doubleBytes.data(), doubleBytes.size(), twoPole), partrec::RecordError::None);
    // The loop below reaches index 3 x 1 + 2 = 5, so a different number of legs has to end the
    // test here.
    ASSERT_EQ(twoPole.connectors.size(), 6u);
    for (int pole = 0; pole < 2; ++pole) {
        const partrec::SConnectorEntry& a = twoPole.connectors[3 * pole];
        const partrec::SConnectorEntry& common = twoPole.connectors[3 * pole + 1];
        const partrec::SConnectorEntry& b = twoPole.connectors[3 * pole + 2];
        // This gives terminal 2 for the first pole and 5 for the second.
        EXPECT_EQ(common.terminal, 3 * pole + 2);
        // Strictly rising x with equal y puts side A, the common and side B on one line from left
        // to right, in the same order for both poles.
        EXPECT_LT(a.x, common.x) << pole;
        EXPECT_LT(common.x, b.x) << pole;
        EXPECT_EQ(a.y, common.y) << pole;
        EXPECT_EQ(b.y, common.y) << pole;
    }
    // The distributor's speeds.
    const Bytes distributor = ShippedResource(reader, partrec::PartCodeTag(partrec::code::kDST), 2001);
    // Three periods of 2 bytes follow the fixed part; the reads below rely on these 6 bytes being
    // there.
    ASSERT_EQ(distributor.size(), partrec::DefinitionSize(partrec::code::kDST) + 6);
    EXPECT_EQ(partrec::RecordField(distributor.data(), partrec::switchdef::kPeriodCount), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(partrec::RecordField(distributor.data(), partrec::DefinitionSize(partrec::code::kDST) + 2 * i),
                  8 >> i);
}

// Parts that act by themselves: a module with one of each kind, the relay
// as the double one, the sound source beside the horn.
std::string SelfActingManifest(const std::string& replace = "", const std::string& with = "")
{
    // Image numbers leave room for extra sheets. The timer starts at 310 and takes a strip of two
    // ids for each setting 0 to 2, so 310 to 315; the box has a strip for each of its two sounds,
    // 320 and 322. No line names SND 942, yet SRC 654, the horn, is refused without it. Resistance
    // 3 is there for the diode's across field.
    std::string text =
        "module 2\n"
        "BTP 101 part-types selftypes.txt\n"
        "RSM 1 model resistance 10m failure none\n"
        "RSM 2 model resistance 100 failure none\n"
        "RSM 3 model resistance 1M failure none\n"
        "DIM 1 model series 0.5 reverse 1M current 20m time 1\n"
        "SND 5 file tick.raw\n"
        "SND 6 file tick.raw\n"
        "SND 7 file tick.raw\n"
        "SND 941 file tick.raw\n"
        "SND 942 file tick.raw\n"
        "CGO 1 appearance name \"Two rows\" image 300 rows 2 drawing part.svg\n" + Sheet(300, 2) +
        "CGO 2 appearance name \"Horn\" image 302 rows 6 drawing part.svg\n" + Sheet(302, 6) +
        "CGO 3 appearance name \"Lamp\" image 304 rows 8 drawing part.svg\n" + Sheet(304, 8) +
        "CGO 4 appearance name \"Timer\" image 310 drawing part.svg\n" + Sheet(310, 1) + Sheet(312, 1) +
        Sheet(314, 1) +
        "CGO 5 appearance name \"Box\" image 320 rows 2 drawing part.svg\n" + Sheet(320, 2) + Sheet(322, 2) +
        "CGO 6 appearance name \"One row\" image 330 drawing part.svg\n" + Sheet(330, 1) +
        "RLY 610 part order 1 group 4 appearance 1 contact 1 coil 2 threshold 10m delay 200m sound 5\n"
        "THR 1 part order 2 group 4 appearance 1 contact 1 cooling 500m warm-up 2:50m\n"
        "TIM 1 part order 3 group 4 appearance 4 contact 1 drive 2 left 0 top 1 right 45 bottom 30 reserved 0 "
        "step-sound 5 threshold 10m largest 2\n"
        "SRC 1 part order 4 group 6 appearance 1 resistance 2 threshold 100m burn-sound 6 interval 4 repeat 1 "
        "sound 5\n"
        "SRC 654 part order 5 group 6 appearance 2 resistance 2 threshold 100m burn-sound 6 interval 4 repeat 0 "
        "sound 941\n"
        "MSR 1 part order 6 group 6 appearance 5 resistance 2 threshold 100m burn-sound 6 interval 4 repeat 0 "
        "left 0 top 0 right 45 bottom 30 reserved 0 change-sound 7 sounds 5,6\n"
        "DIO 1 part order 7 group 2 appearance 3 diode 1 across 3 series 2 sound 6 thresholds 1m,5m,10m\n"
        "DPR 1 part order 8 group 2 appearance 3 diode 1 sound 6 threshold 1m\n";
    return Replaced(text, replace, with);
}

// The sources of that module beside the fixture's own.
void WriteSelfActingSources(const std::filesystem::path& folder)
{
    // The 1 is the entry's kind and not a variant, so the one RLY line also serves RLY 610, and
    // SRC serves both sources.
    testsupport::WriteText(folder / "selftypes.txt", "RLY 1\nTHR 1\nTIM 1\nSRC 1\nMSR 1\nDIO 1\nDPR 1\n");
    testsupport::WriteText(folder / "tick.raw", "\x80\x90\x70\x80");
}

TEST_F(PartKinds, SelfActingDefinitionsHoldExactlyTheBytesTheirSuppliesRead)
{
    WriteSelfActingSources(folder.Path());
    Compile(SelfActingManifest());
    // Head {order, group, appearance}, then each kind's own; part values
    // as {mantissa, exponent}: 10m {1, -2}, 200m {2, -1}, 500m {5, -1}.
    EXPECT_EQ(Read(2, "RLY", 2610), (Bytes{1, 0, 4, 0, 1, 0, 1, 0, 2, 0, // contact, coil
                                           1, 0, 0xFE, 0xFF, 2, 0, 0xFF, 0xFF, 5, 0}));
    // The warm-up list is a count and then rows of two values, the rate first: 2:50m becomes {2,
    // 0} and {5, -2}.
    EXPECT_EQ(Read(2, "THR", 2001), (Bytes{2, 0, 4, 0, 1, 0, 1, 0, 5, 0, 0xFF, 0xFF, // cooling 0.5/s
                                           1, 0, 2, 0, 0, 0, 5, 0, 0xFE, 0xFF}));   // {2/s from 50 mA}
    // The reserved word is written too and keeps the step sound in its place. The threshold 10m is
    // {1, -2}, and the largest setting closes the record.
    EXPECT_EQ(Read(2, "TIM", 2001), (Bytes{3, 0, 4, 0, 4, 0, 1, 0, 2, 0,  //
                                           0, 0, 1, 0, 45, 0, 30, 0,      // rectangle
                                           0, 0, 5, 0, 1, 0, 0xFE, 0xFF, 2, 0}));
    // The sound is the last word, after the burn sound, the interval and the repeat. SRC 654 has
    // the same layout, and its sound 941 is 0x03AD, stored as 0xAD, 3.
    EXPECT_EQ(Read(2, "SRC", 2001), (Bytes{4, 0, 6, 0, 1, 0, 2, 0, 1, 0, 0xFF, 0xFF, 6, 0, 4, 0, 1, 0, 5, 0}));
    EXPECT_EQ(Read(2, "SRC", 2654), (Bytes{5, 0, 6, 0, 2, 0, 2, 0, 1, 0, 0xFF, 0xFF, 6, 0, 4, 0, 0, 0, 0xAD, 3}));
    // The box has a list in place of a single sound: the count 2 and the sounds 5 and 6 end the
    // record, after the rectangle, the reserved word and the change sound 7.
    EXPECT_EQ(Read(2, "MSR", 2001), (Bytes{6, 0, 6, 0, 5, 0, 2, 0, 1, 0, 0xFF, 0xFF, 6, 0, 4, 0, 0, 0, //
                                           0, 0, 0, 0, 45, 0, 30, 0, 0, 0, 7, 0,                   //
                                           2, 0, 5, 0, 6, 0}));                                    // sounds
    // The three model numbers, diode 1, across 3 and series 2, come before the sound. 10m is
    // reduced to {1, -2} while 5m is {5, -3}, so the thresholds rise in value although their
    // mantissas don't.
    EXPECT_EQ(Read(2, "DIO", 2001), (Bytes{7, 0, 2, 0, 3, 0, 1, 0, 3, 0, 2, 0, 6, 0, //
                                           3, 0, 1, 0, 0xFD, 0xFF, 5, 0, 0xFD, 0xFF, 1, 0, 0xFE, 0xFF}));
    // A pair has a single threshold with no count in front of it, so its size is fixed.
    EXPECT_EQ(Read(2, "DPR", 2001), (Bytes{8, 0, 2, 0, 3, 0, 1, 0, 6, 0, 1, 0, 0xFD, 0xFF}));
    // The manifest's field names and the offsets the readers use must meet at the same word. For a
    // list, as in sounds, the offset is that of its count.
    EXPECT_EQ(partrec::DefinitionFieldOffset(partrec::code::kTIM, "largest"), partrec::selfdef::kLargestSetting);
    EXPECT_EQ(partrec::DefinitionFieldOffset(partrec::code::kMSR, "sounds"), partrec::selfdef::kSoundCount);
    EXPECT_EQ(partrec::DefinitionFieldOffset(partrec::code::kRLY, "sound"), partrec::selfdef::kChangeSound);
}

TEST_F(PartKinds, SelfActingListsOfNoEntriesHaveACountOfZero)
{
    WriteSelfActingSources(folder.Path());
    // Two replacements are needed, and one call makes one. The position is found in an unchanged
    // manifest and still fits, because the THR line stands before the altered DIO line; 13 is the
    // length of "warm-up 2:50m".
    Compile(SelfActingManifest("thresholds 1m,5m,10m", "thresholds none")
                .replace(SelfActingManifest().find("warm-up 2:50m"), 13, "warm-up none"));
    const Bytes diode = Read(2, "DIO", 2001);
    // With no entries the definition is exactly its fixed part, so the reader must take the 0 as
    // an empty list and look for nothing after it.
    ASSERT_EQ(diode.size(), partrec::DefinitionSize(partrec::code::kDIO));
    EXPECT_EQ(partrec::RecordField(diode.data(), partrec::selfdef::kGlowCount), 0);
    const Bytes thermal = Read(2, "THR", 2001);
    ASSERT_EQ(thermal.size(), partrec::DefinitionSize(partrec::code::kTHR));
    EXPECT_EQ(partrec::RecordField(thermal.data(), partrec::selfdef::kWarmUpCount), 0);
}

TEST_F(PartKinds, SelfActingDefinitionsNoSupplyCouldUseFailTheBuild)
{
    WriteSelfActingSources(folder.Path());
    // Dials need 2 x (largest + 1) sheet ids: a largest setting of 3 wants 310 to 317, and the
    // timer's sheets end at 315. A start at 996 would want ids up to 1001, past the module's last
    // local id 999. Seven glow steps fail on the rows, as 8 rows allow 6. Where lines share words,
    // the text is extended to the one meant, as in "appearance 1 contact 1 coil" for the relay.
    const RefusalCase cases[] = {
        {"a multi-sound source of no sounds", "sounds 5,6", "sounds none", "at least one sound"},
        {"a choice without its picture", "sounds 5,6", "sounds 5,6,7", "a picture for each of its sounds"},
        {"a choice's sound missing", "sounds 5,6", "sounds 5,8", "SND 8 is missing"},
        {"a timer of no setting", "largest 2", "largest 0", "at least 1 second"},
        {"a timer of a negative setting", "largest 2", "largest -1", "at least 1 second"},
        {"a timer without its last dial", "largest 2", "largest 3", "2 x (largest + 1) dial pictures"},
        {"a timer's dials past the module's ids",
         "image 310 drawing part.svg\nSPR 310 part-strip palette palette.txt real part.svg schematic schematic.svg\n",
         "image 996 drawing part.svg\nSPR 996 part-strip palette palette.txt real part.svg schematic schematic.svg\n"
         "SPR 998 part-strip palette palette.txt real part.svg schematic schematic.svg\n",
         "2 x (largest + 1) dial pictures"},
        {"more glow steps than rows", "thresholds 1m,5m,10m", "thresholds 1m,2m,3m,4m,5m,6m,7m", "n <= rows - 2"},
        {"glow thresholds falling", "thresholds 1m,5m,10m", "thresholds 1m,5m,2m", "thresholds must lie above 0 and rise"},
        {"a pair lit unfed", "threshold 1m\n", "threshold 0\n", "light threshold must be above 0"},
        {"a pair of a negative threshold", "threshold 1m\n", "threshold -1m\n", "light threshold must be above 0"},
        {"a pair of six rows", "appearance 3 diode 1 sound", "appearance 2 diode 1 sound", "needs 8 rows"},
        {"no cooling", "cooling 500m", "cooling 0", "cooling rate must be above 0"},
        {"a warming cooling rate", "cooling 500m", "cooling -500m", "cooling rate must be above 0"},
        {"warm-up currents falling", "warm-up 2:50m", "warm-up 2:50m,3:10m", "currents must rise"},
        {"a warm-up row without its current", "warm-up 2:50m", "warm-up 2", "is not RATE:CURRENT"},
        {"a horn of two rows", "appearance 2 resistance 2", "appearance 1 resistance 2", "the horn needs 6 rows"},
        {"a horn without its off sound", "SND 942 file tick.raw\n", "", "SND 942 is missing"},
        {"a source of one row", "appearance 1 resistance 2", "appearance 6 resistance 2", "its burnt row"},
        {"a relay of one row", "appearance 1 contact 1 coil", "appearance 6 contact 1 coil", "needs two rows"},
        {"a relay's coil missing", "coil 2", "coil 9", "RSM 9 is missing"},
        {"a diode's model missing", "appearance 3 diode 1 across", "appearance 3 diode 2 across", "DIM 2 is missing"},
        {"a relay's sound missing", "delay 200m sound 5", "delay 200m sound 8", "SND 8 is missing"},
        {"a threshold not exact", "threshold 10m delay", "threshold 1.23456 delay", "not a finite value"},
    };
    ExpectRefusals(cases, SelfActingManifest);
}

TEST_F(PartKinds, SelfActingCheckRefusesDamagedDefinitions)
{
    WriteSelfActingSources(folder.Path());
    Compile(SelfActingManifest());
    const Bytes box = Read(2, "MSR", 2001);
    // CGO 5 is the box's own appearance, with image 320 and two rows; the check needs it beside
    // the definition.
    const Bytes boxLook = Read(2, "CGO", 2005);
    partrec::SPartAppearance appearance;
    ASSERT_EQ(partrec::ParseAppearance(boxLook.data(), boxLook.size(), appearance), partrec::RecordError::None);
    const int32_t msr = partrec::code::kMSR;
    // The variant is passed because the rules for SRC depend on it. No picture test is given here,
    // so the box passes on its bytes and appearance alone.
    EXPECT_EQ(partrec::SelfActingFault(msr, 1, box.data(), box.size(), appearance), nullptr);
    // A sound short, a negative count, a record cut inside its head, none.
    EXPECT_NE(partrec::SelfActingFault(msr, 1, box.data(), box.size() - 2, appearance), nullptr);
    // A count of -1 again: with the bytes after it unchanged, the refusal has to come from the
    // count itself.
    Bytes negative = box;
    negative[partrec::selfdef::kSoundCount] = 0xFF;
    negative[partrec::selfdef::kSoundCount + 1] = 0xFF;
    EXPECT_NE(partrec::SelfActingFault(msr, 1, negative.data(), negative.size(), appearance), nullptr);
    EXPECT_NE(partrec::SelfActingFault(msr, 1, box.data(), 4, appearance), nullptr);
    EXPECT_NE(partrec::SelfActingFault(msr, 1, nullptr, 0, appearance), nullptr);
    // Without the module's pictures a supply finds each missing one.
    const partrec::HasImage onlyTheFirst = [](const void*, int32_t imageId) { return imageId == 320 || imageId == 321; };
    // Two sounds need the strip at 322 besides the one at 320. The bytes that passed above are
    // refused once the test reports 322 as absent.
    EXPECT_NE(partrec::SelfActingFault(msr, 1, box.data(), box.size(), appearance, onlyTheFirst), nullptr);
    // The timer's dials: base + 2n and base + 2n + 1 up to its largest setting.
    const Bytes timer = Read(2, "TIM", 2001);
    // The copy is made into a dial by giving it the image and the single row of CGO 4, so the
    // timer is judged with an appearance of its own kind.
    partrec::SPartAppearance dial = appearance;
    dial.imageId = 310;
    dial.rows = 1;
    const partrec::HasImage upTo315 = [](const void*, int32_t imageId) { return imageId >= 310 && imageId <= 315; };
    // One id fewer than the test above. With a largest setting of 2 the last dial is 310 + 2 x 2 +
    // 1 = 315, so the two together check the exact end of the range.
    const partrec::HasImage upTo314 = [](const void*, int32_t imageId) { return imageId >= 310 && imageId <= 314; };
    EXPECT_EQ(partrec::SelfActingFault(partrec::code::kTIM, 1, timer.data(), timer.size(), dial, upTo315), nullptr);
    EXPECT_NE(partrec::SelfActingFault(partrec::code::kTIM, 1, timer.data(), timer.size(), dial, upTo314), nullptr);
    // The horn is the source's variant 654 only.
    const Bytes source = Read(2, "SRC", 2001);
    // The same bytes and the same two-row appearance are judged twice. Only the variant number
    // changes, and as the horn the part has too few rows, since the horn needs 6.
    EXPECT_EQ(partrec::SelfActingFault(partrec::code::kSRC, 1, source.data(), source.size(), appearance), nullptr);
    EXPECT_NE(partrec::SelfActingFault(partrec::code::kSRC, partrec::kHornVariant, source.data(), source.size(),
                                       appearance),
              nullptr);
    // Not a part that acts by itself: no layout of its own here.
    EXPECT_NE(partrec::SelfActingFault(partrec::code::kSWT, 1, box.data(), box.size(), appearance), nullptr);
}

TEST_F(PartKinds, TheShippedSelfActingPartsCanEachBeMadeAndShowTheirStates)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open((std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi2.res").c_str()), 1);
    // Switches that work themselves in category 4, sound sources in 6,
    // lamps in 2.
    const ShippedSwitch parts[] = {{"RLY", 1, 4, 2},   {"RLY", 610, 4, 2}, {"THR", 1, 4, 2}, {"TIM", 1, 4, 1},
                                   {"SRC", 1, 6, 3},   {"SRC", 2, 6, 3},   {"SRC", 654, 6, 6}, {"MSR", 1, 6, 2},
                                   {"DIO", 1, 2, 5},   {"DIO", 2, 2, 5},   {"DIO", 3, 2, 5}, {"DPR", 1, 2, 8}};
    // The lambda captures nothing, and the reader reaches it through the context pointer. The
    // range is tested first, because an id of 1000 would otherwise be looked up as 3000, outside
    // module 2. The const_cast is allowed since the reader it points to isn't const.
    const partrec::HasImage inModule = [](const void* context, int32_t imageId) {
        return imageId >= 0 && imageId < 1000 &&
               static_cast<CResMgr*>(const_cast<void*>(context))->FindEntry(restag::kSPR, 2000 + imageId) != nullptr;
    };
    // The rows in the table count just the appearance's own picture: the timer has 1, because its
    // settings are separate sheets, which inModule looks for.
    for (const ShippedSwitch& s : parts) {
        const std::string what = std::string(s.code) + " " + std::to_string(s.variant);
        const int32_t code = MakePartCode(s.code[0], s.code[1], s.code[2]);
        Bytes definition;
        partrec::SPartAppearance appearance;
        ASSERT_NO_FATAL_FAILURE(ReadShippedPart(reader, s, definition, appearance));
        // The variant makes SRC 654 answer to the horn's rules, and the address of the reader is
        // what inModule receives as its context.
        const char* fault = partrec::SelfActingFault(code, s.variant, definition.data(), definition.size(), appearance,
                                                     inModule, &reader);
        EXPECT_EQ(fault, nullptr) << what << ": " << fault;
    }
    // The relays' legs: 5, the double one's 8; the timer's 5.
    for (const auto& [code, variant, legs] : {std::tuple{"RLY", 1, 5u}, std::tuple{"RLY", 610, 8u}, std::tuple{"TIM", 1, 5u}}) {
        // The double relay is a variant of the same code, so the tag is the same for both and the
        // id changes from 2001 to 2610.
        const Bytes definition =
            ShippedResource(reader, partrec::PartCodeTag(MakePartCode(code[0], code[1], code[2])), 2000 + variant);
        // An absent part gives empty bytes, and the appearance number at offset 4 is read next.
        ASSERT_GE(definition.size(), partrec::kDescriptionHeadSize);
        const Bytes look = ShippedResource(reader, partrec::kAppearanceTag, 2000 + partrec::RecordField(definition.data(), 4));
        partrec::SPartAppearance appearance;
        ASSERT_EQ(partrec::ParseAppearance(look.data(), look.size(), appearance), partrec::RecordError::None);
        EXPECT_EQ(appearance.connectors.size(), legs) << code << " " << variant;
    }
    // The horn's own sounds are in the module.
    EXPECT_NE(reader.FindEntry(restag::kSND, 2000 + partrec::kHornOnSound), nullptr);
    // The SRC record has room for one sound besides the burn sound, so the off sound goes by a
    // constant, and its absence wouldn't show in the definition's bytes.
    EXPECT_NE(reader.FindEntry(restag::kSND, 2000 + partrec::kHornOffSound), nullptr);
}

} // namespace


// The meters: a channel's probe list, the probe records with their models
// and appearances, a tip's one-column pictures and a gauge's real-only
// sheets.
struct MeterKinds : PartKinds {
    void SetUp() override
    {
        // The base fixture's files come first: the gauges below still use its part.svg and
        // palette.txt.
        PartKinds::SetUp();
        // The tip has one leg in a 14 x 36 cell. Its sheets are single columns of that size, so
        // the manifest builds them with two picture lines and not with a part strip.
        testsupport::WriteText(folder / "tip.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='14' height='36'>"
                               "<rect x='4' y='0' width='6' height='30' fill='#ff0000'/>"
                               "<circle id='leg-1' cx='7' cy='34' r='1' fill='#000000'/></svg>");
    }
    std::string Meters(const std::string& replace = "", const std::string& with = "") const
    {
        // Probe records are written as plain 16-bit words. The second word is the appearance; the
        // last word of IPB matches RSM 723, and the last two of RPB match ISR 712 and RSM 713. The
        // gauges list real drawings alone, so their strips have no schematic columns.
        std::string text = "module 2\n"
                           "TIV 105 probe-list VPB 701 IPB 723 RPB 712\n"
                           "VPB 701 int16 0 701 4\n"
                           "IPB 723 int16 0 723 10 723\n"
                           "RPB 712 int16 0 712 5 712 713\n"
                           "CGO 701 appearance name \"Voltmeter\" image 700 drawing tip.svg\n"
                           "SPR 700 picture tip.svg palette palette.txt\n"
                           "SPR 701 picture tip.svg palette palette.txt\n"
                           "CGO 723 appearance name \"Ammeter\" image 702 rows 2 drawing part.svg\n"
                           "SPR 702 part-strip palette palette.txt real part.svg part.svg\n"
                           "RSM 723 model resistance 10m failure none\n"
                           "CGO 712 appearance name \"Ohmmeter\" image 704 drawing part.svg\n"
                           "SPR 704 part-strip palette palette.txt real part.svg\n"
                           "ISR 712 model current 100u\n"
                           "RSM 713 model resistance 10M failure none\n";
        return Replaced(text, replace, with);
    }
};

TEST_F(MeterKinds, ProbeListsAndRealOnlySheetsHoldWhatThePanelReads)
{
    Compile(Meters());
    // The codes are numbers stored low byte first, so VPB reads B, P, V, 0. The ids follow the
    // same order: 701 is 0x02BD, 723 is 0x02D3 and 712 is 0x02C8.
    EXPECT_EQ(Read(2, "TIV", 2105), (Bytes{3, 0, 'B', 'P', 'V', 0, 0xBD, 2, 'B', 'P', 'I', 0, 0xD3, 2, 'B', 'P', 'R', 0,
                                           0xC8, 2}));
    // Five words with no count before them. 712 appears twice, first as the appearance and then as
    // the test current's record.
    EXPECT_EQ(Read(2, "RPB", 2712), (Bytes{0, 0, 0xC8, 2, 5, 0, 0xC8, 2, 0xC9, 2}));
    // The gauge's sheets: real and real turned, a row for each drawing.
    spriteres::SSpriteInfo info;
    const Bytes sheet = Read(2, "SPR", 2702);
    ASSERT_EQ(spriteres::ParseSpriteHeader(sheet.data(), sheet.size(), info), spriteres::SpriteError::None);
    // Two columns, the part upright and turned half round, against four for a strip with a
    // schematic. The two rows come from the two real drawings.
    EXPECT_EQ(info.width, 2 * 45);
    EXPECT_EQ(info.height, 2 * 30);
}

TEST_F(MeterKinds, ListsAndRecordsNamingNothingFailTheBuild)
{
    // The cut IPB record has 3 words, 6 bytes where 8 are expected. In the last two cases the
    // sheet is measured against the appearance: a tip needs one column of 14 x 36, and a gauge
    // that gains a schematic has 4 columns where 2 are right. The list may hold three functions,
    // each once, and each must have its record in the module.
    const RefusalCase cases[] = {
        {"no probe code", "VPB 701 IPB 723 RPB 712", "VPB 701 BTY 1", "no probe code"},
        {"a function twice", "VPB 701 IPB 723 RPB 712", "VPB 701 VPB 702", "listed twice"},
        {"more than three", "VPB 701 IPB 723 RPB 712", "VPB 701 IPB 723 RPB 712 VPB 702", "at most 3"},
        {"a list naming no record", "RPB 712\n", "RPB 719\n", "RPB 719, which has no probe record"},
        {"a record cut short", "IPB 723 int16 0 723 10 723", "IPB 723 int16 0 723 10", "not 8"},
        {"a missing shunt", "RSM 723 model", "RSM 729 model", "RSM 723 is missing"},
        {"a missing test current", "ISR 712 model", "ISR 719 model", "ISR 712 is missing"},
        {"a missing appearance", "CGO 701 appearance", "CGO 709 appearance", "CGO 701 is missing"},
        {"a tip sheet of two columns", "SPR 701 picture tip.svg", "SPR 701 picture part.svg", "not 1 cells of 14 x 36"},
        {"a gauge with schematic columns", "real part.svg\nISR 712", "real part.svg schematic schematic.svg\nISR 712",
         "not 2 cells of 45 x 30"},
    };
    ExpectRefusals(cases, [this](const std::string& replace, const std::string& with) { return Meters(replace, with); });
}
