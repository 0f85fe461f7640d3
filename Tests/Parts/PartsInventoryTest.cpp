// SPDX-License-Identifier: GPL-3.0-or-later
// The parts bin: its category buttons after every list, its views, finding
// and bringing supplies to the front, its scroll sound and arrows, and the
// placing of lab parts through it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "PartsEngine.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Visual/InventoryGroup.h"
#include "Visual/InventoryItem.h"

namespace {

using Bytes = std::vector<uint8_t>;
using partstest::gLab;

DataReader RecordAt(DataWriter& writer, CircuitBoardPosition hole, int16_t selection = 0)
{
    for (int16_t field : {hole.mRow, hole.mColumn, int16_t{0}, selection})
        writer.WriteValue<int16_t>(field);
    return DataReader::OverCopy(writer.Data(), writer.Size(), 0);
}

// The shipped lab module: list 100, the batteries in category 0.
class PartsInventory : public partstest::PartsBin {};

TEST_F(PartsInventory, TheInstanceIsTheBinWhileItLives)
{
    EXPECT_EQ(CircuitPartInventory::GetInstance(), bin);
    delete bin;
    bin = nullptr;
    EXPECT_EQ(CircuitPartInventory::GetInstance(), nullptr);
}

TEST_F(PartsInventory, TheShippedListEnablesTheCategoriesItFillsAndLoadingTwiceAddsNothing)
{
    int32_t groups = 0;
    std::vector<int32_t> supplies(kCategoryCount, 0);
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(bin->LoadList(100, 1));
        InventoryButtonGroup& buttons = bin->GetCategoryButtons();
        EXPECT_TRUE(buttons.IsShown());
        EXPECT_EQ(buttons.GetDefaultCategory(), 0);
        ASSERT_TRUE(buttons.HasSelection());
        EXPECT_EQ(buttons.GetSelectedId(), 0);
        EXPECT_EQ(bin->GetActiveCategory(), 0);
        // A category's button is enabled exactly when the list put parts in it.
        for (int16_t i = 0; i < kCategoryCount; ++i) {
            const auto* group = bin->FindGroup(i);
            const int32_t count = group ? group->Supplies().GetCount() : 0;
            EXPECT_EQ(buttons.GetEntry(buttons.FindById(i)).button->IsDisabled(), count == 0) << i;
            if (round == 0)
                supplies[static_cast<size_t>(i)] = count;
            else
                EXPECT_EQ(count, supplies[static_cast<size_t>(i)]) << i;
        }
        if (round == 0)
            groups = bin->Groups().GetCount();
        else
            EXPECT_EQ(bin->Groups().GetCount(), groups);
        EXPECT_EQ(supplies[0], 4);
    }
    // The buttons sit where they belong after the clear's slide.
    InventoryButtonGroup& buttons = bin->GetCategoryButtons();
    EXPECT_EQ(buttons.GetEntry(buttons.FindById(0)).button->GetLocation(), CPoint16(5, 59));
    EXPECT_EQ(buttons.GetEntry(buttons.FindById(7)).button->GetLocation(), CPoint16(5, 228));
    // The first pile shows its part inside the bin's clip area.
    CircuitPartSupply* cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    CircuitBinPart* part = GetBinPart(cells->GetTopItem());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->IsVisible());
    EXPECT_TRUE(CRect16(93, 73, 159, 249).Contains(cells->GetRect()));
}

// A pile is as wide as its part turned; the tall battery's is wider than
// the clip area, but the part as it lies fits: brought into view, it shows.
TEST_F(PartsInventory, APileWiderThanTheBinShowsAPartThatFits)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    CircuitPartSupply* tall = bin->BringSupplyToFront({partrec::code::kBTY, 103});
    ASSERT_NE(tall, nullptr);
    for (int i = 0; i < 120; ++i)
        Wait(1);
    const CRect16 clip(93, 73, 159, 249);
    EXPECT_FALSE(clip.Contains(tall->GetRect()));
    CircuitBinPart* part = GetBinPart(tall->GetTopItem());
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(clip.Contains(part->GetFrameRect()));
    EXPECT_TRUE(part->IsVisible());
}

// Every battery of the shipped bin shows when brought into view, also the
// 4.5 V and 9 V ones, whose pictures are wider than the bin (cut at the
// sides): a child can take each one.
TEST_F(PartsInventory, EveryBatteryShowsWhenBroughtIntoView)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    for (int16_t id : {1, 2, 3, 103}) {
        CircuitPartSupply* supply = bin->BringSupplyToFront({partrec::code::kBTY, id});
        ASSERT_NE(supply, nullptr) << id;
        for (int i = 0; i < 120; ++i)
            Wait(1);
        CircuitBinPart* part = GetBinPart(supply->GetTopItem());
        ASSERT_NE(part, nullptr) << id;
        EXPECT_TRUE(part->IsVisible()) << "battery " << id;
    }
}

TEST_F(PartsInventory, SchematicTwiceSwitchesOnceAndReachesNewParts)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    CircuitPartSupply* cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
    CircuitBinPart* part = GetBinPart(cells->GetTopItem());
    const int16_t realColumn = part->GetColumn();
    bin->ShowSchematic();
    EXPECT_EQ(part->IsSchematicShown(), 1);
    EXPECT_EQ(part->GetColumn(), realColumn + 2);
    EXPECT_EQ(cells->GetSchematicFlag(), 1);
    bin->ShowSchematic();
    EXPECT_EQ(part->GetColumn(), realColumn + 2);
    // A part already on the board is the board's to switch.
    DataWriter writer;
    DataReader reader = RecordAt(writer, {5, 5});
    CircuitBinPart* placed = bin->CreatePartFromRecord(board.get(), &reader, {partrec::code::kBTY, 2}, 1, 0);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->IsSchematicShown(), 1);
    bin->ShowReal();
    EXPECT_EQ(placed->IsSchematicShown(), 1);
    EXPECT_EQ(GetBinPart(cells->GetTopItem())->GetColumn(), realColumn);
    EXPECT_EQ(cells->GetSchematicFlag(), 0);
    EXPECT_EQ(bin->GetSchematicFlag(), 0);
}

TEST_F(PartsInventory, FindSupplyWithOnlyNonEmptySkipsEmptyPiles)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    CircuitPartSupply* nine = bin->FindSupply({partrec::code::kBTY, 3}, 1);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(bin->FindSupply({partrec::code::kBTY, kAnyVariant}, 0), bin->FindSupply({partrec::code::kBTY, 1}, 0));
    // The 9 V pile runs empty.
    for (int16_t column : {5, 12}) {
        DataWriter writer;
        DataReader reader = RecordAt(writer, {5, column});
        ASSERT_NE(bin->CreatePartFromRecord(board.get(), &reader, {partrec::code::kBTY, 3}, 1, 0), nullptr);
    }
    ASSERT_TRUE(nine->IsEmpty());
    EXPECT_EQ(bin->FindSupply({partrec::code::kBTY, 3}, 1), nullptr);
    EXPECT_EQ(bin->FindSupply({partrec::code::kBTY, 3}, 0), nine);
    EXPECT_EQ(bin->FindSupply({partrec::code::kBTY, 7}, 0), nullptr);
    EXPECT_EQ(bin->BringSupplyToFront({partrec::code::kBTY, 3}), nullptr);
}

TEST_F(PartsInventory, ALabPartMissingFromTheBinChangesNoQuantity)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    // Only the cells in the bin: the 4.5 V battery comes from lab data anyway.
    delete bin;
    bin = new CircuitPartInventory(gLab->root, 0);
    bin->AddEntry({partrec::code::kBTY, 1, 4});
    CircuitPartSupply* cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    DataWriter writer;
    DataReader reader = RecordAt(writer, {5, 5}, -1);
    CircuitBinPart* part = bin->CreatePartFromRecord(board.get(), &reader, {partrec::code::kBTY, 2}, 1, 0);
    ASSERT_NE(part, nullptr);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_FALSE(part->IsFromBin());
    EXPECT_EQ(cells->GetQuantity(), 4);
    // Taken off the board it is deleted, after the event.
    const EWeakRef<EAnimation> held(part);
    part->RemoveFromBoard();
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_EQ(held.Get(), nullptr);
    EXPECT_EQ(cells->GetQuantity(), 4);
}

TEST_F(PartsInventory, AKindWithoutASupplyIsAFailureAndADecorationEntryMakesItsPile)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    DataWriter writer;
    DataReader reader = RecordAt(writer, {5, 5});
    for (int16_t fromBin : {0, 1})
        EXPECT_EQ(bin->CreatePartFromRecord(board.get(), &reader, {MakePartCode("RES"), 1}, fromBin, 0),
                  nullptr);
    EXPECT_TRUE(board->Parts().empty());
    DataWriter floater;
    floater.WriteValue<int16_t>(3);
    DataReader floaterReader = DataReader::OverCopy(floater.Data(), floater.Size(), 0);
    EXPECT_FALSE(bin->CreateFloaterFromRecord(board.get(), &floaterReader, 1)) << "a record cut after its id";
    // A decoration entry of a list makes its pile in its group; one the
    // module has no definition for is skipped.
    bin->AddEntry({partrec::code::kFLT, 1, 1});
    bin->AddEntry({partrec::code::kFLT, 99, 1});
    EXPECT_EQ(bin->FindGroup(0)->Supplies().GetCount(), 5);
}

TEST_F(PartsInventory, TheScrollSoundDoesNotRestartWhilePlaying)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    ESoundPlayer& sound = bin->GetScrollSound();
    bin->Scrolled(20);
    ASSERT_TRUE(sound.IsPlaying());
    const int16_t channel = sound.GetChannel();
    const uint32_t position = [&] {
        Wait(3);
        return GetSoundPosition(channel);
    }();
    bin->Scrolled(20);
    EXPECT_EQ(sound.GetChannel(), channel);
    EXPECT_GE(GetSoundPosition(channel), position);
    bin->UpScrollReleased();
    EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(PartsInventory, TheArrowsFollowWhatThereIsToSee)
{
    ASSERT_TRUE(bin->LoadList(100, 1));
    // Three piles of 100 in a window of 176: more below, nothing above.
    EXPECT_TRUE(bin->GetUpButton().IsDisabled());
    EXPECT_FALSE(bin->GetDownButton().IsDisabled());
    bin->ScrollDown();
    EXPECT_FALSE(bin->GetUpButton().IsDisabled());
    bin->DownScrollReleased();
    bin->Clear();
    EXPECT_TRUE(bin->GetUpButton().IsDisabled());
    EXPECT_TRUE(bin->GetDownButton().IsDisabled());
}

TEST_F(PartsInventory, TheShippedCategoryHelpTextsExist)
{
    for (int16_t index = kCategoryHelpIndex; index < kCategoryHelpIndex + kCategoryCount; ++index) {
        char text[256] = {};
        GetIndString(text, 925, index, sizeof text);
        EXPECT_GT(std::string(text).size(), 10u) << index;
    }
    InventoryButtonGroup& buttons = bin->GetCategoryButtons();
    for (int16_t i = 0; i < kCategoryCount; ++i) {
        int16_t help = -1;
        ASSERT_EQ(buttons.GetEntry(buttons.FindById(i)).button->GetHelpIndex(help), 1);
        EXPECT_EQ(help, kCategoryHelpIndex + i);
    }
}

// A lab module of its own: cells in categories 3 and 5 (blank pictures), and
// lists of them.
class PartsInventoryLists : public PartsInventory {
protected:
    static constexpr int16_t kGroupOf[] = {0, 3, 3, 5, 5, 5, 5};
    void WriteLabModule(const std::filesystem::path& local) override
    {
        std::map<std::pair<ResTag, int>, Bytes> resources;
        resources[{partrec::kPartTypeTag, 2101}] = partrec::EncodePartTypes({{partrec::code::kBTY, 1}});
        for (int16_t variant = 1; variant <= 6; ++variant) {
            Bytes definition;
            for (int16_t field : {variant, kGroupOf[variant], int16_t{1}, int16_t{1}, int16_t{1}})
                partrec::PutInt16(definition, field);
            resources[{partrec::PartCodeTag(partrec::code::kBTY), 2000 + variant}] = definition;
        }
        partrec::SPartAppearance appearance;
        appearance.name = "Cell";
        appearance.imageId = 200;
        appearance.width = 60;
        appearance.height = 26;
        appearance.connectors = {{1, 1, 52, 13}, {2, 2, 7, 13}};
        resources[{partrec::kAppearanceTag, 2001}] = partrec::EncodeAppearance(appearance);
        partstest::AddPartPictures(resources, appearance);
        resources[{partrec::kVoltageSourceTag, 2001}] = Bytes{15, 0, 0xFF, 0xFF};
        resources[{partrec::kResistorTag, 2001}] = Bytes{5, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        const auto cell = [](int16_t variant) { return partrec::SInventoryEntry{partrec::code::kBTY, variant, 3}; };
        resources[{partrec::kInventoryTag, 2100}] = partrec::EncodeInventory({cell(1), cell(2)});
        resources[{partrec::kInventoryTag, 2101}] = partrec::EncodeInventory({});
        resources[{partrec::kInventoryTag, 2102}] =
            partrec::EncodeInventory({cell(1), cell(3), cell(4), cell(5), cell(6)});
        resfile::CResFileWriter writer;
        writer.Add(MakeResTag("PNT"), 2000, Bytes(4, 0));
        for (const auto& [key, data] : resources)
            writer.Add(key.first, static_cast<uint16_t>(key.second), data);
        testsupport::WriteModuleFile(local, 2, writer);
    }
    std::vector<bool> Enabled()
    {
        std::vector<bool> enabled;
        InventoryButtonGroup& buttons = bin->GetCategoryButtons();
        for (int16_t i = 0; i < kCategoryCount; ++i)
            enabled.push_back(!buttons.GetEntry(buttons.FindById(i)).button->IsDisabled());
        return enabled;
    }
};

TEST_F(PartsInventoryLists, CategoryButtonsFollowTheListNotTheCaller)
{
    // All in category 3: only button 3, and category 3 shown, whatever the
    // caller asked for.
    ASSERT_TRUE(bin->LoadList(100, 1));
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true, false, false, false, false}));
    EXPECT_EQ(bin->GetCategoryButtons().GetDefaultCategory(), 3);
    EXPECT_EQ(bin->GetActiveCategory(), 3);
    // No entries: every button disabled, no default.
    ASSERT_TRUE(bin->LoadList(101, 1));
    EXPECT_EQ(Enabled(), std::vector<bool>(8, false));
    EXPECT_EQ(bin->GetCategoryButtons().GetDefaultCategory(), kNoCategory);
    EXPECT_TRUE(bin->HasNoActiveCategory());
    EXPECT_TRUE(bin->Groups().IsEmpty());
    // A missing list leaves the bin empty too.
    EXPECT_FALSE(bin->LoadList(77, 0));
    EXPECT_TRUE(bin->Groups().IsEmpty());
}

TEST_F(PartsInventoryLists, BringingASupplyToTheFrontSelectsItsCategoryAndScrollsOnlyWhenNeeded)
{
    ASSERT_TRUE(bin->LoadList(102, 0));
    EXPECT_EQ(bin->GetActiveCategory(), 3);
    // The first pile of category 5 is in view once its category is shown.
    CircuitPartSupply* first = bin->BringSupplyToFront({partrec::code::kBTY, 3});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(bin->GetActiveCategory(), 5);
    EXPECT_EQ(bin->GetCategoryButtons().GetSelectedId(), 5);
    EXPECT_EQ(first->GetCorner().y, 73);
    // The fourth is not: it comes to the top.
    CircuitPartSupply* fourth = bin->BringSupplyToFront({partrec::code::kBTY, 6});
    ASSERT_NE(fourth, nullptr);
    EXPECT_EQ(fourth->GetCorner().y, 73);
    EXPECT_FALSE(bin->GetUpButton().IsDisabled());
    // In view already: nothing moves, and its category stays.
    EXPECT_EQ(bin->BringSupplyToFront({partrec::code::kBTY, 6}), fourth);
    EXPECT_EQ(fourth->GetCorner().y, 73);
    // The first pile of category 3 selects category 3 again.
    EXPECT_NE(bin->BringSupplyToFront({partrec::code::kBTY, 1}), nullptr);
    EXPECT_EQ(bin->GetActiveCategory(), 3);
}

} // namespace
