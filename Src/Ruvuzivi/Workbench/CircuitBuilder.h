// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The director of the lab screen: it builds the fixed furniture (the parts
// bin, the edit-mode palette, the view button), keeps the boards (the
// newest is the current one) and carries the lab-wide view settings that
// every board and the bin follow. It is also the lab the parts ask for
// the edit mode and the current board.
#include <string>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Visual/Base/EDirector.h"

class CircuitBoard;
class CircuitMultiTester;
class CircuitPartEditModeButtonGroup;
class ClearAllButton;
class UndoButton;
class CircuitPartInventory;
class ElectronBallToggleButton;
class ShowRealSchematicToggleButton;

// The pictures and geometry of the lab's boards.
inline constexpr int16_t kBoardRealPicture = 51;
inline constexpr int16_t kBoardSchematicPicture = 52;
inline constexpr CPoint16 kBoardCellSize{15, 15};
inline constexpr CPoint16 kBoardHoleInset{14, 16};
// Layers a board takes: background, wires, holes, parts, probes, floaters.
inline constexpr int16_t kBoardLayerSpan = 6;

class CircuitBuilder : public EDirector, public CircuitLabPort {
public:
    CircuitBuilder(EDirector* owner, CPoint16 origin, int16_t firstLayer, int16_t schematic);
    // The boards, then the palette, the view button and the bin.
    ~CircuitBuilder() override;

    // The lab's builder, or null outside the lab.
    static CircuitBuilder* GetInstance();

    CircuitBoard* CreateBoard(int16_t open);
    void DeleteAllBoards();
    // Null while the lab has no board (between two free-build sessions).
    CircuitBoard* GetCurrentBoardOrNull() const { return mBoards.empty() ? nullptr : mBoards.front().get(); }
    const std::vector<std::unique_ptr<CircuitBoard>>& GetBoards() const { return mBoards; }
    // Right of the bin: the bounds of a closed board's parts.
    CRect16 GetWorkAreaRect() const;
    void SetToolsEnabled(int16_t enabled);
    void SetViewToggleAllowed(int16_t allowed);
    bool IsViewToggleAllowed() const { return mViewToggleAllowed != 0; }
    void ShowSchematic();
    void ShowReal();
    bool IsSchematic() const { return mSchematic != 0; }
    // The electrons move along every board's wires: mode 0 the way they
    // flow, 1 the other way. A mode-0 request while they move changes
    // nothing.
    void ShowElectronBalls(int16_t mode);
    void HideElectronBalls();
    bool AreElectronBallsShown() const { return mElectronBallsHidden == 0; }
    int16_t GetElectronBallMode() const { return mElectronBallMode; }
    int16_t GetNextBoardLayer() const { return mNextBoardLayer; }
    bool AreToolsEnabled() const { return mToolsEnabled != 0; }

    // The current board's circuit on paper (or in a PDF when there is no
    // printer): drawn on white, without the board picture and its holes,
    // the palette or the selection frame. The screen never shows that
    // picture, and everything is as before afterwards.
    // What the lab's alert says after a print went into a file for want of
    // a printer (the file's path).
    static std::string PrintedToFileText(const std::string& file);
    void PrintBoard();

    // The board calls these around its slides.
    void BoardWillSlide(CircuitBoard* board);
    void BoardDidSlide(CircuitBoard* board);

    CircuitPartInventory* GetInventory() const { return mInventory.get(); }
    CircuitMultiTester* GetMeterPanel() const { return mMeters.get(); }
    CircuitPartEditModeButtonGroup* GetEditModeGroup() const { return mPalette.get(); }
    ShowRealSchematicToggleButton* GetViewButton() const { return mViewButton.get(); }
    ElectronBallToggleButton* GetElectronBallButton() const { return mBallButton.get(); }
    ClearAllButton* GetClearAllButton() const { return mClearAllButton.get(); }
    UndoButton* GetUndoButton() const { return mUndoButton.get(); }

    // The lab of the parts.
    int16_t GetEditMode() override;
    void SetEditMode(int16_t mode) override;
    CircuitBoardPort* GetCurrentBoard() override;

private:
    // The first open board behind the given one, or null.
    CircuitBoard* FirstLaterOpenBoard(CircuitBoard* board) const;

    int16_t mViewToggleAllowed = 1;
    int16_t mElectronBallsHidden = 1;
    int16_t mElectronBallMode = 0;
    int16_t mSchematic;
    int16_t mNextBoardLayer;
    int16_t mToolsEnabled = 1;
    CPoint16 mOrigin;
    std::unique_ptr<CircuitMultiTester> mMeters;
    std::unique_ptr<CircuitPartInventory> mInventory;
    std::unique_ptr<ClearAllButton> mClearAllButton;
    std::unique_ptr<ShowRealSchematicToggleButton> mViewButton;
    std::unique_ptr<ElectronBallToggleButton> mBallButton;
    std::unique_ptr<CircuitPartEditModeButtonGroup> mPalette;
    std::unique_ptr<UndoButton> mUndoButton;
    // Newest first.
    std::vector<std::unique_ptr<CircuitBoard>> mBoards;
    CircuitLabPort* mPreviousLab = nullptr;
};
