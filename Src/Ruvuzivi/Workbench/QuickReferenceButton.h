// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab's quick-reference tab at the bottom left: after the click that
// pressed it, the quick reference slides in over the lab, and when it is
// put away the lab carries on where it was.
#include <cstdint>

#include "Visual/EFilmStripButton.h"

class EObjectCORE;

inline constexpr int16_t kQuickReferenceButtonPicture = 881;
inline constexpr int16_t kQuickReferenceButtonSound = 8977;
inline constexpr int16_t kHelpQuickReference = 14;

class QuickReferenceButton : public EFilmStripUpDownButton {
public:
    QuickReferenceButton();
    ~QuickReferenceButton() override;
    // Asks for the quick reference after the event and comes back up.
    void Execute(int16_t modifiers) override;

    int16_t GetPage() const { return mPage; }
    static QuickReferenceButton* GetInstance();

private:
    int16_t mPage = 1;
};

// Runs after the click: the quick reference at the button's page, coming
// back through ReactivateLabModule.
void QuickReferenceCallback(EObjectCORE* module);
// The quick reference's return: the lab, current again, is brought back
// to life.
void ReactivateLabModule();
