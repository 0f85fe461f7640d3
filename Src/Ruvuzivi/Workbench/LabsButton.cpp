#include "Ruvuzivi/Workbench/LabsButton.h"

#include <memory>

#include "Engine/Core/CoreCalls.h"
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
    module->SetOpenLabPicker(std::move(picker));
    if (done) {
        module->CloseLabScrolls();
        EnableAdultSectionKey(0);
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
