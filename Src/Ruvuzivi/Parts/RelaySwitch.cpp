// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/RelaySwitch.h"

#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/ESoundPlayer.h"

// The unit of a power in value texts.
inline constexpr int16_t kPowerUnit = 5;

// A new relay starts at rest with no change pending: the header's initialisers give mSyncedRow 0,
// so contact terminal 1 belongs to leg 2, and mChangeStart -1. Contact and coil are separate
// models, each built from its own record.
RelaySwitch::RelaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                         const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                         const SResistorRecord& contact, const SResistorRecord& coil, double threshold, double delay,
                         int16_t sound)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mDelay(delay),
      mThreshold(threshold), mSound(sound), mContact(contact.data()), mCoil(coil.data())
{
}

// The part leaves the board here because, once this body ends, the two resistor models are
// destroyed and calls to Detach no longer reach this class.
RelaySwitch::~RelaySwitch() { SetOnBoard(0); }

void RelaySwitch::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // A change begun before the relay left the board does not carry over:
    // its delay runs afresh from the first solution here.
    mChangeStart = -1;
    // A board may have no analyzer; the relay then sits on it with neither resistor attached.
    if (board->GetAnalyzer()) {
        mContact.AttachToAnalyzer(board->GetAnalyzer());
        mCoil.AttachToAnalyzer(board->GetAnalyzer());
    }
}

void RelaySwitch::Detach()
{
    // The reverse of Attach: both resistors leave the analyzer before the base part is taken off.
    mCoil.DetachFromAnalyzer();
    mContact.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

// Legs 1 and 2 compete for contact terminal 1. Both nodes are remembered, but only the one
// matching mSyncedRow is joined; MoveContact needs the other later. With mSyncedRow 0, leg 2 is
// joined at once and leg 1 is only noted. The test uses mSyncedRow, not the row shown, because the
// picture can change before the contact has moved.
void RelaySwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    switch (terminal) {
    case 1:
        mActuatedNode = node;
        if (mSyncedRow == 1 && node)
            mContact.ConnectTerminal(node, 1);
        break;
    case 2:
        mRestNode = node;
        if (mSyncedRow == 0 && node)
            mContact.ConnectTerminal(node, 1);
        break;
    case 3: mContact.ConnectTerminal(node, 2); break;
    case 4: mCoil.ConnectTerminal(node, 1); break;
    case 5: mCoil.ConnectTerminal(node, 2); break;
    default: break;
    }
}

// The models are told which node to leave, not which terminal, so coil legs 4 and 5 share one
// case. For legs 1 and 2 the stored node is cleared in either position, but the contact leaves
// only if that side is the one it is joined to.
void RelaySwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    switch (terminal) {
    case 1:
        mActuatedNode = nullptr;
        if (mSyncedRow == 1 && node)
            mContact.DisconnectTerminal(node);
        break;
    case 2:
        mRestNode = nullptr;
        if (mSyncedRow == 0 && node)
            mContact.DisconnectTerminal(node);
        break;
    case 3:
        if (node)
            mContact.DisconnectTerminal(node);
        break;
    case 4:
    case 5:
        if (node)
            mCoil.DisconnectTerminal(node);
        break;
    default: break;
    }
}

// The coil must disagree with the contact at every solution for mDelay seconds before the contact
// moves. With a delay of 0.5, a coil first found energised at 10.0 still waits at 10.3 and changes
// over at 10.5; if its power is below the threshold at 10.3, the wait is dropped.
void RelaySwitch::UpdateAfterSolution(SCircuitState* state)
{
    if (!IsOnBoard() || !state)
        return;
    // Power exactly at the threshold counts as energised.
    const bool energised = mCoil.GetPower() >= mThreshold;
    // Coil and contact agree, so a change that was being timed is cancelled and a later one starts
    // from zero.
    if (energised == IsActuated()) {
        mChangeStart = -1;
        return;
    }
    // A negative start means nothing is being timed. This solution only notes the time, so even a
    // delay of 0 takes two solutions.
    if (mChangeStart < 0) {
        mChangeStart = state->wallClockSeconds;
        return;
    }
    if (state->wallClockSeconds - mChangeStart >= mDelay) {
        PlaySoundOnce(mSound, 1);
        // The row has to change before UpdateContacts, which reads it to choose the side.
        SetCell(IsActuated() ? 0 : 1, GetColumn());
        UpdateContacts();
        mChangeStart = -1;
    }
}

void RelaySwitch::ResetImage()
{
    if (!IsActuated())
        return;
    // The picture goes back first, since UpdateContacts takes the side from the row.
    CircuitBinPart::ResetImage();
    UpdateContacts();
}

void RelaySwitch::DescribeHelp()
{
    CString2 value;
    DescribeQuantity(mThreshold, kPowerUnit, &value);
    WriteHelpLine(value);
}

// Off the board the nodes are gone, so only the side is noted: the legs
// join the side the row shows when the relay goes on again.
void RelaySwitch::UpdateContacts()
{
    // Nodes and synced row are passed in because the static helper also serves the double relay's
    // second contact, which has its own set.
    MoveContact(mContact, mActuatedNode, mRestNode, GetRow(), &mSyncedRow);
}

void RelaySwitch::MoveContact(ResistorModel& contact, CircuitNode* actuated, CircuitNode* rest, int16_t row,
                              int16_t* syncedRow)
{
    // Any row other than 1 counts as the rest side.
    const int16_t side = row == 1 ? 1 : 0;
    // Already on that side: returning here keeps repeated calls from breaking and remaking the
    // same joint.
    if (side == *syncedRow)
        return;
    // The leg goes from the side being left to the side now shown: for row 1, from the rest node
    // to the actuated node.
    MoveContactLeg(contact, side == 1 ? rest : actuated, side == 1 ? actuated : rest);
    *syncedRow = side;
}

// Both contacts are built from the same record; coil, threshold and delay exist once, in the base.
DoubleRelaySwitch::DoubleRelaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                     const CString2& name, SCircuitPartSignature signature,
                                     const SRotationImages& images, const SResistorRecord& contact,
                                     const SResistorRecord& coil, double threshold, double delay, int16_t sound)
    : RelaySwitch(position, layer, angle, schematicShown, name, signature, images, contact, coil, threshold, delay,
                  sound),
      mSecondContact(contact.data())
{
}

// The base's destructor takes the part off the board through the base's
// Detach only: the second contact leaves here, while it is still ours.
DoubleRelaySwitch::~DoubleRelaySwitch() { SetOnBoard(0); }

void DoubleRelaySwitch::Attach(CircuitBoardPort* board)
{
    RelaySwitch::Attach(board);
    if (board->GetAnalyzer())
        mSecondContact.AttachToAnalyzer(board->GetAnalyzer());
}

// The second contact leaves first, the reverse of Attach.
void DoubleRelaySwitch::Detach()
{
    mSecondContact.DetachFromAnalyzer();
    RelaySwitch::Detach();
}

// Legs 6, 7 and 8 work for the second contact as 1, 2 and 3 do for the first, with their own nodes
// and synced row; other legs go to the base.
void DoubleRelaySwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    switch (terminal) {
    case 6:
        mSecondActuatedNode = node;
        if (mSecondSyncedRow == 1 && node)
            mSecondContact.ConnectTerminal(node, 1);
        break;
    case 7:
        mSecondRestNode = node;
        if (mSecondSyncedRow == 0 && node)
            mSecondContact.ConnectTerminal(node, 1);
        break;
    case 8: mSecondContact.ConnectTerminal(node, 2); break;
    default: RelaySwitch::ConnectTerminal(node, terminal); break;
    }
}

void DoubleRelaySwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    switch (terminal) {
    case 6:
        mSecondActuatedNode = nullptr;
        if (mSecondSyncedRow == 1 && node)
            mSecondContact.DisconnectTerminal(node);
        break;
    case 7:
        mSecondRestNode = nullptr;
        if (mSecondSyncedRow == 0 && node)
            mSecondContact.DisconnectTerminal(node);
        break;
    case 8:
        if (node)
            mSecondContact.DisconnectTerminal(node);
        break;
    default: RelaySwitch::DisconnectTerminal(node, terminal); break;
    }
}

// The base calls this from UpdateAfterSolution and ResetImage, so one coil decision moves both
// contacts.
void DoubleRelaySwitch::UpdateContacts()
{
    MoveContact(mSecondContact, mSecondActuatedNode, mSecondRestNode, GetRow(), &mSecondSyncedRow);
    RelaySwitch::UpdateContacts();
}

RelaySwitchSupply* RelaySwitchSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                             const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SResistorRecord contact{};
    SResistorRecord coil{};
    // The checks stop at the first failure, so the resistor records are asked for only once the
    // definition has loaded.
    if (!definition.Load(entry, appearance) || !definition.LoadResistor(partrec::selfdef::kContact, &contact) ||
        !definition.LoadResistor(partrec::selfdef::kCoil, &coil))
        return nullptr;
    return new RelaySwitchSupply(description, schematicFlag, entry, appearance, contact, coil,
                                 definition.Value(partrec::selfdef::kCoilThreshold),
                                 definition.Value(partrec::selfdef::kDelay),
                                 definition.Field(partrec::selfdef::kChangeSound));
}

// The records are held by value, as the ones loaded in Create are gone when it returns.
RelaySwitchSupply::RelaySwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance, const SResistorRecord& contact,
                                     const SResistorRecord& coil, double threshold, double delay, int16_t sound)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mThreshold(threshold), mDelay(delay),
      mSound(sound), mContact(contact), mCoil(coil), mVariant(entry.variant)
{
}

CircuitBinPart* RelaySwitchSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    // The variant alone picks the class; both kinds take the same records, threshold, delay and
    // sound.
    CircuitBinPart* part =
        mVariant == partrec::kDoubleRelayVariant
            ? static_cast<CircuitBinPart*>(new DoubleRelaySwitch(position, layer, angle, GetSchematicFlag(), name,
                                                                 GetSignature(), GetRotationImages(), mContact,
                                                                 mCoil, mThreshold, mDelay, mSound))
            : new RelaySwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(), GetRotationImages(),
                              mContact, mCoil, mThreshold, mDelay, mSound);
    CreateConnectorsFor(part);
    return part;
}
