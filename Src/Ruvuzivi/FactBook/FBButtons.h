// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fact book's buttons: the exit, the four section buttons, Back,
// Previous, Next, Print and the contents button. Each is a film-strip
// button over its descriptor, made up and with the hit mask on; the
// section's own picture replaces the descriptor's before anything is drawn.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/EFilmStripButton.h"

// Leaves the book: its sound plays out (a click cuts it short), then the
// module closes and the lab comes back.
class FBExitBtn : public EFilmStripUpDownButton {
public:
    explicit FBExitBtn(EDirector* owner);
    void Execute(int16_t modifiers) override;

    static constexpr int16_t kSound = 5093;
    static constexpr int16_t kChannel = 3;
};

// Opens page 1 of its section, or the title screen, fading through black.
class FBSectionButton : public EFilmStripUpDownButton {
public:
    FBSectionButton(EDirector* owner, CPoint16 position, int16_t pictureId, int16_t section);
    void Execute(int16_t modifiers) override;
    int16_t GetSection() const { return mSection; }

    static constexpr int16_t kSound = 5099;
    static constexpr int16_t kFadeTicks = 20;

private:
    int16_t mSection;
};

class FBTitleSectionBtn : public FBSectionButton {
public:
    explicit FBTitleSectionBtn(EDirector* owner);
};
class FBLightSectionBtn : public FBSectionButton {
public:
    explicit FBLightSectionBtn(EDirector* owner);
};
class FBElecSectionBtn : public FBSectionButton {
public:
    explicit FBElecSectionBtn(EDirector* owner);
};
class FBSoundSectionBtn : public FBSectionButton {
public:
    explicit FBSoundSectionBtn(EDirector* owner);
};

// Held, the page buttons act again every 10 ticks after the first 10.
inline constexpr int32_t kPageRepeatTicks = 10;

class FBBackBtn : public ERepeatFilmStripButton {
public:
    explicit FBBackBtn(EDirector* owner);
    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;

    static constexpr int16_t kSound = 5097;
};

// Previous (step -1) and Next (step +1).
class FBPageStepButton : public ERepeatFilmStripButton {
public:
    FBPageStepButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t step);
    void Execute(int16_t modifiers) override;
    void Repeat(int16_t modifiers) override;

    static constexpr int16_t kSound = 5098;

private:
    // Turns one page; false when there is none to turn to.
    bool Turn();
    int16_t mStep;
};

class FBPrevPgBtn : public FBPageStepButton {
public:
    explicit FBPrevPgBtn(EDirector* owner);
};
class FBNextPgBtn : public FBPageStepButton {
public:
    explicit FBNextPgBtn(EDirector* owner);
};

// Prints the page: its texts laid out over the whole sheet, one sheet for
// every 27 lines of the text, composed off the screen and printed; then
// the page is shown again as it was turned to.
class FBPrintBtn : public EFilmStripUpDownButton {
public:
    explicit FBPrintBtn(EDirector* owner);
    ~FBPrintBtn() override;
    void Execute(int16_t modifiers) override;
    // The sheet under the page's texts while printing; null otherwise.
    EAnimation* GetOverlay() const { return mOverlay; }

    static constexpr int16_t kSound = 5095;
    static constexpr int16_t kOverlayPicture = 65;
    static constexpr int16_t kLinesPerSheet = 27;
    static constexpr int16_t kPrintSpot = 25;

private:
    EAnimation* mOverlay = nullptr;
};

// Made by the page frame: goes to the section's contents page.
class FBTOCBtn : public EFilmStripUpDownButton {
public:
    explicit FBTOCBtn(EDirector* owner);
    void Execute(int16_t modifiers) override;

    static constexpr int16_t kSound = 5092;
};
