// SPDX-License-Identifier: GPL-3.0-or-later
#include "WIN/ModuleTables.h"

#include "Engine/Core/CCoreApp.h"
#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/FactBook/FBook.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

namespace {

// The program's own pointers, 'CUR' resources of every module's file.
constexpr int16_t kArrowCursor = 200;
constexpr int16_t kWatchCursor = 201;

// The fact book has no cursor manager: it always shows our pointers.
void CreateFactBookModule()
{
    SetMouseCursorSprite(kArrowCursor, kWatchCursor);
    new FBook(GetCoreApp()->GetModuleDescriptor());
    EndWatchCursor();
}

// Every static and text click counts as handled.
int16_t StaticClickHandled(CCorStatic*, int16_t) { return 1; }
int16_t TextClickHandled(CText*, int16_t) { return 1; }

ModuleJumpTable Make(ModuleJumpTable::Plain create)
{
    ModuleJumpTable t;
    t.create = create;
    t.staticClick = &StaticClickHandled;
    t.textClick = &TextClickHandled;
    return t;
}

ModuleJumpTable gLab = Make(&CreateElectricityModule);
ModuleJumpTable gEmpty;
ModuleJumpTable gFactBook = Make(&CreateFactBookModule);

} // namespace

ModuleJumpTable* GetLabModuleTable() { return &gLab; }
ModuleJumpTable* GetEmptyModuleTable() { return &gEmpty; }
ModuleJumpTable* GetFactBookModuleTable() { return &gFactBook; }
