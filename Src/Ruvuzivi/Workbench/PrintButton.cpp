// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/PrintButton.h"

#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"

namespace {
// Prints the board from a toolbar button and keeps a pointer to the latest button made for
// GetInstance. The constructor disables the button when the printing preference is 0.
constexpr CPoint16 kPlace{86, 388};
constexpr int32_t kFlushMouseAndKeys = 6;
PrintButton* gPrint = nullptr;
} // namespace

PrintButton::PrintButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kPrintButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpPrint);
    if (GetPrefAllowPrinting() == 0)
        SetEnabled(0);
    gPrint = this;
}

PrintButton::~PrintButton()
{
    if (gPrint == this)
        gPrint = nullptr;
}

PrintButton* PrintButton::GetInstance() { return gPrint; }

void PrintButton::Execute(int16_t)
{
    // The button may be gone once printing returns, so its release goes through the weak
    // reference; the flush needs no member and runs either way.
    const EWeakRef<EAnimation> alive(this);
    if (CircuitBuilder* builder = CircuitBuilder::GetInstance())
        builder->PrintBoard();
    if (alive.Get())
        Release(0);
    // Clicks made while the page was being made are not meant for the lab.
    FlushEvents(kFlushMouseAndKeys);
}
