// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ammeter: wired into the circuit like a two-terminal part, a tiny
// shunt inside. It reads the shunt's current, and its needle leans the way
// the current flows (as the electron balls show it).
#include <cstdint>

#include "Ruvuzivi/Parts/CircuitRotateablePart.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"

class CircuitDataAcquirer;

// Needle rows of a gauge's picture.
inline constexpr int16_t kNeedleAtRest = 0;
inline constexpr int16_t kNeedleLeft = 1;
inline constexpr int16_t kNeedleRight = 2;
// The floors of the meters: below them a reading is 0. Each is ten times
// the smallest change the solver resolves in its unit, and never below the
// read-out's last figure, a millionth (micro): the meters show only what
// the simulation knows. Small readings down to the floor read in
// thousandths, then millionths.
inline constexpr double kMeterToleranceFactor = 10;
inline constexpr double kSmallestShownReading = 1e-6;
constexpr double MeterFloor(double solverTolerance)
{
    return kMeterToleranceFactor * solverTolerance > kSmallestShownReading ? kMeterToleranceFactor * solverTolerance
                                                                           : kSmallestShownReading;
}
// Volts: ten microvolts. An LED the wrong way round in series with a
// kilohm on a 9 V battery leaves 9 microvolts of its leak across the
// kilohm, which reads 0 as its current does.
inline constexpr double kVoltmeterFloor = MeterFloor(kSolverVoltageTolerance);
// Amperes: the read-out's microampere, far above what the solver resolves
// (ten picoamperes) and above an LED's reverse leak (a few nanoamperes),
// and below anything a cell, a bulb or a lit LED carries. Below it the
// needle rests too.
inline constexpr double kAmmeterFloor = MeterFloor(kSolverCurrentTolerance);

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
