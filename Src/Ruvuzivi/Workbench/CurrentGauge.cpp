// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CurrentGauge.h"

#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"

namespace {

BallModeSource gBallMode = nullptr;

} // namespace

void SetBallModeSource(BallModeSource source) { gBallMode = source; }

int16_t GetBallMode() { return gBallMode ? gBallMode() : int16_t{0}; }

CircuitDataAcquirer* AcquirerOf(const EFilmStrip* picture)
{
    // The cast gives null for an owner of another type as well, and callers then take their path
    // without an acquirer.
    return picture ? dynamic_cast<CircuitDataAcquirer*>(picture->GetOwner()) : nullptr;
}

CurrentGauge::CurrentGauge(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle, const CString2& name,
                           SCircuitPartSignature signature, const SRotationImages& images, const uint8_t* shuntRecord)
    : CircuitRotateablePart(owner, position, layer, angle, 0, name, signature, images), mShunt(shuntRecord)
{
}

// Called here rather than left to the base destructor: mShunt still exists, and virtual calls
// still reach this class's overrides.
CurrentGauge::~CurrentGauge() { SetOnBoard(0); }

void CurrentGauge::Attach(CircuitBoardPort* board)
{
    CircuitRotateablePart::Attach(board);
    // A board without an analyzer still counts the gauge as attached; only the shunt stays out of
    // the solving.
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mShunt.AttachToAnalyzer(analyzer);
    mAttached = 1;
}

void CurrentGauge::Detach()
{
    mShunt.DetachFromAnalyzer();
    CircuitRotateablePart::Detach();
    ResetImage();
}

void CurrentGauge::OnRemovedFromBoard() { EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this)); }

void CurrentGauge::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1 || terminal == 2)
        mShunt.ConnectTerminal(node, terminal);
}

void CurrentGauge::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1 || terminal == 2)
        mShunt.DisconnectTerminal(node);
}

// The negated test also rests the needle for a current that is not a number. Otherwise the
// voltage's sign picks the side and a non-zero ball mode swaps it: 0.02 A at +3 V gives row 2 in
// mode 0 and row 1 in mode 1. A voltage of exactly 0 counts as negative.
int16_t CurrentGauge::NeedleRow(double current, double voltage, int16_t ballMode)
{
    if (!(current >= kAmmeterFloor))
        return kNeedleAtRest;
    if (ballMode != 0)
        return voltage > 0 ? kNeedleLeft : kNeedleRight;
    return voltage > 0 ? kNeedleRight : kNeedleLeft;
}

void CurrentGauge::UpdateAfterSolution(SCircuitState*)
{
    const int16_t row = NeedleRow(mShunt.GetCurrent(), mShunt.GetVoltage(), GetBallMode());
    // A picture with too few rows keeps the row it has.
    if (row != GetRow() && row < GetRowCount())
        SetCell(row, GetColumn());
    // Sent even when the needle stays put, since the current can change without changing the row.
    EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this));
}

void CurrentGauge::DescribeHelp()
{
    CString2 value;
    mShunt.DescribeValue(&value);
    WriteHelpLine(value);
}

void CurrentGauge::ReturnToBin()
{
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->ReturnProbe(this);
    else
        Hide(kShowPlain);
    // Detach leaves this flag set, so a gauge taken off the board keeps turning like a placed part
    // until it comes back here.
    mAttached = 0;
}

int16_t CurrentGauge::CanDrag()
{
    // The base part decides first, so the acquirer hears only of drags that were allowed.
    if (!CircuitRotateablePart::CanDrag())
        return 0;
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->OnDragStarted();
    return 1;
}

// A gauge waiting in its well is turned there, and stays in the middle of it.
void CurrentGauge::Rotate(int16_t oldAngle, int16_t newAngle)
{
    if (mAttached) {
        CircuitRotateablePart::Rotate(oldAngle, newAngle);
        return;
    }
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->ReturnProbe(this);
}
