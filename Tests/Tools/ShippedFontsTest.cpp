// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts as the build wrote them into the data folder: each font picture
// reads back with its character list, holds a glyph for every character the
// program's texts use (the infinity sign and the ellipsis at 0xB0 and 0xC9
// included), is drawn in its ink colour, and fits the boxes the screens set
// out for it. A sample of every font, drawn on the colour it is shown on,
// goes to ZARAVI_FONT_SAMPLES (a PNG file) or font-samples.png beside the
// build's data folder, to look at.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/FontSheetKind.h"
#include "Tools/PictureKind.h"
#include "Visual/Base/FontSheet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct SShippedFont {
    int module;
    int id;
    const char* palette;
    uint8_t ink;
    // The box the font must fit: lines of text in rows, with the text
    // box's default line gap (the font's maximum descent + 3).
    int lines;
    int rows;
    // What the sample shows it on, and what it says.
    uint8_t background;
    std::vector<std::string> sample;
};

std::string DataFile(int module)
{
    return std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res";
}

std::vector<uint8_t> ReadResource(CResMgr& reader, const char* tag, int id)
{
    SResDirEntry* entry = reader.FindEntry(MakeResTag(tag), id);
    if (!entry) {
        return {};
    }
    std::vector<uint8_t> bytes(entry->size);
    if (reader.ReadEntry(bytes.data(), entry) != 1) {
        return {};
    }
    return bytes;
}

// Entry 1 of an 'IST' list: uint16 count, then zero-ended strings.
std::string FirstEntry(const std::vector<uint8_t>& list)
{
    if (list.size() < 3 || (list[0] | list[1] << 8) < 1) {
        return {};
    }
    const auto end = std::find(list.begin() + 2, list.end(), uint8_t(0));
    return std::string(list.begin() + 2, end);
}

struct SLoaded {
    spriteres::SSpriteImage image;
    std::string chars;
    fontsheet::SFontSheet sheet;
    fontsheet::SFontMetrics metrics;
};

testing::AssertionResult Load(const SShippedFont& f, SLoaded& out)
{
    CResMgr reader;
    if (reader.Open(DataFile(f.module).c_str()) != 1) {
        return testing::AssertionFailure() << "cannot open " << DataFile(f.module);
    }
    const int id = 1000 * f.module + f.id;
    const std::vector<uint8_t> sprite = ReadResource(reader, "SPR", id);
    if (spriteres::DecodeSprite(sprite.data(), sprite.size(), out.image) != spriteres::SpriteError::None) {
        return testing::AssertionFailure() << "no readable SPR " << id;
    }
    out.chars = FirstEntry(ReadResource(reader, "IST", id));
    const fontsheet::SheetError error = fontsheet::ReadFontSheet(
        out.image.pixels.data(), out.image.pixels.size(), out.image.width, out.image.height,
        spriteres::RowBytes(out.image.width), reinterpret_cast<const uint8_t*>(out.chars.data()), out.chars.size(),
        out.sheet);
    if (error != fontsheet::SheetError::None) {
        return testing::AssertionFailure() << "font " << id << ": " << fontsheet::SheetErrorText(error);
    }
    out.metrics = fontsheet::MetricsOf(out.sheet);
    return testing::AssertionSuccess();
}

const std::vector<SShippedFont>& Fonts()
{
    const std::string pangram = "The quick brown fox jumps over the lazy dog. 0123456789";
    const std::string latin = "\xC0pfel \xE9t\xE9 \xF1" "and\xFA \xDF \xE7 \xF8 \xC5 \xD6 \xFC \x93quoted\x94 \x96 \xB5" "F \xB1 \xB0 \xC9";
    static const std::vector<SShippedFont> fonts = {
        // Quantity counters on their badges: digits, infinity, ellipsis.
        {2, 950, "module2.txt", 24, 1, 14, 20, {"12  7  99  \xB0  \xC9  0", pangram}},
        // Help bubbles (two lines in the 26-row text area).
        {2, 951, "module2.txt", 25, 2, 26, 24, {"A battery pushes electricity", "around a circuit.", pangram, latin}},
        // Meter read-outs, one line in 12 rows.
        {2, 953, "module2.txt", 25, 1, 12, 187, {"1.50 Volt   0.25 Amp   100 Ohm", pangram, latin}},
        // The help message line, two lines in 33 rows.
        {2, 954, "module2.txt", 25, 2, 33, 155, {"Light Bulb: 6 Volt, 0.5 Amp", "Drag it onto the board.", pangram}},
        // Page text: 23 rows of the contents list between rows 85 and 430.
        {5, 70, "module5.txt", 25, 23, 345, 100,
         {"Electricity flows only around a closed", "path, called a circuit. A switch opens",
          "and closes the path\xC9", pangram, latin}},
        // Page titles: two lines in 28 rows.
        {5, 71, "module5.txt", 20, 2, 28, 100, {"Series Circuits", "Batteries \x96 Fuses", pangram}},
        // Fact-book help bubbles.
        {5, 72, "module5.txt", 25, 2, 26, 24, {"Turn to the next page.", pangram}},
    };
    return fonts;
}

int RowsFor(const fontsheet::SFontMetrics& m, int lines)
{
    const int gap = m.maxDescent + 3;
    return m.maxAscent + (lines - 1) * (m.maxAscent + gap) + m.maxDescent + 1;
}

TEST(ShippedFonts, EveryFontReadsBackWithEveryCharacter)
{
    for (const SShippedFont& f : Fonts()) {
        SCOPED_TRACE("font " + std::to_string(f.id));
        SLoaded font;
        ASSERT_TRUE(Load(f, font));
        EXPECT_EQ(font.chars, content::FontSheetCharacters());
        EXPECT_LE(font.chars.size(), 255u) << "entries are read into 256 bytes";
        EXPECT_EQ(font.sheet.glyphs.size(), font.chars.size());
        EXPECT_EQ(font.sheet.nativeInk, f.ink);
        EXPECT_EQ(font.sheet.raiseColour, 0);
        for (const char c : content::FontSheetCharacters()) {
            const fontsheet::SCodeMetrics& g = font.metrics.codes[uint8_t(c)];
            EXPECT_TRUE(g.hasGlyph) << int(uint8_t(c));
            EXPECT_GT(g.advance, 0) << int(uint8_t(c));
        }
        // The glyphs are drawn in the ink colour alone.
        for (const fontsheet::SSheetGlyph& g : font.sheet.glyphs) {
            for (int r = 0; r < g.height; ++r) {
                for (int c = 0; c < g.advance; ++c) {
                    const uint8_t p = font.image.pixels[size_t(g.offset) +
                                                        size_t(r) * size_t(spriteres::RowBytes(font.image.width)) +
                                                        size_t(c)];
                    ASSERT_TRUE(p == 0 || p == f.ink) << "glyph " << int(g.code);
                }
            }
        }
        // Infinity and the ellipsis are real glyphs, with ink.
        for (const uint8_t code : {uint8_t(0xB0), uint8_t(0xC9)}) {
            EXPECT_GE(font.metrics.codes[code].advance, 5) << int(code);
        }
        EXPECT_LE(RowsFor(font.metrics, f.lines), f.rows)
            << f.lines << " lines of ascent " << font.metrics.maxAscent << " and descent " << font.metrics.maxDescent;
    }
}

// The fact book lays its page text out in lines of 14 rows: the scroll bar
// moves the text by 14 pixels a line, links are hit-tested 14 pixels lower
// when they wrap, and a printed sheet takes 27 of them. The page font with
// the text box's default line gap must give exactly that.
TEST(ShippedFonts, PageTextFontStepsFourteenRowsALine)
{
    const SShippedFont& page = Fonts()[4];
    ASSERT_EQ(page.id, 70);
    SLoaded font;
    ASSERT_TRUE(Load(page, font));
    EXPECT_EQ(font.metrics.maxAscent + font.metrics.maxDescent + 3, 14)
        << "ascent " << font.metrics.maxAscent << ", descent " << font.metrics.maxDescent;
}

// ------------------------------------------------------------------ samples

void PutBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i) {
        out.push_back(uint8_t(v >> (8 * i)));
    }
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data)
{
    PutBig32(png, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    PutBig32(png, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

void WriteRgbPng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgb)
{
    std::vector<uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + ptrdiff_t(y) * width * 3, rgb.begin() + ptrdiff_t(y + 1) * width * 3);
    }
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9), Z_OK);
    packed.resize(packedSize);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig32(header, uint32_t(width));
    PutBig32(header, uint32_t(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    ASSERT_EQ(platform::WriteFileAtomically(file, png.data(), png.size()), platform::WriteResult::Ok);
}

TEST(ShippedFonts, SampleOfEveryFont)
{
    // Beside the build's data folder unless a file is named.
    std::string out = std::getenv("ZARAVI_FONT_SAMPLES") ? std::getenv("ZARAVI_FONT_SAMPLES") : "";
    if (out.empty()) {
        out = (std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / "font-samples.png").string();
    }
    constexpr int kWidth = 420;
    constexpr int kScale = 2;
    struct SBlock {
        std::vector<uint8_t> indexes;
        int height = 0;
        content::SPaletteSource palette;
    };
    std::vector<SBlock> blocks;
    for (const SShippedFont& f : Fonts()) {
        SLoaded font;
        ASSERT_TRUE(Load(f, font));
        const auto text = platform::ReadWholeFile(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Palettes/" +
                                                  f.palette, 1u << 20);
        ASSERT_TRUE(text);
        SBlock block;
        block.palette = content::ParsePaletteSource(*text, f.palette);
        const fontsheet::SFontMetrics& m = font.metrics;
        const int step = m.maxAscent + m.maxDescent + 3;
        block.height = 6 + int(f.sample.size()) * step + 4;
        block.indexes.assign(size_t(kWidth) * size_t(block.height), f.background);
        const int rowBytes = spriteres::RowBytes(font.image.width);
        int baseline = 4 + m.maxAscent;
        for (const std::string& line : f.sample) {
            // Transparent drawing with the letter spacing of every font.
            int pen = 6;
            for (const char ch : line) {
                const fontsheet::SCodeMetrics& g = m.codes[uint8_t(ch)];
                for (int r = 0; g.hasGlyph && r < g.height; ++r) {
                    for (int c = 0; c < g.advance; ++c) {
                        const int x = pen + c;
                        const int y = baseline - g.ascent + r;
                        const uint8_t p = font.image.pixels[size_t(g.offset) + size_t(r) * size_t(rowBytes) + size_t(c)];
                        if (p && x >= 0 && x < kWidth && y >= 0 && y < block.height) {
                            block.indexes[size_t(y) * kWidth + size_t(x)] = p;
                        }
                    }
                }
                pen += g.advance + content::kFontSheetLetterSpacing;
            }
            baseline += step;
        }
        blocks.push_back(std::move(block));
    }
    int height = 0;
    for (const SBlock& b : blocks) {
        height += b.height;
    }
    std::vector<uint8_t> rgb;
    for (const SBlock& b : blocks) {
        for (int y = 0; y < b.height * kScale; ++y) {
            for (int x = 0; x < kWidth * kScale; ++x) {
                const auto& colour = b.palette.colours[b.indexes[size_t(y / kScale) * kWidth + size_t(x / kScale)]];
                rgb.insert(rgb.end(), colour.begin(), colour.end());
            }
        }
    }
    WriteRgbPng(out, kWidth * kScale, height * kScale, rgb);
}

// ------------------------------------------------------------- help texts

// Every entry of an 'IST' list, in order (entry n at n - 1).
std::vector<std::string> Entries(const std::vector<uint8_t>& list)
{
    std::vector<std::string> out;
    if (list.size() < 2) {
        return out;
    }
    const int count = list[0] | list[1] << 8;
    auto at = list.begin() + 2;
    for (int i = 0; i < count && at < list.end(); ++i) {
        const auto end = std::find(at, list.end(), uint8_t(0));
        out.emplace_back(at, end);
        at = end == list.end() ? end : end + 1;
    }
    return out;
}

// Lines of the text broken at blanks to fit the width in the font, each
// glyph its advance and the letter spacing.
int LinesIn(const fontsheet::SFontMetrics& m, const std::string& text, int width)
{
    auto widthOf = [&](const std::string& s) {
        int w = 0;
        for (const char c : s) {
            w += m.codes[uint8_t(c)].advance + content::kFontSheetLetterSpacing;
        }
        return w;
    };
    int lines = 0;
    std::string line;
    size_t at = 0;
    while (at < text.size()) {
        const size_t blank = text.find(' ', at);
        const std::string word = text.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
        at = blank == std::string::npos ? text.size() : blank + 1;
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && widthOf(longer) > width) {
            ++lines;
            line = word;
        } else {
            line = longer;
        }
    }
    return lines + (line.empty() ? 0 : 1);
}

// The lab's mouse-over help texts (list 925) at the help indexes given: one
// sentence each, short enough for the large bubble's two lines of 109
// pixels in the bubbles' font, so no word of it is cut off.
void ExpectHelpTextsFitTheBubble(const std::vector<int>& indexes)
{
    SLoaded font;
    ASSERT_TRUE(Load(Fonts()[1], font));
    ASSERT_EQ(Fonts()[1].id, 951);
    CResMgr reader;
    ASSERT_EQ(reader.Open(DataFile(2).c_str()), 1);
    const std::vector<std::string> help = Entries(ReadResource(reader, "IST", 2925));
    for (const int index : indexes) {
        SCOPED_TRACE("help index " + std::to_string(index));
        ASSERT_GE(help.size(), size_t(index));
        const std::string& text = help[size_t(index) - 1];
        EXPECT_GE(text.size(), 10u);
        EXPECT_LE(LinesIn(font.metrics, text, 109), 2) << text;
        for (const char c : text) {
            EXPECT_TRUE(font.metrics.codes[uint8_t(c)].hasGlyph) << int(uint8_t(c));
        }
    }
}

// The parts bin's category buttons, help indexes 23 to 30.
TEST(ShippedHelpTexts, CategoryButtonsHaveTextsThatFitTheBubble)
{
    ExpectHelpTextsFitTheBubble({23, 24, 25, 26, 27, 28, 29, 30});
}

// The workbench's buttons: Stop (1), Real/schematic in the schematic view
// (15) and in the real one (16), and the four edit modes (31 to 34).
TEST(ShippedHelpTexts, WorkbenchButtonsHaveTextsThatFitTheBubble)
{
    ExpectHelpTextsFitTheBubble({1, 15, 16, 31, 32, 33, 34});
}

} // namespace
