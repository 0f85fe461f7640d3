// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SoundSource.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Foundation/DataReader.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"

// Turns the power a resistor takes into sound and moving pictures. The supply checks a definition,
// then makes either the plain source or the horn from it. After a solution of the circuit the part
// first settles whether it has burnt out, then compares its power with the threshold and starts a
// run of rows together with a sound. The tick kept in mNextStart, where 0 means that nothing is
// being waited for, carries the timing from one solution to the next. The burnt state is the shown
// row itself, so whatever changes the row also changes whether the part counts as broken.
SoundSource2::SoundSource2(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                           const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                           const SResistorRecord& record, double threshold, int16_t burnSound, int16_t interval,
                           int16_t sound, int16_t repeat)
    : ResistivePart(position, layer, angle, schematicShown, name, signature, images, record.data()),
      mThreshold(threshold), mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mBurnSound(burnSound),
      mInterval(interval), mSound(sound), mRepeat(repeat)
{
}

void SoundSource2::Detach()
{
    ResistivePart::Detach();
    ResetImage();
}

// The burn sound is played once: on later calls the burnt row is already showing, and the first
// test returns before ShowBroken is reached.
bool SoundSource2::BurnsOut()
{
    if (IsBroken())
        return true;
    if (!IsModelBroken())
        return false;
    mNextStart = 0;
    // The run has to end first, because a row it showed later would replace the burnt row and
    // IsBroken would turn false again.
    StopSlideShow();
    ShowBroken(mBurntRow, mBurnSound);
    return true;
}

void SoundSource2::UpdateAfterSolution(SCircuitState*)
{
    if (BurnsOut())
        return;
    if (!IsPowered()) {
        // Forgetting the tick lets the source start at once when the power returns, without
        // waiting out the earlier sound.
        mNextStart = 0;
        return;
    }
    // The run stops one row short of the burnt one: with 6 rows the burnt row is 5 and the run
    // covers 0 to 4.
    const int16_t last = static_cast<int16_t>(mBurntRow - 1);
    if (mRepeat) {
        const uint32_t now = TickCount();
        if (mNextStart == 0 || now > mNextStart) {
            StartRun(0, last, 0);
            // A missing or silent sound lasts 0 ticks: the run's length
            // keeps the source from starting again at every solution.
            const int32_t ticks = std::max(StartSound(mSound), RunTicks(0, last));
            // The longer of sound and run decides. With an interval of 5 ticks, 5 rows last 25; a
            // sound of 40 ticks puts the next start at now + 40, and the first solution after that
            // tick starts both again. At least 1 tick is added even when both lengths are 0.
            mNextStart = now + static_cast<uint32_t>(std::max(ticks, int32_t{1}));
        }
    } else if (!IsSlideShowRunning()) {
        StartRun(0, last, 0);
        StartSound(mSound);
    }
}

void SoundSource2::ResetImage()
{
    StopSlideShow();
    ResistivePart::ResetImage();
}

bool SoundSource2::Read(DataReader* reader)
{
    // Nothing is read from the older data, so the reader stays where it was.
    if (reader->GetVersion() < 260)
        return true;
    if (!ResistivePart::Read(reader))
        return false;
    // The row is brought in line with a resistor that was read as broken, without the burn sound,
    // since the part did not burn just now.
    if (IsModelBroken() && !IsBroken()) {
        StopSlideShow();
        ShowBroken(mBurntRow, kNoSound);
    }
    return true;
}

int16_t SoundSource2::IsPowered()
{
    // Power exactly at the threshold is enough.
    return !IsBroken() && IsOnBoard() && GetPower() >= mThreshold ? 1 : 0;
}

void SoundSource2::StartRun(int16_t firstRow, int16_t lastRow, int16_t endOnStripStart)
{
    // First and last column are the same, so the run stays with the pictures of the present angle
    // and view.
    StartSlideShow(mInterval, kSlideDown, 1, 1, firstRow, lastRow, GetColumn(), GetColumn(), endOnStripStart);
}

int32_t SoundSource2::StartSound(int16_t sound)
{
    mPlayer.Play(sound, 0);
    // The length is asked for before the player forgets the sound.
    const int32_t ticks = mPlayer.GetDurationTicks();
    mPlayer.Forget();
    return ticks;
}

int32_t SoundSource2::RunTicks(int16_t firstRow, int16_t lastRow) const
{
    // Both end rows count: rows 3 to 8 at an interval of 4 last 24 ticks. A range that is empty or
    // reversed counts as one row.
    return int32_t{mInterval} * std::max(lastRow - firstRow + 1, 1);
}

OnOffSoundSource::OnOffSoundSource(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                   const CString2& name, SCircuitPartSignature signature,
                                   const SRotationImages& images, const SResistorRecord& record, double threshold,
                                   int16_t burnSound, int16_t interval, int16_t onSound, int16_t offSound)
    : SoundSource2(position, layer, angle, schematicShown, name, signature, images, record, threshold, burnSound,
                   interval, onSound, 0),
      mOffSound(offSound)
{
}

// The horn takes turns between two states. While the power stays, mNextStart remains nonzero and
// keeps the switch-on run from repeating; only the switch-off branch clears it.
void OnOffSoundSource::UpdateAfterSolution(SCircuitState*)
{
    if (BurnsOut())
        return;
    const int16_t rows = static_cast<int16_t>(GetBurntRow() + 1);
    const uint32_t now = TickCount();
    if (IsPowered()) {
        if (mNextStart == 0 && !IsSlideShowRunning()) {
            // With 10 rows the switch-on run covers 0 to 6 and the switch-off run 3 to 8; row 9 is
            // the burnt one.
            const int16_t last = static_cast<int16_t>(rows - 4);
            StartRun(0, last, 0);
            const int32_t ticks = std::max(StartSound(GetSound()), RunTicks(0, last));
            mNextStart = now + static_cast<uint32_t>(std::max(ticks, int32_t{1}));
            mSwitchedOff = 0;
        }
    } else if (mSwitchedOff == 0 && now > mNextStart) {
        StartRun(3, static_cast<int16_t>(rows - 2), 1);
        StartSound(mOffSound);
        mSwitchedOff = 1;
        mNextStart = 0;
    }
}

SoundSourceSupply* SoundSourceSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                             const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SResistorRecord record{};
    // Load must come first: LoadResistor uses the bytes, code and variant it fills in.
    if (!definition.Load(entry, appearance) || !definition.LoadResistor(partrec::selfdef::kResistance, &record))
        return nullptr;
    return new SoundSourceSupply(description, schematicFlag, entry, appearance, record,
                                 definition.Value(partrec::selfdef::kPowerThreshold),
                                 definition.Field(partrec::selfdef::kBurnSound),
                                 definition.Field(partrec::selfdef::kInterval),
                                 definition.Field(partrec::selfdef::kRepeat), definition.Field(partrec::selfdef::kSound));
}

// Repeat comes before sound here, but after it in the SoundSource2 constructor; both are int16_t,
// so the compiler would not notice a swap.
SoundSourceSupply::SoundSourceSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, const SResistorRecord& record,
                                     double threshold, int16_t burnSound, int16_t interval, int16_t repeat,
                                     int16_t sound)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mThreshold(threshold),
      mBurnSound(burnSound), mInterval(interval), mRepeat(repeat),
      mSound(entry.variant == partrec::kHornVariant ? partrec::kHornOnSound : sound), mVariant(entry.variant)
{
}

// The horn takes its two fixed sounds and leaves the definition's sound and repeat flag unused.
CircuitBinPart* SoundSourceSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    CircuitBinPart* part =
        mVariant == partrec::kHornVariant
            ? static_cast<CircuitBinPart*>(new OnOffSoundSource(
                  position, layer, angle, GetSchematicFlag(), name, GetSignature(), GetRotationImages(), mRecord,
                  mThreshold, mBurnSound, mInterval, partrec::kHornOnSound, partrec::kHornOffSound))
            : new SoundSource2(position, layer, angle, GetSchematicFlag(), name, GetSignature(), GetRotationImages(),
                               mRecord, mThreshold, mBurnSound, mInterval, mSound, mRepeat);
    CreateConnectorsFor(part);
    return part;
}
