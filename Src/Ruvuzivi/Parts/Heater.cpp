// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Heater.h"

#include "Foundation/DataReader.h"
#include "Platform/Trace.h"

namespace {
// Lab data from this version on carries the broken flag of heaters.
constexpr int16_t kBrokenFlagVersion = 260;
} // namespace

// The last row of the picture is taken as the burnt one, so a picture of five rows has burnt row 4
// and rows 0 to 3 for the heat. That row is also how the part remembers that it is broken, see
// IsBroken.
Heater::Heater(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
               SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
               const SHeaterValues& values, const NArray<double>& thresholds)
    : ResistivePart(position, layer, angle, schematicShown, name, signature, images, resistorRecord),
      mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mValues(values), mThresholds(thresholds)
{
}

// Virtual calls made from here still reach this class's overrides; in the base's destructor they
// no longer would.
Heater::~Heater() { SetOnBoard(0); }

void Heater::Detach()
{
    ResistivePart::Detach();
    // Cooling goes on as a slide show after the part has left the board, instead of jumping to the
    // cold row.
    CoolTo(0);
}

void Heater::UpdateAfterSolution(SCircuitState*)
{
    // A burnt heater must keep its row, since any other row would make it count as whole again.
    if (IsBroken())
        return;
    if (IsModelBroken()) {
        // The running show has to end first, or a later step of it could move the picture off the
        // burnt row.
        StopSlideShow();
        ShowBroken(mBurntRow, mValues.soundId);
        return;
    }
    // With thresholds 1, 2 and 4 a power of 2.5 reaches two of them, so the target is row 2. From
    // row 0 the show heats towards it; if the power then falls to 1.5, the target is row 1 and the
    // heater cools.
    const int16_t target = partload::CountReached(mThresholds, GetPower());
    if (target == 0) {
        CoolTo(0);
        return;
    }
    const int16_t row = GetRow();
    if (target == row) {
        StopSlideShow();
    } else if (row < target) {
        // Sliding down the film strip means higher rows and so more heat. A heating show that
        // already runs only gets a new last row; it is not started afresh with each solution.
        if (IsSlideShowRunning() && GetSlideShow().GetOrder() == kSlideDown)
            GetSlideShow().SetRowRange(0, target);
        else
            StartSlideShow(mValues.heatingInterval, kSlideDown, 1, 0, row, target, GetColumn(), GetColumn(), 0);
    } else {
        CoolTo(target);
    }
}

void Heater::CoolTo(int16_t target)
{
    // Detach calls this for burnt heaters too, and they must stay on the burnt row.
    if (IsBroken())
        return;
    const int16_t row = GetRow();
    if (row == target) {
        StopSlideShow();
        return;
    }
    // As with heating, a cooling show under way only has its range changed. The range ends at the
    // hottest row, one before the burnt one.
    if (IsSlideShowRunning() && GetSlideShow().GetOrder() == kSlideUp)
        GetSlideShow().SetRowRange(target, static_cast<int16_t>(mBurntRow - 1));
    else
        StartSlideShow(mValues.coolingInterval, kSlideUp, 1, 0, 0, row, GetColumn(), GetColumn(), 0);
}

void Heater::ResetImage()
{
    // Stops the show before the reset, so that no later step changes the picture again.
    StopSlideShow();
    ResetImageUnlessBroken();
}

int16_t Heater::IsBroken() { return GetRow() == mBurntRow ? 1 : 0; }

bool Heater::Read(DataReader* reader)
{
    // Older data holds nothing for a heater, so nothing may be read here, or the reader would take
    // bytes that belong to what follows.
    if (reader->GetVersion() < kBrokenFlagVersion)
        return true;
    const bool read = ResistivePart::Read(reader);
    // The flag is restored in the model, while IsBroken looks at the picture; this brings the two
    // together, without the sound since nothing burns out now.
    if (!IsBroken() && IsModelBroken()) {
        StopSlideShow();
        ShowBroken(mBurntRow, kNoSound);
    }
    return read;
}

int16_t Heater::IsPowered()
{
    // Goes by the present power and not by the row shown, so a heater that is still cooling down
    // already counts as unpowered.
    return !IsBroken() && IsOnBoard() && partload::CountReached(mThresholds, GetPower()) > 0 ? 1 : 0;
}

HeaterSupply* HeaterSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                   const uint8_t* definition, size_t size)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    SHeaterValues values;
    values.soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    values.coolingInterval = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "cooling"));
    values.heatingInterval = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "heating"));
    // An interval is the time per row of the slide show and must be at least 1; 0 or less refuses
    // the whole definition.
    if (values.coolingInterval < 1 || values.heatingInterval < 1) {
        platform::Trace("%s(%d): heater %d: intervals %d and %d\n", __FILE__, __LINE__, entry.variant,
                        values.coolingInterval, values.heatingInterval);
        return nullptr;
    }
    const auto thresholds = partload::LoadThresholds("heater", entry, appearance, definition, size);
    if (!thresholds)
        return nullptr;
    return new HeaterSupply(description, schematicFlag, entry, appearance, record, values, *thresholds);
}

HeaterSupply::HeaterSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                           const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                           const partload::ResistorRecord& record, const SHeaterValues& values,
                           const NArray<double>& thresholds)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mValues(values),
      mThresholds(thresholds)
{
}

CircuitBinPart* HeaterSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new Heater(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                            GetSignature(), GetRotationImages(), mRecord.data(), mValues, mThresholds);
    CreateConnectorsFor(part);
    return part;
}
