// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book in the whole program: the lab's Fact book button opens it
// at the contents of its electricity section, Next turns three pages, Back
// goes back one, and the exit gives the lab back exactly as it was: the
// same composed frame, the same board, and the board still solving.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Engine/Display/CCorAnim.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Foundation/DataWriter.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBDemoFrame.h"
#include "Visual/EAnimation.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Support/PngFile.h"
#include "WholeProgram.h"

namespace {

// The common pictures that the Back and Contents buttons' descriptors name
// in module 5's file: the arrow pointer and the recording card.
constexpr int32_t kCommonArrow = 5110;
constexpr int32_t kCommonCard = 5120;

class FactBookProgram : public wintest::WholeProgram {
protected:
    void Start()
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        // No help bubbles: the frames compared are the lab's own.
        engine.GetAppPrefsBlock(nullptr)->mouseOverHelp = 0;
        ASSERT_EQ(engine.GetUserPrefs().Save(), 1);
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);
        lab = ElectricityModule::GetInstance();
        ASSERT_NE(lab, nullptr);
        board = lab->GetBuilder()->GetCurrentBoardOrNull();
        ASSERT_NE(board, nullptr);
    }
    // A click as the shell hands it on, the button already up, then two
    // ticks and a paint.
    void Click(CPoint16 at)
    {
        platform::SetMousePosition(at.x, at.y);
        engine.SafeMouseDownAt(at);
        Ticks(2);
        engine.SafePaint();
        CheckNoCommonPictures();
    }
    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            const uint32_t start = TimeInTicks();
            while (TimeInTicks() == start)
                clock.Advance(1);
            engine.Tick();
            CheckNoCommonPictures();
        }
    }
    void CheckNoCommonPictures()
    {
        CAnimList* anims = display->GetAnimList();
        for (int32_t i = 0; anims && i < anims->GetCount(); ++i) {
            const int32_t id = anims->GetAt(i)->GetSpriteId();
            if (id == kCommonArrow || id == kCommonCard)
                ADD_FAILURE() << "a frame shows the common picture " << id;
        }
    }
    std::vector<uint8_t> Frame()
    {
        std::vector<uint8_t> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[static_cast<size_t>(y * 640 + x)] = display->GetWorkPage().GetPixelXY(x, y);
        return pixels;
    }
    void Save(const std::vector<uint8_t>& pixels, const std::string& name)
    {
        std::array<std::array<uint8_t, 3>, 256> palette{};
        for (size_t i = 0; i < 256; ++i) {
            const auto& e = window.Palette()[i];
            palette[i] = {e.red, e.green, e.blue};
        }
        const auto path = std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / name;
        EXPECT_TRUE(testsupport::WritePalettedPng(path, 640, 480, pixels, palette)) << path;
    }
    // The board's lab record, as Save and Undo keep it.
    std::vector<uint8_t> BoardRecord()
    {
        std::unique_ptr<DataWriter> record;
        board->SaveState(record);
        if (!record)
            return {};
        return std::vector<uint8_t>(record->Data(), record->Data() + record->Size());
    }

    // What the board shows of itself: each part's place on the screen and
    // the holes of its legs, in the board's order.
    std::vector<std::string> BoardParts()
    {
        std::vector<std::string> parts;
        for (CircuitPart* part : board->GetParts()) {
            const CPoint16 at = part->GetPartPosition();
            std::string text = std::to_string(at.x) + "," + std::to_string(at.y) + ":";
            for (Connector* leg : part->ConnectorList())
                text += " " + std::to_string(leg->GetHolePosition().mRow) + "," +
                        std::to_string(leg->GetHolePosition().mColumn);
            parts.push_back(text);
        }
        return parts;
    }
    std::string Title()
    {
        FBModule* book = GetFactBookDirector();
        return book && book->GetPageFrame() ? book->GetPageFrame()->GetTitleField() : "(no page)";
    }

    CDisplayEngine* display = nullptr;
    ElectricityModule* lab = nullptr;
    CircuitBoard* board = nullptr;
};

TEST_F(FactBookProgram, TheLabOpensTheBookTurnsItsPagesAndComesBackAsItWas)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    // A cell on the board, for the board to keep.
    std::unique_ptr<CircuitPartSupply> supply(CreateSupply({partrec::code::kBTY, 1, 1}, 0));
    ASSERT_NE(supply, nullptr);
    const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
    CircuitBinPart* cell = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                board->HoleToPoint({6, 9}) - CPoint16(leg.x, leg.y), 0);
    ASSERT_TRUE(cell->PrepareDrop(board) && cell->SetOnBoard(1));
    board->SolveNow();
    const CPoint16 rest(320, 470);
    platform::SetMousePosition(rest.x, rest.y);
    Ticks(10);
    engine.SafePaint();
    const std::vector<uint8_t> before = Frame();
    const std::vector<std::string> partsBefore = BoardParts();
    ASSERT_EQ(partsBefore.size(), 1u);
    const std::vector<uint8_t> recordBefore = BoardRecord();
    ASSERT_FALSE(recordBefore.empty());

    FactBookButton* button = lab->GetFactBookButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->IsEnabled());
    Click(button->GetCenter());
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(FBCurrentSection, kSectionElectricity);
    EXPECT_EQ(FBCurrentPage, 1);
    EXPECT_EQ(Title(), "Contents");
    Save(Frame(), "factbook-page-1.png");

    for (int i = 0; i < 3; ++i)
        Click(book->GetNextButton()->GetCenter());
    EXPECT_EQ(FBCurrentPage, 4);
    EXPECT_EQ(Title(), "A Simple Circuit");
    Save(Frame(), "factbook-page-4.png");
    Click(book->GetBackButton()->GetCenter());
    EXPECT_EQ(FBCurrentPage, 3);
    EXPECT_EQ(Title(), "Electric Current");

    Click(book->GetExitButton()->GetCenter());
    Ticks(3);
    ASSERT_EQ(engine.GetCurrentModule(), 2);
    EXPECT_EQ(GetFactBookDirector(), nullptr);
    EXPECT_EQ(ElectricityModule::GetInstance(), lab);
    EXPECT_EQ(lab->GetBuilder()->GetCurrentBoardOrNull(), board);

    // With the pointer back where it was, the lab's frame is the one it
    // showed before the book.
    platform::SetMousePosition(rest.x, rest.y);
    Ticks(10);
    engine.SafePaint();
    const std::vector<uint8_t> after = Frame();
    size_t differ = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differ += before[i] != after[i] ? 1 : 0;
    EXPECT_EQ(differ, 0u);
    if (differ) {
        Save(before, "factbook-lab-before.png");
        Save(after, "factbook-lab-after.png");
    }
    EXPECT_EQ(BoardParts(), partsBefore);
    EXPECT_EQ(BoardRecord(), recordBefore);
    EXPECT_FALSE(button->IsDown());

    // And it still solves.
    ASSERT_NE(board->GetAnalyzer(), nullptr);
    const uint32_t solutions = board->GetAnalyzer()->GetSolutionCount();
    board->SolveNow();
    Ticks(10);
    EXPECT_GT(board->GetAnalyzer()->GetSolutionCount(), solutions);
}

// Page 15 in the whole program: too much current warms the fuse wire and
// blows it with a pop, and the blown fuse stays; a small current then
// brings a new fuse, and its bulb glows on without the fuse blowing.
TEST_F(FactBookProgram, TheFusePageBlowsItsFuseAndBringsANewOne)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    Click(lab->GetFactBookButton()->GetCenter());
    ASSERT_EQ(engine.GetCurrentModule(), 5);
    FBModule* book = GetFactBookDirector();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(book->FollowPage(15));
    Ticks(2);
    engine.SafePaint();
    EXPECT_EQ(Title(), "Fuses and Breakers");
    FBDemoFrame* demo = book->GetDemoFrame();
    ASSERT_NE(demo, nullptr);
    ASSERT_EQ(demo->GetShownButtons(), 2);
    auto shown = [&](int i) { return GetAnimSprite(demo->GetPicture(i)->GetAnim()); };

    const uint32_t start = TimeInTicks();
    Click(demo->GetButton(2)->GetCenter());
    EXPECT_LE(TimeInTicks() - start, 8u * 60);
    EXPECT_TRUE(demo->GetButton(2)->IsDown());
    EXPECT_FALSE(demo->GetButton(1)->IsDown());
    // The engine names pictures by their number within the module.
    EXPECT_EQ(shown(2), 535) << "the blown fuse stays";
    Save(Frame(), "factbook-page-15-blown.png");

    Click(demo->GetButton(1)->GetCenter());
    EXPECT_TRUE(demo->GetButton(1)->IsDown());
    EXPECT_FALSE(demo->GetButton(2)->IsDown());
    EXPECT_EQ(shown(1), 315) << "a new fuse";
    for (int i = 2; i < FBDemoFrame::kPictures; ++i) {
        EXPECT_FALSE(demo->GetPicture(i)->IsMoving()) << i;
        EXPECT_EQ(shown(i), FBDemoFrame::kNoPicture) << i;
    }
    Save(Frame(), "factbook-page-15-new-fuse.png");

    Click(book->GetExitButton()->GetCenter());
    Ticks(3);
    EXPECT_EQ(engine.GetCurrentModule(), 2);
}

} // namespace
