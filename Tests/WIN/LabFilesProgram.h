// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab files in the whole program: the lab on the build's data folder,
// seen through a folder of the test's own, with a ready-made lab container
// (the build's, or a small one of our own when the build has none), and
// what the lab-file tests click and read.
#include <gtest/gtest.h>

#include <cctype>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/PrefsHost.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DialogFrame.h"
#include "Foundation/DataWriter.h"
#include "Engine/Core/Toolbox.h"
#include "LabProgram.h"
#include "Ruvuzivi/Workbench/CImpExpFileDialog.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EGraphicText.h"
#include "Visual/EScrollableTextList.h"
#include "Platform/BinaryFile.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabsButton.h"
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"
#include "Support/TempFolder.h"

namespace wintest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class LabFilesProgram : public LabProgram {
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
    void WriteOwnLabs() { WriteLabContainer(resources.Path() / "lab2000.rsc", "A bulb and a battery", IdeaRecord(1)); }
    static Bytes IdeaRecord(int16_t id)
    {
        void* idea = LoadResourceCopy(MakeResTag("IDA"), id);
        EXPECT_NE(idea, nullptr);
        if (!idea)
            return {};
        const Bytes data(static_cast<uint8_t*>(idea),
                         static_cast<uint8_t*>(idea) + GetResourceSize(MakeResTag("IDA"), id));
        FreeResourceCopy(idea);
        return data;
    }
    // A lab container (the ready-made labs' big-endian slot table, or the
    // child's own in this machine's order) holding one lab in slot 0.
    static void WriteLabContainer(const fs::path& path, const std::string& name, const Bytes& data,
                                  ELabSlotOrder order = ELabSlotOrder::kBigEndian)
    {
        fs::remove(path);
        platform::BinaryFile file;
        ASSERT_EQ(file.Open(path, platform::BinaryFile::Access::ReadWrite, true, false), 0);
        CRscFile rsc;
        ASSERT_EQ(rsc.OpenOnFile(kLabContainerNumber, &file), 0);
        ASSERT_EQ(rsc.AddResourceData(name.data(), static_cast<int32_t>(name.size()), kLabNameType, 1), 0);
        ASSERT_EQ(rsc.AddResourceData(data.data(), static_cast<int32_t>(data.size()), kLabDataType, 1), 0);
        const SLabSlot slot{0, 1};
        const Bytes table = EncodeLabSlotTable(&slot, 1, order);
        ASSERT_EQ(rsc.AddResourceData(table.data(), static_cast<int32_t>(table.size()), kLabSlotType,
                                      kLabContainerNumber),
                  0);
        rsc.Close();
        file.Close();
    }
    // The child's own labs: one, in the child's folder.
    static void WriteMyLab(const std::string& name, const Bytes& data)
    {
        const fs::path path(LabContainer::UserContainerPath());
        ASSERT_FALSE(path.empty());
        fs::create_directories(path.parent_path());
        WriteLabContainer(path, name, data, ELabSlotOrder::kNative);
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
    // Keys as the window system hands them over, each with its character.
    void TypeText(const std::string& text)
    {
        for (char c : text) {
            platform::Event key;
            key.kind = platform::EventKind::KeyDown;
            key.key = c == ' ' ? 0x20 : std::toupper(static_cast<unsigned char>(c));
            key.text = static_cast<unsigned char>(c);
            engine.SafeKeyDown(key);
            Tick(2);
        }
    }
    // A click at this offset into the animation's picture.
    void PressAnim(CCorAnim* anim, int16_t dx, int16_t dy)
    {
        ASSERT_NE(anim, nullptr);
        Press(CPoint16(static_cast<int16_t>(GetAnimX(anim) + dx), static_cast<int16_t>(GetAnimY(anim) + dy)), {});
        Tick(20);
    }
    // The Open and Snapshot chooser's: the middle of a button or a row, a
    // click on it, the chooser, its rows, a lab file written.
    static CPoint16 Middle(EVisualItem* item)
    {
        CRect16 frame;
        if (auto* strip = dynamic_cast<EFilmStrip*>(item))
            frame = strip->GetFrameRect();
        else if (auto* text = dynamic_cast<EGraphicText*>(item))
            frame = text->GetFrameRect();
        return CPoint16((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2);
    }
    void Click(EVisualItem* item)
    {
        Press(Middle(item), {});
        Tick(30);
    }
    // The child's own folder, where Open and Photo start.
    fs::path UserFolder()
    {
        const std::string folder = GetUserFolder(GetPrefsHost().CurrentUser());
        EXPECT_FALSE(folder.empty());
        fs::create_directories(folder);
        return fs::path(folder);
    }
    CImpExpFileDialog* Chooser() { return dynamic_cast<CImpExpFileDialog*>(GetCurrentDirector()); }
    // The row of the list that shows the name.
    EVisualItem* RowOf(CImpExpFileDialog* dialog, const std::string& name)
    {
        EScrollableTextList* list = dialog->GetList();
        for (int16_t i = 0; i < list->GetRowCount(); ++i)
            if (ETextListItem* row = list->GetRow(i))
                if (row->GetLine() && name == row->GetLine()->GetChars())
                    return row;
        return nullptr;
    }
    // Open, the file's row, OK.
    void OpenThrough(const std::string& name)
    {
        Click(ElectricityModule::GetInstance()->GetOpenButton());
        CImpExpFileDialog* dialog = Chooser();
        ASSERT_NE(dialog, nullptr) << "the chooser is on top of the lab";
        EVisualItem* row = RowOf(dialog, name);
        ASSERT_NE(row, nullptr) << name;
        Click(row);
        EXPECT_EQ(dialog->GetNameText(), name);
        Click(dialog->GetOkButton());
    }
    void WriteLab(const fs::path& path, const DataWriter& record)
    {
        platform::BinaryFile file;
        ASSERT_EQ(file.Open(path, platform::BinaryFile::Access::ReadWrite, true, false), 0);
        CRscFile rsc;
        ASSERT_EQ(rsc.OpenOnFile(2000, &file), 0);
        ASSERT_EQ(rsc.AddResourceData(record.Data(), record.Size(), MakeResTag("data"), 2000), 0);
        rsc.Close();
        file.Close();
    }
    std::string BoardBytes()
    {
        std::unique_ptr<DataWriter> state;
        board->SaveState(state);
        return state ? std::string(reinterpret_cast<const char*>(state->Data()), size_t(state->Size())) : "";
    }
    COpenScrollLab* Picker() const { return ElectricityModule::GetInstance()->GetOpenLabPicker(); }

    testsupport::TempFolder resources;
};

} // namespace wintest
