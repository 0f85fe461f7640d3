// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Distributor.h"

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/PartGeometry.h"
#include "Visual/ECursorManager.h"

// Combines a hand-turned rotary switch with an item of the circuit analyzer that steps the switch
// on by itself. The speed index picks a period from the part's table; SetSpeed keeps the index and
// the period in step, and a stopped part has period 0. Clicks either change the speed or go to the
// base switch as a turn by hand, while Run makes the automatic step. Attach and Detach pair the
// base's link to the board with the part's own link to the analyzer. The supply reads the table
// once from the definition and passes it to each part it creates.
Distributor::Distributor(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown, const CString2& name,
                         SCircuitPartSignature signature, const SRotationImages& images, const SKnob& knob,
                         const SResistorRecord& contact, const CRect16& speedButton, int16_t speedSound,
                         const NArray<short>& periods)
    : RotarySwitch(position, layer, angle, schematicShown, name, signature, images, knob, contact),
      mSpeedButton(speedButton), mSpeedSound(speedSound), mPeriods(periods)
{
    // The base computed its own turn before this part's fields existed.
    UpdateTurn();
    SetPeriod(0);
}

Distributor::~Distributor() { SetOnBoard(0); }

void Distributor::UpdateTurn()
{
    RotarySwitch::UpdateTurn();
    // The turned rectangle is worked out from the unturned one each time, so repeated calls give
    // the same result and never add up turns.
    mTurnedSpeedButton = RotateRect(mSpeedButton, GetAngle(), TurnedFrame());
}

void Distributor::Attach(CircuitBoardPort* board)
{
    RotarySwitch::Attach(board);
    // A board may have no analyzer; the part then works as a plain rotary switch and does not step
    // itself.
    if (board->GetAnalyzer())
        CircuitAutomatedItem::AttachToAnalyzer(board->GetAnalyzer());
}

void Distributor::Detach()
{
    // Undoes Attach in reverse order: the stepping ends before the base lets go of the board.
    CircuitAutomatedItem::DetachFromAnalyzer();
    RotarySwitch::Detach();
}

void Distributor::Write(DataWriter* writer)
{
    RotarySwitch::Write(writer);
    writer->WriteValue<int16_t>(mSpeed);
}

bool Distributor::Read(DataReader* reader)
{
    // The order must match Write, the base's data first and then the speed. Both are read before
    // either is judged. With four periods -1 to 3 are accepted and 4 is refused, which leaves the
    // speed as it was.
    const bool position = RotarySwitch::Read(reader);
    const int16_t speed = reader->ReadValue<int16_t>();
    if (!position || reader->Failed() || speed < kDistributorStopped || speed >= GetSpeedCount())
        return false;
    SetSpeed(speed);
    return true;
}

void Distributor::SetSpeed(int16_t index)
{
    // An index outside the table means stopped, so GetAt below is reached only with a valid index.
    mSpeed = index >= 0 && index < GetSpeedCount() ? index : kDistributorStopped;
    SetPeriod(mSpeed == kDistributorStopped ? int16_t{0} : mPeriods.GetAt(mSpeed));
}

bool Distributor::IsOverSpeedButton(CPoint16 point)
{
    // Refreshes the rectangle for the present angle, then tests the point relative to the part's
    // location, as the rectangle is in the part's own frame.
    UpdateTurn();
    return mTurnedSpeedButton.Contains(point - GetLocation());
}

void Distributor::UpdateCursor(CPoint16 point)
{
    if (GetEditMode() == kEditModeOperate && IsOnBoard() && IsOverSpeedButton(point))
        ECursorManager::SetCurrentCursor(kCursorOperate);
    else
        RotarySwitch::UpdateCursor(point);
}

int16_t Distributor::Click(CPoint16 point, int16_t modifiers)
{
    if (GetEditMode() != kEditModeOperate || !IsOnBoard())
        return RotarySwitch::Click(point, modifiers);
    if (IsOverSpeedButton(point)) {
        ECursorManager::SetCurrentCursor(kCursorPressing);
        PlayPartSound(mSpeedSound);
        const int16_t count = GetSpeedCount();
        int16_t index;
        if (IsControlClick(modifiers))
            index = mSpeed == kDistributorStopped ? static_cast<int16_t>(count - 1) : static_cast<int16_t>(mSpeed - 1);
        else
            index = mSpeed == kDistributorStopped ? int16_t{0} : static_cast<int16_t>(mSpeed + 1);
        // Both ends of the table lead to stopped. With three periods plain clicks give -1, 0, 1,
        // 2, -1 and Control clicks -1, 2, 1, 0, -1. An empty table stays stopped either way.
        SetSpeed(index < 0 || index >= count ? kDistributorStopped : index);
        ECursorManager::SetCurrentCursor(kCursorOperate);
        return 1;
    }
    // The count of solutions starts again after a turn by hand.
    CircuitAutomatedItem::DetachFromAnalyzer();
    // The part may be gone when the base's click returns, so the weak reference is tested before
    // any member is touched. It may also have left the board, and then it must not join the
    // analyzer again.
    EWeakRef<const ETrackable> self(this);
    const int16_t handled = RotarySwitch::Click(point, modifiers);
    if (self.Get() && IsOnBoard() && GetBoard() && GetBoard()->GetAnalyzer())
        CircuitAutomatedItem::AttachToAnalyzer(GetBoard()->GetAnalyzer());
    return handled;
}

void Distributor::Run()
{
    // Wraps from the last position to the first: with four positions row 3 is followed by row 0.
    // The contacts are synced after the row has changed, so they follow the new position.
    SetCell(static_cast<int16_t>((GetRow() + 1) % GetPositions()), GetColumn());
    SyncContacts();
}

DistributorSupply* DistributorSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                             const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance)
{
    SSwitchDefinition definition;
    if (!definition.Load(entry, appearance))
        return nullptr;
    return new DistributorSupply(description, schematicFlag, entry, appearance, definition);
}

DistributorSupply::DistributorSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                     const partrec::SInventoryEntry& entry,
                                     const partrec::SPartAppearance& appearance,
                                     const SSwitchDefinition& definition)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mKnob(KnobOf(definition)),
      mContact(definition.contact), mSpeedButton(definition.Rect(partrec::switchdef::kSpeedButton)),
      mSpeedSound(definition.Field(partrec::switchdef::kSpeedSound)), mPeriods(0, 4)
{
    // The periods lie as 16-bit values right behind the fixed part of the definition, so period 2
    // starts 4 bytes past it. A count of 0 leaves the table empty.
    const int16_t count = definition.Field(partrec::switchdef::kPeriodCount);
    for (int16_t i = 0; i < count; ++i)
        mPeriods.InsertAt(i, definition.Field(partrec::DefinitionSize(partrec::code::kDST) + 2 * static_cast<size_t>(i)));
}

CircuitBinPart* DistributorSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new Distributor(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                 GetSignature(), GetRotationImages(), mKnob, mContact, mSpeedButton, mSpeedSound,
                                 mPeriods);
    CreateConnectorsFor(part);
    return part;
}
