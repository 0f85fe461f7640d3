// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts the build wrote into the data folder, read by the program's
// font glyph by glyph; and one paragraph of the fact book's page text, laid
// out and rendered in the real page-text face (font 70 of module 5, as the build wrote it into the
// data folder), against a golden index array kept small: its size, the
// line table, a hash of every pixel and three rows in full. When it
// differs, the rendering is written beside the build as a BMP and the new
// golden text shown; ZARAVI_UPDATE_GOLDEN=1 rewrites the golden file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "TextFixture.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

namespace {

// The escapes 0xB0 and 0xC9 are the same two codes the font test asks HasGlyph for. A hex escape
// swallows every hex digit after it, so the character following one must not be such a digit. Any
// edit here changes the hash and needs a new golden file.
const char* const kParagraph =
    "A circuit is a closed path. Electricity leaves the battery at one end, flows through the wires and "
    "the bulb, and comes back to the other end. Open a switch anywhere on the path and the bulb goes dark "
    "at once; close it, and the light is back.\nSpare bulbs: \xB0  Pages: 12\xC9";

std::string GoldenPath()
{
    return std::string(ZARAVI_TEST_SOURCE_DIR) + "/Tests/VisualItems/golden/paragraph70.txt";
}

// Each byte is mixed in before the multiplication, so the order of the pixels counts as well as
// their values; the product wraps modulo 2^64. The width is not hashed, which is why the golden
// text states the size separately.
uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (const uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Index 0 becomes a dot and 25 a hash sign. Every other index becomes a question mark, so two
// different stray indexes look alike here and only the hash tells them apart. The caller keeps y
// inside the picture.
std::string Row(const texttest::SPixels& px, int y)
{
    std::string row;
    for (int x = 0; x < px.width; ++x) {
        const uint8_t p = px.At(x, y);
        row += p == 0 ? '.' : p == 25 ? '#' : '?';
    }
    return row;
}

TEST(Paragraph, ShippedFontsReadBackGlyphByGlyph)
{
    struct Face {
        int16_t module, id, size;
    } faces[] = {{2, 950, 12}, {2, 954, 12}, {2, 953, 9}, {2, 951, 12}, {5, 70, 13}, {5, 71, 13}, {5, 72, 12}};
    for (const Face& f : faces) {
        SCOPED_TRACE("font " + std::to_string(f.id));
        // Each face gets its own host and display, so nothing loaded for one module can satisfy
        // the lookup of another. The path and module are set before the file is opened, and the
        // file is open before the font is made.
        CResourceHost host;
        CDisplayEngine display;
        host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
        host.SetCurrentModule(f.module);
        ASSERT_TRUE(host.OpenModuleResFile(f.module, false));
        display.CreateScreen(640, 480);
        {
            // The inner block ends the font's life before the screen and sprites are torn down
            // below.
            CTxtFont font(f.id, f.size, 1);
            ASSERT_TRUE(font.IsUsable()) << fontsheet::SheetErrorText(font.GetSheetError());
            EXPECT_TRUE(font.HasGlyph(0xB0));
            EXPECT_TRUE(font.HasGlyph(0xC9));
            // The sheet as the reader gives it, from the same picture.
            const texttest::SPixels picture = texttest::ReadSprite(f.id);
            fontsheet::SFontSheet sheet;
            const CString2& chars = font.GetCharacterList();
            ASSERT_EQ(fontsheet::ReadFontSheet(picture.p.data(), picture.p.size(), picture.width, picture.height,
                                               picture.width, reinterpret_cast<const uint8_t*>(chars.GetChars()),
                                               size_t(chars.GetLength()), sheet),
                      fontsheet::SheetError::None);
            // The loop below only visits glyphs the reader returned; without this count a dropped
            // glyph would go unnoticed.
            ASSERT_EQ(sheet.glyphs.size(), size_t(chars.GetLength()));
            for (const fontsheet::SSheetGlyph& g : sheet.glyphs) {
                SCOPED_TRACE("glyph " + std::to_string(g.code));
                const fontsheet::SCodeMetrics& m = font.GetGlyph(g.code);
                ASSERT_TRUE(m.hasGlyph);
                EXPECT_EQ(m.advance, g.advance);
                EXPECT_EQ(m.ascent, g.ascent);
                EXPECT_EQ(m.descent, g.descent);
                ASSERT_EQ(m.height, g.height);
                // Drawn in its own colours, it is the picture's pixels. (The
                // bytes from 0xFD on introduce codes in a text; their glyphs
                // are never drawn.)
                if (CString2::IsCodeValue(g.code))
                    continue;
                // The sprite is exactly one glyph cell. With the pen at x 0 and y equal to the
                // ascent, the cell's top left pixel is expected at (0, 0), so drawn (x, y) matches
                // picture (g.x + x, g.y + y).
                const int16_t target = CreateSprite(g.advance, int16_t(g.height), true);
                font.SetTarget(target);
                font.SetPen(0, g.ascent);
                // The glyph's own code byte serves as a text of length 1, with no terminator
                // behind it.
                font.DrawText(reinterpret_cast<const char*>(&g.code), 1, 1);
                const texttest::SPixels drawn = texttest::ReadSprite(target);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.advance; ++x)
                        ASSERT_EQ(drawn.At(x, y), picture.At(g.x + x, g.y + y)) << x << "," << y;
                // The font lets go of the sprite before it is deleted, so it is not left aimed at
                // a freed id.
                font.SetTarget(-1);
                DeleteSprite(target);
            }
        }
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }
}

TEST(Paragraph, RealFaceMatchesTheGoldenIndexArray)
{
    CResourceHost host;
    CDisplayEngine display;
    host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
    host.SetCurrentModule(5);
    ASSERT_TRUE(host.OpenModuleResFile(5, false)) << ZARAVI_TEST_DATA_DIR;
    display.CreateScreen(640, 480);
    {
        CTxtFont font(70, 13, 1);
        ASSERT_TRUE(font.IsUsable()) << fontsheet::SheetErrorText(font.GetSheetError());
        CEmbedableString text;
        text.Assign(kParagraph);
        const CRect16 rect(0, 0, 300, 140);
        // The options carry addresses of locals, so text, font and rect are declared before the
        // box and outlive it.
        STextBoxOptions o;
        o.text = &text;
        o.font = &font;
        o.rect = &rect;
        o.alignment = kTextAlignJustify | kTextAlignTop;
        o.margins = CPoint16(4, 2);
        CTextBox box(o);
        const texttest::SPixels px = texttest::ReadSprite(box.GetBitmap());
        ASSERT_EQ(px.width, 300);
        // The last line is found with size() - 1 below, which would wrap to a huge index on an
        // empty table.
        ASSERT_FALSE(box.GetLines().empty());

        std::ostringstream got;
        got << "size " << px.width << " " << px.height << "\n";
        for (const STextLine& l : box.GetLines())
            got << "line " << l.start << " " << l.length << " " << l.consumed << " " << l.baseline << "\n";
        // Only the hash is in hexadecimal; std::dec must follow it, or the row numbers after it
        // would change base too.
        got << "hash " << std::hex << Fnv1a(px.p) << std::dec << "\n";
        // The rows sampled are the baselines of the first, second and last lines.
        for (const size_t i : {size_t(0), size_t(1), box.GetLines().size() - 1}) {
            const int y = box.GetLines()[i].baseline;
            got << "row " << y << " " << Row(px, y) << "\n";
        }

        // Only the exact value 1 rewrites the file; unset or anything else compares. The temporary
        // stream closes at the end of its statement, so the file is complete before the skip
        // leaves the test.
        if (const char* update = std::getenv("ZARAVI_UPDATE_GOLDEN"); update && std::string(update) == "1") {
            std::ofstream(GoldenPath()) << got.str();
            GTEST_SKIP() << "golden written to " << GoldenPath();
        }
        std::ifstream in(GoldenPath());
        ASSERT_TRUE(in) << "no golden file " << GoldenPath() << "; run with ZARAVI_UPDATE_GOLDEN=1";
        std::stringstream want;
        want << in.rdbuf();
        if (want.str() != got.str()) {
            const std::string bmp = std::string(ZARAVI_TEST_DATA_DIR) + "/../paragraph70.bmp";
            // Binary mode keeps a pixel or header byte of 10 from being expanded to a line end on
            // Windows.
            std::ofstream out(bmp, std::ios::binary);
            // A plain 8-bit grey BMP of the indices.
            const int rowBytes = (px.width + 3) & ~3;
            // The sizes are 54 header bytes, 256 palette entries of 4 bytes, then rows padded to a
            // multiple of 4. A width of 300 stays 300, while 301 would take 304. The zero fill
            // supplies the padding and the header fields not set below.
            std::vector<uint8_t> file(54 + 1024 + size_t(rowBytes) * size_t(px.height), 0);
            const auto put32 = [&](size_t at, uint32_t v) {
                for (int i = 0; i < 4; ++i)
                    file[at + size_t(i)] = uint8_t(v >> (8 * i));
            };
            file[0] = 'B';
            file[1] = 'M';
            put32(2, uint32_t(file.size()));
            put32(10, 54 + 1024);
            put32(14, 40);
            put32(18, uint32_t(px.width));
            put32(22, uint32_t(px.height));
            // Planes and bits per pixel are 16-bit fields; their high bytes stay zero from the
            // fill.
            file[26] = 1;
            file[28] = 8;
            // The greys are inverted, so index 0 shows as white and index 25 as 230. The fourth
            // byte of each entry stays zero.
            for (int i = 0; i < 256; ++i)
                file[54 + 4 * size_t(i)] = file[55 + 4 * size_t(i)] = file[56 + 4 * size_t(i)] = uint8_t(255 - i);
            // A positive BMP height means rows stored bottom up: in a picture 140 high, row 0 goes
            // to stored row 139.
            for (int y = 0; y < px.height; ++y)
                for (int x = 0; x < px.width; ++x)
                    file[54 + 1024 + size_t(px.height - 1 - y) * size_t(rowBytes) + size_t(x)] = px.At(x, y);
            out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
            // This failure does not end the test, so the teardown below still runs.
            ADD_FAILURE() << "the rendering differs from " << GoldenPath() << " (written to " << bmp << "):\n"
                          << got.str();
        }
    }
    display.DestroyScreen();
    display.FreeStaticsAndSprites();
}

} // namespace
