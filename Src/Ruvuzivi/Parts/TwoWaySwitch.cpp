// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/TwoWaySwitch.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Visual/ECursorManager.h"

namespace {
// The contact terminal a leg uses in a row; 0 when the contact does not
// touch it there.
int16_t ContactTerminal(STwoWayPole::Leg leg, int16_t row)
{
    // In row 0 no leg touches the contact. In rows 1 and 2 the common leg is on terminal 2, while
    // terminal 1 goes to side A in row 1 and to side B in row 2.
    if (leg == STwoWayPole::kCommon)
        return row != 0 ? 2 : 0;
    if (leg == STwoWayPole::kSideA)
        return row == 1 ? 1 : 0;
    return row == 2 ? 1 : 0;
}

// Returns a reference so that Connect and Disconnect can both store through it.
CircuitNode*& NodeOf(STwoWayPole& pole, STwoWayPole::Leg leg)
{
    return leg == STwoWayPole::kSideA ? pole.sideA : leg == STwoWayPole::kCommon ? pole.common : pole.sideB;
}
} // namespace

// The node is remembered even when the contact does not touch this leg, because Switch needs it
// when the lever moves. The row passed in must be the one the contact is on, which can differ for
// a moment from the row shown.
void STwoWayPole::Connect(Leg leg, CircuitNode* node, int16_t synced)
{
    NodeOf(*this, leg) = node;
    if (const int16_t terminal = ContactTerminal(leg, synced))
        contact.ConnectTerminal(node, terminal);
}

void STwoWayPole::Disconnect(Leg leg, CircuitNode* node, int16_t synced)
{
    NodeOf(*this, leg) = nullptr;
    // The contact is released only if this leg was joined in that row; otherwise forgetting the
    // node is enough.
    if (ContactTerminal(leg, synced) && node)
        contact.DisconnectTerminal(node);
}

// Moves the contact from one row to another. SyncContacts calls for this only when the two rows
// differ, so a move to the middle comes from a side.
void STwoWayPole::Switch(int16_t previous, int16_t row, CircuitAnalyzer* analyzer)
{
    auto release = [&](CircuitNode* node) {
        if (node)
            contact.DisconnectTerminal(node);
    };
    // In the middle the pole is open: the contact leaves the analyzer first, then both of the
    // nodes it was joined to.
    if (row == 0) {
        contact.DetachFromAnalyzer();
        release(common);
        release(previous == 1 ? sideA : sideB);
        return;
    }
    CircuitNode* here = row == 1 ? sideA : sideB;
    CircuitNode* there = row == 1 ? sideB : sideA;
    // From side to side only terminal 1 moves. Going from row 1 to row 2 releases side A and joins
    // side B, while the common leg and the place in the analyzer stay as they are.
    if (previous != 0 && previous != row)
        release(there);
    contact.ConnectTerminal(here, 1);
    // Coming from the middle the contact had no nodes, so the common leg is joined as well, and
    // only then does the contact enter the analyzer.
    if (previous == 0) {
        contact.ConnectTerminal(common, 2);
        if (analyzer)
            contact.AttachToAnalyzer(analyzer);
    }
}

TwoWaySwitch::TwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                           const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                           int16_t sideSound, int16_t middleSound)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images),
      mTall(images.GetHeight() > images.GetWidth() ? 1 : 0), mSideSound(sideSound), mMiddleSound(middleSound)
{
    UpdateZones();
}

// A switch in the middle is left alone. Otherwise the base class may change the row, and the
// contacts are brought along.
void TwoWaySwitch::ResetImage()
{
    if (GetRow() == 0)
        return;
    CircuitBinPart::ResetImage();
    SyncContacts();
}

void TwoWaySwitch::DescribeHelp() { SetHelpText(GetName()); }

void TwoWaySwitch::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    // Saves the row the contacts are on, not the one the picture shows.
    writer->WriteValue<int16_t>(mSyncedRow);
}

bool TwoWaySwitch::Read(DataReader* reader)
{
    const int16_t row = reader->ReadValue<int16_t>();
    // The row must fit both the three lever positions and the rows this part has, since it goes on
    // to pick a picture cell and the contact's nodes.
    if (reader->Failed() || row < 0 || row >= kRows || row >= GetRowCount())
        return false;
    SetPosition(row, 0);
    return true;
}

// Divides the cell into three zones along its longer side, counted from the left or top, and maps
// them to rows. It depends on the angle and the row, so it has to run again when either changes.
void TwoWaySwitch::UpdateZones()
{
    const int16_t angle = GetAngle();
    // Turning the part can swap the lever's ends: a tall picture has them swapped from 90 to 180
    // degrees, a wide one from 180 up. Zone 0 then means row 2 instead of row 1; the middle never
    // moves.
    const bool flipped = mTall ? (angle >= 90 && angle <= 180) : angle >= 180;
    mRowOfZone = {static_cast<int16_t>(flipped ? 2 : 1), 0, static_cast<int16_t>(flipped ? 1 : 2)};
    const int16_t row = GetRow();
    // This is the inverse of mRowOfZone: when flipped, row 1 gives zone 2, and mRowOfZone[2] is 1
    // again. Change the two together.
    mLeverZone = row == 0 ? 1 : row == 1 ? (flipped ? 2 : 0) : (flipped ? 0 : 2);
    const int16_t width = GetCellWidth();
    const int16_t height = GetCellHeight();
    // The rectangle is relative to the cell's corner. A 90 by 30 cell with the lever in zone 2
    // gives 60 to 90 across and the full height.
    if (width > height) {
        const int16_t third = static_cast<int16_t>(width / 3);
        mZoneRect = CRect16(mLeverZone * third, 0, (mLeverZone + 1) * third, int{height});
    } else {
        const int16_t third = static_cast<int16_t>(height / 3);
        mZoneRect = CRect16(0, mLeverZone * third, int{width}, (mLeverZone + 1) * third);
    }
}

int16_t TwoWaySwitch::ZoneAt(CPoint16 point)
{
    const CPoint16 at = GetLocation();
    const int width = GetCellWidth();
    const int height = GetCellHeight();
    // The supply refuses pictures under 3 pixels along the longer side,
    // so a third is never 0.
    const bool wide = width > height;
    const int third = std::max((wide ? width : height) / 3, 1);
    const int along = wide ? point.x - at.x : point.y - at.y;
    // Points outside the part, and pixels left over by the division, count as the nearest end
    // zone. With a width of 92 a third is 30, so 91 is clamped to 89 and gives zone 2. The result
    // can always index mRowOfZone.
    return static_cast<int16_t>(std::clamp(along, 0, 3 * third - 1) / third);
}

// Brings the contacts to the row the picture shows and returns 1 if they had to move. SetCell must
// come first, since the new row is read from the part.
int16_t TwoWaySwitch::SyncContacts()
{
    const int16_t row = GetRow();
    if (row == mSyncedRow)
        return 0;
    // Off the board there are no nodes to move. The row is still noted, and the next Attach and
    // ConnectTerminal go by it.
    if (IsOnBoard())
        SwitchContact(mSyncedRow);
    mSyncedRow = row;
    UpdateZones();
    return 1;
}

void TwoWaySwitch::SetPosition(int16_t row, int16_t wait)
{
    if (row == mSyncedRow)
        return;
    SetCell(row, GetColumn());
    // With wait set, the contacts stay on the old row until the wait is over.
    if (wait)
        WaitUntilDone();
    SyncContacts();
}

void TwoWaySwitch::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard())
        ECursorManager::SetCurrentCursor(kCursorTurning);
    else
        CircuitBinPart::UpdateCursor(point);
}

int16_t TwoWaySwitch::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return CircuitBinPart::Click(point, modifiers);
    // The angle may have changed since the zones were last worked out.
    UpdateZones();
    // Hands over the zone the lever is in, a way to turn a pointer position into a zone, and the
    // action that puts the lever into a new zone.
    return FollowHeldPointer(
        this, mLeverZone, [this](CPoint16 p) { return ZoneAt(p); },
        [this](int16_t zone) {
            const int16_t row = mRowOfZone[zone];
            PlayPartSound(row == 0 ? mMiddleSound : mSideSound);
            SetCell(row, GetColumn());
            SyncContacts();
            mLeverZone = zone;
        });
}

SingleTwoWaySwitch::SingleTwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                       const CString2& name, SCircuitPartSignature signature,
                                       const SRotationImages& images, int16_t sideSound, int16_t middleSound,
                                       const SResistorRecord& contact)
    : TwoWaySwitch(position, layer, angle, schematicShown, name, signature, images, sideSound, middleSound),
      mPole(contact)
{
}

SingleTwoWaySwitch::~SingleTwoWaySwitch() { SetOnBoard(0); }

void SingleTwoWaySwitch::Attach(CircuitBoardPort* board)
{
    TwoWaySwitch::Attach(board);
    // A contact in the middle stays out of the analyzer; Switch adds it when the lever leaves row
    // 0. Detach makes the same test, so the two stay paired.
    if (GetSyncedRow() != 0 && board->GetAnalyzer())
        mPole.contact.AttachToAnalyzer(board->GetAnalyzer());
}

void SingleTwoWaySwitch::Detach()
{
    if (GetSyncedRow() != 0)
        mPole.contact.DetachFromAnalyzer();
    TwoWaySwitch::Detach();
}

namespace {
// Here the common leg is terminal 3, unlike the double switch, where it lies between the sides.
// The leg is set only when the result is true.
bool SingleLeg(int16_t terminal, STwoWayPole::Leg* leg)
{
    switch (terminal) {
    case 1: *leg = STwoWayPole::kSideA; return true;
    case 2: *leg = STwoWayPole::kSideB; return true;
    case 3: *leg = STwoWayPole::kCommon; return true;
    default: return false;
    }
}

// Both poles list side A, the common, side B.
bool DoubleLeg(int16_t terminal, int16_t* pole, STwoWayPole::Leg* leg)
{
    // Terminals 1 to 3 belong to pole 1 and 4 to 6 to pole 2. Terminal 5 gives (5 - 1) % 3 = 1,
    // the common leg of pole 2. The cast relies on the Leg values being numbered in that order.
    if (terminal < 1 || terminal > 6)
        return false;
    *pole = terminal <= 3 ? 1 : 2;
    *leg = static_cast<STwoWayPole::Leg>((terminal - 1) % 3);
    return true;
}
} // namespace

void SingleTwoWaySwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    STwoWayPole::Leg leg;
    if (SingleLeg(terminal, &leg))
        mPole.Connect(leg, node, GetSyncedRow());
}

void SingleTwoWaySwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    STwoWayPole::Leg leg;
    if (SingleLeg(terminal, &leg))
        mPole.Disconnect(leg, node, GetSyncedRow());
}

void SingleTwoWaySwitch::SwitchContact(int16_t previousRow)
{
    // GetRow is already the new row here, as SyncContacts runs after the cell is set.
    mPole.Switch(previousRow, GetRow(), GetBoard() ? GetBoard()->GetAnalyzer() : nullptr);
}

// One click throws the lever straight to the other side, without following the pointer, so the
// zones are not needed.
int16_t ToggleTwoWaySwitch::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return CircuitBinPart::Click(point, modifiers);
    ECursorManager::SetCurrentCursor(kCursorPressing);
    PlayPartSound(GetSideSound());
    SetPosition(OtherSide(), 0);
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return 1;
}

void ToggleTwoWaySwitch::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard())
        ECursorManager::SetCurrentCursor(kCursorOperate);
    else
        CircuitBinPart::UpdateCursor(point);
}

DoubleTwoWaySwitch::DoubleTwoWaySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                                       const CString2& name, SCircuitPartSignature signature,
                                       const SRotationImages& images, int16_t sideSound, int16_t middleSound,
                                       const SResistorRecord& contact)
    : TwoWaySwitch(position, layer, angle, schematicShown, name, signature, images, sideSound, middleSound),
      mPole1(contact), mPole2(contact)
{
}

// Must run while both poles still exist, as taking the switch off the board uses their contacts.
DoubleTwoWaySwitch::~DoubleTwoWaySwitch() { SetOnBoard(0); }

void DoubleTwoWaySwitch::Attach(CircuitBoardPort* board)
{
    TwoWaySwitch::Attach(board);
    if (GetSyncedRow() != 0 && board->GetAnalyzer()) {
        mPole1.contact.AttachToAnalyzer(board->GetAnalyzer());
        mPole2.contact.AttachToAnalyzer(board->GetAnalyzer());
    }
}

void DoubleTwoWaySwitch::Detach()
{
    if (GetSyncedRow() != 0) {
        mPole1.contact.DetachFromAnalyzer();
        mPole2.contact.DetachFromAnalyzer();
    }
    TwoWaySwitch::Detach();
}

void DoubleTwoWaySwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    int16_t pole;
    STwoWayPole::Leg leg;
    if (DoubleLeg(terminal, &pole, &leg))
        GetPole(pole).Connect(leg, node, GetSyncedRow());
}

void DoubleTwoWaySwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    int16_t pole;
    STwoWayPole::Leg leg;
    if (DoubleLeg(terminal, &pole, &leg))
        GetPole(pole).Disconnect(leg, node, GetSyncedRow());
}

// Both poles get the same pair of rows, so they change over together.
void DoubleTwoWaySwitch::SwitchContact(int16_t previousRow)
{
    CircuitAnalyzer* analyzer = GetBoard() ? GetBoard()->GetAnalyzer() : nullptr;
    mPole1.Switch(previousRow, GetRow(), analyzer);
    mPole2.Switch(previousRow, GetRow(), analyzer);
}

TwoWaySwitchSupply* TwoWaySwitchSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                               const partrec::SInventoryEntry& entry,
                                               const partrec::SPartAppearance& appearance)
{
    SSwitchDefinition definition;
    // The kind is not checked here; CreatePartAt answers an unknown one with null.
    if (!definition.Load(entry, appearance))
        return nullptr;
    return new TwoWaySwitchSupply(description, schematicFlag, entry, appearance, definition);
}

TwoWaySwitchSupply::TwoWaySwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                       const partrec::SInventoryEntry& entry,
                                       const partrec::SPartAppearance& appearance,
                                       const SSwitchDefinition& definition)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1),
      mKind(definition.Field(partrec::switchdef::kTwoWayKind)),
      mSideSound(definition.Field(partrec::switchdef::kSideSound)),
      mMiddleSound(definition.Field(partrec::switchdef::kMiddleSound)), mContact(definition.contact)
{
}

CircuitBinPart* TwoWaySwitchSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    TwoWaySwitch* part = nullptr;
    // Kind 1 is a single pole, 2 a double pole and 3 the click-to-toggle form. Callers must be
    // ready for null with other kinds, which return before connectors are made.
    if (mKind == 1)
        part = new SingleTwoWaySwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                      GetRotationImages(), mSideSound, mMiddleSound, mContact);
    else if (mKind == 2)
        part = new DoubleTwoWaySwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                      GetRotationImages(), mSideSound, mMiddleSound, mContact);
    else if (mKind == 3)
        part = new ToggleTwoWaySwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                      GetRotationImages(), mSideSound, mMiddleSound, mContact);
    else
        return nullptr;
    CreateConnectorsFor(part);
    return part;
}
