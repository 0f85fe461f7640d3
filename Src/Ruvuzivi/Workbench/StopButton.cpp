// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/StopButton.h"

#include "Foundation/EWeakRef.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ESoundPlayer.h"

namespace {
constexpr CPoint16 kPlace{5, 448};
} // namespace

StopButton::StopButton() : EFilmStripUpDownButton(nullptr, kPlace, kStopButtonPicture, 75, 24, 1, 0, 1, -1)
{
    SetHelpIndex(kHelpStop);
}

void StopButton::Execute(int16_t)
{
    {
        ESoundPlayer goodbye(nullptr);
        goodbye.Play(kStopSound, 0);
        goodbye.WaitUntilDoneOrAbort();
    }
    // The wait ran ticks; the close is carried out after this event.
    RequestCloseModule();
}
