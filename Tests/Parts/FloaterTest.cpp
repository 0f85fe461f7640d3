// SPDX-License-Identifier: GPL-3.0-or-later
// Floaters over the board: the picture each quarter turn shows, their
// record read and written back, their piles, and lab data that names one
// the module does not have.
#include <gtest/gtest.h>

#include <memory>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "PartsEngine.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Visual/ECursorManager.h"
#include "Visual/InventoryItem.h"

namespace {

// The shipped arrow: 40 x 16 upright, pictures 768 and 769.
constexpr int16_t kArrow = 5;
constexpr int16_t kArrowPicture = 768;

class LabFloaters : public partstest::PartsBin {
protected:
    // Packs x, y and angle as three int16 values, six bytes. A supply stands for one kind of
    // floater, so what its CreateFloaterFromRecord reads has no id in front.
    std::vector<uint8_t> Place(int16_t x, int16_t y, int16_t angle)
    {
        DataWriter writer;
        writer.WriteValue<int16_t>(x);
        writer.WriteValue<int16_t>(y);
        writer.WriteValue<int16_t>(angle);
        return std::vector<uint8_t>(writer.Data(), writer.Data() + writer.Size());
    }
    // Puts the id before the place, 2 + 6 = 8 bytes. This is the form the bin reads and the form a
    // floater writes back.
    std::vector<uint8_t> Record(int16_t id, int16_t x, int16_t y, int16_t angle)
    {
        DataWriter writer;
        writer.WriteValue<int16_t>(id);
        const std::vector<uint8_t> place = Place(x, y, angle);
        writer.Write(place.data(), static_cast<int32_t>(place.size()));
        return std::vector<uint8_t>(writer.Data(), writer.Data() + writer.Size());
    }
    // Records count from the corner of the board's frame and GetLocation does not, so the tests
    // add this corner: a record of (30, 40) is expected at corner + (30, 40).
    CPoint16 BoardCorner() const
    {
        const CRect16 frame = board->GetFrameRect();
        return CPoint16(frame.left, frame.top);
    }
};

struct AngleCase {
    int16_t angle;
    int16_t picture;
    int16_t width;
    int16_t height;
    int16_t column;
};

TEST_F(LabFloaters, EachQuarterTurnShowsItsPictureAndColumn)
{
    const std::unique_ptr<CircuitFloaterSupply> supply(CreateFloaterSupply(kArrow));
    ASSERT_NE(supply, nullptr);
    // A quarter turn swaps the two pictures and their sides, a half turn moves to the other
    // column. So 270 = 180 + 90 expects picture 769, 16 x 40, in column 1.
    const AngleCase cases[] = {
        {0, kArrowPicture, 40, 16, 0},
        {90, kArrowPicture + 1, 16, 40, 0},
        {180, kArrowPicture, 40, 16, 1},
        {270, kArrowPicture + 1, 16, 40, 1},
    };
    for (const AngleCase& c : cases) {
        std::vector<uint8_t> place = Place(30, 40, c.angle);
        DataReader reader = DataReader::OverCopy(place.data(), static_cast<int32_t>(place.size()), 0);
        CircuitFloater* floater = supply->CreateFloaterFromRecord(board.get(), &reader, 0);
        ASSERT_NE(floater, nullptr) << c.angle;
        const SFilmStripDescriptor& shown = floater->GetDescriptor();
        EXPECT_EQ(shown.resourceId, c.picture) << c.angle;
        EXPECT_EQ(shown.cellWidth, c.width) << c.angle;
        EXPECT_EQ(shown.cellHeight, c.height) << c.angle;
        EXPECT_EQ(shown.columns, 2) << c.angle;
        EXPECT_EQ(floater->GetColumn(), c.column) << c.angle;
        EXPECT_EQ(floater->GetLocation(), BoardCorner() + CPoint16(30, 40)) << c.angle;
        EXPECT_EQ(floater->GetLayer(), board->GetLayer(kBoardLayerFloaters)) << c.angle;

        DataWriter written;
        floater->Write(&written);
        // The floater was read from a place alone but writes its id as well, so the bytes are
        // compared with Record and not with Place.
        EXPECT_EQ(std::vector<uint8_t>(written.Data(), written.Data() + written.Size()),
                  Record(kArrow, 30, 40, c.angle))
            << c.angle;
        // The floater belongs to the test here. Deleting it inside the loop also lets the next
        // angle start with an empty list.
        delete floater;
        EXPECT_TRUE(board->Floaters().empty()) << "a deleted floater leaves the board's list";
    }
}

TEST_F(LabFloaters, AFloaterIsLockedAndFollowsTheBoard)
{
    const std::unique_ptr<CircuitFloaterSupply> supply(CreateFloaterSupply(kArrow));
    std::vector<uint8_t> place = Place(12, 8, 0);
    DataReader reader = DataReader::OverCopy(place.data(), static_cast<int32_t>(place.size()), 0);
    CircuitFloater* floater = supply->CreateFloaterFromRecord(board.get(), &reader, 0);
    ASSERT_NE(floater, nullptr);
    EXPECT_EQ(board->Floaters(), std::vector<CircuitFloater*>{floater});
    EXPECT_TRUE(floater->IsPlaced());
    EXPECT_EQ(floater->Click(floater->GetLocation(), 0), 0);
    EXPECT_EQ(floater->CanDrag(), 0);
    floater->MouseEnter(floater->GetLocation());
    EXPECT_EQ(ECursorManager::Instance()->GetCursor(), kCursorLocked);
    floater->MouseLeave();
    EXPECT_EQ(ECursorManager::Instance()->GetCursor(), kCursorDefault);
    // Moved away (a slide), it comes back to its place on the board.
    floater->SetPosition(CPoint16(0, 0));
    // The place comes from the record the floater keeps, not from where it stands: from (0, 0) it
    // returns to corner + (12, 8).
    floater->AlignToBoard();
    EXPECT_EQ(floater->GetLocation(), BoardCorner() + CPoint16(12, 8));

    // The disposal is deferred, so the floater outlives RemoveFromBoard. The weak reference is
    // taken before that call, because the raw pointer could not tell afterwards whether the object
    // is gone.
    const EWeakRef<EAnimation> alive(floater);
    floater->RemoveFromBoard();
    EXPECT_TRUE(board->Floaters().empty());
    GetCurrentModule()->RunDeferredDisposals();
    EXPECT_EQ(alive.Get(), nullptr) << "a floater of no pile deletes itself";
}

TEST_F(LabFloaters, AFloaterFromAPileCountsAgainstItAndGoesBack)
{
    ASSERT_NE(bin, nullptr);
    // Gives the bin a pile of this kind, which the floater made from the record is then taken
    // from.
    bin->AddEntry({partrec::code::kFLT, kArrow, 3});
    const std::vector<uint8_t> record = Record(kArrow, 20, 20, 90);
    DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
    ASSERT_TRUE(bin->CreateFloaterFromRecord(board.get(), &reader, 1));
    ASSERT_EQ(board->Floaters().size(), 1u);
    CircuitFloater* floater = board->Floaters().front();
    InventoryItem* item = floater->GetInventoryItem();
    ASSERT_NE(item, nullptr);
    auto* pile = dynamic_cast<CircuitFloaterSupply*>(item->GetSupply());
    ASSERT_NE(pile, nullptr);
    EXPECT_EQ(pile->GetTakenCount(), 1);

    floater->RemoveFromBoard();
    GetCurrentModule()->RunDeferredDisposals();
    // The pile is read after its floater has gone: it belongs to the bin's item, not to the
    // floater, and its count is back from 1 to 0.
    EXPECT_EQ(pile->GetTakenCount(), 0);
    EXPECT_TRUE(board->Floaters().empty());
}

TEST_F(LabFloaters, AnUnknownFloaterIsLeftOutAndACutRecordRefused)
{
    ASSERT_NE(bin, nullptr);
    // An id the module has no definition for: its place is read and the
    // rest of the data stands.
    std::vector<uint8_t> unknown = Record(99, 1, 2, 0);
    // One byte behind the 8-byte record. If exactly this byte remains, the unknown floater's place
    // was consumed in full and whatever follows it would still be read from the right spot.
    unknown.push_back(0x5A);
    DataReader reader = DataReader::OverCopy(unknown.data(), static_cast<int32_t>(unknown.size()), 0);
    EXPECT_TRUE(bin->CreateFloaterFromRecord(board.get(), &reader, 1));
    EXPECT_EQ(reader.Remaining(), 1);
    EXPECT_TRUE(board->Floaters().empty());

    // Cuts of 0 and 1 bytes lose the id, cuts of 2 to 7 lose part of the place. At 8 the record
    // would be whole.
    for (size_t cut = 0; cut < 8; ++cut) {
        std::vector<uint8_t> record = Record(kArrow, 1, 2, 0);
        record.resize(cut);
        DataReader shortReader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), 0);
        EXPECT_FALSE(bin->CreateFloaterFromRecord(board.get(), &shortReader, 1)) << cut;
        EXPECT_TRUE(board->Floaters().empty()) << cut;
    }
    // This record has its full length, so the refusal can come only from the angle, which is no
    // quarter turn.
    const std::vector<uint8_t> turnedBadly = Record(kArrow, 1, 2, 45);
    DataReader badReader = DataReader::OverCopy(turnedBadly.data(), static_cast<int32_t>(turnedBadly.size()), 0);
    EXPECT_FALSE(bin->CreateFloaterFromRecord(board.get(), &badReader, 0));
    EXPECT_TRUE(board->Floaters().empty());
}

} // namespace
