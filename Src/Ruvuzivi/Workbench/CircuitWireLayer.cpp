// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"

#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

CircuitWireLayer::CircuitWireLayer(CircuitWireLayout* layout, CPoint16 position, int16_t layer, int16_t picture)
    : EAnimation(layout, position, layer, picture, 0, 1), mLayout(layout)
{
}

CircuitWireLayer::~CircuitWireLayer() = default;

int16_t CircuitWireLayer::IsClickableAt(CPoint16 point, int16_t loose)
{
    mRemembered = nullptr;
    if (EAnimation::IsClickableAt(point, loose))
        return 1;
    mRemembered = mLayout->FindWireNear(point - GetPosition(), kLooseTolerance);
    return mRemembered ? 1 : 0;
}
