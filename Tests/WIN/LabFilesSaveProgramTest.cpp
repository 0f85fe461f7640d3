// SPDX-License-Identifier: GPL-3.0-or-later
// Saving in the whole program: a lit bulb is saved as "my lamp" with the
// Save button's screen, the program ends and starts again, and Labs, then
// "My labs", shows it; a double click brings back the very same board, lit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "LabFilesProgram.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/SaveButton.h"
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"

namespace {

using wintest::LabFilesProgram;
using Bytes = std::vector<uint8_t>;

CPoint16 Centre(const CRect16& r)
{
    return CPoint16(static_cast<int16_t>((r.left + r.right) / 2), static_cast<int16_t>((r.top + r.bottom) / 2));
}

TEST_F(LabFilesProgram, ALitBulbSavedAsMyLampComesBackLitAfterARestart)
{
    ElectricityModule* lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    // The first idea's circuit: a battery and a bulb, lit.
    void* idea = LoadResourceCopy(MakeResTag("IDA"), 1);
    ASSERT_NE(idea, nullptr);
    const Bytes circuit(static_cast<uint8_t*>(idea),
                        static_cast<uint8_t*>(idea) + GetResourceSize(MakeResTag("IDA"), 1));
    FreeResourceCopy(idea);
    ASSERT_TRUE(board->Load(circuit.data(), static_cast<int32_t>(circuit.size()), 1, 0, 1));
    Tick(10);
    ASSERT_TRUE(Lit());
    const Bytes saved = Saved();

    Click(lab->GetSaveButton());
    SaveSlotScreen* screen = lab->GetOpenSaveSlotScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->IsOpen());
    const CPoint16 from = Centre(screen->NewLabRect());
    const CPoint16 to = Centre(screen->SlotRect(0));
    Press(from, {CPoint16(static_cast<int16_t>((from.x + to.x) / 2), static_cast<int16_t>((from.y + to.y) / 2)), to});
    Tick(5);
    ASSERT_TRUE(screen->NewLabPlaced());
    TypeText("my lamp");
    EXPECT_EQ(screen->SlotName(0), "my lamp");
    PressAnim(screen->GetOkButton(), 60, 18);
    EXPECT_EQ(lab->GetOpenSaveSlotScreen(), nullptr);
    EXPECT_TRUE(shown.empty()) << shown.front();

    // The program ends and starts again, on an empty board.
    engine.Exit();
    platform::ClearEvents();
    platform::ReleaseAllKeys();
    platform::SetCommandLine("/LM");
    ResetHomeModule();
    ASSERT_NO_FATAL_FAILURE(LabFilesProgram::SetUp());
    lab = ElectricityModule::GetInstance();
    ASSERT_NE(lab, nullptr);
    EXPECT_TRUE(board->GetParts().empty());

    // Labs, "My labs", and a double click on the first.
    Click(lab->GetLabsButton());
    COpenScrollLab* picker = lab->GetOpenLabPicker();
    ASSERT_NE(picker, nullptr);
    PressAnim(picker->GetThirdButton(), 20, 10);
    picker = lab->GetOpenLabPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->GetEntryLab(0), 0);
    EXPECT_EQ(picker->GetEntryName(0), "my lamp");
    const CPoint16 onLab = Middle(picker->GetEntry(0));
    Press(onLab, {});
    Tick(3);
    Press(onLab, {});
    Tick(30);
    EXPECT_EQ(lab->GetOpenLabPicker(), nullptr);
    EXPECT_EQ(Saved(), saved);
    EXPECT_TRUE(Lit());
}

} // namespace
