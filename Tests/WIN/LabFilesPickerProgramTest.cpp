// SPDX-License-Identifier: GPL-3.0-or-later
// The lab picker in the whole program: the Labs button opens the panel of
// ready-made labs over the greyed lab, a double click on the first one
// loads it and it solves at once (its bulb lights), and Undo goes back to
// the board from before, a second Undo to the lab again. The ready-made
// container is the one the build ships beside the module files; a build
// without it gets a small one of our own in its place.
#include <gtest/gtest.h>

#include "LabFilesProgram.h"
#include "Support/TempFolder.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

namespace {

using wintest::LabFilesProgram;
namespace fs = std::filesystem;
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

// A lab of the ready-made ones or of the child's own that is damaged (a
// wire count one too small, a part of a module the program does not have)
// is refused with the lab's alert, the board as it was.
TEST_F(LabFilesProgram, ADamagedLabFromLabsOrMyLabsIsRefusedWithTheLabAlert)
{
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 2, 1, 0, 1));
    board->CommitUndoPoint();
    Tick(10);
    const Bytes before = Saved();
    Bytes shortCount = IdeaRecord(1);
    ASSERT_GT(shortCount.size(), 10u);
    --shortCount[8];
    Bytes foreign = IdeaRecord(1);
    foreign[10 + size_t{foreign[8]} * 14 + 5] = 0x0C;
    fs::remove(resources.Path() / "lab2000.rsc");
    WriteLabContainer(resources.Path() / "lab2000.rsc", "Two wires short", shortCount);
    WriteMyLab("My odd lamp", foreign);

    auto openFirst = [&](bool mine) {
        Click(lab->GetLabsButton());
        COpenScrollLab* picker = Picker();
        ASSERT_NE(picker, nullptr);
        if (mine) {
            PressAnim(picker->GetThirdButton(), 20, 10);
            picker = Picker();
            ASSERT_NE(picker, nullptr);
            ASSERT_EQ(picker->GetKind(), LabContainer::EKind::kUser);
        }
        ASSERT_NE(picker->GetEntryLab(0), 0);
        const CPoint16 onLab = Middle(picker->GetEntry(0));
        Press(onLab, {});
        Tick(3);
        Press(onLab, {});
        Tick(30);
        EXPECT_EQ(Picker(), nullptr);
    };
    for (const bool mine : {false, true}) {
        SCOPED_TRACE(mine ? "My labs" : "Labs");
        shown.clear();
        ASSERT_NO_FATAL_FAILURE(openFirst(mine));
        ASSERT_EQ(shown.size(), 1u) << "the lab's alert alone: " << testing::PrintToString(shown);
        EXPECT_NE(shown[0].find("At: Opening a lab."), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("The lab could not be read."), std::string::npos) << shown[0];
        EXPECT_EQ(Saved(), before) << "the board is as it was";
        EXPECT_EQ(engine.GetFailure(), "");
    }
}

// Without the ready-made labs, or with their container damaged, Labs says
// that they cannot be read; its panel still leads to the child's own labs,
// which open. Without labs of the child's either, the alert is all.
TEST_F(LabFilesProgram, WithoutTheReadyMadeLabsLabsSaysSoAndMyLabsStillOpens)
{
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    const Bytes empty = Saved();
    fs::remove(resources.Path() / "lab2000.rsc");
    Click(lab->GetLabsButton());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("At: Opening a lab."), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The ready-made labs could not be read."), std::string::npos) << shown[0];
    EXPECT_EQ(Picker(), nullptr) << "nothing to show: no labs of the child's";
    EXPECT_EQ(GetDimScreenCount(), 0);

    const Bytes idea = IdeaRecord(1);
    WriteMyLab("My lamp", idea);
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "a damaged container" : "no container");
        if (damaged)
            testsupport::WriteText(resources.Path() / "lab2000.rsc", "these are not the ready-made labs");
        ASSERT_TRUE(board->Load(empty.data(), static_cast<int32_t>(empty.size()), 1, 0, 1));
        shown.clear();
        Click(lab->GetLabsButton());
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("The ready-made labs could not be read."), std::string::npos) << shown[0];
        COpenScrollLab* picker = Picker();
        ASSERT_NE(picker, nullptr) << "the panel leads to the child's labs";
        EXPECT_EQ(picker->GetKind(), LabContainer::EKind::kReadyMade);
        EXPECT_EQ(picker->GetEntryLab(0), 0);
        EXPECT_EQ(GetAnimSprite(picker->GetThirdButton()), (kLabPickerPictures + kPickerMyLabsUp) % 1000);
        PressAnim(picker->GetThirdButton(), 20, 10);
        picker = Picker();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->GetKind(), LabContainer::EKind::kUser);
        EXPECT_EQ(picker->GetEntryName(0), "My lamp");
        const CPoint16 onLab = Middle(picker->GetEntry(0));
        Press(onLab, {});
        Tick(3);
        Press(onLab, {});
        Tick(30);
        EXPECT_EQ(Picker(), nullptr);
        EXPECT_EQ(shown.size(), 1u) << testing::PrintToString(shown);
        EXPECT_TRUE(Lit()) << "the child's lab is on the board";
    }
}

} // namespace
