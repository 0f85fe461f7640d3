// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A bin part that is one resistor to the simulator: conductors, resistors,
// fuses, bulbs, heaters and motors. Terminals 1 and 2 are the model's; a
// part shown broken (its picture says so) leaves the model alone, which a
// broken model has already left the circuit.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

class ResistivePart : public CircuitBinPart {
public:
    ResistivePart(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                  SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* resistorRecord);
    // Off the board first, while the model still exists.
    ~ResistivePart() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void ResetImage() override;
    // "<name>: <resistance>", then ", <limit>" when the model can fail.
    void DescribeHelp() override;
    // The placement record, then the model's broken flag when it can fail.
    void Write(DataWriter* writer) override;
    bool Read(DataReader* reader) override;

    bool IsModelBroken() const { return mModel.IsBroken() != 0; }
    double GetVoltage() const { return mModel.GetVoltage(); }
    double GetPower() const { return mModel.GetPower(); }
    bool HasFailureMode() const { return mModel.GetFailureMode() != kResistorNeverFails; }
    ResistorModel& GetModel() { return mModel; }

protected:
    // What the kinds that burn out do once their model broke: the sound
    // (kNoSound when reading lab data), the broken row, and the bin's item
    // back.
    static constexpr int16_t kNoSound = -1;
    void ShowBroken(int16_t brokenRow, int16_t soundId);
    // Reads the model's lab data; one that broke shows the broken row,
    // silently.
    bool ReadShowingBroken(DataReader* reader, int16_t brokenRow);

private:
    ResistorModel mModel;
};
