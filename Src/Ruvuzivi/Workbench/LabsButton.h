#pragma once
// The lab's Labs button: ready-made labs to open, shown as pictures with
// their names.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

class ElectricityModule;

inline constexpr int16_t kLabsButtonPicture = 8853;
inline constexpr int16_t kHelpLabs = 40;

class LabsButton : public EFilmStripUpDownButton {
public:
    explicit LabsButton(ElectricityModule* module);
    void Execute(int16_t modifiers) override;
    // Opens the lab picker over the lab.
    void OnClick();

private:
    ElectricityModule* mModule;
};
