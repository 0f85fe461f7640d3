// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/ElectronBallToggleButton.h"

#include "Engine/Core/CoreCalls.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"

namespace {
constexpr CPoint16 kPlace{403, 364};
constexpr int16_t kCellWidth = 111;
constexpr int16_t kCellHeight = 24;
// Mouse and key input left over from the click is dropped.
constexpr int32_t kFlushMouseAndKeys = 6;
} // namespace

ElectronBallToggleButton::ElectronBallToggleButton(EDirector* owner)
    : EFilmStripToggleUpDownButton(owner, kPlace, kBallsOffPicture, kCellWidth, kCellHeight, 0, 0, 1,
                                   kBallsButtonSound, kBallsOnPicture)
{
    SetHelpIndex(kHelpShowBalls);
}

void ElectronBallToggleButton::Execute(int16_t modifiers)
{
    const int16_t shown = GetResourceId();
    SwapResource(0);
    if (CircuitBuilder* builder = CircuitBuilder::GetInstance()) {
        // The keys held at the click, not whatever is held by now.
        if (shown == kBallsOffPicture)
            builder->ShowElectronBalls((modifiers & kModifierControl) ? 1 : 0);
        else
            builder->HideElectronBalls();
    }
    Release(0);
    FlushEvents(kFlushMouseAndKeys);
}

void ElectronBallToggleButton::SetPictureForState(int16_t hidden)
{
    const int16_t wanted = hidden == 0 ? kBallsOnPicture : hidden == 1 ? kBallsOffPicture : int16_t{-1};
    if (wanted >= 0 && GetResourceId() != wanted)
        SwapResource(0);
}
