// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/RotaryControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/PartGeometry.h"
#include "Ruvuzivi/Simulator/ValueText.h"
#include "Visual/ECursorManager.h"

namespace {
// The potentiometer's help word: string 1 of this list.
constexpr int16_t kPotentiometerStrings = 924;
// Makes DescribeQuantity word the potentiometer's total as a resistance.
constexpr int16_t kResistanceUnit = 2;
// The least a track goes down to.
constexpr double kTrackEnd = 1e-6;

// The remainder of a negative number is negative in C++, so 360 is added and the remainder taken
// again: -90 gives 270, and 450 gives 90.
int16_t Modulo360(int32_t angle) { return static_cast<int16_t>(((angle % 360) + 360) % 360); }
} // namespace

SKnob KnobOf(const SSwitchDefinition& definition)
{
    using namespace partrec::switchdef;
    SKnob knob;
    knob.rect = definition.Rect(kRectangle);
    // The centre is stored as two fields, with y at offset 2 after x.
    knob.centre = CPoint16(definition.Field(kCentre), definition.Field(kCentre + 2));
    knob.start = definition.Field(kStart);
    knob.sweep = definition.Field(kSweep);
    knob.stepSound = definition.Field(kStepSound);
    return knob;
}

// The picture's rows are the knob's positions. The sign of the record's sweep becomes the
// direction and its size the sweep: -270 is 270 degrees counter-clockwise. With 10 positions each
// step is then 27 degrees.
RotaryControl::RotaryControl(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                             const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                             const SKnob& knob)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mStepSound(knob.stepSound),
      mPositions(std::max<int16_t>(images.first.rows, 1)), mRect(knob.rect), mCentre(knob.centre),
      mRecordStart(knob.start), mSweep(static_cast<int16_t>(std::abs(int{knob.sweep}))),
      mClockwise(knob.sweep >= 0 ? 1 : 0)
{
    // The supply refuses a sweep under the positions; a step is at least 1.
    mStep = static_cast<int16_t>(std::max(mSweep / mPositions, 1));
    UpdateTurn();
}

CRect16 RotaryControl::TurnedFrame() { return CRect16(0, 0, int{GetCellWidth()}, int{GetCellHeight()}); }

// The turned values are worked out from the record's values each time, never from earlier turned
// ones, so repeated calls do not add up. A start of 300 on a part turned by 90 becomes 30.
void RotaryControl::UpdateTurn()
{
    const CRect16 frame = TurnedFrame();
    mTurnedRect = RotateRect(mRect, GetAngle(), frame);
    mTurnedCentre = RotatePoint(mCentre, GetAngle(), frame);
    mStart = Modulo360(int32_t{mRecordStart} + GetAngle());
}

void RotaryControl::ResetImage()
{
    // Row 0 is the knob's reset position, so there is nothing to move.
    if (GetRow() == 0)
        return;
    CircuitBinPart::ResetImage();
    SyncContacts();
}

void RotaryControl::DescribeHelp() { SetHelpText(GetName()); }

void RotaryControl::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    // The position the contacts stand at is saved, not the row shown.
    writer->WriteValue<int16_t>(mSyncedPosition);
}

bool RotaryControl::Read(DataReader* reader)
{
    const int16_t position = reader->ReadValue<int16_t>();
    // A position outside this picture's rows is refused before it can reach SetCell or a node
    // table.
    if (reader->Failed() || position < 0 || position >= mPositions)
        return false;
    SetPosition(position, 0);
    return true;
}

// Bearings run clockwise from straight up, with y growing downward: up is 0, right 90, down 180
// and left 270. The result stays within 0 to 359, and a pointer exactly on the centre gives 0.
int16_t RotaryControl::BearingOf(int32_t dx, int32_t dy)
{
    if (dx == 0)
        return dy > 0 ? 180 : 0;
    // The factor is a little under 180 / pi and the product is cut toward
    // zero: one pixel right and one up is 46 degrees.
    const double degrees = std::atan(static_cast<double>(dy) / static_cast<double>(dx)) * 180 / 3.14159265359;
    return static_cast<int16_t>(static_cast<int32_t>(std::trunc(degrees)) + (dx < 0 ? 270 : 90));
}

// The pointer's bearing is measured from the start in the direction of the sweep and divided by
// the step. With a clockwise start of 225, a sweep of 270 and 10 positions, straight up is 135
// degrees along, and 135 / 27 gives position 5.
int16_t RotaryControl::PositionAt(CPoint16 point)
{
    // The part's angle may have changed since the last call, so the turned centre and start are
    // refreshed first.
    UpdateTurn();
    const CPoint16 centre = GetLocation() + mTurnedCentre;
    const int16_t bearing = BearingOf(int32_t{point.x} - centre.x, int32_t{point.y} - centre.y);
    const int32_t rel = mClockwise ? (bearing + 360 - mStart) % 360 : (mStart + 360 - bearing) % 360;
    // The step is rounded down, so the sweep's last degrees can divide to one position too many:
    // with a sweep of 275 and a step of 27, 274 gives 10, cut to 9.
    if (rel < mSweep)
        return static_cast<int16_t>(std::min<int32_t>(rel / mStep, mPositions - 1));
    // In the gap outside the sweep the nearer end wins, and a tie goes to position 0. With a sweep
    // of 270, 285 is 15 past the end and 75 short of the start, so the last position is taken.
    return (360 - rel) > (rel - mSweep) ? static_cast<int16_t>(mPositions - 1) : int16_t{0};
}

// Brings the contacts up to the row shown and returns 1 if they were behind. Off the board only
// the position is noted. SwitchContact runs before mSyncedPosition changes and is given the
// position being left.
int16_t RotaryControl::SyncContacts()
{
    const int16_t row = GetRow();
    if (row == mSyncedPosition)
        return 0;
    if (IsOnBoard())
        SwitchContact(mSyncedPosition, mPositions);
    mSyncedPosition = row;
    return 1;
}

void RotaryControl::SetPosition(int16_t position, int16_t wait)
{
    if (position == mSyncedPosition)
        return;
    SetCell(position, GetColumn());
    // With wait set, the contacts move only after WaitUntilDone returns.
    if (wait)
        WaitUntilDone();
    SyncContacts();
}

void RotaryControl::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard())
        ECursorManager::SetCurrentCursor(kCursorTurning);
    else
        CircuitBinPart::UpdateCursor(point);
}

int16_t RotaryControl::Click(CPoint16 point, int16_t modifiers)
{
    // The knob turns only in operate mode on a board; other clicks are the base part's.
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return CircuitBinPart::Click(point, modifiers);
    // The first callback turns a point into a position, the second shows it. SetCell comes before
    // SyncContacts, which would otherwise find the row unchanged and leave the contacts.
    return FollowHeldPointer(
        this, GetRow(), [this](CPoint16 p) { return PositionAt(p); },
        [this](int16_t position) {
            PlayPartSound(mStepSound);
            SetCell(position, GetColumn());
            SyncContacts();
        });
}

RotarySwitch::RotarySwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                           const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                           const SKnob& knob, const SResistorRecord& contact)
    : RotaryControl(position, layer, angle, schematicShown, name, signature, images, knob),
      mContact(contact.data())
{
    // Each position gets an empty entry now, as ConnectTerminal writes into existing entries and
    // uses the table's size as its limit.
    for (int16_t i = 0; i < GetPositions(); ++i)
        mNodes.InsertAt(i, nullptr);
}

RotarySwitch::~RotarySwitch() { SetOnBoard(0); }

void RotarySwitch::Attach(CircuitBoardPort* board)
{
    RotaryControl::Attach(board);
    if (board->GetAnalyzer())
        mContact.AttachToAnalyzer(board->GetAnalyzer());
}

void RotarySwitch::Detach()
{
    mContact.DetachFromAnalyzer();
    RotaryControl::Detach();
}

// Null stands both for an open leg and for a position outside the table, so SwitchContact needs
// one test.
CircuitNode* RotarySwitch::PositionNode(int16_t position) const
{
    return position >= 0 && position < mNodes.GetSize() ? mNodes.GetAt(position) : nullptr;
}

void RotarySwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == partrec::kRotaryCommonTerminal) {
        mCommon = node;
        mContact.ConnectTerminal(node, 2);
        return;
    }
    // The supply checks the legs; a terminal outside the table is ignored
    // all the same rather than written past it.
    if (terminal < 0 || terminal >= mNodes.GetSize())
        return;
    // A position leg's number is its position. Each node is remembered, but only the one at the
    // synced position joins the contact; the others wait for SwitchContact.
    mNodes.GetAt(terminal) = node;
    if (terminal == GetSyncedPosition())
        mContact.ConnectTerminal(node, 1);
}

void RotarySwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == partrec::kRotaryCommonTerminal) {
        mCommon = nullptr;
        if (node)
            mContact.DisconnectTerminal(node);
        return;
    }
    if (terminal < 0 || terminal >= mNodes.GetSize())
        return;
    mNodes.GetAt(terminal) = nullptr;
    if (terminal == GetSyncedPosition() && node)
        mContact.DisconnectTerminal(node);
}

// The contact has one terminal for all positions, so it leaves the old node before joining the
// new. The new position comes from the row, as the synced one is still the old. An open leg leaves
// that terminal unjoined.
void RotarySwitch::SwitchContact(int16_t previousPosition, int16_t)
{
    if (CircuitNode* previous = PositionNode(previousPosition))
        mContact.DisconnectTerminal(previous);
    if (CircuitNode* now = PositionNode(GetRow()))
        mContact.ConnectTerminal(now, 1);
}

Potentiometer::Potentiometer(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                             const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                             const SKnob& knob, const SResistorRecord& track)
    : RotaryControl(position, layer, angle, schematicShown, name, signature, images, knob),
      mTotal(DecodePartValue(track.data())), mTrackA(track.data()), mTrackB(track.data())
{
    // The two tracks split one total. They start as position 0 has them: A at its least, B with
    // the whole total.
    mTrackA.SetResistance(kTrackEnd);
    mTrackB.SetResistance(mTotal);
}

Potentiometer::~Potentiometer() { SetOnBoard(0); }

void Potentiometer::Attach(CircuitBoardPort* board)
{
    // A knob turned or read while off the board (a copy, a lab's part)
    // moved no tracks: they follow the knob as the part joins the board.
    SetTracks(GetSyncedPosition());
    RotaryControl::Attach(board);
    if (CircuitAnalyzer* analyzer = board->GetAnalyzer()) {
        mTrackA.AttachToAnalyzer(analyzer);
        mTrackB.AttachToAnalyzer(analyzer);
    }
}

void Potentiometer::Detach()
{
    mTrackB.DetachFromAnalyzer();
    mTrackA.DetachFromAnalyzer();
    RotaryControl::Detach();
}

// Leg 2 is the tap where the two tracks meet, so it joins terminal 2 of both; legs 1 and 3 are the
// outer ends.
void Potentiometer::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (terminal == 1) {
        mTrackA.ConnectTerminal(node, 1);
    } else if (terminal == 2) {
        mTrackA.ConnectTerminal(node, 2);
        mTrackB.ConnectTerminal(node, 2);
    } else if (terminal == 3) {
        mTrackB.ConnectTerminal(node, 1);
    }
}

void Potentiometer::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    if (!node)
        return;
    // The node of leg 2 has to leave both tracks, so these are two separate tests.
    if (terminal == 1 || terminal == 2)
        mTrackA.DisconnectTerminal(node);
    if (terminal == 2 || terminal == 3)
        mTrackB.DisconnectTerminal(node);
}

void Potentiometer::DescribeHelp()
{
    char word[kIndStringBufferSize] = {};
    GetIndString(word, kPotentiometerStrings, 1, sizeof word);
    CString2 value(word);
    value.Append(" ");
    CString2 total;
    DescribeQuantity(mTotal, kResistanceUnit, &total);
    value.Append(total);
    WriteHelpLine(value);
}

// Where the knob came from does not matter: the row alone sets both tracks.
void Potentiometer::SwitchContact(int16_t, int16_t) { SetTracks(GetRow()); }

// Between the ends the tracks always add up to the total: 1000 over 11 positions gives 300 and 700
// at row 3. The end rows use kTrackEnd in place of zero. The division is reached only with three
// or more positions, so its divisor is never zero.
void Potentiometer::SetTracks(int16_t row)
{
    const int16_t positions = GetPositions();
    if (row <= 0) {
        mTrackA.SetResistance(kTrackEnd);
        mTrackB.SetResistance(mTotal);
    } else if (row >= positions - 1) {
        mTrackA.SetResistance(mTotal);
        mTrackB.SetResistance(kTrackEnd);
    } else {
        const double a = row * mTotal / (positions - 1);
        mTrackA.SetResistance(a);
        mTrackB.SetResistance(mTotal - a);
    }
}

RotaryControlSupply* RotaryControlSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                                 const partrec::SInventoryEntry& entry,
                                                 const partrec::SPartAppearance& appearance)
{
    SSwitchDefinition definition;
    if (!definition.Load(entry, appearance))
        return nullptr;
    return new RotaryControlSupply(description, schematicFlag, entry, appearance, definition);
}

RotaryControlSupply::RotaryControlSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance,
                                         const SSwitchDefinition& definition)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1),
      mKind(definition.Field(partrec::switchdef::kRotaryKind)), mKnob(KnobOf(definition)),
      mRecord(definition.contact)
{
}

// The same record serves as the rotary switch's contact or the potentiometer's track. Any other
// kind gives null before connectors are made, so callers must expect null.
CircuitBinPart* RotaryControlSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    const CString2 name(GetAppearance().name.c_str());
    RotaryControl* part = nullptr;
    if (mKind == partrec::kRotarySwitchKind)
        part = new RotarySwitch(position, layer, angle, GetSchematicFlag(), name, GetSignature(), GetRotationImages(),
                                mKnob, mRecord);
    else if (mKind == 2)
        part = new Potentiometer(position, layer, angle, GetSchematicFlag(), name, GetSignature(),
                                 GetRotationImages(), mKnob, mRecord);
    else
        return nullptr;
    CreateConnectorsFor(part);
    return part;
}
