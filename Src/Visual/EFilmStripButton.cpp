// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/EFilmStripButton.h"

#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/ESoundPlayer.h"
#include "Visual/EVisualLayer.h"
#include "Visual/PressLoop.h"

namespace {

// The hide flag travels on as a row count. With it set the strip has 2 rows, and the delegated
// constructor's test "rows < 3" turns that back into mHideWhenDisabled = 1; without it 3 rows give
// 0. Changing either side alone breaks the pairing.
SFilmStripDescriptor OneColumn(int16_t resourceId, int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled)
{
    SFilmStripDescriptor d;
    d.Set(resourceId, hideWhenDisabled ? int16_t{2} : int16_t{3}, 1, cellWidth, cellHeight);
    return d;
}

// The opaque box of a cell, relative to the cell; empty when it has none.
CRect16 OpaqueBoxInCell(int16_t bitmap, const CRect16& cell)
{
    CRect16 box;
    TrimBitmapRect(&box, bitmap, cell);
    if (box.IsEmpty())
        return CRect16();
    // Taken relative to the cell's corner, so that boxes from different rows can be united. In a
    // strip of 20 high cells, a box starting at y = 23 in row 1 becomes y = 3.
    return box - CPoint16(cell.left, cell.top);
}

} // namespace

// --- EFilmStripButton ---

EFilmStripButton::EFilmStripButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor,
                                   int16_t layer, int16_t hitMask, int16_t initialRow, int16_t clickSound)
    : EFilmStrip(owner, position, descriptor, layer, initialRow, 0, 0, 1),
      mHideWhenDisabled(descriptor.rows < 3 ? int16_t{1} : int16_t{0}), mHitMask(hitMask), mStateRow(initialRow),
      mClickSound(clickSound)
{
    // The base constructor has set the descriptor and the cell by now, and the measuring needs
    // both.
    ComputeHitRect();
}

EFilmStripButton::EFilmStripButton(EDirector* owner, CPoint16 position, int16_t resourceId, int16_t cellWidth,
                                   int16_t cellHeight, int16_t hideWhenDisabled, int16_t layer, int16_t hitMask,
                                   int16_t initialRow, int16_t clickSound)
    : EFilmStripButton(owner, position, OneColumn(resourceId, cellWidth, cellHeight, hideWhenDisabled), layer,
                       hitMask, initialRow, clickSound)
{
}

void EFilmStripButton::AddScanTarget(CPoint16 offset, int16_t code)
{
    // IsEnabled is virtual, so an up-down button that is already down is left out as well as a
    // disabled one.
    if (IsEnabled())
        EFilmStrip::AddScanTarget(offset, code);
}

int16_t EFilmStripButton::Click(CPoint16 point, int16_t modifiers)
{
    if (!IsEnabled())
        return 0;
    // -1 stands for a button without a sound.
    if (mClickSound != -1)
        PlaySoundOnce(mClickSound, 1);
    if (!TrackPress(point))
        return 0;
    // The command and the activation may run ticks (a screen sliding in)
    // that delete the button: nothing of it is touched then.
    const EWeakRef<EFilmStripButton> self(this);
    // Tracking leaves the pressed cell on show, so the strip's row is the new state. It is stored
    // before the command and Activate, which therefore see the new IsDown().
    mStateRow = GetRow();
    if (mCommandMode == kCommandBeforeActivate)
        SendCommand();
    // The press was accepted even though the command removed the button, so the click still
    // counts.
    if (!self.Get())
        return 1;
    Activate(modifiers);
    if (mCommandMode == kCommandAfterActivate && self.Get())
        SendCommand();
    return 1;
}

void EFilmStripButton::SetResource(int16_t id, int16_t share)
{
    EFilmStrip::SetResource(id, share);
    // The hit rect is measured from the picture's pixels, so it is taken again after the base has
    // changed the picture.
    ComputeHitRect();
}

void EFilmStripButton::SendCommand()
{
    if (mOwner)
        mOwner->Command(mCommandCode, reinterpret_cast<intptr_t>(this));
}

// The state row is what the button stands for, the strip's cell what it shows, and the two differ
// while it is disabled. Setting row 1 on a disabled button in state 0 records 1 and answers 1, but
// the disabled look stays until EnableButton shows row 1.
int16_t EFilmStripButton::SetStateRow(int16_t row, int16_t wait)
{
    if (row == mStateRow)
        return 0;
    if (!mDisabled) {
        SetCell(row, GetColumn());
        if (wait)
            WaitUntilDone();
    }
    mStateRow = row;
    return 1;
}

// Disabling is a flag, not a count: one call here undoes any number of DisableButton calls.
void EFilmStripButton::EnableButton()
{
    if (!mDisabled)
        return;
    if (mHideWhenDisabled)
        Show(kShowPlain);
    // Replaces the disabled look, and also catches up with a state row set while the button was
    // disabled or hidden.
    SetCell(mStateRow, GetColumn());
    Enable();
    mDisabled = 0;
}

void EFilmStripButton::DisableButton()
{
    if (mDisabled)
        return;
    if (mHideWhenDisabled)
        Hide(kShowPlain);
    else
        SetCell(kButtonRowDisabled, GetColumn());
    Disable();
    mDisabled = 1;
}

bool EFilmStripButton::IsPointerOver()
{
    // The rect is kept relative to the button and shifted by the present location at each test, so
    // moving the button needs no new measuring.
    if (mHitRectValid)
        return (mHitRect + GetLocation()).Contains(ECursorManager::CurrentMousePosition());
    return IsMouseOver();
}

void EFilmStripButton::ComputeHitRect()
{
    // Cleared first, so that each early return below leaves the button on the pixel test rather
    // than on a rect of an earlier picture.
    mHitRectValid = 0;
    if (!mHitMask || GetRowCount() < 2)
        return;
    const int16_t bitmap = GetResourceId();
    const CRect16 up = GetCellRect(kButtonRowUp, GetColumn());
    const CRect16 down = GetCellRect(kButtonRowDown, GetColumn());
    // The offset leads from the up cell to the down cell, (0, 20) for cells 20 high. When both
    // shapes match, the pixel test gives the same answer whichever look is shown, and no rect is
    // needed. When they differ, a pointer at the edge could be on one look and off the other, and
    // the button would flicker while held.
    if (BitmapMasksEqual(bitmap, up, CPoint16(int16_t{0}, static_cast<int16_t>(down.top - up.top))))
        return;
    const CRect16 a = OpaqueBoxInCell(bitmap, up);
    const CRect16 b = OpaqueBoxInCell(bitmap, down);
    // An empty box is left out of the union. Up (2, 2, 18, 18) and down (3, 3, 19, 19) give (2, 2,
    // 19, 19).
    mHitRect = a.IsEmpty() ? b : b.IsEmpty() ? a : (a | b);
    mHitRectValid = 1;
}

// The pressed look is the opposite of the present one: row 0 goes to 1, any other row to 0. That
// is how a toggle flips: one standing at row 1 tracks with 0 as pressed and 1 as normal, and a
// release over it leaves 0 for Click to store.
int16_t EFilmStripButton::TrackPress(CPoint16)
{
    const int16_t normal = GetRow();
    const int16_t pressed = normal == kButtonRowUp ? kButtonRowDown : kButtonRowUp;
    const int16_t column = GetColumn();
    if (mHitMask && mHitRectValid)
        return TrackPressInRect(mHitRect + GetLocation(), pressed, column, normal, column);
    // The qualification is needed, because the one-argument TrackPress of this class hides the
    // base's.
    if (mHitMask)
        return EFilmStrip::TrackPress(pressed, column, normal, column);
    // Without a hit mask nothing is tracked: the look changes and the click succeeds at once,
    // wherever the pointer goes afterwards.
    SetCell(pressed, column);
    WaitUntilDone();
    return 1;
}

// --- EFilmStripToggleButton ---

void EFilmStripToggleButton::Activate(int16_t modifiers) { Execute(modifiers); }

// Empty by default. The flip is already stored when this runs, so an override finds the new state
// in IsDown().
void EFilmStripToggleButton::Execute(int16_t) {}

// --- EFilmStripUpDownButton ---

EFilmStripUpDownButton::EFilmStripUpDownButton(EDirector* owner, CPoint16 position,
                                               const SFilmStripDescriptor& descriptor, int16_t layer,
                                               int16_t hitMask, int16_t clickSound)
    : EFilmStripButton(owner, position, descriptor, layer, hitMask, kButtonRowUp, clickSound)
{
}

EFilmStripUpDownButton::EFilmStripUpDownButton(EDirector* owner, CPoint16 position, int16_t resourceId,
                                               int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled,
                                               int16_t layer, int16_t hitMask, int16_t clickSound)
    : EFilmStripButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer, hitMask,
                       kButtonRowUp, clickSound)
{
}

int16_t EFilmStripUpDownButton::Click(CPoint16 point, int16_t modifiers)
{
    // Tests mDisabled rather than IsEnabled(), which is false for a down button: the second click
    // of a double click arrives exactly then and must get through.
    if (mDisabled)
        return 0;
    // Read before the press is tracked and the action runs, so the distance is measured from press
    // to press and a slow action does not spoil a double click.
    const uint32_t now = TickCount();
    // Ticks wrap as 32 bits: "not below" and the distance are taken modulo.
    const int32_t since = static_cast<int32_t>(now - mLastClickTick);
    // A last click at 0xFFFFFFF0 and a present one at 0x0000000A are 26 ticks apart, which is
    // still a double click.
    const bool doubleClick = since >= 0 && since <= kDoubleClickTicks;
    const EWeakRef<EFilmStripUpDownButton> self(this);
    int16_t result = EFilmStripButton::Click(point, modifiers);
    if (!self.Get())
        return result;
    // The pointer was let go off the button, or the action has put it up again: the next click has
    // nothing to pair with.
    if (!IsDown()) {
        mLastClickTick = 0;
    } else if (doubleClick) {
        // A first click at tick 1000 stores 1000. A second at 1020 is refused by the base because
        // the button is down, yet 20 <= 30 brings it here, and the 0 from the base becomes 1. The
        // stored tick is cleared so that a third click does not pair with the second.
        DoubleClicked();
        mLastClickTick = 0;
        result = 1;
    } else {
        // Also reached by a late click on a button already down: at 1031 after 1000 the result
        // stays 0, but 1031 becomes the click to pair with.
        mLastClickTick = now;
    }
    return result;
}

void EFilmStripUpDownButton::Activate(int16_t modifiers) { Execute(modifiers); }

void EFilmStripUpDownButton::Execute(int16_t) {}

// Run by Release and at the end of a repeat button's click; a plain SetUp or Flash does not call
// it.
void EFilmStripUpDownButton::Released() {}

void EFilmStripUpDownButton::DoubleClicked() {}

void EFilmStripUpDownButton::SetEnabled(int16_t flag)
{
    if (flag)
        EnableButton();
    else
        DisableButton();
}

// Works from the program's side: no click sound, no tracking, no command. Execute gets 0 as
// modifiers and is skipped when the button was down already.
void EFilmStripUpDownButton::Press(int16_t wait)
{
    if (SetDown(wait))
        Execute(0);
}

void EFilmStripUpDownButton::Release(int16_t wait)
{
    if (SetUp(wait))
        Released();
}

// Changes the look and state without Execute or Released. A button that was down beforehand ends
// up as well.
void EFilmStripUpDownButton::Flash(int16_t ticks)
{
    const EWeakRef<EFilmStripUpDownButton> self(this);
    SetDown(1);
    // A negative count is taken as 0; cast directly, -1 would become a wait of 4294967295 ticks.
    Wait(static_cast<uint32_t>(ticks < 0 ? 0 : ticks));
    if (self.Get())
        SetUp(1);
}

// --- EFilmStripToggleUpDownButton ---

EFilmStripToggleUpDownButton::EFilmStripToggleUpDownButton(EDirector* owner, CPoint16 position, int16_t resourceId,
                                                           int16_t cellWidth, int16_t cellHeight,
                                                           int16_t hideWhenDisabled, int16_t layer,
                                                           int16_t hitMask, int16_t clickSound,
                                                           int16_t secondResourceId)
    : EFilmStripUpDownButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer, hitMask,
                             clickSound),
      mSecondResourceId(secondResourceId)
{
}

EFilmStripToggleUpDownButton::~EFilmStripToggleUpDownButton()
{
    // A picture made at run time that waits for the next swap belongs to
    // the button as much as the one it shows; the shown one goes with the
    // animation. Such pictures have ids of the current module: an id of
    // another module is never one, and asking after it would open that
    // module's file, which may be missing while the button is destroyed
    // because it was (a destructor must not raise the prompt's exit).
    const CResourceHost* host = GetResourceHost();
    // The thousands of an id name its module: 12034 belongs to module 12. Ids below 1000, or
    // having no host to ask, count as the button's own.
    const bool ownModule = mSecondResourceId < 1000 || !host || mSecondResourceId / 1000 == host->GetCurrentModule();
    // The order matters: ownModule stands before IsSpriteHeld, so another module's id is not asked
    // after. The comparison with the shown id keeps one picture from being freed twice.
    if (mOwnsResource && mSecondResourceId != GetResourceId() && ownModule && IsSpriteHeld(mSecondResourceId)) {
        EModuleVisuals* visuals = EModuleVisuals::Current();
        // A picture found in the module's animation cache is left there.
        if (!visuals || !visuals->mAnimationCache.Find(mSecondResourceId))
            DeleteSprite(mSecondResourceId);
    }
}

void EFilmStripToggleUpDownButton::SwapResource(int16_t wait)
{
    // The picture going out of sight is kept for the next swap, so it must
    // not be freed with the change, as a replaced picture would be.
    const int16_t shown = GetResourceId();
    const int16_t owns = mOwnsResource;
    mOwnsResource = 0;
    // The virtual call also measures the hit rect again for the new picture. With 10 shown and 11
    // waiting, 11 is shown and 10 waits afterwards, so a second swap leads back.
    SetResource(mSecondResourceId, 0);
    // One flag speaks for both pictures, so it must be back in place for the destructor to free
    // the waiting one.
    mOwnsResource = owns;
    mSecondResourceId = shown;
    if (wait)
        WaitUntilDone();
}

// --- ERepeatFilmStripButton ---

ERepeatFilmStripButton::ERepeatFilmStripButton(EDirector* owner, CPoint16 position,
                                               const SFilmStripDescriptor& descriptor, int16_t layer,
                                               int32_t firstRepeatDelay, int32_t repeatInterval)
    : EFilmStripUpDownButton(owner, position, descriptor, layer, 1, -1), mFirstRepeatDelay(firstRepeatDelay),
      mRepeatInterval(repeatInterval)
{
}

// The hit mask is fixed at 1 and the click sound at -1, so a repeat button has no choice of
// either.
ERepeatFilmStripButton::ERepeatFilmStripButton(EDirector* owner, CPoint16 position, int16_t resourceId,
                                               int16_t cellWidth, int16_t cellHeight, int16_t hideWhenDisabled,
                                               int16_t layer, int32_t firstRepeatDelay, int32_t repeatInterval)
    : EFilmStripUpDownButton(owner, position, resourceId, cellWidth, cellHeight, hideWhenDisabled, layer, 1, -1),
      mFirstRepeatDelay(firstRepeatDelay), mRepeatInterval(repeatInterval)
{
}

// Replaces the inherited Click altogether: no command is sent and no double click is timed,
// whatever SetCommand was given.
int16_t ERepeatFilmStripButton::Click(CPoint16, int16_t modifiers)
{
    if (!IsEnabled())
        return 0;
    // The waits and the loop run ticks that may delete the button: after
    // each one it is asked for again; gone, nothing more of it is touched.
    PressLoop loop(this);
    SetDown(1);
    if (loop.Gone())
        return 1;
    Execute(modifiers);
    if (loop.Gone())
        return 1;
    // While scanning there is no button to hold, so the press acts once and goes on to the
    // release.
    if (!mDisabled && !IsScanning()) {
        // With a delay of 30 and an interval of 6, a press at tick 100 makes the first repeat due
        // at 130 and, if that one is on time, the next at 136.
        uint32_t next = TickCount() + static_cast<uint32_t>(mFirstRepeatDelay);
        while (loop.Held()) {
            if (IsPointerOver()) {
                // Does nothing while the button is down; it matters when the pointer comes back
                // onto it.
                SetDown(1);
                if (loop.Gone())
                    break;
                const uint32_t now = TickCount();
                // The signed difference stays right when the tick count wraps.
                if (static_cast<int32_t>(now - next) >= 0) {
                    Repeat(GetModifierState());
                    // Repeat may disable the button, which ends the repeating though the pointer
                    // is still held.
                    if (loop.Gone() || mDisabled)
                        break;
                    // Counted from the tick of this repeat and not from the due time, so a late
                    // one is not followed by a burst to catch up.
                    next = now + static_cast<uint32_t>(mRepeatInterval);
                }
            } else {
                // Off the button the repeats pause, but the due time stands: coming back after it
                // repeats at once.
                SetUp(1);
                if (loop.Gone())
                    break;
            }
            loop.Pass();
        }
    }
    if (loop.Gone())
        return 1;
    SetUp(1);
    if (loop.Gone())
        return 1;
    // Runs wherever the pointer was let go, so that each Execute above is paired with a Released
    // as long as the button exists.
    Released();
    return 1;
}

// Empty by default and does not fall back on Execute: without an override, holding the button acts
// once.
void ERepeatFilmStripButton::Repeat(int16_t) {}
