// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/StripPotentiometer.h"

#include <vector>

#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/ESoundPlayer.h"

namespace {
// Lab data from this version on carries the strip's broken flag.
constexpr int16_t kBrokenFlagVersion = 260;
// The word of the help line before the total, and the unit of resistance.
constexpr int16_t kStripWordsId = 924;
constexpr int16_t kResistanceUnit = 2;
} // namespace

// Each segment is built from the whole record and then cut to its share. With 4 taps and a total
// of 1000, each gets 250, and the three live ones make 750 from end to end.
StripPotentiometer::StripPotentiometer(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                       const CString2& name, SCircuitPartSignature signature,
                                       const SRotationImages& images, const uint8_t* resistorRecord, int16_t soundId,
                                       int16_t taps)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images),
      mBurntRow(static_cast<int16_t>(images.first.rows - 1)), mSoundId(soundId),
      mTotalResistance(DecodePartValue(resistorRecord)), mSegments(taps, partload::ChunkFor(taps))
{
    for (int16_t i = 0; i < taps; ++i) {
        mSegments.ElementAt(i) = new ResistorModel(resistorRecord);
        mSegments.ElementAt(i)->SetResistance(mTotalResistance / taps);
    }
}

// Virtual calls made from this body still reach this class's overrides, which a base destructor
// could no longer do.
StripPotentiometer::~StripPotentiometer() { SetOnBoard(0); }

// The base attaches first. A burnt strip stays on the board as a picture only, and without an
// analyzer there is nothing for the segments to join.
void StripPotentiometer::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    CircuitAnalyzer* analyzer = board->GetAnalyzer();
    if (IsBroken() || !analyzer)
        return;
    for (int16_t i = 0; i < LiveSegments(); ++i)
        mSegments.GetAt(i)->AttachToAnalyzer(analyzer);
}

// Segments leave in the reverse of the order they joined, before the base lets go of the board. A
// burnt strip has none left to take out, as TakeSegmentsOut did it when it burnt.
void StripPotentiometer::Detach()
{
    if (!IsBroken())
        for (int16_t i = static_cast<int16_t>(LiveSegments() - 1); i >= 0; --i)
            mSegments.GetAt(i)->DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

// A tap is end 1 of the segment after it and end 2 of the one before. With 4 taps, and so 3 live
// segments, tap 0 joins only segment 0, tap 2 joins segments 2 and 1, and tap 3 joins only segment
// 2.
void StripPotentiometer::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // A terminal equal to LiveSegments() is valid: it is the last tap, which has a live segment on
    // one side only.
    if (IsBroken() || terminal < 0 || terminal > LiveSegments())
        return;
    if (terminal < LiveSegments())
        mSegments.GetAt(terminal)->ConnectTerminal(node, 1);
    if (terminal >= 1)
        mSegments.GetAt(terminal - 1)->ConnectTerminal(node, 2);
}

// Undoes ConnectTerminal for the same one or two segments, so the range and the edge cases at both
// end taps must stay alike in the two.
void StripPotentiometer::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (IsBroken() || terminal < 0 || terminal > LiveSegments())
        return;
    if (terminal > 0)
        mSegments.GetAt(terminal - 1)->DisconnectTerminal(node);
    if (terminal < LiveSegments())
        mSegments.GetAt(terminal)->DisconnectTerminal(node);
}

// Goes over all segments, the unused last one too. It has to run when the burnt row is set,
// because from then on Detach and DisconnectTerminal skip the segments and would leave them in the
// circuit.
void StripPotentiometer::TakeSegmentsOut()
{
    for (int16_t i = 0; i < GetTapCount(); ++i) {
        mSegments.GetAt(i)->DetachFromAnalyzer();
        mSegments.GetAt(i)->DisconnectAll();
    }
}

void StripPotentiometer::UpdateAfterSolution(SCircuitState*)
{
    if (IsBroken())
        return;
    bool burnt = false;
    // One burnt segment burns the whole strip, so the taps lose their connection even where the
    // other segments are still good.
    for (int16_t i = 0; i < GetTapCount(); ++i)
        burnt = burnt || mSegments.GetAt(i)->IsBroken();
    if (!burnt)
        return;
    // The segments leave the circuit before the burnt row shows. The row then makes IsBroken true,
    // which keeps this from running again at the next solution.
    TakeSegmentsOut();
    PlaySoundOnce(mSoundId, 1);
    SetCell(mBurntRow, GetColumn());
    UpdateBinItem();
}

void StripPotentiometer::ResetImage() { ResetImageUnlessBroken(); }

// Brokenness is read off the picture row and kept nowhere else, so SetCell with mBurntRow is what
// breaks the strip.
int16_t StripPotentiometer::IsBroken() { return GetRow() == mBurntRow ? 1 : 0; }

void StripPotentiometer::DescribeHelp()
{
    char word[kIndStringBufferSize];
    GetIndString(word, kStripWordsId, 1);
    CString2 total;
    // This is the total over all k segments, not what the end taps measure: a strip of 4 taps and
    // 1000 reads 1000 here and 750 across its ends.
    DescribeQuantity(mTotalResistance, kResistanceUnit, &total);
    CString2 value(word);
    value.Append(" ");
    value.Append(total);
    WriteHelpLine(value);
}

// Read takes back only the flag, so it expects the reader to stand just past the placement record.
void StripPotentiometer::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    writer->WriteValue<int16_t>(IsBroken());
}

bool StripPotentiometer::Read(DataReader* reader)
{
    // Older data has no flag to take, so nothing is read and the strip stays as it is.
    if (reader->GetVersion() < kBrokenFlagVersion)
        return true;
    const int16_t broken = reader->ReadValue<int16_t>();
    // Only 0 and 1 are flags; another value means the data is damaged or read from the wrong
    // place, and the strip is left unchanged.
    if (reader->Failed() || (broken != 0 && broken != 1))
        return false;
    // The same steps as a burn on the board but without the sound, as the strip burnt before it
    // was saved.
    if (broken && !IsBroken()) {
        TakeSegmentsOut();
        SetCell(mBurntRow, GetColumn());
        UpdateBinItem();
    }
    return !reader->Failed();
}

StripPotentiometerSupply* StripPotentiometerSupply::Create(const partrec::SDescriptionHead& description,
                                                           int16_t schematicFlag,
                                                           const partrec::SInventoryEntry& entry,
                                                           const partrec::SPartAppearance& appearance,
                                                           const uint8_t* definition)
{
    partload::ResistorRecord record;
    if (!partload::LoadResistorRecord(entry.code, entry, definition, record))
        return nullptr;
    // With a single row the burnt row would be row 0, and a whole strip would count as broken from
    // the start.
    if (appearance.rows < 2) {
        platform::Trace("%s(%d): strip %d: %d rows leave no burnt row\n", __FILE__, __LINE__, entry.variant,
                        appearance.rows);
        return nullptr;
    }
    // A tap outside 0 to k - 1 would take a segment the strip does not
    // have; a tap twice would leave another without its wire.
    const size_t taps = appearance.connectors.size();
    std::vector<bool> seen(taps, false);
    for (const partrec::SConnectorEntry& leg : appearance.connectors) {
        // The range is checked before the terminal is used as an index. As there are exactly as
        // many connectors as taps, k different values in range cover each tap once: 0, 2, 2 fails
        // at the second 2, and 1, 2, 3 fails at 3.
        if (leg.terminal < 0 || static_cast<size_t>(leg.terminal) >= taps || seen[static_cast<size_t>(leg.terminal)]) {
            platform::Trace("%s(%d): strip %d: tap %d is outside 0 to %zu or repeated\n", __FILE__, __LINE__,
                            entry.variant, leg.terminal, taps - 1);
            return nullptr;
        }
        seen[static_cast<size_t>(leg.terminal)] = true;
    }
    const int16_t soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    return new StripPotentiometerSupply(description, schematicFlag, entry, appearance, record, soundId);
}

StripPotentiometerSupply::StripPotentiometerSupply(const partrec::SDescriptionHead& description,
                                                   int16_t schematicFlag, const partrec::SInventoryEntry& entry,
                                                   const partrec::SPartAppearance& appearance,
                                                   const partload::ResistorRecord& record, int16_t soundId)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mSoundId(soundId)
{
}

CircuitBinPart* StripPotentiometerSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // The connector count becomes the number of taps, and with it the number of segments.
    auto* part = new StripPotentiometer(position, layer, angle, GetSchematicFlag(),
                                        CString2(GetAppearance().name.c_str()), GetSignature(), GetRotationImages(),
                                        mRecord.data(), mSoundId, GetConnectorCount());
    CreateConnectorsFor(part);
    return part;
}
