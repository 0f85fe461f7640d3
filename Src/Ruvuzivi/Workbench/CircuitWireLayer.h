// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture of a board's wires, over the board picture: it catches
// clicks on the wires' pixels and, loosely, a few pixels beside a wire,
// remembering the wire such a loose test found.
#include <cstdint>

#include "Foundation/EWeakRef.h"
#include "Visual/EAnimation.h"

class CircuitWire;
class CircuitWireLayout;

class CircuitWireLayer : public EAnimation {
public:
    // How far beside a wire a loose test still finds it.
    static constexpr int16_t kLooseTolerance = 3;

    // Shows the picture (which it owns from now on) at the point.
    CircuitWireLayer(CircuitWireLayout* layout, CPoint16 position, int16_t layer, int16_t picture);
    ~CircuitWireLayer() override;

    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;
    // The wire the last test found beside its pixels, or null.
    CircuitWire* GetRememberedWire() const { return mRemembered; }
    void ForgetWire() { Remember(nullptr); }

private:
    void Remember(CircuitWire* wire);

    CircuitWireLayout* mLayout;
    CircuitWire* mRemembered = nullptr;
};
