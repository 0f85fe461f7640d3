// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/LightBulb.h"

// Shows a resistive part's power as a glow level and burns it out when its model breaks. After
// each solution the power is compared with the rising thresholds, and the number reached is the
// row to show. The last row stands for burnt and doubles as the part's memory of it, so no code
// may move the picture off that row. The supply loads the record and the thresholds, and makes
// bulbs only from a definition that passes both checks.
LightBulb::LightBulb(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                     SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
                     int16_t soundId, const NArray<double>& thresholds)
    : ResistivePart(position, layer, angle, schematicShown, name, signature, images, resistorRecord),
      mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mSoundId(soundId), mThresholds(thresholds)
{
}

// Done here because the base's destructor could no longer reach this class's IsBroken.
LightBulb::~LightBulb() { SetOnBoard(0); }

void LightBulb::Detach()
{
    ResistivePart::Detach();
    // Without this the picture would keep the glow of the last solution.
    ResetImage();
}

void LightBulb::UpdateAfterSolution(SCircuitState*)
{
    if (IsBroken())
        return;
    // Comes before the level is worked out, so that an overloaded bulb goes straight to the burnt
    // row and not to a glow level first.
    if (IsModelBroken()) {
        ShowBroken(mBurntRow, mSoundId);
        return;
    }
    // With thresholds 0.5, 1 and 2 a power of 1.2 gives level 2, and one below 0.5 gives level 0,
    // dark. The row changes at once, with no slide show, and is set only when it differs.
    const int16_t level = partload::CountReached(mThresholds, GetPower());
    if (level != GetRow())
        SetCell(level, GetColumn());
}

int16_t LightBulb::IsBroken() { return GetRow() == mBurntRow ? 1 : 0; }

bool LightBulb::Read(DataReader* reader) { return ReadShowingBroken(reader, mBurntRow); }

// Judged by the row shown, so it changes only when the picture does. The burnt row is above 0 too
// and has to be ruled out first.
int16_t LightBulb::IsPowered() { return !IsBroken() && GetRow() > 0 ? 1 : 0; }

LightBulbSupply* LightBulbSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance, const uint8_t* definition,
                                         size_t size)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    // Three thresholds need at least five rows: dark, three levels and burnt. This keeps the
    // highest level below the burnt row.
    const auto thresholds = partload::LoadThresholds("bulb", entry, appearance, definition, size);
    if (!thresholds)
        return nullptr;
    const int16_t soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    return new LightBulbSupply(description, schematicFlag, entry, appearance, record, soundId, *thresholds);
}

LightBulbSupply::LightBulbSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const partload::ResistorRecord& record, int16_t soundId,
                                 const NArray<double>& thresholds)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mSoundId(soundId),
      mThresholds(thresholds)
{
}

CircuitBinPart* LightBulbSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new LightBulb(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                               GetSignature(), GetRotationImages(), mRecord.data(), mSoundId, mThresholds);
    CreateConnectorsFor(part);
    return part;
}
