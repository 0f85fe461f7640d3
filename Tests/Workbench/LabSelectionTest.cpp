// SPDX-License-Identifier: GPL-3.0-or-later
// The board's rubber-band selection: what a band takes, a group carried to
// other holes, put back when it does not fit, deleted off the board or with
// the Delete key.
#include <gtest/gtest.h>

#include "LabBoard.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Workbench/CircuitBoardSelection.h"
#include "Ruvuzivi/Workbench/CircuitWireDragEditor.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace {

using labtest::Bytes;
using labtest::RecordText;
namespace code = partrec::code;

constexpr int16_t kKeyBackspace = 8;
constexpr int16_t kKeyDelete = 46;

class LabSelection : public labtest::LabBoard {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LabBoard::SetUp());
        // Two resistors one over the other with a wire between their right
        // legs, a locked bulb far from them, and two wires outside, one
        // older and one newer than the inner one.
        RecordText record;
        record.Add({3, 0, 0, 20, 2, 20, 5, 0, 0, 0, 5, 8, 8, 8, 0, 0, 0, 20, 8, 20, 12, 0});
        record.Add({3});
        record.Part(code::kRES, 1, 5, 5, 0, {0});
        record.Part(code::kRES, 1, 8, 5, 0, {0});
        record.Add({PartTypeIndexOf(code::kLIT), 1, 15, 20, 0, 1, 0});
        record.Add({0});
        ASSERT_TRUE(Load(record.Build())) << labBoard->GetLoadError();
        selection = labBoard->GetSelection();
        sounds.clear();
    }
    CircuitBoardPart* PartAt(CircuitBoardPosition hole)
    {
        for (CircuitPart* part : labBoard->GetParts())
            if (auto* picture = dynamic_cast<CircuitBoardPart*>(part))
                if (picture->FirstConnector() && picture->FirstConnector()->GetHolePosition() == hole)
                    return picture;
        return nullptr;
    }
    // A band round the two resistors and the wire between them.
    void SelectResistors()
    {
        const CRect16 band = PartAt({5, 5})->GetOpaqueRect() | PartAt({8, 5})->GetOpaqueRect();
        ASSERT_EQ(selection->AcceptRect(CRect16(band.left - 12, band.top - 12, band.right + 12, band.bottom + 12)), 1);
    }
    // Carries the group from a resistor by the delta and lets go.
    int16_t Carry(CPoint16 delta)
    {
        const CRect16 opaque = PartAt({5, 5})->GetOpaqueRect();
        const CPoint16 grip((opaque.left + opaque.right) / 2, (opaque.top + opaque.bottom) / 2);
        PressAndCarry(grip, delta);
        const int16_t answer = PartAt({5, 5})->Click(grip, 0);
        Settle();
        platform::SetKeyDown(platform::kVkLButton, false);
        return answer;
    }
    CircuitBoardRectangularSelection* selection = nullptr;
};

TEST_F(LabSelection, ABandTakesThePartsInsideItButNoLockedOne)
{
    SelectResistors();
    EXPECT_EQ(selection->GetParts().size(), 2u);
    EXPECT_TRUE(labBoard->IsInSelection(PartAt({5, 5})));
    EXPECT_FALSE(labBoard->IsInSelection(PartAt({15, 20})));
    ASSERT_NE(selection->GetWireDragEditor(), nullptr);
    const CRect16 fitted = PartAt({5, 5})->GetOpaqueRect() | PartAt({8, 5})->GetOpaqueRect() |
                           selection->GetWireDragEditor()->GetOpaqueRect();
    EXPECT_EQ(selection->GetRect(), fitted) << "the frame is fitted round what it took";

    const CRect16 locked = PartAt({15, 20})->GetOpaqueRect();
    EXPECT_EQ(selection->AcceptRect(CRect16(locked.left - 5, locked.top - 5, locked.right + 5, locked.bottom + 5)), 0);
    EXPECT_TRUE(selection->GetParts().empty());
    EXPECT_EQ(selection->AcceptRect(CRect16(0, 0, 5, 5)), 0) << "an empty band takes nothing";
}

TEST_F(LabSelection, TheGroupMovesToOtherHolesTogether)
{
    SelectResistors();
    ASSERT_NE(selection->GetWireDragEditor(), nullptr) << "the wire between them is taken";
    EXPECT_EQ(selection->GetWireDragEditor()->Wires().size(), 1u);
    EXPECT_EQ(Carry(CPoint16(3 * 15, 2 * 15)), 1);
    EXPECT_NE(labBoard->GetWireLayout()->FindWireBetween({7, 11}, {10, 11}), nullptr) << "the wire came along";
    ASSERT_NE(PartAt({7, 8}), nullptr);
    ASSERT_NE(PartAt({10, 8}), nullptr);
    EXPECT_TRUE(PartAt({7, 8})->IsOnBoard());
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundSelectionPickUp, kSoundSelectionDrop}));
    EXPECT_EQ(selection->GetParts().size(), 2u) << "still selected at the new holes";
    EXPECT_TRUE(labBoard->IsModified());
}

// A press on a wire of the group carries the whole group, as one on a part
// does; over such a wire the pointer shows it will move the group.
TEST_F(LabSelection, APressOnAWireOfTheGroupCarriesTheGroup)
{
    SelectResistors();
    CircuitWireLayout* layout = labBoard->GetWireLayout();
    CircuitWire* inner = layout->FindWireBetween({5, 8}, {8, 8});
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(labBoard->IsWireInSelection(inner));
    const CPoint16 on = labBoard->HoleToPoint({6, 8}) + CPoint16(0, 7);
    ASSERT_EQ(layout->FindWireNear(on - layout->GetLayerOrigin(), 0), inner);

    layout->UpdateWireHover(on);
    EXPECT_EQ(Cursor(), kCursorMove);
    EXPECT_EQ(labBoard->GetHighlightedHole(), kNoPosition) << "no end of it is taken";
    CircuitWire* outside = layout->FindWireBetween({20, 2}, {20, 5});
    ASSERT_NE(outside, nullptr);
    layout->UpdateWireHover(labBoard->HoleToPoint({20, 4}));
    EXPECT_EQ(Cursor(), kCursorWireEnd) << "a wire outside the group is reshaped";

    PressAndCarry(on, CPoint16(3 * 15, 2 * 15));
    EXPECT_EQ(ClickItem(layout->GetLayer(), on), 1);
    EXPECT_NE(layout->FindWireBetween({7, 11}, {10, 11}), nullptr) << "the wire came along";
    EXPECT_EQ(layout->FindWireBetween({5, 8}, {8, 8}), nullptr);
    ASSERT_NE(PartAt({7, 8}), nullptr);
    ASSERT_NE(PartAt({10, 8}), nullptr);
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundSelectionPickUp, kSoundSelectionDrop}));
    EXPECT_EQ(selection->GetParts().size(), 2u) << "still the group";
}

// The band takes a wire when both its ends lie inside it, however close to
// its edge; one end outside by a pixel and it is left.
TEST_F(LabSelection, ABandTakesAWireWhoseEndsLieInsideIt)
{
    CircuitWireLayout* layout = labBoard->GetWireLayout();
    CircuitWire* wire = layout->FindWireBetween({20, 8}, {20, 12});
    ASSERT_NE(wire, nullptr);
    const CPoint16 a = labBoard->HoleToPoint({20, 8});
    const CPoint16 b = labBoard->HoleToPoint({20, 12});
    auto band = [](int left, int top, int right, int bottom) { return CRect16(left, top, right, bottom); };
    ASSERT_EQ(selection->AcceptRect(band(a.x, a.y, b.x + 1, b.y + 1)), 1);
    ASSERT_NE(selection->GetWireDragEditor(), nullptr);
    EXPECT_EQ(selection->GetWireDragEditor()->Wires(), (std::vector<CircuitWire*>{wire}));
    EXPECT_EQ(selection->AcceptRect(band(a.x + 1, a.y, b.x + 1, b.y + 1)), 0);
    EXPECT_EQ(selection->AcceptRect(band(a.x, a.y, b.x, b.y + 1)), 0);
}

TEST_F(LabSelection, ARefusedDropPutsEverythingBack)
{
    const Bytes before = Saved();
    SelectResistors();
    // Half off the bottom of the board: the lower resistor finds no holes.
    Carry(CPoint16(0, 14 * 15));
    EXPECT_EQ(Saved(), before) << "parts and wires back, each listed where it was";
    EXPECT_EQ(labBoard->GetWireLayout()->WireCount(), 3);
    EXPECT_EQ(sounds.back(), kSoundSelectionRefused);
    EXPECT_TRUE(PartAt({5, 5})->IsOnBoard());
}

TEST_F(LabSelection, DroppedOffTheBoardTheGroupGoesBackToTheBin)
{
    const int16_t resistors = Quantity(code::kRES, 1);
    SelectResistors();
    // Far left, over the bin.
    EXPECT_EQ(Carry(CPoint16(-150 - 5 * 15, 0)), 1);
    EXPECT_EQ(PartAt({5, 5}), nullptr);
    EXPECT_EQ(labBoard->GetParts().size(), 1u);
    EXPECT_EQ(Quantity(code::kRES, 1), resistors + 2);
    EXPECT_EQ(sounds.back(), kSoundDeleteReal);
    EXPECT_TRUE(selection->IsEmpty());
}

TEST_F(LabSelection, TheDeleteKeyDeletesTheGroupWithTheSoundOfTheView)
{
    EXPECT_EQ(labBoard->Key(kKeyDelete, 0), 0) << "nothing selected: not taken";
    EXPECT_TRUE(sounds.empty());
    SelectResistors();
    EXPECT_EQ(labBoard->Key(kKeyDelete, 0), 1);
    Settle();
    EXPECT_EQ(labBoard->GetParts().size(), 1u);
    EXPECT_EQ(sounds, std::vector<int16_t>{kSoundDeleteReal});

    sounds.clear();
    labBoard->ShowSchematic();
    ASSERT_TRUE(Load(Saved()));
    const CRect16 locked = PartAt({15, 20})->GetOpaqueRect();
    PartAt({15, 20})->SetSelected(0);
    ASSERT_EQ(selection->AcceptRect(locked), 1);
    EXPECT_EQ(labBoard->Key(kKeyBackspace, 0), 1);
    EXPECT_EQ(sounds, std::vector<int16_t>{kSoundDeleteSchematic});
}

} // namespace
