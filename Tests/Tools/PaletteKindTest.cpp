// SPDX-License-Identifier: GPL-3.0-or-later
// The palette kind: colour lists in, PAL resources out, stored so that the
// engine's gamma for the palette's id gives back the listed colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Core/CResMgr.h"
#include "Engine/Display/PaletteFormat.h"
#include "Platform/PaletteDevice.h"
#include "Support/TempFolder.h"
#include "Tools/ContentCompiler.h"
#include "Tools/PaletteKind.h"

namespace {

using testsupport::WriteText;

// The colour an entry shows once the engine has loaded the resource.
palformat::SRgb Shown(const std::vector<uint8_t>& pal, int index, int32_t id)
{
    palformat::SPalColors colors;
    EXPECT_TRUE(palformat::Decode(pal.data(), pal.size(), colors));
    const double g = palformat::ProgramGamma(id);
    // An index at or past the decoded count yields a default SRgb instead of a read outside the
    // stored entries.
    const palformat::SRgb c = index < colors.count ? colors.colors[static_cast<size_t>(index)] : palformat::SRgb{};
    return {palformat::GammaCorrect(c.red, g), palformat::GammaCorrect(c.green, g), palformat::GammaCorrect(c.blue, g)};
}

TEST(PaletteKind, ListedColoursComeBackThroughEachPalettesGamma)
{
    // The text mixes what the parser has to tolerate: a comment line, a blank line, a comment
    // after the values, tabs as separators and a trailing carriage return. The four colours still
    // have to land on entries 10 to 13.
    std::vector<std::string> lines = {"# a test palette", "", "10 0 0 0   # black", "11 255 255 255",
                                      "12 128 64 200", "\t13\t1 2 3\r"};
    for (int32_t id : {0, 1000, 2000, 5000}) {
        const std::vector<uint8_t> pal = content::CompilePalette(lines, id, "test.txt");
        // The size doesn't follow the four listed lines: 2 bytes of head plus 3 for each of 246
        // entries make 740 bytes, so unlisted entries are stored as well.
        EXPECT_EQ(pal.size(), 2u + 3u * 246u);
        const palformat::SRgb want[] = {{0, 0, 0}, {255, 255, 255}, {128, 64, 200}, {1, 2, 3}};
        // forward[v] is the value shown for a stored byte v, so the test can search the possible
        // results without repeating the compiler's own inverse step.
        const auto forward = palformat::GammaTable(palformat::ProgramGamma(id));
        for (int i = 0; i < 4; ++i) {
            const palformat::SRgb got = Shown(pal, 10 + i, id);
            // Each channel as near as the correction can come.
            for (auto [g, w] : {std::pair{got.red, want[i].red}, {got.green, want[i].green}, {got.blue, want[i].blue}}) {
                // Gamma on 8-bit values skips some results, so an exact match can't be demanded.
                // The 256 stored bytes are tried in turn and the smallest distance to the wanted
                // value becomes the standard; 256 works as a start because two bytes differ by at
                // most 255.
                int best = 256;
                for (int v = 0; v < 256; ++v)
                    best = std::min(best, std::abs(forward[static_cast<size_t>(v)] - w));
                EXPECT_EQ(std::abs(g - w), best) << "id " << id << " entry " << 10 + i;
            }
        }
        EXPECT_EQ(Shown(pal, 10, id), (palformat::SRgb{0, 0, 0}));
        EXPECT_EQ(Shown(pal, 11, id), (palformat::SRgb{255, 255, 255}));
        EXPECT_EQ(Shown(pal, 200, id), (palformat::SRgb{0, 0, 0})); // unlisted
    }
}

TEST(PaletteKind, MistakesNameTheFileAndLine)
{
    // Entries run from 0 to 245, so 246 is one past the end, while 9 is refused although the table
    // has it. The repeated entry 10 is blamed on its second line, and the comment between them
    // counts, giving p.txt:3.
    struct {
        std::vector<std::string> lines;
        const char* where;
    } cases[] = {
        {{"9 0 0 0"}, "p.txt:1"},
        {{"", "246 0 0 0"}, "p.txt:2"},
        {{"10 0 0"}, "p.txt:1"},
        {{"10 0 0 0 0"}, "p.txt:1"},
        {{"10 256 0 0"}, "p.txt:1"},
        {{"10 -1 0 0"}, "p.txt:1"},
        {{"ten 0 0 0"}, "p.txt:1"},
        {{"10 0x10 0 0"}, "p.txt:1"},
        {{"10 1 2 3", "# again", "10 4 5 6"}, "p.txt:3"},
    };
    for (const auto& c : cases) {
        try {
            content::CompilePalette(c.lines, 0, "p.txt");
            ADD_FAILURE() << "accepted " << c.lines.back();
        } catch (const content::ContentError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.where, 0), 0u) << e.what();
        }
    }
}

TEST(PaletteKind, ManifestLinesBuildPaletteResourcesOfTheirModule)
{
    testsupport::TempFolder folder;
    WriteText(folder / "p.txt", "10 10 20 30\n");
    // Module 2 with local id 0 gives resource id 2 x 1000 + 0 = 2000, the id looked up below and
    // the one that picks the gamma.
    WriteText(folder / "main.manifest", "module 2\nPAL 0 palette p.txt\n");
    content::CContentCompiler compiler;
    compiler.ReadManifest(folder / "main.manifest");
    compiler.WriteModules(folder / "out", "Zaravi");
    CResMgr reader;
    ASSERT_EQ(reader.Open((folder / "out" / "Zaravi2.res").string().c_str()), 1);
    SResDirEntry* entry = reader.FindEntry(MakeResTag("PAL"), 2000);
    ASSERT_NE(entry, nullptr);
    std::vector<uint8_t> pal(entry->size);
    ASSERT_EQ(reader.ReadEntry(pal.data(), entry), 1);
    // Module 2's palette is stored for gamma 1.4.
    EXPECT_EQ(pal, content::CompilePalette({"10 10 20 30"}, 2000, "p.txt"));

    WriteText(folder / "bad.manifest", "module 1\nPAL 0 palette missing.txt\n");
    // A fresh compiler keeps module 2 out of this attempt. The missing source must be reported
    // while the manifest is read, before WriteModules.
    content::CContentCompiler failing;
    EXPECT_THROW(failing.ReadManifest(folder / "bad.manifest"), content::ContentError);
}

// What the build ships: a palette for modules 0, 1, 2 and 5, each with a
// pure black among the program's entries once loaded.
TEST(PaletteKind, ShippedPalettesHaveAPureBlack)
{
    for (int module : {0, 1, 2, 5}) {
        CResMgr reader;
        const std::string file = std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res";
        ASSERT_EQ(reader.Open(file.c_str()), 1) << file;
        SResDirEntry* entry = reader.FindEntry(MakeResTag("PAL"), module * 1000);
        ASSERT_NE(entry, nullptr) << module;
        std::vector<uint8_t> pal(entry->size);
        ASSERT_EQ(reader.ReadEntry(pal.data(), entry), 1);
        palformat::SPalColors colors;
        ASSERT_TRUE(palformat::Decode(pal.data(), pal.size(), colors));
        EXPECT_GE(colors.count, platform::kLastProgramEntry);
        bool black = false;
        // The count bounds the loop too, so a shorter palette ends the search early. Black is
        // judged after the gamma.
        for (int i = platform::kFirstProgramEntry; i <= platform::kLastProgramEntry && i < colors.count; ++i)
            black = black || Shown(pal, i, module * 1000) == palformat::SRgb{0, 0, 0};
        EXPECT_TRUE(black) << module;
    }
}

} // namespace
