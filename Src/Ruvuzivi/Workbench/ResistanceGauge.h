// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ohmmeter: placed across a part, a small test current and a large
// internal resistor in parallel inside. It reads the resistance between
// its terminals with the internal resistor taken out.
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitRotateablePart.h"
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

// What the gauge reads across nothing: just past what the read-out shows.
inline constexpr double kOutOfRangeOhms = 1000001.0;

class ResistanceGauge : public CircuitRotateablePart {
public:
    ResistanceGauge(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle, const CString2& name,
                    SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* sourceRecord,
                    const uint8_t* internalRecord);
    ~ResistanceGauge() override;

    void Attach(CircuitBoardPort* board) override;
    void Detach() override;
    void OnRemovedFromBoard() override;
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override;
    void DisconnectTerminal(CircuitNode* node, int16_t terminal) override;
    void UpdateAfterSolution(SCircuitState* state) override;
    void DescribeHelp() override;
    void ReturnToBin() override;
    int16_t CanDrag() override;
    void Rotate(int16_t oldAngle, int16_t newAngle) override;
    using CircuitRotateablePart::Rotate;

    double GetMeasuredResistance() const;
    // The resistance across the terminals from what the test source sees
    // and the internal resistor: out of range for nothing across, or for a
    // source that sees no finite resistance.
    static double MeasuredResistance(double sourceResistance, double internalResistance);
    int16_t IsAttached() const { return mAttached; }

private:
    CurrentSourceModel mSource;
    ResistorModel mInternal;
    int16_t mAttached = 0;
};
