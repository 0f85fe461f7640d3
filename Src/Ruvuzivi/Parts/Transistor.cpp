// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Transistor.h"

#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/ModelRecordLoad.h"

namespace {
// The part-words list's entry for what a transistor is.
constexpr int16_t kTransistorWords = 4;
}  // namespace

// The model is built from the raw record bytes, whose length is fixed by JFETModel::kRecordSize.
Transistor::Transistor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                       SCircuitPartSignature signature, const SRotationImages& images, const Record& record)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mModel(record.data())
{
}

// Virtual calls made from here still reach Transistor::Detach; from the base destructor they would
// not.
Transistor::~Transistor() { SetOnBoard(0); }

void Transistor::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // Without an analyzer on the board the model simply stays out of any solution.
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer())
        mModel.AttachToAnalyzer(analyzer);
}

void Transistor::Detach()
{
    // The model leaves the analyzer before the base class gives up the board, the reverse of
    // Attach.
    mModel.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void Transistor::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // Leg numbers are the model's own terminal numbers, so they pass through unchanged; others are
    // ignored.
    if (terminal >= 1 && terminal <= 3)
        mModel.ConnectTerminal(node, terminal);
}

void Transistor::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The terminal is used only for the range check, as the model is released by node.
    if (terminal >= 1 && terminal <= 3)
        mModel.DisconnectTerminal(node);
}

void Transistor::DescribeHelp() { WriteHelpWords(kTransistorWords); }

TransistorSupply* TransistorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                           const partrec::SInventoryEntry& entry,
                                           const partrec::SPartAppearance& appearance, const uint8_t* definition)
{
    // The field's place depends on the part's code, so it is looked up by name. The value read is
    // the id of the JFT record to load.
    const int16_t id = partrec::RecordField(definition, partrec::DefinitionFieldOffset(entry.code, "transistor"));
    Transistor::Record record;
    // The record is loaded before any supply exists, so a refusal has nothing to release.
    if (!partload::LoadRecord(partrec::kJfetTag, id, record)) {
        platform::Trace("%s(%d): transistor %d: its JFT %d is missing or short\n", __FILE__, __LINE__, entry.variant,
                        id);
        return nullptr;
    }
    return new TransistorSupply(description, schematicFlag, entry, appearance, record);
}

TransistorSupply::TransistorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                   const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance,
                                   const Transistor::Record& record)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mRecord(record)
{
}

CircuitBinPart* TransistorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    // Every transistor gets a model of its own, built from the one record the supply keeps.
    auto* part = new Transistor(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                GetSignature(), GetRotationImages(), mRecord);
    CreateConnectorsFor(part);
    return part;
}
