// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The electricity lab's module object: the single place where every key,
// click and tick of the lab enters. It owns the Stop button, the help
// line and the help bubbles, and the circuit builder, and starts free
// building. After every key or click the lab handles, the current board
// takes an undo point and solves at once, so every change shows in the
// simulation without waiting for the analyzer's next run.
#include <cstdint>
#include <memory>

#include "Engine/Core/HandleTable.h"
#include "Foundation/EWeakRef.h"
#include "Visual/Base/EDirector.h"

#include "Visual/EObjectCORE.h"

class COpenScrollLab;
class CircuitBoard;
class CircuitBuilder;
class EGraphicText;
class EHelpMessageDisplay;
class FactBookButton;
class IdeasButton;
class LabsButton;
class OpenButton;
class OvMouseOverHelp;
class PartFileDamageWatch;
class PrintButton;
class QuickReferenceButton;
class SaveButton;
class SaveSlotScreen;
class SnapshotButton;
class StopButton;
class TourButton;

// The lab's plain and busy pointers.
inline constexpr int16_t kLabArrowCursor = 200;
inline constexpr int16_t kLabBusyCursor = 201;
// Where the lab's work area starts, and the first board layer.
inline constexpr CPoint16 kWorkAreaOrigin{168, 3};
inline constexpr int16_t kFirstBoardLayer = 100;

// The lab alert (lists 984 and 985) for a lab that could not be opened:
// "The lab could not be read" or "The ready-made labs could not be read",
// at "Opening a lab".
inline constexpr int16_t kAlertLabUnreadable = 9;
inline constexpr int16_t kAlertReadyMadeUnreadable = 10;
inline constexpr int16_t kAlertOpeningALab = 1;
// "Some of its parts are missing from the file %1 in the folder %2, which
// is damaged...": a lab refused because a part of it is one the damaged
// module file lacks.
inline constexpr int16_t kAlertPartsFileDamaged = 12;
// A board record the board refused, with the code the Open button gives;
// when a part's resources were found damaged while it was read (the
// watch), the alert names the damaged module file in place of blaming
// the lab.
void ShowLabUnreadableAlert();
void ShowLabUnreadableAlert(const PartFileDamageWatch& watch);
// The same with the what and where of lists 984 and 985.
void ShowLabRefusedAlert(int16_t code, int16_t whatIndex, int16_t whereIndex, const PartFileDamageWatch& watch);

// A lab the child opens (Labs, My labs, Open) onto the board: the board
// takes the record, is marked as holding one of our ready-made labs or
// the child's own, and commits it as an undo point of its own, and the
// meter panel goes back to how the lab starts, each channel on its first
// function; the help line says what the lab's own cards ask, or nothing,
// and a ready-made lab's card that asks for the hand picks it
// (FollowTheLabsCards). False, with the board, the meters, the help line
// and the mode as they were, when the board refuses the record.
bool OpenLabOnBoard(CircuitBoard* board, const uint8_t* data, int32_t size, bool readyMade);

class ElectricityModule : public EObjectCORE {
public:
    explicit ElectricityModule(ModuleJumpTable* descriptor);
    // The builder (boards, bin, palette) first, then the help, then the Stop
    // button.
    ~ElectricityModule() override;

    // While the save screen is open it runs instead of the directors.
    void Tick() override;
    // The open save screen or lab picker takes every key. Otherwise the
    // top director's key; one it does not take goes to the board, and a
    // key the board takes is committed and solved.
    int16_t Key(int16_t key, int16_t modifiers) override;
    // Every click is followed by a solution; a handled one commits first.
    // Refused while the save screen or the lab picker is open.
    int16_t MouseClick(CPoint16 point) override;
    int16_t SpriteClick(CCorAnim* animation, int16_t value) override;
    // The Stop button comes back up.
    void QueryExit() override;

    static ElectricityModule* GetInstance();
    CircuitBuilder* GetBuilder() const { return mBuilder.get(); }
    StopButton* GetStopButton() const { return mStopButton.get(); }
    FactBookButton* GetFactBookButton() const { return mFactBookButton.get(); }
    IdeasButton* GetIdeasButton() const { return mIdeasButton.get(); }
    QuickReferenceButton* GetQuickReferenceButton() const { return mQuickReferenceButton.get(); }
    TourButton* GetTourButton() const { return mTourButton.get(); }
    OpenButton* GetOpenButton() const { return mOpenButton.get(); }
    SaveButton* GetSaveButton() const { return mSaveButton.get(); }
    PrintButton* GetPrintButton() const { return mPrintButton.get(); }
    SnapshotButton* GetSnapshotButton() const { return mSnapshotButton.get(); }
    LabsButton* GetLabsButton() const { return mLabsButton.get(); }
    EGraphicText* GetLabPickerText() const { return mLabPickerText.get(); }

    // The lab picker and the save screen the Labs and Save buttons open;
    // the module routes input to them until they are done.
    void SetOpenLabPicker(std::unique_ptr<COpenScrollLab> picker);
    COpenScrollLab* GetOpenLabPicker() const { return mLabPicker.get(); }
    void SetOpenSaveSlotScreen(std::unique_ptr<SaveSlotScreen> screen);
    SaveSlotScreen* GetOpenSaveSlotScreen() const { return mSaveScreen.get(); }
    // Where the lab picker hands back the chosen lab's board data and
    // says whether one was chosen.
    Handle* GetChosenLabAddress() { return &mChosenLab; }
    int16_t* GetLabChosenAddress() { return &mLabChosen; }
    // The Labs and Save buttons lock the current director's pump while
    // their screen is open; closing the screen unlocks that director.
    void LockPumpForScreen();
    // The picker goes; a chosen lab is loaded onto the board.
    void CloseLabScrolls();
    // The save screen goes.
    void CloseSaveSlotScreen();
    OvMouseOverHelp* GetMouseOverHelp() const { return mMouseOverHelp.get(); }
    EHelpMessageDisplay* GetHelpDisplay() const { return mHelpDisplay.get(); }

private:
    // Null while the lab has no board.
    CircuitBoard* CurrentBoard() const;
    void CommitAndSolve(bool commit);
    // After a screen closed: one engine pass, then the locked pump runs.
    void UnlockScreenPump();

    int16_t mOldArrow = 0;
    int16_t mOldBusy = 0;
    std::unique_ptr<StopButton> mStopButton;
    std::unique_ptr<QuickReferenceButton> mQuickReferenceButton;
    std::unique_ptr<FactBookButton> mFactBookButton;
    std::unique_ptr<TourButton> mTourButton;
    std::unique_ptr<OpenButton> mOpenButton;
    std::unique_ptr<SaveButton> mSaveButton;
    std::unique_ptr<IdeasButton> mIdeasButton;
    std::unique_ptr<PrintButton> mPrintButton;
    std::unique_ptr<SnapshotButton> mSnapshotButton;
    std::unique_ptr<LabsButton> mLabsButton;
    std::unique_ptr<OvMouseOverHelp> mMouseOverHelp;
    std::unique_ptr<EHelpMessageDisplay> mHelpDisplay;
    std::unique_ptr<EGraphicText> mLabPickerText;
    std::unique_ptr<CircuitBuilder> mBuilder;
    std::unique_ptr<COpenScrollLab> mLabPicker;
    std::unique_ptr<SaveSlotScreen> mSaveScreen;
    EWeakRef<EDirector> mLockedDirector;
    Handle mChosenLab = nullptr;
    int16_t mLabChosen = 0;
};

// Entry 0 of the lab's module descriptor: the lab's module object on the
// current module's descriptor.
void CreateElectricityModule();
