// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SelfActingSupport.h"

#include <cstdint>

#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Ruvuzivi/Simulator/ValueText.h"

double SSelfActingDefinition::Value(size_t offset) const { return DecodePartValue(bytes.data() + offset); }

bool SSelfActingDefinition::Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance)
{
    code = entry.code;
    variant = entry.variant;
    // The pictures of a timer's settings and of a multi-sound source's
    // sounds are looked for too: ids of the appearance the files lack make
    // its module's file damaged (said once), and the part is left out.
    const auto fault = [&](const uint8_t* data, size_t size) {
        int32_t holder = -1;
        if (data && size >= partrec::kDescriptionHeadSize)
            holder = ResolveResourceId(partrec::RecordField(data, 4), partrec::kAppearanceTag);
        const partrec::HasImage named = [](const void* context, int32_t imageId) {
            const int32_t holder = *static_cast<const int32_t*>(context);
            if (imageId >= INT16_MIN && imageId <= INT16_MAX)
                return PartPictureNamed(static_cast<int16_t>(imageId), holder);
            if (holder >= 0)
                NotePartFileDamaged(holder / 1000);
            return false;
        };
        return partrec::SelfActingFault(entry.code, entry.variant, data, size, appearance, named, &holder);
    };
    return LoadCheckedDefinition(entry, fault, &bytes);
}

bool SSelfActingDefinition::LoadResistor(size_t offset, SResistorRecord* record) const
{
    return LoadResistorRecord(code, variant, Field(offset), record);
}

void MoveContactLeg(ResistorModel& contact, CircuitNode* from, CircuitNode* to)
{
    if (from)
        contact.DisconnectTerminal(from);
    if (to)
        contact.ConnectTerminal(to, 1);
}
