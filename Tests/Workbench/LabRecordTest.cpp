// SPDX-License-Identifier: GPL-3.0-or-later
// The board data record on a lab board: what is saved reads back to the
// same record (in either byte order, of every version read), and a record
// that is refused, at its header or anywhere on the way, leaves the board
// and the bin exactly as they were.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "LabBoard.h"
#include "Support/CountingBoard.h"
#include "Platform/MessageBox.h"

namespace {

using labtest::Bytes;
using labtest::RecordText;
namespace code = partrec::code;

// A battery, a bulb, a turned switch, a test piece upside down, a
// capacitor at 270 degrees and four floaters at the four angles.
RecordText FullRecord(int16_t version = boardrec::kVersion, bool floaters = true)
{
    RecordText record(version);
    record.Add({0}); // no wires
    record.Add({5});
    record.Part(code::kBTY, 2, 14, 4);
    record.Part(code::kLIT, 1, 6, 12, 0, {0});
    record.Part(code::kSWT, 1, 10, 16, 90, {1});
    record.Part(code::kCND, 1, 18, 10, 180);
    record.Part(code::kCAP, 1, 3, 22, 270, {0, 0}).AddDouble(0.0);
    if (floaters)
        record.Add({4, 1, 10, 10, 0, 5, 300, 20, 90, 6, 200, 300, 180, 2, 60, 250, 270});
    return record;
}

using testsupport::CountingBoard;

class LabRecord : public labtest::LabBoard {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LabBoard::SetUp());
        lab.board = nullptr;
        labBoard.reset();
        Settle();
        auto counting = std::make_unique<CountingBoard>(partstest::gLab->root, 1, CPoint16(168, 3), 51, 52, 100,
                                                        CPoint16(15, 15), CPoint16(14, 16), 0, 0);
        counted = counting.get();
        labBoard = std::move(counting);
        lab.board = labBoard.get();
    }

    struct SRefusal {
        std::string what;
        Bytes record;
        std::string error; // the load error it gives
    };
    // Each case on a board of its own standing: the full board is loaded and
    // committed, then the case is refused with its own error, builds
    // nothing, and leaves the board, the bin counts and the modified flag as
    // they were.
    void ExpectRefused(const SRefusal& c)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(FullRecord().Build())) << labBoard->GetLoadError();
        labBoard->CommitUndoPoint();
        const Bytes before = Saved();
        const int16_t batteries = Quantity(code::kBTY, 2);
        const int16_t bulbs = Quantity(code::kLIT, 1);
        counted->built = 0;
        EXPECT_FALSE(Load(c.record));
        EXPECT_EQ(std::string(labBoard->GetLoadError()), c.error);
        EXPECT_EQ(counted->built, 0) << "something of it was built";
        EXPECT_EQ(Saved(), before);
        EXPECT_EQ(Quantity(code::kBTY, 2), batteries);
        EXPECT_EQ(Quantity(code::kLIT, 1), bulbs);
        EXPECT_FALSE(labBoard->IsModified());
    }

    CountingBoard* counted = nullptr;
};

TEST_F(LabRecord, WhatIsReadIsWrittenBackTheSameInEitherByteOrder)
{
    const Bytes record = FullRecord().Build();
    ASSERT_TRUE(Load(record)) << labBoard->GetLoadError();
    EXPECT_EQ(labBoard->GetParts().size(), 5u);
    EXPECT_EQ(labBoard->GetFloaters().size(), 4u);
    EXPECT_EQ(Saved(), record);
    EXPECT_EQ(Quantity(code::kBTY, 2), 1) << "the battery counts against its pile";

    // The twin written on a big-endian machine loads the same board.
    ASSERT_TRUE(Load(FullRecord().Build(true))) << labBoard->GetLoadError();
    EXPECT_EQ(Saved(), record);
    EXPECT_EQ(Quantity(code::kBTY, 2), 1) << "the first board's battery went back";

    ASSERT_TRUE(Load(EmptyRecord()));
    EXPECT_EQ(Saved(), EmptyRecord());
    EXPECT_EQ(Saved().size(), boardrec::kEmptyBoardSize);
    EXPECT_EQ(Quantity(code::kBTY, 2), 2);
}

TEST_F(LabRecord, OlderVersionsReadWhatTheyHold)
{
    // 258 has no floater section; 259 has one; a strip's broken flag is
    // read only from 260 on.
    RecordText v258(258);
    v258.Add({0, 1});
    v258.Part(code::kSTP, 1, 8, 8);
    ASSERT_TRUE(Load(v258.Build())) << labBoard->GetLoadError();
    RecordText written;
    written.Add({0, 1});
    written.Part(code::kSTP, 1, 8, 8, 0, {0});
    written.Add({0});
    EXPECT_EQ(Saved(), written.Build());

    RecordText v259(259);
    v259.Add({0, 1});
    v259.Part(code::kSTP, 1, 8, 8);
    v259.Add({1, 6, 40, 40, 0});
    ASSERT_TRUE(Load(v259.Build())) << labBoard->GetLoadError();
    EXPECT_EQ(labBoard->GetFloaters().size(), 1u);
    EXPECT_EQ(labBoard->GetParts().size(), 1u);
}

// Each refusal leaves the board with what it held, the bin counts as they
// were, and the modified flag.
TEST_F(LabRecord, ARefusedRecordChangesNothing)
{
    auto entry = [](std::initializer_list<int16_t> fields) {
        RecordText record;
        record.Add({0, 2});
        record.Part(code::kBTY, 2, 14, 4);
        record.Add(fields);
        record.Add({0});
        return record.Build();
    };
    const std::string unknownType = "a part of a type this program does not know";
    const std::string misplaced = "a part that cannot be placed as the record says";
    const std::string badWire = "a wire that cannot be laid";
    const SRefusal cases[] = {
        {"another tag", RecordText(260, 0x534C4566).Add({0, 0, 0}).Build(), "a record of another kind"},
        {"another magic", RecordText(260, boardrec::kTag, 0x11FE).Add({0, 0, 0}).Build(), "not a board record"},
        {"version 257", RecordText(257).Add({0, 0, 0}).Build(),
         "a board record of a version this program does not read"},
        {"a type index past the table", entry({99, 1, 8, 8, 0, 0}), unknownType},
        {"a type index of -1", entry({-1, 1, 8, 8, 0, 0}), unknownType},
        {"a variant without a definition", entry({PartTypeIndexOf(code::kLIT), 77, 8, 8, 0, 0, 0}),
         "a part this program does not have"},
        {"a meter probe no meter reads", entry({PartTypeIndexOf(code::kVPB), 1, 8, 8, 0, 0}),
         "a meter probe no meter reads"},
        {"a part off the board", entry({PartTypeIndexOf(code::kLIT), 1, 90, 90, 0, 0, 0}), misplaced},
        {"an angle that is no quarter turn", entry({PartTypeIndexOf(code::kLIT), 1, 8, 8, 45, 0, 0}), misplaced},
        {"a negative part count", RecordText().Add({0, -1, 0}).Build(), "a negative number of parts"},
        {"a negative floater count", RecordText().Add({0, 0, -2}).Build(), "a negative number of floaters"},
        {"a floater turned by 45 degrees", RecordText().Add({0, 0, 1, 1, 10, 10, 45}).Build(),
         "a floater that cannot be placed as the record says"},
        {"a wire to a hole off the board", RecordText().Add({1, 0, 0, 1, 1, 90, 4, 0, 0, 0}).Build(), badWire},
        {"a wire from a hole to itself", RecordText().Add({1, 0, 0, 1, 1, 1, 1, 0, 0, 0}).Build(), badWire},
        {"a negative wire count", RecordText().Add({-1, 0, 0}).Build(), "a negative number of wires"},
    };
    for (const SRefusal& c : cases)
        ExpectRefused(c);
}

// A lab file is outside input: a record is taken only when every section
// reads exactly, every id names something the program has and every field
// is one its item takes. Anything else is refused before anything is
// built: the board, the bin, the module files as they were, and no
// message of the engine's on the way (an id in a module the program does
// not have used to ask for that module's file).
TEST_F(LabRecord, ADamagedOrForeignRecordIsRefusedBeforeAnythingIsBuilt)
{
    std::vector<std::string> messages;
    const auto oldBoxes = platform::SetMessageBoxHandler([&](const platform::MessageRequest& request) {
        messages.push_back(request.text);
        return platform::MessageAnswer::Cancel;
    });

    // One part after no wires, then no floaters.
    auto part = [](int32_t partCode, int16_t variant, std::initializer_list<int16_t> extra, double real = 0,
                   bool withReal = false) {
        RecordText record;
        record.Add({0, 1});
        record.Part(partCode, variant, 8, 8, 0, extra);
        if (withReal)
            record.AddDouble(real);
        record.Add({0});
        return record.Build();
    };
    auto floater = [](int16_t id, int16_t x, int16_t y) {
        return RecordText().Add({0, 0, 1, id, x, y, 0}).Build();
    };
    Bytes trailing = FullRecord().Build();
    trailing.push_back(0);
    trailing.push_back(0);
    RecordText stacked;
    stacked.Add({0, 700});
    for (int i = 0; i < 700; ++i)
        stacked.Part(code::kBTY, 2, 14, 4);
    stacked.Add({0});
    RecordText decorated;
    decorated.Add({0, 0, 700});
    for (int i = 0; i < 700; ++i)
        decorated.Add({1, 10, 10, 0});
    const double nan = std::numeric_limits<double>::quiet_NaN();

    const std::string more = "the record holds more than its sections";
    const std::string cut = "a wire that a part's legs cut or take away";
    const std::string field = "a part that cannot be placed as the record says";
    const std::string floaterPlace = "a floater that cannot be placed as the record says";
    const std::string noPart = "a part this program does not have";
    const std::string noFloater = "a floater this program does not have";
    std::vector<SRefusal> cases = {
        // A wire count one too small read its last wire as the part and
        // floater counts: one wire, and no parts.
        {"a wire count one too small",
         RecordText().Add({1, 0, 0, 1, 1, 1, 5, 0, 0, 0, 2, 2, 2, 6, 0}).Add({0, 0}).Build(), more},
        {"two bytes after the record", trailing, more},
        // Placing the bulb would take the wire between its legs away: the
        // board would not be the record's.
        {"a wire between the legs of one part",
         RecordText().Add({1, 0, 0, 6, 12, 6, 15, 0, 1}).Part(code::kLIT, 1, 6, 12, 0, {0}).Add({0}).Build(), cut},
        // ... and cut one that runs through a hole of its legs.
        {"a wire through the hole of a part's leg",
         RecordText().Add({1, 0, 0, 6, 9, 6, 14, 0, 1}).Part(code::kLIT, 1, 6, 12, 0, {0}).Add({0}).Build(), cut},
        {"more parts than the board has holes", stacked.Build(), "more parts than the board has holes"},
        {"more floaters than the board has holes", decorated.Build(), "more floaters than the board has holes"},
        {"a closed switch of -1", part(code::kSWT, 1, {-1}), field},
        {"a closed switch of 2", part(code::kSWT, 1, {2}), field},
        {"a closed switch of 32767", part(code::kSWT, 1, {32767}), field},
        {"a closed switch of -32768", part(code::kSWT, 1, {-32768}), field},
        {"a bulb broken -1", part(code::kLIT, 1, {-1}), field},
        {"a bulb broken 32767", part(code::kLIT, 1, {32767}), field},
        {"a strip broken -32768", part(code::kSTP, 1, {-32768}), field},
        {"an LED burnt 32767", part(code::kDIO, 1, {32767}), field},
        {"a capacitor swapped 2", part(code::kCAP, 1, {2, 0}, 0.0, true), field},
        {"a capacitor blown -1", part(code::kCAP, 1, {0, -1}, 0.0, true), field},
        {"a capacitor charged to no number", part(code::kCAP, 1, {0, 0}, nan, true), field},
        {"a timer at -1 s", part(code::kTIM, 1, {}, -1.0, true), field},
        {"a timer past its dial", part(code::kTIM, 1, {}, 600.0, true), field},
        {"a floater off the board picture's left", floater(1, -1, 10), floaterPlace},
        {"a floater far below the board picture", floater(1, 10, 32767), floaterPlace},
        {"a floater of the lab's module that has no definition", floater(77, 10, 10), noFloater},
    };
    // Ids of modules the program does not have (and the extremes): a part
    // variant names the part's definition, a floater id its definition.
    for (const int16_t id : {int16_t{3000}, int16_t{4999}, int16_t{6000}, int16_t{7999}, int16_t{9000}, int16_t{32767},
                             int16_t{-1}, int16_t{-32768}}) {
        cases.push_back({"a bulb of variant " + std::to_string(id), part(code::kLIT, id, {0}), noPart});
        cases.push_back({"a floater of id " + std::to_string(id), floater(id, 10, 10), noFloater});
    }
    for (const SRefusal& c : cases) {
        ExpectRefused(c);
        EXPECT_TRUE(messages.empty()) << c.what << ": " << messages.front();
        messages.clear();
    }
    platform::SetMessageBoxHandler(oldBoxes);

    // The same kinds with the fields they were saved with are taken.
    for (const Bytes& good : {part(code::kSWT, 1, {1}), part(code::kLIT, 1, {1}), part(code::kDIO, 1, {0}),
                              part(code::kTIM, 1, {}, 4.5, true), floater(1, 0, 0)}) {
        EXPECT_TRUE(Load(good)) << labBoard->GetLoadError();
        EXPECT_EQ(Saved(), good);
    }
    // A charged capacitor the other way round (its charge moves on with
    // the solution).
    EXPECT_TRUE(Load(part(code::kCAP, 1, {1, 0}, -2.5, true))) << labBoard->GetLoadError();
}

// Two parts of one kind (code and variant) on one hole at one angle would
// be one picture over the other: refused. A part of another code or
// variant there, or one of the same kind on another row, column or angle,
// is a board that can be shown, and is taken as it was saved.
TEST_F(LabRecord, TwoPartsOfOneKindInOnePlaceAreRefusedAndEveryNearMissTaken)
{
    struct SPlaced {
        int32_t code;
        int16_t variant;
        int16_t row;
        int16_t column;
        int16_t angle;
    };
    struct SCase {
        const char* what;
        SPlaced first;
        SPlaced second;
        bool refused;
    };
    const SCase cases[] = {
        {"two bulbs on one hole", {code::kLIT, 1, 6, 12, 0}, {code::kLIT, 1, 6, 12, 0}, true},
        {"two batteries on one hole", {code::kBTY, 2, 14, 4, 90}, {code::kBTY, 2, 14, 4, 90}, true},
        {"a bulb and a switch on one hole", {code::kLIT, 1, 6, 12, 0}, {code::kSWT, 1, 6, 12, 0}, false},
        {"two batteries of other variants on one hole", {code::kBTY, 2, 14, 4, 0}, {code::kBTY, 1, 14, 4, 0}, false},
        {"two bulbs on one hole at other angles", {code::kLIT, 1, 6, 12, 0}, {code::kLIT, 1, 6, 12, 90}, false},
        {"two bulbs in one row", {code::kLIT, 1, 6, 12, 0}, {code::kLIT, 1, 6, 20, 0}, false},
        {"two bulbs in one column", {code::kLIT, 1, 6, 12, 0}, {code::kLIT, 1, 12, 12, 0}, false},
    };
    for (const SCase& c : cases) {
        RecordText record;
        record.Add({0, 2}); // no wires, two parts
        for (const SPlaced& p : {c.first, c.second}) {
            // A battery has no fields of its own; a bulb's is whether it is broken, a switch's whether it is closed.
            if (p.code == code::kBTY)
                record.Part(p.code, p.variant, p.row, p.column, p.angle);
            else
                record.Part(p.code, p.variant, p.row, p.column, p.angle, {0});
        }
        record.Add({0}); // no floaters
        const Bytes bytes = record.Build();
        if (c.refused) {
            ExpectRefused({c.what, bytes, "two parts of one kind in one place"});
        } else {
            SCOPED_TRACE(c.what);
            EXPECT_TRUE(Load(bytes)) << labBoard->GetLoadError();
            EXPECT_EQ(Saved(), bytes);
        }
    }
}

TEST_F(LabRecord, EveryCutOfAGoodRecordIsRefusedWhole)
{
    ASSERT_TRUE(Load(FullRecord().Build()));
    const Bytes before = Saved();
    const int16_t batteries = Quantity(code::kBTY, 2);
    const Bytes record = FullRecord().Build(true);
    for (size_t size = 0; size < record.size(); ++size) {
        const Bytes cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(size));
        ASSERT_FALSE(Load(cut)) << size;
        ASSERT_EQ(Saved(), before) << size;
        ASSERT_EQ(Quantity(code::kBTY, 2), batteries) << size;
    }
}

TEST_F(LabRecord, AnIdeaOrLabWithoutItsDataLoadsNothing)
{
    ASSERT_TRUE(Load(FullRecord().Build()));
    const Bytes before = Saved();
    EXPECT_FALSE(labBoard->LoadResource(boardrec::kIdeaTag, 999, 1, 0, 1));
    Settle();
    EXPECT_EQ(Saved(), before);
}

} // namespace
