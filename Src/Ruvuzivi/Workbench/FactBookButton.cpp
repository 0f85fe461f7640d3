// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/FactBookButton.h"

#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ESoundPlayer.h"

namespace {
constexpr CPoint16 kPlace{5, 364};
} // namespace

FactBookButton::FactBookButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kFactBookButtonPicture, 75, 25, 1, 0, 1, -1)
{
    SetHelpIndex(kHelpFactBook);
}

void FactBookButton::Execute(int16_t)
{
    // The weak reference is taken before the sound and the module request, so that afterwards the
    // button can tell whether it still exists before Release touches it.
    const EWeakRef<FactBookButton> self(this);
    PlaySoundOnce(kFactBookSound, 0);
    // Every visit opens the electricity section at its contents.
    FBCurrentSection = kSectionElectricity;
    FBCurrentPage = 1;
    // Section and page are set before this request, ready for the book when it opens.
    RequestGoToModule(kFactBookModule);
    if (self.Get())
        Release(0);
}
