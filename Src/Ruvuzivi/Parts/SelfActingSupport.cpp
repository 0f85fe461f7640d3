#include "Ruvuzivi/Parts/SelfActingSupport.h"

#include <cstring>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Simulator/ValueText.h"

double SSelfActingDefinition::Value(size_t offset) const { return DecodePartValue(bytes.data() + offset); }

bool SSelfActingDefinition::Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance)
{
    code = entry.code;
    variant = entry.variant;
    const ResTag tag = partrec::PartCodeTag(entry.code);
    EResourceRef definition;
    if (!definition.Load(tag, entry.variant)) {
        platform::Trace("%s(%d): the definition %s %d is missing\n", __FILE__, __LINE__, ResTagText(tag).c_str(),
                        entry.variant);
        return false;
    }
    const size_t size = static_cast<size_t>(GetResourceSize(tag, entry.variant));
    const auto* data = static_cast<const uint8_t*>(definition.mData);
    if (const char* fault = partrec::SelfActingFault(entry.code, entry.variant, data, size, appearance)) {
        platform::Trace("%s(%d): %s %d makes no part: %s\n", __FILE__, __LINE__, ResTagText(tag).c_str(),
                        entry.variant, fault);
        return false;
    }
    bytes.assign(data, data + size);
    return true;
}

bool SSelfActingDefinition::LoadResistor(size_t offset, SResistorRecord* record) const
{
    const int16_t id = Field(offset);
    EResourceRef resource;
    if (!resource.Load(partrec::kResistorTag, id) || GetResourceSize(partrec::kResistorTag, id) < kResistorRecordSize) {
        platform::Trace("%s(%d): %s %d: its RSM %d is missing or short\n", __FILE__, __LINE__,
                        ResTagText(partrec::PartCodeTag(code)).c_str(), variant, id);
        return false;
    }
    std::memcpy(record->data(), resource.mData, record->size());
    return true;
}
