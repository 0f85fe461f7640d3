// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The inductor part's model: an inductance whose branch current is an extra
// unknown, integrated as a flux in time and carried across rebuilds.
#include <cstdint>
#include <string>

#include "Ruvuzivi/Simulator/CircuitModel.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"

class CircuitModelConnector;

class InductorModel : public CircuitModel {
public:
    // record: one part value (4 bytes, little-endian), the inductance in henries.
    InductorModel(const uint8_t* record, double initialCurrent);
    ~InductorModel() override;

    void Attached(CircuitAnalyzer* analyzer) override;
    void Detached() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void Load(SCircuitState* state) override;
    void Truncate(double* step) override;
    void AppendChargeStates(std::vector<int32_t>* entries) const override;
    bool StoresFlux() const override { return true; }
    void Accept(SCircuitState* state) override;
    void DescribeValue(CString2* text) override;

    double GetInductance() const { return mInductance; }
    // The current the next transient starts from (terminal 1 to 2 through
    // the coil).
    double GetCurrent() const { return mCurrent; }
    CircuitNode* GetBranchNode() { return &mBranchNode; }

private:
    int32_t mStateIndex = 0;
    int32_t mPositiveEquation = 0;
    int32_t mNegativeEquation = 0;
    int32_t mBranchEquation = 0;
    double mInductance;
    double mCurrent;
    double* mPBr = nullptr;
    double* mNBr = nullptr;
    double* mBrN = nullptr;
    double* mBrP = nullptr;
    double* mBrBr = nullptr;
    CircuitNode mBranchNode;
    CircuitModelConnector* mTerminal1;
    CircuitModelConnector* mTerminal2;
};
