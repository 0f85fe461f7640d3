// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page's small demonstration: a panel in the lower right corner with up
// to four labelled buttons, and up to fifteen pictures above it that show
// still pictures or play animation scripts when a button is pressed. The
// page record says what each button does; the panel is set up afresh for
// every page.
#include <array>
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EFilmStripButton.h"

class EAnimation;
class EFilmStrip;
class EGraphicText;
class FBDemoButton;

namespace fbrec {
struct SFBPageRecord;
}

// How a page's buttons behave.
enum : int16_t {
    kDemoNone = 0,      // the panel without buttons
    kDemoPictures = 1,  // radio: each button shows its picture
    kDemoToggles = 2,   // free toggles: the up/down pattern picks the picture
    kDemoMomentary = 3, // springs up at once, plays its scripts
    kDemoScripts = 4,   // radio: plays its scripts
    kDemoInert = 5,     // shown, a press does nothing
    kDemoIntro = 6,     // radio: an intro first when going up, then the scripts
};

class FBDemoFrame : public EDirector {
public:
    explicit FBDemoFrame(EDirector* owner);
    ~FBDemoFrame() override;

    // Sets the panel up for the current page.
    void LoadDemo();
    // One step for button n (1 to 4).
    void PlayDemoStep(int16_t n);
    // The buttons' up/down pattern, button 1 the highest bit, over the
    // first `shown` buttons (1 to 4; any other count gives 0).
    int16_t GetToggleCode(int16_t shown) const;
    void ResetAnimations();
    // The moving pictures stop where they are and the sounds end.
    void StopDemo();
    void ReleaseToggles();
    void SelectToggle(int16_t n);
    void RefreshToggle(int16_t n);

    // A record of its own, for a panel that runs without the book; null
    // goes back to the book's page record.
    void UseRecord(const fbrec::SFBPageRecord* record) { mOwnRecord = record; }
    // The demonstration kind of the current page.
    int16_t GetKind() const;
    EAnimation* GetPicture(int i) const { return mPictures[static_cast<size_t>(i)]; }
    EFilmStrip* GetPanel() const { return mPanel; }
    FBDemoButton* GetButton(int n) const { return mButtons[static_cast<size_t>(n - 1)]; }
    EGraphicText* GetLabel(int n) const { return mLabels[static_cast<size_t>(n - 1)]; }
    int16_t GetPressCount() const { return mPressCount; }
    int16_t GetPress(int i) const { return mPresses[static_cast<size_t>(i)]; }
    int16_t GetShownButtons() const { return mShownButtons; }
    // How many pictures the last step set going (0 to 15).
    int16_t GetUsedPictures() const { return mLastUsed; }

    static constexpr int kPictures = 15;
    static constexpr int kButtons = 4;
    static constexpr int kPresses = 80;
    static constexpr CPoint16 kOrigin{345, 21};
    static constexpr int16_t kNoPicture = 2;
    // The longest a step waits for its pictures (a script that never ends
    // must not hold the book).
    static constexpr uint32_t kLongestStepMs = 20000;
    // The most ticks a stop waits for the stopped pictures' last steps.
    static constexpr int kStopTicks = 10;

private:
    // Deletes what the frame made: the destructor's work, and the
    // constructor's when it cannot finish.
    void Dismantle();
    const fbrec::SFBPageRecord* Record() const;
    // Waits while the picture moves; false when the wait was cut short by a
    // click (the demonstration was stopped) or cannot go on.
    bool WaitForPicture(int i);

    std::array<EAnimation*, kPictures> mPictures{};
    EFilmStrip* mPanel = nullptr;
    std::array<FBDemoButton*, kButtons> mButtons{};
    std::array<EGraphicText*, kButtons> mLabels{};
    int16_t mPressCount = 0;
    std::array<int16_t, kPresses> mPresses{};
    int16_t mShownButtons = 0;
    int16_t mLastUsed = 0;
    const fbrec::SFBPageRecord* mOwnRecord = nullptr;
};

// A button of the panel; its number is 1 to 4.
class FBDemoButton : public EFilmStripToggleButton {
public:
    FBDemoButton(FBDemoFrame* owner, CPoint16 position, int16_t number);
    void Execute(int16_t modifiers) override;
    int16_t GetNumber() const { return mNumber; }

private:
    int16_t mNumber;
};

class FBDemo1Btn : public FBDemoButton {
public:
    explicit FBDemo1Btn(FBDemoFrame* owner);
};
class FBDemo2Btn : public FBDemoButton {
public:
    explicit FBDemo2Btn(FBDemoFrame* owner);
};
class FBDemo3Btn : public FBDemoButton {
public:
    explicit FBDemo3Btn(FBDemoFrame* owner);
};
class FBDemo4Btn : public FBDemoButton {
public:
    explicit FBDemo4Btn(FBDemoFrame* owner);
};
