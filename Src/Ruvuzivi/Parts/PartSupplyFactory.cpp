// The supply factory: the supply class of each part code.
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitBreaker.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/Distributor.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"

CircuitPartSupply* CreateSupply(const partrec::SInventoryEntry& entry, int16_t schematicFlag)
{
    if (entry.code != partrec::code::kBTY && !partrec::IsOperatedSwitch(entry.code)) {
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
    // The switches a child works: each supply checks its whole definition
    // with its appearance, and makes nothing of a kind it has no part for.
    switch (entry.code) {
    case partrec::code::kSWT: return OnOffSwitchSupply::Create(head, schematicFlag, entry, appearance);
    case partrec::code::kBRK: return CircuitBreakerSupply::Create(head, schematicFlag, entry, appearance);
    case partrec::code::kTWO: return TwoWaySwitchSupply::Create(head, schematicFlag, entry, appearance);
    case partrec::code::kRTY: return RotaryControlSupply::Create(head, schematicFlag, entry, appearance);
    case partrec::code::kDST: return DistributorSupply::Create(head, schematicFlag, entry, appearance);
    default: break;
    }
    return BatterySupply::Create(head, schematicFlag, entry, appearance, bytes);
}
