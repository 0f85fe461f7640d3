// The supply factory: the supply class of each part code.
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"

CircuitPartSupply* CreateSupply(const partrec::SInventoryEntry& entry, int16_t schematicFlag)
{
    if (entry.code != partrec::code::kBTY) {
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
    return BatterySupply::Create(head, schematicFlag, entry, appearance, bytes);
}
