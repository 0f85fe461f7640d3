// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's Labs button: ready-made labs to open, shown as pictures with
// their names.
#include <cstdint>

#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Visual/EFilmStripButton.h"

class ElectricityModule;

inline constexpr int16_t kLabsButtonPicture = 8853;
inline constexpr int16_t kHelpLabs = 40;
// The lab picker as the Labs button makes it: 3 labs a row, names in font
// 951, pictures from 8700 in the lab's second file (the lab's own 700 to
// 706 are the meters').
inline constexpr int16_t kLabPickerPerRow = 3;
inline constexpr int16_t kLabPickerPictures = 8700;
inline constexpr int16_t kLabPickerNameFont = 951;
inline constexpr int16_t kLabPickerNameSize = 12;
inline constexpr uint8_t kLabPickerColours[5] = {33, 36, 54, 25, 54};

// Opens the lab picker on the ready-made labs or the child's own over the
// lab, with the lab's pump locked; a picker with nothing to show closes at
// once.
void OpenLabPicker(ElectricityModule* module, LabContainer::EKind kind);

class LabsButton : public EFilmStripUpDownButton {
public:
    explicit LabsButton(ElectricityModule* module);
    void Execute(int16_t modifiers) override;
    // Opens the lab picker over the lab.
    void OnClick();

private:
    ElectricityModule* mModule;
};
