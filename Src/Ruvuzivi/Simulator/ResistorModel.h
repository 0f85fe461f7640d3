// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A linear two-terminal conductance, with an optional failure rule: over a
// current or power limit for longer than a delay, the model breaks and
// disconnects itself. Wires, bulbs, heaters, switches, fuses, the internal
// resistance of batteries and many more parts carry one.
#include <cstdint>
#include <string>

#include "Ruvuzivi/Simulator/CircuitModel.h"

class CircuitModelConnector;
class DataReader;
class DataWriter;

// Failure modes of the resistor record.
inline constexpr int16_t kResistorNeverFails = 0;
inline constexpr int16_t kResistorFailsOverCurrent = 1;
inline constexpr int16_t kResistorFailsOverPower = 2;

// Size of the resistor record: resistance, failure mode, limit, delay.
inline constexpr int32_t kResistorRecordSize = 14;

class ResistorModel : public CircuitModel {
public:
    // The smallest resistance the equations see. Zero, negative or
    // non-numeric resistances would give an infinite or meaningless
    // conductance; they conduct as this instead.
    static constexpr double kMinimumResistance = 1e-9;

    // From a part's 14-byte resistor record (part values and an int16, in
    // the resource files' byte order).
    explicit ResistorModel(const uint8_t* record);
    ResistorModel(double resistance, int16_t failureMode = kResistorNeverFails, double limit = 0, double delay = 0);

    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node) override;
    void Setup(SMPmatrix* matrix, int32_t* stateCount) override;
    void Load(SCircuitState* state) override;
    void Accept(SCircuitState* state) override;
    // An overload's clock stops when the part leaves the board: put back,
    // it has its whole delay again.
    void Detached() override;
    void DescribeValue(CString2* text) override;

    // The limit with its unit; empty for a resistor that never fails.
    void DescribeFailureLimit(CString2* text) const;

    double GetResistance() const { return mResistance; }
    double GetConductance() const { return mConductance; }
    // Takes effect at the next rebuild, which an attached model asks for.
    void SetResistance(double resistance);

    // Terminal 1's node value minus terminal 2's, in the last solution.
    double GetVoltage() const;
    double GetCurrent() const;
    double GetPower() const;
    bool IsOverloaded() const;

    int16_t IsBroken() const { return mBroken; }
    int16_t GetFailureMode() const { return mFailureMode; }
    double GetLimit() const { return mLimit; }
    double GetDelay() const { return mDelay; }
    CircuitModelConnector* GetTerminal(int16_t terminal) const;

    // The saved state: the broken flag, only for a resistor that can fail.
    // Read answers false (the model as it was) when the data ran out or
    // the flag is neither 0 nor 1.
    void Write(DataWriter& writer) const;
    bool Read(DataReader& reader);

private:
    static double ConductanceOf(double resistance);
    void MakeTerminals();

    int16_t mBroken = 0;
    int16_t mFailureMode = kResistorNeverFails;
    int32_t mEquationA = 0;
    int32_t mEquationB = 0;
    double mConductance = 0;
    double mResistance = 0;
    double* mElementAA = nullptr;
    double* mElementBB = nullptr;
    double* mElementAB = nullptr;
    double* mElementBA = nullptr;
    double mLimit = 0;
    double mDelay = 0;
    double mOverloadStart = -1;
    CircuitModelConnector* mTerminal1 = nullptr;
    CircuitModelConnector* mTerminal2 = nullptr;
};
