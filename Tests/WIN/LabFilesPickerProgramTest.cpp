// The lab picker in the whole program: the Labs button opens the panel of
// ready-made labs over the greyed lab, a double click on the first one
// loads it and it solves at once (its bulb lights), and Undo goes back to
// the board from before, a second Undo to the lab again. The ready-made
// container is the one the build ships beside the module files; a build
// without it gets a small one of our own in its place.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DialogFrame.h"
#include "Foundation/DataWriter.h"
#include "LabProgram.h"
#include "Platform/BinaryFile.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabsButton.h"
#include "Support/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class LabFilesProgram : public wintest::LabProgram {
protected:
    LabFilesProgram()
    {
        // The build's data folder, file by file, in a folder of the test's.
        const fs::path data(ZARAVI_TEST_DATA_DIR);
        fs::create_directories(resources.Path());
        for (const fs::directory_entry& entry : fs::directory_iterator(data))
            fs::create_symlink(entry.path(), resources.Path() / entry.path().filename());
        engine.SetLocalResourceFolder(resources.Path().string() + "/");
    }
    void SetUp() override
    {
        LabProgram::SetUp();
        if (!HasShippedLabs())
            WriteOwnLabs();
    }
    bool HasShippedLabs() const { return fs::exists(resources.Path() / "lab2000.rsc"); }
    // One lab: the first idea's circuit, a battery and a bulb.
    void WriteOwnLabs()
    {
        void* idea = LoadResourceCopy(MakeResTag("IDA"), 1);
        ASSERT_NE(idea, nullptr);
        const Bytes data(static_cast<uint8_t*>(idea),
                         static_cast<uint8_t*>(idea) + GetResourceSize(MakeResTag("IDA"), 1));
        FreeResourceCopy(idea);
        platform::BinaryFile file;
        ASSERT_EQ(file.Open(resources.Path() / "lab2000.rsc", platform::BinaryFile::Access::ReadWrite, true, false), 0);
        CRscFile rsc;
        ASSERT_EQ(rsc.OpenOnFile(kLabContainerNumber, &file), 0);
        const std::string name = "A bulb and a battery";
        ASSERT_EQ(rsc.AddResourceData(name.data(), static_cast<int32_t>(name.size()), kLabNameType, 1), 0);
        ASSERT_EQ(rsc.AddResourceData(data.data(), static_cast<int32_t>(data.size()), kLabDataType, 1), 0);
        const SLabSlot slot{0, 1};
        const Bytes table = EncodeLabSlotTable(&slot, 1, ELabSlotOrder::kBigEndian);
        ASSERT_EQ(rsc.AddResourceData(table.data(), static_cast<int32_t>(table.size()), kLabSlotType,
                                      kLabContainerNumber),
                  0);
        rsc.Close();
        file.Close();
    }

    static CPoint16 Middle(EFilmStrip* button)
    {
        const CRect16 frame = button->GetFrameRect();
        return CPoint16((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    static CPoint16 Middle(CCorAnim* anim)
    {
        return CPoint16(static_cast<int16_t>(GetAnimX(anim) + 40), static_cast<int16_t>(GetAnimY(anim) + 40));
    }
    void Click(EFilmStrip* button)
    {
        Press(Middle(button), {});
        Tick(30);
    }
    bool Lit() const
    {
        for (CircuitPart* part : board->GetParts())
            if (auto* bulb = dynamic_cast<LightBulb*>(part); bulb && bulb->GetRow() > 0)
                return true;
        return false;
    }
    Bytes Saved()
    {
        std::unique_ptr<DataWriter> slot;
        board->SaveState(slot);
        return Bytes(slot->Data(), slot->Data() + slot->Size());
    }
    COpenScrollLab* Picker() const { return ElectricityModule::GetInstance()->GetOpenLabPicker(); }

    testsupport::TempFolder resources;
};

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
