// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The junction diode of the lab's diode parts: the exponential junction law
// with depletion capacitance, an optional series resistance on an internal
// node, and burning out when driven below its reverse limit or above its
// current limit for longer than its time limit.
#include <cstdint>

#include "Ruvuzivi/Simulator/CircuitModel.h"

class CircuitModelConnector;
class DataReader;
class DataWriter;

class DiodeModel : public CircuitModel {
public:
    // Bytes of the part record.
    static constexpr int kRecordSize = 16;
    // States per diode, from the state index.
    enum State { kVoltage = 0, kCurrent = 1, kConductance = 2, kCharge = 3, kChargeCurrent = 4 };
    static constexpr int kStateCount = 5;

    // record (16 bytes, little-endian part values): series resistance in
    // ohms (0 = none), lower voltage limit, maximum current, time limit.
    explicit DiodeModel(const uint8_t* record);
    ~DiodeModel() override;

    void Attached(CircuitAnalyzer* analyzer) override;
    void Detached() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void SetInitialConditions(SCircuitState* state) override;
    void Load(SCircuitState* state) override;
    void Truncate(double* step) override;
    void AppendChargeStates(std::vector<int32_t>* entries) const override;
    void ConvergenceTest(SCircuitState* state) override;
    void Accept(SCircuitState* state) override;

    // Across the whole diode (anode node minus cathode node).
    double GetVoltage() const;
    // The junction current of the last load, charging current included.
    double GetCurrent() const;
    int16_t IsBurnt() const { return mBroken; }

    void Write(DataWriter& writer) const;
    // False (the model as it was) when the data ran out or the burnt flag
    // is neither 0 nor 1.
    bool Read(DataReader& reader);

    // First-order prediction of a state entry from the two last points.
    double PredictState(const SCircuitState* state, int32_t entry) const;

    double GetCriticalVoltage() const { return mCriticalVoltage; }
    CircuitNode* GetInternalNode() const { return mInternalNode; }

private:
    // The longest step the junction's turn-off allows the attempt just
    // solved (1e10 when it does not turn off within it); asks the analyzer
    // for a first-order step after one that it turns off in. Truncate has
    // noted the largest current the junction carried at an accepted point,
    // and calls it only for a step that ends with the current at or below
    // zero.
    double TurnOffStep(const SCircuitState* state);

    int16_t mBroken = 0;
    double mSeriesConductance;
    double mN = 1;
    double mTT = 0;
    double mCJO = 1e-9;
    double mVJ = 1;
    double mM = 0.5;
    double mFC = 0.5;
    double mF2;
    double mF3;
    int32_t mStateIndex = 0;
    int32_t mAnodeEquation = 0;
    int32_t mCathodeEquation = 0;
    int32_t mInnerEquation = 0;
    double* mAnodeInner = nullptr;
    double* mCathodeInner = nullptr;
    double* mInnerAnode = nullptr;
    double* mInnerCathode = nullptr;
    double* mAnodeAnode = nullptr;
    double* mCathodeCathode = nullptr;
    double* mInnerInner = nullptr;
    double mArea = 1;
    double mInitialVoltage = 0;
    double mTemperature = 300.15;
    double mJunctionPotential;
    double mJunctionCapacitance;
    double mDepletionThreshold;
    double mSaturationCurrent;
    double mCriticalVoltage;
    double mF1;
    double mLowerVoltageLimit;
    double mMaximumCurrent;
    double mTimeLimit;
    double mOverloadStart = -1;
    // The largest forward current at the accepted points since the
    // transient start.
    double mLargestCurrent = 0;
    CircuitNode* mInternalNode = nullptr;
    CircuitModelConnector* mConnector1;
    CircuitModelConnector* mConnector2;
};
