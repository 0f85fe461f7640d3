// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Visual/EDragIdler.h"

namespace {

// Builds four mutually exclusive mode buttons over a draggable palette picture and keeps the two
// together. A drag step or a move from code ends in FollowPalette, which shifts the buttons by the
// difference between the picture's location and the position last recorded in mPalettePosition.
// The pointer gGroup names the group constructed last, and a group that is destroyed clears it
// only if it still names that group.
CircuitPartEditModeButtonGroup* gGroup = nullptr;

struct SModeButton {
    int16_t picture;
    CPoint16 offset;
    int16_t helpIndex;
};
// Move, rotate, operate and delete, left to right on the palette.
constexpr SModeButton kModeButtons[] = {
    {26, {3, 8}, 31},
    {40, {27, 8}, 32},
    {41, {51, 8}, 33},
    {42, {75, 8}, 34},
};
constexpr int16_t kModeButtonSize = 22;

} // namespace

CircuitPartEditModeButtonPalette::CircuitPartEditModeButtonPalette(CircuitPartEditModeButtonGroup* group)
    : EAnimation(group, kPaletteHome, kPaletteLayer, kPalettePicture, 0, 1), mGroup(group)
{
}

int16_t CircuitPartEditModeButtonPalette::Click(CPoint16, int16_t)
{
    EDragIdler drag(this, 0);
    return drag.Drag(kNullPoint, kScreenRect);
}

int16_t CircuitPartEditModeButtonPalette::DragStepQuick()
{
    mGroup->FollowPalette();
    return 1;
}

CircuitPartEditModeButtonGroup::CircuitPartEditModeButtonGroup(EDirector* owner)
    : ERadioButtonGroup(owner), mPalette(this)
{
    for (int16_t id = 0; id < 4; ++id) {
        const SModeButton& b = kModeButtons[id];
        auto* button = new EFilmStripUpDownButton(nullptr, kPaletteHome + b.offset, b.picture, kModeButtonSize,
                                                  kModeButtonSize, 1, kPaletteLayer, 0, kModeClickSound);
        button->SetHelpIndex(b.helpIndex);
        AddButton(id, button, 0);
    }
    Select(kEditModeMove, 0);
    ShowAll();
    gGroup = this;
}

CircuitPartEditModeButtonGroup::~CircuitPartEditModeButtonGroup()
{
    if (gGroup == this)
        gGroup = nullptr;
}

CircuitPartEditModeButtonGroup* CircuitPartEditModeButtonGroup::GetInstance() { return gGroup; }

void CircuitPartEditModeButtonGroup::SelectionChanged(int16_t)
{
    if (CircuitBoardPort* board = GetCurrentBoard())
        board->ClearSelection();
}

void CircuitPartEditModeButtonGroup::SetEditMode(int16_t mode)
{
    // An id without a button is refused, and HasSelection is asked first because with nothing
    // pressed there is no id to compare.
    if ((HasSelection() && GetSelectedId() == mode) || !FindById(mode))
        return;
    Select(mode, 0);
    SelectionChanged(mode);
}

EFilmStripUpDownButton* CircuitPartEditModeButtonGroup::GetModeButton(int16_t mode) const
{
    const Position position = FindById(mode);
    return position ? GetEntry(position).button : nullptr;
}

void CircuitPartEditModeButtonGroup::FollowPalette()
{
    const CPoint16 now = mPalette.GetLocation();
    // The first move from (34, 277) to (40, 280) gives (6, 3), so the button at (37, 285) goes to
    // (43, 288).
    const CPoint16 delta = now - mPalettePosition;
    if (delta != CPoint16(0, 0))
        MoveBy(delta);
    // Recorded after the buttons have moved; without it the next call would add the same shift
    // again.
    mPalettePosition = now;
}

void CircuitPartEditModeButtonGroup::MovePaletteTo(CPoint16 point)
{
    if (point == mPalettePosition)
        return;
    mPalette.SetPosition(point);
    FollowPalette();
}

void CircuitPartEditModeButtonGroup::ShowPalette()
{
    mPalette.Show(kShowPlain);
    ShowAll();
}

void CircuitPartEditModeButtonGroup::HidePalette()
{
    HideAll();
    mPalette.Hide(kShowPlain);
}
