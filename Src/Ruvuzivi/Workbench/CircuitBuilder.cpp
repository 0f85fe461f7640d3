// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitBuilder.h"

#include <algorithm>

#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/Printing.h"
#include "Engine/Display/SpriteCalls.h"
#include "Foundation/EWeakRef.h"
#include "Platform/MessageBox.h"

#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CurrentGauge.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/ElectronBallToggleButton.h"
#include "Ruvuzivi/Workbench/ShowRealSchematicToggleButton.h"
#include "Visual/EVisualItem.h"

namespace {
// Keeps the lab's boards in a list with the newest in front and passes lab-wide settings on to
// them, the parts bin and the buttons. The settings are also kept as flags, so that a board made
// later starts in the same view. A board calls BoardWillSlide before and BoardDidSlide after it
// moves, and these two decide which board behind it is visible and whether the tools can be used.
// While the builder lives it serves as the lab port and, through this pointer, as the source of
// the ball direction.
CircuitBuilder* gBuilder = nullptr;

// The engine spot the board is printed through.
constexpr int16_t kPrintSpot = 1;
// Composes the work page without putting it on the screen.
constexpr int16_t kComposeOnly = 5;
// The lab's own backdrop.
constexpr int16_t kLabBackdrop = 0;

// The ammeters' needles lean the way the balls run.
int16_t BuilderBallMode() { return gBuilder ? gBuilder->GetElectronBallMode() : int16_t{0}; }
} // namespace

CircuitBuilder::CircuitBuilder(EDirector* owner, CPoint16 origin, int16_t firstLayer, int16_t schematic)
    : EDirector(owner), mSchematic(schematic ? 1 : 0), mNextBoardLayer(firstLayer), mOrigin(origin)
{
    mMeters = std::make_unique<CircuitMultiTester>(this);
    mInventory = std::make_unique<CircuitPartInventory>(this, mSchematic);
    mClearAllButton = std::make_unique<ClearAllButton>(this);
    mViewButton = std::make_unique<ShowRealSchematicToggleButton>(this, mSchematic);
    mBallButton = std::make_unique<ElectronBallToggleButton>(this);
    mPalette = std::make_unique<CircuitPartEditModeButtonGroup>(this);
    mUndoButton = std::make_unique<UndoButton>(this);
    // No board exists yet, so the tools start switched off until BoardDidSlide turns them on. The
    // call has to follow the creation of the tools, because a null one is skipped.
    SetToolsEnabled(0);
    gBuilder = this;
    SetBallModeSource(&BuilderBallMode);
    mPreviousLab = GetCircuitLabPort();
    SetCircuitLabPort(this);
}

CircuitBuilder::~CircuitBuilder()
{
    // The boards go first, while the bin, the palette and the buttons still exist; the tools then
    // go in the reverse order of their creation. GetInstance keeps answering until all of them are
    // gone.
    DeleteAllBoards();
    mUndoButton.reset();
    mPalette.reset();
    mBallButton.reset();
    mViewButton.reset();
    mClearAllButton.reset();
    mInventory.reset();
    mMeters.reset();
    if (GetCircuitLabPort() == this)
        SetCircuitLabPort(mPreviousLab);
    if (gBuilder == this) {
        gBuilder = nullptr;
        SetBallModeSource(nullptr);
    }
}

CircuitBuilder* CircuitBuilder::GetInstance() { return gBuilder; }

// The new board becomes current as soon as it is inserted at the front, so the previous one is
// looked up beforehand. With a first layer of 20 the first board gets 20 and the second 26. The
// builder keeps ownership of the returned board.
CircuitBoard* CircuitBuilder::CreateBoard(int16_t open)
{
    CircuitBoard* previous = GetCurrentBoardOrNull();
    mBoards.insert(mBoards.begin(),
                   std::make_unique<CircuitBoard>(this, open, mOrigin, kBoardRealPicture, kBoardSchematicPicture,
                                                  mNextBoardLayer, kBoardCellSize, kBoardHoleInset, mSchematic,
                                                  static_cast<int16_t>(!mElectronBallsHidden)));
    mNextBoardLayer = static_cast<int16_t>(mNextBoardLayer + kBoardLayerSpan);
    CircuitBoard* board = mBoards.front().get();
    ConnectCardRules(*board);
    // The previous board is hidden unless it is open and the new one starts closed. It then stays
    // in view until the new board has slid open and BoardDidSlide hides it.
    if (previous && !(!open && previous->IsOpen()))
        previous->HideBoard();
    return board;
}

void CircuitBuilder::DeleteAllBoards()
{
    // Counted before the loop empties the list: after three boards that began at layer 20 the next
    // layer is 38, and 38 - 6 * 3 gives 20 again.
    const auto count = static_cast<int16_t>(mBoards.size());
    // The newest goes first; each board's parts go back to the bin.
    while (!mBoards.empty()) {
        // The board leaves the list before it is destroyed, so a request for the current board
        // during its destruction gets the next one or null, not the one being torn down.
        std::unique_ptr<CircuitBoard> board = std::move(mBoards.front());
        mBoards.erase(mBoards.begin());
        board.reset();
    }
    mNextBoardLayer = static_cast<int16_t>(mNextBoardLayer - kBoardLayerSpan * count);
}

CRect16 CircuitBuilder::GetWorkAreaRect() const { return CRect16(int{mOrigin.x}, 0, 640, 480); }

void CircuitBuilder::SetToolsEnabled(int16_t enabled)
{
    mToolsEnabled = enabled ? 1 : 0;
    if (enabled) {
        if (mClearAllButton)
            mClearAllButton->EnableButton();
        if (mViewToggleAllowed && mViewButton)
            mViewButton->EnableButton();
        if (mBallButton)
            mBallButton->EnableButton();
        if (mUndoButton)
            mUndoButton->EnableButton();
        if (mPalette)
            mPalette->ShowPalette();
    } else {
        if (mPalette)
            mPalette->HidePalette();
        if (mBallButton)
            mBallButton->DisableButton();
        if (mUndoButton)
            mUndoButton->DisableButton();
        if (mViewButton)
            mViewButton->DisableButton();
        if (mClearAllButton)
            mClearAllButton->DisableButton();
    }
}

void CircuitBuilder::PrintBoard()
{
    CircuitBoard* current = GetCurrentBoardOrNull();
    if (!current)
        return;
    // What was hidden before stays hidden afterwards: a palette put away
    // while the board slides, a board not on the screen.
    const bool paletteShown = mPalette && mPalette->GetPalette().IsVisible();
    const bool boardShown = current->IsShown();
    const CRect16 frame = current->GetFrameRect();
    if (paletteShown)
        mPalette->HidePalette();
    current->HideSelectionFrame();
    current->EndLiveBackground();
    WhiteOutBackground();
    ShowWorkPage(kComposeOnly);
    // The print may wait on the printer's messages; the board is asked for
    // again afterwards.
    const EWeakRef<CircuitBoard> board(current);
    // Without a printer the page goes into a file: the lab says where, once
    // the printing box is gone and the lab is back on the screen.
    SetPrintSavedFileAnnouncedByCaller(true);
    PrintScreenRect(kPrintSpot, frame);
    const std::string saved = TakeSavedPrintFile();
    SetPrintSavedFileAnnouncedByCaller(false);
    if (CircuitBoard* still = board.Get()) {
        if (boardShown)
            still->BeginLiveBackground();
        still->ShowSelectionFrame();
    }
    if (paletteShown && mPalette)
        mPalette->ShowPalette();
    SetBackgroundSprite(kLabBackdrop);
    if (!saved.empty()) {
        // The page was last composed in white for the printer, so the lab is shown again before
        // the box opens over it.
        ShowWorkPage(0);
        platform::ShowMessageBox(PrintedToFileText(saved), LoadAppString(kStrAppTitle, ""),
                                 platform::MessageButtons::Ok, platform::MessageIcon::Information);
    }
}

std::string CircuitBuilder::PrintedToFileText(const std::string& file)
{
    // Keeps what follows the last slash: "/home/lab.pdf" gives "lab.pdf", and a name without a
    // slash is used whole.
    const size_t slash = file.find_last_of('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    return "There is no printer here, so the picture of your lab was saved as the PDF file \"" + name +
           "\" in My folder, the folder where Open and Photo start.\n\n"
           "It can be printed from a computer that has a printer.";
}

void CircuitBuilder::SetViewToggleAllowed(int16_t allowed)
{
    allowed = allowed ? 1 : 0;
    if (allowed == mViewToggleAllowed)
        return;
    // With no open board on the screen just the flag changes, and SetToolsEnabled consults it when
    // it next turns the tools on.
    const bool someBoardOpen = std::any_of(mBoards.begin(), mBoards.end(),
                                           [](const auto& b) { return b->IsOpen() && b->IsShown(); });
    if (someBoardOpen && mViewButton) {
        if (allowed)
            mViewButton->EnableButton();
        else
            mViewButton->DisableButton();
    }
    mViewToggleAllowed = allowed;
}

void CircuitBuilder::ShowSchematic()
{
    if (mSchematic)
        return;
    mViewButton->SetStateRow(1, 0);
    for (const auto& board : mBoards)
        board->ShowSchematic();
    mInventory->ShowSchematic();
    mViewButton->SetHelpIndex(kHelpShowReal);
    mSchematic = 1;
}

void CircuitBuilder::ShowReal()
{
    if (!mSchematic)
        return;
    mViewButton->SetStateRow(0, 0);
    for (const auto& board : mBoards)
        board->ShowReal();
    mInventory->ShowReal();
    mViewButton->SetHelpIndex(kHelpShowSchematic);
    mSchematic = 0;
}

void CircuitBuilder::ShowElectronBalls(int16_t mode)
{
    // With mode 1 running, a request for 0 ends here and 1 stays. Getting back to 0 takes
    // HideElectronBalls first, which clears the mode.
    if (!mElectronBallsHidden && (mode == 0 || mode == mElectronBallMode))
        return;
    if (mBallButton) {
        mBallButton->SetPictureForState(0);
        mBallButton->SetHelpIndex(kHelpHideBalls);
    }
    for (const auto& board : mBoards)
        board->GetWireLayout()->ShowBalls(mode);
    mElectronBallsHidden = 0;
    mElectronBallMode = mode;
}

void CircuitBuilder::HideElectronBalls()
{
    if (mElectronBallsHidden)
        return;
    if (mBallButton) {
        mBallButton->SetPictureForState(1);
        mBallButton->SetHelpIndex(kHelpShowBalls);
    }
    for (const auto& board : mBoards)
        board->GetWireLayout()->HideBalls();
    mElectronBallsHidden = 1;
    mElectronBallMode = 0;
}

// A later entry in the list is an older board. The flag is set after the test, so the given board
// itself is not returned. With C, B, A in the list, C given, B closed and A open, the answer is A;
// a board not in the list gives null.
CircuitBoard* CircuitBuilder::FirstLaterOpenBoard(CircuitBoard* board) const
{
    bool behind = false;
    for (const auto& b : mBoards) {
        if (behind && b->IsOpen())
            return b.get();
        if (b.get() == board)
            behind = true;
    }
    return nullptr;
}

// IsOpen still tells the state before the move. An open board about to close uncovers the next
// open one, which must be visible by then; with none behind, the tools go off. A closed, hidden
// board with no open one behind it is shown so that its slide can be seen.
void CircuitBuilder::BoardWillSlide(CircuitBoard* board)
{
    if (board->IsOpen()) {
        if (!board->IsShown())
            return;
        if (CircuitBoard* later = FirstLaterOpenBoard(board))
            later->ShowBoard();
        else
            SetToolsEnabled(0);
    } else if (!board->IsShown() && !FirstLaterOpenBoard(board)) {
        board->ShowBoard();
    }
}

// IsOpen now tells the state after the move. A closed board is hidden unless it is the current
// one. An opened board covers the next open one, which is hidden; with none behind, the tools come
// on again.
void CircuitBuilder::BoardDidSlide(CircuitBoard* board)
{
    if (!board->IsOpen()) {
        if (board->IsShown() && board != GetCurrentBoardOrNull())
            board->HideBoard();
        return;
    }
    if (!board->IsShown())
        return;
    if (CircuitBoard* later = FirstLaterOpenBoard(board))
        later->HideBoard();
    else
        SetToolsEnabled(1);
}

int16_t CircuitBuilder::GetEditMode() { return mPalette ? mPalette->GetEditMode() : kEditModeMove; }

void CircuitBuilder::SetEditMode(int16_t mode)
{
    // A mode outside this range is ignored, and the palette keeps the one it has.
    if (mPalette && mode >= kEditModeMove && mode <= kEditModeDelete)
        mPalette->SetEditMode(mode);
}

CircuitBoardPort* CircuitBuilder::GetCurrentBoard() { return GetCurrentBoardOrNull(); }
