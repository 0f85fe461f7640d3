// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped parts: every entry of the free-build inventory makes its
// supply, and each part lies on the holes at every angle in both views.
// The test leaves parts-sheet.png in the build folder: each part at its
// four angles, real and schematic, as the screen shows them.
#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CPalResItem.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "PartsEngine.h"
#include "Support/PngFile.h"
#include "Visual/EAnimation.h"

namespace {

class ShippedParts : public partstest::PartsEngine {
protected:
    std::vector<partrec::SInventoryEntry> FreeBuildInventory()
    {
        std::vector<partrec::SInventoryEntry> entries;
        EResourceRef list;
        EXPECT_TRUE(list.Load(partrec::kInventoryTag, 100));
        const uint32_t size = GetResourceSize(partrec::kInventoryTag, 100);
        EXPECT_EQ(partrec::ParseInventory(static_cast<const uint8_t*>(list.mData), size, entries),
                  partrec::RecordError::None);
        return entries;
    }
};

TEST_F(ShippedParts, EveryPartLiesOnItsHolesAtEveryAngleInBothViews)
{
    // The whole screen is the board, on the mat's colour.
    board = std::make_unique<testsupport::TestBoard>(CPoint16(0, 0), CPoint16(640, 480), partstest::gLab->root);
    lab.board = board.get();
    const int16_t matId = NewBitmap(640, 480, 0);
    FillBitmapRect(matId, CRect16(0, 0, 640, 480), 124, 0);
    auto mat = std::make_unique<EAnimation>(partstest::gLab->root, CPoint16(0, 0), 50, matId, 0, 1);

    const std::vector<partrec::SInventoryEntry> entries = FreeBuildInventory();
    ASSERT_EQ(entries.size(), 44u);
    // Two kinds a screen (the knobs and the distributor are large), the
    // screens one under the other in the sheet.
    constexpr size_t kKindsPerScreen = 2;
    const size_t screens = (entries.size() + kKindsPerScreen - 1) / kKindsPerScreen;
    std::vector<uint8_t> sheetPixels;
    std::array<std::array<uint8_t, 3>, 256> palette{};
    for (size_t screenIndex = 0; screenIndex < screens; ++screenIndex) {
        std::vector<CircuitBinPart*> parts;
        const size_t firstKind = screenIndex * kKindsPerScreen;
        const size_t endKind = std::min(entries.size(), firstKind + kKindsPerScreen);
        for (size_t kind = firstKind; kind < endKind; ++kind) {
            supplies.emplace_back(CreateSupply(entries[kind], 0));
            CircuitPartSupply* supply = supplies.back().get();
            ASSERT_NE(supply, nullptr) << kind;
            EXPECT_EQ(supply->GetQuantity(), entries[kind].quantity);
            const partrec::SPartAppearance& look = supply->GetAppearance();
            for (int16_t view = 0; view < 2; ++view) {
                supply->SetSchematicFlag(view);
                for (int16_t angle = 0; angle < 360; angle += 90) {
                    const std::string what =
                        look.name + " at " + std::to_string(angle) + (view ? " schematic" : " real");
                    // Each part in its own cell of a 4 x 4 grid, its first
                    // leg snapped to the hole nearest to where that cell
                    // puts it.
                    const CPoint16 corner(10 + angle / 90 * 158,
                                          3 + static_cast<int>((kind - firstKind) * 2 + view) * 119);
                    const auto& first = look.connectors.front();
                    const CPoint16 offset =
                        partrec::TurnPoint(CPoint16(first.x, first.y), 0, angle, look.width, look.height);
                    CircuitBoardPosition hole;
                    ASSERT_TRUE(board->SnapToHole(corner + offset, &hole)) << what;
                    CircuitBinPart* part = supply->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                                board->HoleToPoint(hole) - offset, angle);
                    ASSERT_NE(part, nullptr) << what;
                    ASSERT_TRUE(part->PrepareDrop(board.get())) << what;
                    ASSERT_TRUE(part->SetOnBoard(1)) << what;
                    parts.push_back(part);
                    // A new part of every kind is whole.
                    EXPECT_FALSE(part->IsBroken()) << what;
                    EXPECT_EQ(part->GetRow(), 0) << what;
                    // Every leg on the hole its turned offset names.
                    const std::vector<Connector*> legs = part->ConnectorList();
                    ASSERT_EQ(legs.size(), look.connectors.size());
                    for (size_t i = 0; i < legs.size(); ++i) {
                        const auto& leg = look.connectors[i];
                        const CPoint16 turned =
                            partrec::TurnPoint(CPoint16(leg.x, leg.y), 0, angle, look.width, look.height);
                        const CPoint16 d = turned - offset;
                        ASSERT_EQ(d.x % 15, 0) << what;
                        ASSERT_EQ(d.y % 15, 0) << what;
                        const CircuitBoardPosition expected(static_cast<int16_t>(hole.mRow + d.y / 15),
                                                            static_cast<int16_t>(hole.mColumn + d.x / 15));
                        EXPECT_EQ(legs[i]->GetHolePosition(), expected) << what << " leg " << i + 1;
                        EXPECT_EQ(board->CountConnectorsAt(expected), 1) << what;
                        const CPoint16 point = legs[i]->GetBoardPoint();
                        const CPoint16 holePoint = board->HoleToPoint(expected);
                        EXPECT_EQ(point.x, holePoint.x) << what;
                        EXPECT_EQ(point.y, holePoint.y) << what;
                    }
                    EXPECT_EQ(part->GetColumn(), (angle >= 180 ? 1 : 0) + (view ? 2 : 0)) << what;
                    EXPECT_EQ(part->GetDescriptor().resourceId, look.imageId % 1000 + (angle % 180 ? 1 : 0)) << what;
                }
            }
        }
        Wait(2);

        std::array<PaletteEntry, 256> entriesOfScreen{};
        ASSERT_NE(display.GetScreenPalette(), nullptr);
        display.GetScreenPalette()->GetEntries(0, 256, entriesOfScreen.data());
        for (size_t i = 0; i < 256; ++i)
            palette[i] = {entriesOfScreen[i].red, entriesOfScreen[i].green, entriesOfScreen[i].blue};
        int drawn = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                sheetPixels.push_back(Work(x, y));
                drawn += Work(x, y) != 124 ? 1 : 0;
            }
        // Every part drew something of its own over the mat.
        EXPECT_GT(drawn, static_cast<int>(endKind - firstKind) * 8 * 300) << "screen " << screenIndex;

        for (CircuitBinPart* part : parts)
            delete part;
        EXPECT_EQ(board->HoleNodeCount(), 0);
    }
    const std::filesystem::path sheet = std::filesystem::path(ZARAVI_TEST_DATA_DIR).parent_path() / "parts-sheet.png";
    EXPECT_TRUE(testsupport::WritePalettedPng(sheet, 640, static_cast<int>(480 * screens), sheetPixels, palette, 2));
    mat.reset();
}

} // namespace
