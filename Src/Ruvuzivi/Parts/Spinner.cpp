// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Spinner.h"

#include "Foundation/DataReader.h"
#include "Platform/Trace.h"

namespace {
// Lab data from this version on carries the broken flag of spinners.
constexpr int16_t kBrokenFlagVersion = 260;
// A turn needs two frames at least, and the burnt row after them.
constexpr int16_t kFewestRows = 3;
} // namespace

// The burnt row is the last one of the rotation pictures: with 5 rows it is row 4, which leaves
// rows 0 to 3 for the turn. mLevel starts at -1, meaning that no table row applies yet.
Spinner::Spinner(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord,
                 int16_t soundId, int16_t direction, const NArray<SPowerRunTimeFrameRate>& rows)
    : ResistivePart(position, layer, angle, schematicShown, name, signature, images, resistorRecord),
      mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mSoundId(soundId), mDirection(direction), mRows(rows)
{
}

// Virtual calls made while this body runs still reach Spinner's overrides; from a base destructor
// they no longer would.
Spinner::~Spinner() { SetOnBoard(0); }

void Spinner::Detach()
{
    ResistivePart::Detach();
    ResetImage();
}

// The model burns first and the picture follows. Once the burnt row shows, the first check ends
// each later update, so the burn and its sound happen once.
void Spinner::UpdateAfterSolution(SCircuitState*)
{
    if (IsBroken())
        return;
    if (IsModelBroken()) {
        mLevel = -1;
        StopSlideShow();
        ShowBroken(mBurntRow, mSoundId);
        return;
    }
    // The count of rows reached, less one, is the index of the highest of them: two rows reached
    // give level 1, none gives -1.
    mLevel = static_cast<int16_t>(partload::CountReached(mRows, GetPower()) - 1);
    if (mLevel < 0) {
        // The motor stands on the frame it shows.
        StopSlideShow();
        return;
    }
    const int16_t interval = mRows.GetAt(mLevel).mFrameInterval;
    const bool forward = GetVoltage() > 0.0;
    // A nonzero mDirection runs down on positive voltage and up otherwise; zero swaps the two. A
    // voltage of exactly 0 counts as not forward.
    const int32_t order = (mDirection ? forward : !forward) ? kSlideDown : kSlideUp;
    // A show already running the right way only changes its pace, so the turn goes on from its
    // current frame. A reversed or stopped one is started anew over rows 0 to mBurntRow - 1.
    if (IsSlideShowRunning() && GetSlideShow().GetOrder() == order)
        GetSlideShow().ChangeInterval(interval);
    else
        StartSlideShow(interval, order, MSlideShow::kForever, 0, 0, static_cast<int16_t>(mBurntRow - 1), GetColumn(),
                       GetColumn(), 0);
}

// The show has to stop first, or it would go on changing the row after the reset.
void Spinner::ResetImage()
{
    StopSlideShow();
    ResetImageUnlessBroken();
}

// The picture row is the only record of the burn in this class, so whatever sets the row also
// decides what this answers.
int16_t Spinner::IsBroken() { return GetRow() == mBurntRow ? 1 : 0; }

bool Spinner::Read(DataReader* reader)
{
    // Older data holds nothing for this part, so the reader is left where it stands and the
    // spinner keeps its state.
    if (reader->GetVersion() < kBrokenFlagVersion)
        return true;
    const bool read = ResistivePart::Read(reader);
    // The base read can leave the model broken while the picture is still whole. The burnt row is
    // then shown without sound, since the burn happened before the data was saved.
    if (!IsBroken() && IsModelBroken()) {
        mLevel = -1;
        StopSlideShow();
        ShowBroken(mBurntRow, kNoSound);
    }
    return read;
}

SpinnerSupply* SpinnerSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, const uint8_t* definition,
                                     size_t size)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    const int16_t count = partload::TableCount(entry.code, definition, size);
    // A negative count means the table could not be taken. The row check keeps the turn at two
    // frames or more beside the burnt row.
    if (count < 0 || appearance.rows < kFewestRows) {
        platform::Trace("%s(%d): spinner %d: %d table rows, %d picture rows\n", __FILE__, __LINE__, entry.variant,
                        count, appearance.rows);
        return nullptr;
    }
    // The table follows directly on the fixed part of the definition, so decoding starts
    // DefinitionSize bytes in.
    NArray<SPowerRunTimeFrameRate> rows(count, partload::ChunkFor(count));
    if (!partload::DecodeSpinnerRows(definition + partrec::DefinitionSize(entry.code), count, rows)) {
        platform::Trace("%s(%d): spinner %d: an interval under a tick or thresholds not rising\n", __FILE__, __LINE__,
                        entry.variant);
        return nullptr;
    }
    const int16_t soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    const int16_t direction = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "direction"));
    return new SpinnerSupply(description, schematicFlag, entry, appearance, record, soundId, direction, rows);
}

SpinnerSupply::SpinnerSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                             const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                             const partload::ResistorRecord& record, int16_t soundId, int16_t direction,
                             const NArray<SPowerRunTimeFrameRate>& rows)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mSoundId(soundId),
      mDirection(direction), mRows(rows)
{
}

CircuitBinPart* SpinnerSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new Spinner(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                             GetSignature(), GetRotationImages(), mRecord.data(), mSoundId, mDirection, mRows);
    CreateConnectorsFor(part);
    return part;
}
