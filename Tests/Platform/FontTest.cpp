// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/FontFile.h"
#include "Platform/Files.h"
#include "Platform/Fonts.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::Font;
using platform::FontFace;
using platform::FontFileData;
using platform::FontGlyph;
using platform::MonoBitmap;
using testsupport::TempFolder;

// Tests font support from file bytes to ink on a bitmap. Faces come from the data folder's
// BRVLFNT1.FON or from small hand-built faces whose advances and ink can be worked out on paper.
// The hand-built ones are serialized, written to a temporary folder, added to the font list, and
// fetched through CreateFont to be measured or drawn into a MonoBitmap; the parser tests feed
// bytes straight to ParseFontFile. The font list and the system font outlive a single test, so
// whatever a test adds or replaces must be undone before it ends.
const fs::path kDataDir = ZARAVI_TEST_DATA_DIR;

// ---------------------------------------------------------------- fixtures

FontGlyph Block(uint8_t code, int advance, int left, int top, int width, int height)
{
    // Builds a solid rectangle, so the ink a test should find is simply width times height. A size
    // of 0 x 0, as used for the space, gives a glyph with an advance and no bits.
    FontGlyph g;
    g.code = code;
    g.advance = int16_t(advance);
    g.left = int16_t(left);
    g.top = int16_t(top);
    g.width = uint16_t(width);
    g.height = uint16_t(height);
    // The buffer starts at zero because the loop only ORs bits in. Here a set bit is ink, with the
    // leftmost pixel in the high bit: a row 4 wide becomes 0xF0 and its unused low bits stay 0.
    // MonoBitmap has the opposite sense, where ink is a cleared bit.
    g.bits.assign(g.RowBytes() * g.height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            g.bits[size_t(y) * g.RowBytes() + size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return g;
}

// A small face with glyphs of known shape: a space, a solid 4 × 6 'A' two
// rows below the cell's top, a 'g' hanging below the baseline and the box.
FontFace TestFace(const std::string& name = "Test", int height = 10, int weight = 400, bool italic = false)
{
    // Ascent and descent add up to the height, so at the default height of 10 the baseline lies
    // under row 7. 'A' fills rows 2 to 7 and stands on it, while 'g' fills rows 4 to 9 and hangs
    // two rows below.
    FontFace face;
    face.name = name;
    face.nominalHeight = int16_t(height);
    face.nominalWidth = 5;
    face.weight = int16_t(weight);
    face.italic = italic;
    face.descent = 2;
    face.ascent = int16_t(height - 2);
    face.internalLeading = 2;
    face.externalLeading = 1;
    face.averageWidth = 5;
    // Must be no less than the widest advance, here the 6 of 'A'; the serializer refuses a face
    // with a wider glyph.
    face.maxWidth = 6;
    // Kept in rising order of code (0x20, 0x41, 0x67, 0x7F), which both the writer and the parser
    // insist on. Tests reach 'A' as glyphs[1], so its place matters too.
    face.glyphs = {Block(' ', 3, 0, 0, 0, 0), Block('A', 6, 1, 2, 4, 6), Block('g', 5, 0, 4, 3, 6),
                   Block(0x7F, 4, 1, 3, 2, 5)};
    face.defaultChar = 0x7F;
    face.breakChar = ' ';
    // Has to come after the glyphs are filled in, since the index maps character codes to their
    // positions in that list.
    face.BuildIndex();
    return face;
}

// An empty result is how the serializer reports failure. The check is an EXPECT because gtest's
// ASSERT macros return without a value and so can't be used in a function that returns one; the
// caller carries on with the empty vector.
std::vector<uint8_t> Bytes(const FontFileData& font)
{
    std::string error;
    std::vector<uint8_t> bytes = platform::SerializeFontFile(font, &error);
    EXPECT_FALSE(bytes.empty()) << error;
    return bytes;
}

// Returns void so that ASSERT_EQ may be used here. A failure leaves this helper but not the test
// that called it.
void WriteBytes(const fs::path& file, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(platform::WriteFileAtomically(file, bytes.data(), bytes.size()), platform::WriteResult::Ok);
}

// Looks at pixels through IsInk within Width and Height, so row padding never counts.
int InkCount(const MonoBitmap& bitmap)
{
    int count = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            count += bitmap.IsInk(x, y);
    return count;
}

// The smallest rectangle holding a bitmap's ink. The starting values are inside out, so the first
// ink pixel replaces all four edges, and a box that met no ink keeps right below left and reports
// Empty. Edges are inclusive: columns 3 to 6 are four pixels wide.
struct Box {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
    bool Empty() const { return right < left; }
};

// Scans the whole bitmap, so anything left from an earlier drawing widens the box. Tests that draw
// twice into one bitmap call FillWhite in between.
Box InkBox(const MonoBitmap& bitmap)
{
    Box box;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            if (bitmap.IsInk(x, y)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

// Adds a font file for the length of a test.
class AddedFont {
public:
    // The file is added in the body, not in the initializer list, because mError is declared after
    // mCount and must already exist when its address is passed.
    explicit AddedFont(fs::path file) : mFile(std::move(file)) { mCount = platform::AddFontResource(mFile, &mError); }
    ~AddedFont()
    {
        // Removes only what was really added. Where a TempFolder is involved, tests declare it
        // first, so this destructor runs before the folder's.
        if (mCount > 0)
            platform::RemoveFontResource(mFile);
    }
    int Count() const { return mCount; }
    const std::string& Error() const { return mError; }

private:
    fs::path mFile;
    // Number of faces the add yielded; 0 means it failed and mError tells why.
    int mCount = 0;
    std::string mError;
};

// ---------------------------------------------------------------- the engine's font file

struct FaceRow {
    // The font id of the text objects, not the row's position: id 15 is at index 3. Tests that
    // pick a row directly use the position.
    int id;
    const char* face;
    int height, width, weight;
    bool italic;
};

// The faces the engine's text objects ask for by font id.
const FaceRow kEngineFaces[] = {
    {0, "FONTSYS", 15, 4, 400, false},   {10, "VADEROV", 12, 7, 400, false},
    {13, "FONT0013", 13, 5, 400, false}, {15, "FONT0015", 15, 6, 400, false},
    {16, "FONT0016", 15, 6, 700, false}, {17, "FONT0017", 15, 7, 400, true},
    {21, "FONT0021", 21, 9, 400, false}, {22, "FONT0022", 21, 9, 700, false},
    {27, "FONT0027", 24, 10, 400, false}, {28, "FONT0028", 24, 10, 700, false},
    {35, "FONT0035", 35, 16, 400, false}, {36, "FONT0036", 36, 16, 400, false},
};

// Passes the row on as a request. A face that can't be found still yields a usable font, the
// default one, so callers must look at FaceName before trusting the metrics.
Font EngineFont(const FaceRow& row)
{
    return platform::CreateFont({row.face, row.height, row.width, row.weight, row.italic});
}

// gtest builds a new fixture for each test, so the file is added before the test body and removed
// after it, and no face leaks into the tests of the mapper or the default font.
class EngineFontFile : public ::testing::Test {
protected:
    // Found whatever the letter case of its name, as the engine asks for it.
    EngineFontFile() : mAdded(kDataDir / "brvlfnt1.fon") {}
    AddedFont mAdded;
};

TEST_F(EngineFontFile, HoldsEveryFaceOfTheTableWithItsHeightWeightAndSlant)
{
    // Without the file, the requests below would all fall back to the default font and bury the
    // real cause under dozens of failures, hence an ASSERT that prints the load error.
    ASSERT_EQ(mAdded.Count(), 12) << mAdded.Error();
    for (const FaceRow& row : kEngineFaces) {
        SCOPED_TRACE(row.face);
        const Font font = EngineFont(row);
        ASSERT_EQ(font.FaceName(), row.face);
        const platform::TextMetrics m = font.Metrics();
        EXPECT_EQ(m.height, row.height);
        EXPECT_EQ(m.ascent + m.descent, m.height);
        EXPECT_GT(m.descent, 0);
        EXPECT_EQ(m.weight, row.weight);
        EXPECT_EQ(m.italic, row.italic);
        EXPECT_GE(m.internalLeading, 0);
        // Bounds the room above the letters to a third of the cell: at most 4 rows for the face 12
        // high and 11 for the one 35 high.
        EXPECT_LE(m.internalLeading, m.height / 3);
        EXPECT_GE(m.externalLeading, 0);
        EXPECT_GT(m.averageWidth, 0);
        EXPECT_GE(m.maxWidth, m.averageWidth);
        EXPECT_EQ(m.defaultChar, 0x7F);
        EXPECT_EQ(m.breakChar, ' ');
        // Even an empty string has the height of the cell, so an empty line still takes up a line.
        EXPECT_EQ(font.Extent("").height, row.height);
    }
}

TEST_F(EngineFontFile, EveryGlyphOfTheCharacterSetIsPresentAndStaysInItsCell)
{
    // Parses the file directly because the checks need the glyph records and the index, which a
    // Font from the mapper isn't used to reach here.
    auto bytes = platform::ReadWholeFile(kDataDir / "BRVLFNT1.FON");
    ASSERT_TRUE(bytes);
    std::string error;
    auto font = platform::ParseFontFile(bytes->data(), bytes->size(), &error);
    ASSERT_TRUE(font) << error;
    for (const FontFace& face : font->faces) {
        SCOPED_TRACE(face.name);
        // Ten codes listed by hand, joined below by 32 to 126 and 0xA0 to 0xFF, 201 in all. An
        // index entry of 0 or more means that the face has a glyph for that code.
        std::vector<int> wanted = {31, 0x7F, 0x80, 0x85, 0x91, 0x92, 0x93, 0x94, 0x96, 0x97};
        for (int c = 32; c < 127; ++c)
            wanted.push_back(c);
        for (int c = 0xA0; c <= 0xFF; ++c)
            wanted.push_back(c);
        for (int c : wanted)
            EXPECT_GE(face.index[size_t(c)], 0) << "character " << c;
        for (const FontGlyph& g : face.glyphs) {
            EXPECT_GT(g.advance, 0) << "character " << int(g.code);
            // Glyphs without rows, such as a space, have no ink whose position could be judged;
            // their advance has already been checked.
            if (g.code == 31 || g.height == 0)
                continue;  // the bullet is placed for drawing five rows down
            EXPECT_GE(g.top, 0) << "character " << int(g.code);
            // Top plus height is the first row below the ink, so it may equal the cell height but
            // not pass it.
            EXPECT_LE(g.top + g.height, face.Height()) << "character " << int(g.code);
        }
        // Letters that a reader tells apart by their ink must not look alike.
        EXPECT_NE(face.GlyphFor('e').bits, face.GlyphFor(0xE9).bits);
        EXPECT_NE(face.GlyphFor('a').bits, face.GlyphFor(0xE4).bits);
    }
}

TEST_F(EngineFontFile, ExtentsAddUpAndMissingCharactersMeasureAsTheDefault)
{
    ASSERT_EQ(mAdded.Count(), 12);
    for (const FaceRow& row : kEngineFaces) {
        SCOPED_TRACE(row.face);
        const Font font = EngineFont(row);
        const int hello = font.Extent("Hello").width;
        // Width is the plain sum of advances, with no kerning, so text may be measured in pieces
        // and added up.
        EXPECT_EQ(hello, font.Extent("He").width + font.Extent("llo").width);
        EXPECT_LT(font.Extent("iiii").width, font.Extent("mmmm").width);
        EXPECT_GT(font.Extent(" ").width, 0);
        // A control character, CR and LF included, is the face's box.
        EXPECT_EQ(font.Extent("\x01").width, font.Extent("\x7F").width);
        // The literal is split after the first \x7F because a hex escape takes in all hex digits
        // that follow, and the 'b' would become part of it.
        EXPECT_EQ(font.Extent("a\rb\n").width, font.Extent("a\x7F" "b\x7F").width);
        // Roughly as wide as the face's average says for running text.
        const std::string text = "the quick brown fox jumps over the lazy dog";
        // The sentence has 43 characters, spaces included. The division rounds down, which the
        // tolerance of 2 pixels in the next check absorbs.
        const int average = font.Extent(text).width / int(text.size());
        EXPECT_NEAR(average, font.Metrics().averageWidth, 2);
    }
    // Rows 3 and 4 are FONT0015 and FONT0016, which ask for the same height and width and differ
    // in weight, 400 against 700.
    const Font regular = EngineFont(kEngineFaces[3]);
    const Font bold = EngineFont(kEngineFaces[4]);
    EXPECT_GT(bold.Extent("Hello world").width, regular.Extent("Hello world").width);
}

TEST_F(EngineFontFile, AWordsInkSitsOnTheBaselineInsideItsExtent)
{
    ASSERT_EQ(mAdded.Count(), 12);
    for (const FaceRow& row : kEngineFaces) {
        SCOPED_TRACE(row.face);
        const Font font = EngineFont(row);
        const platform::TextMetrics m = font.Metrics();
        const int x = 5;
        const int y = 4;
        // The bitmap is larger than the text on all sides, so ink that strays out of the cell is
        // seen by InkBox instead of being clipped away.
        auto bitmap = MonoBitmap::Create(font.Extent("Hello").width + 20, m.height + 10);
        ASSERT_TRUE(bitmap);
        // Draw returns the pen position after the last glyph, which must agree with Extent so that
        // a caller can continue the line from there.
        EXPECT_EQ(font.Draw(*bitmap, x, y, "Hello"), x + font.Extent("Hello").width);
        const Box box = InkBox(*bitmap);
        ASSERT_FALSE(box.Empty());
        // The ascent counts the rows above the baseline, so the lowest of them is y + ascent - 1.
        EXPECT_EQ(box.bottom, y + m.ascent - 1) << "no letter of Hello goes below the baseline";
        EXPECT_GT(box.top, y) << "room for accents above the capitals";
        EXPECT_GE(y + m.ascent - box.top, m.height / 2) << "capitals at least half the cell high";
        // Slanted letters may lean out over the sides of their advance, so the horizontal limits
        // are checked on upright faces only.
        if (!row.italic) {
            EXPECT_GE(box.left, x);
            // The gap before the 'H' may grow with the face: up to 2 columns at height 12, up to 5
            // at height 35.
            EXPECT_LE(box.left, x + 1 + m.height / 8);
            EXPECT_LT(box.right, x + font.Extent("Hello").width);
        }

        // The ink of "Hello" has to go first, or InkBox would return the union of both words.
        bitmap->FillWhite();
        font.Draw(*bitmap, x, y, "gy");
        const Box low = InkBox(*bitmap);
        EXPECT_GT(low.bottom, y + m.ascent - 1) << "descenders go below the baseline";
        EXPECT_LT(low.bottom, y + m.height) << "and stay in the cell";
    }
}

TEST_F(EngineFontFile, TheBulletDrawnFiveRowsDownFallsStrictlyInsideItsOwnCell)
{
    // A text object draws the bullet at (x, y + 5) and colours the ink that
    // lies strictly inside the bullet's extent at (x, y).
    ASSERT_EQ(mAdded.Count(), 12);
    for (const FaceRow& row : kEngineFaces) {
        SCOPED_TRACE(row.face);
        const Font font = EngineFont(row);
        const platform::TextSize bullet = font.Extent("\x1F");
        EXPECT_EQ(bullet.height, row.height);
        auto bitmap = MonoBitmap::Create(bullet.width + 20, bullet.height + 20);
        ASSERT_TRUE(bitmap);
        const int x = 10;
        const int y = 10;
        // The five rows are added by the caller, so the glyph itself has to sit that much higher
        // in its cell. This is why the character set test leaves code 31 out of its row limits.
        font.Draw(*bitmap, x, y + 5, "\x1F");
        const Box box = InkBox(*bitmap);
        ASSERT_FALSE(box.Empty());
        EXPECT_GT(box.left, x);
        EXPECT_LT(box.right, x + bullet.width);
        EXPECT_GT(box.top, y);
        EXPECT_LT(box.bottom, y + bullet.height);
        // Equal spans in both directions, since the box edges are inclusive on both axes.
        EXPECT_EQ(box.right - box.left, box.bottom - box.top) << "round, not a dash";
        // ... and it sits among the lowercase letters drawn at (x, y).
        auto letters = MonoBitmap::Create(bullet.width + 20, bullet.height + 20);
        font.Draw(*letters, x, y, "x");
        const Box xBox = InkBox(*letters);
        // Compares the bullet's middle row with the rows of an 'x' drawn at the unshifted y, in a
        // separate bitmap so that the two inks don't mix.
        EXPECT_GE((box.top + box.bottom) / 2, xBox.top);
        EXPECT_LE((box.top + box.bottom) / 2, xBox.bottom);
    }
}

TEST_F(EngineFontFile, UnknownFacesGetTheDefaultFont)
{
    ASSERT_EQ(mAdded.Count(), 12);
    // The last name has a trailing space and must not match FONTSYS: names are neither trimmed nor
    // matched by their beginning. The request asks for height 15 and weight 400, yet the default
    // keeps its own 16 and 700.
    for (const char* name : {"FONT0001", "Arial", "", "FONTSYS "}) {
        SCOPED_TRACE(name);
        const Font font = platform::CreateFont({name, 15, 6, 400, false});
        EXPECT_EQ(font.FaceName(), "System");
        EXPECT_EQ(font.Metrics().height, 16);
        EXPECT_EQ(font.Metrics().weight, 700);
    }
    EXPECT_EQ(platform::DefaultFont().FaceName(), "System");
    // Face names are compared without letter case.
    EXPECT_EQ(platform::CreateFont({"font0021", 21, 9, 400, false}).FaceName(), "FONT0021");
}

// ---------------------------------------------------------------- the face list and the mapper

TEST(FontList, AddingCountsRemovingUndoesOneAddAndFontsOutliveTheirFile)
{
    TempFolder dir;
    WriteBytes(dir / "test.fon", Bytes({{TestFace()}}));
    // Asks the mapper anew at each call. Once the face is gone the request falls back to another
    // font, so the name tells whether "Test" is still listed.
    auto found = [] { return platform::CreateFont({"Test", 10}).FaceName() == "Test"; };
    EXPECT_FALSE(platform::RemoveFontResource(dir / "test.fon")) << "never added";

    EXPECT_EQ(platform::AddFontResource(dir / "TEST.FON"), 1) << "found without letter case";
    EXPECT_EQ(platform::AddFontResource(dir / "test.fon"), 1);
    // Taken while the file is listed and kept past both removals and the deletion of the file, to
    // show that a Font doesn't depend on either.
    const Font held = platform::CreateFont({"Test", 10});
    EXPECT_TRUE(platform::RemoveFontResource(dir / "Test.Fon"));
    EXPECT_TRUE(found()) << "added twice, removed once";
    EXPECT_TRUE(platform::RemoveFontResource(dir / "test.fon"));
    EXPECT_FALSE(found());
    EXPECT_FALSE(platform::RemoveFontResource(dir / "test.fon"));

    fs::remove(dir / "test.fon");
    auto bitmap = MonoBitmap::Create(10, 10);
    EXPECT_EQ(held.FaceName(), "Test");
    EXPECT_EQ(held.Draw(*bitmap, 0, 0, "A"), 6);
    // 24 is the solid 4 x 6 block of 'A'.
    EXPECT_EQ(InkCount(*bitmap), 24) << "a font still held draws after its file is gone";
}

TEST(FontList, TheMapperTakesTheNameThenTheNearestHeightSlantWeightAndWidth)
{
    TempFolder dir;
    // Same name, height, weight and slant as the second face, so width alone can tell the two
    // apart. The average width is changed as well because the loop below recognises the chosen
    // face by it.
    FontFace narrow = TestFace("Multi", 14);
    narrow.nominalWidth = 3;
    narrow.averageWidth = 3;
    // Five of the six faces vary one property at a time around "Multi" at 14, 400, upright, so a
    // wrong choice shows which rule went astray.
    FontFileData font{{TestFace("Multi", 10), TestFace("Multi", 14), TestFace("Multi", 20),
                       TestFace("Multi", 14, 400, true), TestFace("Multi", 14, 700), narrow}};
    WriteBytes(dir / "multi.fon", Bytes(font));
    AddedFont added(dir / "multi.fon");
    ASSERT_EQ(added.Count(), 6) << added.Error();

    struct Case {
        platform::FontRequest request;
        int height, weight;
        bool italic;
        int width;
    };
    // Height goes to the nearest: 15 takes 14 (off by 1, not 5), 18 takes 20 (off by 2, not 4) and
    // 11 takes 10. A negative height means the cell without its internal leading, so -12 finds the
    // face of 14 with leading 2. Width 0 states no preference that keeps a face from being found.
    const Case cases[] = {
        {{"Multi", 14, 5, 400, false}, 14, 400, false, 5}, {{"MULTI", 15, 5, 400, false}, 14, 400, false, 5},
        {{"multi", 18, 5, 400, false}, 20, 400, false, 5}, {{"Multi", 11, 0, 400, false}, 10, 400, false, 5},
        {{"Multi", 14, 5, 700, false}, 14, 700, false, 5}, {{"Multi", 14, 5, 400, true}, 14, 400, true, 5},
        {{"Multi", 14, 3, 400, false}, 14, 400, false, 3}, {{"Multi", -12, 5, 400, false}, 14, 400, false, 5},
        {{"Multi", 0, 5, 400, false}, 10, 400, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.height);
        const Font chosen = platform::CreateFont(c.request);
        ASSERT_EQ(chosen.FaceName(), "Multi");
        EXPECT_EQ(chosen.Metrics().height, c.height);
        EXPECT_EQ(chosen.Metrics().weight, c.weight);
        EXPECT_EQ(chosen.Metrics().italic, c.italic);
        EXPECT_EQ(chosen.Metrics().averageWidth, c.width);
    }
}

TEST(FontList, WithoutAnyFaceTextMeasuresNothingAndDrawsNothing)
{
    TempFolder dir;
    // Nothing was written under this name, so the default font can't be loaded and the mapper has
    // nothing to fall back on.
    platform::SetSystemFontFile(dir / "missing.fon");
    const Font none = platform::CreateFont({"Nothing", 15});
    EXPECT_FALSE(none.HasFace());
    EXPECT_EQ(none.FaceName(), "");
    EXPECT_EQ(none.Extent("Hello").width, 0);
    EXPECT_EQ(none.Metrics().height, 0);
    auto bitmap = MonoBitmap::Create(20, 20);
    // With no face the pen doesn't move, so the x passed in comes back.
    EXPECT_EQ(none.Draw(*bitmap, 3, 4, "Hello"), 3);
    EXPECT_EQ(InkCount(*bitmap), 0);
    // An empty path restores the built-in choice. Later tests expect "System", so this line must
    // be reached; the checks above are EXPECTs, which don't leave the test early.
    platform::SetSystemFontFile({});
    EXPECT_EQ(platform::DefaultFont().FaceName(), "System") << "back to the platform's own";
}

// ---------------------------------------------------------------- drawing

TEST(FontDrawing, ExtentsAndInkOfAKnownFaceAreExact)
{
    const FontFileData data{{TestFace()}};
    TempFolder dir;
    WriteBytes(dir / "test.fon", Bytes(data));
    AddedFont added(dir / "test.fon");
    const Font font = platform::CreateFont({"Test", 10});
    // Advances from TestFace: 'A' is 6 and the space 3, 21 in all.
    EXPECT_EQ(font.Extent("AA A").width, 6 + 6 + 3 + 6);
    EXPECT_EQ(font.Extent("AzA").width, 6 + 4 + 6) << "z is missing: the box's advance";
    EXPECT_EQ(font.Extent("AA").height, 10);

    auto bitmap = MonoBitmap::Create(20, 12);
    font.Draw(*bitmap, 2, 1, "A");
    const Box box = InkBox(*bitmap);
    // Left is x 2 plus the glyph's own offset 1, right is 3 + 4 - 1. Vertically, y 1 plus top 2
    // gives 3, and six rows end at 8.
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.right, 6);
    EXPECT_EQ(box.top, 3);
    EXPECT_EQ(box.bottom, 8);
    EXPECT_EQ(InkCount(*bitmap), 24);

    bitmap->FillWhite();
    font.Draw(*bitmap, 0, 0, "z");
    EXPECT_EQ(InkCount(*bitmap), 10) << "the default glyph (2 x 5) stands in";
}

TEST(FontDrawing, ClipsAtEveryEdgeAndNeverTouchesTheRowPadding)
{
    const FontFileData data{{TestFace()}};
    TempFolder dir;
    WriteBytes(dir / "test.fon", Bytes(data));
    AddedFont added(dir / "test.fon");
    const Font font = platform::CreateFont({"Test", 10});

    // 'A' inks columns x + 1 to x + 4 and rows y + 2 to y + 7 of a 10 x 10 bitmap.
    struct Case {
        int x, y, ink;
    };
    // Ink is visible columns times visible rows. At (-3, 0) the columns are -2 to 1, of which 2
    // show over 6 rows: 12. At (-2, 7) columns 0 to 2 and row 9 remain: 3. The INT_MIN and INT_MAX
    // cases are there because adding a glyph's offset or size to such a position doesn't fit in an
    // int.
    const Case cases[] = {
        {0, 0, 24},         {-3, 0, 12},        {-5, 0, 0},        {7, 0, 12},       {9, 0, 0},
        {0, -4, 16},        {0, 6, 8},          {0, 8, 0},         {0, -8, 0},       {-3, -4, 8},
        {7, 6, 4},          {-2, 7, 3},         {INT_MIN, 0, 0},   {INT_MAX, 0, 0},  {0, INT_MIN, 0},
        {0, INT_MAX, 0},    {INT_MIN, INT_MIN, 0}, {INT_MAX, INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        auto bitmap = MonoBitmap::Create(10, 10, 2);
        ASSERT_EQ(bitmap->RowBytes(), 2u);
        font.Draw(*bitmap, c.x, c.y, "A");
        EXPECT_EQ(InkCount(*bitmap), c.ink);
        // Ten pixels in two bytes leave the low six bits of the second byte as padding. They start
        // as 1, like white, and a glyph running over the right edge must not clear them.
        for (int y = 0; y < 10; ++y)
            EXPECT_EQ(bitmap->Bits()[size_t(y) * 2 + 1] & 0x3F, 0x3F) << "padding of row " << y;
    }

    // A long line running in from the left: only its last glyphs land.
    auto bitmap = MonoBitmap::Create(10, 10, 2);
    const std::string many(1000, 'A');
    // A thousand advances of 6 make 6000, so the last 'A' starts at -5994 + 5994 = 0 and the pen
    // ends at 6. Glyphs that are clipped away still have to move the pen.
    EXPECT_EQ(font.Draw(*bitmap, -5994, 0, many), 6);
    EXPECT_EQ(InkCount(*bitmap), 24) << "the last A at x = 0";

    auto empty = MonoBitmap::Create(0, 0);
    ASSERT_TRUE(empty);
    // A bitmap without pixels is valid, and drawing into it still returns the full 3 x 6 advance.
    EXPECT_EQ(font.Draw(*empty, 0, 0, "AAA"), 18);
}

TEST(MonoBitmap, RowsArePaddedAsAskedAndSillySizesAreRefused)
{
    struct Case {
        int width, height, align;
        size_t rowBytes;
    };
    // Width is rounded up to whole bytes, then to the alignment: 17 pixels need 3 bytes, which
    // alignment 2 raises to 4 and alignment 1 leaves at 3. Zero width is allowed and gives rows of
    // no bytes.
    const Case made[] = {{10, 3, 2, 2}, {16, 1, 2, 2}, {17, 1, 2, 4}, {17, 1, 1, 3}, {1, 1, 4, 4}, {0, 5, 2, 0}};
    for (const Case& c : made) {
        auto bitmap = MonoBitmap::Create(c.width, c.height, c.align);
        ASSERT_TRUE(bitmap) << c.width;
        EXPECT_EQ(bitmap->RowBytes(), c.rowBytes) << c.width;
        EXPECT_EQ(bitmap->Size(), c.rowBytes * size_t(c.height));
        EXPECT_TRUE(std::all_of(bitmap->Bits(), bitmap->Bits() + bitmap->Size(), [](uint8_t b) { return b == 0xFF; }))
            << "starts white";
    }
    EXPECT_FALSE(MonoBitmap::Create(-1, 1));
    EXPECT_FALSE(MonoBitmap::Create(1, -1));
    EXPECT_FALSE(MonoBitmap::Create(1, 1, 0));
    // At one bit per pixel this would be 2^37 bytes, and the product of the sides no longer fits
    // in 32 bits.
    EXPECT_FALSE(MonoBitmap::Create(1 << 20, 1 << 20));

    auto bitmap = MonoBitmap::Create(9, 2, 2);
    bitmap->SetInk(8, 1);
    // Column 9 has a bit in memory, as rows here are 16 bits wide, so the limit must be the width
    // and not the row size.
    bitmap->SetInk(9, 1);  // outside: ignored
    bitmap->SetInk(-1, 0);
    // Row 1 starts at byte 2, so column 8 is in byte 3. Ink clears the bit: 0xFF becomes 0x7F.
    EXPECT_EQ(bitmap->Bits()[3], 0x7F) << "pixel 8 of row 1 is the high bit of its second byte";
    EXPECT_EQ(InkCount(*bitmap), 1);
}

// ---------------------------------------------------------------- the file format

TEST(FontFile, RoundTripsEveryField)
{
    FontFace italic = TestFace("Second", 12, 700, true);
    italic.externalLeading = 3;
    // Negative offsets show that left and top are stored and read back as signed values.
    italic.glyphs[1].left = -2;
    italic.glyphs[1].top = -1;
    const FontFileData data{{TestFace(), italic}};
    const std::vector<uint8_t> bytes = Bytes(data);
    std::string error;
    // The bytes are parsed into fresh objects, and the loop compares them with the faces that were
    // written, field by field.
    auto back = platform::ParseFontFile(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->faces.size(), 2u);
    for (size_t f = 0; f < 2; ++f) {
        const FontFace& a = data.faces[f];
        const FontFace& b = back->faces[f];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(std::tie(a.nominalHeight, a.nominalWidth, a.weight, a.italic, a.ascent, a.descent, a.internalLeading,
                           a.externalLeading, a.averageWidth, a.maxWidth, a.firstChar, a.lastChar, a.defaultChar,
                           a.breakChar),
                  std::tie(b.nominalHeight, b.nominalWidth, b.weight, b.italic, b.ascent, b.descent, b.internalLeading,
                           b.externalLeading, b.averageWidth, b.maxWidth, b.firstChar, b.lastChar, b.defaultChar,
                           b.breakChar));
        ASSERT_EQ(a.glyphs.size(), b.glyphs.size());
        for (size_t i = 0; i < a.glyphs.size(); ++i) {
            const FontGlyph& g = a.glyphs[i];
            const FontGlyph& h = b.glyphs[i];
            EXPECT_EQ(std::tie(g.code, g.advance, g.left, g.top, g.width, g.height, g.bits),
                      std::tie(h.code, h.advance, h.left, h.top, h.width, h.height, h.bits));
        }
        EXPECT_EQ(a.index, b.index);
    }
    // Serializing again catches what a comparison of fields can't, such as padding or offsets that
    // vary between runs.
    EXPECT_EQ(platform::SerializeFontFile(*back), bytes) << "the same faces give the same bytes";
}

TEST(FontFile, FacesThatBreakTheLayoutAreNotWritten)
{
    struct Case {
        const char* what;
        void (*spoil)(FontFileData&);
    };
    // A name may have 31 characters, since its 32 byte field also holds the ending zero. 'A'
    // carries 6 bytes of bits, one per row, so dropping one contradicts its size. An advance of 7
    // exceeds the face's maxWidth of 6.
    const Case cases[] = {
        {"no faces", [](FontFileData& d) { d.faces.clear(); }},
        {"65 faces", [](FontFileData& d) { d.faces.resize(65, d.faces[0]); }},
        {"empty name", [](FontFileData& d) { d.faces[0].name.clear(); }},
        {"name of 32 characters", [](FontFileData& d) { d.faces[0].name.assign(32, 'N'); }},
        {"default character without a glyph", [](FontFileData& d) { d.faces[0].defaultChar = 'Q'; }},
        {"bits that do not match the size", [](FontFileData& d) { d.faces[0].glyphs[1].bits.pop_back(); }},
        {"glyphs out of order", [](FontFileData& d) { std::swap(d.faces[0].glyphs[0], d.faces[0].glyphs[1]); }},
        {"advance wider than the widest", [](FontFileData& d) { d.faces[0].glyphs[1].advance = 7; }},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one case's damage can't be the reason the next is refused.
        FontFileData data{{TestFace()}};
        c.spoil(data);
        std::string error;
        EXPECT_TRUE(platform::SerializeFontFile(data, &error).empty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

// Stores the low byte first, as the file format does. The caller must leave room for both bytes,
// since the vector isn't grown.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Gives a spoilt file a right checksum, so that the check behind it is the
// one that must catch the fault.
void Reseal(std::vector<uint8_t>& b)
{
    // The checksum sits at byte 20 and covers everything from byte 32 on, leaving out the header
    // it is part of. Files cut shorter than a header are left alone, as there is nothing to sum
    // and no place to store it.
    if (b.size() >= platform::kFontHeaderSize)
        Put32(b, 20, platform::FontFileCrc32(b.data() + 32, b.size() - 32));
}

TEST(FontFile, DamagedFilesAreRefusedWithTheReason)
{
    // With one face the file is a 32 byte header, a 72 byte face record, then glyph records of 16
    // bytes, which puts 'A', the second glyph, at 120.
    constexpr size_t kFace = 32;          // the one face record
    constexpr size_t kGlyphs = 32 + 72;   // its glyph records: ' ', 'A', 'g', 0x7F
    constexpr size_t kA = kGlyphs + 16;
    struct Case {
        const char* what;
        void (*spoil)(std::vector<uint8_t>&);
        // Set for damage behind the header, where the checksum would otherwise speak first. Header
        // damage goes without it, as do the two cases that test the checksum itself.
        bool reseal;
        const char* reason;
    };
    // The wrapping cases need sums wider than 32 bits: 0xFFFFFFF0 plus four records of 16 bytes
    // would come out as 48 and look valid. Shared bits show only in the total: the bitmaps take 6
    // + 6 + 5 = 17 bytes, and making 'A' 7 rows high asks for 18 though it still lies inside the
    // face's bits.
    const Case cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, false, "too short"},
        {"header only", [](std::vector<uint8_t>& b) { b.resize(32); }, false, "size"},
        {"cut by one byte", [](std::vector<uint8_t>& b) { b.pop_back(); }, false, "size"},
        {"one byte too many", [](std::vector<uint8_t>& b) { b.push_back(0); }, false, "size"},
        {"another kind of file", [](std::vector<uint8_t>& b) { b[0] = 'B'; }, false, "magic"},
        {"a later version", [](std::vector<uint8_t>& b) { b[8] = 2; }, false, "version"},
        {"no faces", [](std::vector<uint8_t>& b) { Put16(b, 10, 0); }, false, "face count"},
        {"65 faces", [](std::vector<uint8_t>& b) { Put16(b, 10, 65); }, false, "face count"},
        {"more faces than the file holds", [](std::vector<uint8_t>& b) { Put16(b, 10, 9); }, false, "face table"},
        {"face table elsewhere", [](std::vector<uint8_t>& b) { Put32(b, 16, 40); }, false, "face table"},
        {"a flipped bit in a glyph", [](std::vector<uint8_t>& b) { b.back() ^= 0x10; }, false, "checksum"},
        {"a changed advance", [](std::vector<uint8_t>& b) { b[kA + 2] ^= 1; }, false, "checksum"},
        {"name without its end", [](std::vector<uint8_t>& b) { std::memset(&b[kFace], 'N', 32); }, true,
         "not terminated"},
        {"name not printable", [](std::vector<uint8_t>& b) { b[kFace] = 0x07; }, true, "printable"},
        {"italic flag 2", [](std::vector<uint8_t>& b) { b[kFace + 38] = 2; }, true, "italic"},
        {"negative ascent", [](std::vector<uint8_t>& b) { Put16(b, kFace + 40, 0xFFFF); }, true, "ascent"},
        {"cell higher than a glyph may be", [](std::vector<uint8_t>& b) { Put16(b, kFace + 40, 600); }, true,
         "ascent"},
        {"leading larger than the cell", [](std::vector<uint8_t>& b) { Put16(b, kFace + 44, 11); }, true, "leading"},
        {"glyph records past the end", [](std::vector<uint8_t>& b) { Put32(b, kFace + 56, uint32_t(b.size() - 8)); },
         true, "out of the file"},
        {"glyph offset wrapping around", [](std::vector<uint8_t>& b) { Put32(b, kFace + 56, 0xFFFFFFF0u); }, true,
         "out of the file"},
        {"no glyphs", [](std::vector<uint8_t>& b) { Put16(b, kFace + 60, 0); }, true, "glyph count"},
        {"more glyphs than the file holds", [](std::vector<uint8_t>& b) { Put16(b, kFace + 60, 256); }, true,
         "out of the file"},
        {"glyph bits past the end", [](std::vector<uint8_t>& b) { Put32(b, kFace + 68, uint32_t(b.size())); }, true,
         "out of the file"},
        {"a glyph too wide", [](std::vector<uint8_t>& b) { Put16(b, kA + 8, 600); }, true, "too large"},
        {"a bitmap beyond the face's bits", [](std::vector<uint8_t>& b) { Put32(b, kA + 12, 1000); }, true,
         "outside the face's bits"},
        {"a bitmap wrapping around", [](std::vector<uint8_t>& b) { Put32(b, kA + 12, 0xFFFFFFFFu); }, true,
         "outside the face's bits"},
        {"bitmaps sharing their bits", [](std::vector<uint8_t>& b) { Put16(b, kA + 10, 7); }, true,
         "more bits than"},
        {"bitmaps sharing their bits", [](std::vector<uint8_t>& b) { Put16(b, kA + 10, 7); }, true,
         "more bits than"},
        {"glyphs out of order", [](std::vector<uint8_t>& b) { b[kA] = ' '; }, true, "rising"},
        {"negative advance", [](std::vector<uint8_t>& b) { Put16(b, kA + 2, 0xFFFF); }, true, "advance"},
        {"default character missing", [](std::vector<uint8_t>& b) { b[kFace + 54] = 'Z'; }, true, "default"},
        {"break character missing", [](std::vector<uint8_t>& b) { b[kFace + 55] = 'Z'; }, true, "break"},
        {"first character wrong", [](std::vector<uint8_t>& b) { b[kFace + 52] = 'A'; }, true, "first or last"},
    };
    const std::vector<uint8_t> good = Bytes({{TestFace()}});
    // The undamaged file has to parse, otherwise the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(platform::ParseFontFile(good.data(), good.size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        c.spoil(bytes);
        if (c.reseal)
            Reseal(bytes);
        std::string error;
        EXPECT_FALSE(platform::ParseFontFile(bytes.data(), bytes.size(), &error));
        // Matching the reason proves that the intended check refused the file and not an earlier
        // one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(FontFile, AProgramGivenADamagedFileRunsWithoutIt)
{
    TempFolder dir;
    std::vector<uint8_t> bytes = Bytes({{TestFace("Damaged")}});
    // Halved before writing, so the file on disk is a cut one and its size is what the last check
    // compares with.
    bytes.resize(bytes.size() / 2);
    WriteBytes(dir / "BRVLFNT1.FON", bytes);
    fs::create_directory(dir / "folder.fon");
    WriteBytes(dir / "huge.fon", {});
    // Extends the empty file to one byte over the limit. truncate needs an existing file, hence
    // the write before it, and it fills the gap with zeros without this test having to build the
    // data.
    ASSERT_EQ(::truncate((dir / "huge.fon").c_str(), off_t(platform::kMaxFontFileSize) + 1), 0);

    for (const char* name : {"BRVLFNT1.FON", "missing.fon", "folder.fon", "huge.fon"}) {
        SCOPED_TRACE(name);
        std::string error;
        // Covers a cut file, a missing one, a folder and one over the size limit. All must give 0
        // faces and a message, and leave no entry that a removal could find.
        EXPECT_EQ(platform::AddFontResource(dir / name, &error), 0);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(platform::RemoveFontResource(dir / name)) << "nothing was added";
    }
    // None of the cut file's faces may have reached the list, so the request ends at the default
    // font.
    EXPECT_EQ(platform::CreateFont({"Damaged", 10}).FaceName(), "System");
    EXPECT_EQ(fs::file_size(dir / "BRVLFNT1.FON"), bytes.size()) << "the file is left as it was";
}

} // namespace
