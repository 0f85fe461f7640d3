// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"

#include "Engine/Core/SceneGeneration.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

CircuitWireLayer::CircuitWireLayer(CircuitWireLayout* layout, CPoint16 position, int16_t layer, int16_t picture)
    : EAnimation(layout, position, layer, picture, 0, 1), mLayout(layout)
{
}

CircuitWireLayer::~CircuitWireLayer() = default;

int16_t CircuitWireLayer::IsClickableAt(CPoint16 point, int16_t loose)
{
    if (EAnimation::IsClickableAt(point, loose)) {
        Remember(nullptr);
        return 1;
    }
    Remember(mLayout->FindWireNear(point - GetPosition(), kLooseTolerance));
    return mRemembered ? 1 : 0;
}

void CircuitWireLayer::Remember(CircuitWire* wire)
{
    // The hover's result holds the remembered wire too: a test elsewhere
    // (a click) that remembers another one has the hover ask again.
    if (wire != mRemembered)
        display::BumpSceneGeneration();
    mRemembered = wire;
}
