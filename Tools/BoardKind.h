// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Board records written from readable text (the idea circuits, prebuilt
// labs), the floater definitions ('FLT') and the checks that tie them to
// the module's part resources. The layouts are the board's own
// (Ruvuzivi/Parts/Records/BoardRecords.h). Content/README.md describes the
// text.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <vector>

namespace content {

// A board record from a text file: built once every manifest is read, as
// it turns part codes into indexes of the module's 'BTP' 101 and needs the
// part definitions to know each part's saved fields.
std::vector<uint8_t> BuildBoardRecord(const SKindInput& in, const SModuleContent& module);
// A floater definition: picture P rows N width W height H [group G]
// [order K].
std::vector<uint8_t> BuildFloaterDefinition(const SKindInput& in);

// Every floater definition's two pictures are 2 cells wide and its rows
// high; the lab's idea list ('IN#' 201 of module 2) names only board
// records of the module; a board
// record's parts, wires and floaters lie on the board picture (SPR 51)
// when the module has one.
void CheckBoardResources(const SModuleContent& content);

} // namespace content
