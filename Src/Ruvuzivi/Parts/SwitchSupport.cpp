// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/SwitchSupport.h"

#include <cstring>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/ScanCalls.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

// Loads the definitions of operated switches and moves their contacts in and out of the circuit
// while the pointer works them. SSwitchDefinition::Load first has LoadCheckedDefinition copy the
// definition's bytes, then finds in them the id that LoadResistorRecord needs, so that order is
// fixed. During a press FollowHeldPointer turns pointer points into states, lets the caller show
// them and solves the board through SolveBoardOf. The free functions keep nothing between calls;
// state lives in the parts and records passed in.
CRect16 SSwitchDefinition::Rect(size_t offset) const
{
    return CRect16(Field(offset), Field(offset + 2), Field(offset + 4), Field(offset + 6));
}

bool LoadCheckedDefinition(const partrec::SInventoryEntry& entry,
                           const std::function<const char*(const uint8_t*, size_t)>& fault, std::vector<uint8_t>* bytes)
{
    const ResTag tag = partrec::PartCodeTag(entry.code);
    EResourceRef definition;
    if (!definition.Load(tag, entry.variant)) {
        platform::Trace("%s(%d): the definition %s %d is missing\n", __FILE__, __LINE__, ResTagText(tag).c_str(),
                        entry.variant);
        return false;
    }
    const size_t size = static_cast<size_t>(GetResourceSize(tag, entry.variant));
    const auto* data = static_cast<const uint8_t*>(definition.mData);
    // `fault` answers null to accept the data, or the text of its objection, which goes into the
    // trace. On a refusal `bytes` keeps what it held.
    if (const char* refusal = fault(data, size)) {
        platform::Trace("%s(%d): %s %d makes no part: %s\n", __FILE__, __LINE__, ResTagText(tag).c_str(),
                        entry.variant, refusal);
        return false;
    }
    // Copied because the resource reference ends with this function, while the caller goes on
    // reading fields.
    bytes->assign(data, data + size);
    return true;
}

bool LoadResistorRecord(int32_t code, int16_t variant, int16_t id, SResistorRecord* record)
{
    EResourceRef resource;
    // The copy below takes exactly the record's size, so a shorter resource would be read past its
    // end. A longer one passes, and its surplus is ignored.
    if (!resource.Load(partrec::kResistorTag, id) || GetResourceSize(partrec::kResistorTag, id) < kResistorRecordSize) {
        platform::Trace("%s(%d): %s %d: its RSM %d is missing or short\n", __FILE__, __LINE__,
                        ResTagText(partrec::PartCodeTag(code)).c_str(), variant, id);
        return false;
    }
    std::memcpy(record->data(), resource.mData, record->size());
    return true;
}

bool SSwitchDefinition::Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance)
{
    const auto fault = [&](const uint8_t* data, size_t size) {
        return partrec::OperatedSwitchFault(entry.code, data, size, appearance);
    };
    // The left side must come first: Field reads the contact's id from the bytes it fills.
    return LoadCheckedDefinition(entry, fault, &bytes) &&
           LoadResistorRecord(entry.code, entry.variant, Field(partrec::switchdef::kContact), &contact);
}

void UpdateTwoLeggedContact(CircuitBoardPart* part, ResistorModel& contact, bool closed, CircuitNode* node1,
                            CircuitNode* node2)
{
    if (!part->IsOnBoard())
        return;
    // Closing joins the nodes before the analyzer, and opening leaves the analyzer before the
    // nodes. A null node is a leg with no connection and is passed over.
    if (closed) {
        if (node1)
            contact.ConnectTerminal(node1, 1);
        if (node2)
            contact.ConnectTerminal(node2, 2);
        if (part->GetBoard() && part->GetBoard()->GetAnalyzer())
            contact.AttachToAnalyzer(part->GetBoard()->GetAnalyzer());
    } else {
        contact.DetachFromAnalyzer();
        if (node1)
            contact.DisconnectTerminal(node1);
        if (node2)
            contact.DisconnectTerminal(node2);
    }
}

void SolveBoardOf(CircuitBoardPart* part)
{
    if (part->IsOnBoard() && part->GetBoard())
        part->GetBoard()->SolveNow();
}

int16_t FollowHeldPointer(CircuitBoardPart* part, int16_t shown, const std::function<int16_t(CPoint16)>& wantedAt,
                          const std::function<void(int16_t)>& show)
{
    if (IsScanning())
        return 0;
    ECursorManager::SetCurrentCursor(kCursorGrab);
    // A start value far from real pointer points makes the first pass count as a move, so a press
    // without movement is asked too.
    CPoint16 last(-10000, -10000);
    uint32_t next = TickCount();
    int16_t handled = 0;
    PressLoop loop(part);
    while (loop.Held()) {
        const CPoint16 p = ECursorManager::CurrentMousePosition();
        if (p != last) {
            const int16_t wanted = wantedAt(p);
            // After a change at tick 100 the next can come at 105. A new state wanted at 102 is
            // held back and `last` stays as it was, so the same point is asked again on later
            // passes.
            if (wanted != shown && TickCount() >= next) {
                show(wanted);
                SolveBoardOf(part);
                part->WaitUntilDone();
                // The part can go away during the wait, so this check has to come before the loop
                // touches it again.
                if (loop.Gone())
                    return handled;
                shown = wanted;
                next = TickCount() + kLeverTicks;
                handled = 1;
            }
            // A point reached during the pause is asked again until the
            // part has followed it: a hand that stops there gets its state.
            if (wanted == shown)
                last = p;
        }
        loop.Pass();
    }
    if (loop.Gone())
        return handled;
    ECursorManager::SetCurrentCursor(kCursorTurning);
    return handled;
}
