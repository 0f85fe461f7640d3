// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

#include <filesystem>
#include <string>
#include <utility>


#include "Engine/Core/AppPrefsBlock.h"
#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ErrorAlert.h"
#include "Engine/Core/CCoreException.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitExploration.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/FactBookButton.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Ruvuzivi/Workbench/LabsButton.h"
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"
#include "Ruvuzivi/Workbench/PrintButton.h"
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"
#include "Ruvuzivi/Workbench/SaveButton.h"
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"
#include "Ruvuzivi/Workbench/StopButton.h"
#include "Ruvuzivi/Workbench/TourButton.h"
#include "Visual/EDirectorRouting.h"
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
constexpr int16_t kLabPickerFont = 953;

struct SFont {
    int16_t id, size, spacing;
};
// The bins' counters, the help line, the meters' read-outs, the bubbles.
constexpr SFont kFonts[] = {{950, 12, 1}, {954, 12, 1}, {953, 9, 1}, {951, 12, 1}};

} // namespace

void ShowLabUnreadableAlert()
{
    ShowErrorAlert(rsc::kBadFile, kLabErrorWhatList, kAlertLabUnreadable, kLabErrorWhereList, kAlertOpeningALab, 0);
}

void ShowLabUnreadableAlert(const PartFileDamageWatch& watch)
{
    ShowLabRefusedAlert(rsc::kBadFile, kAlertLabUnreadable, kAlertOpeningALab, watch);
}

void ShowLabRefusedAlert(int16_t code, int16_t whatIndex, int16_t whereIndex, const PartFileDamageWatch& watch)
{
    const int32_t module = watch.DamagedModule();
    CCoreApp* app = GetCoreApp();
    if (module < 0 || !app) {
        ShowErrorAlert(code, kLabErrorWhatList, whatIndex, kLabErrorWhereList, whereIndex, 0);
        return;
    }
    // The lab is not at fault: it names a part the damaged module file
    // lacks, and the alert says which file that is, and where, as the
    // engine's alert of the damaged file does.
    const std::filesystem::path file(app->FoundModuleResFileName(module));
    const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    std::string text =
        ComposeErrorAlertText(code, kLabErrorWhatList, kAlertPartsFileDamaged, kLabErrorWhereList, whereIndex);
    for (const auto& [mark, value] :
         {std::pair<std::string, std::string>{"%1", file.filename().string()}, {"%2", folder}})
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    platform::ShowMessageBox(text, LoadAppString(kStrAppTitle, ""), platform::MessageButtons::Ok);
}

bool OpenLabOnBoard(CircuitBoard* board, const uint8_t* data, int32_t size, bool readyMade)
{
    if (!board || !board->Load(data, size, 1, 0, 1))
        return false;
    board->SetReadyMadeLab(readyMade);
    // Committed at once, so the next Undo comes back to the opened lab and
    // a second one to the board before it.
    board->CommitUndoPoint();
    // An opened lab starts as a cleared one does: the functions the child
    // picked for the last lab would read the new one in ways it never asked.
    if (CircuitMultiTester* meters = CircuitMultiTester::GetInstance())
        meters->ShowFirstFunctions();
    // Its help line too: what its own cards ask, or nothing, never the
    // words of the lab before it; a ready-made lab whose card says "Click!"
    // or "Turn!" opens with the hand that works its part.
    FollowTheLabsCards(*board);
    return true;
}

ElectricityModule::ElectricityModule(ModuleJumpTable* descriptor) : EObjectCORE(descriptor, nullptr, 0)
{
    // The lab's pointers are its own, also where a screen asks for the
    // plain cursor 0.
    ECursorManager::GetPlainPointers(&mOldArrow, &mOldBusy);
    ECursorManager::SetPlainPointers(kLabArrowCursor, kLabBusyCursor);
    mStopButton = std::make_unique<StopButton>();
    mQuickReferenceButton = std::make_unique<QuickReferenceButton>();
    mFactBookButton = std::make_unique<FactBookButton>();
    mTourButton = std::make_unique<TourButton>();
    mOpenButton = std::make_unique<OpenButton>();
    mSaveButton = std::make_unique<SaveButton>();
    mIdeasButton = std::make_unique<IdeasButton>();
    mPrintButton = std::make_unique<PrintButton>();
    mSnapshotButton = std::make_unique<SnapshotButton>();
    mLabsButton = std::make_unique<LabsButton>(this);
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
    // Off screen: the lab picker hands the chosen lab's name to it.
    mLabPickerText = std::make_unique<EGraphicText>(nullptr, CPoint16(-10000, -10000), 0, 100, 20, kLabPickerFont, 0x44,
                                                    0, CPoint16(0, 0), -1, -1);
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
    mSaveScreen.reset();
    mLabPicker.reset();
    if (mChosenLab)
        DisposeHandle(mChosenLab);
    mChosenLab = nullptr;
    mBuilder.reset();
    mLabPickerText.reset();
    mHelpDisplay.reset();
    mMouseOverHelp.reset();
    mLabsButton.reset();
    mSnapshotButton.reset();
    mPrintButton.reset();
    mIdeasButton.reset();
    mSaveButton.reset();
    mOpenButton.reset();
    mTourButton.reset();
    mFactBookButton.reset();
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

void ElectricityModule::Tick()
{
    if (mSaveScreen) {
        mSaveScreen->Idle();
        return;
    }
    EObjectCORE::Tick();
}

void ElectricityModule::LockPumpForScreen()
{
    EDirector* director = GetCurrentDirector();
    if (!director)
        return;
    director->LockPump();
    mLockedDirector = EWeakRef<EDirector>(director);
}

void ElectricityModule::SetOpenLabPicker(std::unique_ptr<COpenScrollLab> picker) { mLabPicker = std::move(picker); }

void ElectricityModule::SetOpenSaveSlotScreen(std::unique_ptr<SaveSlotScreen> screen)
{
    mSaveScreen = std::move(screen);
}

void ElectricityModule::UnlockScreenPump()
{
    Wait(0);
    if (EDirector* director = mLockedDirector.Get())
        director->UnlockPump();
    mLockedDirector = EWeakRef<EDirector>();
}

void ElectricityModule::CloseLabScrolls()
{
    // The picker's third button leads to the other labs: the child's own
    // from the ready-made ones, and back.
    const bool other = mLabPicker && mLabChosen == kPickerOtherLabs;
    const bool readyMade = mLabPicker && mLabPicker->GetKind() == LabContainer::EKind::kReadyMade;
    const LabContainer::EKind next = mLabPicker && mLabPicker->GetKind() == LabContainer::EKind::kUser
                                         ? LabContainer::EKind::kReadyMade
                                         : LabContainer::EKind::kUser;
    mLabPicker.reset();
    EnableAdultSectionKey(0);
    if (mLabChosen == 1 && mChosenLab) {
        // A damaged lab leaves the board as it was, and says so (naming the
        // module's file when a part of it is one that damaged file lacks).
        if (CircuitBoard* board = CurrentBoard()) {
            const PartFileDamageWatch damage;
            if (!OpenLabOnBoard(board, DerefHandle(mChosenLab), GetHandleSize(mChosenLab), readyMade))
                ShowLabUnreadableAlert(damage);
        }
    }
    if (mChosenLab)
        DisposeHandle(mChosenLab);
    mChosenLab = nullptr;
    mLabChosen = 0;
    UnlockScreenPump();
    if (other)
        OpenLabPicker(this, next);
}

void ElectricityModule::CloseSaveSlotScreen()
{
    mSaveScreen.reset();
    UnlockScreenPump();
}

int16_t ElectricityModule::Key(int16_t key, int16_t modifiers)
{
    if (mSaveScreen) {
        mSaveScreen->HandleKey(key, modifiers);
        if (mSaveScreen && mSaveScreen->IsDone())
            CloseSaveSlotScreen();
        return 1;
    }
    if (mLabPicker) {
        mLabPicker->HandleKey(key, modifiers);
        if (mLabPicker && mLabPicker->IsDone())
            CloseLabScrolls();
        return 1;
    }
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
    if (mSaveScreen || mLabPicker)
        return 0;
    EDirector* top = GetTopDirector();
    const int16_t taken = top ? top->MouseClick(point) : 0;
    CommitAndSolve(taken != 0);
    return 1;
}

int16_t ElectricityModule::SpriteClick(CCorAnim* animation, int16_t value)
{
    if (mSaveScreen) {
        mSaveScreen->OnEvent(animation, value);
        if (mSaveScreen && mSaveScreen->IsDone())
            CloseSaveSlotScreen();
        return 1;
    }
    if (mLabPicker) {
        mLabPicker->OnEvent(animation, value);
        if (mLabPicker && mLabPicker->IsDone())
            CloseLabScrolls();
        return 1;
    }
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
