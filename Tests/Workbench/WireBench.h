// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running lab engine with a wire layout over the parts' test board:
// wires from the shipped wire table, batteries and test resistors around
// them, and helpers that read the wire picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/CSpriteBits.h"
#include "Parts/PartCircuits.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace wiretest {

using Hole = CircuitBoardPosition;
using Ends = std::pair<Hole, Hole>;
using partstest::Bytes;

class WireBench : public partstest::PartCircuits {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PartCircuits::SetUp());
        layout = std::make_unique<CircuitWireLayout>(board.get(), board.get(), kLabWireTable, 0, 0, 0, 0);
    }
    void TearDown() override
    {
        layout.reset();
        PartCircuits::TearDown();
    }

    CircuitWire* Lay(Hole a, Hole b, int32_t selection = kNotSelected)
    {
        return layout->CreateWire(a, b, 0, 0, selection);
    }
    // Every wire's two ends, sorted, so that cases compare whatever the
    // order of laying.
    std::vector<Ends> AllEnds() const
    {
        std::vector<Ends> ends;
        for (CircuitWire* wire : layout->Wires())
            ends.emplace_back(wire->FirstHole(), wire->SecondHole());
        std::sort(ends.begin(), ends.end());
        return ends;
    }
    // A hole's point in the wire picture.
    CPoint16 PicturePoint(Hole hole) { return board->HoleToPoint(hole) - layout->GetLayerOrigin(); }
    uint8_t PixelAt(int16_t picture, CPoint16 p)
    {
        CSpriteBits bits(picture);
        return bits.IsValid() && bits.Block().Contains(p.x, p.y) ? bits.Block().At(p.x, p.y) : uint8_t{0};
    }
    std::vector<uint8_t> PictureBytes(int16_t picture)
    {
        CSpriteBits bits(picture);
        const SPixelBlock& b = bits.Block();
        std::vector<uint8_t> out;
        for (int32_t y = 0; y < b.height; ++y)
            out.insert(out.end(), b.Row(y), b.Row(y) + b.width);
        return out;
    }
    // The remaining wires drawn afresh, oldest first, into a new picture.
    std::vector<uint8_t> FreshDrawing(int16_t schematic)
    {
        const CRect16 size = layout->GetLayer()->GetImageRect();
        const int16_t fresh = NewBitmap(size.Width(), size.Height(), 1);
        FillBitmap(fresh, 0, 0);
        std::vector<CircuitWire*> wires = layout->Wires();
        std::reverse(wires.begin(), wires.end());
        for (CircuitWire* wire : wires)
            wire->DrawPlain(fresh, schematic, kScreenRect);
        std::vector<uint8_t> bytes = PictureBytes(fresh);
        DeleteSprite(fresh);
        return bytes;
    }

    std::unique_ptr<CircuitWireLayout> layout;
};

} // namespace wiretest
