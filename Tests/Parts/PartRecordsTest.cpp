// SPDX-License-Identifier: GPL-3.0-or-later
// Part records in lab data: placing parts from their records in either
// byte order and writing the same bytes back, refusing damaged records
// without touching the board or the analyzer, counting parts against
// their bin, temporary supplies, and refusing damaged part resources one
// by one while the rest of a list loads.
#include <gtest/gtest.h>

#include <cstring>

#include "CaseName.h"
#include "Engine/Core/ResFileFormat.h"
#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitInventoryItem.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "PartsEngine.h"
#include "Support/ModuleFiles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Places records directly through a supply, without bin or mouse. Place also notes how many bytes
// were read, because a lab goes on reading behind a refused record and must find its position
// there.
class PartRecords : public partstest::PartsEngine {
protected:
    // A lab record {row, column, angle, selection} in this machine's order,
    // or swapped.
    static Bytes Record(int16_t row, int16_t column, int16_t angle, int16_t selection, bool swapped = false)
    {
        Bytes bytes;
        // Each field is a copy, so it can be swapped in place before its two bytes are added as
        // they lie in memory. On a little-endian machine row 6 gives 6, 0 and swapped 0, 6.
        for (int16_t field : {row, column, angle, selection}) {
            if (swapped)
                SwapBytes2(&field);
            const auto* p = reinterpret_cast<const uint8_t*>(&field);
            bytes.insert(bytes.end(), p, p + 2);
        }
        return bytes;
    }
    // With the default arguments the part is not counted against the supply and has no item there,
    // so the test that placed it must delete it.
    CircuitBinPart* Place(CircuitPartSupply* supply, const Bytes& record, bool swapped, int16_t fromBin = 0,
                          int16_t keepOutOfBin = 1)
    {
        DataReader reader = DataReader::OverCopy(record.data(), static_cast<int32_t>(record.size()), swapped);
        CircuitBinPart* part = supply->PlacePartFromRecord(board.get(), &reader, fromBin, keepOutOfBin);
        consumed = static_cast<int32_t>(record.size()) - reader.Remaining();
        return part;
    }
    // Set by each call of Place, also when it returns null.
    int32_t consumed = 0;
};

TEST_F(PartRecords, RecordsRoundTripInBothByteOrders)
{
    CircuitPartSupply* supply = BatterySupplyOf(2);
    ASSERT_NE(supply, nullptr);
    for (const int16_t angle : {0, 90, 180, 270}) {
        for (const bool swapped : {false, true}) {
            const Bytes record = Record(6, 9, angle, 1, swapped);
            CircuitBinPart* part = Place(supply, record, swapped);
            ASSERT_NE(part, nullptr) << angle << " " << swapped;
            // Four fields of two bytes each.
            EXPECT_EQ(consumed, 8);
            EXPECT_TRUE(part->IsOnBoard());
            EXPECT_EQ(part->GetAngle(), angle);
            EXPECT_EQ(part->GetSelectState(), 1);
            EXPECT_EQ(part->FirstConnector()->GetHolePosition(), CircuitBoardPosition(6, 9));
            DataWriter writer;
            part->WriteWithSignature(&writer);
            // Signature {index 0 (BTY), variant 2}, then the record as this
            // machine writes it.
            const Bytes written(writer.Data(), writer.Data() + writer.Size());
            Bytes expected = {0, 0, 2, 0};
            const Bytes native = Record(6, 9, angle, 1);
            expected.insert(expected.end(), native.begin(), native.end());
            // The same bytes are expected for both byte orders: a swapped record is turned round
            // on reading and written back in this machine's order.
            EXPECT_EQ(written, expected) << angle << " " << swapped;
            // Frees hole (6, 9) for the next round, which places its part there again. The check
            // after it shows that deletion alone takes the part's nodes off the board.
            delete part;
            EXPECT_EQ(board->HoleNodeCount(), 0);
        }
    }
}

TEST_F(PartRecords, SignaturesNameTheTypeByItsIndexAndABadIndexIsRefused)
{
    struct Case {
        int16_t index;
        bool accepted;
        int32_t code;
        int16_t kind;
    };
    // Index 26 is the last one accepted, so 27 is the first past the end. -32768 is the smallest
    // int16_t, for which a check that only negates the number would fail.
    for (const Case& c : {Case{0, true, partrec::code::kBTY, 1}, Case{24, true, partrec::code::kVPB, 2},
                          Case{26, true, partrec::code::kRPB, 2}, Case{27, false, 0, 0}, Case{-1, false, 0, 0},
                          Case{-32768, false, 0, 0}}) {
        for (const bool swapped : {false, true}) {
            int16_t fields[2] = {c.index, 3};
            if (swapped) {
                SwapBytes2(&fields[0]);
                SwapBytes2(&fields[1]);
            }
            DataReader reader = DataReader::OverCopy(fields, 4, swapped);
            SCircuitPartSignature signature;
            // No row expects -5, so a kind that was not filled in cannot pass for a right one.
            int16_t kind = -5;
            EXPECT_EQ(ReadPartSignature(&reader, &signature, &kind), c.accepted) << c.index;
            if (c.accepted) {
                EXPECT_EQ(signature.mCode, c.code);
                EXPECT_EQ(signature.mVariant, 3);
                EXPECT_EQ(kind, c.kind);
            }
        }
    }
    // Outside the table each lookup has its own answer: -1 for the index of an unknown code,
    // kNoPart's code for an index past the end, and 0 for the kind.
    EXPECT_EQ(PartTypeIndexOf(MakePartCode("ZZZ")), -1);
    EXPECT_EQ(PartTypeIndexOf(partrec::code::kIPB), 25);
    EXPECT_EQ(PartTypeCodeAt(27), kNoPart.mCode);
    EXPECT_EQ(PartTypeKindAt(-1), 0);
    // A short signature.
    DataReader shortReader = DataReader::OverCopy("\0", 1, 0);
    SCircuitPartSignature signature;
    int16_t kind = 0;
    // One byte does not fill even the first of the two fields, so the read must fail instead of
    // using half an index.
    EXPECT_FALSE(ReadPartSignature(&shortReader, &signature, &kind));
}

TEST_F(PartRecords, ADamagedRecordPlacesNothingAndLeavesTheAnalyzerAsItWas)
{
    CircuitPartSupply* supply = BatterySupplyOf(1);
    // A working part on the board gives the analyzer something to lose. Its models and nodes are
    // counted before the damaged records come.
    testsupport::TestResistorPart load(10);
    ASSERT_TRUE(load.PlaceOn(board.get(), {1, 1}, {1, 4}));
    const int32_t models = board->GetAnalyzer()->GetModels().GetCount();
    const int32_t nodes = board->GetAnalyzer()->GetNodes().GetNodeCount();
    struct Case {
        const char* what;
        Bytes record;
    };
    // For the row that wraps, 4369 * 15 = 65535, which is -1 in sixteen bits. The record cut short
    // has six bytes and lacks its selection.
    const Case cases[] = {
        {"angle 45", Record(5, 5, 45, 0)},
        {"angle -90", Record(5, 5, -90, 0)},
        {"angle 360", Record(5, 5, 360, 0)},
        {"row -1", Record(-1, 5, 0, 0)},
        {"column -3", Record(5, -3, 0, 0)},
        // 4369 rows of 15 pixels wrap the screen arithmetic round to the
        // first row: not the hole the record names.
        {"row that wraps", Record(4369, 5, 0, 0)},
        {"row off the board", Record(100, 5, 0, 0)},
        {"column off the board", Record(5, 200, 0, 0)},
        {"cut short", Bytes{5, 0, 5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            // A copy, since the same case is used for both byte orders. The loop swaps whole pairs
            // only, so the record of six bytes gives three swaps and stays in bounds.
            Bytes record = c.record;
            if (swapped)
                for (size_t i = 0; i + 1 < record.size(); i += 2)
                    std::swap(record[i], record[i + 1]);
            EXPECT_EQ(Place(supply, record, swapped), nullptr) << c.what;
            // The whole record is read all the same.
            EXPECT_EQ(consumed, static_cast<int32_t>(std::min<size_t>(record.size(), 8))) << c.what;
            // One part and two hole nodes are those of the resistor placed above. Anything more
            // would come from the refused record.
            EXPECT_EQ(board->Parts().size(), 1u) << c.what;
            EXPECT_EQ(board->HoleNodeCount(), 2) << c.what;
            EXPECT_EQ(board->GetAnalyzer()->GetModels().GetCount(), models) << c.what;
            EXPECT_EQ(board->GetAnalyzer()->GetNodes().GetNodeCount(), nodes) << c.what;
        }
    }
    // The resistor lives in this function and the board outlives it, so it is taken off before it
    // goes.
    load.SetOnBoard(0);
}

TEST_F(PartRecords, PartsFromTheBinCountAgainstItsSupply)
{
    struct Case {
        int16_t selection;
        int16_t fromBin;
        int16_t keepOutOfBin;
        int16_t quantityAfter;
    };
    // A part is counted only with fromBin 1: with selection -1 whatever keepOutOfBin says, with
    // selection 0 only if keepOutOfBin is 0. The row with selection 1 is not counted. The supply
    // starts at 4, so 3 means counted.
    for (const Case& c : {Case{-1, 1, 1, 3}, Case{-1, 1, 0, 3}, Case{0, 1, 0, 3}, Case{0, 1, 1, 4}, Case{1, 1, 0, 4},
                          Case{-1, 0, 0, 4}, Case{0, 0, 0, 4}}) {
        CircuitPartSupply* supply = BatterySupplyOf(1);
        ASSERT_EQ(supply->GetQuantity(), 4);
        CircuitBinPart* part = Place(supply, Record(5, 5, 0, c.selection), false, c.fromBin, c.keepOutOfBin);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(supply->GetQuantity(), c.quantityAfter) << c.selection << " " << c.fromBin << " " << c.keepOutOfBin;
        // A part has an item in the supply exactly when it was counted.
        EXPECT_EQ(part->GetInventoryItem() != nullptr, c.quantityAfter == 3);
        // A counted part goes with its item (which takes it off the board);
        // the others are deleted as they are.
        supplies.pop_back();
        // A counted part went with its supply just above, and deleting it here would free it
        // twice. An uncounted one has no owner but this test.
        if (c.quantityAfter == 4)
            delete part;
        EXPECT_EQ(board->HoleNodeCount(), 0);
        EXPECT_TRUE(board->Parts().empty());
    }
}

TEST_F(PartRecords, APartTakenOffTheBoardGoesBackToItsBinOrIsDeleted)
{
    CircuitPartSupply* supply = BatterySupplyOf(1);
    // From lab data and not counted: no item, no copies; it goes entirely.
    CircuitBinPart* loose = Place(supply, Record(5, 5, 0, 0), false, 0, 1);
    ASSERT_NE(loose, nullptr);
    // Without an item there is no pile to take another from, so neither the offer nor the copy
    // itself exists.
    EXPECT_FALSE(loose->IsFromBin());
    EXPECT_EQ(loose->CanDuplicate(), 0);
    EXPECT_EQ(loose->Duplicate(), nullptr);
    loose->RemoveFromBoard();
    EXPECT_TRUE(board->Parts().empty());
    EXPECT_EQ(board->HoleNodeCount(), 0);
    // It is deleted after the event that took it off.
    GetCurrentModule()->RunDeferredDisposals();

    // Counted against the bin: a copy is offered, and taking it off gives
    // its count back.
    CircuitBinPart* counted = Place(supply, Record(5, 5, 90, -1), false, 1, 1);
    ASSERT_NE(counted, nullptr);
    // One of the supply's four is now on the board.
    EXPECT_EQ(supply->GetQuantity(), 3);
    EXPECT_EQ(counted->CanDuplicate(), 1);
    auto* copy = dynamic_cast<CircuitBinPart*>(counted->Duplicate());
    ASSERT_NE(copy, nullptr);
    // The copy waits as the top item of the pile, at the original's angle and place, and is not
    // yet on the board.
    EXPECT_FALSE(copy->IsOnBoard());
    EXPECT_EQ(copy->GetAngle(), 90);
    EXPECT_EQ(copy->GetLocation().x, counted->GetLocation().x);
    EXPECT_EQ(copy->GetLocation().y, counted->GetLocation().y);
    EXPECT_EQ(GetBinPart(supply->GetTopItem()), copy);
    counted->RemoveFromBoard();
    EXPECT_FALSE(counted->IsVisible());
    // The part is hidden as soon as it is taken off. The count is checked after the deferred
    // deletion has run.
    GetCurrentModule()->RunDeferredDisposals();
    // Back from 3 to 4. The copy has not lowered the count, since it was not put on the board.
    EXPECT_EQ(supply->GetQuantity(), 4);
    EXPECT_TRUE(board->Parts().empty());
    EXPECT_EQ(board->HoleNodeCount(), 0);
}

TEST_F(PartRecords, APartOutlivesItsTemporarySupply)
{
    CircuitBinPart* part = nullptr;
    {
        // The supply is destroyed at the closing brace. The part was placed uncounted and so does
        // not go with it, and everything below has to work without the supply.
        std::unique_ptr<CircuitPartSupply> temporary(CreateSupply({partrec::code::kBTY, 3, 0}, 1));
        ASSERT_NE(temporary, nullptr);
        part = Place(temporary.get(), Record(4, 10, 270, 0), false);
        ASSERT_NE(part, nullptr);
    }
    testsupport::TestResistorPart load(18);
    // The resistor is put across the holes the legs really occupy, so the test need not know where
    // an angle of 270 takes the second one.
    const std::vector<Connector*> legs = part->ConnectorList();
    ASSERT_TRUE(load.PlaceOn(board.get(), legs[0]->GetHolePosition(), legs[1]->GetHolePosition()));
    board->SolveNow();
    // The load of 18 and the cell's own resistance divide the 9 volts. 18 of 20 in all falls on
    // the load, which is 8.1 volts.
    EXPECT_NEAR(board->VoltageBetween(legs[0]->GetHolePosition(), legs[1]->GetHolePosition()), 9.0 * 18 / 20, 1e-3);
    // Help text, schematic state and column must come from what the part can still reach now that
    // its supply is gone.
    part->DescribeHelp();
    EXPECT_EQ(HelpText(), "9 V battery: 9 Volts");
    EXPECT_EQ(part->IsSchematicShown(), 1);
    EXPECT_EQ(part->GetColumn(), 3);
    load.SetOnBoard(0);
    delete part;
}

TEST_F(PartRecords, SuppliesComeOnlyForCodesWithASupplyClass)
{
    // Three ways to get none: a code the type table knows but for which there is no supply class,
    // a code it does not know, and a variant that does not exist for a good code.
    EXPECT_EQ(CreateSupply({partrec::code::kVPB, 1, 4}, 0), nullptr);
    EXPECT_EQ(CreateSupply({MakePartCode("ZZZ"), 1, 4}, 0), nullptr);
    EXPECT_EQ(CreateSupply({partrec::code::kBTY, 9, 4}, 0), nullptr);
    CircuitPartSupply* supply = BatterySupplyOf(1);
    ASSERT_NE(supply, nullptr);
    // The bin cell: the cell's larger side up to a multiple of 20, 100 high.
    EXPECT_EQ(supply->GetWidth(), 60);
    // The height does not follow the cell, while the width does: a larger side from 41 to 60 gives
    // the 60 above, and 61 would give 80.
    EXPECT_EQ(supply->GetHeight(), 100);
    EXPECT_EQ(supply->GetGroupId(), 0);
    EXPECT_EQ(supply->GetOrderKey(), 1);
    EXPECT_EQ(supply->GetConnectorCount(), 2);
}

TEST_F(PartRecords, APartTurnedOnItsPileTurnsTheSupplysNewParts)
{
    CircuitPartSupply* supply = BatterySupplyOf(2);
    // The supply makes its top part on demand, so without this call there might be none to turn.
    supply->EnsureTopItem();
    CircuitBinPart* top = GetBinPart(supply->GetTopItem());
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->IsFromBin());
    EXPECT_EQ(top->GetSupply(), supply);
    // The part passes its new angle on to the supply it lies on. A part already on the board has
    // no such effect.
    ASSERT_TRUE(top->SetAngle(270));
    EXPECT_EQ(supply->GetNewPartAngle(), 270);
    // Made after the turn, so it has to take its angle from the supply. The item is not on the
    // pile and belongs to this test.
    std::unique_ptr<InventoryItem> item(supply->CreateItem(CPoint16(300, 300)));
    ASSERT_NE(GetBinPart(item.get()), nullptr);
    EXPECT_EQ(GetBinPart(item.get())->GetAngle(), 270);
    // Only quarter turns are taken.
    supply->Command(kCmdSetNewPartAngle, 45);
    // Still the angle from the turn above: 45 is dropped and not rounded to a neighbouring
    // quarter.
    EXPECT_EQ(supply->GetNewPartAngle(), 270);
    supply->Command(kCmdSetNewPartAngle, 90);
    EXPECT_EQ(supply->GetNewPartAngle(), 90);
}

// A lab module of its own: three batteries, the second one's resources
// damaged as each case says.
struct Damage {
    const char* what;
    // Changes the finished set of resources in place, by tag and id, before it is written to the
    // module file.
    std::function<void(std::map<std::pair<ResTag, int>, Bytes>&)> apply;
};

// The damage goes into the module file itself, so CreateSupply meets it on the same path as sound
// resources.
class DamagedParts : public partstest::PartsEngine, public ::testing::WithParamInterface<Damage> {
protected:
    void WriteLabModule(const std::filesystem::path& local) override
    {
        std::map<std::pair<ResTag, int>, Bytes> resources;
        resources[{partrec::kPartTypeTag, 2101}] = partrec::EncodePartTypes({{partrec::code::kBTY, 1}});
        for (int16_t variant = 1; variant <= 3; ++variant) {
            Bytes definition;
            // Five fields of two bytes, ten in all. The group is the second, at byte 2, which is
            // the byte the row with group 9 changes, and the short definition is cut to eight.
            for (int16_t field : {variant, int16_t{0}, variant, variant, variant})
                partrec::PutInt16(definition, field);
            resources[{partrec::PartCodeTag(partrec::code::kBTY), 2000 + variant}] = definition;
            partrec::SPartAppearance appearance;
            appearance.name = "Cell " + std::to_string(variant);
            appearance.imageId = 200;
            appearance.width = 60;
            appearance.height = 26;
            // Two legs, both inside the cell of 60 by 26. Several rows of kDamages change single
            // bytes of what is encoded from here, so another layout or other sizes would change
            // what those rows mean.
            appearance.connectors = {{1, 1, 52, 13}, {2, 2, 7, 13}};
            resources[{partrec::kAppearanceTag, 2000 + variant}] = partrec::EncodeAppearance(appearance);
            partstest::AddPartPictures(resources, appearance);
            resources[{partrec::kVoltageSourceTag, 2000 + variant}] = Bytes{15, 0, 0xFF, 0xFF};
            resources[{partrec::kResistorTag, 2000 + variant}] = Bytes{5, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        }
        // Runs after the three variants are complete, so a row may erase, shorten or overwrite any
        // of their resources.
        GetParam().apply(resources);
        resfile::CResFileWriter writer;
        writer.Add(MakeResTag("PNT"), 2000, Bytes(4, 0));
        for (const auto& [key, data] : resources)
            writer.Add(key.first, static_cast<uint16_t>(key.second), data);
        // Ids from 2000 on belong to module 2, so the file has to be written under that number.
        testsupport::WriteModuleFile(local, 2, writer);
    }
};

TEST_P(DamagedParts, TheDamagedSupplyIsRefusedAndTheRestLoads)
{
    // Variants 1 and 3 must load in every case. They show that the module itself is readable and
    // that the refusal of 2 comes from its own damage.
    for (int16_t variant = 1; variant <= 3; ++variant) {
        std::unique_ptr<CircuitPartSupply> supply(CreateSupply({partrec::code::kBTY, variant, 2}, 0));
        EXPECT_EQ(supply != nullptr, variant != 2) << GetParam().what << ": variant " << variant;
    }
}

// Returns the stored bytes themselves, so that a row changes them in place. An absent key would be
// added with no bytes, so tag and id must name a resource written above.
Bytes& At(std::map<std::pair<ResTag, int>, Bytes>& r, ResTag tag, int id) { return r[{tag, id}]; }

// The resource tag, not the part code of the same name in partrec::code, from which it is made.
const ResTag kBTY = partrec::PartCodeTag(partrec::code::kBTY);
const ResTag kCGO = partrec::kAppearanceTag;

// Each row breaks one thing, so that a refusal can be put down to it. Numbers lie low byte first:
// 44 and 1 make the image id 300, and 0xFF in the high byte of the leg count turns 2 into -254.
// The leg outside the cell stands at 60, the first column past a width of 60.
const Damage kDamages[] = {
    {"nothing damaged but the variant missing", [](auto& r) { r.erase({kBTY, 2002}); }},
    {"definition short", [](auto& r) { At(r, kBTY, 2002).resize(8); }},
    {"definition group 9", [](auto& r) { At(r, kBTY, 2002)[2] = 9; }},
    {"appearance missing", [](auto& r) { r.erase({kCGO, 2002}); }},
    {"appearance short", [](auto& r) { At(r, kCGO, 2002).resize(40); }},
    {"name without its zero", [](auto& r) { std::memset(At(r, kCGO, 2002).data(), 'A', 32); }},
    {"more legs than bytes", [](auto& r) { At(r, kCGO, 2002)[42] = 5; }},
    {"negative leg count", [](auto& r) { At(r, kCGO, 2002)[43] = 0xFF; }},
    {"no legs", [](auto& r) { At(r, kCGO, 2002)[42] = 0; }},
    {"angle 45", [](auto& r) { At(r, kCGO, 2002)[32] = 45; }},
    {"no rows", [](auto& r) { At(r, kCGO, 2002)[36] = 0; }},
    {"leg outside the cell", [](auto& r) { At(r, kCGO, 2002)[48] = 60; }},
    // The image id: 13000 (a module without a file), 300 (no picture), 210
    // (pictures of other sizes than its strips).
    {"pictures of module 13", [](auto& r) { At(r, kCGO, 2002)[34] = 0xC8, At(r, kCGO, 2002)[35] = 0x32; }},
    {"pictures missing", [](auto& r) { At(r, kCGO, 2002)[34] = 44, At(r, kCGO, 2002)[35] = 1; }},
    {"pictures of other sizes",
     [](auto& r) {
         // The old id 200 has a high byte of 0, so the low byte alone makes 210. Strips of four
         // for this cell would measure 240 by 26 and 104 by 60. The two added here are one pixel
         // too wide and one too low.
         At(r, kCGO, 2002)[34] = 210;
         r[{restag::kSPR, 2210}] = partstest::BlankPicture(4 * 60 + 1, 26);
         r[{restag::kSPR, 2211}] = partstest::BlankPicture(4 * 26, 59);
     }},
    {"voltage missing", [](auto& r) { r.erase({partrec::kVoltageSourceTag, 2002}); }},
    {"voltage short", [](auto& r) { At(r, partrec::kVoltageSourceTag, 2002).resize(2); }},
    {"voltage not finite", [](auto& r) { At(r, partrec::kVoltageSourceTag, 2002) = Bytes{1, 0, 0x90, 0x01}; }},
    {"resistance short", [](auto& r) { At(r, partrec::kResistorTag, 2002).resize(10); }},
    {"resistance zero", [](auto& r) { At(r, partrec::kResistorTag, 2002)[0] = 0; }},
    {"resistance negative", [](auto& r) { At(r, partrec::kResistorTag, 2002)[1] = 0xFF; }},
    {"resistance that can fail", [](auto& r) { At(r, partrec::kResistorTag, 2002)[4] = 2; }},
};

INSTANTIATE_TEST_SUITE_P(PartRecords, DamagedParts, ::testing::ValuesIn(kDamages),
                         partstest::CaseName());

} // namespace
