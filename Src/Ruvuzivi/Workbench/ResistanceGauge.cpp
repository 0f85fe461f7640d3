// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/ResistanceGauge.h"

#include <cmath>

#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"

// Works out the resistance between two points of a circuit from two inner parts, a source and an
// internal resistance, joined to the same two nodes. Attach puts both into the board's analyzer,
// each solution sends a meter command up from the gauge, and GetMeasuredResistance takes the
// internal resistance back out of what the source sees.
ResistanceGauge::ResistanceGauge(EDirector* owner, CPoint16 position, int16_t layer, int16_t angle,
                                 const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                                 const uint8_t* sourceRecord, const uint8_t* internalRecord)
    : CircuitRotateablePart(owner, position, layer, angle, 0, name, signature, images), mSource(sourceRecord),
      mInternal(internalRecord)
{
}

// Done in the body, while mSource and mInternal still exist.
ResistanceGauge::~ResistanceGauge() { SetOnBoard(0); }

void ResistanceGauge::Attach(CircuitBoardPort* board)
{
    CircuitRotateablePart::Attach(board);
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer()) {
        mSource.AttachToAnalyzer(analyzer);
        mInternal.AttachToAnalyzer(analyzer);
    }
    mAttached = 1;
}

// Takes the parts out in the reverse order of Attach. mAttached stays set; ReturnToBin is what
// clears it.
void ResistanceGauge::Detach()
{
    mInternal.DetachFromAnalyzer();
    mSource.DetachFromAnalyzer();
    CircuitRotateablePart::Detach();
}

void ResistanceGauge::OnRemovedFromBoard()
{
    EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this));
}

void ResistanceGauge::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1 || terminal == 2) {
        mSource.ConnectTerminal(node, terminal);
        mInternal.ConnectTerminal(node, terminal);
    }
}

void ResistanceGauge::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1 || terminal == 2) {
        mInternal.DisconnectTerminal(node);
        mSource.DisconnectTerminal(node);
    }
}

void ResistanceGauge::UpdateAfterSolution(SCircuitState*)
{
    EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this));
}

void ResistanceGauge::DescribeHelp()
{
    CString2 value;
    mSource.DescribeCurrent(&value);
    WriteHelpLine(value);
}

void ResistanceGauge::ReturnToBin()
{
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->ReturnProbe(this);
    else
        Hide(kShowPlain);
    mAttached = 0;
}

int16_t ResistanceGauge::CanDrag()
{
    // The acquirer hears of the drag only once the base class has agreed to it.
    if (!CircuitRotateablePart::CanDrag())
        return 0;
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->OnDragStarted();
    return 1;
}

void ResistanceGauge::Rotate(int16_t oldAngle, int16_t newAngle)
{
    // A gauge not yet attached is not turned but goes back to its acquirer.
    if (mAttached) {
        CircuitRotateablePart::Rotate(oldAngle, newAngle);
        return;
    }
    if (CircuitDataAcquirer* acquirer = AcquirerOf(this))
        acquirer->ReturnProbe(this);
}

double ResistanceGauge::MeasuredResistance(double sourceResistance, double internalResistance)
{
    // A test current of nothing, or a source that sees an open circuit,
    // answers an infinite resistance: nothing is across the gauge.
    if (!std::isfinite(sourceResistance) || !std::isfinite(internalResistance))
        return kOutOfRangeOhms;
    // The source sees the internal and the outside resistance in parallel, so the outside one is
    // their product over their difference: 100 seen with 200 inside gives 100 * 200 / 100 = 200
    // ohms. Values within 1e-6 of each other would divide by almost 0 and count as out of range.
    if (std::fabs(internalResistance - sourceResistance) > 1e-6)
        return std::fabs(sourceResistance * internalResistance / (internalResistance - sourceResistance));
    return kOutOfRangeOhms;
}

double ResistanceGauge::GetMeasuredResistance() const
{
    return MeasuredResistance(mSource.GetResistance(), mInternal.GetResistance());
}
