// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The home module: the first one entered. It passes straight on to the lab
// the first time; when control comes back to it, it asks to be left, which
// from the home module quits the program.
#include "Engine/Core/ModuleJumpTable.h"

// The lab's module number, where the home module passes control.
inline constexpr int16_t kFirstWorkModule = 2;

ModuleJumpTable* GetHomeModuleTable();
// Makes the next start of the home module the first one again (tests).
void ResetHomeModule();
