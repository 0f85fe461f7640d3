// A part entry of lab data: a signature, a part's placement record and its
// extra state from the input, read in the byte order and at the data
// version the input gives, through ReadPartSignature and
// PlacePartFromRecord onto a test board with a load across two holes, then
// solved. A refused entry leaves the board and the analyzer as they were;
// an accepted one lies on the holes its record names, writes back the very
// placement it was read from, and shows itself broken only with none of
// its models attached.
//
// With bit 2 of byte 0 the entry goes through the parts bin instead
// (CircuitPartInventory::CreatePartFromRecord), whose bin holds a supply of
// the entry's kind when bit 3 is set; from-bin is bit 1 and keep-out-of-bin
// bit 4. A kind without a supply class is refused there, as it is here.
//
// Input: byte 0 the flags (bit 0 swap), bytes 1 and 2 the data version,
// then the entry: {int16 type index, int16 variant}, the 8-byte record,
// the kind's extra state. The part types are those of the shipped
// free-build lab; the batteries and variant 1 of every other kind have
// its layouts.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/ResistivePart.h"
#include "Ruvuzivi/Parts/StripPotentiometer.h"
#include "Support/TestBoard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// A two-legged 75 x 20 picture of the rows given; the strip has five taps
// from 0, the transistor three legs.
partrec::SPartAppearance Look(int16_t rows, std::vector<int16_t> terminals = {1, 2})
{
    partrec::SPartAppearance look;
    look.name = "Part";
    look.imageId = 206;
    look.rows = rows;
    look.width = 75;
    look.height = 20;
    for (size_t i = 0; i < terminals.size(); ++i)
        look.connectors.push_back({static_cast<int16_t>(i + 1), terminals[i], static_cast<int16_t>(7 + 15 * i), 10});
    return look;
}

// Variant 1 of the other kinds, with appearances of id 10 and up and
// records 10 and 11: a 10 ohm resistor that fails by power and one that
// never fails, a capacitor of kind 3, a coil and a transistor.
void AddOtherKinds(resfile::CResFileWriter& writer)
{
    const std::vector<uint8_t> failing = {10, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF};
    const std::vector<uint8_t> plain = {10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const struct {
        const char* code;
        std::vector<int16_t> fields;
        partrec::SPartAppearance look;
    } kinds[] = {
        {"RES", {10, 420}, Look(2)},
        {"CND", {11}, Look(1)},
        {"INS", {11}, Look(1)},
        {"STP", {10, 420}, Look(2, {0, 1, 2, 3, 4})},
        {"LIT", {10, 420, 3, 1, -1, 5, -1, 1, 0}, Look(5)},
        {"CAP", {10, 421}, Look(2)},
        {"IND", {10}, Look(1)},
        {"FUZ", {10, 421}, Look(2)},
        {"HET", {10, 420, 20, 10, 3, 1, -1, 5, -1, 1, 0}, Look(5)},
        {"SPN", {10, 420, 1, 2, 12, 5, -2, 6, 3, -1}, Look(4)},
        {"TRN", {10}, Look(1, {1, 2, 3})},
    };
    int16_t id = 10;
    for (const auto& kind : kinds) {
        std::vector<uint8_t> definition;
        for (int16_t field : {int16_t{1}, int16_t{1}, id})
            partrec::PutInt16(definition, field);
        for (int16_t field : kind.fields)
            partrec::PutInt16(definition, field);
        writer.Add(MakeResTag(kind.code), 1, definition);
        writer.Add(partrec::kAppearanceTag, static_cast<uint16_t>(id), partrec::EncodeAppearance(kind.look));
        ++id;
    }
    writer.Add(partrec::kResistorTag, 10, failing);
    writer.Add(partrec::kResistorTag, 11, plain);
    writer.Add(partrec::kCapacitorTag, 10, {1, 0, 0xFD, 0xFF, 3, 0, 1, 0, 0, 0, 1, 0, 0, 0});
    writer.Add(partrec::kInductorTag, 10, {1, 0, 0, 0});
    writer.Add(partrec::kJfetTag, 10, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
}

// Whether any model of the part is attached.
bool AnyModelAttached(CircuitBinPart* part)
{
    if (auto* resistive = dynamic_cast<ResistivePart*>(part))
        return resistive->GetModel().IsAttached();
    if (auto* capacitor = dynamic_cast<Capacitor*>(part))
        return capacitor->GetModel().IsAttached();
    if (auto* strip = dynamic_cast<StripPotentiometer*>(part))
        for (int16_t i = 0; i < strip->GetTapCount(); ++i)
            if (strip->GetSegment(i).IsAttached())
                return true;
    return false;
}

// Module 0 holds the part-type table and three batteries as the shipped
// content has them.
struct Setup {
    int fd = -1;
    std::string fileName;
    Setup()
    {
        resio::SetPromptEnabled(false);
        fd = memfd_create("Zaravi0.res", 0);
        fileName = "/proc/self/fd/" + std::to_string(fd);
        resfile::CResFileWriter writer;
        const char* codes[] = {"BTY", "RES", "CND", "INS", "STP", "LIT", "CAP", "IND", "FUZ", "BRK", "HET", "SPN", "TRN", "SWT",
                               "TWO", "RLY", "THR", "TIM", "RTY", "DST", "SRC", "MSR", "DIO", "DPR", "VPB", "IPB", "RPB"};
        std::vector<partrec::SPartTypeEntry> types;
        for (size_t i = 0; i < std::size(codes); ++i)
            types.push_back({MakePartCode(codes[i][0], codes[i][1], codes[i][2]), static_cast<int16_t>(i < 24 ? 1 : 2)});
        writer.Add(partrec::kPartTypeTag, 101, partrec::EncodePartTypes(types));
        const struct {
            int16_t width, height;
            partrec::SConnectorEntry first, second;
            uint8_t volts[4], ohms[4];
        } kinds[3] = {{60, 26, {1, 1, 52, 13}, {2, 2, 7, 13}, {15, 0, 0xFF, 0xFF}, {5, 0, 0xFF, 0xFF}},
                      {75, 46, {1, 1, 67, 15}, {2, 2, 67, 30}, {45, 0, 0xFF, 0xFF}, {1, 0, 0, 0}},
                      {76, 40, {1, 1, 67, 12}, {2, 2, 67, 27}, {9, 0, 0, 0}, {2, 0, 0, 0}}};
        for (uint16_t variant = 1; variant <= 3; ++variant) {
            const auto& kind = kinds[variant - 1];
            std::vector<uint8_t> definition;
            for (int16_t field : {int16_t(variant), int16_t{0}, int16_t(variant), int16_t(variant), int16_t(variant)})
                partrec::PutInt16(definition, field);
            writer.Add(MakeResTag("BTY"), variant, definition);
            partrec::SPartAppearance look;
            look.name = "Battery";
            look.imageId = 200;
            look.width = kind.width;
            look.height = kind.height;
            look.connectors = {kind.first, kind.second};
            writer.Add(partrec::kAppearanceTag, variant, partrec::EncodeAppearance(look));
            writer.Add(partrec::kVoltageSourceTag, variant, std::vector<uint8_t>(kind.volts, kind.volts + 4));
            std::vector<uint8_t> resistance(kind.ohms, kind.ohms + 4);
            resistance.resize(14, 0);
            writer.Add(partrec::kResistorTag, variant, resistance);
        }
        AddOtherKinds(writer);
        const std::vector<uint8_t> file = writer.Build();
        if (pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    if (size < 3)
        return 0;
    CResourceHost host;
    host.SetCurrentModule(0);
    if (!host.GetModuleResMgr(0)->Open(setup.fileName.c_str()))
        return 0;
    const int16_t swap = data[0] & 1;
    const int16_t version = static_cast<int16_t>(data[1] | (data[2] << 8));
    DataReader reader = DataReader::OverCopy(data + 3, static_cast<int32_t>(size - 3), swap);
    reader.SetVersion(version);

    testsupport::TestBoard board;
    testsupport::TestResistorPart load(10);
    Check(load.PlaceOn(&board, {1, 1}, {1, 4}));
    const int32_t models = board.GetAnalyzer()->GetModels().GetCount();
    const int32_t nodes = board.GetAnalyzer()->GetNodes().GetNodeCount();

    SCircuitPartSignature signature;
    int16_t kind = 0;
    if (!ReadPartSignature(&reader, &signature, &kind))
        return 0;
    const int16_t fromBin = data[0] & 2 ? 1 : 0;
    std::unique_ptr<CircuitPartSupply> supply;
    std::unique_ptr<CircuitPartInventory> bin;
    const int32_t before = reader.Remaining();
    CircuitBinPart* part = nullptr;
    if (data[0] & 4) {
        bin = std::make_unique<CircuitPartInventory>(nullptr, 0);
        if (data[0] & 8)
            bin->AddEntry({signature.mCode, signature.mVariant, 2});
        part = bin->CreatePartFromRecord(&board, &reader, signature, fromBin, data[0] & 16 ? 1 : 0);
    } else {
        supply.reset(CreateSupply({signature.mCode, signature.mVariant, 0}, 0));
        if (!supply)
            return 0;
        part = supply->PlacePartFromRecord(&board, &reader, fromBin, 1);
    }
    const int32_t used = before - reader.Remaining();
    // The capacitor's 12 bytes of charge are the most a kind reads.
    Check(used <= 20);
    if (!part) {
        Check(board.Parts().size() == 1);
        Check(board.HoleNodeCount() == 2);
        Check(board.GetAnalyzer()->GetModels().GetCount() == models);
        Check(board.GetAnalyzer()->GetNodes().GetNodeCount() == nodes);
        return 0;
    }
    Check(used >= 8 && part->IsOnBoard());
    board.SolveNow();
    Check(!part->IsBroken() || !AnyModelAttached(part));
    // The signature and placement as read, in this machine's order; the
    // kind's extra state is its own to write as it keeps it.
    std::vector<uint8_t> entry(data + 3, data + 3 + 4 + 8);
    if (swap)
        for (size_t i = 0; i + 1 < entry.size(); i += 2)
            std::swap(entry[i], entry[i + 1]);
    DataWriter writer;
    part->WriteWithSignature(&writer);
    Check(writer.Size() >= static_cast<int32_t>(entry.size()));
    Check(std::memcmp(writer.Data(), entry.data(), entry.size()) == 0);
    for (Connector* leg : part->ConnectorList())
        Check(board.CountConnectorsAt(leg->GetHolePosition()) >= 1);
    // A part counted against the bin belongs to its item, which the supply
    // gives back when it goes.
    if (part->GetInventoryItem()) {
        supply.reset();
        bin.reset();
    } else {
        delete part;
    }
    Check(board.Parts().size() == 1);
    return 0;
}
