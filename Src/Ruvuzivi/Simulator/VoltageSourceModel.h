// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The battery: an ideal voltage source whose branch current is an extra
// unknown of the equations, carried by a node of its own. Terminal 1 is the
// positive one.
#include <cstdint>
#include <string>

#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

class CircuitModelConnector;

class VoltageSourceModel : public CircuitModel {
public:
    // record: one part value (4 bytes, little-endian), the voltage in volts.
    explicit VoltageSourceModel(const uint8_t* record);
    ~VoltageSourceModel() override;

    void Attached(CircuitAnalyzer* analyzer) override;
    void Detached() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void Load(SCircuitState* state) override;
    bool HoldsVoltage() const override { return true; }

    // The voltage with its unit ("1.5 volts").
    void DescribeValue(CString2* text) override;

    double GetSourceVoltage() const { return mVoltage; }
    // The branch current of the last delivered solution, in the direction
    // from terminal 1 through the source to terminal 2.
    double GetBranchCurrent() const { return mBranchNode.GetValue(); }
    CircuitNode* GetBranchNode() { return &mBranchNode; }

private:
    int32_t mTerminal1Equation = 0;
    int32_t mTerminal2Equation = 0;
    int32_t mBranchEquation = 0;
    double mVoltage;
    double* mTerminal1Branch = nullptr;
    double* mTerminal2Branch = nullptr;
    double* mBranchTerminal1 = nullptr;
    double* mBranchTerminal2 = nullptr;
    CircuitNode mBranchNode;
    CircuitModelConnector* mConnector1;
    CircuitModelConnector* mConnector2;
};
