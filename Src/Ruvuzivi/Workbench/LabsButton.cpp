// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/LabsButton.h"

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ErrorAlert.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/COpenScrollLab.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"

namespace {
constexpr CPoint16 kPlace{5, 316};
} // namespace

LabsButton::LabsButton(ElectricityModule* module)
    : EFilmStripUpDownButton(nullptr, kPlace, kLabsButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick),
      mModule(module)
{
    SetHelpIndex(kHelpLabs);
}

void OpenLabPicker(ElectricityModule* module, LabContainer::EKind kind)
{
    if (!module || module->GetOpenLabPicker())
        return;
    module->LockPumpForScreen();
    auto picker = std::make_unique<COpenScrollLab>(
        kLabPickerPerRow, kLabPickerPictures, kLabContainerNumber, kLabPickerColours, module->GetChosenLabAddress(),
        module->GetLabChosenAddress(), kLabPickerNameFont, kLabPickerNameSize, module->GetLabPickerText(), kind);
    const bool done = picker->IsDone();
    const int16_t error = picker->GetOpenError();
    module->SetOpenLabPicker(std::move(picker));
    // Missing or damaged ready-made labs are said so; the panel, empty,
    // still leads to the child's own when there are some.
    if (kind == LabContainer::EKind::kReadyMade && error != 0)
        ShowErrorAlert(error, kLabErrorWhatList, kAlertReadyMadeUnreadable, kLabErrorWhereList, kAlertOpeningALab, 0);
    if (!done)
        return;
    module->CloseLabScrolls();
    EnableAdultSectionKey(0);
    // The child's own container is there but cannot be read: say so, and
    // go back to the ready-made labs. Nothing of it was changed.
    const std::string mine = LabContainer::UserContainerPath();
    std::error_code ec;
    if (kind == LabContainer::EKind::kUser && error != 0 && !mine.empty() && std::filesystem::exists(mine, ec)) {
        ShowErrorAlert(error, kSlotErrorWhatList, 1, kSlotErrorWhereList, 1, 0);
        OpenLabPicker(module, LabContainer::EKind::kReadyMade);
    }
}

void LabsButton::OnClick() { OpenLabPicker(mModule, LabContainer::EKind::kReadyMade); }

void LabsButton::Execute(int16_t)
{
    const EWeakRef<EAnimation> alive(this);
    OnClick();
    if (alive.Get())
        Release(0);
}
