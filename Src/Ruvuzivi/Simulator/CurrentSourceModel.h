// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resistance gauge's test current: an ideal current source driving its
// current out of terminal 1 into the circuit and back into terminal 2.
#include <cstdint>
#include <string>

#include "Ruvuzivi/Simulator/CircuitModel.h"

class CircuitModelConnector;

class CurrentSourceModel : public CircuitModel {
public:
    // record: one part value (4 bytes, little-endian), the current in amperes.
    explicit CurrentSourceModel(const uint8_t* record);

    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void Load(SCircuitState* state) override;

    // The current with its unit.
    void DescribeCurrent(CString2* text);

    double GetSourceCurrent() const { return mCurrent; }
    // Voltage of terminal 1's node minus terminal 2's.
    double GetVoltage() const;
    // |voltage| / current: the resistance the source drives. An open
    // circuit (nothing but current sources between the terminals, or no
    // current at all) reads as infinite.
    double GetResistance() const;
    // Whether the last set-up found nothing joining the terminals.
    bool IsOpenCircuit() const { return mOpenCircuit; }

private:
    int32_t mTerminal2Equation = 0;
    int32_t mTerminal1Equation = 0;
    double mCurrent;
    // A side of an open source that holds no ground (an empty hole, or a
    // circuit that lost its ground to the other side) would leave the
    // equations singular or read the injected current back as a voltage;
    // the source pins one node of it to 0 V with a unit diagonal, and
    // injects nothing.
    double* mTerminal1Pin = nullptr;
    double* mTerminal2Pin = nullptr;
    bool mOpenCircuit = false;
    CircuitModelConnector* mConnector1;
    CircuitModelConnector* mConnector2;
};
