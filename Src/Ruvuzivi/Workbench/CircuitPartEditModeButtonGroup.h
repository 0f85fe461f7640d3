// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's edit modes (move, rotate, operate, delete) on a small floating
// palette of four push buttons, one of them down. The palette can be
// dragged anywhere on the screen; its buttons travel with it.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/EAnimation.h"
#include "Visual/ERadioButtonGroup.h"

class CircuitPartEditModeButtonGroup;

inline constexpr int16_t kPalettePicture = 8924;
inline constexpr int16_t kPaletteLayer = 250;
inline constexpr CPoint16 kPaletteHome{34, 277};
inline constexpr int16_t kModeClickSound = 988;

// The palette picture: a click outside its buttons drags it.
class CircuitPartEditModeButtonPalette : public EAnimation {
public:
    explicit CircuitPartEditModeButtonPalette(CircuitPartEditModeButtonGroup* group);
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    // After every step of the drag the buttons follow.
    int16_t DragStepQuick() override;

private:
    CircuitPartEditModeButtonGroup* mGroup;
};

class CircuitPartEditModeButtonGroup : public ERadioButtonGroup<EFilmStripUpDownButton*> {
public:
    explicit CircuitPartEditModeButtonGroup(EDirector* owner);
    ~CircuitPartEditModeButtonGroup() override;

    // A new mode clears the board's rubber-band selection.
    void SelectionChanged(int16_t id) override;

    static CircuitPartEditModeButtonGroup* GetInstance();
    int16_t GetEditMode() const { return HasSelection() ? GetSelectedId() : int16_t{0}; }
    // Presses the mode's button and tells SelectionChanged; nothing when
    // it is down already.
    void SetEditMode(int16_t mode);
    EFilmStripUpDownButton* GetModeButton(int16_t mode) const;
    CPoint16 GetPalettePosition() { return mPalette.GetLocation(); }
    void MovePaletteTo(CPoint16 point);
    void ResetPalettePosition() { MovePaletteTo(kPaletteHome); }
    void ShowPalette();
    void HidePalette();
    CircuitPartEditModeButtonPalette& GetPalette() { return mPalette; }

    // The palette moved: the buttons follow it.
    void FollowPalette();

private:
    CPoint16 mPalettePosition = kPaletteHome;
    CircuitPartEditModeButtonPalette mPalette;
};
