// SPDX-License-Identifier: GPL-3.0-or-later
// Ids read out of a module file that name a module the program never had
// (13 and 28): the lab's own cursors in Zaravi2.res, the fact book's in
// Zaravi5.res, a step of the lab's lamp script. The program asks for no
// module file and runs on: the pointer is the plain arrow, the step is left
// out, the alert names the damaged file (once a run), and the lab's board
// is kept through the book and back. An id naming a picture of the lab's
// on-demand file while that file is missing names the missing file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/SpotFormat.h"
#include "Foundation/DataWriter.h"
#include "Platform/Cursor.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Support/TempFolder.h"
#include "Visual/EAnimation.h"
#include "WholeProgram.h"

namespace fs = std::filesystem;

namespace {

struct SCursorCase {
    const char* name;
    int module; // whose file's 'CUR' resources are changed
    int16_t spriteId;
};

void PrintTo(const SCursorCase& c, std::ostream* os) { *os << c.name; }

std::string FileOf(int module) { return "Zaravi" + std::to_string(module) + ".res"; }

class DamagedIds : public wintest::WholeProgram {
protected:
    DamagedIds()
    {
        for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                fs::copy_file(item.path(), content / item.path().filename());
        engine.SetLocalResourceFolder(content.Path().string() + "/");
    }

    // Each resource `tag` of the module's file, from its byte `at`, given
    // the 16-bit `value` (only the one of `id` when id is not 0); the count
    // of those changed.
    int ChangeIds(int module, ResTag tag, size_t at, int16_t value, int16_t id = 0)
    {
        const fs::path file = content / FileOf(module);
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        EXPECT_GE(bytes.size(), resfile::kHeaderSize);
        int changed = 0;
        const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
        for (size_t entryAt = header.directoryOffset; entryAt + resfile::kEntrySize <= bytes.size();
             entryAt += resfile::kEntrySize) {
            const resfile::SEntry e = resfile::DecodeEntry(bytes.data() + entryAt);
            if (e.tag != tag || (id != 0 && e.id != id) || e.size < at + 2 || size_t{e.offset} + e.size > bytes.size())
                continue;
            littleendian::Put16(bytes.data() + e.offset + at, static_cast<uint16_t>(value));
            ++changed;
        }
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return changed;
    }
    // The sprite id of every 'CUR' resource of the module's file set to
    // `spriteId`; the count of those changed.
    int ChangeCursorSprites(int module, int16_t spriteId) { return ChangeIds(module, restag::kCUR, 0, spriteId); }

    // What the child does, carried out: a prompt for a module file would
    // end the run with an exception.
    void WithoutPrompt(const std::function<void()>& act)
    {
        bool ended = false;
        try {
            act();
        } catch (...) {
            ended = true;
        }
        ASSERT_FALSE(ended) << "the run ended at the prompt for a module file: "
                            << (shown.empty() ? std::string() : shown.back());
    }

    // The lab started, with a cell on its board.
    void StartWithACell()
    {
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] { engine.SafeInit(); }));
        ASSERT_TRUE(engine.IsInitComplete()) << engine.GetFailure();
        // The lab is entered at the first paint.
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] { engine.SafePaint(); }));
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        board = lab->GetBuilder()->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
        std::unique_ptr<CircuitPartSupply> supply(CreateSupply({partrec::code::kBTY, 1, 1}, 0));
        ASSERT_NE(supply, nullptr);
        ASSERT_FALSE(supply->GetAppearance().connectors.empty());
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        CircuitBinPart* cell = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                    board->HoleToPoint({6, 9}) - CPoint16(leg.x, leg.y), 0);
        ASSERT_TRUE(cell->PrepareDrop(board) && cell->SetOnBoard(1));
        board->SolveNow();
    }
    std::vector<uint8_t> BoardRecord()
    {
        std::unique_ptr<DataWriter> record;
        board->SaveState(record);
        return record ? std::vector<uint8_t>(record->Data(), record->Data() + record->Size()) : std::vector<uint8_t>{};
    }
    void OpenBook()
    {
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
            Click(lab->GetFactBookButton()->GetCenter());
            Ticks(3);
        }));
        ASSERT_EQ(engine.GetCurrentModule(), 5);
        ASSERT_NE(GetFactBookDirector(), nullptr);
    }
    void LeaveTheBook()
    {
        ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
            Click(GetFactBookDirector()->GetExitButton()->GetCenter());
            Ticks(200);
        }));
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        EXPECT_EQ(ElectricityModule::GetInstance(), lab);
    }

    // The alert said the damaged file is damaged, naming it, and named
    // neither module without a file.
    void ExpectTheDamagedFileNamed(int module)
    {
        ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown.front());
        EXPECT_NE(shown.front().find(FileOf(module) + " in the folder " + content.Path().string() + " is damaged"),
                  std::string::npos)
            << shown.front();
        for (const char* never : {"Zaravi13.res", "Zaravi28.res"})
            EXPECT_EQ(shown.front().find(never), std::string::npos) << shown.front();
    }
    void ExpectThePlainArrow()
    {
        EXPECT_EQ(platform::CurrentColorCursor(), nullptr);
        EXPECT_EQ(platform::CurrentSystemCursor(), platform::SystemCursor::Arrow);
    }

    testsupport::TempFolder content;
    ElectricityModule* lab = nullptr;
    CircuitBoard* board = nullptr;
};

class DamagedCursorIds : public DamagedIds, public ::testing::WithParamInterface<SCursorCase> {};

TEST_P(DamagedCursorIds, TheProgramRunsOnAndNamesTheDamagedFile)
{
    const SCursorCase& c = GetParam();
    ASSERT_GT(ChangeCursorSprites(c.module, c.spriteId), 0);
    ASSERT_NO_FATAL_FAILURE(StartWithACell());
    if (c.module == 2) {
        ExpectTheDamagedFileNamed(2);
        ExpectThePlainArrow();
    } else {
        EXPECT_TRUE(shown.empty()) << shown.front();
        EXPECT_NE(platform::CurrentColorCursor(), nullptr);
    }
    shown.clear();
    const std::vector<uint8_t> recordBefore = BoardRecord();
    ASSERT_FALSE(recordBefore.empty());

    // Facts: the book opens; its own pointers are the damaged ones there.
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    if (c.module == 5) {
        ExpectTheDamagedFileNamed(5);
        ExpectThePlainArrow();
    } else {
        EXPECT_TRUE(shown.empty()) << shown.front();
    }
    shown.clear();
    ASSERT_NO_FATAL_FAILURE(LeaveTheBook());
    EXPECT_EQ(lab->GetBuilder()->GetCurrentBoardOrNull(), board);
    EXPECT_EQ(BoardRecord(), recordBefore);

    // Once a run: the book again, and back, say nothing more.
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_NO_FATAL_FAILURE(LeaveTheBook());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(BoardRecord(), recordBefore);
}

INSTANTIATE_TEST_SUITE_P(Ids, DamagedCursorIds,
                         ::testing::Values(SCursorCase{"BookCursorsNameModule13", 5, 13000},
                                           SCursorCase{"BookCursorsNameModule28", 5, 28000},
                                           SCursorCase{"LabCursorsNameModule13", 2, 13000},
                                           SCursorCase{"LabCursorsNameModule28", 2, 28000}),
                         [](const ::testing::TestParamInfo<SCursorCase>& info) { return std::string(info.param.name); });

// The lab's lamp script (ANI 300 of Zaravi2.res) with its first step, the
// lit picture, changed to a picture of a module without a file, played in
// the running lab both ways the program plays scripts (the engine's script
// call and a picture item's): no prompt, the damaged file named once, the
// step left out (the lamp stays dark, its script running on for ever
// without it), and the lab goes on: the book opens and gives the lab back
// without another word.
TEST_F(DamagedIds, AScriptStepNamingAPictureTheProgramLacksIsLeftOut)
{
    // A step is an int16 opcode and an int32 argument: the first step's
    // picture is at byte 2.
    ASSERT_EQ(ChangeIds(2, restag::kANI, 2, 13301, 2300), 1);
    ASSERT_NO_FATAL_FAILURE(StartWithACell());
    ASSERT_TRUE(shown.empty()) << shown.front();
    CCorAnim* lamp = nullptr;
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
        lamp = NewAnim(300, 300, 300);
        AnimAddScript(lamp, 300);
    }));
    ASSERT_NE(lamp, nullptr);
    ASSERT_NO_FATAL_FAILURE(ExpectTheDamagedFileNamed(2));
    shown.clear();
    auto item = std::make_unique<EAnimation>(nullptr, CPoint16(100, 300), 5, 300, 0, 1);
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] { item->PlayScript(300); }));
    EXPECT_TRUE(shown.empty()) << shown.front();
    std::set<int16_t> lampPictures, itemPictures;
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] {
        for (int i = 0; i < 70; ++i) {
            Ticks(1);
            lampPictures.insert(GetAnimSprite(lamp));
            itemPictures.insert(GetAnimSprite(item->GetAnim()));
        }
    }));
    EXPECT_EQ(lampPictures, std::set<int16_t>{300});
    EXPECT_EQ(itemPictures, std::set<int16_t>{300});
    EXPECT_EQ(GetAnimStatus(lamp), CCorAnim::kNeverFinishes);
    EXPECT_TRUE(shown.empty()) << shown.front();
    DeleteAnim(lamp);
    item.reset();

    const std::vector<uint8_t> recordBefore = BoardRecord();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_NO_FATAL_FAILURE(LeaveTheBook());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(BoardRecord(), recordBefore);
}

// The lab's cursors name a picture of the lab's on-demand file (8924, the
// edit palette's), and Zaravi8.res is missing: the alert that says what is
// left out names Zaravi8.res missing from its folder, never Zaravi2.res
// damaged; the lab's own need of the file then brings up its prompt, OK
// finds the file once the child has put it back, and the lab runs on,
// saying nothing more through the book and back.
TEST_F(DamagedIds, AMissingOnDemandFileIsNamedRatherThanTheFileThatNamesIt)
{
    ASSERT_GT(ChangeCursorSprites(2, 8924), 0);
    fs::rename(content / "Zaravi8.res", content / "aside.res");
    std::vector<platform::MessageRequest> boxes;
    platform::SetMessageBoxHandler([&](const platform::MessageRequest& r) {
        boxes.push_back(r);
        if (r.buttons != platform::MessageButtons::Ok && fs::exists(content / "aside.res"))
            fs::rename(content / "aside.res", content / "Zaravi8.res");
        return platform::MessageAnswer::Ok;
    });
    ASSERT_NO_FATAL_FAILURE(StartWithACell());
    ASSERT_EQ(boxes.size(), 2u);
    const std::string folder = content.Path().string();
    EXPECT_EQ(boxes[0].text, "The lab's file Zaravi8.res is missing from the folder " + folder +
                                 ": some of its pictures or sounds are left out.\nReinstalling the lab puts it back.");
    EXPECT_EQ(boxes[0].buttons, platform::MessageButtons::Ok);
    EXPECT_NE(boxes[0].errorLine.find("Zaravi8.res is missing from the folder " + folder), std::string::npos)
        << boxes[0].errorLine;
    EXPECT_EQ(boxes[1].text.rfind("The lab's file Zaravi8.res is missing from the folder " + folder + ".\n", 0), 0u)
        << boxes[1].text;
    for (const platform::MessageRequest& r : boxes)
        EXPECT_EQ(r.text.find("Zaravi2.res"), std::string::npos) << r.text;
    EXPECT_EQ(engine.GetFailure(), "");
    boxes.clear();
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_NO_FATAL_FAILURE(LeaveTheBook());
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

} // namespace
