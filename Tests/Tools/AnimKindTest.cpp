// SPDX-License-Identifier: GPL-3.0-or-later
// The animation kinds: a script's text assembled into 'ANI' and read back
// by the engine as the instructions written; jumps from labels; errors
// that name their line; cue tracks in the one 'CUE' layout; preload lists;
// and the lab's shipped scripts.
#include "Engine/Core/CResMgr.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CCorAnim.h"
#include "Tools/AnimKind.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using animres::SRecord;

// Checks that scripts, cue tracks and preload lists become the bytes the engine parses, and that
// wrong text is refused. The content functions turn text into records, the animres functions turn
// records into bytes and back, and CCorAnim loads the bytes as the engine does. Expected values
// are written out as numbers, so a change of layout shows up even when writer and reader change
// together. The last test reads the shipped resource file instead of text made here.
TEST(AnimKind, AScriptAssemblesToRecordsTheEngineReadsBack)
{
    const std::string text = R"(# every instruction by name
start:
sprite 10
move -3 4
wait 6
play -5          # reversed
queue 5
stop 0
moveto 100 40
waitsound 0
waitcue 7
signal 7
whilesound start
callback 3
yield
restartclock
branch 30 end
offsetsprite -1
swapsprite 11
nop
loop 3 start
end:
loop forever start
restart
)";
    const std::vector<SRecord> records = content::AssembleScript(text, "t.ani");
    // A jump is the target's index less the jump's own index less 1. The branch is record 14 and
    // the label end marks record 19, so it holds 19 - 14 - 1 = 4.
    CAnimInstr move(2, int16_t{-3}, int16_t{4}), moveTo(8, int16_t{100}, int16_t{40}),
        branch(19, int16_t{30}, int16_t{19 - 14 - 1});
    // Labels take no record; they name the index of the next instruction. With start at 0,
    // whilesound at 10 jumps by -11, and the loops at 18 and 19 jump by -19 and -20.
    const std::vector<SRecord> expected = {
        {1, 10}, {2, move.GetArgument()}, {3, 6}, {4, -5}, {5, 5}, {6, 0}, {8, moveTo.GetArgument()},
        {11, 0}, {13, 7}, {14, 7}, {15, 0 - 10 - 1}, {16, 3}, {17, 0}, {18, 0},
        {19, branch.GetArgument()}, {20, -1}, {21, 11}, {0, 0}, {12, CAnimInstr::MakeLoop(3, -19)},
        {12, CAnimInstr::MakeLoop(CAnimInstr::kForever, -20)}, {7, 0}};
    EXPECT_EQ(records, expected);

    // Through the resource bytes into an animation, and read back in
    // module terms.
    const std::vector<uint8_t> ani = animres::EncodeRecords(records);
    // The bytes are one record longer than the script, 22 for these 21. The instruction count
    // below shows that the extra one is not taken as an instruction.
    EXPECT_EQ(ani.size(), (records.size() + 1) * animres::kRecordSize);
    CCorAnim anim;
    anim.AddInstructions(ani.data(), ani.size(), true);
    ASSERT_EQ(anim.GetInstructionCount(), static_cast<int32_t>(records.size()));
    for (int32_t i = 0; i < anim.GetInstructionCount(); ++i) {
        // Works on a copy, so that undoing the resolved form leaves the animation's own
        // instruction as it was.
        CAnimInstr back = *anim.GetInstruction(i);
        back.Unresolve();
        EXPECT_EQ(back.GetOpcode(), records[static_cast<size_t>(i)].opcode) << i;
        EXPECT_EQ(back.GetArgument(), records[static_cast<size_t>(i)].argument) << i;
    }
    // The loop's fields: count 3 initial and remaining, jump -19.
    const uint32_t loop = static_cast<uint32_t>(records[18].argument);
    // The low 12 bits and the next 12 both hold 3, and the top byte holds -19 as 0xED, so the
    // whole argument is 0xED003003.
    EXPECT_EQ(loop & 0xFFF, 3u);
    EXPECT_EQ((loop >> 12) & 0xFFF, 3u);
    EXPECT_EQ(static_cast<int8_t>(loop >> 24), -19);
}

TEST(AnimKind, MistakesAreRefusedWithTheirLine)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"sprite 1\nfly 3\n", "t.ani:2: unknown instruction 'fly'"},
        {"call 1\n", "t.ani:1: a script cannot call"},
        {"wait\n", "t.ani:1: 'wait' takes 1 argument"},
        {"move 1\n", "t.ani:1: 'move' takes 2 arguments"},
        {"wait 70000\n", "t.ani:1: 70000 is out of range"},
        {"wait x\n", "t.ani:1: 'x' is not a number"},
        {"loop 3 nowhere\n", "t.ani:1: no label 'nowhere'"},
        {"a:\na:\n", "t.ani:2: label 'a' given twice"},
        {"loop 0 a\na:\n", "t.ani:1: 0 is out of range"},
        {"a:\nloop 4095 a\n", "t.ani:2: 4095 is out of range"}, // the field's "for ever"
    };
    for (const auto& c : cases) {
        try {
            content::AssembleScript(c.text, "t.ani");
            // Reached only when nothing was thrown; it fails this case and lets the next ones run.
            ADD_FAILURE() << c.text;
        } catch (const content::ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    // A loop that reaches back further than its byte can hold.
    std::string far = "top:\n";
    // The loop becomes record 130, so its jump would be 0 - 130 - 1 = -131, below the -128 that a
    // signed byte can hold.
    for (int i = 0; i < 130; ++i)
        far += "yield\n";
    far += "loop 2 top\n";
    EXPECT_THROW(content::AssembleScript(far, "t.ani"), content::ContentError);
}

TEST(AnimKind, LoopCountsReachTheWholeField)
{
    // 2047 is the last count with the top bit of the 12-bit field clear and 2048 the first with it
    // set, so a field treated as signed would fail here. 4094 is the greatest count, one below the
    // value for ever.
    for (const int times : {2047, 2048, 4094}) {
        const std::vector<SRecord> records =
            content::AssembleScript("a:\nyield\nloop " + std::to_string(times) + " a\n", "t.ani");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[1].argument, CAnimInstr::MakeLoop(times, -2)) << times;
    }
}

TEST(AnimKind, CueTracksAndPreloadListsInTheirLayouts)
{
    const auto cues = content::ParseCueSource("0 20\n# the mouth opens\n150 21\n900 20\n", "t.cue");
    ASSERT_EQ(cues.size(), 3u);
    const std::vector<uint8_t> bytes = animres::EncodeCues(cues);
    // A 2-byte count and 12 bytes for each cue, 38 in all. The second cue therefore starts at byte
    // 14, with its kind at 18 and its last value at 22.
    ASSERT_EQ(bytes.size(), 2u + 3 * 12);
    EXPECT_EQ(bytes[0], 3);
    // Records start right after the count; kind 1 after each time.
    EXPECT_EQ(bytes[2 + 12], 150);
    EXPECT_EQ(bytes[2 + 12 + 4], 1);
    EXPECT_EQ(bytes[2 + 12 + 8], 21);
    EXPECT_EQ(animres::ParseCues(bytes.data(), bytes.size()), cues);
    // A count past the data is held to what it holds.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
    // The 33 bytes left hold the count, two whole records and 7 bytes of the third, which is
    // dropped.
    EXPECT_EQ(animres::ParseCues(cut.data(), cut.size()).size(), 2u);
    EXPECT_EQ(animres::CueTicks(150), 9);
    EXPECT_EQ(animres::CueTicks(-20), -1);
    // Times may not run backwards: 50 after 100 is refused.
    EXPECT_THROW(content::ParseCueSource("100 1\n50 2\n", "t.cue"), content::ContentError);

    const std::vector<animres::SPreload> preload = {{10, 0}, {0, 5}};
    const std::vector<uint8_t> an = animres::EncodePreload(preload);
    EXPECT_EQ(an.size(), 8u + 2 * 14);
    EXPECT_EQ(animres::ParsePreload(an.data(), an.size()), preload);
    // 25 bytes are the 8-byte head, one whole entry of 14 and 3 bytes of the next, which is
    // dropped. With 7 bytes even the head is cut, and the list is empty.
    EXPECT_EQ(animres::ParsePreload(an.data(), 8 + 14 + 3).size(), 1u);
    EXPECT_TRUE(animres::ParsePreload(an.data(), 7).empty());
}

TEST(AnimKind, TheLabsScriptsAreInTheDataFolder)
{
    CResMgr mgr;
    const std::string file = std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi2.res";
    ASSERT_EQ(mgr.Open(file.c_str()), 1);
    for (int id : {2300, 2310}) {
        SResDirEntry* entry = mgr.FindEntry(restag::kANI, static_cast<int16_t>(id));
        ASSERT_NE(entry, nullptr) << id;
        std::vector<uint8_t> bytes(entry->size);
        ASSERT_EQ(mgr.ReadEntry(bytes.data(), entry), 1);
        const auto records = animres::ParseRecords(bytes.data(), bytes.size());
        ASSERT_FALSE(records.empty());
        // Every picture they show is in the file.
        for (const SRecord& r : records) {
            if (r.opcode == CAnimInstr::kSetSprite) {
                // A script stores the picture's number within its module; adding 2000 gives the
                // number in the file.
                EXPECT_NE(mgr.FindEntry(restag::kSPR, static_cast<int16_t>(2000 + r.argument)), nullptr) << r.argument;
            }
        }
    }
    EXPECT_NE(mgr.FindEntry(restag::kAN_, 2300), nullptr);
}

} // namespace
