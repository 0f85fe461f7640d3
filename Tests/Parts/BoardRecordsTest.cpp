// SPDX-License-Identifier: GPL-3.0-or-later
// The board record's layouts: which headers are board records and in which
// byte order, the idea list and floater definitions as outside bytes, and
// the saved fields of every shipped kind as its parts really write them.
#include <gtest/gtest.h>

#include <cstring>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "PartsEngine.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"

namespace {

using boardrec::HeaderError;

// One header and what the check must say of it. The swap and version fields are compared only when
// error is None, so the values in refused cases are fillers.
struct HeaderCase {
    const char* what;
    std::vector<uint8_t> bytes;
    HeaderError error;
    bool swap;
    int16_t version;
};

TEST(LabRecordLayout, OnlyTheMagicInEitherOrderWithAKnownVersionAndTagIsABoardRecord)
{
    // A header is a 2-byte magic, a 2-byte version and a 4-byte tag. The magic settles the byte
    // order: after FF 11 the version bytes 04 01 read as 0x0104 = 260, and after 11 FF the bytes
    // 01 04 give the same. The tag must follow the same order as the magic. Versions 258 to 260
    // and 272 pass, while 257 and a negative one are refused.
    const HeaderCase cases[] = {
        {"written here", {0xFF, 0x11, 0x04, 0x01, 0x65, 0x45, 0x4C, 0x53}, HeaderError::None, false, 260},
        {"written big-endian", {0x11, 0xFF, 0x01, 0x04, 0x53, 0x4C, 0x45, 0x65}, HeaderError::None, true, 260},
        {"the other tag", {0xFF, 0x11, 0x03, 0x01, 0x6B, 0x72, 0x70, 0x53}, HeaderError::None, false, 259},
        {"the other tag big-endian", {0x11, 0xFF, 0x01, 0x02, 0x53, 0x70, 0x72, 0x6B}, HeaderError::None, true, 258},
        {"a later version", {0xFF, 0x11, 0x10, 0x01, 0x65, 0x45, 0x4C, 0x53}, HeaderError::None, false, 272},
        {"version 257", {0xFF, 0x11, 0x01, 0x01, 0x65, 0x45, 0x4C, 0x53}, HeaderError::Version, false, 0},
        {"version 257 big-endian", {0x11, 0xFF, 0x01, 0x01, 0x53, 0x4C, 0x45, 0x65}, HeaderError::Version, false, 0},
        {"a negative version", {0xFF, 0x11, 0x04, 0x81, 0x65, 0x45, 0x4C, 0x53}, HeaderError::Version, false, 0},
        {"another magic", {0xFE, 0x11, 0x04, 0x01, 0x65, 0x45, 0x4C, 0x53}, HeaderError::Magic, false, 0},
        {"a tag in the wrong order", {0xFF, 0x11, 0x04, 0x01, 0x53, 0x4C, 0x45, 0x65}, HeaderError::Tag, false, 0},
        {"another tag", {0xFF, 0x11, 0x04, 0x01, 0x65, 0x45, 0x4C, 0x54}, HeaderError::Tag, false, 0},
        {"seven bytes", {0xFF, 0x11, 0x04, 0x01, 0x65, 0x45, 0x4C}, HeaderError::Short, false, 0},
    };
    for (const HeaderCase& c : cases) {
        // Starts as the opposite of the expected value, so a check that accepts the header without
        // setting swap fails the test.
        bool swap = !c.swap;
        boardrec::SBoardHeader header;
        header.version = 0;
        EXPECT_EQ(boardrec::CheckBoardHeader(c.bytes.data(), c.bytes.size(), &swap, &header), c.error) << c.what;
        if (c.error == HeaderError::None) {
            EXPECT_EQ(swap, c.swap) << c.what;
            EXPECT_EQ(header.version, c.version) << c.what;
        }
    }
}

TEST(LabRecordLayout, TheHeaderWrittenReadsBackAndTheReaderGetsItsVersion)
{
    DataWriter writer;
    boardrec::WriteBoardHeader(writer);
    ASSERT_EQ(writer.Size(), 8);
    bool swap = true;
    boardrec::SBoardHeader header;
    ASSERT_EQ(boardrec::CheckBoardHeader(writer.Data(), 8, &swap, &header), HeaderError::None);
    EXPECT_FALSE(swap);
    DataReader reader = DataReader::OverCopy(writer.Data(), 8, 0);
    // Moves the reader past the 8 header bytes and hands it the header's version, which is why
    // nothing remains and GetVersion gives 260.
    boardrec::SkipBoardHeader(reader, header);
    EXPECT_EQ(reader.GetVersion(), 260);
    EXPECT_EQ(reader.Remaining(), 0);

    boardrec::SBoardHeader swapped = header;
    boardrec::SwapBoardHeader(swapped);
    // Each field is swapped on its own: 0x11FF becomes 0xFF11, 260 = 0x0104 becomes 0x0401, and
    // the tag's four bytes are reversed. The cast is needed because 0xFF11 is 65297 as an int but
    // -239 in 16 bits.
    EXPECT_EQ(swapped.magic, static_cast<int16_t>(0xFF11));
    EXPECT_EQ(swapped.version, 0x0401);
    EXPECT_EQ(swapped.tag, 0x65454C53u);
}

TEST(LabRecordLayout, AnIdeaListIsCutToTheIdsItHolds)
{
    struct ListCase {
        std::vector<uint8_t> bytes;
        std::vector<int16_t> ids;
    };
    const ListCase cases[] = {
        {{2, 0, 5, 0, 7, 0}, {5, 7}},
        {{9, 0, 5, 0, 7, 0}, {5, 7}},    // a count beyond the resource
        {{2, 0, 5, 0, 7}, {5}},          // half an id
        {{1, 0, 5, 0, 7, 0}, {5}},       // more bytes than the count says
        {{0xFF, 0xFF, 5, 0}, {}},        // a negative count
        {{3}, {}},                       // no whole count
        {{}, {}},
    };
    // The result has as many ids as both the count and the bytes allow. A count of 9 over four id
    // bytes gives two ids, and a count of 2 over three bytes gives one, since half an id is
    // dropped. A negative or incomplete count gives an empty list.
    for (const ListCase& c : cases)
        EXPECT_EQ(boardrec::ParseIdeaList(c.bytes.data(), c.bytes.size()), c.ids);
    EXPECT_EQ(boardrec::ParseIdeaList(nullptr, 6), std::vector<int16_t>{});
    // The count comes first, then the ids, each in 16 bits with the low byte first: -2 is 0xFFFE
    // and is written as FE FF.
    EXPECT_EQ(boardrec::EncodeIdeaList({3, -2}), (std::vector<uint8_t>{2, 0, 3, 0, 0xFE, 0xFF}));
}

// The definition is six 16-bit fields, so exactly 12 bytes are accepted: 10 cut off the last
// field, and even one byte too many is refused.
TEST(LabRecordLayout, AFloaterDefinitionOfTheWrongSizeOrEmptyPicturesIsRefused)
{
    const boardrec::SFloaterDefinition card{4, 2, 600, 1, 60, 40};
    const std::vector<uint8_t> bytes = boardrec::EncodeFloaterDefinition(card);
    ASSERT_EQ(bytes.size(), 12u);
    boardrec::SFloaterDefinition read;
    ASSERT_TRUE(boardrec::ParseFloaterDefinition(bytes.data(), bytes.size(), read));
    EXPECT_EQ(read, card);
    EXPECT_FALSE(boardrec::ParseFloaterDefinition(bytes.data(), 10, read));
    std::vector<uint8_t> longer = bytes;
    longer.push_back(0);
    EXPECT_FALSE(boardrec::ParseFloaterDefinition(longer.data(), longer.size(), read));
    // Both bytes of a field set to 0xFF read as -1. That must be refused in any of these four
    // fields; the two fields before them, at 0 and 2, are not tried here.
    for (const size_t field : {4u, 6u, 8u, 10u}) { // picture, rows, width, height
        std::vector<uint8_t> damaged = bytes;
        damaged[field] = 0xFF;
        damaged[field + 1] = 0xFF;
        EXPECT_FALSE(boardrec::ParseFloaterDefinition(damaged.data(), damaged.size(), read)) << field;
    }
}

class LabRecordKinds : public partstest::PartsEngine {};

// The layout the content compiler writes ideas with is the one each kind's
// parts write and read: a part of every shipped kind writes its placement
// and exactly the fields its layout names.
TEST_F(LabRecordKinds, EveryShippedKindWritesTheFieldsItsLayoutNames)
{
    std::vector<partrec::SInventoryEntry> entries;
    {
        // The list is needed only while it is parsed; entries lives outside this block and is used
        // after the reference has gone.
        EResourceRef list;
        ASSERT_TRUE(list.Load(partrec::kInventoryTag, 100));
        ASSERT_EQ(partrec::ParseInventory(static_cast<const uint8_t*>(list.mData),
                                          GetResourceSize(partrec::kInventoryTag, 100), entries),
                  partrec::RecordError::None);
    }
    for (const partrec::SInventoryEntry& entry : entries) {
        if (entry.code == partrec::code::kFLT)
            continue;
        const std::string what = ResTagText(static_cast<ResTag>(entry.code)) + " " + std::to_string(entry.variant);
        // A part code without a known layout stops the test here, so a new kind in the inventory
        // needs its extra fields described in the board records too.
        ASSERT_TRUE(boardrec::KnowsPartExtras(entry.code)) << what;
        bool canFail = false;
        // For these kinds the code alone does not settle the layout. The part's definition gives a
        // model id, and a nonzero value in that model's record means the part can fail, which
        // PartExtraFields must know to choose the right fields.
        if (boardrec::ExtrasDependOnModel(entry.code)) {
            EResourceRef definition;
            ASSERT_TRUE(definition.Load(partrec::PartCodeTag(entry.code), entry.variant)) << what;
            const int16_t modelId = partrec::RecordField(static_cast<const uint8_t*>(definition.mData), 6);
            EResourceRef model;
            ASSERT_TRUE(model.Load(partrec::kResistorTag, modelId)) << what;
            canFail = partrec::RecordField(static_cast<const uint8_t*>(model.mData), 4) != 0;
        }
        supplies.emplace_back(CreateSupply(entry, 0));
        ASSERT_NE(supplies.back(), nullptr) << what;
        // The part comes from its supply, as in the engine's own call, and is deleted at the end
        // of each round, while the supply stays in the fixture's list.
        std::unique_ptr<CircuitBinPart> part(supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts),
                                                                           CPoint16(200, 200), 0));
        ASSERT_NE(part, nullptr) << what;
        DataWriter writer;
        part->Write(&writer);
        // Only the length is compared: the placement plus the fields the layout names. A field
        // written but not named, or named but not written, changes one side of the sum.
        EXPECT_EQ(static_cast<size_t>(writer.Size()),
                  boardrec::kPlacementRecordSize +
                      boardrec::ExtraSize(boardrec::PartExtraFields(entry.code, canFail)))
            << what;
    }
}

} // namespace
