// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The capacitor part's model: integrates its charge in time, keeps its
// voltage across rebuilds with a reference direction in which that voltage
// is never negative, and (kind 3) breaks down when its voltage stays above
// the rating for longer than a delay.
#include <cstdint>
#include <string>

#include "Ruvuzivi/Simulator/CircuitModel.h"

class CircuitModelConnector;
class DataReader;
class DataWriter;

class CapacitorModel : public CircuitModel {
public:
    // The kind that breaks down over its rated voltage.
    static constexpr int16_t kBreaksDown = 3;
    // Bytes of the part record and of the saved state.
    static constexpr int kRecordSize = 14;
    static constexpr int kSavedStateSize = 12;

    // record (14 bytes, little-endian): capacitance (part value), int16
    // kind, rated voltage (part value), delay in seconds (part value).
    CapacitorModel(const uint8_t* record, double initialVoltage);

    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void Load(SCircuitState* state) override;
    void Truncate(double* step) override;
    void AppendChargeStates(std::vector<int32_t>* entries) const override;
    void Accept(SCircuitState* state) override;
    // An over-voltage's clock stops when the part leaves the board: put
    // back over its rating, it has its whole delay again.
    void Detached() override;
    void DescribeValue(CString2* text) override;

    // First connector's node minus the second's.
    double GetVoltage() const;
    bool IsOverVoltage() const;

    void Write(DataWriter& writer) const;
    // Returns false when the data ran out, a flag is neither 0 nor 1 or
    // the voltage is no number (the model is left as it was).
    bool Read(DataReader& reader);

    double GetCapacitance() const { return mCapacitance; }
    double GetStoredVoltage() const { return mStoredVoltage; }
    bool IsPolaritySwapped() const { return mPolaritySwapped != 0; }
    bool IsBlown() const { return mBlown != 0; }
    int16_t GetKind() const { return mKind; }

private:
    void SwapConnectors();

    int16_t mPolaritySwapped = 0;
    int16_t mBlown = 0;
    int16_t mKind;
    int32_t mStateIndex = 0;
    int32_t mPositiveEquation = 0;
    int32_t mNegativeEquation = 0;
    double mCapacitance;
    double mStoredVoltage;
    double* mPP = nullptr;
    double* mNN = nullptr;
    double* mPN = nullptr;
    double* mNP = nullptr;
    double mRatedVoltage;
    double mDelay;
    double mOverloadStart = -1;
    CircuitModelConnector* mFirst;
    CircuitModelConnector* mSecond;
};
