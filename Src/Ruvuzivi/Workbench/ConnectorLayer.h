// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture over the lab board on which the hole markers are painted:
// an off-screen picture of the board's size, colour 0 transparent. Only a
// hole with a connector in it catches clicks; the rest of the layer lets
// them through to the board picture.
#include <cstdint>

#include "Engine/Core/CPoint16.h"
#include "Visual/EAnimation.h"

class CircuitBoard;

class ConnectorLayer : public EAnimation {
public:
    // Over the board picture at `location`, `size` large, on `layer`.
    ConnectorLayer(CircuitBoard* board, CPoint16 location, CPoint16 size, int16_t layer);
    ~ConnectorLayer() override;

    int16_t IsClickableAt(CPoint16 point, int16_t loose) override;

    // Copies the layer's picture into another picture at a point, colour 0
    // transparent.
    void StampInto(int16_t picture, CPoint16 point);
    // Whether it has a picture of its own (none without a board picture).
    bool HasPicture() const { return mHasPicture; }

private:
    CircuitBoard* mBoard;
    bool mHasPicture;
};
