#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitExploration.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"
#include "Ruvuzivi/Workbench/StopButton.h"
#include "Visual/ECursorManager.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EHelpMessageDisplay.h"
#include "Visual/EVisualItem.h"
#include "Visual/OvMouseOverHelp.h"

namespace {

ElectricityModule* gLab = nullptr;

constexpr int16_t kHelpList = 925;
constexpr int16_t kBubbleFont = 951;
constexpr int16_t kBubblePicture = 901;
constexpr int16_t kBubbleLayer = 32000;
constexpr int16_t kHelpLineFont = 954;

struct SFont {
    int16_t id, size, spacing;
};
// The bins' counters, the help line, the meters' read-outs, the bubbles.
constexpr SFont kFonts[] = {{950, 12, 1}, {954, 12, 1}, {953, 9, 1}, {951, 12, 1}};

} // namespace

ElectricityModule::ElectricityModule(ModuleJumpTable* descriptor) : EObjectCORE(descriptor, nullptr, 0)
{
    // The lab's pointers are its own, also where a screen asks for the
    // plain cursor 0.
    ECursorManager::GetPlainPointers(&mOldArrow, &mOldBusy);
    ECursorManager::SetPlainPointers(kLabArrowCursor, kLabBusyCursor);
    mStopButton = std::make_unique<StopButton>();
    mQuickReferenceButton = std::make_unique<QuickReferenceButton>();
    mFactBookButton = std::make_unique<FactBookButton>();
    mIdeasButton = std::make_unique<IdeasButton>();
    for (const SFont& f : kFonts)
        RegisterFont(f.id, f.size, f.spacing);
    auto* line = new EGraphicText(nullptr, CPoint16(12, 9), 0, 140, 33, kHelpLineFont, 0x44, 0, CPoint16(0, 0), -1, -1);
    line->SetTextColour(15, 1);
    mHelpDisplay = std::make_unique<EHelpMessageDisplay>(nullptr, line);
    LoadCurrentUserPrefs();
    int16_t size = 0;
    const AppPrefsBlock* prefs = GetAppPrefsBlock(&size);
    if (prefs && prefs->mouseOverHelp != 0)
        mMouseOverHelp = std::make_unique<OvMouseOverHelp>(kHelpList, kBubbleFont, kBubblePicture, kBubbleLayer);
    mBuilder = std::make_unique<CircuitBuilder>(nullptr, kWorkAreaOrigin, kFirstBoardLayer, 0);
    gLab = this;
    QueueDirector(new CircuitExploration(nullptr));
    RunDeferredAction();
    ShowWorkPage(0);
}

ElectricityModule::~ElectricityModule()
{
    if (gLab == this)
        gLab = nullptr;
    // The directors go first: free building lets go of the board while
    // the builder still stands.
    PopAllDirectors(1);
    DeletePendingDirectors();
    mBuilder.reset();
    mHelpDisplay.reset();
    mMouseOverHelp.reset();
    mFactBookButton.reset();
    mIdeasButton.reset();
    mQuickReferenceButton.reset();
    mStopButton.reset();
    ECursorManager::SetPlainPointers(mOldArrow, mOldBusy);
}

ElectricityModule* ElectricityModule::GetInstance() { return gLab; }

CircuitBoard* ElectricityModule::CurrentBoard() const
{
    return mBuilder ? mBuilder->GetCurrentBoardOrNull() : nullptr;
}

void ElectricityModule::CommitAndSolve(bool commit)
{
    CircuitBoard* board = CurrentBoard();
    if (!board)
        return;
    if (commit)
        board->CommitUndoPoint();
    board->SolveNow();
}

int16_t ElectricityModule::Key(int16_t key, int16_t modifiers)
{
    if (EDirector* top = GetTopDirector())
        if (top->Key(key, modifiers))
            return 1;
    CircuitBoard* board = CurrentBoard();
    if (!board || !board->OnKey(key, modifiers))
        return 0;
    CommitAndSolve(true);
    return 1;
}

int16_t ElectricityModule::MouseClick(CPoint16 point)
{
    EDirector* top = GetTopDirector();
    const int16_t taken = top ? top->MouseClick(point) : 0;
    CommitAndSolve(taken != 0);
    return 1;
}

int16_t ElectricityModule::SpriteClick(CCorAnim* animation, int16_t value)
{
    (void)value;
    EDirector* top = GetTopDirector();
    EVisualItem* item = GetAnimItem(animation);
    const int16_t taken =
        top && item ? top->DeliverClick(ECursorManager::CurrentClickPoint(), item, GetModifierState()) : int16_t{0};
    CommitAndSolve(taken != 0);
    return 1;
}

void ElectricityModule::QueryExit()
{
    if (mStopButton)
        mStopButton->Release(1);
}

void CreateElectricityModule()
{
    // The engine deletes it through the descriptor's exit entry.
    new ElectricityModule(GetCoreApp()->GetModuleDescriptor());
    // Paired with the start entry's: the lab takes clicks once it started.
    EndWatchCursor();
}
