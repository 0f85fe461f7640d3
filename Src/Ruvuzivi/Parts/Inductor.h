// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The coil ('IND'): an inductance that never breaks and saves nothing of
// its current with the lab.
#include <array>
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Simulator/InductorModel.h"

class Inductor : public CircuitBinPart {
public:
    using Record = std::array<uint8_t, 4>;

    Inductor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
             SCircuitPartSignature signature, const SRotationImages& images, const Record& record);
    // Off the board first, while the model still exists.
    ~Inductor() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    // "<name>: <inductance>".
    void DescribeHelp() override;

    InductorModel& GetModel() { return mModel; }

private:
    InductorModel mModel;
};

class InductorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing, short or non-numeric record.
    static InductorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                  const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                  const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    InductorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                   const Inductor::Record& record);

    Inductor::Record mRecord;
};
