// SPDX-License-Identifier: GPL-3.0-or-later
// Undo on a lab board: the two snapshots, what a commit keeps, what Undo,
// a second Undo, Clear all and a reset of the snapshots do; and the steps
// of the Ideas button through its list.
#include <gtest/gtest.h>

#include "LabBoard.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"

namespace {

using labtest::Bytes;
using labtest::RecordText;
namespace code = partrec::code;

Bytes BulbAndBattery()
{
    RecordText record;
    record.Add({0, 2});
    record.Part(code::kBTY, 2, 14, 4);
    record.Part(code::kLIT, 1, 6, 12, 0, {0});
    record.Add({1, 1, 30, 30, 0});
    return record.Build();
}

Bytes Switch()
{
    RecordText record;
    record.Add({0, 1});
    record.Part(code::kSWT, 1, 10, 10, 0, {1});
    record.Add({0});
    return record.Build();
}

class LabUndo : public labtest::LabBoard {
protected:
    // A change as the module sees it: the board changes, then the module
    // commits after the click.
    void Change(const Bytes& record)
    {
        ASSERT_TRUE(Load(record)) << labBoard->GetLoadError();
        labBoard->CommitUndoPoint();
    }
    void UndoClick()
    {
        labBoard->Undo();
        Settle();
        labBoard->CommitUndoPoint();
    }
    Bytes Snapshot(const DataWriter* writer) { return Bytes(writer->Data(), writer->Data() + writer->Size()); }
};

TEST_F(LabUndo, UndoTakesBackTheLastChangeAndASecondUndoBringsItBack)
{
    EXPECT_EQ(Snapshot(labBoard->GetCurrentSnapshot()), EmptyRecord());
    EXPECT_EQ(Snapshot(labBoard->GetPreviousSnapshot()), EmptyRecord());
    Change(BulbAndBattery());
    const int16_t batteries = Quantity(code::kBTY, 2);
    UndoClick();
    EXPECT_EQ(Saved(), EmptyRecord()) << "an Undo after the first change empties the board";
    EXPECT_EQ(Quantity(code::kBTY, 2), batteries + 1);
    UndoClick();
    EXPECT_EQ(Saved(), BulbAndBattery());
    EXPECT_EQ(Quantity(code::kBTY, 2), batteries);

    Change(Switch());
    UndoClick();
    EXPECT_EQ(Saved(), BulbAndBattery());
    UndoClick();
    EXPECT_EQ(Saved(), Switch());
}

TEST_F(LabUndo, ACommitWithoutAChangeKeepsBothSnapshots)
{
    Change(BulbAndBattery());
    const Bytes previous = Snapshot(labBoard->GetPreviousSnapshot());
    const Bytes current = Snapshot(labBoard->GetCurrentSnapshot());
    EXPECT_FALSE(labBoard->IsModified());
    labBoard->CommitUndoPoint();
    EXPECT_EQ(Snapshot(labBoard->GetPreviousSnapshot()), previous);
    EXPECT_EQ(Snapshot(labBoard->GetCurrentSnapshot()), current);
}

TEST_F(LabUndo, ClearAllIsUndoneAndOnAnEmptyBoardCommitsNothing)
{
    labBoard->CallRefresh();
    Settle();
    EXPECT_FALSE(labBoard->IsModified()) << "clearing an empty board changes nothing";

    Change(BulbAndBattery());
    labBoard->CallRefresh();
    Settle();
    EXPECT_TRUE(labBoard->IsModified());
    labBoard->CommitUndoPoint();
    EXPECT_EQ(Saved(), EmptyRecord());
    EXPECT_TRUE(labBoard->GetFloaters().empty());
    UndoClick();
    EXPECT_EQ(Saved(), BulbAndBattery());
}

TEST_F(LabUndo, AfterAResetUndoChangesNothing)
{
    Change(BulbAndBattery());
    Change(Switch());
    labBoard->ResetUndo();
    EXPECT_FALSE(labBoard->IsModified());
    EXPECT_EQ(Snapshot(labBoard->GetPreviousSnapshot()), Switch());
    UndoClick();
    EXPECT_EQ(Saved(), Switch());
}

struct StepCase {
    int16_t index;
    int16_t count;
    bool backwards;
    int16_t next;
};

TEST(LabIdeas, TheIdeasButtonStepsRoundItsList)
{
    const StepCase cases[] = {
        {-1, 5, false, 0}, // the first click loads idea 0
        {-1, 5, true, 4},  // the first Ctrl click the last
        {0, 5, true, 4},   // Ctrl on idea 0 goes to the last
        {4, 5, false, 0},  // on the last, forwards to idea 0
        {2, 5, false, 3},  {2, 5, true, 1}, {0, 1, false, 0}, {0, 1, true, 0},
        {-1, 0, false, -1}, // an empty list loads nothing
        {7, 5, false, 0},   // an index past a list that shrank starts again
    };
    for (const StepCase& c : cases)
        EXPECT_EQ(IdeasButton::NextIndex(c.index, c.count, c.backwards), c.next)
            << c.index << " of " << c.count << (c.backwards ? " backwards" : "");
}

} // namespace
