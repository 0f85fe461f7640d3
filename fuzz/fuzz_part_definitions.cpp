// SPDX-License-Identifier: GPL-3.0-or-later
// The part resources of a module: the part-type table, an inventory list,
// the battery and switch definitions, their appearances and model
// records, all from the input, with variant 1 of every other kind and the
// capacitor, coil and transistor records, put through the readers and the
// supply factory. A supply is made only from resources that hold together:
// its legs lie in its cell, its battery records are finite with a positive
// resistance that never fails, the models read them within their bytes, a
// new part of any kind does not show itself broken, and a switch's parts
// find their lever's third and their knob's position wherever the pointer
// is, at every angle.
//
// Input: chunks {uint8 slot, uint16 length (little-endian, cut to what is
// left), bytes}; slot % 45 picks BTP 101, INV 100, BTY 1 to 3, CGO 1 to 3,
// VSR 1 to 3, RSM 1 to 3, then RES, CND, INS, STP, LIT, CAP, IND, FUZ, HET,
// SPN, TRN 1, CPM 1, INP 1 or JFT 1, or SWT, BRK, TWO, RTY or DST 1, or
// RLY, THR, TIM, SRC, MSR, DIO, DPR or DIM 1, or SPR 1 to 4 (a timer's
// dials) of module 0.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/Distributor.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Simulator/ValueText.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Setup {
    int fd = -1;
    std::string fileName;
    Setup()
    {
        resio::SetPromptEnabled(false);
        fd = memfd_create("Zaravi0.res", 0);
        fileName = "/proc/self/fd/" + std::to_string(fd);
    }
};

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

constexpr size_t kSlotCount = 45;
const std::pair<ResTag, uint16_t> kSlots[kSlotCount] = {
    {partrec::kPartTypeTag, 101},         {partrec::kInventoryTag, 100},
    {MakeResTag("BTY"), 1},               {MakeResTag("BTY"), 2},
    {MakeResTag("BTY"), 3},               {partrec::kAppearanceTag, 1},
    {partrec::kAppearanceTag, 2},         {partrec::kAppearanceTag, 3},
    {partrec::kVoltageSourceTag, 1},      {partrec::kVoltageSourceTag, 2},
    {partrec::kVoltageSourceTag, 3},      {partrec::kResistorTag, 1},
    {partrec::kResistorTag, 2},           {partrec::kResistorTag, 3},
    {MakeResTag("RES"), 1},               {MakeResTag("CND"), 1},
    {MakeResTag("INS"), 1},               {MakeResTag("STP"), 1},
    {MakeResTag("LIT"), 1},               {MakeResTag("CAP"), 1},
    {MakeResTag("IND"), 1},               {MakeResTag("FUZ"), 1},
    {MakeResTag("HET"), 1},               {MakeResTag("SPN"), 1},
    {MakeResTag("TRN"), 1},               {partrec::kCapacitorTag, 1},
    {partrec::kInductorTag, 1},           {partrec::kJfetTag, 1},
    {MakeResTag("SWT"), 1},               {MakeResTag("BRK"), 1},
    {MakeResTag("TWO"), 1},               {MakeResTag("RTY"), 1},
    {MakeResTag("DST"), 1},               {MakeResTag("RLY"), 1},
    {MakeResTag("THR"), 1},               {MakeResTag("TIM"), 1},
    {MakeResTag("SRC"), 1},               {MakeResTag("MSR"), 1},
    {MakeResTag("DIO"), 1},               {MakeResTag("DPR"), 1},
    {partrec::kDiodeTag, 1},              {restag::kSPR, 1},
    {restag::kSPR, 2},                    {restag::kSPR, 3},
    {restag::kSPR, 4},
};

const int32_t kOtherKinds[] = {partrec::code::kRES, partrec::code::kCND, partrec::code::kINS, partrec::code::kSTP,
                               partrec::code::kLIT, partrec::code::kCAP, partrec::code::kIND, partrec::code::kFUZ,
                               partrec::code::kHET, partrec::code::kSPN, partrec::code::kTRN};

// Every part of a switch supply, at every angle, with the pointer all
// about it.
void TrySwitchParts(CircuitPartSupply* supply)
{
    for (int16_t angle = 0; angle < 360; angle += 90) {
        std::unique_ptr<CircuitBinPart> part(supply->CreatePartAt(1, CPoint16(100, 100), angle));
        Check(part != nullptr);
        for (const CPoint16 p : {CPoint16(100, 100), CPoint16(0, 0), CPoint16(-32000, 32000), CPoint16(130, 90),
                                 CPoint16(32000, -32000)}) {
            if (auto* twoWay = dynamic_cast<TwoWaySwitch*>(part.get())) {
                const int16_t zone = twoWay->ZoneAt(p);
                Check(zone >= 0 && zone < 3);
            }
            if (auto* knob = dynamic_cast<RotaryControl*>(part.get())) {
                const int16_t position = knob->PositionAt(p);
                Check(position >= 0 && position < knob->GetPositions());
            }
            if (auto* distributor = dynamic_cast<Distributor*>(part.get()))
                distributor->IsOverSpeedButton(p);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Setup setup;
    std::map<std::pair<ResTag, uint16_t>, std::vector<uint8_t>> resources;
    size_t at = 0;
    while (at + 3 <= size) {
        const auto& slot = kSlots[data[at] % kSlotCount];
        size_t length = data[at + 1] | (data[at + 2] << 8);
        at += 3;
        length = std::min(length, size - at);
        resources[slot].assign(data + at, data + at + length);
        at += length;
    }
    resfile::CResFileWriter writer;
    for (const auto& [key, bytes] : resources)
        writer.Add(key.first, key.second, bytes);
    const std::vector<uint8_t> file = writer.Build();
    if (ftruncate(setup.fd, 0) != 0 ||
        pwrite(setup.fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        return 0;
    CResourceHost host;
    host.SetCurrentModule(0);
    if (!host.GetModuleResMgr(0)->Open(setup.fileName.c_str()))
        return 0;

    const std::vector<partrec::SPartTypeEntry> types = LoadPartTypes();
    for (size_t i = 0; i < types.size() && i < 64; ++i)
        Check(PartTypeIndexOf(types[i].code) <= static_cast<int16_t>(i));
    Check(PartTypeKindAt(static_cast<int16_t>(types.size())) == 0);

    std::vector<partrec::SInventoryEntry> entries;
    const auto& list = resources[{partrec::kInventoryTag, 100}];
    if (partrec::ParseInventory(list.data(), list.size(), entries) != partrec::RecordError::None)
        entries.clear();
    if (entries.size() > 16)
        entries.resize(16);
    // Whatever the list says, the three variants are tried too.
    for (int16_t variant = 1; variant <= 3; ++variant)
        entries.push_back({partrec::code::kBTY, variant, 1});
    for (const int32_t kind : kOtherKinds)
        entries.push_back({kind, 1, 1});
    for (int32_t code : {partrec::code::kSWT, partrec::code::kBRK, partrec::code::kTWO, partrec::code::kRTY,
                         partrec::code::kDST, partrec::code::kRLY, partrec::code::kTHR, partrec::code::kTIM,
                         partrec::code::kSRC, partrec::code::kMSR, partrec::code::kDIO, partrec::code::kDPR})
        entries.push_back({code, 1, 1});
    for (size_t i = 0; i < entries.size(); ++i) {
        std::unique_ptr<CircuitPartSupply> supply(CreateSupply(entries[i], static_cast<int16_t>(i & 1)));
        if (!supply)
            continue;
        const partrec::SPartAppearance& look = supply->GetAppearance();
        Check(!look.connectors.empty() && look.width > 0 && look.height > 0 && look.rows > 0);
        Check(partrec::IsQuarterTurn(supply->GetNewPartAngle()));
        for (const partrec::SConnectorEntry& leg : look.connectors)
            Check(leg.x >= 0 && leg.y >= 0 && leg.x < look.width && leg.y < look.height);
        Check(supply->GetWidth() >= 20 && supply->GetWidth() % 20 == 0);
        if (partrec::IsOperatedSwitch(entries[i].code)) {
            TrySwitchParts(supply.get());
            continue;
        }
        std::unique_ptr<CircuitBinPart> part(supply->CreatePartAt(103, CPoint16(40, 40), 0));
        Check(part != nullptr && !part->IsBroken());
        auto* battery = dynamic_cast<BatterySupply*>(supply.get());
        if (entries[i].code != partrec::code::kBTY)
            continue;
        Check(battery != nullptr);
        ResistorModel resistance(battery->GetRecords().resistance.data());
        VoltageSourceModel source(battery->GetRecords().voltage.data());
        Check(resistance.GetFailureMode() == kResistorNeverFails);
        Check(std::isfinite(resistance.GetResistance()) && resistance.GetResistance() > 0);
        Check(std::isfinite(source.GetSourceVoltage()));
    }
    return 0;
}
