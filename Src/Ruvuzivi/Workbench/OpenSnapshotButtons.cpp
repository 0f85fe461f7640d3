// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/OpenSnapshotButtons.h"

#include <memory>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/ErrorAlert.h"
#include "Engine/Core/HandleTable.h"
#include "Engine/Display/SpriteCalls.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CImportExport.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/SnapshotWriters.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EObjectCORE.h"

namespace {
// Runs a file chooser for two lab buttons and acts on its result: one loads a chosen lab file onto
// the current board, the other draws the board to a sprite and writes it as a BMP or PCX file.
// Both take a pump lock, create the chooser and return; the work happens in OnChosen, called by
// the chooser or directly when it ends at once with an error. OnChosen then drops the lock, raises
// the button and hands the chooser over for later deletion. A second start is ignored while a
// chooser is running.
constexpr CPoint16 kOpenPlace{86, 316};
constexpr CPoint16 kSnapshotPlace{86, 364};
OpenButton* gOpen = nullptr;

// The alert lists: what failed (984) and where it happened (985).
constexpr int16_t kWhatList = 984;
constexpr int16_t kWhereList = 985;
constexpr int16_t kWhatOpen = 3;
constexpr int16_t kWhereOpen = 4;
constexpr int16_t kWhatSnapshot = 4;
constexpr int16_t kWhereSnapshot = 6;
constexpr int16_t kWhatPhotosNotKept = 11;
constexpr int16_t kBadLabFile = -20;

// Looked up when the choice is over rather than kept from the start; null when the module, the
// builder or the board is absent.
CircuitBoard* LabBoard()
{
    ElectricityModule* module = ElectricityModule::GetInstance();
    CircuitBuilder* builder = module ? module->GetBuilder() : nullptr;
    return builder ? builder->GetCurrentBoardOrNull() : nullptr;
}

// The chooser calls its continuation from inside itself: it goes after
// the current event, not under its own feet.
void DisposeLater(const ETrackable* owner, std::unique_ptr<CImportExportWithExt> chooser)
{
    if (!chooser)
        return;
    // With no current module to outlive the event, the chooser is deleted on return from here.
    if (!GetCurrentModule())
        return;
    // Held by the entry: an entry dropped unrun (the module going first)
    // still deletes it.
    std::shared_ptr<CImportExportWithExt> held(chooser.release());
    DeferDisposal(owner, [held]() mutable { held.reset(); });
}
} // namespace

OpenButton::OpenButton()
    : EFilmStripUpDownButton(nullptr, kOpenPlace, kOpenButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpOpen);
    gOpen = this;
}

OpenButton::~OpenButton()
{
    // A newer button may have taken the pointer over, and the older one must not clear it.
    if (gOpen == this)
        gOpen = nullptr;
}

OpenButton* OpenButton::GetInstance() { return gOpen; }

void OpenButton::OpenLab()
{
    if (mChooser && mChooser->IsRunning())
        return;
    // 1. The lab under the chooser rests until the choice is over.
    mPumpLock = std::make_unique<EPumpLock>(GetCurrentDirector());
    // Any old chooser goes before the new one is built; the assignment alone would build first and
    // delete after.
    mChooser.reset();
    mChooser = std::make_unique<CImportExportWithExt>(
        kLabFilesContainer, kLabFileTypes, nullptr, CImportExport::kOpen, 1,
        [this](CImportExportWithExt& chooser) { OnChosen(chooser); });
    // No folder to start in: it ends at once, and says so.
    if (!mChooser->IsRunning() && mChooser->GetErrorCode() != 0)
        OnChosen(*mChooser);
}

int16_t OpenButton::OnChosen(CImportExportWithExt& chooser)
{
    int16_t loaded = 0;
    if (chooser.GetErrorCode() != 0) {
        ShowErrorAlert(chooser.GetErrorCode(), kWhatList, kWhatOpen, kWhereList, kWhereOpen, 0);
    } else if (chooser.GetChosenType() != -1) {
        // A handle that came back is disposed of below whatever became of the load, so the board
        // must not be left relying on it.
        Handle data = nullptr;
        const int16_t read = chooser.GetBoardData(&data);
        if (!data) {
            ShowErrorAlert(read, kWhatList, kWhatOpen, kWhereList, kWhereOpen, 0);
        } else if (CircuitBoard* board = LabBoard()) {
            // A refused lab leaves the board as it was and says so.
            const PartFileDamageWatch damage;
            if (OpenLabOnBoard(board, DerefHandle(data), GetHandleSize(data), false)) {
                loaded = 1;
            } else {
                ShowLabRefusedAlert(kBadLabFile, kWhatOpen, kWhereOpen, damage);
            }
        }
        if (data)
            DisposeHandle(data);
    }
    // 4.
    mPumpLock.reset();
    SetUp(0);
    // Comes last because mChooser is empty from here on, which lets the next OpenLab start a new
    // chooser. The answer is already in a local, so nothing more is read from the old one.
    DisposeLater(this, std::move(mChooser));
    return loaded;
}

void OpenButton::Execute(int16_t)
{
    // Up again when the chooser ends.
    OpenLab();
}

SnapshotButton::SnapshotButton()
    : EFilmStripUpDownButton(nullptr, kSnapshotPlace, kSnapshotButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpSnapshot);
}

SnapshotButton::~SnapshotButton() = default;

void SnapshotButton::SaveSnapshot()
{
    if (mChooser && mChooser->IsRunning())
        return;
    mPumpLock = std::make_unique<EPumpLock>(GetCurrentDirector());
    mChooser.reset();
    mChooser = std::make_unique<CImportExportWithExt>(
        kLabFilesContainer, kPictureFileTypes, nullptr, CImportExport::kSave, 1,
        [this](CImportExportWithExt& chooser) { OnChosen(chooser); });
    // No folder where a photo can be written: it ends at once, and says so.
    if (!mChooser->IsRunning() && mChooser->GetErrorCode() != 0)
        OnChosen(*mChooser);
}

int16_t SnapshotButton::OnChosen(CImportExportWithExt& chooser)
{
    int16_t result = 0;
    if (chooser.GetErrorCode() == 0 && chooser.GetChosenType() != -1) {
        CircuitBoard* board = LabBoard();
        const int16_t sprite = board ? board->RenderToBitmap(1) : int16_t{-1};
        // The chooser lets go of its file first, as the writers are given only the path and not
        // the open file.
        chooser.CloseFile();
        if (sprite < 0) {
            // No board or no picture counts as error 1, so neither writer runs and the alert below
            // is shown.
            result = 1;
        } else if (chooser.GetChosenType() == 1) {
            result = WriteBMPFile(sprite, chooser.GetPathName());
        } else if (chooser.GetChosenType() == 2) {
            result = WritePCXFile(sprite, chooser.GetPathName());
        }
        if (result != 0)
            ShowErrorAlert(result, kWhatList, kWhatSnapshot, kWhereList, kWhereSnapshot, 0);
        if (sprite >= 0)
            DeleteSprite(sprite);
    } else if (chooser.GetErrorCode() != 0) {
        result = chooser.GetErrorCode();
        // A place that cannot be written to gets a message of its own; other chooser errors share
        // the general snapshot one.
        ShowErrorAlert(result, kWhatList, result == rsc::kNotWritable ? kWhatPhotosNotKept : kWhatSnapshot, kWhereList,
                       kWhereSnapshot, 0);
    }
    mPumpLock.reset();
    SetUp(0);
    DisposeLater(this, std::move(mChooser));
    return result;
}

void SnapshotButton::Execute(int16_t) { SaveSnapshot(); }
