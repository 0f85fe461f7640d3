// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Capacitor.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/ESoundPlayer.h"

// Models a capacitor whose picture row also records whether it is broken: a part on kBlownRow is
// broken, and the attach and connect calls then pass over its model. A model found blown, after a
// solution or after a saved state is read, moves the picture to that row. The supply makes parts
// only once it has checked the model record and that the pictures have a second row.
Capacitor::Capacitor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                     SCircuitPartSignature signature, const SRotationImages& images, const Record& record,
                     int16_t soundId)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mModel(record.data(), 0.0),
      mSoundId(soundId)
{
}

// Leaves the board while mModel still exists; by the time the base destructor runs, the model is
// gone and this class's overrides are no longer called.
Capacitor::~Capacitor() { SetOnBoard(0); }

void Capacitor::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // The base class is attached even for a broken part; only the model is held back from the
    // analyzer.
    if (IsBroken())
        return;
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mModel.AttachToAnalyzer(analyzer);
}

void Capacitor::Detach()
{
    if (!IsBroken())
        mModel.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void Capacitor::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // A broken capacitor makes no connection, so it leaves a gap between its nodes. Terminal
    // numbers other than 1 and 2 are ignored.
    if (!IsBroken() && (terminal == 1 || terminal == 2))
        mModel.ConnectTerminal(node, terminal);
}

void Capacitor::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (!IsBroken() && (terminal == 1 || terminal == 2))
        mModel.DisconnectTerminal(node);
}

void Capacitor::UpdateAfterSolution(SCircuitState*)
{
    // The row set below makes IsBroken true, so later solutions return here and the sound is not
    // played again.
    if (IsBroken() || !mModel.IsBlown())
        return;
    PlaySoundOnce(mSoundId, 1);
    SetCell(kBlownRow, GetColumn());
    UpdateBinItem();
}

void Capacitor::ResetImage() { ResetImageUnlessBroken(); }

int16_t Capacitor::IsBroken() { return GetRow() == kBlownRow ? 1 : 0; }

void Capacitor::DescribeHelp()
{
    CString2 value;
    mModel.DescribeValue(&value);
    WriteHelpLine(value);
}

void Capacitor::Write(DataWriter* writer)
{
    // The base class's data comes first and the model's after it; this order is part of the saved
    // layout.
    CircuitBinPart::Write(writer);
    mModel.Write(*writer);
}

bool Capacitor::Read(DataReader* reader)
{
    const bool read = mModel.Read(*reader);
    // A capacitor saved as blown gets its blown picture back here without the sound that
    // UpdateAfterSolution plays.
    if (!IsBroken() && mModel.IsBlown()) {
        SetCell(kBlownRow, GetColumn());
        UpdateBinItem();
    }
    // Both are needed: the model's own result and the reader's failure state.
    return read && !reader->Failed();
}

CapacitorSupply* CapacitorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    const int16_t id = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "capacitance"));
    Capacitor::Record record;
    // The value is decoded only after the record has loaded, as the test stops at the first
    // failure. With fewer than 2 rows there would be no blown picture for SetCell to show.
    if (!partload::LoadRecord(partrec::kCapacitorTag, id, record) || !std::isfinite(DecodePartValue(record.data())) ||
        appearance.rows < 2) {
        platform::Trace("%s(%d): capacitor %d: its CPM %d is missing or damaged, or %d rows leave no blown row\n",
                        __FILE__, __LINE__, entry.variant, id, appearance.rows);
        return nullptr;
    }
    const int16_t soundId = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "sound"));
    return new CapacitorSupply(description, schematicFlag, entry, appearance, record, soundId);
}

CapacitorSupply::CapacitorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const Capacitor::Record& record, int16_t soundId)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record), mSoundId(soundId)
{
}

CircuitBinPart* CapacitorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // The capacitors of one supply start from the same record, already checked in Create.
    auto* part = new Capacitor(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                               GetSignature(), GetRotationImages(), mRecord, mSoundId);
    CreateConnectorsFor(part);
    return part;
}
