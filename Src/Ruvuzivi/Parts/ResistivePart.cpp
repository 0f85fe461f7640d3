// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/ResistivePart.h"

#include "Foundation/DataReader.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Visual/ESoundPlayer.h"

// Stands between a board part and its one resistor model: joining, leaving and wiring the part are
// passed on to the model, as are its value text and lab data. Each wiring step asks IsBroken
// first, so a part already shown broken leaves the model untouched. When the model breaks,
// ShowBroken brings the picture into line with it.
ResistivePart::ResistivePart(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                             const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                             const uint8_t* resistorRecord)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mModel(resistorRecord)
{
}

ResistivePart::~ResistivePart() { SetOnBoard(0); }

void ResistivePart::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    if (IsBroken())
        return;
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mModel.AttachToAnalyzer(analyzer);
}

void ResistivePart::Detach()
{
    if (!IsBroken())
        mModel.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void ResistivePart::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (!IsBroken() && (terminal == 1 || terminal == 2))
        mModel.ConnectTerminal(node, terminal);
}

void ResistivePart::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (!IsBroken() && (terminal == 1 || terminal == 2))
        mModel.DisconnectTerminal(node);
}

void ResistivePart::ResetImage() { ResetImageUnlessBroken(); }

void ResistivePart::DescribeHelp()
{
    CString2 value;
    mModel.DescribeValue(&value);
    if (HasFailureMode()) {
        CString2 limit;
        mModel.DescribeFailureLimit(&limit);
        value.Append(", ");
        value.Append(limit);
    }
    WriteHelpLine(value);
}

void ResistivePart::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    mModel.Write(*writer);
}

bool ResistivePart::Read(DataReader* reader)
{
    // Only the model's share is read here, not the placement record that Write puts before it.
    return mModel.Read(*reader) && !reader->Failed();
}

void ResistivePart::ShowBroken(int16_t brokenRow, int16_t soundId)
{
    if (soundId != kNoSound)
        PlaySoundOnce(soundId, 1);
    SetCell(brokenRow, GetColumn());
    UpdateBinItem();
}

bool ResistivePart::ReadShowingBroken(DataReader* reader, int16_t brokenRow)
{
    // The call names this class on purpose: an override of Read that calls this helper would
    // otherwise be entered again without end.
    const bool read = ResistivePart::Read(reader);
    // A part already showing its broken row is left as it is, so its bin is not updated twice.
    if (!IsBroken() && IsModelBroken())
        ShowBroken(brokenRow, kNoSound);
    return read;
}
