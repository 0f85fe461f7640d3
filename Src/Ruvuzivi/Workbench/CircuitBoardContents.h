// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A board record read whole, before anything of it is built: the wires,
// the parts and meter probes, and the floaters, each entry already checked
// against the board it is for (every id one the program has, every field
// one its item takes, every leg over a hole, no wire that a leg would cut
// or take away). The board is then built from this and nothing else.
#include <cstdint>
#include <vector>

#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"

struct SBoardPartEntry {
    SCircuitPartSignature signature;
    int16_t kind = 0; // partrec::kKindSupplied or partrec::kKindMeterProbe
    // The entry after its signature as the record holds it (in the
    // record's byte order): the placement and the fields of the part's own,
    // which only the part's own reader knows the meaning of.
    std::vector<uint8_t> bytes;
    // Where its legs go, first leg first.
    std::vector<CircuitBoardPosition> legs;
};

struct SBoardContents {
    int16_t version = boardrec::kVersion;
    bool swap = false; // the record came in the other byte order
    std::vector<boardrec::SWireRecord> wires;
    std::vector<SBoardPartEntry> parts; // parts and probes, oldest first
    std::vector<boardrec::SFloaterRecord> floaters;
};
