// SPDX-License-Identifier: GPL-3.0-or-later
// Open and Snapshot in the whole program: the lab on the dummy drivers
// with a stepped clock, the child's clicks carried through the program. A
// foreign file is refused and the chooser stays; a cut lab file gets the
// lab's alert and the board stays as it was; a good lab file loads, and
// Undo comes back to the board before it. Snapshot writes nothing until
// the child says OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Foundation/DataWriter.h"
#include "Platform/BinaryFile.h"
#include "Platform/Files.h"
#include "Support/ImageDecoder.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CImpExpFileDialog.h"
#include "Ruvuzivi/Workbench/CImportExport.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EScrollableTextList.h"
#include "LabFilesProgram.h"

namespace {

namespace fs = std::filesystem;

using wintest::LabFilesProgram;
using Bytes = std::vector<uint8_t>;

TEST_F(LabFilesProgram, AForeignFileAndACutLabAreRefusedAndTheBoardStaysAsItWas)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    board->CommitUndoPoint();
    Tick(10);
    const std::string before = BoardBytes();
    std::unique_ptr<DataWriter> record;
    board->SaveState(record);
    WriteLab(UserFolder() / "whole.rsc", *record);
    {
        std::ifstream in(UserFolder() / "whole.rsc", std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(UserFolder() / "cut.rsc", std::ios::binary) << whole.substr(0, whole.size() - 9);
    }
    fs::remove(UserFolder() / "whole.rsc");
    std::ofstream(UserFolder() / "letter.rsc", std::ios::binary) << "Dear lab, this is not a lab file at all.";

    OpenThrough("letter.rsc");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "That is an unsupported file type.");
    CImpExpFileDialog* dialog = Chooser();
    ASSERT_NE(dialog, nullptr) << "the chooser stays for another choice";
    Click(dialog->GetCancelButton());
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_EQ(BoardBytes(), before);

    shown.clear();
    OpenThrough("cut.rsc");
    EXPECT_EQ(Chooser(), nullptr);
    ASSERT_EQ(shown.size(), 1u) << "the lab's error alert";
    EXPECT_NE(shown[0].find("At: Opening a lab file."), std::string::npos) << shown[0];
    EXPECT_NE(shown[0].find("The lab file could not be read"), std::string::npos) << shown[0];
    EXPECT_EQ(BoardBytes(), before) << "the board is as it was";
}

// A lab file is outside input. One changed byte that makes it name a part
// variant or a floater in a module the program does not have, or a wire
// count one too small, is refused with the lab's alert: no prompt for a
// module file, the board as it was, and the program runs on.
TEST_F(LabFilesProgram, ALabFileNamingWhatTheProgramDoesNotHaveIsRefusedWithTheLabAlert)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    board->CommitUndoPoint();
    Tick(10);
    const std::string before = BoardBytes();
    const Bytes record = Saved();
    ASSERT_EQ(board->GetFloaters().size(), 2u);
    const uint8_t wires = record[8];
    ASSERT_EQ(record[9], 0);
    // The first part's variant (a little-endian field after its type
    // index), and the first floater's id.
    const size_t variantHigh = 10 + size_t{wires} * 14 + 2 + 2 + 1;
    const size_t floaterHigh = record.size() - 2 * 8 + 1;
    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        {"a battery of variant 3074, in module 3", variantHigh, 0x0C},
        {"a battery of variant 6146, in module 6", variantHigh, 0x18},
        {"a battery of variant 32514, in module 32", variantHigh, 0x7F},
        {"a floater of id 3073, in module 3", floaterHigh, 0x0C},
        {"a floater of id 7169, in module 7", floaterHigh, 0x1C},
        {"a wire count one too small", 8, static_cast<uint8_t>(wires - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = record;
        ASSERT_NE(damaged[c.at], c.value);
        damaged[c.at] = c.value;
        DataWriter writer(static_cast<int32_t>(damaged.size()));
        writer.Write(damaged.data(), static_cast<int32_t>(damaged.size()));
        WriteLab(UserFolder() / "changed.rsc", writer);
        shown.clear();
        OpenThrough("changed.rsc");
        EXPECT_EQ(Chooser(), nullptr);
        ASSERT_EQ(shown.size(), 1u) << "the lab's alert alone: " << testing::PrintToString(shown);
        EXPECT_NE(shown[0].find("At: Opening a lab file."), std::string::npos) << shown[0];
        EXPECT_NE(shown[0].find("The lab file could not be read"), std::string::npos) << shown[0];
        EXPECT_EQ(BoardBytes(), before) << "the board is as it was";
        EXPECT_EQ(engine.GetFailure(), "");
        Tick(5);
        EXPECT_EQ(engine.GetCurrentModule(), 2) << "the lab runs on";
        fs::remove(UserFolder() / "changed.rsc");
    }
    // The lab goes on: Clear all, and the same file undamaged opens.
    Click(builder->GetClearAllButton());
    ASSERT_TRUE(board->GetParts().empty());
    DataWriter writer(static_cast<int32_t>(record.size()));
    writer.Write(record.data(), static_cast<int32_t>(record.size()));
    WriteLab(UserFolder() / "whole.rsc", writer);
    shown.clear();
    OpenThrough("whole.rsc");
    EXPECT_TRUE(shown.empty()) << shown.front();
    EXPECT_EQ(BoardBytes(), before);
}

TEST_F(LabFilesProgram, AGoodLabFileLoadsAndUndoComesBackToTheBoardBefore)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    board->CommitUndoPoint();
    Tick(10);
    const std::string idea = BoardBytes();
    const size_t parts = board->GetParts().size();
    std::unique_ptr<DataWriter> record;
    board->SaveState(record);
    WriteLab(UserFolder() / "my lamp.rsc", *record);
    Click(builder->GetClearAllButton());
    ASSERT_TRUE(board->GetParts().empty());
    const std::string cleared = BoardBytes();

    OpenThrough("my lamp.rsc");
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
    EXPECT_EQ(board->GetParts().size(), parts);
    EXPECT_EQ(BoardBytes(), idea);
    Click(builder->GetUndoButton());
    EXPECT_EQ(BoardBytes(), cleared) << "Undo: the board before the lab";
}

TEST_F(LabFilesProgram, SnapshotCreatesNothingWhenTheChildCancelsAndTheLabRestsMeanwhile)
{
    Click(ElectricityModule::GetInstance()->GetSnapshotButton());
    CImpExpFileDialog* dialog = Chooser();
    ASSERT_NE(dialog, nullptr);
    // The lab's buttons beside the chooser take no clicks while it is up.
    const std::string before = BoardBytes();
    Click(ElectricityModule::GetInstance()->GetIdeasButton());
    EXPECT_EQ(Chooser(), dialog);
    EXPECT_EQ(BoardBytes(), before) << "no idea was loaded under the chooser";
    const std::string name = dialog->GetNameText();
    EXPECT_EQ(name, "picture1.bmp") << "a free name, so that OK alone saves";
    Click(dialog->GetCancelButton());
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_FALSE(fs::exists(UserFolder() / name));
    EXPECT_TRUE(shown.empty());
}

TEST_F(LabFilesProgram, SnapshotsBmpShowsTheBoard)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    board->CommitUndoPoint();
    Tick(30);
    Click(ElectricityModule::GetInstance()->GetSnapshotButton());
    CImpExpFileDialog* dialog = Chooser();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->GetNameText(), "picture1.bmp");
    Click(dialog->GetOkButton());
    EXPECT_EQ(Chooser(), nullptr);
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
    Tick(2);

    const auto bytes = platform::ReadWholeFile(UserFolder() / "picture1.bmp");
    ASSERT_TRUE(bytes.has_value());
    const auto image = testsupport::DecodeWithFFmpeg(*bytes, testsupport::ImageKind::kBmp);
    ASSERT_TRUE(image.has_value());
    const CRect16 frame = board->GetFrameRect();
    ASSERT_EQ(image->width, frame.right - frame.left);
    ASSERT_EQ(image->height, frame.bottom - frame.top);
    // The picture is the board as the screen shows it, in its colours.
    platform::PaletteEntry colours[256] = {};
    GetScreenPaletteEntries(0, 256, colours);
    size_t same = 0;
    const size_t total = size_t(image->width) * size_t(image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const platform::PaletteEntry c = colours[display->GetWorkPage().GetPixelXY(frame.left + x, frame.top + y)];
            const uint8_t* p = &image->rgb[(size_t(y) * size_t(image->width) + size_t(x)) * 3];
            same += p[0] == c.red && p[1] == c.green && p[2] == c.blue;
        }
    EXPECT_GT(same, total * 95 / 100) << same << " of " << total;
}

} // namespace
