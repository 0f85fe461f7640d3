// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The battery ('BTY'): an ideal voltage source behind an internal
// resistance, joined at an internal node of its own. The board sees its
// two terminals: 1 is the source's + terminal, 2 the resistance's far end.
// Its picture never changes with the circuit.
#include <array>
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/VoltageSourceModel.h"

// The model records a battery is made from, checked and copied.
struct SBatteryRecords {
    std::array<uint8_t, 4> voltage{};
    std::array<uint8_t, kResistorRecordSize> resistance{};
};

class Battery : public CircuitBinPart {
public:
    Battery(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
            SCircuitPartSignature signature, const SRotationImages& images, const SBatteryRecords& records);
    // Off the board first; then both models let go of the internal node.
    ~Battery() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    // "<name>: <voltage> Volts".
    void DescribeHelp() override;

    VoltageSourceModel& GetSource() { return mSource; }
    ResistorModel& GetInternalResistance() { return mResistance; }
    CircuitNode& GetInternalNode() { return mNode; }

private:
    VoltageSourceModel mSource;
    ResistorModel mResistance;
    CircuitNode mNode;
};

class BatterySupply : public CircuitPartSupply {
public:
    // Null (and a trace) when the definition's voltage or resistance
    // record is missing, short, not finite, of no positive resistance, or
    // a resistance that can fail: a battery that burnt out would show
    // nothing of it and no lab could keep it.
    static BatterySupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                 const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                 const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

    const SBatteryRecords& GetRecords() const { return mRecords; }

private:
    BatterySupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                  const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                  const SBatteryRecords& records);

    SBatteryRecords mRecords;
};
