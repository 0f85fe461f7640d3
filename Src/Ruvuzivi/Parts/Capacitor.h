// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capacitor ('CAP'): row 0 whole, row 1 blown. It keeps its charge
// with the lab and in a copy; one that can break down blows for good when
// its voltage stays over the rating.
#include <array>
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Simulator/CapacitorModel.h"

class Capacitor : public CircuitBinPart {
public:
    static constexpr int16_t kBlownRow = 1;
    using Record = std::array<uint8_t, CapacitorModel::kRecordSize>;

    Capacitor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
              SCircuitPartSignature signature, const SRotationImages& images, const Record& record, int16_t soundId);
    // Off the board first, while the model still exists.
    ~Capacitor() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void ResetImage() override;
    int16_t IsBroken() override;
    // "<name>: <capacitance>".
    void DescribeHelp() override;
    // The placement record, then the model's 12 bytes of charge.
    void Write(DataWriter* writer) override;
    bool Read(DataReader* reader) override;

    CapacitorModel& GetModel() { return mModel; }

private:
    CapacitorModel mModel;
    int16_t mSoundId;
};

class CapacitorSupply : public CircuitPartSupply {
public:
    // Null (and a trace) for a missing, short or non-numeric capacitor
    // record, or a picture without its blown row.
    static CapacitorSupply* Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                   const uint8_t* definition);

    CircuitBinPart* CreatePartAt(int16_t layer, CPoint16 position, int16_t angle) override;

private:
    CapacitorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                    const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                    const Capacitor::Record& record, int16_t soundId);

    Capacitor::Record mRecord;
    int16_t mSoundId;
};
