// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/MultiSoundSource.h"

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"
#include "Visual/ECursorManager.h"

// Makes a sound part whose picture is also its state: the choice is not stored in a field but
// worked out from the image id. Clicks and loaded lab data both end in SelectSound, which changes
// sound and picture together. The supply decodes the definition once, refuses an empty sound list,
// and hands its values to each part it makes. The constructor relies on that refusal, because it
// takes sound 0 at once, and the base image it keeps stands for choice 0.
MultiSoundSource::MultiSoundSource(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                   const CString2& name, SCircuitPartSignature signature,
                                   const SRotationImages& images, const SResistorRecord& record, double threshold,
                                   int16_t burnSound, int16_t interval, int16_t changeSound, const CRect16& rect,
                                   const NArray<short>& sounds, int16_t repeat)
    : SoundSource2(position, layer, angle, schematicShown, name, signature, images, record, threshold, burnSound,
                   interval, sounds.GetAt(0), repeat),
      mRect(rect), mChangeSound(changeSound), mBaseImage(images.GetImageId()), mSounds(sounds)
{
}

void MultiSoundSource::UpdateCursor(CPoint16 point)
{
    // The test matches the one in Click, so the operate cursor shows just where a click would
    // change the choice.
    if (GetEditMode() == kEditModeOperate && !IsBroken() && IsOnBoard()) {
        ECursorManager::SetCurrentCursor(kCursorOperate);
        return;
    }
    SoundSource2::UpdateCursor(point);
}

// Works out the neighbouring choice, wrapping at both ends, and leaves the change itself to
// SelectSound. With 3 sounds, choice 2 goes on to 0, and with Control choice 0 goes back to 2.
// With a single sound the choice stays 0 and SelectSound does nothing.
int16_t MultiSoundSource::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || IsBroken() || !IsOnBoard())
        return SoundSource2::Click(point, modifiers);
    ECursorManager::SetCurrentCursor(kCursorPressing);
    const int16_t count = GetSoundCount();
    int16_t choice = GetChoice();
    if (IsControlClick(modifiers))
        choice = static_cast<int16_t>(choice - 1 < 0 ? count - 1 : choice - 1);
    else
        choice = static_cast<int16_t>(choice + 1 >= count ? 0 : choice + 1);
    if (!IsPowered())
        PlaySoundOnce(mChangeSound, 1);
    SelectSound(choice);
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return 1;
}

// Saves the place in the list, not the sound id, as one 16-bit value at the end. Read takes it
// last too, so the order must stay the same in both.
void MultiSoundSource::Write(DataWriter* writer)
{
    ResistivePart::Write(writer);
    writer->WriteValue<int16_t>(GetChoice());
}

bool MultiSoundSource::Read(DataReader* reader)
{
    if (!SoundSource2::Read(reader))
        return false;
    // The value is judged only after the reader's failure check, since a failed read gives no
    // choice worth testing.
    const int16_t choice = reader->ReadValue<int16_t>();
    if (reader->Failed())
        return false;
    // A choice past the list would read a sound id from beyond it.
    if (choice < 0 || choice >= GetSoundCount()) {
        platform::Trace("%s(%d): sound box: refused (choice %d of %d)\n", __FILE__, __LINE__, choice,
                        GetSoundCount());
        return false;
    }
    // A part just made is at choice 0 with sound 0 already set, so a saved 0 needs no change here.
    SelectSound(choice);
    return true;
}

// Setting the image is what changes the choice, as GetChoice reads it back from there. With a base
// of 1000, choice 3 shows image 1006, and (1006 - 1000) / 2 gives 3 again. An image set by other
// means would change the choice but leave the old sound.
void MultiSoundSource::SelectSound(int16_t choice)
{
    if (choice == GetChoice() || choice < 0 || choice >= GetSoundCount())
        return;
    SetSound(mSounds.GetAt(choice));
    SetImageId(static_cast<int16_t>(mBaseImage + 2 * choice));
}

// Everything is read and checked before the supply is allocated, so a refusal has nothing to free.
MultiSoundSourceSupply* MultiSoundSourceSupply::Create(const partrec::SDescriptionHead& description,
                                                       int16_t schematicFlag, const partrec::SInventoryEntry& entry,
                                                       const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SResistorRecord record{};
    if (!definition.Load(entry, appearance) || !definition.LoadResistor(partrec::selfdef::kResistance, &record))
        return nullptr;
    const int16_t count = definition.Field(partrec::selfdef::kSoundCount);
    // The first sound is read when the part is made, and at every click.
    if (count < 1) {
        platform::Trace("%s(%d): sound box %d: refused (no sounds)\n", __FILE__, __LINE__, entry.variant);
        return nullptr;
    }
    NArray<short> sounds(count, count);
    // The entries start right after the 16-bit count, hence the 2. Each is a fixed step from the
    // last, and only the field at its start is read.
    for (int16_t i = 0; i < count; ++i)
        sounds.GetAt(i) = definition.Field(partrec::selfdef::kSoundCount + 2 + partrec::kSoundListEntrySize * i);
    const size_t r = partrec::selfdef::kBoxRectangle;
    const CRect16 rect(definition.Field(r), definition.Field(r + 2), definition.Field(r + 4), definition.Field(r + 6));
    // The supply takes repeat before the change sound, while the part takes the change sound
    // earlier and repeat last. All are 16-bit integers, so the compiler would not notice two of
    // them swapped.
    return new MultiSoundSourceSupply(description, schematicFlag, entry, appearance, record,
                                      definition.Value(partrec::selfdef::kPowerThreshold),
                                      definition.Field(partrec::selfdef::kBurnSound),
                                      definition.Field(partrec::selfdef::kInterval),
                                      definition.Field(partrec::selfdef::kRepeat),
                                      definition.Field(partrec::selfdef::kSoundChange), rect, sounds);
}

MultiSoundSourceSupply::MultiSoundSourceSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                               const partrec::SInventoryEntry& entry,
                                               const partrec::SPartAppearance& appearance,
                                               const SResistorRecord& record, double threshold, int16_t burnSound,
                                               int16_t interval, int16_t repeat, int16_t changeSound,
                                               const CRect16& rect, const NArray<short>& sounds)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mThreshold(threshold),
      mBurnSound(burnSound), mInterval(interval), mRepeat(repeat), mChangeSound(changeSound), mRect(rect),
      mSounds(sounds)
{
}

// Every part starts at the first sound, whatever choice other parts of this supply have. The
// connectors are made once the part exists, and the caller receives the part.
CircuitBinPart* MultiSoundSourceSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new MultiSoundSource(position, layer, angle, GetSchematicFlag(),
                                      CString2(GetAppearance().name.c_str()), GetSignature(), GetRotationImages(),
                                      mRecord, mThreshold, mBurnSound, mInterval, mChangeSound, mRect, mSounds,
                                      mRepeat);
    CreateConnectorsFor(part);
    return part;
}
