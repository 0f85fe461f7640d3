// SPDX-License-Identifier: GPL-3.0-or-later
// Board records from text: the bytes the board reads, each part's saved
// fields as its kind and definition make them, the floater definitions and
// the build-time refusals that keep a broken idea out of the data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Tools/CompiledModules.h"

namespace {

using contenttest::Bytes;
using contenttest::CompiledModules;

// Compiles a small module from text files in the fixture's folder and checks the bytes of its
// board records and the text of its refusals. BoardKind writes the files, Manifest gives the
// module's description with at most one replacement, and the base class compiles them and reads
// the results. A test that wants another board overwrites idea.board before it compiles. Holes are
// written row first, then column, and the hole in row r and column c lies at x = 14 + 15c, y = 16
// + 15r; the pixel positions in the refusals follow from that.
const char* kPartDrawing = "<svg xmlns='http://www.w3.org/2000/svg' width='45' height='30'>"
                           "<rect x='0' y='0' width='45' height='30' fill='#ff0000'/>"
                           "<circle id='leg-1' cx='7.5' cy='7.5' r='1' fill='#000000'/>"
                           "<circle id='leg-2' cx='37.5' cy='22.5' r='1' fill='#000000'/></svg>";
// A line gives a colour's index and then its red, green and blue: 12 is the red that fills the
// drawings, 10 the black of the legs.
const char* kPalette = "10 0 0 0\n12 255 0 0\n25 26 22 34\n";

// One red rectangle that fills the drawing, so that a picture of a chosen size can be made where
// the size is what is checked.
std::string Rect(int width, int height)
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "'><rect width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "' fill='#ff0000'/></svg>";
}

std::string Replaced(std::string text, const std::string& replace, const std::string& with)
{
    // An empty pattern means no change. Without this test, find would match it at 0 and the new
    // text would be put in front.
    if (!replace.empty()) {
        const size_t at = text.find(replace);
        // A pattern no longer in the manifest fails the test, since the case would otherwise
        // compile the unchanged text and prove nothing.
        EXPECT_NE(at, std::string::npos) << replace;
        if (at != std::string::npos)
            text.replace(at, replace.size(), with);
    }
    return text;
}

// The fixture's files together make one module that compiles. The tests start from it and change
// one thing at a time, so a refusal can be laid to that change.
struct BoardKind : CompiledModules {
    void SetUp() override
    {
        testsupport::WriteText(folder / "part.svg", kPartDrawing);
        testsupport::WriteText(folder / "palette.txt", kPalette);
        // The order of the lines gives the codes their type numbers, counted from 0: LIT is stored
        // as 1 and CND as 2 in the records below.
        testsupport::WriteText(folder / "types.txt", "BTY 1\nLIT 1\nCND 1\nCAP 1\nVPB 2\n");
        testsupport::WriteText(folder / "sound.wav", "RIFF");
        // A 20 x 10 floater: 2 columns upright and turned.
        testsupport::WriteText(folder / "card.svg", Rect(40, 10));
        // Turned by a quarter, the card is 10 x 20, so its two columns make 20 x 20.
        testsupport::WriteText(folder / "card-turned.svg", Rect(20, 20));
        // A board of 5 columns and 6 rows of holes.
        testsupport::WriteText(folder / "board.svg", Rect(89, 109));
        // The card at angle 90 is 10 wide and 20 high. At y 41 it lies just under the bulb's
        // picture, which ends at 9 + 30 = 39, and so passes the check on the part it names.
        testsupport::WriteText(folder / "idea.board", "# a bulb, a test piece, a card\n"
                                                      "wire 1 0 to 1 3 colour 2 width 1 state 7\n"
                                                      "part LIT 1 at 0 0 broken 1\n"
                                                      "part CND 1 at 2 1 angle 90\n"
                                                      "floater 3 at 40 41 angle 90 beside 0,0\n");
    }

    std::string Manifest(const std::string& replace = "", const std::string& with = "") const
    {
        // The entries refer to one another by number. LIT 1 takes appearance CGO 1, resistance RSM
        // 1 and sound SND 420; CGO 1 shows SPR 300, whose strip needs a real and a schematic
        // picture for each of its 5 rows. The floater uses SPR 310 upright and the next number,
        // 311, turned. Module 2 adds 2000 to a number in the output, so IDA 1 is read back as
        // 2001.
        const std::string text =
            "module 2\n"
            "BTP 101 part-types types.txt\n"
            "SND 420 file sound.wav\n"
            "RSM 1 model resistance 10 failure power limit 3 delay 200m\n"
            "RSM 2 model resistance 10m failure none\n"
            "CGO 1 appearance name \"Five rows\" image 300 rows 5 drawing part.svg\n"
            "SPR 300 part-strip palette palette.txt real part.svg part.svg part.svg part.svg part.svg "
            "schematic part.svg part.svg part.svg part.svg part.svg\n"
            "CGO 2 appearance name \"One row\" image 302 drawing part.svg\n"
            "SPR 302 part-strip palette palette.txt real part.svg schematic part.svg\n"
            "CGO 3 appearance name \"Two rows\" image 304 rows 2 drawing part.svg\n"
            "SPR 304 part-strip palette palette.txt real part.svg part.svg schematic part.svg part.svg\n"
            "LIT 1 part order 1 group 2 appearance 1 resistance 1 sound 420 thresholds 100m,500m,1\n"
            "CND 1 part order 2 group 1 appearance 2 resistance 2\n"
            "CAP 1 part order 3 group 7 appearance 3 capacitance 1 sound 420\n"
            "CPM 1 model capacitance 1000u kind 3 rating 5 delay 1\n"
            "FLT 3 floater picture 310 rows 1 width 20 height 10 group 4 order 2\n"
            "SPR 310 picture card.svg palette palette.txt\n"
            "SPR 311 picture card-turned.svg palette palette.txt\n"
            "SPR 51 picture board.svg palette palette.txt\n"
            "IDA 1 board idea.board\n"
            "IN# 201 int16 1 1\n";
        return Replaced(text, replace, with);
    }
};

TEST_F(BoardKind, TheRecordHoldsExactlyWhatTheBoardReads)
{
    Compile(Manifest());
    // Numbers are 16 bits, low byte first. The wire is stored as colour, width, the two holes and
    // state, though the text names its holes first. The floater's beside leaves no bytes in the
    // record: it serves the checks made while building.
    EXPECT_EQ(Read(2, "IDA", 2001),
              (Bytes{0xFF, 0x11, 0x04, 0x01, 0x65, 0x45, 0x4C, 0x53,                     // magic, 260, 'SLEe'
                     1, 0, 2, 0, 1, 0, 1, 0, 0, 0, 1, 0, 3, 0, 7, 0,                        // one wire
                     2, 0,                                                                 // two parts:
                     1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,                             // LIT, broken
                     2, 0, 1, 0, 2, 0, 1, 0, 90, 0, 0, 0,                                  // CND, no field
                     1, 0, 3, 0, 40, 0, 41, 0, 90, 0}));                                   // one floater
    // Group 4, order 2, picture 310 as 0x36 0x01, then rows, width and height.
    EXPECT_EQ(Read(2, "FLT", 2003), (Bytes{4, 0, 2, 0, 0x36, 0x01, 1, 0, 20, 0, 10, 0}));
}

TEST_F(BoardKind, FieldsNotGivenAreZeroAndNumbersKeepTheirType)
{
    // This board has no wire and no floater, yet their counts are still written, as zeros of 2
    // bytes each.
    testsupport::WriteText(folder / "idea.board", "part CAP 1 at 0 0 blown 1 voltage 2.5\npart LIT 1 at 2 0\n");
    Compile(Manifest());
    const Bytes record = Read(2, "IDA", 2001);
    // The header, the wire count, the part count, the capacitor with 12 bytes of fields, the bulb
    // with 2, and the floater count.
    ASSERT_EQ(record.size(), boardrec::kHeaderSize + 2 + 2 + (4 + 8 + 12) + (4 + 8 + 2) + 2);
    // Skips the two counts, then the capacitor's type and number, then 8 bytes that begin with its
    // place and angle, to reach the fields of its own kind.
    const uint8_t* capacitor = record.data() + boardrec::kHeaderSize + 4 + 4 + 8;
    EXPECT_EQ(capacitor[0], 0); // swapped
    EXPECT_EQ(capacitor[2], 1); // blown
    double voltage = 0;
    // The voltage starts at byte 28 of the record, which is no multiple of 8, so it is copied out
    // and not read through a pointer to double.
    std::memcpy(&voltage, capacitor + 4, sizeof voltage);
    EXPECT_EQ(voltage, 2.5);
    // The floater count takes the last 2 bytes and the flag the 2 before them, so its low byte is
    // fourth from the end.
    EXPECT_EQ(record[record.size() - 4], 0) << "the bulb's broken flag";
}

// A case changes either the board's text or one piece of the manifest. Whether board is null also
// decides which file the refusal has to name.
struct BoardRefusal {
    const char* what;
    const char* board;     // the idea's text, or null for the fixture's
    const char* replace;   // a manifest line to change
    const char* with;
    const char* says;
};

TEST_F(BoardKind, MistakesFailTheBuildWithTheirPlace)
{
    // The bulb's second leg stands one row down and two columns right of the first, so at 3 3 it
    // would need column 5, while the board has columns 0 to 4. A card points with the middle of
    // its left end as drawn: the one at (10, 17), 10 high, points at (10, 22). The picture of the
    // bulb at 2 0 begins at y 39, which makes the 17 pixels in the message.
    const BoardRefusal cases[] = {
        {"unknown code", "part XYZ 1 at 0 0\n", "", "", "XYZ is not in BTP 101"},
        {"no code", "part LI 1 at 0 0\n", "", "", "not a part code"},
        {"a probe", "part VPB 1 at 0 0\n", "", "", "cannot be written"},
        {"no definition", "part LIT 9 at 0 0\n", "", "", "LIT 9 has no definition"},
        {"odd angle", "part LIT 1 at 0 0 angle 45\n", "", "", "not 0, 90, 180 or 270"},
        {"unknown field", "part LIT 1 at 0 0 closed 1\n", "", "", "unknown field 'closed'"},
        {"a field twice", "part LIT 1 at 0 0 broken 1 broken 0\n", "", "", "given twice"},
        {"not a number", "part CAP 1 at 0 0 voltage lots\n", "", "", "not a finite number"},
        {"no 'at'", "part LIT 1 0 0\n", "", "", "expected 'part CODE"},
        {"diagonal wire", "wire 0 0 to 1 1\n", "", "", "along a row or a column"},
        {"wire to itself", "wire 0 0 to 0 0\n", "", "", "two different holes"},
        {"unknown line", "lamp 1\n", "", "", "expected a 'wire'"},
        {"floater without definition", "floater 4 at 0 0\n", "", "", "floater 4 has no FLT"},
        {"leg off the board", "part LIT 1 at 3 3\n", "", "", "has a leg off the board"},
        {"wire off the board", "wire 0 4 to 0 5\n", "", "", "leaves the board"},
        {"floater off the board", "floater 3 at 80 0\n", "", "", "does not lie on the board"},
        {"floater picture of another size", nullptr, "SPR 311 picture card-turned.svg",
         "SPR 311 picture card.svg", "not 2 cells of 10 x 20"},
        {"floater picture missing", nullptr, "SPR 311 picture card-turned.svg palette palette.txt\n", "",
         "SPR 2311 is missing"},
        {"idea list naming nothing", nullptr, "IN# 201 int16 1 1", "IN# 201 int16 2 1 5", "IDA 5"},
        {"idea list count", nullptr, "IN# 201 int16 1 1", "IN# 201 int16 3 1", "count is not the number"},
        {"no part-type table", nullptr, "BTP 101 part-types types.txt\n", "", "no BTP 101"},
        // The bulb's picture is 45 x 30 at (7, 9); its legs stand at (14, 16) and (44, 31).
        {"a card far from its part", "part LIT 1 at 0 0\nfloater 3 at 60 80 beside 0,0\n", "", "",
         "pixels from LIT 1 at 0 0, which it points at"},
        {"a card on a wire", "part LIT 1 at 0 0\nwire 2 0 to 2 4\nfloater 3 at 10 42 beside 0,0\n", "", "",
         "covers the wire from (14, 46) to (74, 46)"},
        {"a card over its part", "part LIT 1 at 0 0\nfloater 3 at 20 20 beside 0,0\n", "", "", "covers LIT 1 at 0 0"},
        // The card (pointing left as drawn) beside its part, its point
        // elsewhere: turned away from it; a row above the part's end, its
        // point at empty holes; nearer another part than the one it names.
        {"a card pointing away from its part", "part LIT 1 at 0 0\nfloater 3 at 55 10 angle 180 beside 0,0\n", "",
         "", "the card at (55, 10) points at the empty holes at (74, 15), 23 pixels from LIT 1 at 0 0"},
        {"a card's point a row above its part", "part LIT 1 at 2 0\nfloater 3 at 10 17 beside 2,0\n", "", "",
         "points at the empty holes at (10, 22), 17 pixels from LIT 1 at 2 0"},
        // Its point within reach of the bulb's picture, but at the wire
        // that runs past below it rather than at what the picture draws.
        {"a card pointing at a wire", "part LIT 1 at 0 0\nwire 2 0 to 4 0\nfloater 3 at 17 43 beside 0,0\n", "", "",
         "the card at (17, 43) points at the wire from (14, 46) to (14, 76), not at LIT 1 at 0 0"},
        {"a card pointing at another part", "part LIT 1 at 0 0\npart LIT 1 at 3 0\nfloater 3 at 55 40 beside 3,0\n", "",
         "", "points at LIT 1 at 0 0, not at LIT 1 at 3 0"},
        {"a card naming no part", "part LIT 1 at 0 0\nfloater 3 at 55 10 beside 4,4\n", "", "",
         "beside 4,4, where no part of the board has its first leg"},
        {"a card naming no part at all", "part LIT 1 at 0 0\nfloater 3 at 55 10\n", "", "",
         "the floater names no part: add 'beside ROW,COLUMN'"},
        {"a card's part not a hole", "part LIT 1 at 0 0\nfloater 3 at 55 10 beside 4\n", "", "",
         "expected 'beside ROW,COLUMN'"},
    };
    for (const BoardRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.board)
            testsupport::WriteText(folder / "idea.board", c.board);
        const std::optional<std::string> refusal = Refusal(Manifest(c.replace, c.with));
        // Without a refusal the mistake got through, and there is no text for the next lines to
        // read, so the test stops.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
        // A mistake in the board's text has to be reported at idea.board and one in the manifest
        // at the manifest, so that an author is sent to the right file.
        EXPECT_NE(refusal->find(c.board ? "idea.board" : ".manifest"), std::string::npos) << *refusal;
        // Writes the fixture's files again, so that this case's board does not reach a later case
        // that relies on the fixture's.
        SetUp();
    }
    // The unchanged files have to compile, or the refusals above could have come from the fixture
    // itself.
    EXPECT_FALSE(Refusal(Manifest()).has_value());
}

// A card beside the part it names passes: touching its picture, or a few
// pixels from it, and on no wire.
TEST_F(BoardKind, ACardBesideThePartItNamesPasses)
{
    // The bulb's picture covers x 7 to 51 and y 9 to 38. The first card lies to its right, from x
    // 55; the second below it, from y 45; the third just off its lower right corner, at (52, 40).
    for (const char* board : {"part LIT 1 at 0 0\nwire 3 0 to 3 4\nfloater 3 at 55 10 beside 0,0\n",
                              "part LIT 1 at 0 0\nfloater 3 at 10 45 beside 0,0\n",
                              "part LIT 1 at 0 0\nfloater 3 at 52 40 beside 0,0\n"}) {
        testsupport::WriteText(folder / "idea.board", board);
        const std::optional<std::string> refusal = Refusal(Manifest());
        EXPECT_FALSE(refusal.has_value()) << board << ": " << refusal.value_or("");
    }
}

} // namespace
