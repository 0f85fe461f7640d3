// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the switches a child works share: the contact's resistor record,
// the checked definition their supplies start from, the legs of a
// two-legged contact, the hold loop that levers and knobs follow the
// pointer in, and the step of the hold loops that re-solves the board
// after a change.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/Core/CRect16.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Simulator/ResistorModel.h"

class CircuitBoardPart;
class CircuitNode;

// A resistor record, copied.
using SResistorRecord = std::array<uint8_t, kResistorRecordSize>;

// The cursors of the operate mode.
inline constexpr int16_t kCursorOperate = 77;
inline constexpr int16_t kCursorGrab = 78;
inline constexpr int16_t kCursorPressing = 82;
inline constexpr int16_t kCursorTurning = 83;
// Ticks between two changes of a lever or a knob under a drag.
inline constexpr uint32_t kLeverTicks = 5;

// Loads the definition the entry names into `bytes` once `fault` (given
// its data and size) finds nothing wrong with it. False (and a trace)
// when it is missing or refused.
bool LoadCheckedDefinition(const partrec::SInventoryEntry& entry,
                           const std::function<const char*(const uint8_t*, size_t)>& fault, std::vector<uint8_t>* bytes);

// Copies the resistor record `id` that the definition `variant` of the
// part `code` names. False (and a trace) when it is missing or short.
bool LoadResistorRecord(int32_t code, int16_t variant, int16_t id, SResistorRecord* record);

// A definition of an operated switch, checked with its appearance: its
// bytes, and the contact record it names. Load answers false (and
// traces) when the definition is missing, of the wrong size, refused by
// OperatedSwitchFault, or its contact record is missing or short.
struct SSwitchDefinition {
    std::vector<uint8_t> bytes;
    SResistorRecord contact{};
    int16_t Field(size_t offset) const { return partrec::RecordField(bytes.data(), offset); }
    CRect16 Rect(size_t offset) const;
    bool Load(const partrec::SInventoryEntry& entry, const partrec::SPartAppearance& appearance);
};

// Whether the click's modifier flags carry the Control key.
inline bool IsControlClick(int16_t modifiers) { return (modifiers & 1) != 0; }

// Where a two-legged part keeps the node of the leg the terminal names:
// `node1` for 1, `node2` for 2, nullptr for any other terminal.
inline CircuitNode** LegNodeOf(int16_t terminal, CircuitNode** node1, CircuitNode** node2)
{
    return terminal == 1 ? node1 : terminal == 2 ? node2 : nullptr;
}

// A two-legged contact on the part's board: closed, it joins the legs'
// nodes and the board's analyzer; open, it leaves both. Nothing off the
// board, where the nodes are gone.
void UpdateTwoLeggedContact(CircuitBoardPart* part, ResistorModel& contact, bool closed, CircuitNode* node1,
                            CircuitNode* node2);

// After a change made in a hold loop: the part's board solves at once.
void SolveBoardOf(CircuitBoardPart* part);

// The hold loop of a lever or a knob, nothing while scanning. While the
// button is held each new pointer point asks `wantedAt` for a state; one
// other than the state shown (`shown` at the start), at most once every
// kLeverTicks, is given to `show`, which sounds and shows it, and the
// board solves; a point the pause held back is asked again while the
// pointer rests on it. Whether anything changed; the part may be gone then.
int16_t FollowHeldPointer(CircuitBoardPart* part, int16_t shown, const std::function<int16_t(CPoint16)>& wantedAt,
                          const std::function<void(int16_t)>& show);
