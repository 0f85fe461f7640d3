// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitExploration.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Visual/ECursorManager.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ScrollScreen.h"

// Sets up the lab for free building and takes it down again. Activation shows the real view,
// creates a board, chooses the move tool, slides the board in and only then loads the bin.
// Deactivation runs the other way: the board closes, the boards are deleted and the bin is
// cleared. Both slides can outlast the objects involved, so each is followed by a check before
// work goes on.
CircuitExploration::~CircuitExploration() = default;

void CircuitExploration::Activate()
{
    PurgeAllMemory();
    PurgeAllSounds();
    ECursorManager::SetCurrentCursor(0);
    CircuitBuilder* builder = CircuitBuilder::GetInstance();
    if (!builder)
        return;
    builder->ShowReal();
    builder->SetViewToggleAllowed(1);
    CircuitBoard* board = builder->CreateBoard(0);
    ::SetEditMode(kEditModeMove);
    EnableMeters();
    // The slide runs ticks; the builder (and the board) may go meanwhile.
    const EWeakRef<EDirector> self(this);
    const EWeakRef<CircuitBoard> slid(board);
    board->Open(ScrollScreen::kWholeDistance, ScrollScreen::kDefaultStep);
    if (!self.Get() || !slid.Get())
        return;
    if (CircuitPartInventory* bin = builder->GetInventory())
        bin->LoadList(kFreeBuildInventory, 1);
    // Before the module has started this is skipped, and ModuleStarted enables the meters instead.
    if (IsModuleStarted())
        EnableMeters();
}

void CircuitExploration::ModuleStarted()
{
    ShowWorkPage(0);
    EnableMeters();
}

void CircuitExploration::EnableMeters()
{
    // A disabled panel ignores SelectFunction and ShowFirstFunctions, so the reset after a
    // clear-all depends on this. Without a panel nothing happens.
    if (CircuitMultiTester* meters = CircuitMultiTester::GetInstance())
        meters->SetEnabled(1);
}

void CircuitExploration::Refresh()
{
    ECursorManager::SetCurrentCursor(0);
    EDirector::Refresh();
}

void CircuitExploration::Deactivate(int16_t closing)
{
    ECursorManager::SetCurrentCursor(0);
    // On a nonzero closing only the cursor is reset; the boards and the bin are left alone.
    if (closing)
        return;
    CircuitBuilder* builder = CircuitBuilder::GetInstance();
    if (!builder)
        return;
    const EWeakRef<EDirector> self(this);
    if (CircuitBoard* board = builder->GetCurrentBoardOrNull())
        board->Close(ScrollScreen::kDefaultStep, ScrollScreen::kDefaultStep);
    // The builder is held as a plain pointer, so it is used again only if it is still the current
    // instance.
    if (!self.Get() || CircuitBuilder::GetInstance() != builder)
        return;
    builder->DeleteAllBoards();
    if (CircuitPartInventory* bin = builder->GetInventory())
        bin->Clear();
}

void CircuitExploration::Command(int16_t code, intptr_t parameter)
{
    if (code != kCmdClearAll) {
        EDirector::Command(code, parameter);
        return;
    }
    // With no builder or no board nothing is cleared, yet the command still ends here and does not
    // go up.
    CircuitBuilder* builder = CircuitBuilder::GetInstance();
    if (CircuitBoard* board = builder ? builder->GetCurrentBoardOrNull() : nullptr) {
        board->CallRefresh();
        // No word is left of the lab that was there.
        FollowTheLabsCards(*board);
    }
    // A cleared lab is the lab at its start: its meter panel too.
    if (CircuitMultiTester* meters = builder ? builder->GetMeterPanel() : nullptr)
        meters->ShowFirstFunctions();
}
