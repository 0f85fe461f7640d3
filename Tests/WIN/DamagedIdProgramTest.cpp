// SPDX-License-Identifier: GPL-3.0-or-later
// Ids read out of a module file that name a module the program never had
// (13 and 28): the lab's own cursors in Zaravi2.res, the fact book's in
// Zaravi5.res, a step of the lab's lamp script. The program asks for no
// module file and runs on: the pointer is the plain arrow, the step is left
// out, the alert names the damaged file (once a run), and the lab's board
// is kept through the book and back. An id naming a picture of the lab's
// on-demand file while that file is missing names the missing file. The
// lab's part pictures named by ids of modules without a file, or by no
// picture of the part: a part without its pictures is left out of the bin,
// the damaged file is named once, and a lab or idea with such a part names
// it again and leaves the board as it was.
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
#include <utility>
#include <vector>

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/SpotFormat.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Cursor.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Ruvuzivi/Workbench/TourButton.h"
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

    // The module's file, its directory read, changed by `change` (given
    // the file's bytes and each whole entry with the place of its 16 bytes)
    // and written back.
    void ChangeModuleFile(int module,
                          const std::function<void(std::vector<uint8_t>&, const std::vector<resfile::SEntry>&,
                                                   const std::vector<size_t>&)>& change)
    {
        const fs::path file = content / FileOf(module);
        std::vector<uint8_t> bytes;
        {
            std::ifstream in(file, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        ASSERT_GE(bytes.size(), resfile::kHeaderSize);
        std::vector<resfile::SEntry> entries;
        std::vector<size_t> places;
        const resfile::SHeader header = resfile::DecodeHeader(bytes.data());
        for (size_t at = header.directoryOffset; at + resfile::kEntrySize <= bytes.size(); at += resfile::kEntrySize) {
            const resfile::SEntry e = resfile::DecodeEntry(bytes.data() + at);
            if (size_t{e.offset} + e.size <= bytes.size()) {
                entries.push_back(e);
                places.push_back(at);
            }
        }
        change(bytes, entries, places);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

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

    // The lab started.
    void StartTheLab()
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
    }
    // A part of the kind on the board, its first leg in the hole.
    void PutOnTheBoard(const SCircuitPartSignature& kind, CircuitBoardPosition hole, int16_t angle = 0)
    {
        std::unique_ptr<CircuitPartSupply> supply(CreateSupply({kind.mCode, kind.mVariant, 1}, 0));
        ASSERT_NE(supply, nullptr);
        ASSERT_FALSE(supply->GetAppearance().connectors.empty());
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        const partrec::SPartAppearance& look = supply->GetAppearance();
        CircuitBinPart* part = supply->CreatePartAt(
            board->GetLayer(kBoardLayerParts),
            board->HoleToPoint(hole) - partrec::TurnPoint(CPoint16(leg.x, leg.y), 0, angle, look.width, look.height),
            angle);
        ASSERT_TRUE(part->PrepareDrop(board) && part->SetOnBoard(1));
        board->SolveNow();
    }
    // The lab started, with a cell on its board.
    void StartWithACell()
    {
        ASSERT_NO_FATAL_FAILURE(StartTheLab());
        ASSERT_NO_FATAL_FAILURE(PutOnTheBoard({partrec::code::kBTY, 1}, {6, 9}));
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

    // The alert said the damaged file is damaged, naming it, and named no
    // other module's file (the modules without a file among them).
    void ExpectTheDamagedFileNamed(int module)
    {
        ASSERT_EQ(shown.size(), 1u) << (shown.empty() ? "" : shown.front());
        EXPECT_NE(shown.front().find(FileOf(module) + " in the folder " + content.Path().string() + " is damaged"),
                  std::string::npos)
            << shown.front();
        ExpectNoOtherFileNamed(shown.front(), module);
    }
    static void ExpectNoOtherFileNamed(const std::string& text, int module)
    {
        for (int other = 0; other < 100; ++other) {
            if (other == module)
                continue;
            EXPECT_EQ(text.find(FileOf(other)), std::string::npos) << text;
        }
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

// Part pictures: the image id of the appearances ('CGO') of the lab's file
// set to ids of modules without a file (13, 28, 31, 7, 32), to -1, and to
// 0, which is the lab's own background, no strip of a part. Every part's,
// or the two of the first idea; or, in the two kinds' definitions, the
// appearance id (0 names none).
// Or the appearance id of the first idea's parts' definitions set so.
enum class EDamaged { EveryPart, TheFirstIdeasParts, TheFirstIdeasDefinitions };

struct SPictureCase {
    const char* name;
    EDamaged damaged;
    int16_t imageId;
};

void PrintTo(const SPictureCase& c, std::ostream* os) { *os << c.name; }

// The full id of a module 2 resource named by a local id.
int32_t LabId(int16_t id) { return id < 1000 && id >= 0 ? 2000 + id : id; }

class DamagedPartPictures : public DamagedIds, public ::testing::WithParamInterface<SPictureCase> {
protected:
    // What the first idea puts on its board: a 4.5 V battery and a bulb.
    static std::vector<SCircuitPartSignature> FirstIdeasParts()
    {
        return {{partrec::code::kBTY, 2}, {partrec::code::kLIT, 1}};
    }

    // The image id of the appearances set to `imageId`: every one, or those
    // of the first idea's parts; or the appearance id of those parts'
    // definitions. Keeps the lab's parts bin list, which appearance each
    // kind has and which kinds are damaged.
    void DamagePictures(EDamaged damaged, int16_t imageId)
    {
        ChangeModuleFile(2, [&](std::vector<uint8_t>& bytes, const std::vector<resfile::SEntry>& entries,
                                const std::vector<size_t>&) {
            auto find = [&](ResTag tag, int32_t id) -> const resfile::SEntry* {
                for (const resfile::SEntry& e : entries)
                    if (e.tag == tag && e.id == id)
                        return &e;
                return nullptr;
            };
            const resfile::SEntry* list = find(partrec::kInventoryTag, 2100);
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(partrec::ParseInventory(bytes.data() + list->offset, list->size, bin),
                      partrec::RecordError::None);
            auto appearanceOf = [&](const SCircuitPartSignature& kind) {
                const resfile::SEntry* definition = find(partrec::PartCodeTag(kind.mCode), LabId(kind.mVariant));
                EXPECT_NE(definition, nullptr) << kind.mVariant;
                partrec::SDescriptionHead head;
                if (!definition || partrec::ParseDescriptionHead(bytes.data() + definition->offset, definition->size,
                                                                 head) != partrec::RecordError::None)
                    return int32_t{-1};
                return LabId(head.appearanceId);
            };
            for (const partrec::SInventoryEntry& entry : bin)
                if (entry.code != partrec::code::kFLT)
                    appearances.emplace_back(SCircuitPartSignature{entry.code, entry.variant},
                                             appearanceOf({entry.code, entry.variant}));
            std::set<int32_t> chosen;
            for (const SCircuitPartSignature& kind : FirstIdeasParts()) {
                chosen.insert(appearanceOf(kind));
                if (damaged != EDamaged::TheFirstIdeasDefinitions)
                    continue;
                const resfile::SEntry* definition = find(partrec::PartCodeTag(kind.mCode), LabId(kind.mVariant));
                ASSERT_NE(definition, nullptr);
                littleendian::Put16(bytes.data() + definition->offset + 4, static_cast<uint16_t>(imageId));
                damagedKinds.insert({kind.mCode, kind.mVariant});
            }
            if (damaged == EDamaged::TheFirstIdeasDefinitions)
                return;
            for (const auto& [kind, appearance] : appearances)
                if (damaged == EDamaged::EveryPart || chosen.count(appearance) != 0)
                    damagedKinds.insert({kind.mCode, kind.mVariant});
            for (const resfile::SEntry& e : entries)
                if (e.tag == partrec::kAppearanceTag &&
                    (damaged == EDamaged::EveryPart || chosen.count(e.id) != 0)) {
                    ASSERT_GE(e.size, partrec::kAppearanceHeaderSize);
                    littleendian::Put16(bytes.data() + e.offset + partrec::kAppearanceNameSize + 2,
                                        static_cast<uint16_t>(imageId));
                    damagedAppearances.insert(e.id);
                }
        });
    }

    CircuitPartSupply* InTheBin(const SCircuitPartSignature& kind)
    {
        return lab->GetBuilder()->GetInventory()->FindSupply(kind, 0);
    }

    std::vector<partrec::SInventoryEntry> bin;
    std::vector<std::pair<SCircuitPartSignature, int32_t>> appearances;
    std::set<int32_t> damagedAppearances;
    std::set<std::pair<int32_t, int16_t>> damagedKinds;
};

TEST_P(DamagedPartPictures, TheLabRunsOnWithoutThePartsAndNamesTheDamagedFile)
{
    const SPictureCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(DamagePictures(c.damaged, c.imageId));
    ASSERT_EQ(damagedAppearances.size(), c.damaged == EDamaged::EveryPart            ? 48u
                                         : c.damaged == EDamaged::TheFirstIdeasParts ? 2u
                                                                                     : 0u);
    ASSERT_FALSE(damagedKinds.empty());
    ASSERT_NO_FATAL_FAILURE(StartTheLab());
    ExpectTheDamagedFileNamed(2);
    shown.clear();

    // The bin holds every part whose pictures are there, and no other.
    int inTheBin = 0;
    for (const auto& [kind, appearance] : appearances) {
        const bool damaged = damagedKinds.count({kind.mCode, kind.mVariant}) != 0;
        EXPECT_EQ(InTheBin(kind) != nullptr, !damaged)
            << ResTagText(partrec::PartCodeTag(kind.mCode)) << " " << kind.mVariant << " CGO " << appearance;
        inTheBin += damaged ? 0 : 1;
    }
    if (c.damaged == EDamaged::EveryPart) {
        EXPECT_EQ(inTheBin, 0);
    } else {
        EXPECT_GT(inTheBin, 20);
        // An undamaged part works as ever.
        ASSERT_NO_FATAL_FAILURE(PutOnTheBoard({partrec::code::kBTY, 1}, {6, 9}));
    }
    const std::vector<uint8_t> recordBefore = BoardRecord();
    ASSERT_FALSE(recordBefore.empty());

    // The first idea has the damaged parts: it is refused, naming the
    // module's file, not the idea, and the board stays as it was.
    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] { Click(lab->GetIdeasButton()->GetCenter()); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown.front().find("Error: -20."), std::string::npos) << shown.front();
    EXPECT_NE(shown.front().find(FileOf(2) + " in the folder " + content.Path().string() + ", which is damaged"),
              std::string::npos)
        << shown.front();
    ExpectNoOtherFileNamed(shown.front(), 2);
    EXPECT_EQ(lab->GetBuilder()->GetCurrentBoardOrNull(), board);
    EXPECT_EQ(BoardRecord(), recordBefore);
    shown.clear();

    // The book and back: the board is kept, and nothing more is said.
    ASSERT_NO_FATAL_FAILURE(OpenBook());
    ASSERT_NO_FATAL_FAILURE(LeaveTheBook());
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(BoardRecord(), recordBefore);

    // With the bin empty the tour's hand has nothing to take: the tour says
    // so in words and puts the board back.
    if (c.damaged == EDamaged::EveryPart) {
        Click(lab->GetTourButton()->GetCenter());
        Ticks(5);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown.front(), "The tour cannot go on: something it needs is missing from the lab.");
        EXPECT_EQ(BoardRecord(), recordBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ids, DamagedPartPictures,
    ::testing::Values(SPictureCase{"EveryPartModule13", EDamaged::EveryPart, 13000},
                      SPictureCase{"EveryPartModule28", EDamaged::EveryPart, 28000},
                      SPictureCase{"EveryPartModule31", EDamaged::EveryPart, 31000},
                      SPictureCase{"EveryPartModule7", EDamaged::EveryPart, 7000},
                      SPictureCase{"EveryPartModule32", EDamaged::EveryPart, 32767},
                      SPictureCase{"EveryPartMinus1", EDamaged::EveryPart, -1},
                      SPictureCase{"EveryPartTheLabsBackground", EDamaged::EveryPart, 0},
                      SPictureCase{"TheIdeasPartsModule13", EDamaged::TheFirstIdeasParts, 13000},
                      SPictureCase{"TheIdeasPartsModule28", EDamaged::TheFirstIdeasParts, 28000},
                      SPictureCase{"TheIdeasPartsModule31", EDamaged::TheFirstIdeasParts, 31000},
                      SPictureCase{"TheIdeasPartsModule7", EDamaged::TheFirstIdeasParts, 7000},
                      SPictureCase{"TheIdeasPartsModule32", EDamaged::TheFirstIdeasParts, 32767},
                      SPictureCase{"TheIdeasPartsMinus1", EDamaged::TheFirstIdeasParts, -1},
                      SPictureCase{"TheIdeasPartsTheLabsBackground", EDamaged::TheFirstIdeasParts, 0},
                      SPictureCase{"TheIdeasDefinitionsModule13", EDamaged::TheFirstIdeasDefinitions, 13000},
                      SPictureCase{"TheIdeasDefinitionsModule28", EDamaged::TheFirstIdeasDefinitions, 28000},
                      SPictureCase{"TheIdeasDefinitionsMinus1", EDamaged::TheFirstIdeasDefinitions, -1},
                      SPictureCase{"TheIdeasDefinitionsNone", EDamaged::TheFirstIdeasDefinitions, 0}),
    [](const ::testing::TestParamInfo<SPictureCase>& info) { return std::string(info.param.name); });

// A cell whose turned picture (its image id + 1) the lab's file lacks (one
// of another size is none of its pictures): the file is named once, and the
// cell stays in the bin with the angles of the picture it has. Turns aim past the angles without a picture; a lab's
// cell at such an angle is refused.
class MissingTurnedPicture : public DamagedIds {};

TEST_F(MissingTurnedPicture, ThePartTakesOnlyTheAnglesOfItsPicture)
{
    // The cell's turned strip, SPR 2201, is 7 pixels wide: no strip of it.
    int changed = 0;
    ChangeModuleFile(2, [&](std::vector<uint8_t>& bytes, const std::vector<resfile::SEntry>& entries,
                            const std::vector<size_t>&) {
        for (const resfile::SEntry& e : entries)
            if (e.tag == restag::kSPR && e.id == 2201 && e.size >= 4) {
                const auto width = static_cast<int32_t>(littleendian::Get32(bytes.data() + e.offset));
                littleendian::Put32(bytes.data() + e.offset, static_cast<uint32_t>(width < 0 ? -7 : 7));
                ++changed;
            }
    });
    ASSERT_EQ(changed, 1);
    ASSERT_NO_FATAL_FAILURE(StartTheLab());
    ExpectTheDamagedFileNamed(2);
    shown.clear();
    CircuitPartSupply* cells = lab->GetBuilder()->GetInventory()->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->GetNewPartAngle() % 180, 0);

    ASSERT_NO_FATAL_FAILURE(PutOnTheBoard({partrec::code::kBTY, 1}, {6, 9}));
    CircuitBinPart* cell = nullptr;
    for (CircuitPart* part : board->GetParts())
        cell = dynamic_cast<CircuitBinPart*>(part);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->SetAngle(90));
    EXPECT_EQ(cell->GetAngle(), 0);
    // A drag's quarter turns: the cell waits at 0 while they aim at 90,
    // and follows at 180; back, it waits at 180 and follows at 0.
    const int16_t turns[] = {90, 90, -90, -90, 270, 270};
    const int16_t angles[] = {0, 180, 180, 0, 0, 180};
    for (size_t i = 0; i < std::size(turns); ++i) {
        ASSERT_TRUE(cell->TurnBy(turns[i]));
        EXPECT_EQ(cell->GetAngle(), angles[i]) << "turn " << i;
    }
    // Set back at an angle it has, it aims from there.
    ASSERT_TRUE(cell->SetAngle(0));
    ASSERT_TRUE(cell->TurnBy(90));
    EXPECT_EQ(cell->GetAngle(), 0);
    EXPECT_EQ(cell->GetDescriptor().resourceId, cells->GetRotationImages().first.resourceId);
    // Turned, it came off its holes, as a drag takes it: back on them.
    ASSERT_TRUE(cell->PrepareDrop(board) && cell->SetOnBoard(1));

    // A lab's cell: upright it is placed, turned it is refused.
    for (const int16_t angle : {int16_t{0}, int16_t{90}, int16_t{180}, int16_t{270}}) {
        DataWriter record;
        for (const int16_t field : {int16_t{3}, int16_t{4}, angle, int16_t{0}})
            record.WriteValue<int16_t>(field);
        DataReader reader = DataReader::OverCopy(record.Data(), record.Size(), 0);
        std::unique_ptr<CircuitBinPart> placed(cells->PlacePartFromRecord(board, &reader, 0, 0));
        EXPECT_EQ(placed != nullptr, angle % 180 == 0) << angle;
        if (placed)
            placed->SetOnBoard(0);
    }
    EXPECT_TRUE(shown.empty()) << shown.front();
}

// A floater whose picture id names module 13: the file is named once, the
// floater is left out, and the first idea, which has it beside its bulb,
// opens without it, whole otherwise.
class DamagedFloaterPicture : public DamagedIds {};

TEST_F(DamagedFloaterPicture, TheIdeaOpensWithoutIt)
{
    int changed = 0;
    ChangeModuleFile(2, [&](std::vector<uint8_t>& bytes, const std::vector<resfile::SEntry>& entries,
                            const std::vector<size_t>&) {
        for (const resfile::SEntry& e : entries)
            if (e.tag == boardrec::kFloaterTag && e.id == 2001 && e.size >= 6) {
                littleendian::Put16(bytes.data() + e.offset + 4, 13000);
                ++changed;
            }
    });
    ASSERT_EQ(changed, 1);
    ASSERT_NO_FATAL_FAILURE(StartTheLab());
    // The bin has no floater 1: its pictures are first looked for here.
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(std::unique_ptr<CircuitFloaterSupply>(CreateFloaterSupply(1)), nullptr);
    ExpectTheDamagedFileNamed(2);
    shown.clear();
    EXPECT_NE(std::unique_ptr<CircuitFloaterSupply>(CreateFloaterSupply(6)), nullptr);

    ASSERT_NO_FATAL_FAILURE(WithoutPrompt([&] { Click(lab->GetIdeasButton()->GetCenter()); }));
    EXPECT_TRUE(shown.empty()) << shown.front();
    std::vector<int16_t> floaters;
    for (const CircuitFloater* floater : board->GetFloaters())
        floaters.push_back(floater->GetId());
    EXPECT_EQ(floaters, std::vector<int16_t>{6});
    EXPECT_EQ(board->GetParts().size(), 2u);
}

} // namespace
