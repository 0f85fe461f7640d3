// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"

#include "Ruvuzivi/FactBook/FQuick.h"
#include "Visual/EObjectCORE.h"

namespace {
// Opens the quick reference in two steps: Execute requests a callback and releases the button, and
// the callback opens the page with ReactivateLabModule as its return. The two steps share only the
// global button pointer.
constexpr CPoint16 kPlace{0, 417};
constexpr int16_t kLayer = 300;
QuickReferenceButton* gQuickReferenceButton = nullptr;
} // namespace

QuickReferenceButton::QuickReferenceButton()
    : EFilmStripUpDownButton(nullptr, kPlace, kQuickReferenceButtonPicture, 37, 26, 1, kLayer, 1,
                             kQuickReferenceButtonSound)
{
    SetHelpIndex(kHelpQuickReference);
    gQuickReferenceButton = this;
}

QuickReferenceButton::~QuickReferenceButton()
{
    if (gQuickReferenceButton == this)
        gQuickReferenceButton = nullptr;
}

QuickReferenceButton* QuickReferenceButton::GetInstance() { return gQuickReferenceButton; }

void QuickReferenceButton::Execute(int16_t)
{
    RequestCallback(&QuickReferenceCallback);
    Release(0);
}

void QuickReferenceCallback(EObjectCORE*)
{
    // The button may be gone by the time this runs, in which case page 1 is opened.
    const int16_t page = gQuickReferenceButton ? gQuickReferenceButton->GetPage() : int16_t{1};
    OpenQuickReference(page, &ReactivateLabModule);
}

void ReactivateLabModule()
{
    if (EObjectCORE* module = GetCurrentModule())
        module->OnReactivate();
}
