// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Inductor.h"

#include <cmath>

#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"
#include "Ruvuzivi/Simulator/ValueText.h"

// Places a coil on the board by joining a board part to an inductor model. The part handles
// picture, position and connectors, and passes the analyzer and the terminals on to the model,
// which does the electrical work. The model is in the analyzer only between Attach and Detach. The
// supply checks the inductance record once, before any coil can be made from it, and gives the
// same record to each coil.
Inductor::Inductor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                   SCircuitPartSignature signature, const SRotationImages& images, const Record& record)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mModel(record.data(), 0.0)
{
}

// Members are destroyed after this body has run, so the model is still there while the part leaves
// the board.
Inductor::~Inductor() { SetOnBoard(0); }

void Inductor::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // Without an analyzer on the board the model stays unattached, and only the base's part of the
    // work is done.
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mModel.AttachToAnalyzer(analyzer);
}

void Inductor::Detach()
{
    // The reverse of Attach: the model leaves the analyzer before the base gives up the board.
    mModel.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void Inductor::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // A coil has two ends, numbered 1 and 2. Other terminal numbers are ignored here and in
    // DisconnectTerminal, so the two stay paired.
    if (terminal == 1 || terminal == 2)
        mModel.ConnectTerminal(node, terminal);
}

void Inductor::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The model is told only the node, not the terminal; the number serves just as the filter.
    if (terminal == 1 || terminal == 2)
        mModel.DisconnectTerminal(node);
}

void Inductor::DescribeHelp()
{
    CString2 value;
    mModel.DescribeValue(&value);
    WriteHelpLine(value);
}

InductorSupply* InductorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                       const partrec::SInventoryEntry& entry,
                                       const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    const int16_t id = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "inductance"));
    Inductor::Record record;
    // The order matters: the value is decoded only once the record has loaded. An infinite value
    // or one that is not a number is refused here, so it never gets into a model.
    if (!partload::LoadRecord(partrec::kInductorTag, id, record) || !std::isfinite(DecodePartValue(record.data()))) {
        platform::Trace("%s(%d): coil %d: its INP %d is missing or damaged\n", __FILE__, __LINE__, entry.variant, id);
        return nullptr;
    }
    return new InductorSupply(description, schematicFlag, entry, appearance, record);
}

InductorSupply::InductorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                               const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                               const Inductor::Record& record)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record)
{
}

CircuitBinPart* InductorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new Inductor(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                              GetSignature(), GetRotationImages(), mRecord);
    // Connectors are added to the finished part, before the caller gets it.
    CreateConnectorsFor(part);
    return part;
}
