// SPDX-License-Identifier: GPL-3.0-or-later
// The lab picker over the running lab, on small lab containers written
// here: the slot table in both orders, the grid it makes, scrolling while a
// button is held, selecting, double clicks, the keys, a lab without board
// data, a missing or damaged container, the child's own labs and the way
// back, and a chosen lab loading onto the board as one undo step.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CScanItem.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/SpriteCalls.h"
#include "Foundation/DataWriter.h"
#include "LabEngine.h"
#include "Platform/KeyboardState.h"
#include "Platform/MessageBox.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabsButton.h"
#include "Support/TempFolder.h"
#include "Visual/CTextBox.h"
#include "Visual/EGraphicText.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Kind = LabContainer::EKind;

// The animations answer the module-local part of a picture's id.
constexpr int16_t kBase = kLabPickerPictures % 1000;

// One lab for WriteContainer to store. The slot is its place in the table and so in the grid; the
// id is the number its name, thumbnail and data are stored under. The two flags leave a resource
// out, which makes a lab with a gap in it.
struct SFixtureLab {
    int16_t slot;
    int16_t id;
    std::string name = "";   // empty: no name stored
    bool thumbnail = true;
    bool data = true;
};

// The lab's clock, which takes the pointer's next step at every new tick it
// sleeps into: the picker's loops run while the lab's pump (and so its idle
// list) is locked.
class StepOnSleep : public platform::Clock {
public:
    // Only refers to the clock below it, which therefore has to outlive this one.
    explicit StepOnSleep(platform::Clock& under) : mUnder(under) {}
    uint64_t Milliseconds() override { return mUnder.Milliseconds(); }
    void Sleep(uint32_t ms) override
    {
        // The number of the current 60 Hz tick, rounded down: 16 ms is still tick 0, 17 ms is tick
        // 1 and 34 ms is tick 2.
        const uint64_t before = mUnder.Milliseconds() * 60 / 1000;
        mUnder.Sleep(ms);
        // A sleep inside one tick plays nothing, and a sleep over several ticks still plays a
        // single step. The picker therefore sees the pointer's script at one step a tick only
        // while it sleeps in short pieces.
        if (mUnder.Milliseconds() * 60 / 1000 != before)
            screentest::ApplyNextStep();
    }

private:
    platform::Clock& mUnder;
};

// Runs the picker in a whole lab with a scripted pointer, a clock moved by hand and message boxes
// that are collected instead of shown. A test writes a container, opens the picker on it, clicks
// or sends keys, and then compares pictures, selection and board bytes.
class LabFilesPicker : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        LabEngine::SetUp();
        // From here the picker's sleeps go through the stepping clock, which passes them on to the
        // fixture's own clock and then plays the script.
        mStepping = std::make_unique<platform::ScopedClock>(mStepClock);
        // The handler answers Ok at once, so an alert never holds up a test. It captures this
        // fixture, so TearDown has to put the old handler back before the fixture goes.
        mOldBoxes = platform::SetMessageBoxHandler([this](const platform::MessageRequest& r) {
            alerts.push_back(r.text);
            return platform::MessageAnswer::Ok;
        });
        // The first idea (a battery and a bulb) is the board data of every
        // fixture lab.
        void* idea = LoadResourceCopy(MakeResTag("IDA"), 1);
        ASSERT_NE(idea, nullptr);
        const uint32_t size = GetResourceSize(MakeResTag("IDA"), 1);
        // The bytes are copied because the resource copy is given back on the next line, while the
        // containers are written later from labData.
        labData.assign(static_cast<uint8_t*>(idea), static_cast<uint8_t*>(idea) + size);
        FreeResourceCopy(idea);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the stepping clock goes first, so the base class
        // is taken down on the clock it was set up with.
        mStepping.reset();
        platform::SetMessageBoxHandler(mOldBoxes);
        LabEngine::TearDown();
    }

    fs::path ReadyMadePath() const { return tree / "local" / "lab2000.rsc"; }
    // Asked of LabContainer rather than spelled out, so the fixture writes to the same path the
    // program names for the child's labs.
    fs::path UserPath() const { return fs::path(LabContainer::UserContainerPath()); }

    // A thumbnail of the stored value v everywhere (shown as v - 24).
    static Bytes Thumbnail(uint8_t stored, int16_t w = 144, int16_t h = 112)
    {
        // The fill covers the header as well, so the size has to be encoded after it. With the
        // default size the picture part is 144 * 112 = 16128 bytes, all of one value.
        Bytes bytes(rscfile::kThumbnailHeaderSize + static_cast<size_t>(w) * h, stored);
        rscfile::EncodeThumbnailSize(w, h, bytes.data());
        return bytes;
    }
    // A container at the path with the labs and their slot table in the order.
    void WriteContainer(const fs::path& path, ELabSlotOrder order, const std::vector<SFixtureLab>& labs,
                        uint8_t stored = 24 + 40)
    {
        fs::create_directories(path.parent_path());
        // Several tests write the same path once for each case; a container left from the case
        // before would bring its labs along.
        fs::remove(path);
        platform::BinaryFile file;
        // The file has just been removed, so this open has to make a new one; the tests that
        // damage a written container pass false in the third place.
        ASSERT_EQ(file.Open(path, platform::BinaryFile::Access::ReadWrite, true, false), 0);
        CRscFile rsc;
        ASSERT_EQ(rsc.OpenOnFile(kLabContainerNumber, &file), 0);
        // Starts as all zeros. A slot that no lab claims keeps lab id 0, which the picker shows as
        // an empty entry.
        LabSlotTable slots{};
        int count = 0;
        for (const SFixtureLab& lab : labs) {
            // The slot is used as an index unchecked, so a fixture lab must name one that lies
            // within LabSlotTable.
            slots[static_cast<size_t>(lab.slot)].labId = lab.id;
            // The table reaches to the highest slot used, not to the number of labs: slots 0 and 2
            // give 3 entries, and a single lab in slot 7 gives 8.
            count = std::max(count, lab.slot + 1);
            if (!lab.name.empty()) {
                // A failing ASSERT leaves only this helper, not the test that called it; the test
                // goes on with a container written in part.
                ASSERT_EQ(rsc.AddResourceData(lab.name.data(), static_cast<int32_t>(lab.name.size()), kLabNameType,
                                              lab.id),
                          0);
            }
            if (lab.thumbnail) {
                const Bytes t = Thumbnail(stored);
                ASSERT_EQ(rsc.AddResourceData(t.data(), static_cast<int32_t>(t.size()), kLabThumbnailType, lab.id), 0);
            }
            if (lab.data) {
                ASSERT_EQ(rsc.AddResourceData(labData.data(), static_cast<int32_t>(labData.size()), kLabDataType,
                                              lab.id),
                          0);
            }
        }
        // At least one entry is written even when there are no labs. That entry names lab 0, so
        // the table exists but leads nowhere.
        const Bytes table = EncodeLabSlotTable(slots.data(), std::max(count, 1), order);
        ASSERT_EQ(rsc.AddResourceData(table.data(), static_cast<int32_t>(table.size()), kLabSlotType,
                                      kLabContainerNumber),
                  0);
        // The resource file works on top of the open file, so it is closed first, while it can
        // still write.
        rsc.Close();
        file.Close();
    }
    void WriteReadyMade(const std::vector<SFixtureLab>& labs)
    {
        WriteContainer(ReadyMadePath(), ELabSlotOrder::kBigEndian, labs);
    }
    // Fills the slots from 0 without gaps and counts the ids up from firstId: Labs(4) gives the
    // ids 301 to 304 under the names "Lab 1" to "Lab 4".
    static std::vector<SFixtureLab> Labs(int n, int16_t firstId = 301)
    {
        std::vector<SFixtureLab> labs;
        for (int i = 0; i < n; ++i)
            labs.push_back({static_cast<int16_t>(i), static_cast<int16_t>(firstId + i), "Lab " + std::to_string(i + 1)});
        return labs;
    }

    // Gives back null when no picker came up, which is the expected result for a container that
    // cannot be read.
    COpenScrollLab* Open(Kind kind = Kind::kReadyMade)
    {
        OpenLabPicker(lab, kind);
        return lab->GetOpenLabPicker();
    }
    COpenScrollLab* Picker() const { return lab->GetOpenLabPicker(); }
    // A click of the child on one of the picker's pictures: pressed and let
    // go there.
    void ClickOn(CCorAnim* anim)
    {
        ASSERT_NE(anim, nullptr);
        // Four pixels in from the top left corner, so that the point lies on the picture and not
        // on its edge.
        const CPoint16 at(static_cast<int16_t>(GetAnimX(anim) + 4), static_cast<int16_t>(GetAnimY(anim) + 4));
        // The scripted step has the button up at the same spot, so a loop that follows the press
        // finds it let go over the picture where it began.
        PressAt(at, {{at.x, at.y, false}});
        // This may close the picker or replace it with another one, so callers fetch the picker
        // again before they use it or its pictures.
        lab->SpriteClick(anim, 0);
        // Some clicks are answered without waiting for the release, so the button is put up here
        // whatever happened to the step.
        platform::SetKeyDown(platform::kVkLButton, false);
    }
    // Advances the clock until exactly `ticks` ticks passed since `from`.
    void AdvanceTo(uint32_t from, uint32_t ticks)
    {
        // The difference is unsigned and stays right even if the tick count wraps. The clock moves
        // by one at a time, so the loop ends as soon as the wanted tick begins.
        while (TickCount() - from < ticks)
            clock.Advance(1);
    }
    // The board's saved state as plain bytes. The tests compare two of these to tell whether a lab
    // was loaded or the board was left alone.
    Bytes Board()
    {
        std::unique_ptr<DataWriter> slot;
        board->SaveState(slot);
        // Copied out, since the writer and its buffer go away at the end of the method.
        return Bytes(slot->Data(), slot->Data() + slot->Size());
    }
    void EmptyBoard()
    {
        // Loads the saved form of an empty board, the same way a lab's data is put on it, instead
        // of taking the parts off one by one.
        std::unique_ptr<DataWriter> slot;
        CircuitBoard::SaveEmptyState(slot);
        ASSERT_TRUE(board->Load(slot->Data(), static_cast<int32_t>(slot->Size()), 1, 0, 1));
    }
    // What scanning steps through, in its order.
    std::vector<const void*> ScanTargets()
    {
        std::vector<const void*> targets;
        CScanList* list = display.GetScanList();
        // The list is walked with its own First and Next, so the result has the order in which
        // scanning visits the targets; a negative index ends it.
        for (int32_t i = list->First(); i >= 0; i = list->Next(i))
            targets.push_back(list->GetItem(i)->GetTarget());
        return targets;
    }
    // A file that does not exist reads as no bytes, the same as an empty one; the test for a
    // missing container relies on this.
    static Bytes FileBytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    Bytes labData;
    // The texts of the message boxes in the order they came up. A test that counts them for each
    // case has to clear the list itself.
    std::vector<std::string> alerts;

private:
    platform::MessageBoxHandler mOldBoxes;
    // Declared before mStepping, so it is destroyed after it and is never gone while still
    // installed as the clock.
    StepOnSleep mStepClock{clock};
    std::unique_ptr<platform::ScopedClock> mStepping;
};

TEST_F(LabFilesPicker, EachContainerIsReadInItsOwnSlotOrder)
{
    // Lab ids above 255 read as other ids in the wrong order.
    const std::vector<SFixtureLab> labs = {{0, 300, "Red"}, {2, 1027, "Blue"}};
    struct Case {
        Kind kind;
        ELabSlotOrder order;
    };
    for (const Case c : {Case{Kind::kReadyMade, ELabSlotOrder::kBigEndian}, Case{Kind::kUser, ELabSlotOrder::kNative}}) {
        SCOPED_TRACE(c.kind == Kind::kUser ? "user" : "ready-made");
        WriteContainer(c.kind == Kind::kUser ? UserPath() : ReadyMadePath(), c.order, labs);
        COpenScrollLab* picker = Open(c.kind);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetKind(), c.kind);
        EXPECT_EQ(picker->GetEntryLab(0), 300);
        // Slot 1 lies between the two labs and was never filled, so it is kept as a hole and the
        // labs after it do not move up.
        EXPECT_EQ(picker->GetEntryLab(1), 0);
        EXPECT_EQ(picker->GetEntryLab(2), 1027);
        EXPECT_EQ(picker->GetEntryName(0), "Red");
        EXPECT_EQ(picker->GetEntryName(2), "Blue");
        EXPECT_NE(GetAnimSprite(picker->GetEntry(0)), kBase + kPickerEmptyEntry);
        EXPECT_EQ(GetAnimSprite(picker->GetEntry(1)), kBase + kPickerEmptyEntry);
        // Escape closes the picker, so the next case starts from the lab again.
        lab->Key(27, 0);
        EXPECT_EQ(Picker(), nullptr);
    }
    // The same bytes read the other way round name other labs.
    const Bytes big = EncodeLabSlotTable(std::array<SLabSlot, 1>{SLabSlot{0, 300}}.data(), 1, ELabSlotOrder::kBigEndian);
    // With its two bytes swapped, 300 (0x012C) becomes 0x2C01, which is 11265.
    LabSlotTable swapped{};
    DecodeLabSlotTable(big.data(), static_cast<int32_t>(big.size()), ELabSlotOrder::kNative, &swapped);
    EXPECT_NE(swapped[0].labId, 300);
}

TEST_F(LabFilesPicker, TheGridHasARowForEveryThreeSlotsUsed)
{
    struct Case {
        std::vector<SFixtureLab> labs;
        int16_t rows;
        std::vector<int16_t> entryLabs;
        bool downEnabled;
    };
    // The rows follow the highest slot used, rounded up to whole rows of three. A lab in slot 7
    // means 8 slots, so 3 rows and 9 entries. Only two rows fit in the list, so this is the one
    // case where scrolling down is possible.
    const Case cases[] = {
        {{{0, 5, "Only"}}, 1, {5, 0, 0}, false},
        {Labs(4), 2, {301, 302, 303, 304, 0, 0}, false},
        {{{7, 9, "Far"}}, 3, {0, 0, 0, 0, 0, 0, 0, 9, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        WriteReadyMade(c.labs);
        COpenScrollLab* picker = Open();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetRows(), c.rows);
        EXPECT_EQ(picker->GetEntriesPerRow(), 3);
        ASSERT_EQ(picker->EntryCount(), static_cast<int>(c.entryLabs.size()));
        for (size_t i = 0; i < c.entryLabs.size(); ++i)
            EXPECT_EQ(picker->GetEntryLab(static_cast<int>(i)), c.entryLabs[i]) << i;
        // Rows stack one row height apart, three entries side by side.
        if (c.rows > 1) {
            EXPECT_EQ(GetAnimY(picker->GetEntry(3)) - GetAnimY(picker->GetEntry(0)), picker->GetRowHeight());
        }
        // One thumbnail width of 144 plus a gap of 8 pixels.
        EXPECT_EQ(GetAnimX(picker->GetEntry(1)) - GetAnimX(picker->GetEntry(0)), 144 + 8);
        EXPECT_EQ(picker->GetVisibleRows(), 2);
        EXPECT_EQ(GetAnimSprite(picker->GetScrollUp()), kBase + kPickerScrollUpOff);
        EXPECT_EQ(GetAnimSprite(picker->GetScrollDown()),
                  kBase + (c.downEnabled ? kPickerScrollDownUp : kPickerScrollDownOff));
        EXPECT_EQ(GetAnimSprite(picker->GetOpenButton()), kBase + kPickerOpenOff);
        // The panel sits in the middle of the screen, the lab's greyed under it.
        const CRect16 panel = picker->GetPanelRect();
        EXPECT_NEAR((panel.left + panel.right) / 2, 320, 2);
        EXPECT_NEAR((panel.top + panel.bottom) / 2, 240, 1);
        // The grey layer is counted: it is up as long as the picker is, and the check after Escape
        // shows that it was taken off again.
        EXPECT_GT(GetDimScreenCount(), 0);
        lab->Key(27, 0);
        EXPECT_EQ(GetDimScreenCount(), 0);
    }
}

TEST_F(LabFilesPicker, NamesShowUnprintableBytesAsQuestionMarksAndMissingOnesAsUntitled)
{
    // The bytes 01, FD, FE, FF and 7F each turn into a question mark, while E9 is kept. The second
    // lab has an empty name, so no name resource is stored for it.
    WriteReadyMade({{0, 11, std::string("Sun\x01") + "\xFD\xFE\xFF" + "\xE9t\x7F"}, {1, 12, ""}});
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetEntryName(0), "Sun????\xE9t?");
    EXPECT_EQ(picker->GetEntryName(1), "untitled");
    ASSERT_NE(picker->GetNameBox(0), nullptr);
    EXPECT_GT(picker->GetNameBox(0)->GetLineCount(), 0);
}

TEST_F(LabFilesPicker, ThumbnailsShowTheStoredValueLess24AndBlackBelow24)
{
    // Each pair is the stored value and the value expected in the sprite: 64 gives 40 and 255
    // gives 231. Below 24 the subtraction would go under zero, so 23 and 0 both give 10 instead.
    const uint8_t cases[][2] = {{24 + 40, 40}, {24, 0}, {255, 231}, {23, 10}, {0, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c[0]));
        WriteContainer(ReadyMadePath(), ELabSlotOrder::kBigEndian, {{0, 40, "A"}}, c[0]);
        COpenScrollLab* picker = Open();
        ASSERT_NE(picker, nullptr);
        const int16_t sprite = GetAnimSprite(picker->GetEntry(0));
        ASSERT_NE(sprite, kBase + kPickerEmptyEntry);
        const uint8_t* bits = GetSpriteBits(sprite);
        ASSERT_NE(bits, nullptr);
        // The thumbnail holds one value everywhere, so its first pixel stands for the whole
        // picture.
        EXPECT_EQ(bits[0], c[1]);
        // Pairs with GetSpriteBits above and comes before Escape, while the picker that owns the
        // entry is still open.
        ReleaseSpriteBits(sprite);
        lab->Key(27, 0);
    }
}

TEST_F(LabFilesPicker, HoldingScrollDownMovesRowByRowFasterEachRow)
{
    WriteReadyMade(Labs(30)); // 10 rows, 2 shown: 8 rows to scroll
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetRows(), 10);
    // Kept from before the scroll, because the entries themselves move and their distance is
    // measured against this.
    const int16_t firstY = GetAnimY(picker->GetEntry(0));
    // Held for long enough to reach the end, then let go.
    CCorAnim* down = picker->GetScrollDown();
    const CPoint16 at(static_cast<int16_t>(GetAnimX(down) + 4), static_cast<int16_t>(GetAnimY(down) + 4));
    // The button has to stay down longer than the whole scroll takes. The waits expected below add
    // up to 48 ticks, and the release is put at the end of the script.
    PressAt(at, {{at.x, at.y, true}}, 120);
    screentest::Script().steps.push_back({at.x, at.y, false});
    lab->SpriteClick(down, 0);
    platform::SetKeyDown(platform::kVkLButton, false);
    EXPECT_EQ(picker->GetFirstVisibleRow(), 8);
    // Eight rows need only seven waits, since the first row moves at once. The wait starts at 12
    // ticks, shrinks by 2 for each row and stays at 4.
    EXPECT_EQ(picker->GetScrollSteps(), (std::vector<uint32_t>{12, 10, 8, 6, 4, 4, 4}));
    // Entry 0 has gone up by all eight rows, out of the visible list: the rows are moved as a
    // whole and not filled anew.
    EXPECT_EQ(GetAnimY(picker->GetEntry(0)), firstY - 8 * picker->GetRowHeight());
    EXPECT_EQ(GetAnimSprite(picker->GetScrollDown()), kBase + kPickerScrollDownOff);
    EXPECT_EQ(GetAnimSprite(picker->GetScrollUp()), kBase + kPickerScrollUpUp);

    // A short press on up moves one row and leaves both ways open.
    CCorAnim* up = picker->GetScrollUp();
    // ClickOn lets go at the first step, before a second row is due.
    ClickOn(up);
    EXPECT_EQ(picker->GetFirstVisibleRow(), 7);
    // The list of waits begins anew with each press; the seven from the long press are gone, and a
    // single row needs none.
    EXPECT_EQ(picker->GetScrollSteps().size(), 0u);
    EXPECT_EQ(GetAnimSprite(picker->GetScrollDown()), kBase + kPickerScrollDownUp);
    EXPECT_EQ(GetAnimSprite(picker->GetScrollUp()), kBase + kPickerScrollUpUp);
    // Entries stay clipped to the list.
    CRect16 clip;
    GetAnimClipRect(picker->GetEntry(0), &clip);
    // Entry 0 is above the visible rows now, and the clip keeps it from being drawn over the rest
    // of the panel.
    EXPECT_EQ(clip.top, picker->GetListClip().top);
}

TEST_F(LabFilesPicker, EmptyEntriesAreIgnoredAndOpenWaitsForASelection)
{
    WriteReadyMade({{0, 21, "One"}});
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    const Bytes before = Board();
    ClickOn(picker->GetEntry(1));
    EXPECT_EQ(picker->GetSelection(), -1);
    // With nothing selected the frame still exists as an animation but has no picture.
    EXPECT_EQ(GetAnimSprite(picker->GetSelectionFrame()), kNoPictureSprite);
    // Neither the greyed button nor Enter may close the picker while the selection is -1, so the
    // same picker must still be there afterwards.
    ClickOn(picker->GetOpenButton());
    lab->Key(13, 0);
    ASSERT_EQ(Picker(), picker);
    EXPECT_FALSE(picker->IsDone());
    EXPECT_EQ(GetAnimSprite(picker->GetOpenButton()), kBase + kPickerOpenOff);

    ClickOn(picker->GetEntry(0));
    EXPECT_EQ(picker->GetSelection(), 0);
    EXPECT_EQ(picker->GetSelectedLabId(), 21);
    EXPECT_EQ(GetAnimSprite(picker->GetOpenButton()), kBase + kPickerOpenUp);
    EXPECT_EQ(GetAnimSprite(picker->GetSelectionFrame()), kBase + kPickerSelectionFrame);
    // The frame reaches 4 pixels past the thumbnail, so its corner lies that much further left and
    // up.
    EXPECT_EQ(GetAnimX(picker->GetSelectionFrame()), GetAnimX(picker->GetEntry(0)) - 4);
    EXPECT_EQ(GetAnimY(picker->GetSelectionFrame()), GetAnimY(picker->GetEntry(0)) - 4);
    // Selecting only marks a lab; the board changes when Open is clicked further down.
    EXPECT_EQ(Board(), before);

    ClickOn(picker->GetOpenButton());
    EXPECT_EQ(Picker(), nullptr);
    EXPECT_NE(Board(), before);
    EXPECT_STREQ(lab->GetLabPickerText()->GetText().GetChars(), "One");
}

TEST_F(LabFilesPicker, ASecondClickWithin30TicksOpensTheLab)
{
    // The limit itself still counts as a double click: 30 ticks open the lab, 31 do not.
    for (const uint32_t gap : {30u, 31u}) {
        SCOPED_TRACE(gap);
        WriteReadyMade({{0, 21, "One"}, {1, 22, "Two"}});
        COpenScrollLab* picker = Open();
        ASSERT_NE(picker, nullptr);
        const uint32_t first = TickCount();
        // The click is sent directly and not through ClickOn, so no pointer script comes between
        // the two clicks whose distance is measured.
        lab->SpriteClick(picker->GetEntry(1), 0);
        AdvanceTo(first, gap);
        lab->SpriteClick(picker->GetEntry(1), 0);
        if (gap == 30) {
            EXPECT_EQ(Picker(), nullptr);
        } else {
            ASSERT_EQ(Picker(), picker);
            EXPECT_EQ(picker->GetSelection(), 1);
            // The second click starts a new pair.
            const uint32_t second = TickCount();
            // The late second click counts as the first of a new pair, so a third one 2 ticks
            // later is enough to open the lab.
            AdvanceTo(second, 2);
            lab->SpriteClick(picker->GetEntry(1), 0);
            EXPECT_EQ(Picker(), nullptr);
        }
    }
    // Two clicks on different labs are two selections.
    WriteReadyMade({{0, 21, "One"}, {1, 22, "Two"}});
    COpenScrollLab* picker = Open();
    lab->SpriteClick(picker->GetEntry(0), 0);
    // No time is let pass between these clicks, so only the change of entry keeps them from being
    // a double click.
    lab->SpriteClick(picker->GetEntry(1), 0);
    ASSERT_EQ(Picker(), picker);
    EXPECT_EQ(picker->GetSelectedLabId(), 22);
    lab->Key(27, 0);
}

TEST_F(LabFilesPicker, EnterOpensAndEscapeOrAltPeriodCancels)
{
    struct Case {
        int16_t key, modifiers;
        bool select;
        bool closes;
        bool loads;
    };
    const Case cases[] = {
        {13, 0, true, true, true},    // Enter opens the selection
        {27, 0, true, true, false},   // Escape
        {46, kModifierAlt, true, true, false},
        {46, 0, true, false, false},  // "." alone is no key of the picker
        {65, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        WriteReadyMade({{0, 21, "One"}});
        // The board is shared by all cases. After one of them has loaded the lab, loading it again
        // could leave the same bytes and look as if nothing had happened.
        EmptyBoard();
        const Bytes before = Board();
        COpenScrollLab* picker = Open();
        ASSERT_NE(picker, nullptr);
        if (c.select)
            ClickOn(picker->GetEntry(0));
        const uint32_t start = TickCount();
        lab->Key(c.key, c.modifiers);
        // Closing and loading are checked apart, since Escape does the first without the second.
        EXPECT_EQ(Picker() == nullptr, c.closes);
        EXPECT_EQ(Board() != before, c.loads);
        if (c.closes) {
            EXPECT_GE(TickCount() - start, 13u); // the button is seen pressed, then up
        }
        // The keys that do nothing leave the picker open, and it has to be closed before the next
        // container is written over the old one.
        if (Picker())
            lab->Key(27, 0);
    }
}

// The keys as the program gets them, through the engine's key entry and the
// module's translation: Alt with either period cancels, Delete does not.
TEST_F(LabFilesPicker, AltWithThePeriodOfEitherKeyboardCancelsThroughTheEngine)
{
    struct Case {
        int key;
        bool numLock;
        bool alt;
        bool closes;
        bool altStillHeld = true; // false: let go before the key is handled
    };
    const Case cases[] = {
        {platform::kVkOemPeriod, true, true, true},  // the main keyboard's period (190 in the module)
        {platform::kVkDecimal, true, true, true},    // the keypad's point with NumLock ('.')
        {platform::kVkDecimal, false, true, true},   // and without
        {platform::kVkOemPeriod, true, false, false},
        {platform::kVkDelete, true, true, false},    // Delete's code is 46 as well
        {platform::kVkOemPeriod, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << (c.numLock ? " numlock" : "") << (c.alt ? " alt" : "")
                                          << (c.altStillHeld ? "" : " let go"));
        WriteReadyMade({{0, 21, "One"}});
        ASSERT_NE(Open(), nullptr);
        platform::SetLockKeys(false, c.numLock);
        // Two sources tell of Alt: the state of the key now, set here, and the modifiers that come
        // with the key event. In the last case only the event has it, and the picker must still
        // cancel.
        platform::SetKeyDown(platform::kVkMenu, c.alt && c.altStillHeld);
        platform::KeyModifiers modifiers;
        modifiers.alt = c.alt;
        app.KeyDown(c.key, modifiers, 0);
        platform::SetKeyDown(platform::kVkMenu, false);
        platform::TakeKeyPressedSinceQuery(platform::kVkMenu); // no Alt press left for the next test
        platform::SetLockKeys(false, false);
        EXPECT_EQ(Picker() == nullptr, c.closes);
        if (Picker())
            lab->Key(27, 0);
        // Stops the test if a picker is left over, as the next case would otherwise be judged by
        // the old one.
        ASSERT_EQ(Picker(), nullptr);
    }
}

TEST_F(LabFilesPicker, ALabWithoutBoardDataGivesTheAlertAndLeavesTheBoard)
{
    // The lab has a name and a thumbnail, so it can be selected like any other; what it lacks
    // shows only when it is opened.
    WriteReadyMade({{0, 21, "Broken", true, false}});
    const Bytes before = Board();
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    ClickOn(picker->GetEntry(0));
    ClickOn(picker->GetOpenButton());
    // The picker closes even though the lab could not be loaded; the alert is the only sign of it.
    EXPECT_EQ(Picker(), nullptr);
    ASSERT_EQ(alerts.size(), 1u);
    // The text is searched for the error number alone, so the wording around it may change.
    EXPECT_NE(alerts[0].find("-16"), std::string::npos) << alerts[0];
    EXPECT_EQ(Board(), before);
    // The choice is cleared after the failure too, so nothing is left waiting to be loaded onto
    // the board.
    EXPECT_EQ(*lab->GetLabChosenAddress(), 0);
    EXPECT_EQ(*lab->GetChosenLabAddress(), nullptr);
}

TEST_F(LabFilesPicker, AMissingOrDamagedContainerShowsNothingAndStaysAsItWas)
{
    struct Case {
        const char* what;
        Bytes bytes; // empty: no file
    };
    // The bytes follow from their index (11, 48, 85 and so on, wrapping at 256), so each run reads
    // the same garbage.
    Bytes garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    const Case cases[] = {{"missing", {}}, {"garbage", garbage}, {"cut header", Bytes(10, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ReadyMadePath());
        // The stream is a temporary and is closed at the end of the statement, so the bytes are on
        // disk before the picker opens the file.
        if (!c.bytes.empty())
            std::ofstream(ReadyMadePath(), std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        const Bytes before = Board();
        EXPECT_EQ(Open(), nullptr);
        EXPECT_EQ(GetDimScreenCount(), 0);
        EXPECT_EQ(Board(), before);
        // Looking at a container must not repair or rewrite it. For the missing one both sides are
        // empty.
        EXPECT_EQ(FileBytes(ReadyMadePath()), c.bytes);
        // The lab goes on: the board takes clicks again.
        EXPECT_EQ(lab->GetOpenLabPicker(), nullptr);
    }
}

TEST_F(LabFilesPicker, DamagedLabsInAGoodContainerStillShow)
{
    // A table of an odd size and a thumbnail cut short.
    WriteReadyMade({{0, 21, "One"}, {1, 22, "Two"}});
    {
        platform::BinaryFile file;
        ASSERT_EQ(file.Open(ReadyMadePath(), platform::BinaryFile::Access::ReadWrite, false, false), 0);
        CRscFile rsc;
        ASSERT_EQ(rsc.OpenOnFile(kLabContainerNumber, &file), 0);
        Handle table = rsc.GetResource(kLabSlotType, kLabContainerNumber);
        ASSERT_NE(table, nullptr);
        // Seven bytes hold the first entry whole and only a part of the second, so lab 22 is still
        // stored but no longer has a slot.
        SetHandleSize(table, 7);
        // Reports the change made through the handle, so that the shortened table goes into the
        // file when it is closed.
        ASSERT_EQ(rsc.ChangedResource(table), 0);
        Handle thumb = rsc.GetResource(kLabThumbnailType, 21);
        ASSERT_NE(thumb, nullptr);
        // Far fewer bytes than the picture's size asks for. The entry falls back to the empty
        // picture but keeps its name and lab id.
        SetHandleSize(thumb, 100);
        ASSERT_EQ(rsc.ChangedResource(thumb), 0);
        rsc.Close();
        file.Close();
    }
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetRows(), 1);
    EXPECT_EQ(picker->GetEntryLab(0), 21);
    EXPECT_EQ(picker->GetEntryLab(1), 0); // only whole entries count
    EXPECT_EQ(GetAnimSprite(picker->GetEntry(0)), kBase + kPickerEmptyEntry);
    EXPECT_EQ(picker->GetEntryName(0), "One");
    ClickOn(picker->GetEntry(0));
    // The board data of lab 21 was not touched, so the lab opens without an alert although its
    // thumbnail is unusable.
    lab->Key(13, 0);
    EXPECT_EQ(Picker(), nullptr);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(LabFilesPicker, APickedLabIsOneUndoStep)
{
    WriteReadyMade({{0, 21, "One"}});
    const Bytes before = Board();
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    ClickOn(picker->GetEntry(0));
    lab->Key(13, 0);
    ASSERT_EQ(Picker(), nullptr);
    const Bytes loaded = Board();
    EXPECT_NE(loaded, before);
    ASSERT_TRUE(board->Undo());
    EXPECT_EQ(Board(), before);
    board->CommitUndoPoint();
    // After the commit the undo can itself be undone, which brings the picked lab back in one step
    // as well.
    ASSERT_TRUE(board->Undo());
    EXPECT_EQ(Board(), loaded);
}

TEST_F(LabFilesPicker, MyLabsLeadsToTheChildsOwnLabsAndBack)
{
    WriteReadyMade(Labs(2));
    // Without labs of the child's own the way there is greyed.
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerMyLabsOff);
    // A click on the greyed button must do nothing, so the very same picker is expected
    // afterwards.
    ClickOn(picker->GetThirdButton());
    EXPECT_EQ(Picker(), picker);
    lab->Key(27, 0);

    WriteContainer(UserPath(), ELabSlotOrder::kNative, {{0, 5, "my lamp"}});
    // The state of the third button is looked at on a newly opened picker, since the child's
    // container was written after the first one closed.
    picker = Open();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerMyLabsUp);
    EXPECT_EQ(GetAnimSprite(picker->GetTitle()), kBase + kPickerTitle);
    ClickOn(picker->GetThirdButton());
    // Changing between the two containers gives another picker, so the old pointer is not used
    // after the click.
    picker = Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetKind(), Kind::kUser);
    EXPECT_EQ(GetAnimSprite(picker->GetTitle()), kBase + kPickerMyTitle);
    EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerBackUp);
    EXPECT_EQ(picker->GetEntryName(0), "my lamp");
    // One layer and not two: the way to the other labs does not put a second grey over the first.
    EXPECT_EQ(GetDimScreenCount(), 1);

    ClickOn(picker->GetThirdButton());
    picker = Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetKind(), Kind::kReadyMade);
    EXPECT_EQ(picker->GetEntryName(1), "Lab 2");

    // A lab of the child's own opens like a ready-made one.
    ClickOn(picker->GetThirdButton());
    picker = Picker();
    ASSERT_NE(picker, nullptr);
    const Bytes before = Board();
    ClickOn(picker->GetEntry(0));
    lab->Key(13, 0);
    EXPECT_EQ(Picker(), nullptr);
    EXPECT_NE(Board(), before);
    EXPECT_EQ(GetDimScreenCount(), 0);
    // The child's container was only read.
    EXPECT_TRUE(fs::exists(UserPath()));
}

TEST_F(LabFilesPicker, ScanningStepsThroughTheLabsThenCancelAndAfterASelectionCancelAndOpenFirst)
{
    WriteReadyMade({{0, 21, "One"}, {2, 23, "Three"}});
    // Scanning is on before the picker opens, so the targets below are the ones the picker sets up
    // for it.
    display.GetScanList()->SetActive(true);
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    // The empty entry between the labs is not a target; My labs is greyed.
    EXPECT_EQ(ScanTargets(), (std::vector<const void*>{picker->GetEntry(0), picker->GetEntry(2), picker->GetCancelButton()}));
    // A scanning press on a lab selects it; Cancel and Open come first then.
    ClickOn(picker->GetEntry(2));
    EXPECT_EQ(picker->GetSelectedLabId(), 23);
    // The two buttons move to the front, so the child reaches Open without stepping through all
    // the labs again; the labs follow in slot order.
    EXPECT_EQ(ScanTargets(), (std::vector<const void*>{picker->GetCancelButton(), picker->GetOpenButton(),
                                                        picker->GetEntry(0), picker->GetEntry(2)}));
    // Open under scanning counts at once.
    lab->SpriteClick(picker->GetOpenButton(), 0);
    EXPECT_EQ(Picker(), nullptr);
    // Shows that Open loaded the lab and did not merely close the picker.
    EXPECT_FALSE(board->GetParts().empty());
    display.GetScanList()->SetActive(false);
}

TEST_F(LabFilesPicker, ADamagedContainerOfTheChildsOwnGivesTheAlertAndLeadsBack)
{
    WriteReadyMade(Labs(2));
    fs::create_directories(UserPath().parent_path());
    // Nineteen bytes that are no container. The file exists and is not empty, so this differs from
    // a child who has no labs yet.
    const Bytes damaged = {'n', 'o', 't', ' ', 'a', ' ', 'l', 'a', 'b', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    std::ofstream(UserPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    // The button is not greyed by the damage; the container is found unreadable only when the
    // child goes there.
    EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerMyLabsUp);
    const Bytes before = Board();
    ClickOn(picker->GetThirdButton());
    ASSERT_EQ(alerts.size(), 1u);
    picker = Picker();
    ASSERT_NE(picker, nullptr);
    // The child ends up in the ready-made labs again and not on the bare board, still with a
    // single grey layer.
    EXPECT_EQ(picker->GetKind(), Kind::kReadyMade);
    EXPECT_EQ(GetDimScreenCount(), 1);
    EXPECT_EQ(FileBytes(UserPath()), damaged);
    EXPECT_EQ(Board(), before);
    lab->Key(27, 0);
    EXPECT_EQ(GetDimScreenCount(), 0);
}

// The child's labs are there but their slot table is lost (missing, too
// short for one entry, or naming no lab): My labs stays open to them, says
// the container cannot be read and leads back to the ready-made labs; the
// container is only read.
TEST_F(LabFilesPicker, ALostSlotTableOfTheChildsOwnGivesTheAlertAndLeadsBack)
{
    struct Case {
        const char* what;
        // Runs on the opened container of the child after it was written whole, and changes only
        // its slot table.
        std::function<void(CRscFile&)> damage;
    };
    auto table = [](CRscFile& rsc) { return rsc.GetResource(kLabSlotType, kLabContainerNumber); };
    // Makes the damage for one size. The inner function keeps copies of table and size, as it is
    // called long after cut has returned.
    auto cut = [table](int32_t size) {
        return [table, size](CRscFile& rsc) {
            Handle t = table(rsc);
            ASSERT_NE(t, nullptr);
            SetHandleSize(t, size);
            ASSERT_EQ(rsc.ChangedResource(t), 0);
        };
    };
    auto renumbered = [table](ResTag type, int16_t id) {
        return [table, type, id](CRscFile& rsc) {
            Handle t = table(rsc);
            ASSERT_NE(t, nullptr);
            // The bytes are copied before the table is removed, because the handle belongs to the
            // resource that goes away on the next line.
            const Bytes bytes(DerefHandle(t), DerefHandle(t) + GetHandleSize(t));
            // First and last number are the same, so the range takes out just the one table; the
            // labs keep their names, thumbnails and data.
            ASSERT_EQ(rsc.RemoveResourceRange(kLabSlotType, kLabContainerNumber, kLabContainerNumber), 0);
            ASSERT_EQ(rsc.AddResourceData(bytes.data(), static_cast<int32_t>(bytes.size()), type, id), 0);
        };
    };
    const Case cases[] = {
        {"no table", [](CRscFile& rsc) {
             ASSERT_EQ(rsc.RemoveResourceRange(kLabSlotType, kLabContainerNumber, kLabContainerNumber), 0);
         }},
        {"table of no bytes", cut(0)},
        {"table shorter than an entry", cut(3)},
        {"table of another number", renumbered(kLabSlotType, 2001)},
        {"table of another type", renumbered(MakeResTag("slOt"), kLabContainerNumber)},
        {"table naming no lab", [table](CRscFile& rsc) {
             Handle t = table(rsc);
             ASSERT_NE(t, nullptr);
             // Every entry then names lab 0, which means an empty slot. The table has its full
             // length but leads to none of the labs.
             std::fill(DerefHandle(t), DerefHandle(t) + GetHandleSize(t), uint8_t{0});
             ASSERT_EQ(rsc.ChangedResource(t), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count of alerts is checked for each case, so those of the case before must not add
        // to it.
        alerts.clear();
        WriteReadyMade(Labs(2));
        WriteContainer(UserPath(), ELabSlotOrder::kNative, {{0, 5, "my lamp"}, {1, 6, "my bell"}});
        {
            platform::BinaryFile file;
            ASSERT_EQ(file.Open(UserPath(), platform::BinaryFile::Access::ReadWrite, false, false), 0);
            CRscFile rsc;
            ASSERT_EQ(rsc.OpenOnFile(kLabContainerNumber, &file), 0);
            // The ASSERTs inside the damage leave only that function. This check stops the whole
            // test, so no case goes on with a container that was not damaged as meant.
            ASSERT_NO_FATAL_FAILURE(c.damage(rsc));
            rsc.Close();
            file.Close();
        }
        // Read after the damage was written and the file closed; this is the state that the picker
        // must leave as it is.
        const Bytes damaged = FileBytes(UserPath());
        const Bytes before = Board();
        COpenScrollLab* picker = Open();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerMyLabsUp) << "the way there stays open";
        ClickOn(picker->GetThirdButton());
        EXPECT_EQ(alerts.size(), 1u);
        picker = Picker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->GetKind(), Kind::kReadyMade);
        // Compared once after the failed visit and again after the picker has closed, so a late
        // write on closing would show as well.
        EXPECT_EQ(FileBytes(UserPath()), damaged);
        EXPECT_EQ(Board(), before);
        lab->Key(27, 0);
        EXPECT_EQ(Picker(), nullptr);
        EXPECT_EQ(FileBytes(UserPath()), damaged);
    }
    // A container of the child's that holds no labs at all has nothing to
    // show: the way there is greyed, and nothing is said.
    alerts.clear();
    // WriteContainer still stores a table with one entry for lab 0, much like the last case above.
    // There the labs themselves were stored and the button stayed open; here there are none, so
    // the labs decide and not the table.
    WriteContainer(UserPath(), ELabSlotOrder::kNative, {});
    COpenScrollLab* picker = Open();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), kBase + kPickerMyLabsOff);
    EXPECT_TRUE(alerts.empty());
    lab->Key(27, 0);
}

} // namespace
