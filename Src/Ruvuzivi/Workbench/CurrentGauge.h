// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ammeter: wired into the circuit like a two-terminal part, a tiny
// shunt inside. It reads the shunt's current, and its needle leans the way
// the current flows (as the electron balls show it).
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitRotateablePart.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

class CircuitDataAcquirer;

// Needle rows of a gauge's picture.
inline constexpr int16_t kNeedleAtRest = 0;
inline constexpr int16_t kNeedleLeft = 1;
inline constexpr int16_t kNeedleRight = 2;
// Below this current (amperes) the needle rests and the read-out says 0,
// and below this voltage (volts) the voltmeter says 0: a millionth, far
// above the solver's leakage (picoamperes) and an LED's reverse leak (a few
// nanoamperes), and below anything a cell, a bulb or a lit LED carries.
// Small readings down to it read in thousandths, then millionths (micro).
inline constexpr double kNeedleThreshold = 1e-6;

class CurrentGauge : public CircuitRotateablePart {
public:
    CurrentGauge(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle, const CString2& name,
                 SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* shuntRecord);
    ~CurrentGauge() override;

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

    // The shunt's current, never negative.
    double GetCurrent() const { return mShunt.GetCurrent(); }
    ResistorModel& GetShunt() { return mShunt; }
    int16_t IsAttached() const { return mAttached; }
    // The row the needle takes for the shunt's voltage and current and the
    // lab's electron-ball direction.
    static int16_t NeedleRow(double current, double voltage, int16_t ballMode);

private:
    ResistorModel mShunt;
    int16_t mAttached = 0;
};

// Where the gauges find the lab's electron-ball mode (0: the balls move the
// way electrons flow, 1: the other way). The lab's builder installs its
// own; without one it is 0, as a new lab starts.
using BallModeSource = int16_t (*)();
void SetBallModeSource(BallModeSource source);
int16_t GetBallMode();

// The acquirer that owns a meter's picture, or null.
CircuitDataAcquirer* AcquirerOf(const EFilmStrip* picture);
