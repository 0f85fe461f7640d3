// The lab picker in the whole program: the Labs button opens the panel of
// ready-made labs over the greyed lab, a double click on the first one
// loads it and it solves at once (its bulb lights), and Undo goes back to
// the board from before, a second Undo to the lab again. The ready-made
// container is the one the build ships beside the module files; a build
// without it gets a small one of our own in its place.
#include <gtest/gtest.h>

#include "LabFilesProgram.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

namespace {

using wintest::LabFilesProgram;
using Bytes = std::vector<uint8_t>;

TEST_F(LabFilesProgram, ADoubleClickOnAReadyMadeLabLoadsItAndUndoGoesBack)
{
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    const Bytes before = Saved();
    EXPECT_TRUE(board->GetParts().empty());

    Click(lab->GetLabsButton());
    COpenScrollLab* picker = Picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_GT(GetDimScreenCount(), 0);
    ASSERT_NE(picker->GetEntryLab(0), 0);
    EXPECT_FALSE(picker->GetEntryName(0).empty());
    // The panel is drawn: its frame and the first lab's picture.
    const CRect16 panel = picker->GetPanelRect();
    EXPECT_NE(display->GetWorkPage().GetPixelXY((panel.left + panel.right) / 2, panel.top + 1),
              display->GetWorkPage().GetPixelXY((panel.left + panel.right) / 2, panel.top - 20));

    // Two clicks on the lab, a few ticks apart.
    const CPoint16 onLab = Middle(picker->GetEntry(0));
    Press(onLab, {});
    Tick(3);
    ASSERT_EQ(Picker(), picker);
    EXPECT_EQ(picker->GetSelection(), 0);
    // Open comes alive, and the frame goes round the lab.
    EXPECT_EQ(GetAnimSprite(picker->GetOpenButton()), (kLabPickerPictures + kPickerOpenUp) % 1000);
    EXPECT_EQ(GetAnimSprite(picker->GetSelectionFrame()), (kLabPickerPictures + kPickerSelectionFrame) % 1000);
    Press(onLab, {});
    Tick(30);
    EXPECT_EQ(Picker(), nullptr);
    EXPECT_EQ(GetDimScreenCount(), 0);
    EXPECT_FALSE(board->GetParts().empty());
    EXPECT_TRUE(Lit());
    const Bytes loaded = Saved();

    // Undo: the empty board from before; Undo again: the lab, lit.
    Click(builder->GetUndoButton());
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(board->GetParts().empty());
    Click(builder->GetUndoButton());
    EXPECT_EQ(Saved(), loaded);
    EXPECT_TRUE(Lit());

    // Labs again, and Escape leaves the board as it is.
    Click(lab->GetLabsButton());
    ASSERT_NE(Picker(), nullptr);
    engine.SafeKeyDown(27);
    Tick(30);
    EXPECT_EQ(Picker(), nullptr);
    EXPECT_EQ(Saved(), loaded);
}

} // namespace
