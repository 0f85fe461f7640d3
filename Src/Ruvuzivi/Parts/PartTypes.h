// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The part-type table ('BTP' 101 of the current module): lab data name a
// part's code by its index in it. The table is loaded for each lookup and
// given back after it; a missing or damaged table knows no types.
#include <cstdint>
#include <vector>

#include "Foundation/SCircuitPartSignature.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"

class DataReader;

// The current module's table; empty when it has none or it is damaged.
std::vector<partrec::SPartTypeEntry> LoadPartTypes();

// The code at an index; kNoPart's code for an index outside the table.
int32_t PartTypeCodeAt(int16_t index);
// The first index of the code; -1 when absent.
int16_t PartTypeIndexOf(int32_t code);
// The kind at an index; 0 for an index outside the table.
int16_t PartTypeKindAt(int16_t index);

// Reads a signature's 4-byte file form {int16 type index, int16 variant}
// (swapped as the reader says) and turns the index into the code. False
// for a form that is cut short or an index that is -1 or past the table:
// the entry cannot be read on.
bool ReadPartSignature(DataReader* reader, SCircuitPartSignature* signature, int16_t* kind);
