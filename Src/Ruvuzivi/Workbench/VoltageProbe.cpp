// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/VoltageProbe.h"

#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Simulator/CircuitNode.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/MeterCommands.h"
#include "Visual/ECursorManager.h"

namespace {

// Keeps a pointer to the circuit node at the probe's hole and answers that node's value as the
// voltage. Connecting and disconnecting set and clear the pointer; a removal or a new solution
// sends kCmdMeterReading with the probe itself as parameter. CanDrag hides the mouse pointer, and
// AcceptDrop or the destructor shows it again, with mPointerHidden keeping the two calls paired.
SFilmStripDescriptor TipDescriptor(int16_t probeFlag, const partrec::SPartAppearance& appearance)
{
    SFilmStripDescriptor descriptor;
    descriptor.Set(static_cast<int16_t>(appearance.imageId + (probeFlag == kRedTip ? 0 : 1)), appearance.rows, 1,
                   appearance.width, appearance.height);
    return descriptor;
}

} // namespace

// A flag other than kRedTip is stored as kBlackTip, the same test TipDescriptor makes, so picture
// and flag agree.
VoltageProbe::VoltageProbe(EDirector* owner, int16_t probeFlag, const partrec::SPartAppearance& appearance,
                           SCircuitPartSignature signature, CPoint16 position, int16_t layer, int16_t schematicShown)
    : CircuitBoardPart(owner, CString2(appearance.name.c_str()), signature, position,
                       TipDescriptor(probeFlag, appearance), layer, schematicShown, 0, 0),
      mProbeFlag(probeFlag == kRedTip ? kRedTip : kBlackTip)
{
}

VoltageProbe::~VoltageProbe()
{
    // A probe destroyed while carried never reaches AcceptDrop; without this the mouse pointer
    // would stay hidden.
    if (mPointerHidden)
        if (ECursorManager* cursors = ECursorManager::Instance())
            cursors->ShowPointer();
    // Done here because virtual calls still reach this class's overrides; in the base destructor
    // they no longer would.
    SetOnBoard(0);
}

// Null when the owner is missing or of another type, so each caller has its own fallback.
VoltageDropAcquirer* VoltageProbe::Acquirer() const { return dynamic_cast<VoltageDropAcquirer*>(GetOwner()); }

void VoltageProbe::OnRemovedFromBoard() { EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this)); }

void VoltageProbe::ConnectTerminal(CircuitNode* node, int16_t) { mNode = node; }

void VoltageProbe::DisconnectTerminal(CircuitNode*, int16_t) { mNode = nullptr; }

void VoltageProbe::UpdateAfterSolution(SCircuitState*)
{
    EFilmStrip::Command(kCmdMeterReading, reinterpret_cast<intptr_t>(this));
}

int16_t VoltageProbe::IsDropSpotFree()
{
    VoltageDropAcquirer* acquirer = Acquirer();
    return acquirer ? acquirer->IsTipSpotFree(this) : 1;
}

void VoltageProbe::DescribeHelp() { SetHelpText(GetName()); }

void VoltageProbe::Write(DataWriter* writer)
{
    CircuitBoardPart::Write(writer);
    writer->WriteValue<int16_t>(mProbeFlag);
}

void VoltageProbe::ReturnToBin()
{
    if (CircuitDataAcquirer* acquirer = Acquirer())
        acquirer->ReturnProbe(this);
    else
        Hide(kShowPlain);
}

// Above the parts the tip touches.
void VoltageProbe::SetLayerOnBoard(CircuitBoardPort* board)
{
    if (board)
        SetLayer(board->GetLayer(kBoardLayerProbes));
}

int16_t VoltageProbe::CanDrag()
{
    // The base is asked first, so a refused drag leaves the pointer showing.
    if (!CircuitBoardPart::CanDrag())
        return 0;
    // The tip itself is the pointer while it is carried.
    if (!mPointerHidden)
        if (ECursorManager* cursors = ECursorManager::Instance()) {
            cursors->HidePointer();
            mPointerHidden = true;
        }
    if (CircuitDataAcquirer* acquirer = Acquirer())
        acquirer->OnDragStarted();
    return 1;
}

int16_t VoltageProbe::AcceptDrop()
{
    if (mPointerHidden) {
        // Cleared as the pointer returns, so the destructor does not show it a second time.
        mPointerHidden = false;
        if (ECursorManager* cursors = ECursorManager::Instance())
            cursors->ShowPointer();
    }
    return CircuitBoardPart::AcceptDrop();
}

double VoltageProbe::GetVoltage() const { return mNode ? mNode->GetValue() : 0.0; }
