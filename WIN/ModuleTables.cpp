#include "WIN/ModuleTables.h"

namespace {

// The module objects themselves come with the visual layer and the lab.
void CreateLab() {}
void CreateFactBook() {}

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

ModuleJumpTable gLab = Make(&CreateLab);
ModuleJumpTable gEmpty;
ModuleJumpTable gFactBook = Make(&CreateFactBook);

} // namespace

ModuleJumpTable* GetLabModuleTable() { return &gLab; }
ModuleJumpTable* GetEmptyModuleTable() { return &gEmpty; }
ModuleJumpTable* GetFactBookModuleTable() { return &gFactBook; }
