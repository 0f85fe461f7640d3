// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/PartTypes.h"

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"

// Answers lookups between a part type's index, code and kind by parsing the table anew on every
// call. The three lookups and ReadPartSignature all go through LoadPartTypes, so nothing is cached
// between calls and a loop over many parts parses the table once for each. A table that does not
// load or parse gives an empty list, so every index then counts as outside it.
std::vector<partrec::SPartTypeEntry> LoadPartTypes()
{
    std::vector<partrec::SPartTypeEntry> types;
    EResourceRef table;
    if (!table.Load(partrec::kPartTypeTag, partrec::kPartTypeTableId))
        return types;
    const uint32_t size = GetResourceSize(partrec::kPartTypeTag, partrec::kPartTypeTableId);
    if (partrec::ParsePartTypes(static_cast<const uint8_t*>(table.mData), size, types) != partrec::RecordError::None)
        types.clear();
    return types;
}

int32_t PartTypeCodeAt(int16_t index)
{
    const std::vector<partrec::SPartTypeEntry> types = LoadPartTypes();
    return index >= 0 && static_cast<size_t>(index) < types.size() ? types[index].code : kNoPart.mCode;
}

int16_t PartTypeIndexOf(int32_t code)
{
    const std::vector<partrec::SPartTypeEntry> types = LoadPartTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].code == code)
            return static_cast<int16_t>(i);
    return -1;
}

int16_t PartTypeKindAt(int16_t index)
{
    const std::vector<partrec::SPartTypeEntry> types = LoadPartTypes();
    return index >= 0 && static_cast<size_t>(index) < types.size() ? types[index].kind : int16_t{0};
}

bool ReadPartSignature(DataReader* reader, SCircuitPartSignature* signature, int16_t* kind)
{
    // Both values are read before any test, so the reader has moved past the whole form even when
    // the index turns out bad. On either false return the outputs hold kNoPart and 0.
    const int16_t index = reader->ReadValue<int16_t>();
    const int16_t variant = reader->ReadValue<int16_t>();
    *signature = kNoPart;
    *kind = 0;
    if (reader->Failed())
        return false;
    const std::vector<partrec::SPartTypeEntry> types = LoadPartTypes();
    if (index < 0 || static_cast<size_t>(index) >= types.size())
        return false;
    *signature = SCircuitPartSignature(types[index].code, variant);
    *kind = types[index].kind;
    return true;
}
