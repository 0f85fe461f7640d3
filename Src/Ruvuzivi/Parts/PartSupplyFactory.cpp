// SPDX-License-Identifier: GPL-3.0-or-later
// The supply factory: the supply class of each part code.
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Capacitor.h"
#include "Ruvuzivi/Parts/CircuitBreaker.h"
#include "Ruvuzivi/Parts/Conductor.h"
#include "Ruvuzivi/Parts/Diode.h"
#include "Ruvuzivi/Parts/Distributor.h"
#include "Ruvuzivi/Parts/Heater.h"
#include "Ruvuzivi/Parts/Inductor.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/MultiSoundSource.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RelaySwitch.h"
#include "Ruvuzivi/Parts/Resistor.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/SoundSource.h"
#include "Ruvuzivi/Parts/Spinner.h"
#include "Ruvuzivi/Parts/StripPotentiometer.h"
#include "Ruvuzivi/Parts/ThermalSwitch.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"
#include "Ruvuzivi/Parts/Transistor.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"

namespace {

// The supply classes by part code: each makes its supply from the checked
// head and appearance and the definition of that size.
using SupplyMaker = CircuitPartSupply* (*)(const partrec::SDescriptionHead&, int16_t, const partrec::SInventoryEntry&,
                                           const partrec::SPartAppearance&, const uint8_t*, size_t);

template <typename Supply>
CircuitPartSupply* Make(const partrec::SDescriptionHead& head, int16_t schematicFlag,
                        const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                        const uint8_t* definition, size_t)
{
    return Supply::Create(head, schematicFlag, entry, appearance, definition);
}

template <typename Supply>
CircuitPartSupply* MakeWithTable(const partrec::SDescriptionHead& head, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const uint8_t* definition, size_t size)
{
    return Supply::Create(head, schematicFlag, entry, appearance, definition, size);
}

// The switches a child works: each supply reads and checks its whole
// definition with its appearance, and makes nothing of a kind it has no
// part for.
template <typename Supply>
CircuitPartSupply* MakeChecked(const partrec::SDescriptionHead& head, int16_t schematicFlag,
                               const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                               const uint8_t*, size_t)
{
    return Supply::Create(head, schematicFlag, entry, appearance);
}

SupplyMaker SupplyMakerFor(int32_t code)
{
    switch (code) {
    case partrec::code::kBTY: return &Make<BatterySupply>;
    // Resistors, test pieces, the strip, bulbs, fuses, heaters, motors,
    // capacitors, coils and the transistor.
    case partrec::code::kRES:
    case partrec::code::kFUZ: return &Make<ResistorSupply>;
    case partrec::code::kCND:
    case partrec::code::kINS: return &Make<ConductorSupply>;
    case partrec::code::kSTP: return &Make<StripPotentiometerSupply>;
    case partrec::code::kLIT: return &MakeWithTable<LightBulbSupply>;
    case partrec::code::kHET: return &MakeWithTable<HeaterSupply>;
    case partrec::code::kSPN: return &MakeWithTable<SpinnerSupply>;
    case partrec::code::kCAP: return &Make<CapacitorSupply>;
    case partrec::code::kIND: return &Make<InductorSupply>;
    case partrec::code::kTRN: return &Make<TransistorSupply>;
    // The switches a child works.
    case partrec::code::kSWT: return &MakeChecked<OnOffSwitchSupply>;
    case partrec::code::kBRK: return &MakeChecked<CircuitBreakerSupply>;
    case partrec::code::kTWO: return &MakeChecked<TwoWaySwitchSupply>;
    case partrec::code::kRTY: return &MakeChecked<RotaryControlSupply>;
    case partrec::code::kDST: return &MakeChecked<DistributorSupply>;
    // The parts that act by themselves.
    case partrec::code::kRLY: return &MakeChecked<RelaySwitchSupply>;
    case partrec::code::kTHR: return &MakeChecked<ThermalSwitchSupply>;
    case partrec::code::kTIM: return &MakeChecked<TimerSwitchSupply>;
    case partrec::code::kSRC: return &MakeChecked<SoundSourceSupply>;
    case partrec::code::kMSR: return &MakeChecked<MultiSoundSourceSupply>;
    case partrec::code::kDIO: return &MakeChecked<DiodeSupply>;
    case partrec::code::kDPR: return &MakeChecked<DiodePairSupply>;
    default: return nullptr;
    }
}

} // namespace

CircuitPartSupply* CreateSupply(const partrec::SInventoryEntry& entry, int16_t schematicFlag)
{
    const SupplyMaker make = SupplyMakerFor(entry.code);
    if (!make) {
        platform::Trace("%s(%d): no supply for part code 0x%06X\n", __FILE__, __LINE__, static_cast<unsigned>(entry.code));
        return nullptr;
    }
    const ResTag tag = partrec::PartCodeTag(entry.code);
    // Supplies keep only what they copy: the definition goes back after.
    EResourceRef definition;
    if (!definition.Load(tag, entry.variant) ||
        GetResourceSize(tag, entry.variant) < partrec::DefinitionSize(entry.code)) {
        platform::Trace("%s(%d): the definition %s %d is missing or short\n", __FILE__, __LINE__, ResTagText(tag).c_str(),
              entry.variant);
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(definition.mData);
    partrec::SDescriptionHead head;
    if (partrec::ParseDescriptionHead(bytes, GetResourceSize(tag, entry.variant), head) != partrec::RecordError::None) {
        platform::Trace("%s(%d): the definition %s %d is damaged\n", __FILE__, __LINE__, ResTagText(tag).c_str(), entry.variant);
        return nullptr;
    }
    // The appearance id is the definition's data: one the program does not
    // have makes the module's file damaged (the engine says so), as a
    // picture id of the appearance does; a lab naming the part is refused
    // for that file, not for itself.
    const int32_t definitionId = ResolveResourceId(entry.variant, tag);
    if (!PartResourceNamed(partrec::kAppearanceTag, head.appearanceId, definitionId)) {
        platform::Trace("%s(%d): the appearance CGO %d of %s %d is missing\n", __FILE__, __LINE__, head.appearanceId,
                        ResTagText(tag).c_str(), entry.variant);
        return nullptr;
    }
    EResourceRef appearanceRecord;
    partrec::SPartAppearance appearance;
    if (!appearanceRecord.Load(partrec::kAppearanceTag, head.appearanceId) ||
        partrec::ParseAppearance(static_cast<const uint8_t*>(appearanceRecord.mData),
                                 GetResourceSize(partrec::kAppearanceTag, head.appearanceId),
                                 appearance) != partrec::RecordError::None ||
        appearance.connectors.empty()) {
        platform::Trace("%s(%d): the appearance CGO %d is missing or damaged\n", __FILE__, __LINE__, head.appearanceId);
        return nullptr;
    }
    CircuitPartSupply* supply = make(head, schematicFlag, entry, appearance, bytes, GetResourceSize(tag, entry.variant));
    // A part none of whose pictures the files hold is left out (the damaged
    // file was named); one missing a sheet keeps the angles of the other.
    const int32_t appearanceId = ResolveResourceId(head.appearanceId, partrec::kAppearanceTag);
    if (supply && !supply->FindPictures(appearanceId)) {
        platform::Trace("%s(%d): the pictures of CGO %d are missing: %s %d is left out\n", __FILE__, __LINE__,
                        head.appearanceId, ResTagText(tag).c_str(), entry.variant);
        delete supply;
        return nullptr;
    }
    return supply;
}
