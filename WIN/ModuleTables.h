// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's module table: the descriptors of the lab (module 2), of
// the empty module 4 and of the fact book (module 5). The lab's and the
// fact book's module objects fill in their other entries when created.
#include "Engine/Core/ModuleJumpTable.h"

ModuleJumpTable* GetLabModuleTable();
ModuleJumpTable* GetEmptyModuleTable();
ModuleJumpTable* GetFactBookModuleTable();
