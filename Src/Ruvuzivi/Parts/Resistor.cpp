// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Resistor.h"

#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/Fuse.h"

// Makes resistors and fuses that burn out for good. The supply checks the record and the picture
// once in Create, then builds a part from them on each CreatePartAt. After a solution the part
// compares its model with its picture and shows the burnt row when the model has broken. That row
// is the part's only record of being burnt: IsBroken reads it, and the base class stops touching
// the model because of it.
Resistor::Resistor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                   SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
                   int16_t soundId)
    : ResistivePart(position, layer, angle, schematicShown, name, signature, images, resistorRecord),
      mSoundId(soundId)
{
}

Resistor::~Resistor() { SetOnBoard(0); }

void Resistor::UpdateAfterSolution(SCircuitState*)
{
    // ShowBroken sets the burnt row, which makes IsBroken true, so the sound and the bin update
    // happen once and not after each solution.
    if (!IsBroken() && IsModelBroken())
        ShowBroken(kBurntRow, mSoundId);
}

int16_t Resistor::IsBroken() { return GetRow() == kBurntRow ? 1 : 0; }

bool Resistor::Read(DataReader* reader) { return ReadShowingBroken(reader, kBurntRow); }

ResistorSupply* ResistorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                       const partrec::SInventoryEntry& entry,
                                       const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    // Row 1 is the burnt row, so a picture needs at least two rows to have one.
    if (appearance.rows < 2) {
        platform::Trace("%s(%d): part %d: %d rows leave no burnt row\n", __FILE__, __LINE__, entry.variant,
                        appearance.rows);
        return nullptr;
    }
    // The field is looked up by the entry's own code, as resistor and fuse definitions are both
    // read here.
    const int16_t soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    return new ResistorSupply(description, schematicFlag, entry, appearance, record, soundId);
}

ResistorSupply::ResistorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                               const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                               const partload::ResistorRecord& record, int16_t soundId)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mSoundId(soundId)
{
}

CircuitBinPart* ResistorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    // Only the class differs: a fuse gets the same record and sound arguments as a resistor.
    Resistor* part = GetSignature().mCode == partrec::code::kFUZ
                         ? new Fuse(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                    GetRotationImages(), mRecord.data(), mSoundId)
                         : new Resistor(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                        GetRotationImages(), mRecord.data(), mSoundId);
    CreateConnectorsFor(part);
    return part;
}
