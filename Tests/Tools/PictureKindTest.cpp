// SPDX-License-Identifier: GPL-3.0-or-later
// The picture kind: SVG drawings rendered and mapped into a palette source,
// written as SPR resources, with the module's HT# made from their origins.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/SpriteFormat.h"
#include "Tools/CompiledModules.h"
#include "Tools/PictureKind.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using contenttest::Bytes;
using testsupport::WriteText;

// 10 black, 11 red, 12 blue, 13 white, 14 mid grey; the rest unlisted.
const char* const kPalette = "# test colours\n"
                             "10 0 0 0   # black\n"
                             "\n"
                             "11 255 0 0\n"
                             "12 0 0 255\n"
                             "13 255 255 255\n"
                             "14 128 128 128\n";

// 6 x 3 pixels, drawn on whole pixels:
//   row 0: red red red | transparent x3
//   row 1: near-blue (10, 20, 230), pure black, dark grey (40,40,40), then a
//          quarter-opaque red (transparent), half-opaque... see below
//   row 2: white, grey (120,130,125), blue, then three pixels opaque black
const char* const kDrawing =
    "<svg xmlns='http://www.w3.org/2000/svg' width='6' height='3' shape-rendering='crispEdges'>\n"
    "  <rect x='0' y='0' width='3' height='1' fill='#ff0000'/>\n"
    "  <rect x='0' y='1' width='1' height='1' fill='rgb(10,20,230)'/>\n"
    "  <rect x='1' y='1' width='1' height='1' fill='#000000'/>\n"
    "  <rect x='2' y='1' width='1' height='1' fill='rgb(40,40,40)'/>\n"
    "  <rect x='3' y='1' width='1' height='1' fill='#ff0000' fill-opacity='0.25'/>\n"
    "  <rect x='4' y='1' width='1' height='1' fill='#0000ff' fill-opacity='0.75'/>\n"
    "  <rect x='0' y='2' width='1' height='1' fill='#ffffff'/>\n"
    "  <rect x='1' y='2' width='1' height='1' fill='rgb(120,130,125)'/>\n"
    "  <rect x='2' y='2' width='1' height='1' fill='#0000ff'/>\n"
    "  <rect x='3' y='2' width='3' height='1' fill='black'/>\n"
    "</svg>\n";

// Fixture for the picture tests: each test writes its own sources into the folder, compiles a
// manifest there and reads the resources back. The helpers Compile, Refusal and Read come from the
// base fixture.
struct Pictures : contenttest::CompiledModules {
    // Runs before each test, so a test may add files beside these two without affecting another
    // test. The folder has to exist by this point.
    void SetUp() override
    {
        WriteText(folder / "test.txt", kPalette);
        WriteText(folder / "drawing.svg", kDrawing);
    }
    // Takes the full resource id, not the manifest's number: 'SPR 5' in module 2 is read back as 2
    // * 1000 + 5 = 2005.
    spriteres::SSpriteImage Sprite(int module, int id)
    {
        const Bytes res = Read(module, "SPR", id);
        spriteres::SSpriteImage image;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // After a failed decode the test is marked as failed but still goes on with the image
        // returned here.
        EXPECT_EQ(spriteres::DecodeSprite(res.data(), res.size(), image), spriteres::SpriteError::None);
        return image;
    }
};

TEST_F(Pictures, PixelsMapToTheNearestEntryWithTransparencyAndBlack)
{
    Compile("module 2\nSPR 5 picture drawing.svg palette test.txt\n");
    const spriteres::SSpriteImage image = Sprite(2, 2005);
    ASSERT_EQ(image.width, 6);
    ASSERT_EQ(image.height, 3);
    // Rows are stored wider than the picture: 6 pixels take 8 bytes, so pixel (x, y) is at y * 8 +
    // x while image.width stays 6. Dark grey 40 goes to black because it is 40 away per channel,
    // against 88 from the mid grey at 128. Opacity decides between index 0 and a full colour, with
    // no blending: 0.25 gives 0 and 0.75 gives plain blue.
    const Bytes expected = {
        11, 11, 11, 0,  0,  0,  0, 0, // red, then transparent; padding 0
        12, 10, 10, 0,  12, 0,  0, 0, // near-blue, black, dark grey, 25 % (clear), 75 % blue
        13, 14, 12, 10, 10, 10, 0, 0, // white, grey, blue, black
    };
    EXPECT_EQ(image.pixels, expected);
}

TEST_F(Pictures, BlackGoesToThePalettesBlackIndex)
{
    // The first pure black is 12: 10 and 11 are colours.
    WriteText(folder / "late-black.txt", "10 255 0 0\n11 0 0 255\n12 0 0 0\n13 255 255 255\n14 128 128 128\n");
    // Parses a palette directly, without a manifest. The text is a single entry with no newline at
    // its end, which must still count as a complete line.
    const content::SPaletteSource palette =
        content::ParsePaletteSource(Bytes{'1', '0', ' ', '0', ' ', '0', ' ', '0'}, "tiny");
    EXPECT_EQ(palette.blackIndex, 10);
    Compile("module 2\nSPR 5 picture drawing.svg palette late-black.txt\n");
    const spriteres::SSpriteImage image = Sprite(2, 2005);
    // Row 1, column 1 with the 8-byte row. A fixed black index of 10 would show up here as red.
    EXPECT_EQ(image.pixels[8 + 1], 12) << "pure black";
    // Row 2, column 3: the first of the three opaque black pixels, which must stay distinct from
    // the transparent 0.
    EXPECT_EQ(image.pixels[16 + 3], 12);
    EXPECT_EQ(image.pixels[0], 10) << "red is entry 10 here";
    EXPECT_EQ(image.pixels[3], 0) << "transparent stays 0";
}

TEST_F(Pictures, CompressedFormDecodesToTheSamePixels)
{
    // The same drawing and palette twice, so that the compress word is the only difference between
    // the two sprites.
    Compile("module 2\nSPR 5 picture drawing.svg palette test.txt\n"
            "SPR 6 picture drawing.svg palette test.txt compress\n");
    const Bytes packed = Read(2, "SPR", 2006);
    // Fatal, because the next check indexes into the bytes.
    ASSERT_GE(packed.size(), 16u);
    // The cast matters: as an unsigned byte 0xFF would compare as 255, not -1. A small negative
    // little-endian number has 0xFF as its top byte, as in -6, which is FA FF in 16 bits.
    EXPECT_EQ(static_cast<int8_t>(packed[3]), -1) << "negative width marks the compressed form";
    EXPECT_EQ(Sprite(2, 2006).pixels, Sprite(2, 2005).pixels);
}

TEST_F(Pictures, OriginsFromTheLineOrTheDrawingMakeTheModulesHotSpots)
{
    // The mark is a 2 x 2 box at (6, 3), so its centre is (7, 4), and that is the origin expected
    // for sprite 2007.
    WriteText(folder / "marked.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10'>\n"
              "  <rect width='20' height='10' fill='#0000ff'/>\n"
              "  <rect id='origin' x='6' y='3' width='2' height='2' fill='none'/>\n"
              "</svg>\n");
    // Four cases in turn: origin on the line only, mark in the drawing only, both, and neither.
    // With both, the line wins, and with neither the origin is (0, 0). A negative origin must
    // survive the round trip.
    Compile("module 2\n"
            "SPR 5 picture drawing.svg palette test.txt origin -3 40\n"
            "SPR 7 picture marked.svg palette test.txt\n"
            "SPR 8 picture marked.svg palette test.txt origin 1 2\n"
            "SPR 9 picture drawing.svg palette test.txt\n");
    const Bytes hotSpots = Read(2, "HT#", 2000);
    const std::vector<spriteres::SHotSpot> spots = spriteres::DecodeHotSpots(hotSpots.data(), hotSpots.size());
    // Fatal, since the loop below uses the spot's position as an index into the four expected
    // rows.
    ASSERT_EQ(spots.size(), 4u);
    // Sprite id, x, y. The order counts too: spots are compared by position, in the order of the
    // manifest lines.
    const int expected[][3] = {{2005, -3, 40}, {2007, 7, 4}, {2008, 1, 2}, {2009, 0, 0}};
    for (size_t i = 0; i < spots.size(); ++i) {
        EXPECT_EQ(spots[i].spriteId, expected[i][0]);
        EXPECT_EQ(spots[i].x, expected[i][1]) << spots[i].spriteId;
        EXPECT_EQ(spots[i].y, expected[i][2]) << spots[i].spriteId;
    }
    // The mark draws nothing.
    const spriteres::SSpriteImage marked = Sprite(2, 2007);
    // The pixel at (7, 4), right under the centre of the mark, is still the blue of the
    // background. A width of 20 is taken to need no row padding.
    EXPECT_EQ(marked.pixels[4 * 20 + 7], 12);
}

TEST_F(Pictures, DitherOnlyWhenAsked)
{
    // Only black and white, so a grey has to become one or the other and dithering shows up as a
    // count of white pixels.
    WriteText(folder / "bw.txt", "10 0 0 0\n11 255 255 255\n");
    // The picture is 8 pixels wide so that its rows carry no padding. The loop below can then
    // demand that no byte is 0.
    WriteText(folder / "grey.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                                   "<rect width='8' height='8' fill='rgb(100,100,100)'/></svg>");
    Compile("module 2\nSPR 5 picture grey.svg palette bw.txt\nSPR 6 picture grey.svg palette bw.txt dither\n");
    const spriteres::SSpriteImage plain = Sprite(2, 2005);
    const spriteres::SSpriteImage dithered = Sprite(2, 2006);
    int plainWhite = 0;
    int ditheredWhite = 0;
    for (size_t i = 0; i < plain.pixels.size(); ++i) {
        plainWhite += plain.pixels[i] == 11;
        ditheredWhite += dithered.pixels[i] == 11;
        EXPECT_NE(dithered.pixels[i], 0);
    }
    EXPECT_EQ(plainWhite, 0) << "grey 100 is nearer black";
    // Grey 100 of 255 is about 39 %, or some 25 of the 64 pixels. The bounds accept 13 to 35, so
    // the test does not depend on one exact dither pattern.
    EXPECT_GT(ditheredWhite, 12) << "about 40 % of the pixels";
    EXPECT_LT(ditheredWhite, 36);
}

TEST_F(Pictures, MistakesAreClearErrors)
{
    // Each of these files holds one mistake, so the error can only come from that. Values sit just
    // past a limit where there is one: index 9 below the accepted 10, channel 256 above 255, and
    // (1, 1, 1) as almost black.
    WriteText(folder / "broken.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><rect");
    WriteText(folder / "nosize.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect width='4' height='4'/></svg>");
    WriteText(folder / "half.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='4.5' height='4'/>");
    WriteText(folder / "low.txt", "9 0 0 0\n");
    WriteText(folder / "twice.txt", "10 0 0 0\n10 1 1 1\n");
    WriteText(folder / "noblack.txt", "10 1 1 1\n11 200 0 0\n");
    WriteText(folder / "channel.txt", "10 0 0 256\n");
    WriteText(folder / "short.txt", "10 0 0\n");
    WriteText(folder / "word.txt", "10 0 x 0\n");
    // This file exists so that the refusal is about the kind of source. The case for an unreadable
    // file uses missing.svg, which is never written.
    WriteText(folder / "drawing.png", "not used");
    // A manifest line and a piece of the message it must produce. Matching a piece leaves the rest
    // of the wording free to change.
    struct Case {
        const char* line;
        const char* expected;
    };
    // 'origin 1' and 'origin 1 y' fail differently: with one value the word origin itself is left
    // over as unexpected, while with two the second is read and found not to be a number.
    const Case cases[] = {
        {"SPR 5 picture broken.svg palette test.txt", "broken.svg: not a usable SVG"},
        {"SPR 5 picture nosize.svg palette test.txt", "width and height in pixels"},
        {"SPR 5 picture half.svg palette test.txt", "whole pixels"},
        {"SPR 5 picture missing.svg palette test.txt", "cannot read"},
        {"SPR 5 picture drawing.png palette test.txt", "drawn as SVG"},
        {"SPR 5 picture drawing.svg", "names its palette"},
        {"SPR 5 picture drawing.svg palette test.txt origin 1", "unexpected 'origin'"},
        {"SPR 5 picture drawing.svg palette test.txt origin 1 y", "not a number"},
        {"SPR 5 picture drawing.svg palette test.txt sideways", "unexpected 'sideways'"},
        {"SPR 5 picture drawing.svg palette low.txt", "low.txt:1: palette index 9 is out of range"},
        {"SPR 5 picture drawing.svg palette twice.txt", "twice.txt:2: palette index 10 is listed twice"},
        {"SPR 5 picture drawing.svg palette noblack.txt", "no pure black"},
        {"SPR 5 picture drawing.svg palette channel.txt", "channel 256 is out of range"},
        {"SPR 5 picture drawing.svg palette short.txt", "expected 'INDEX RED GREEN BLUE'"},
        {"SPR 5 picture drawing.svg palette word.txt", "'x' is not a number"},
        {"SPR 2 picture drawing.svg palette test.txt", "means 'no picture'"},
        {"SPR 1 picture drawing.svg palette test.txt", "shared picture 1"},
        {"SPR 5 picture", "expected picture SOURCE"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> error = Refusal(std::string("module 2\n") + c.line + "\n");
        // No error means the line was accepted. Reporting it and moving on avoids reading an empty
        // optional and lets the remaining cases run.
        if (!error) {
            ADD_FAILURE() << "accepted: " << c.line;
            continue;
        }
        EXPECT_NE(error->find(c.expected), std::string::npos) << c.line << " gave: " << *error;
        EXPECT_NE(error->find("bad.manifest:2"), std::string::npos) << *error;
    }
}

TEST_F(Pictures, HotSpotsByHandBesidePicturesAreRefused)
{
    // HT# 0 of module 2 is resource 2000, the same one the compiler makes from the picture
    // origins, so the two cannot both stand.
    WriteText(folder / "main.manifest", "module 2\nHT# 0 int16 5 0 0\nSPR 5 picture drawing.svg palette test.txt\n");
    // Reading must succeed here. The clash is only reported on writing, and an exception from this
    // call would fail the test.
    compiler.ReadManifest(folder / "main.manifest");
    EXPECT_THROW(compiler.WriteModules(folder / "out", "Zaravi"), content::ContentError);

    // A second compiler, so that nothing read for module 2 counts towards module 3.
    content::CContentCompiler alone;
    WriteText(folder / "alone.manifest", "module 3\nHT# 0 int16 5 0 0\n");
    alone.ReadManifest(folder / "alone.manifest");
    EXPECT_NO_THROW(alone.WriteModules(folder / "out", "Zaravi")) << "without pictures a hand-made HT# stands";
}

TEST_F(Pictures, OtherKindsStillWrapWhenCompressed)
{
    // 'compress' of a picture is the picture's own form, never the payload
    // wrapper; for every other kind the compiler still wraps.
    Compile("module 2\nSPR 5 picture drawing.svg palette test.txt compress\nSND 6 bytes 1 2 3 compress\n");
    // Both lines ask for compress, but only the sound may carry the wrapper's signature.
    const Bytes sound = Read(2, "SND", 2006);
    EXPECT_TRUE(resfile::HasCompressedSignature(sound.data(), sound.size()));
    const Bytes picture = Read(2, "SPR", 2005);
    EXPECT_FALSE(resfile::HasCompressedSignature(picture.data(), picture.size()));
}

} // namespace

// A circuit picture is compiled only when it is wired as the netlist beside
// it says, and a picture that marks terminals must have that netlist.
TEST_F(Pictures, CircuitPicturesAreCheckedAgainstTheNetlistBesideThem)
{
    // Four terminals at the corners, a on top and b below. The svg element is left open on
    // purpose: the wires appended to it close it.
    const std::string loop = "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='40'>"
                             "<circle id='t.a.1' cx='5' cy='5' r='2' fill='#000000'/>"
                             "<circle id='t.a.2' cx='35' cy='5' r='2' fill='#000000'/>"
                             "<circle id='t.b.1' cx='5' cy='35' r='2' fill='#000000'/>"
                             "<circle id='t.b.2' cx='35' cy='35' r='2' fill='#000000'/>";
    // Straight down on both sides, joining a.1 to b.1 and a.2 to b.2 as the netlists say. Stroke
    // colour and width match their 'wire #FF0000 2' line.
    const std::string wires = "<path d='M5,5 V35' fill='none' stroke='#FF0000' stroke-width='2'/>"
                              "<path d='M35,5 V35' fill='none' stroke='#FF0000' stroke-width='2'/></svg>";
    // The diagonals join a.1 to b.2 and a.2 to b.1, the wrong pairs, and also cross each other at
    // (20, 20).
    const std::string crossed = "<path d='M5,5 L35,35' fill='none' stroke='#FF0000' stroke-width='2'/>"
                                "<path d='M35,5 L5,35' fill='none' stroke='#FF0000' stroke-width='2'/></svg>";
    WriteText(folder / "right.svg", loop + wires);
    WriteText(folder / "right.net", "wire #FF0000 2\nnet a.1 b.1\nnet a.2 b.2\n");
    WriteText(folder / "wrong.svg", loop + crossed);
    WriteText(folder / "wrong.net", "wire #FF0000 2\nnet a.1 b.1\nnet a.2 b.2\n");
    // The same drawing as right.svg but with no .net file, so the missing netlist is the only
    // reason to refuse it.
    WriteText(folder / "alone.svg", loop + wires);

    EXPECT_NO_THROW(Compile("module 2\nSPR 5 picture right.svg palette test.txt\n"));
    const std::optional<std::string> wrong = Refusal("module 2\nSPR 5 picture wrong.svg palette test.txt\n");
    ASSERT_TRUE(wrong);
    EXPECT_NE(wrong->find("wrong.svg: the picture is not wired as its netlist says"), std::string::npos) << *wrong;
    // The report covers the crossing as well as the wrong connections, so both texts are looked
    // for in one error.
    EXPECT_NE(wrong->find("with no hop"), std::string::npos) << *wrong;
    const std::optional<std::string> alone = Refusal("module 2\nSPR 5 picture alone.svg palette test.txt\n");
    ASSERT_TRUE(alone);
    EXPECT_NE(alone->find("has no netlist alone.net beside it"), std::string::npos) << *alone;
}
