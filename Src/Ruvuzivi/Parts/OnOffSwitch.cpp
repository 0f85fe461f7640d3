// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/OnOffSwitch.h"

#include "Engine/Core/CoreCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

// Keeps a two-legged switch's state, its picture row and its simulator contact in step. Toggle,
// Close and Open change the state and then call UpdateContact, which gives the contact the state
// and both remembered nodes. The subclasses differ only in Operate, which Click calls in the
// operate mode; it may run while the button is held, and the switch can be deleted meanwhile. The
// start state is the normal one, so a new switch is in row 0: a normally open one has OpenRow 0, a
// normally closed one ClosedRow 0.
OnOffSwitch::OnOffSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                         SCircuitPartSignature signature, const SRotationImages& images,
                         const SResistorRecord& contact, const CRect16& rect, int16_t closingSound,
                         int16_t openingSound, int16_t normallyOpen)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images),
      mNormallyOpen(normallyOpen ? 1 : 0), mClosed(normallyOpen ? 0 : 1), mClosingSound(closingSound),
      mOpeningSound(openingSound), mRect(rect), mContact(contact.data())
{
}

// This must run here, not in the base destructor: the contact still exists, and virtual calls
// still reach this class's overrides.
OnOffSwitch::~OnOffSwitch() { SetOnBoard(0); }

void OnOffSwitch::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    // An open switch adds nothing to the analyzer, and a board may have none. The base is attached
    // first; Detach goes the other way round, taking the contact off before the base lets go.
    if (mClosed && board->GetAnalyzer())
        mContact.AttachToAnalyzer(board->GetAnalyzer());
}

void OnOffSwitch::Detach()
{
    if (mClosed)
        mContact.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

void OnOffSwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    // The node is remembered even while the switch is open, because closing it later connects the
    // contact from mNode1 and mNode2. A terminal that is neither leg is ignored.
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = node;
    if (mClosed)
        mContact.ConnectTerminal(node, terminal);
}

void OnOffSwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    // Forgetting the node matters for an open switch too: otherwise the next closing would connect
    // the contact to a node this leg has left.
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = nullptr;
    if (mClosed)
        mContact.DisconnectTerminal(node);
}

void OnOffSwitch::ResetImage()
{
    if (!mClosed)
        return;
    CircuitBinPart::ResetImage();
    // The state is closed at this point, so the flip can only open it. It comes after the base's
    // reset so that the row shown last is the open one.
    Toggle(0);
}

void OnOffSwitch::DescribeHelp() { SetHelpText(GetName()); }

void OnOffSwitch::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    writer->WriteValue<int16_t>(mClosed);
}

bool OnOffSwitch::Read(DataReader* reader)
{
    const int16_t closed = reader->ReadValue<int16_t>();
    // -1 or 32767 would be shown closed: a switch is saved open or closed.
    if (reader->Failed() || (closed != 0 && closed != 1))
        return false;
    // Close and Open are used rather than setting the field, so that the picture and the contact
    // follow the loaded state. They do nothing when the switch is already in it.
    if (closed)
        Close(0);
    else
        Open(0);
    return true;
}

int16_t OnOffSwitch::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return CircuitBinPart::Click(point, modifiers);
    // The operation may pump ticks that delete the switch.
    EWeakRef<const ETrackable> self(this);
    ECursorManager::SetCurrentCursor(kCursorPressing);
    const int16_t handled = Operate(point, modifiers);
    // After a deletion only locals may be used, which is why the result is held in one.
    if (self.Get())
        ECursorManager::SetCurrentCursor(kCursorOperate);
    return handled;
}

void OnOffSwitch::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard())
        ECursorManager::SetCurrentCursor(kCursorOperate);
    else
        CircuitBinPart::UpdateCursor(point);
}

// Picks the sound from the state before the move, so it must be called before the state changes;
// afterwards it would give the opposite sound.
void OnOffSwitch::PlaySwitchSound() { PlayPartSound(mClosed ? mOpeningSound : mClosingSound); }

// Changes the row and keeps the column. When the row is already shown it returns at once, even if
// a wait was asked for.
void OnOffSwitch::ShowRow(int16_t row, int16_t wait)
{
    if (GetRow() == row)
        return;
    SetCell(row, GetColumn());
    if (wait)
        WaitUntilDone();
}

// Flips the state first and then shows its row, while Close and Open show the row first. With a
// wait, the contact changes only after the wait in all three.
void OnOffSwitch::Toggle(int16_t wait)
{
    mClosed = mClosed ? 0 : 1;
    ShowRow(mClosed ? ClosedRow() : OpenRow(), wait);
    UpdateContact();
}

void OnOffSwitch::Close(int16_t wait)
{
    if (mClosed)
        return;
    ShowRow(ClosedRow(), wait);
    mClosed = 1;
    UpdateContact();
}

void OnOffSwitch::Open(int16_t wait)
{
    if (!mClosed)
        return;
    ShowRow(OpenRow(), wait);
    mClosed = 0;
    UpdateContact();
}

// Has to follow every change of mClosed, or the simulator would go on with the old contact. A node
// is null while its terminal is unconnected.
void OnOffSwitch::UpdateContact() { UpdateTwoLeggedContact(this, mContact, mClosed != 0, mNode1, mNode2); }

int16_t TrackedToggleOnOffSwitch::Operate(CPoint16, int16_t)
{
    // The target is taken from the row shown. A normally open switch at rest shows row 0, so its
    // target is row 1, the closed one.
    const int16_t current = GetRow();
    const int16_t target = current == OpenRow() ? ClosedRow() : OpenRow();
    PlaySwitchSound();
    EWeakRef<const ETrackable> self(this);
    const int16_t released = TrackPress(target, GetColumn(), current, GetColumn());
    if (!self.Get())
        return 0;
    // The press pumps the director, so the circuit goes on meanwhile and a
    // breaker may trip under the pointer: the release goes to the state
    // the press showed, not to the other one of whatever the state is now.
    if (released) {
        // The tracking may have left the target row showing already; Close or Open then changes
        // just the state and the contact.
        if (target == ClosedRow())
            Close(0);
        else
            Open(0);
    } else {
        // Released elsewhere: the picture is the state again.
        ShowRow(IsClosed() ? ClosedRow() : OpenRow(), 0);
    }
    return released;
}

int16_t ToggleOnOffSwitch::Operate(CPoint16, int16_t)
{
    PlaySwitchSound();
    if (IsClosed())
        Open(0);
    else
        Close(0);
    return 1;
}

// Flips the switch for as long as the button is held, then flips it back. A normally open one goes
// from 0 to 1 with the closing sound, and from 1 to 0 with the opening sound.
int16_t SpringLoadedOnOffSwitch::Operate(CPoint16, int16_t)
{
    PlaySwitchSound();
    Toggle(0);
    // The board is solved with the changed contact before the wait for the release begins.
    SolveBoardOf(this);
    Wait(0);
    PressLoop loop(this);
    while (loop.Held())
        loop.Pass();
    // The switch was deleted during the hold, so no member may be touched, not even to play the
    // second sound.
    if (loop.Gone())
        return 0;
    PlaySwitchSound();
    Toggle(0);
    return 1;
}

OnOffSwitchSupply* OnOffSwitchSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                             const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance)
{
    SSwitchDefinition definition;
    if (!definition.Load(entry, appearance))
        return nullptr;
    return new OnOffSwitchSupply(description, schematicFlag, entry, appearance, definition);
}

// The definition is a local of Create, so all that later parts need is copied into fields here.
OnOffSwitchSupply::OnOffSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance,
                                     const SSwitchDefinition& definition)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1),
      mKind(definition.Field(partrec::switchdef::kSwitchKind)),
      mNormallyOpen(definition.Field(partrec::switchdef::kNormallyOpen)),
      mClosingSound(definition.Field(partrec::switchdef::kClosingSound)),
      mOpeningSound(definition.Field(partrec::switchdef::kOpeningSound)),
      mRect(definition.Rect(partrec::switchdef::kRectangle)), mContact(definition.contact)
{
}

CircuitBinPart* OnOffSwitchSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    OnOffSwitch* part = nullptr;
    // The kind chooses only the class, and so how a click works; the arguments are the same for
    // all three.
    switch (mKind) {
    case 1:
        part = new TrackedToggleOnOffSwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                            GetRotationImages(), mContact, mRect, mClosingSound, mOpeningSound,
                                            mNormallyOpen);
        break;
    case 2:
        part = new ToggleOnOffSwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                     GetRotationImages(), mContact, mRect, mClosingSound, mOpeningSound,
                                     mNormallyOpen);
        break;
    case 3:
        part = new SpringLoadedOnOffSwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                           GetRotationImages(), mContact, mRect, mClosingSound, mOpeningSound,
                                           mNormallyOpen);
        break;
    default:
        // The supply refuses such definitions; nothing to make all the same.
        return nullptr;
    }
    CreateConnectorsFor(part);
    return part;
}
