// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/ThermalSwitch.h"

#include <cmath>

#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/SelfActingSupport.h"
#include "Ruvuzivi/Simulator/SCircuitState.h"
#include "Visual/Base/VisualClock.h"

// Simulates a contact that opens when its current heats it up and closes again once it has cooled.
// ThermalSwitchSupply checks the definition and hands the contact record, cooling rate and warm-up
// table to the parts it makes. After a solution UpdateAfterSolution changes mHeat by the time
// passed, and at 1 or 0 calls ShowState, which sets the picture row and then has UpdateContact
// bring the contact in line with it. The legs' nodes are remembered while the contact is open, so
// that closing can join them again.
ThermalSwitch::ThermalSwitch(CPoint16 position, int16_t layer, int16_t angle, int16_t schematicShown,
                             const CString2& name, SCircuitPartSignature signature, const SRotationImages& images,
                             const SResistorRecord& contact, double coolingRate,
                             const NArray<SRunTimeWarmUpRate>& table)
    : CircuitBinPart(position, layer, angle, schematicShown, name, signature, images), mCoolingRate(coolingRate),
      mTable(table), mContact(contact.data())
{
}

ThermalSwitch::~ThermalSwitch() { SetOnBoard(0); }

void ThermalSwitch::Attach(CircuitBoardPort* board)
{
    CircuitBinPart::Attach(board);
    if (IsClosed() && board->GetAnalyzer())
        mContact.AttachToAnalyzer(board->GetAnalyzer());
    // Time spent off the board must not heat or cool the switch. This value is later subtracted
    // from wallClockSeconds, so both must count on the same clock.
    mLastTime = GetSecondsNow();
}

void ThermalSwitch::Detach()
{
    if (IsClosed())
        mContact.DetachFromAnalyzer();
    CircuitBinPart::Detach();
}

// The node is kept even while the switch is open; without it UpdateContact could not join this leg
// when the switch closes.
void ThermalSwitch::ConnectTerminal(CircuitNode* node, int16_t terminal)
{
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = node;
    if (IsClosed() && node)
        mContact.ConnectTerminal(node, terminal);
}

// The node is forgotten in either state, or a later closing would join a node this leg has left.
void ThermalSwitch::DisconnectTerminal(CircuitNode* node, int16_t terminal)
{
    CircuitNode** leg = LegNodeOf(terminal, &mNode1, &mNode2);
    if (!leg)
        return;
    *leg = nullptr;
    if (IsClosed() && node)
        mContact.DisconnectTerminal(node);
}

void ThermalSwitch::UpdateAfterSolution(SCircuitState* state)
{
    if (!IsOnBoard() || !state)
        return;
    const double now = state->wallClockSeconds;
    const double dt = now - mLastTime;
    if (IsClosed()) {
        const double current = std::fabs(mContact.GetCurrent());
        int32_t row = -1;
        // Finds the last row whose threshold the current reaches, which needs rising thresholds.
        // With 1, 2 and 4, a current of 2.5 gives row 1. A current under the first threshold, or
        // an empty table, leaves -1.
        while (row + 1 < mTable.GetSize() && mTable.GetAt(row + 1).mCurrentThreshold <= current)
            ++row;
        if (row < 0) {
            // Too little current to heat, so a closed switch cools. One step can carry the heat
            // below 0; the heating branch lifts it back to 0 first, so that no debt delays the
            // next opening.
            if (mHeat > 0)
                mHeat -= dt * mCoolingRate;
        } else {
            if (mHeat < 0)
                mHeat = 0;
            // The rate is heat per second: at 0.25, two seconds add 0.5, so a heat of 0.6 comes to
            // 1.1, is held at 1 and opens the switch.
            mHeat += dt * mTable.GetAt(row).mHeatingRate;
            if (mHeat >= 1) {
                mHeat = 1;
                ShowState(0);
            }
        }
    } else {
        // Open, the switch only cools, and it closes at 0 rather than just under 1. This gap keeps
        // it from chattering: at a rate of 0.1, a full heat takes 10 seconds to go.
        mHeat -= dt * mCoolingRate;
        if (mHeat <= 0) {
            mHeat = 0;
            ShowState(1);
        }
    }
    mLastTime = now;
}

void ThermalSwitch::DescribeHelp() { SetHelpText(GetName()); }

// Read takes the state and the heat in this same order and with these types, so the two must
// change together.
void ThermalSwitch::Write(DataWriter* writer)
{
    CircuitBinPart::Write(writer);
    writer->WriteValue<int16_t>(IsClosed() ? 1 : 0);
    writer->WriteValue<double>(mHeat);
}

bool ThermalSwitch::Read(DataReader* reader)
{
    const int16_t closed = reader->ReadValue<int16_t>();
    const double heat = reader->ReadValue<double>();
    if (reader->Failed())
        return false;
    // A heat that is not a number would fail both comparisons with 1 and 0, and the switch would
    // stay in its state for good.
    if ((closed != 0 && closed != 1) || !std::isfinite(heat)) {
        platform::Trace("%s(%d): thermal switch: refused (closed %d, heat %g)\n", __FILE__, __LINE__, closed, heat);
        return false;
    }
    ShowState(closed);
    mHeat = heat;
    // Starting the clock anew leaves out the time between saving and loading.
    mLastTime = GetSecondsNow();
    return true;
}

void ThermalSwitch::ShowState(int16_t closed)
{
    if (closed == (IsClosed() ? 1 : 0))
        return;
    // The row has to change first, since UpdateContact asks IsClosed which way to move the
    // contact. Row 0 is closed and row 1 open.
    SetCell(closed ? 0 : 1, GetColumn());
    UpdateContact();
}

void ThermalSwitch::UpdateContact() { UpdateTwoLeggedContact(this, mContact, IsClosed(), mNode1, mNode2); }

ThermalSwitchSupply* ThermalSwitchSupply::Create(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                                 const partrec::SInventoryEntry& entry,
                                                 const partrec::SPartAppearance& appearance)
{
    SSelfActingDefinition definition;
    SResistorRecord contact{};
    if (!definition.Load(entry, appearance) || !definition.LoadResistor(partrec::selfdef::kContact, &contact))
        return nullptr;
    const double cooling = definition.Value(partrec::selfdef::kCooling);
    // With a rate of 0 the heat would never fall, and a switch once open would never close again.
    if (!std::isfinite(cooling) || !(cooling > 0)) {
        platform::Trace("%s(%d): thermal switch %d: refused (cooling rate %g)\n", __FILE__, __LINE__, entry.variant,
                        cooling);
        return nullptr;
    }
    const int16_t count = definition.Field(partrec::selfdef::kWarmUpCount);
    // An empty table is a stated case: a chunk of at least 1.
    NArray<SRunTimeWarmUpRate> table(count, count > 0 ? count : int16_t{1});
    for (int16_t i = 0; i < count; ++i) {
        // Rows start 2 bytes past the count field, and each holds two values 4 bytes apart, in the
        // order the table entry takes them.
        const size_t at = partrec::selfdef::kWarmUpCount + 2 + partrec::kWarmUpRowEntrySize * static_cast<size_t>(i);
        table.GetAt(i) = {definition.Value(at), definition.Value(at + 4)};
    }
    return new ThermalSwitchSupply(description, schematicFlag, entry, appearance, contact, cooling, table);
}

ThermalSwitchSupply::ThermalSwitchSupply(const partrec::SDescriptionHead& description, int16_t schematicFlag,
                                         const partrec::SInventoryEntry& entry,
                                         const partrec::SPartAppearance& appearance, const SResistorRecord& contact,
                                         double coolingRate, const NArray<SRunTimeWarmUpRate>& table)
    : CircuitPartSupply(description, schematicFlag, entry, appearance, 1), mCoolingRate(coolingRate), mTable(table),
      mContact(contact)
{
}

CircuitBinPart* ThermalSwitchSupply::CreatePartAt(int16_t layer, CPoint16 position, int16_t angle)
{
    auto* part = new ThermalSwitch(position, layer, angle, GetSchematicFlag(), CString2(GetAppearance().name.c_str()),
                                   GetSignature(), GetRotationImages(), mContact, mCoolingRate, mTable);
    CreateConnectorsFor(part);
    return part;
}
