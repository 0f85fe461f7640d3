// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWireEditor.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/CircuitBoardPort.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Visual/ECursorManager.h"
#include "Visual/EAnimation.h"
#include "Visual/PressLoop.h"

namespace {

// The corners are put in order first, so it works whichever way the line runs. The negative inset
// then grows the rect by kWireDirtyMargin on every side, which gives even a level or upright line
// an area that covers the stroke's thickness.
CRect16 Around(CPoint16 a, CPoint16 b)
{
    CRect16 r(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    r.Inset(CPoint16(-kWireDirtyMargin, -kWireDirtyMargin));
    return r;
}

// Right and bottom are exclusive, so the largest result is one less: with bounds from 10 to 20, an
// x of 25 becomes 19. Empty bounds return the point as it is, since std::clamp needs a low limit
// no greater than its high one.
CPoint16 Clamped(CPoint16 p, const CRect16& bounds)
{
    if (bounds.IsEmpty())
        return p;
    return CPoint16(std::clamp<int16_t>(p.x, bounds.left, static_cast<int16_t>(bounds.right - 1)),
                    std::clamp<int16_t>(p.y, bounds.top, static_cast<int16_t>(bounds.bottom - 1)));
}

} // namespace

CircuitWireEditor::CircuitWireEditor(CircuitWireLayout* layout, int16_t type, int16_t variant, int16_t schematic,
                                     int16_t layer)
    : mType(type), mVariant(variant), mSchematic(schematic), mLayout(layout)
{
    const CRect16 size = layout->GetLayer()->GetImageRect();
    mPicture = NewBitmap(size.Width(), size.Height(), 1);
    if (mPicture >= 0)
        FillBitmap(mPicture, 0, 0);
    // The item owns the picture from now on.
    mLineItem = std::make_unique<EAnimation>(layout, layout->GetLayerOrigin(), layer, mPicture, 0, 1);
    mLineItem->SetBounds(layout->GetLayerRect());
}

CircuitWireEditor::~CircuitWireEditor() = default;

// Finds the old stroke again from mFrom and mTo, so it must run before either is overwritten. A
// second call in a row does nothing, because mDrawn is already cleared.
void CircuitWireEditor::EraseLine()
{
    if (!mDrawn)
        return;
    mDrawn = false;
    const CRect16 r = Around(mFrom, mTo) & mLineItem->GetImageRect();
    if (r.IsEmpty())
        return;
    FillBitmapRect(mPicture, r, 0, 0);
    const CRect16 screen = r + mLineItem->GetPosition();
    InvalRect(&screen);
}

int16_t CircuitWireEditor::Run(CircuitBoardPosition fixed, CircuitBoardPosition* out)
{
    *out = kNoPosition;
    int16_t result = kReleasedNowhere;
    CircuitWireLayout* layout = mLayout.Get();
    if (!layout)
        return result;
    CircuitBoardPort* board = layout->GetBoard();
    PlayPartSound(kSoundWireStarted);
    ECursorManager::SetCurrentCursor(kCursorWireEnd);
    board->HighlightHole(fixed);

    const CPoint16 origin = mLineItem->GetPosition();
    const CPoint16 anchor = board->HoleToPoint(fixed);
    const CRect16 bounds = mLineItem->GetVisibleRect();
    // A value the pointer will not have, so the first pass counts as a move and works out a result
    // even if the mouse stays still.
    CPoint16 last(INT16_MIN, INT16_MIN);
    PressLoop loop(layout);
    while (loop.Held()) {
        const CPoint16 pointer = ECursorManager::CurrentMousePosition();
        if (pointer != last) {
            last = pointer;
            // Each move starts from a refusal, so the result at release belongs to the last
            // pointer position handled and not to a hole passed earlier.
            result = kReleasedNowhere;
            board->ClearHoleMarks();
            CircuitBoardPosition hole = kNoPosition;
            // A part under the pointer rules out the holes there, so the search for a hole is not
            // even tried.
            if (!board->FindPartAt(pointer) && board->SnapToHole(pointer, &hole)) {
                if (hole == fixed) {
                    *out = kNoPosition;
                    result = kReleasedOnFixed;
                } else {
                    board->MarkHole(hole);
                    *out = hole;
                    result = kReleasedOnHole;
                }
            }
            if (result == kReleasedNowhere)
                *out = kNoPosition;
            EraseLine();
            mFrom = anchor - origin;
            mTo = Clamped(pointer, bounds) - origin;
            // With both ends on one pixel nothing is drawn and mDrawn stays false, so the next
            // EraseLine has nothing to wipe.
            if (mFrom != mTo) {
                DrawWireStroke(mPicture, mFrom, mTo, mType, mVariant, mSchematic, mLineItem->GetImageRect());
                mDrawn = true;
                const CRect16 screen = (Around(mFrom, mTo) & mLineItem->GetImageRect()) + origin;
                InvalRect(&screen);
            }
        }
        loop.Pass();
    }
    if (loop.Gone())
        return kReleasedNowhere;
    board->ClearHoleMarks();
    EraseLine();
    board->UnhighlightHole();
    // A closed loop gives up the choice even if a hole was marked at that moment, so the caller
    // lays no wire there.
    if (loop.Closed()) {
        *out = kNoPosition;
        return kReleasedNowhere;
    }
    return result;
}
