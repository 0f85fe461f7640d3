// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transistor of the lab's transistor part: a junction field-effect
// transistor, n- or p-channel, with the square-law drain current, two gate
// junctions with depletion charge and optional drain and source series
// resistances on internal nodes. It never fails.
#include <cstdint>

#include "Ruvuzivi/Simulator/CircuitModel.h"

// Describes a junction transistor by fixed default parameters plus a record that gives channel
// type and series resistances. The constructor derives constants from them, and Setup then
// reserves state slots and fetches the matrix entries that Load adds to. Load works in n-channel
// polarity on the voltages at the inner nodes, and keeps its linearisation and gate charges in the
// analyzer's state arrays between passes. Truncate and AppendChargeStates point the analyzer to
// those charges.
class CircuitModelConnector;

class JFETModel : public CircuitModel {
public:
    // Bytes of the part record.
    static constexpr int kRecordSize = 10;
    // One more than the last State value; Setup reserves this many slots.
    static constexpr int kStateCount = 13;
    // The order matters. Load copies slots 0 to kGgd as one block, and each charge is followed
    // directly by its current, where Load reads it after integrating.
    enum State {
        kVgs = 0,
        kVgd = 1,
        kGateCurrent = 2,
        kDrainCurrent = 3,
        kGateDrainCurrent = 4,
        kGm = 5,
        kGds = 6,
        kGgs = 7,
        kGgd = 8,
        kGateSourceCharge = 9,
        kGateSourceChargeCurrent = 10,
        kGateDrainCharge = 11,
        kGateDrainChargeCurrent = 12
    };

    // record (10 bytes, little-endian): int16 channel type (+1 n-channel,
    // -1 p-channel), drain resistance and source resistance (part values,
    // 0 = none).
    explicit JFETModel(const uint8_t* record);
    ~JFETModel() override;

    void Attached(CircuitAnalyzer* analyzer) override;
    void Detached() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void SetInitialConditions(SCircuitState* state) override;
    void Load(SCircuitState* state) override;
    void Truncate(double* step) override;
    void AppendChargeStates(std::vector<int32_t>* entries) const override;

    int32_t GetChannelType() const { return mChannelType; }
    CircuitNode* GetInnerDrainNode() const { return mInnerDrainNode; }
    CircuitNode* GetInnerSourceNode() const { return mInnerSourceNode; }

private:
    // Always +1 or -1. Load multiplies voltages by it on the way in and currents on the way out.
    int32_t mChannelType;
    // Compared after the channel sign is applied, so -2 serves both types.
    double mVTO = -2;
    double mBeta = 0.1;
    double mLambda = 0;
    double mCGS = 1e-9;
    double mCGD = 1e-9;
    double mPB = 1;
    double mIS = 1e-14;
    double mFC = 0.5;
    double mDrainConductance;
    double mSourceConductance;
    double mF2;
    double mF3;
    double mB = 1;
    double mBFac;
    int32_t mStateIndex = 0;
    int32_t mDrainEquation = 0;
    int32_t mGateEquation = 0;
    int32_t mSourceEquation = 0;
    int32_t mInnerDrainEquation = 0;
    int32_t mInnerSourceEquation = 0;
    // These entry pointers are null until Setup, and Load writes through them unchecked.
    double* mDrainInnerDrain = nullptr;
    double* mGateInnerDrain = nullptr;
    double* mGateInnerSource = nullptr;
    double* mSourceInnerSource = nullptr;
    double* mInnerDrainDrain = nullptr;
    double* mInnerDrainGate = nullptr;
    double* mInnerDrainInnerSource = nullptr;
    double* mInnerSourceGate = nullptr;
    double* mInnerSourceSource = nullptr;
    double* mInnerSourceInnerDrain = nullptr;
    double* mDrainDrain = nullptr;
    double* mGateGate = nullptr;
    double* mSourceSource = nullptr;
    double* mInnerDrainInnerDrain = nullptr;
    double* mInnerSourceInnerSource = nullptr;
    double mArea = 1;
    double mInitialVds = 0;
    double mInitialVgs = 0;
    double mTemperature = 300.15;
    double mSaturationCurrent;
    double mGatePotential;
    double mGateSourceCapacitance;
    double mGateDrainCapacitance;
    double mDepletionThreshold;
    double mCriticalVoltage;
    double mF1;
    // Null when the matching resistance is 0; otherwise owned here and deleted by the destructor.
    CircuitNode* mInnerDrainNode = nullptr;
    CircuitNode* mInnerSourceNode = nullptr;
    CircuitModelConnector* mDrain;
    CircuitModelConnector* mGate;
    CircuitModelConnector* mSource;
};
