// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Open and Snapshot buttons: a lab file from anywhere onto the
// board, and a picture of the board into a file. Each runs the file
// chooser; the button stays down while the chooser is up, and the command
// finishes when the chooser ends.
#include <cstdint>
#include <memory>

#include "Visual/Base/EDirector.h"
#include "Visual/EFilmStripButton.h"

class CImportExportWithExt;

inline constexpr int16_t kOpenButtonPicture = 21;
inline constexpr int16_t kSnapshotButtonPicture = 8854;
inline constexpr int16_t kHelpOpen = 7;
inline constexpr int16_t kHelpSnapshot = 39;

// The chooser ids: the user's container and the file-type lists.
inline constexpr int16_t kLabFilesContainer = 2000;
inline constexpr int16_t kLabFileTypes = 923;
inline constexpr int16_t kPictureFileTypes = 981;

class OpenButton : public EFilmStripUpDownButton {
public:
    OpenButton();
    ~OpenButton() override;
    // The button while it exists (the tour points at it).
    static OpenButton* GetInstance();
    void Execute(int16_t modifiers) override;
    // Starts the chooser; the lab is loaded when it ends (OnChosen).
    void OpenLab();
    // The end of the choice: 1 when a lab was loaded.
    int16_t OnChosen(CImportExportWithExt& chooser);
    CImportExportWithExt* GetChooser() const { return mChooser.get(); }

private:
    std::unique_ptr<CImportExportWithExt> mChooser;
    std::unique_ptr<EPumpLock> mPumpLock;
};

class SnapshotButton : public EFilmStripUpDownButton {
public:
    SnapshotButton();
    ~SnapshotButton() override;
    void Execute(int16_t modifiers) override;
    void SaveSnapshot();
    // The end of the choice: the picture is written (0 done or nothing
    // chosen, else the writer's error).
    int16_t OnChosen(CImportExportWithExt& chooser);
    CImportExportWithExt* GetChooser() const { return mChooser.get(); }

private:
    std::unique_ptr<CImportExportWithExt> mChooser;
    std::unique_ptr<EPumpLock> mPumpLock;
};
