// SPDX-License-Identifier: GPL-3.0-or-later
// A part entry of lab data: a signature, a part's placement record and its
// extra state from the input, read in the byte order and at the data
// version the input gives, through ReadPartSignature and
// PlacePartFromRecord onto a test board with a load across two holes, then
// solved. A refused entry leaves the board and the analyzer as they were;
// an accepted one lies on the holes its record names, writes back the very
// placement it was read from (a switch its state too), and shows itself
// broken only with none of its models attached.
//
// With bit 2 of byte 0 the entry goes through the parts bin instead
// (CircuitPartInventory::CreatePartFromRecord), whose bin holds a supply of
// the entry's kind when bit 3 is set; from-bin is bit 1 and keep-out-of-bin
// bit 4. A kind without a supply class is refused there, as it is here.
//
// Input: byte 0 the flags (bit 0 swap), bytes 1 and 2 the data version,
// then the entry: {int16 type index, int16 variant}, the 8-byte record,
// the kind's extra state (a switch's int16 state, a distributor's two:
// position and speed; a thermal switch's int16 closed flag and double
// heat, a timer's double remaining time, a sound box's burnt flag and
// choice, an LED's burnt flag, a pair's two). The part types are those of
// the shipped free-build lab; the batteries and variant 1 of every other
// kind have its layouts, and the switches are on/off switches of kinds 1
// to 3 (SWT 1 to 3), a breaker, single and double two-way switches (TWO 1,
// 2), a rotary switch and a potentiometer (RTY 1, 2) and a distributor
// (DST 1). A thermal heat or remaining time that is no number, a closed
// flag other than 0 and 1 and a choice off the list are refused.
#include "FuzzModule.h"
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/Distributor.h"
#include "Ruvuzivi/Parts/MultiSoundSource.h"
#include "Ruvuzivi/Parts/ThermalSwitch.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/ResistivePart.h"
#include "Ruvuzivi/Parts/StripPotentiometer.h"
#include "Support/TestBoard.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Check;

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

void AddDefinition(resfile::CResFileWriter& writer, const char* code, uint16_t variant, int16_t appearance,
                   std::initializer_list<int16_t> fields)
{
    std::vector<uint8_t> definition;
    for (int16_t field : {int16_t{1}, int16_t{3}, appearance})
        partrec::PutInt16(definition, field);
    for (int16_t field : fields)
        partrec::PutInt16(definition, field);
    writer.Add(MakeResTag(code), variant, definition);
}

void AddAppearance(resfile::CResFileWriter& writer, uint16_t id, int16_t rows, int16_t width, int16_t height,
                   std::vector<partrec::SConnectorEntry> legs, int16_t imageId = 400)
{
    partrec::SPartAppearance look;
    look.name = "Switch";
    look.imageId = imageId;
    look.rows = rows;
    look.width = width;
    look.height = height;
    look.connectors = std::move(legs);
    writer.Add(partrec::kAppearanceTag, id, partrec::EncodeAppearance(look));
}

// The switches, their appearances (CGO 30 to 34) and their contact (RSM 30,
// 10 milliohm) and track (RSM 31, 1 kilohm).
void AddSwitches(resfile::CResFileWriter& writer)
{
    writer.Add(partrec::kResistorTag, 30, std::vector<uint8_t>{10, 0, 0xFD, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    writer.Add(partrec::kResistorTag, 31, std::vector<uint8_t>{1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    AddAppearance(writer, 30, 2, 45, 15, {{1, 1, 7, 7}, {2, 2, 37, 7}});
    AddAppearance(writer, 31, 3, 45, 15, {{1, 1, 7, 7}, {2, 2, 37, 7}, {3, 3, 22, 7}});
    AddAppearance(writer, 32, 3, 45, 30,
                  {{1, 1, 7, 7}, {2, 2, 22, 7}, {3, 3, 37, 7}, {4, 4, 7, 22}, {5, 5, 22, 22}, {6, 6, 37, 22}});
    AddAppearance(writer, 33, 4, 75, 30, {{1, -1, 7, 22}, {2, 0, 7, 7}, {3, 1, 22, 7}, {4, 2, 37, 7}, {5, 3, 52, 7}});
    AddAppearance(writer, 34, 5, 45, 30, {{1, 1, 7, 22}, {2, 2, 22, 22}, {3, 3, 37, 22}});
    for (int16_t kind = 1; kind <= 3; ++kind)
        AddDefinition(writer, "SWT", static_cast<uint16_t>(kind), 30, {30, 0, 0, 45, 15, kind, 1, 0, 0});
    AddDefinition(writer, "BRK", 1, 30, {30, 0, 0, 45, 15, 1, 0, 0, 0});
    AddDefinition(writer, "TWO", 1, 31, {30, 1, 0, 0});
    AddDefinition(writer, "TWO", 2, 32, {30, 2, 0, 0});
    AddDefinition(writer, "RTY", 1, 33, {30, 0, 0, 75, 30, 37, 15, 270, 240, 0, 1});
    AddDefinition(writer, "RTY", 2, 34, {31, 0, 0, 45, 30, 22, 15, 225, -270, 0, 2});
    AddDefinition(writer, "DST", 1, 33, {30, 0, 0, 75, 30, 37, 15, 270, 240, 0, 60, 0, 75, 15, 0, 3, 8, 4, 2});
}

// The parts that act by themselves, their appearances (CGO 40 to 46), their
// contact (RSM 40, 10 milliohm), coil and drive (RSM 41, 100 ohm), the
// sound sources' resistance that burns by power and so keeps its burnt
// flag in a lab (RSM 42, 100 ohm) and an LED's diode (DIM 40): a relay, a thermal switch
// cooling at 0.5 a second with one warm-up row, a timer of 3 seconds with
// its dials (SPR 500 to 507), a buzzer, a sound box of two sounds, a red
// LED of one glow step and a two-colour pair.
void AddSelfActing(resfile::CResFileWriter& writer)
{
    writer.Add(partrec::kResistorTag, 40, std::vector<uint8_t>{10, 0, 0xFD, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    writer.Add(partrec::kResistorTag, 41, std::vector<uint8_t>{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    writer.Add(partrec::kResistorTag, 42, std::vector<uint8_t>{100, 0, 0, 0, 2, 0, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF});
    writer.Add(partrec::kDiodeTag, 40, std::vector<uint8_t>{5, 0, 0xFF, 0xFF, 0xFB, 0xFF, 0, 0, 30, 0, 0xFD, 0xFF, 1, 0, 0, 0});
    for (uint16_t dial = 500; dial < 508; ++dial)
        writer.Add(restag::kSPR, dial, std::vector<uint8_t>{0, 0, 0, 0});
    const std::vector<partrec::SConnectorEntry> two = {{1, 1, 7, 7}, {2, 2, 37, 7}};
    const std::vector<partrec::SConnectorEntry> five = {
        {1, 1, 7, 7}, {2, 2, 22, 7}, {3, 3, 37, 7}, {4, 4, 7, 22}, {5, 5, 37, 22}};
    AddAppearance(writer, 40, 2, 45, 30, five);
    AddAppearance(writer, 41, 2, 45, 15, two);
    AddAppearance(writer, 42, 1, 45, 30, five, 500);
    AddAppearance(writer, 43, 3, 45, 15, two);
    AddAppearance(writer, 44, 4, 45, 15, two);
    AddAppearance(writer, 45, 3, 45, 15, two);
    AddAppearance(writer, 46, 8, 45, 15, two);
    AddDefinition(writer, "RLY", 1, 40, {40, 41, 1, -2, 2, -1, 0});
    AddDefinition(writer, "THR", 1, 41, {40, 5, -1, 1, 2, 0, 5, -2});
    AddDefinition(writer, "TIM", 1, 42, {40, 41, 10, 5, 35, 25, 0, 0, 1, -2, 3});
    AddDefinition(writer, "SRC", 1, 43, {42, 1, -1, 0, 4, 1, 0});
    AddDefinition(writer, "MSR", 1, 44, {42, 1, -1, 0, 6, 0, 5, 2, 40, 13, 0, 0, 2, 0, 0});
    AddDefinition(writer, "DIO", 1, 45, {40, 41, 40, 0, 1, 1, -3});
    AddDefinition(writer, "DPR", 1, 46, {40, 0, 1, -3});
}

// The bytes of state after the placement record.
int32_t StateBytes(int32_t code)
{
    if (code == partrec::code::kDST)
        return 4;
    return partrec::IsOperatedSwitch(code) ? 2 : 0;
}

// Module 0 holds the part-type table and three batteries as the shipped
// content has them, and the switches.
std::vector<uint8_t> ModuleBytes()
{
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
    AddSwitches(writer);
    AddSelfActing(writer);
    return writer.Build();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fuzzsupport::MemoryModuleFile setup(ModuleBytes());
    if (size < 3)
        return 0;
    CResourceHost host;
    if (!setup.OpenIn(host))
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
    // A switch reads exactly its state; the capacitor's 12 bytes of charge
    // are the most any other kind reads.
    const bool isSwitch = partrec::IsOperatedSwitch(signature.mCode);
    const int32_t record = 8 + StateBytes(signature.mCode);
    Check(isSwitch ? used <= record : used <= 20);
    if (!part) {
        Check(board.Parts().size() == 1);
        Check(board.HoleNodeCount() == 2);
        Check(board.GetAnalyzer()->GetModels().GetCount() == models);
        Check(board.GetAnalyzer()->GetNodes().GetNodeCount() == nodes);
        return 0;
    }
    Check((isSwitch ? used == record : used >= 8) && part->IsOnBoard());
    board.SolveNow();
    Check(!part->IsBroken() || !AnyModelAttached(part));
    // A switch's state is one it has.
    if (auto* onOff = dynamic_cast<OnOffSwitch*>(part))
        Check(onOff->GetRow() == (onOff->IsClosed() ? onOff->ClosedRow() : onOff->OpenRow()));
    if (auto* twoWay = dynamic_cast<TwoWaySwitch*>(part))
        Check(twoWay->GetRow() >= 0 && twoWay->GetRow() < 3 && twoWay->GetSyncedRow() == twoWay->GetRow());
    if (auto* knob = dynamic_cast<RotaryControl*>(part))
        Check(knob->GetRow() >= 0 && knob->GetRow() < knob->GetPositions() &&
              knob->GetSyncedPosition() == knob->GetRow());
    if (auto* distributor = dynamic_cast<Distributor*>(part))
        Check(distributor->GetSpeed() >= kDistributorStopped && distributor->GetSpeed() < distributor->GetSpeedCount());
    // A lab's heat, remaining time and choice are numbers the part can use.
    if (auto* thermal = dynamic_cast<ThermalSwitch*>(part))
        Check(std::isfinite(thermal->GetHeat()));
    if (auto* timer = dynamic_cast<TimerSwitch*>(part))
        Check(std::isfinite(timer->GetRemaining()) && timer->GetRemaining() <= 3 && timer->GetShownSeconds() >= 0 &&
              timer->GetShownSeconds() <= 3);
    if (auto* box = dynamic_cast<MultiSoundSource*>(part))
        Check(box->GetChoice() >= 0 && box->GetChoice() < box->GetSoundCount());
    // The signature and placement as read, in this machine's order, with a
    // switch's state (an on/off switch reads any state but 0 as closed and
    // writes it back as 1); another kind's extra state is its own to write
    // as it keeps it.
    std::vector<uint8_t> entry(data + 3, data + 3 + 4 + (isSwitch ? used : 8));
    if (swap)
        for (size_t i = 0; i + 1 < entry.size(); i += 2)
            std::swap(entry[i], entry[i + 1]);
    if (signature.mCode == partrec::code::kSWT || signature.mCode == partrec::code::kBRK) {
        const bool closed = entry[entry.size() - 2] != 0 || entry[entry.size() - 1] != 0;
        entry[entry.size() - 2] = closed ? 1 : 0;
        entry[entry.size() - 1] = 0;
    }
    DataWriter writer;
    part->WriteWithSignature(&writer);
    Check(isSwitch ? writer.Size() == static_cast<int32_t>(entry.size())
                   : writer.Size() >= static_cast<int32_t>(entry.size()));
    Check(std::memcmp(writer.Data(), entry.data(), entry.size()) == 0);
    // Solutions with the part on the board; a distributor steps on.
    for (int i = 0; i < 9; ++i)
        board.SolveNow();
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
