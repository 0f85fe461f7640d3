// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's descriptor without the lab: its static entries, and a create
// entry that only shows the program's pointers. The shell and engine tests
// that record the lab's entries run on it, so that what they check (the
// order of entries, keys, sounds, icons) does not hang on what the lab
// itself builds; the lab is tested on its own (LabBoardProgram).
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Display/MouseCalls.h"
#include "WIN/ModuleTables.h"

namespace wintest {

inline ModuleJumpTable PlainLabTable()
{
    ModuleJumpTable table = *GetLabModuleTable();
    table.create = [] { SetMouseCursorSprite(200, 201); };
    return table;
}

} // namespace wintest
