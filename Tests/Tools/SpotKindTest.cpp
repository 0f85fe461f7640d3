// SPDX-License-Identifier: GPL-3.0-or-later
// The spot, spot-group and cursor kinds: a rectangle spot covers exactly
// the pixels from left to right - 1, a picture spot exactly the drawing's
// opaque pixels once the engine reads it; groups and cursors as written;
// mistakes are named with their place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/CResMgr.h"
#include "Engine/Display/CSpot.h"
#include "Engine/Display/SpotFormat.h"
#include "Support/TempFolder.h"
#include "Tools/ContentCompiler.h"

namespace {

using testsupport::WriteText;

// Compiles small manifests with the content compiler and opens the module file it writes, then
// decodes the entries with the engine's own readers, so the two sides are checked against each
// other. Read fetches the raw bytes of one entry; for a missing entry it records a failure and
// returns an empty vector, so the calling test goes on. The last test feeds in manifests with one
// bad line each and looks for file and line in the error.
std::vector<uint8_t> Read(CResMgr& reader, ResTag tag, int32_t id)
{
    SResDirEntry* entry = reader.FindEntry(tag, id);
    EXPECT_NE(entry, nullptr) << id;
    if (!entry)
        return {};
    std::vector<uint8_t> bytes(entry->size);
    EXPECT_EQ(reader.ReadEntry(bytes.data(), entry), 1);
    return bytes;
}

TEST(SpotKind, SpotsCoverExactlyWhatTheLineOrTheDrawingSays)
{
    testsupport::TempFolder folder;
    // A 5 x 3 drawing whose left 2 x 2 block is opaque.
    WriteText(folder / "blob.svg",
              "<svg xmlns='http://www.w3.org/2000/svg' width='5' height='3'>"
              "<rect x='0' y='0' width='2' height='2' fill='#ff0000'/></svg>");
    // The compiler adds module * 1000 to the ids on the left: in module 3, 10 is looked up as 3010
    // and SP# 0 as 3000.
    WriteText(folder / "main.manifest",
              "module 3\n"
              "SPT 10 spot rect 100 50 110 60\n"
              "SPT 11 spot picture blob.svg at 200 300\n"
              "SP# 0 spots 10 11 3012\n"
              "CUR 20 cursor 110 5 6\n");
    content::CContentCompiler compiler;
    compiler.ReadManifest(folder / "main.manifest");
    compiler.WriteModules(folder / "out", "Zaravi");
    CResMgr reader;
    ASSERT_EQ(reader.Open((folder / "out" / "Zaravi3.res").string().c_str()), 1);

    const auto rect = Read(reader, restag::kSPT, 3010);
    CSpot a(3010);
    ASSERT_TRUE(a.LoadBytes(rect.data(), rect.size(), 0, 0));
    EXPECT_TRUE(a.HitTest({100, 50}));
    EXPECT_TRUE(a.HitTest({109, 59}));
    // Right and bottom are exclusive: 100 to 110 covers columns 100 to 109, and 50 to 60 covers
    // rows 50 to 59.
    EXPECT_FALSE(a.HitTest({110, 59}));
    EXPECT_FALSE(a.HitTest({109, 60}));

    const auto picture = Read(reader, restag::kSPT, 3011);
    CSpot b(3011);
    ASSERT_TRUE(b.LoadBytes(picture.data(), picture.size(), 0, 0));
    EXPECT_EQ(b.GetRect(), (SRect{200, 300, 205, 303}));
    // Walks the 5 x 3 rectangle and a ring one pixel wide around it. Columns 200 and 201 in rows
    // 300 and 301 must hit; the transparent rest of the drawing must not.
    for (int y = 299; y <= 303; ++y)
        for (int x = 199; x <= 205; ++x)
            EXPECT_EQ(b.HitTest({x, y}), x >= 200 && x < 202 && y >= 300 && y < 302) << x << "," << y;

    const auto group = Read(reader, restag::kSPG, 3000);
    // The members keep the numbers as written: 10 does not become 3010 here.
    EXPECT_EQ(ParseSpotGroup(group.data(), group.size()), (std::vector<int16_t>{10, 11, 3012}));
    const auto cursorBytes = Read(reader, restag::kCUR, 3020);
    SCursorResource cursor;
    ASSERT_TRUE(ParseCursorResource(cursorBytes.data(), cursorBytes.size(), cursor));
    EXPECT_EQ(cursor.spriteId, 110);
    EXPECT_EQ(cursor.hotX, 5);
    EXPECT_EQ(cursor.hotY, 6);
}

TEST(SpotKind, MistakesAreNamedWithTheirPlace)
{
    const char* lines[] = {
        "SPT 1 spot rect 10 10 10 20",     // no width
        "SPT 1 spot rect 10 10 20",        // a value short
        "SPT 1 spot circle 1 2 3 4",       // no such form
        "SPT 1 spot picture missing.svg at 0 0",
        "SP# 0 spots 12 x",
        "CUR 1 cursor 110 32 0",           // the hot spot lies outside 32 x 32
        "CUR 1 cursor 110 1",
    };
    for (const char* line : lines) {
        testsupport::TempFolder folder;
        WriteText(folder / "m.manifest", std::string("module 1\n") + line + "\n");
        content::CContentCompiler compiler;
        try {
            compiler.ReadManifest(folder / "m.manifest");
            // Reached when no exception came, so a mistake that is silently accepted fails the
            // test.
            ADD_FAILURE() << line << " was accepted";
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("m.manifest:2"), std::string::npos) << e.what();
        }
    }
}

} // namespace
