// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Battery.h"

#include <cmath>

#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Simulator/ValueText.h"

// Models a battery as a voltage source and a resistance in series, joined at a node of its own.
// The constructor ties the source's terminal 2 and the resistance's terminal 1 to that node, which
// leaves the two outer ends for the board. Attach and Detach take the node and both models into
// and out of the analyzer together. The supply loads and checks the model records once in Create,
// and the batteries it makes are built from its copy.
Battery::Battery(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, const SBatteryRecords& records)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images),
      mSource(records.voltage.data()), mResistance(records.resistance.data()), mNode(kVoltageNode)
{
    mSource.ConnectTerminal(&mNode, 2);
    mResistance.ConnectTerminal(&mNode, 1);
}

Battery::~Battery()
{
    SetOnBoard(0);
    // mNode is declared last and so destroyed first; both models must let go of it here, while it
    // still exists.
    mResistance.DisconnectTerminal(&mNode);
    mSource.DisconnectTerminal(&mNode);
}

void Battery::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer()) {
        // The node goes in before the models that are tied to it; Detach runs the other way round,
        // with the node after the models.
        mNode.AttachToAnalyzer(analyzer);
        mSource.AttachToAnalyzer(analyzer);
        mResistance.AttachToAnalyzer(analyzer);
    }
}

void Battery::Detach()
{
    mResistance.DetachFromAnalyzer();
    mSource.DetachFromAnalyzer();
    mNode.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void Battery::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // Each outer terminal belongs to a different model, under the same number there. Numbers other
    // than 1 and 2 are ignored.
    if (terminal == 1)
        mSource.ConnectTerminal(node, 1);
    else if (terminal == 2)
        mResistance.ConnectTerminal(node, 2);
}

void Battery::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    // Only the board's node is let go; the joint at mNode stays until the destructor.
    if (terminal == 1)
        mSource.DisconnectTerminal(node);
    else if (terminal == 2)
        mResistance.DisconnectTerminal(node);
}

void Battery::DescribeHelp()
{
    CString2 value;
    // Only the source's value is shown; the internal resistance is not part of the help line.
    mSource.DescribeValue(&value);
    WriteHelpLine(value);
}

BatterySupply* BatterySupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    const int16_t voltageId = partrec::RecordField(definition, 6);
    const int16_t resistanceId = partrec::RecordField(definition, 8);
    SBatteryRecords records;
    if (!partload::LoadRecord(partrec::kVoltageSourceTag, voltageId, records.voltage) ||
        !partload::LoadRecord(partrec::kResistorTag, resistanceId, records.resistance)) {
        platform::Trace("%s(%d): battery %d: its VSR %d or RSM %d is missing or short\n", __FILE__, __LINE__, entry.variant,
              voltageId, resistanceId);
        return nullptr;
    }
    const double voltage = DecodePartValue(records.voltage.data());
    const double resistance = DecodePartValue(records.resistance.data());
    const int16_t failureMode = partrec::RecordField(records.resistance.data(), 4);
    // A resistance of exactly 0 is refused along with negative ones. The failure mode must be the
    // one that never fails, since nothing in the battery reacts to a burnt-out resistance.
    if (!std::isfinite(voltage) || !std::isfinite(resistance) || !(resistance > 0) ||
        failureMode != kResistorNeverFails) {
        platform::Trace("%s(%d): battery %d: refused (voltage %g, resistance %g, failure mode %d)\n", __FILE__, __LINE__,
              entry.variant, voltage, resistance, failureMode);
        return nullptr;
    }
    return new BatterySupply(description, schematicFlag, entry, appearance, records);
}

// Keeps its own copy of the records, because those passed in are locals of Create.
BatterySupply::BatterySupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                             const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                             const SBatteryRecords& records)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecords(records)
{
}

CircuitBinPart* BatterySupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // The records were checked in Create, so making a battery needs no further test and has no
    // failure path here.
    auto* battery = new Battery(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                GetSignature(), GetRotationImages(), mRecords);
    CreateConnectorsFor(battery);
    return battery;
}
