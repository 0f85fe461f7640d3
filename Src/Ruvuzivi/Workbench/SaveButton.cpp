// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/SaveButton.h"

#include <memory>
#include <vector>

#include "Engine/Core/CUserPrefs.h"
#include "Foundation/DataWriter.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"

namespace {
// Puts the current board on the way to a lab slot when pressed. Execute finds the board through
// the module and its builder, takes a thumbnail and a byte record of it, and hands both to a new
// SaveSlotScreen kept by the module. The button then springs back. The file's one pointer, gSave,
// lets other code find the button while it exists.
constexpr CPoint16 kPlace{86, 340};
SaveButton* gSave = nullptr;
} // namespace

SaveButton::SaveButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kSaveButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpSave);
    if (GetPrefAllowSaving() == 0)
        SetEnabled(0);
    gSave = this;
}

SaveButton::~SaveButton()
{
    // Cleared just when it still points here: a newer button may already have put itself in gSave.
    if (gSave == this)
        gSave = nullptr;
}

SaveButton* SaveButton::GetInstance() { return gSave; }

void SaveButton::Execute(int16_t)
{
    // Watches whether this button outlives the calls below, since Release at the end would
    // otherwise touch a destroyed object.
    const EWeakRef<EAnimation> alive(this);
    ElectricityModule* lab = ElectricityModule::GetInstance();
    CircuitBuilder* builder = lab ? lab->GetBuilder() : nullptr;
    CircuitBoard* board = builder ? builder->GetCurrentBoardOrNull() : nullptr;
    if (lab && board && !lab->GetOpenSaveSlotScreen() && !lab->GetOpenLabPicker()) {
        lab->LockPumpForScreen();
        // The board as it is now: its picture and its record.
        const int16_t picture = MakeLabThumbnail(*board);
        std::unique_ptr<DataWriter> record;
        board->SaveState(record);
        std::vector<uint8_t> bytes;
        if (record)
            bytes.assign(record->Data(), record->Data() + record->Size());
        // The screen takes over the picture and deletes it on closing; with no record, the bytes
        // are empty.
        lab->SetOpenSaveSlotScreen(std::make_unique<SaveSlotScreen>(picture, std::move(bytes), nullptr));
        // A container that could not be opened has been reported: the
        // screen is done at once.
        if (lab->GetOpenSaveSlotScreen() && lab->GetOpenSaveSlotScreen()->IsDone())
            lab->CloseSaveSlotScreen();
    }
    if (alive.Get())
        Release(0);
}
