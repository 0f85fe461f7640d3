// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Push buttons, toggles, radio-style buttons and arrows are film strips
// whose rows are the button's looks: row 0 up, row 1 down, row 2 disabled.
// A strip of fewer than three rows has no disabled look: the disabled
// button is hidden instead.
#include <cstdint>

#include "Visual/EFilmStrip.h"

// Rows of a button's strip.
enum : int16_t {
    kButtonRowUp = 0,
    kButtonRowDown = 1,
    kButtonRowDisabled = 2,
};

// When a button sends its command code to its owner.
enum : int32_t {
    kCommandBeforeActivate = 0,
    kCommandAfterActivate = 1,
    kCommandNever = 2,
};

class EFilmStripButton : public EFilmStrip {
public:
    EFilmStripButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor, int16_t layer,
                     int16_t hitMask, int16_t initialRow, int16_t clickSound);
    // A one-column strip of the resource: three rows, or two when the
    // button hides while disabled.
    EFilmStripButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth, int16_t cellHeight,
                     int16_t hideWhenDisabled, int16_t layer, int16_t hitMask, int16_t initialRow,
                     int16_t clickSound);

    // Only while the button takes clicks.
    void AddScanTarget(CPoint16 offset, int16_t code) override;
    // Plays the click sound, tracks the press and, when the button came up
    // over it, takes the pressed row as its state and acts (with the
    // command before or after, as set). 1 when it acted.
    int16_t Click(CPoint16 point, int16_t modifiers) override;
    void SetResource(int16_t id, int16_t share) override;
    // The button's action.
    virtual void Activate(int16_t modifiers) = 0;
    // Whether the button takes clicks.
    virtual bool IsEnabled() const { return mDisabled == 0; }

    void SetCommand(int32_t mode, int16_t code)
    {
        mCommandMode = mode;
        mCommandCode = code;
    }
    // The owner's Command(code, this button).
    void SendCommand();
    // A group that takes the button becomes its director.
    void SetOwner(EDirector* owner) { mOwner = owner; }
    // 1 when the row changed; a disabled button shows it once enabled.
    int16_t SetStateRow(int16_t row, int16_t wait);
    void EnableButton();
    void DisableButton();

    bool IsDisabled() const { return mDisabled != 0; }
    bool IsDown() const { return mStateRow == kButtonRowDown; }
    int16_t GetStateRow() const { return mStateRow; }
    int16_t GetClickSound() const { return mClickSound; }
    int32_t GetCommandMode() const { return mCommandMode; }
    int16_t GetCommandCode() const { return mCommandCode; }
    bool HidesWhenDisabled() const { return mHideWhenDisabled != 0; }
    bool HasHitRect() const { return mHitRectValid != 0; }
    // Relative to the button's location.
    const CRect16& GetHitRect() const { return mHitRect; }

    // With a hit rect: whether it holds the pointer; else the item's pixels.
    bool IsPointerOver();
    // With the hit mask, where the up and down looks differ in shape, the
    // press is tracked on the union of their opaque boxes.
    void ComputeHitRect();
    // 1 when the button was released over itself.
    int16_t TrackPress(CPoint16 point);

protected:
    int16_t mHideWhenDisabled;
    int16_t mHitMask;
    int16_t mHitRectValid = 0;
    int16_t mDisabled = 0;
    int16_t mStateRow;
    int16_t mClickSound;
    int32_t mCommandMode = kCommandNever;
    int16_t mCommandCode = -1;
    CRect16 mHitRect;
};

// A click flips the button between up and down and runs Execute.
class EFilmStripToggleButton : public EFilmStripButton {
public:
    using EFilmStripButton::EFilmStripButton;

    void Activate(int16_t modifiers) override;
    virtual void Execute(int16_t modifiers);
};

// Stays down once pressed, until its owner puts it up; a second click
// within half a second of the one that put it down is a double click.
class EFilmStripUpDownButton : public EFilmStripButton {
public:
    EFilmStripUpDownButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor,
                           int16_t layer, int16_t hitMask, int16_t clickSound);
    EFilmStripUpDownButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                           int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int16_t hitMask,
                           int16_t clickSound);

    int16_t Click(CPoint16 point, int16_t modifiers) override;
    void Activate(int16_t modifiers) override;
    // A down button takes no clicks.
    bool IsEnabled() const override { return mDisabled == 0 && !IsDown(); }
    virtual void Execute(int16_t modifiers);
    virtual void Released();
    virtual void DoubleClicked();

    void SetEnabled(int16_t flag);
    int16_t SetDown(int16_t wait) { return SetStateRow(kButtonRowDown, wait); }
    int16_t SetUp(int16_t wait) { return SetStateRow(kButtonRowUp, wait); }
    // Down, and Execute when that changed it.
    void Press(int16_t wait);
    // Up, and Released when that changed it.
    void Release(int16_t wait);
    // Down for the ticks, then up again.
    void Flash(int16_t ticks);

    // Ticks between two clicks that still make a double click.
    static constexpr int32_t kDoubleClickTicks = 30;

protected:
    // The click that put the button down (0: none to pair with).
    uint32_t mLastClickTick = 0;
};

// An up-down button that also changes between two pictures.
class EFilmStripToggleUpDownButton : public EFilmStripUpDownButton {
public:
    EFilmStripToggleUpDownButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                                 int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int16_t hitMask,
                                 int16_t clickSound, int16_t secondResourceId);
    ~EFilmStripToggleUpDownButton() override;

    // The other picture is shown and this one kept for the next swap.
    void SwapResource(int16_t wait);
    int16_t GetSecondResourceId() const { return mSecondResourceId; }

private:
    int16_t mSecondResourceId;
};

// Acts at once when pressed and again and again while it is held: the
// first repeat after the delay, then one every interval.
class ERepeatFilmStripButton : public EFilmStripUpDownButton {
public:
    ERepeatFilmStripButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor,
                           int16_t layer, int32_t firstRepeatDelay, int32_t repeatInterval);
    ERepeatFilmStripButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                           int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int32_t firstRepeatDelay,
                           int32_t repeatInterval);

    int16_t Click(CPoint16 point, int16_t modifiers) override;
    virtual void Repeat(int16_t modifiers);

    int32_t GetFirstRepeatDelay() const { return mFirstRepeatDelay; }
    int32_t GetRepeatInterval() const { return mRepeatInterval; }

private:
    int32_t mFirstRepeatDelay;
    int32_t mRepeatInterval;
};
