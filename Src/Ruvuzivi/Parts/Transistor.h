// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transistor ('TRN'): a junction field-effect transistor on three legs,
// terminal 1 the drain, 2 the gate, 3 the source. Its picture never
// changes, it never breaks, and it saves nothing after its placement.
#include <array>
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Simulator/JFETModel.h"

class Transistor : public CircuitBinPart {
public:
    using Record = std::array<uint8_t, JFETModel::kRecordSize>;

    Transistor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
               SCircuitPartSignature signature, const SRotationImages& images, const Record& record);
    // Off the board first, while the model still exists.
    ~Transistor() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    // The name alone.
    void DescribeHelp() override;

    JFETModel& GetModel() { return mModel; }

private:
    JFETModel mModel;
};

class TransistorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing or short record.
    static TransistorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                    const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                    const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    TransistorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                     const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                     const Transistor::Record& record);

    Transistor::Record mRecord;
};
