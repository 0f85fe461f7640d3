// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal loop of laying or reshaping a wire: while the mouse button is
// held, a rubber line runs from the fixed hole to the pointer and the hole
// under the pointer is marked; on release it tells which hole was chosen.
// The engine keeps ticking inside; the loop ends on release, on a close or
// after its bound, and when the layout it works for goes.
#include <cstdint>
#include <memory>

#include "Engine/Core/CPoint16.h"
#include "Foundation/CircuitBoardPosition.h"
#include "Foundation/EWeakRef.h"

class CircuitWireLayout;
class EAnimation;

class CircuitWireEditor {
public:
    enum Result : int16_t {
        kReleasedOnHole = 0,  // over another hole, returned
        kReleasedNowhere = 1, // over no acceptable hole, or never moved
        kReleasedOnFixed = 2, // over the fixed hole itself
    };

    // A line of the type's colour and the variant's width (the ink in the
    // schematic view), shown on the layer.
    CircuitWireEditor(CircuitWireLayout* layout, int16_t type, int16_t variant, int16_t schematic, int16_t layer);
    virtual ~CircuitWireEditor();
    CircuitWireEditor(const CircuitWireEditor&) = delete;
    CircuitWireEditor& operator=(const CircuitWireEditor&) = delete;

    virtual int16_t Run(CircuitBoardPosition fixed, CircuitBoardPosition* out);

private:
    void EraseLine();

    int16_t mType;
    int16_t mVariant;
    int16_t mSchematic;
    int16_t mPicture = -1;
    EWeakRef<CircuitWireLayout> mLayout;
    std::unique_ptr<EAnimation> mLineItem;
    // The rubber line's ends in the line picture, and whether it is drawn.
    CPoint16 mFrom{0, 0};
    CPoint16 mTo{0, 0};
    bool mDrawn = false;
};
