// SPDX-License-Identifier: GPL-3.0-or-later
// The save screen in the running lab: scripted drags of the new lab and of
// saved labs between slots, into the trash and back, names typed and
// emptied, OK, Enter, Cancel and Escape, and what each leaves in the
// child's lab container, also when a write fails on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Foundation/DataWriter.h"
#include "LabEngine.h"
#include "Platform/BinaryFile.h"
#include "Platform/KeyboardState.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/SaveButton.h"
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"
#include "Support/ScriptedClock.h"
#include "Tests/Workbench/UnwritableHome.h"
#include "Visual/CTextEntryField.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

using Step = testsupport::ScriptStep;
using testsupport::ScriptedClock;

CPoint16 Centre(const CRect16& r)
{
    return CPoint16(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
}

CPoint16 AnimCentre(CCorAnim* anim)
{
    int16_t x = 0, y = 0;
    GetAnimPosition(anim, &x, &y);
    return CPoint16(static_cast<int16_t>(x + 20), static_cast<int16_t>(y + 15));
}

// A saved lab as the container holds it.
struct SSaved {
    int16_t slot;
    int16_t id;
    std::string name;
    Bytes data;
};

Bytes Thumbnail(uint8_t stored)
{
    Bytes b(4 + 144 * 112, stored);
    b[0] = 144;
    b[1] = 0;
    b[2] = 112;
    b[3] = 0;
    return b;
}

} // namespace

class LabFilesSave : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        wbtest::LabEngine::SetUp();
        if (HasFatalFailure())
            return;
        scoped = std::make_unique<platform::ScopedClock>(script);
    }
    void TearDown() override
    {
        if (lab && lab->GetOpenSaveSlotScreen())
            lab->CloseSaveSlotScreen();
        platform::SetFileFaultHook({});
        scoped.reset();
        wbtest::LabEngine::TearDown();
    }

    fs::path ContainerPath() const { return UserLabContainerPath(); }

    // The child's container with these labs in it.
    void Seed(const std::vector<SSaved>& labs)
    {
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
        LabSlotTable table{};
        for (const SSaved& s : labs) {
            table[static_cast<size_t>(s.slot)] = SLabSlot{0x7777, s.id}; // a stale picture word
            ASSERT_EQ(rsc.AddResourceData(s.name.data(), static_cast<int32_t>(s.name.size()), kLabNameType, s.id), 0);
            const Bytes t = Thumbnail(static_cast<uint8_t>(60 + s.slot));
            ASSERT_EQ(rsc.AddResourceData(t.data(), static_cast<int32_t>(t.size()), kLabThumbnailType, s.id), 0);
            ASSERT_EQ(rsc.AddResourceData(s.data.data(), static_cast<int32_t>(s.data.size()), kLabDataType, s.id), 0);
        }
        const Bytes bytes = EncodeLabSlotTable(table.data(), kLabSlotCount, ELabSlotOrder::kNative);
        ASSERT_EQ(rsc.AddResourceData(bytes.data(), static_cast<int32_t>(bytes.size()), kLabSlotType, 2000), 0);
    }

    // Save, as the toolbar's button does it.
    SaveSlotScreen* Open()
    {
        lab->GetSaveButton()->Execute(0);
        return lab->GetOpenSaveSlotScreen();
    }

    // The button goes down on the picture at `from`, the pointer moves to
    // `to` and lets go there.
    void DragTo(CCorAnim* anim, CPoint16 from, CPoint16 to)
    {
        ASSERT_NE(anim, nullptr);
        app.SetLastClick(from.x, from.y);
        platform::SetMousePosition(from.x, from.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        const CPoint16 mid(static_cast<int16_t>((from.x + to.x) / 2), static_cast<int16_t>((from.y + to.y) / 2));
        script.steps = {{mid, true}, {to, true}, {to, true}, {to, false}};
        lab->SpriteClick(anim, 0);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
    }
    void Click(CCorAnim* anim)
    {
        ASSERT_NE(anim, nullptr);
        const CPoint16 at = AnimCentre(anim);
        app.SetLastClick(at.x, at.y);
        platform::SetMousePosition(at.x, at.y);
        platform::SetKeyDown(platform::kVkLButton, true);
        script.steps = {{at, true}, {at, false}};
        lab->SpriteClick(anim, 0);
        platform::SetKeyDown(platform::kVkLButton, false);
        script.steps.clear();
    }
    // A key as the window system hands it over, then to the module.
    void Type(int key, int typed, int16_t moduleKey)
    {
        const KeyMessageScope message(key, typed);
        lab->Key(moduleKey, 0);
    }
    void TypeText(const std::string& text)
    {
        for (char c : text)
            Type(std::toupper(static_cast<unsigned char>(c)), c, c);
    }

    struct SRead {
        int32_t tableSize = -1;
        LabSlotTable table{};
        std::vector<std::string> names; // per slot, "" for none
    };
    SRead ReadBack()
    {
        SRead r;
        CRscFile rsc;
        EXPECT_EQ(OpenUserLabContainer(rsc, true), 0);
        Handle h = rsc.GetResource(kLabSlotType, 2000);
        r.tableSize = h ? GetHandleSize(h) : -1;
        ReadLabSlotTable(rsc, 2000, ELabSlotOrder::kNative, &r.table);
        for (const SLabSlot& s : r.table)
            r.names.push_back(s.labId ? ReadLabName(rsc, s.labId) : std::string());
        return r;
    }
    Bytes Resource(ResTag type, int16_t id)
    {
        CRscFile rsc;
        EXPECT_EQ(OpenUserLabContainer(rsc, true), 0);
        Handle h = rsc.GetResource(type, id);
        return h ? Bytes(DerefHandle(h), DerefHandle(h) + GetHandleSize(h)) : Bytes();
    }
    Bytes FileBytes() const
    {
        const std::string text = testsupport::ReadText(ContainerPath());
        return Bytes(text.begin(), text.end());
    }
    Bytes BoardRecord()
    {
        std::unique_ptr<DataWriter> record;
        board->SaveState(record);
        return Bytes(record->Data(), record->Data() + record->Size());
    }

    ScriptedClock script{clock};
    std::unique_ptr<platform::ScopedClock> scoped;
};

TEST_F(LabFilesSave, TheNewLabGoesIntoAFreeSlotAndOkWritesPictureNameBoardAndTable)
{
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsOpen());
    EXPECT_FALSE(screen->IsOkEnabled());
    EXPECT_EQ(screen->SlotCount(), kSaveSlotRows * kSaveSlotColumns);
    const int16_t picture = screen->NewLabPicture();
    ASSERT_GT(picture, 0);

    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(4)));
    EXPECT_EQ(screen->SlotPicture(4), picture);
    EXPECT_TRUE(screen->NewLabPlaced());
    EXPECT_EQ(screen->SlotName(4), "untitled");
    EXPECT_TRUE(screen->IsOkEnabled());
    EXPECT_EQ(sounds.back(), kSoundLandsInSlot);
    // "untitled" is selected: typing replaces it.
    TypeText("my lamp");
    EXPECT_EQ(screen->SlotName(4), "my lamp");

    Click(screen->GetOkButton());
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr) << "OK closes the screen";
    const SRead r = ReadBack();
    EXPECT_EQ(r.tableSize, 1000);
    EXPECT_EQ(r.table[4].labId, 2000);
    EXPECT_EQ(r.names[4], "my lamp");
    EXPECT_EQ(Resource(kLabDataType, 2000), BoardRecord());
    EXPECT_EQ(Resource(kLabThumbnailType, 2000).size(), 4u + 144u * 112u);
    for (size_t i = 0; i < r.table.size(); ++i) {
        if (i != 4) {
            EXPECT_EQ(r.table[i].labId, 0) << i;
        }
    }
}

TEST_F(LabFilesSave, OnlyFreeSlotsTakeDropsAndALabKeepsItsNameThroughTheTrash)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "old lab", Bytes{1, 2, 3}}, {1, 2001, "second", Bytes{4, 5}}}));
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    const int16_t oldPicture = screen->SlotPicture(0);
    ASSERT_GT(oldPicture, 0);
    EXPECT_EQ(screen->SlotName(0), "old lab");

    // The new lab on a full slot, and a lab on another full slot: nothing.
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(0)));
    EXPECT_EQ(screen->SlotPicture(0), oldPicture);
    EXPECT_FALSE(screen->NewLabPlaced());
    EXPECT_FALSE(screen->IsOkEnabled());
    DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->SlotRect(1)));
    EXPECT_EQ(screen->SlotPicture(0), oldPicture);
    EXPECT_EQ(screen->SlotName(1), "second");

    // Into the trash and out again into slot 5.
    DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->TrashRect()));
    EXPECT_EQ(screen->SlotPicture(0), 0);
    EXPECT_EQ(screen->TrashCount(), 1);
    EXPECT_EQ(sounds.back(), kSoundTrash);
    DragTo(screen->GetTrashAnim(), Centre(screen->TrashRect()), Centre(screen->SlotRect(5)));
    EXPECT_EQ(screen->TrashCount(), 0);
    EXPECT_EQ(screen->SlotPicture(5), oldPicture);
    EXPECT_EQ(screen->SlotName(5), "old lab");

    Type(platform::kVkReturn, '\r', 13);
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    const SRead r = ReadBack();
    EXPECT_EQ(r.tableSize, 1000);
    EXPECT_EQ(r.table[0].labId, 0);
    EXPECT_EQ(r.table[1].labId, 2001);
    EXPECT_EQ(r.table[5].labId, 2000);
    EXPECT_EQ(r.names[5], "old lab");
    EXPECT_EQ(r.names[1], "second");
    EXPECT_EQ(Resource(kLabDataType, 2000), (Bytes{1, 2, 3}));
    EXPECT_EQ(Resource(kLabThumbnailType, 2000), Thumbnail(60));
    // The new lab stayed out: nothing else was added.
    EXPECT_TRUE(Resource(kLabDataType, 2002).empty());
}

TEST_F(LabFilesSave, OkAfterOnlyRenamingWritesEveryNameAndAnEmptyOneAsUntitled)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}, {2, 2001, "third", Bytes{2}}}));
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    CTextEntryField* field = screen->GetSlotField(0);
    ASSERT_NE(field, nullptr);
    Click(field->GetFrameAnim());
    field->SetCaret(static_cast<int16_t>(field->GetText().GetChars() ? std::strlen(field->GetText().GetChars()) : 0));
    for (int i = 0; i < 8; ++i)
        Type(platform::kVkBack, 0, platform::kVkBack);
    EXPECT_EQ(screen->SlotName(0), "");
    EXPECT_TRUE(screen->IsOkEnabled()) << "a changed name is a change";
    Click(screen->GetOkButton());
    const SRead r = ReadBack();
    EXPECT_EQ(r.tableSize, 1000);
    EXPECT_EQ(r.names[0], "untitled");
    EXPECT_EQ(r.names[2], "third");
    EXPECT_EQ(Resource(kLabDataType, 2001), Bytes{2});
}

TEST_F(LabFilesSave, TheNewLabInTheTrashIsNotSaved)
{
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(0)));
    ASSERT_TRUE(screen->NewLabPlaced());
    DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->TrashRect()));
    EXPECT_FALSE(screen->NewLabPlaced());
    EXPECT_EQ(screen->TrashCount(), 1);
    Click(screen->GetOkButton());
    const SRead r = ReadBack();
    EXPECT_EQ(r.tableSize, 1000) << "the table is written whole, empty as it is";
    for (const SLabSlot& s : r.table)
        EXPECT_EQ(s.labId, 0);
    EXPECT_TRUE(Resource(kLabThumbnailType, 2000).empty());
    EXPECT_TRUE(Resource(kLabDataType, 2000).empty());
}

TEST_F(LabFilesSave, CancelAndEscapeKeepTheContainerByteForByte)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}}));
    const Bytes before = FileBytes();
    for (bool escape : {false, true}) {
        SaveSlotScreen* screen = Open();
        ASSERT_NE(screen, nullptr);
        DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(1)));
        DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->TrashRect()));
        if (escape)
            Type(platform::kVkEscape, 27, 27);
        else
            Click(screen->GetCancelButton());
        EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
        EXPECT_EQ(FileBytes(), before) << (escape ? "Escape" : "Cancel");
    }
}

TEST_F(LabFilesSave, TheThirdButtonKeepsMovesAndRemovesTrashedLabsWithTheirBoards)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}, {1, 2001, "second", Bytes{2}}}));
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->TrashRect()));
    DragTo(screen->GetSlotAnim(1), Centre(screen->SlotRect(1)), Centre(screen->SlotRect(3)));
    Click(screen->GetThirdButton());
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    const SRead r = ReadBack();
    EXPECT_EQ(r.table[3].labId, 2001);
    EXPECT_EQ(r.table[0].labId, 0);
    EXPECT_TRUE(Resource(kLabDataType, 2000).empty()) << "a trashed lab's board goes too";
    EXPECT_TRUE(Resource(kLabNameType, 2000).empty());
    EXPECT_EQ(Resource(kLabDataType, 2001), Bytes{2});
    EXPECT_TRUE(Resource(kLabDataType, 2002).empty()) << "the board is not saved";
}

TEST_F(LabFilesSave, ANewIdIsFreeOfEveryKindOfRecord)
{
    // Left-overs of an older container: a name at 2000, a board at 2001,
    // a picture at 2002, and the table's own lab at 2003.
    ASSERT_NO_FATAL_FAILURE(Seed({{7, 2003, "kept", Bytes{9}}}));
    {
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
        ASSERT_EQ(rsc.AddResourceData("x", 1, kLabNameType, 2000), 0);
        ASSERT_EQ(rsc.AddResourceData("y", 1, kLabDataType, 2001), 0);
        const Bytes t = Thumbnail(99);
        ASSERT_EQ(rsc.AddResourceData(t.data(), static_cast<int32_t>(t.size()), kLabThumbnailType, 2002), 0);
    }
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(0)));
    Click(screen->GetOkButton());
    const SRead r = ReadBack();
    EXPECT_EQ(r.table[0].labId, 2004);
    EXPECT_EQ(r.table[7].labId, 2003);
    EXPECT_EQ(r.names[7], "kept");
    EXPECT_EQ(Resource(kLabDataType, 2001), Bytes{'y'});
}

TEST_F(LabFilesSave, AFailureAtAnyWriteLeavesTheOldContainerWhole)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}, {1, 2001, "second", Bytes{2}}}));
    const Bytes before = FileBytes();
    const auto change = [&](SaveSlotScreen* screen) {
        DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(3)));
        DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->TrashRect()));
        DragTo(screen->GetSlotAnim(1), Centre(screen->SlotRect(1)), Centre(screen->SlotRect(2)));
    };
    int total = 0;
    {
        SaveSlotScreen* screen = Open();
        ASSERT_NE(screen, nullptr);
        change(screen);
        platform::SetFileFaultHook([&](platform::FileStep) { ++total; return 0; });
        Click(screen->GetOkButton());
        platform::SetFileFaultHook({});
    }
    ASSERT_GT(total, 0);
    const Bytes after = FileBytes();
    ASSERT_NE(after, before);
    for (int failAt = 1; failAt <= total; ++failAt) {
        testsupport::WriteText(ContainerPath(), std::string(before.begin(), before.end()));
        SaveSlotScreen* screen = Open();
        ASSERT_NE(screen, nullptr);
        change(screen);
        int step = 0;
        platform::SetFileFaultHook([&](platform::FileStep) { return ++step == failAt ? ENOSPC : 0; });
        Click(screen->GetOkButton());
        platform::SetFileFaultHook({});
        EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
        EXPECT_EQ(FileBytes(), before) << "failing write " << failAt;
        const SRead r = ReadBack();
        EXPECT_EQ(r.names[0], "first") << failAt;
        EXPECT_EQ(r.table[1].labId, 2001) << failAt;
    }
    // And once more without a failure: the new container, whole.
    testsupport::WriteText(ContainerPath(), std::string(before.begin(), before.end()));
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    change(screen);
    Click(screen->GetOkButton());
    EXPECT_EQ(FileBytes(), after);
}

TEST_F(LabFilesSave, NameFieldsTypeTheKeyBeingHandled)
{
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(0)));
    CTextEntryField* field = screen->GetSlotField(0);
    ASSERT_NE(field, nullptr);
    struct Case {
        int key;        // the key pressed
        int typed;      // what the window system typed with it (0: nothing)
        int16_t handed; // what the module hands its screen
        bool shift;
        const char* text;
    } cases[] = {
        {platform::kVkA, 'a', 'a', false, "a"},               // 'a' is 97, the keypad's 1 as a key code
        {platform::kVkNumpad0 + 1, '1', 0x61, false, "1"},    // the keypad's 1 itself
        {platform::kVkA, 'A', 'A', true, "A"},                 // with Shift
        {platform::kVkA + 1, 0, 'B', true, "B"},               // no text typed: the key map and Shift
        {platform::kVkA + 1, 0, 'b', false, "b"},
    };
    for (const Case& c : cases) {
        field->SetText("");
        platform::SetKeyDown(platform::kVkShift, c.shift);
        Type(c.key, c.typed, c.handed);
        platform::SetKeyDown(platform::kVkShift, false);
        EXPECT_EQ(screen->SlotName(0), c.text) << "key " << c.key << " typed " << c.typed;
    }
}

// A name longer than the field shows is cut on the screen, not in the
// container: OK after another change keeps every byte of it.
TEST_F(LabFilesSave, ANameTheChildDidNotEditKeepsItsBytesHoweverLong)
{
    const std::string longName = "A very long name for a lab of forty bytes!";
    const std::string oddBytes = std::string("tab\there and a bell\x07 in a name past 31 bytes");
    ASSERT_GT(longName.size(), 31u);
    ASSERT_NO_FATAL_FAILURE(
        Seed({{0, 2000, longName, Bytes{1}}, {1, 2001, oddBytes, Bytes{2}}, {2, 2002, "edited", Bytes{3}}}));
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SlotName(0), longName.substr(0, 31)) << "the field holds 31";
    // Something else changes: the new lab goes in, a short name is edited.
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(5)));
    CTextEntryField* field = screen->GetSlotField(2);
    ASSERT_NE(field, nullptr);
    Click(field->GetFrameAnim());
    field->SetCaret(6);
    TypeText("!");
    // And the long one moves to another slot.
    DragTo(screen->GetSlotAnim(0), Centre(screen->SlotRect(0)), Centre(screen->SlotRect(3)));
    Click(screen->GetOkButton());
    const SRead r = ReadBack();
    EXPECT_EQ(r.names[3], longName);
    EXPECT_EQ(r.names[1], oddBytes);
    EXPECT_EQ(r.names[2], "edited!");
}

// The new lab's "untitled" holds the place of a name: the first key typed
// replaces it, also after a click put the caret into it; keys that type
// nothing leave it waiting.
TEST_F(LabFilesSave, TheFirstKeyTypedReplacesUntitled)
{
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(0)));
    CTextEntryField* field = screen->GetSlotField(0);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(screen->SlotName(0), "untitled");
    Click(field->GetFrameAnim());
    field->SetCaret(8);
    Type(platform::kVkLeft, 0, platform::kVkLeft);
    EXPECT_EQ(screen->SlotName(0), "untitled");
    TypeText("Lisa bulb");
    EXPECT_EQ(screen->SlotName(0), "Lisa bulb");
    // Once named, keys add to the name as usual.
    Click(field->GetFrameAnim());
    field->SetCaret(9);
    TypeText("s");
    EXPECT_EQ(screen->SlotName(0), "Lisa bulbs");
    Click(screen->GetOkButton());
    EXPECT_EQ(ReadBack().names[0], "Lisa bulbs");
}

// Through the engine's key entry: Alt with the main period or the keypad's
// point cancels the screen and leaves the container as it was.
TEST_F(LabFilesSave, AltWithEitherPeriodCancelsThroughTheEngine)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}}));
    const Bytes before = FileBytes();
    struct Case {
        int key;
        bool numLock;
        bool closes;
    };
    const Case cases[] = {
        {platform::kVkOemPeriod, false, true},
        {platform::kVkDecimal, true, true},
        {platform::kVkDecimal, false, true},
        {platform::kVkDelete, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << (c.numLock ? " numlock" : ""));
        SaveSlotScreen* screen = Open();
        ASSERT_NE(screen, nullptr);
        DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(1)));
        platform::SetLockKeys(false, c.numLock);
        platform::SetKeyDown(platform::kVkMenu, true);
        platform::KeyModifiers alt;
        alt.alt = true;
        app.KeyDown(c.key, alt, 0);
        platform::SetKeyDown(platform::kVkMenu, false);
        platform::TakeKeyPressedSinceQuery(platform::kVkMenu); // no Alt press left for the next test
        platform::SetLockKeys(false, false);
        EXPECT_EQ(lab->GetOpenSaveSlotScreen() == nullptr, c.closes);
        if (lab->GetOpenSaveSlotScreen())
            Type(platform::kVkEscape, 27, 27);
        ASSERT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
        EXPECT_EQ(FileBytes(), before);
    }
    platform::SetMousePosition(0, 0); // off the board the next test starts on
}

TEST_F(LabFilesSave, UnderScanningAPressPicksALabUpAndTheNextPutsItDown)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}}));
    display.SetScanning(true);
    if (!IsScanning())
        GTEST_SKIP() << "this display has no scan list";
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    const int16_t first = screen->SlotPicture(0);
    // A press on the new lab does not drag it; a press on a free slot
    // puts it there.
    lab->SpriteClick(screen->GetNewLabAnim(), 0);
    EXPECT_FALSE(screen->NewLabPlaced());
    lab->SpriteClick(screen->GetSlotAnim(2), 0);
    EXPECT_TRUE(screen->NewLabPlaced());
    EXPECT_EQ(screen->SlotPicture(2), screen->NewLabPicture());
    // The saved lab into the trash, and OK, which takes the press at once.
    lab->SpriteClick(screen->GetSlotAnim(0), 0);
    lab->SpriteClick(screen->GetTrashAnim(), 0);
    EXPECT_EQ(screen->SlotPicture(0), 0);
    EXPECT_EQ(screen->TrashCount(), 1);
    EXPECT_NE(first, 0);
    lab->SpriteClick(screen->GetOkButton(), 0);
    display.SetScanning(false);
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    const SRead r = ReadBack();
    EXPECT_EQ(r.table[0].labId, 0);
    EXPECT_NE(r.table[2].labId, 0);
    EXPECT_TRUE(Resource(kLabDataType, 2000).empty());
}

// Saving the new lab leaves the labs the child did not rename as they are
// stored: an empty name stays empty and a lab without a name record gets
// none (both show as "untitled").
TEST_F(LabFilesSave, SavingANewLabLeavesAnEmptyOrMissingNameAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "", Bytes{1}}, {1, 2001, "gone", Bytes{2}}, {2, 2002, "kept", Bytes{3}}}));
    {
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
        ASSERT_EQ(rsc.RemoveResourceRange(kLabNameType, 2001, 2001), 0);
    }
    SaveSlotScreen* screen = Open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SlotName(1), "untitled");
    DragTo(screen->GetNewLabAnim(), Centre(screen->NewLabRect()), Centre(screen->SlotRect(5)));
    Click(screen->GetOkButton());
    ASSERT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    CRscFile rsc;
    ASSERT_EQ(OpenUserLabContainer(rsc, true), 0);
    ASSERT_TRUE(rsc.HasResource(kLabNameType, 2000));
    Handle empty = rsc.GetResource(kLabNameType, 2000);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetHandleSize(empty), 0) << "the empty name is not renamed";
    EXPECT_FALSE(rsc.HasResource(kLabNameType, 2001)) << "no name record is made for a lab that had none";
    const SRead r = ReadBack();
    EXPECT_EQ(r.names[2], "kept");
    EXPECT_EQ(r.names[5], "untitled");
}

// The child's labs are in the container but their slot table is lost: the
// save screen says the container cannot be read and writes nothing, so no
// table without those labs takes the place of theirs.
TEST_F(LabFilesSave, ALostSlotTableIsRefusedAndLeftAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Seed({{0, 2000, "first", Bytes{1}}, {1, 2001, "second", Bytes{2}}}));
    {
        CRscFile rsc;
        ASSERT_EQ(OpenUserLabContainer(rsc, false), 0);
        ASSERT_EQ(rsc.RemoveResourceRange(kLabSlotType, 2000, 2000), 0);
    }
    std::vector<std::string> alerts;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&](const platform::MessageRequest& m) {
        alerts.push_back(m.text);
        return platform::MessageAnswer::Ok;
    });
    const Bytes before = FileBytes();
    lab->GetSaveButton()->Execute(0);
    platform::SetMessageBoxHandler(old);
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(LabFilesSave, ADamagedContainerIsRefusedAndLeftAsItWas)
{
    fs::create_directories(ContainerPath().parent_path());
    const std::string damaged = "not a lab container at all, just some bytes";
    testsupport::WriteText(ContainerPath(), damaged);
    lab->GetSaveButton()->Execute(0);
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr) << "the screen does not open on it";
    EXPECT_EQ(testsupport::ReadText(ContainerPath()), damaged);
    // The lab goes on: the board still takes its keys and clicks.
    EXPECT_EQ(lab->GetOpenLabPicker(), nullptr);
    EXPECT_NE(lab->GetBuilder()->GetCurrentBoardOrNull(), nullptr);
}

// Save's alert tells a folder that cannot be written from a list that
// cannot be read: a home where the child's folder cannot be made says the
// labs cannot be saved on this computer (not that the list is unreadable);
// a damaged container still says it cannot be read. Neither opens the
// screen.
TEST_F(LabFilesSave, TheAlertSaysWhetherTheLabsCannotBeWrittenOrTheirListCannotBeRead)
{
    const std::string cannotBeSaved = "Labs cannot be saved on this computer: the folder for them cannot be written.";
    const std::string unreadable = "The list of labs could not be read.";
    struct SCase {
        const char* name;
        bool unwritableHome;
        const std::string& says;
        const std::string& never;
    };
    const SCase cases[] = {
        {"a home that cannot be written", true, cannotBeSaved, unreadable},
        {"a damaged container", false, unreadable, cannotBeSaved},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<wbtest::UnwritableHome> home;
        if (c.unwritableHome) {
            home = std::make_unique<wbtest::UnwritableHome>();
        } else {
            fs::create_directories(ContainerPath().parent_path());
            testsupport::WriteText(ContainerPath(), "not a lab container at all");
        }
        std::vector<std::string> alerts;
        const platform::MessageBoxHandler old =
            platform::SetMessageBoxHandler([&](const platform::MessageRequest& m) {
                alerts.push_back(m.text);
                return platform::MessageAnswer::Ok;
            });
        lab->GetSaveButton()->Execute(0);
        platform::SetMessageBoxHandler(old);
        EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("At: Saving a lab."), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find(c.says), std::string::npos) << alerts[0];
        EXPECT_EQ(alerts[0].find(c.never), std::string::npos) << alerts[0];
        if (!c.unwritableHome)
            fs::remove(ContainerPath());
    }
}
