// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ECursorManager.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/CSpriteHash.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpotFormat.h"
#include "Visual/EObjectCORE.h"

namespace {

// Answers where the pointer is, where it last clicked and whether its button is down, from the
// engine or, in sprite mode, from a ControlledCursor and simulated state. The static calls go
// through the one instance pointer, which the constructor sets and the destructor clears.
// StartSimulatedDrag only records the drag and delivers the click; the drag then advances when
// somebody polls IsButtonDown, so a drag that nobody polls stands still.
ECursorManager* gInstance = nullptr;

// Low byte first and signed: the bytes FF FF give -1, so a hot spot may lie left of or above the
// picture.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

// The whole of a small resource; false when it is missing or shorter than
// `size`.
bool ReadSmallResource(ResTag tag, int16_t id, uint8_t* out, size_t size)
{
    const uint32_t length = GetResourceSize(tag, id);
    if (length < size)
        return false;
    void* copy = LoadResourceCopy(tag, id);
    if (!copy)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(copy);
    // A longer resource is accepted too; only its first `size` bytes are taken.
    for (size_t i = 0; i < size; ++i)
        out[i] = bytes[i];
    FreeResourceCopy(copy);
    return true;
}

bool ReadCursor(int16_t id, SCursorResource& cursor)
{
    uint8_t bytes[6];
    return ReadSmallResource(restag::kCUR, id, bytes, sizeof bytes) && ParseCursorResource(bytes, sizeof bytes, cursor);
}

uint32_t Now() { return TickCount(); }

int16_t gPlainArrow = 0;
int16_t gPlainBusy = 0;

// The picture of the plain arrow, for a cursor (`other`) whose own cannot
// show; no picture when the plain arrow's cannot show either.
int16_t PlainArrowSprite(int16_t other)
{
    SCursorResource cursor;
    // Comparing with `other` keeps a plain arrow whose own picture failed from being offered as
    // its own replacement. The order matters: `cursor` is filled only once ReadCursor has
    // succeeded.
    if (gPlainArrow == 0 || gPlainArrow == other || !ReadCursor(gPlainArrow, cursor) ||
        !OwnResourceExists(restag::kSPR, cursor.spriteId))
        return static_cast<int16_t>(CSpriteHash::kNoSprite);
    return cursor.spriteId;
}

} // namespace

bool ParseCursorHotSpot(const uint8_t* data, size_t size, CPoint16& out)
{
    if (!data || size < 4)
        return false;
    out = CPoint16(Get16(data), Get16(data + 2));
    return true;
}

// ---- the sprite pointer ----

ControlledCursor::ControlledCursor(CPoint16 point, int16_t cursorId)
    : EAnimation(nullptr, point - GetHotSpot(cursorId), kLayer, GetCursorSprite(cursorId), 0, 1),
      mHotSpot(GetHotSpot(cursorId)), mCursorId(cursorId)
{
}

ControlledCursor::~ControlledCursor() = default;

CPoint16 ControlledCursor::GetHotSpot(int16_t id)
{
    uint8_t bytes[4];
    CPoint16 hot(0, 0);
    // A 'CHT' resource that is too short does not end the search; the 'CUR' resource is tried
    // next.
    if (ResourceExists(restag::kCHT, id) && ReadSmallResource(restag::kCHT, id, bytes, sizeof bytes) &&
        ParseCursorHotSpot(bytes, sizeof bytes, hot))
        return hot;
    // Our cursor resources carry their hot spot themselves.
    SCursorResource cursor;
    if (ReadCursor(id, cursor))
        return CPoint16(cursor.hotX, cursor.hotY);
    return CPoint16(0, 0);
}

int16_t ControlledCursor::GetCursorSprite(int16_t id)
{
    SCursorResource cursor;
    if (!ReadCursor(id, cursor))
        return id;
    // The sprite id is the resource's data: one the program does not have
    // makes the file damaged, and the plain arrow's picture shows instead.
    if (OwnResourceNamedBy(restag::kSPR, cursor.spriteId, static_cast<uint16_t>(ResolveResourceId(id, restag::kCUR))))
        return cursor.spriteId;
    return PlainArrowSprite(id);
}

// The inverse of SetPosition: with hot spot (3, 5), SetPosition (100, 80) puts the picture at (97,
// 75), and this gives (100, 80) again.
CPoint16 ControlledCursor::GetLocation() { return EAnimation::GetLocation() + mHotSpot; }

int16_t ControlledCursor::IsClickableAt(CPoint16, int16_t) { return 0; }

void ControlledCursor::SetResource(int16_t id, int16_t share)
{
    // Must be read while mHotSpot still belongs to the old picture; the SetPosition at the end
    // then subtracts the new one. Going from hot spot (0, 0) to (8, 8) at (50, 50) moves the
    // picture to (42, 42).
    const CPoint16 designated = GetLocation();
    EAnimation::SetResource(GetCursorSprite(id), share);
    mCursorId = id;
    mHotSpot = GetHotSpot(id);
    SetPosition(designated);
}

void ControlledCursor::SetPosition(CPoint16 point) { EAnimation::SetPosition(point - mHotSpot); }

// ---- the manager ----

namespace {
// Cursor 0 and busy pointer 0 show the plain pointers.
void ShowPointers(int16_t cursorId, int16_t busyCursorId)
{
    SetMouseCursorSprite(cursorId ? cursorId : gPlainArrow, busyCursorId ? busyCursorId : gPlainBusy);
}
} // namespace

ECursorManager::ECursorManager(int16_t cursorId, int16_t busyCursorId)
    : mCursorId(cursorId), mBusyCursorId(busyCursorId)
{
    ShowPointers(cursorId, busyCursorId);
    gInstance = this;
}

void ECursorManager::SetPlainPointers(int16_t arrowId, int16_t busyId)
{
    // Stored first, because ShowPointers reads both when the instance's own ids are 0.
    gPlainArrow = arrowId;
    gPlainBusy = busyId;
    if (gInstance)
        ShowPointers(gInstance->mCursorId, gInstance->mBusyCursorId);
}

void ECursorManager::GetPlainPointers(int16_t* arrowId, int16_t* busyId)
{
    *arrowId = gPlainArrow;
    *busyId = gPlainBusy;
}

ECursorManager::~ECursorManager()
{
    // Deletes the sprite if there is one; does nothing when sprite mode is already off.
    SetSpriteMode(0);
    // A manager constructed after this one has taken over the instance pointer and must keep it.
    if (gInstance == this)
        gInstance = nullptr;
}

ECursorManager* ECursorManager::Instance() { return gInstance; }

void ECursorManager::Create()
{
    // The destructor clears the instance pointer, so the new manager starts from none.
    Destroy();
    new ECursorManager(0, 0); // the instance pointer owns it
}

void ECursorManager::Destroy() { delete gInstance; }

CPoint16 ECursorManager::CurrentMousePosition()
{
    if (gInstance)
        return gInstance->GetMousePosition();
    int16_t x = 0, y = 0;
    GetMouseState(&x, &y);
    return CPoint16(x, y);
}

CPoint16 ECursorManager::CurrentClickPoint()
{
    if (gInstance)
        return gInstance->GetClickPoint();
    int16_t x = 0, y = 0;
    GetMouse(&x, &y);
    return CPoint16(x, y);
}

// Not a pure query: in sprite mode each call may move the simulated drag on.
bool ECursorManager::CurrentButtonDown() { return gInstance ? gInstance->IsButtonDown() : ::IsButtonDown() != 0; }

void ECursorManager::SetCurrentCursor(int16_t id)
{
    if (gInstance)
        gInstance->SetCursor(id);
}

void ECursorManager::SetCursor(int16_t id)
{
    if (id == mCursorId)
        return;
    mCursorId = id;
    ShowPointers(id, mBusyCursorId);
    // The sprite needs the effective id: for cursor 0 it shows mDefaultCursor, while the engine's
    // pointer shows the plain arrow.
    if (mSpriteMode && mSprite)
        mSprite->SetResource(GetEffectiveCursor(), 0);
}

int16_t ECursorManager::GetEffectiveCursor() const { return mCursorId ? mCursorId : mDefaultCursor; }

void ECursorManager::SetDefaultCursor(int16_t id)
{
    mDefaultCursor = id;
    // With a cursor of its own set, the new default waits until SetCursor(0).
    if (mSpriteMode && mSprite && mCursorId == 0)
        mSprite->SetResource(id, 0);
}

CPoint16 ECursorManager::GetMousePosition() const
{
    if (mSpriteMode && mSprite)
        return mSprite->GetLocation();
    int16_t x = 0, y = 0;
    GetMouseState(&x, &y);
    return CPoint16(x, y);
}

CPoint16 ECursorManager::GetClickPoint() const
{
    if (mSpriteMode)
        return mClickPoint;
    int16_t x = 0, y = 0;
    GetMouse(&x, &y);
    return CPoint16(x, y);
}

bool ECursorManager::IsButtonDown()
{
    if (!mSpriteMode)
        return ::IsButtonDown() != 0;
    if (!mSimulatedPress)
        return false;
    // Tested before the timing below, so the release does not wait for another interval.
    if (mReleasePending) {
        // This poll still sees the button down; the next one sees it up.
        mSimulatedPress = 0;
        mReleasePending = 0;
        return true;
    }
    const uint32_t now = Now();
    // The signed difference stays right when the tick counter wraps: with now 5 and the next step
    // at FFFFFFFE it is 7, so the step is due.
    if (static_cast<int32_t>(now - static_cast<uint32_t>(mNextStepTick)) < 0)
        return true;
    if (mStepsDone < mSteps) {
        if (mSprite)
            mSprite->MoveBy(mDragStep);
        ++mStepsDone;
        // Counted from now, not from the missed time: a late poll makes one step and does not
        // catch up.
        mNextStepTick = static_cast<int32_t>(now + static_cast<uint32_t>(mStepInterval));
        return true;
    }
    // The steps are rounded toward zero and may fall short. A drag of 10 in 3 steps moves 3, 3, 3
    // to 9; the next due poll jumps to 10, the one after finds the target reached and marks the
    // release, one more still answers true, and then the button is up.
    if (!mSprite || mSprite->GetLocation() == mDragTarget)
        mReleasePending = 1;
    else
        mSprite->SetPosition(mDragTarget);
    return true;
}

void ECursorManager::ShowPointer()
{
    if (mSpriteMode) {
        if (mSprite)
            mSprite->Show(kShowPlain);
    } else {
        ShowSystemCursor();
    }
}

void ECursorManager::HidePointer()
{
    if (mSpriteMode) {
        if (mSprite)
            mSprite->Hide(kShowPlain);
    } else {
        HideSystemCursor();
    }
}

void ECursorManager::SetSpriteMode(int16_t on)
{
    // Compares truth values, so any non-zero `on` counts as the same mode.
    if ((on != 0) == (mSpriteMode != 0))
        return;
    if (!on) {
        // Cleared before ShowPointer, which would otherwise look for the sprite instead of
        // bringing back the system cursor.
        mSpriteMode = 0;
        delete mSprite;
        mSprite = nullptr;
        ShowPointer();
        return;
    }
    // Hiding, and reading the position for the new sprite, both happen while the mode is still
    // off, so they act on the system pointer. The mode is set last for that reason.
    HidePointer();
    mSprite = new ControlledCursor(GetMousePosition(), GetEffectiveCursor());
    int16_t x = 0, y = 0;
    GetMouse(&x, &y);
    mClickPoint = CPoint16(x, y);
    mSimulatedPress = 0;
    mReleasePending = 0;
    mSpriteMode = 1;
}

void ECursorManager::MovePointerTo(CPoint16 point, int16_t delay, int16_t steps)
{
    if (!mSprite)
        return;
    mSprite->MoveTo(point, delay, steps);
    Wait(10);
}

void ECursorManager::GlidePointer(CPoint16 delta, int16_t delay, int16_t steps)
{
    if (!mSprite)
        return;
    mSprite->Glide(delta, delay, steps);
    Wait(10);
}

void ECursorManager::DragPointerTo(CPoint16 point, int16_t steps, int16_t interval)
{
    // Dragging to the point where the pointer already is gives a zero delta, so no press and no
    // click happen.
    StartSimulatedDrag(point - GetMousePosition(), steps, interval);
}

void ECursorManager::StartSimulatedDrag(CPoint16 delta, int16_t steps, int16_t interval)
{
    if (delta.x == 0 && delta.y == 0)
        return;
    // Keeps the divisions below from dividing by zero.
    if (steps < 1)
        steps = 1;
    // A release left pending by SimulateClick would end this press on the second poll, before any
    // step.
    mReleasePending = 0;
    mSimulatedPress = 1;
    mClickPoint = GetMousePosition();
    mDragTarget = mClickPoint + delta;
    mDragStep = CPoint16(delta.x / steps, delta.y / steps);
    mStepInterval = interval;
    // The first step is due one interval after the press, not at once.
    mNextStepTick = static_cast<int32_t>(Now() + static_cast<uint32_t>(interval));
    mSteps = steps;
    mStepsDone = 0;
    // Comes after all the drag state is set, because the click handler may itself poll
    // IsButtonDown and ask for the click point to follow the drag.
    DeliverClick(mClickPoint);
    Wait(10);
}

void ECursorManager::SimulateClick()
{
    mReleasePending = 1;
    // A handler that polls the button during this click sees it up already, so it takes a click
    // and not a drag.
    mSimulatedPress = 0;
    mClickPoint = GetMousePosition();
    DeliverClick(mClickPoint);
    Wait(10);
}

void ECursorManager::DeliverClick(CPoint16 point)
{
    // The current module's MouseClick, not the descriptor's click entry:
    // the entry also carries out the module's deferred action, which would
    // pop (and delete) a director inside the very handler that runs the
    // simulation. The action waits for the end of that handler's event.
    if (EObjectCORE* module = GetCurrentModule())
        module->MouseClick(point);
}
