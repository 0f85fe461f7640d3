// SPDX-License-Identifier: GPL-3.0-or-later
// The mouse on wires: laying a wire by a press and drag from a hole, and
// reshaping, deleting and locking wires on the wire layer.
#include <gtest/gtest.h>

#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/Workbench/CircuitWireEditor.h"
#include "Ruvuzivi/Workbench/CircuitWireLayer.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EDirectorRouting.h"
#include "Visual/EVisualLayer.h"
#include "WireBench.h"

namespace wiretest {
namespace {

class LabWireEditing : public WireBench {
protected:
    Bytes Written()
    {
        DataWriter writer;
        layout->Write(&writer);
        return Bytes(writer.Data(), writer.Data() + writer.Size());
    }
    CPoint16 At(Hole hole) { return board->HoleToPoint(hole); }
    // A press on the wire layer at the point, carried to `to` and let go.
    int16_t DragWireEnd(CPoint16 at, CPoint16 to, int16_t modifiers = 0)
    {
        const CPoint16 half(static_cast<int16_t>((at.x + to.x) / 2), static_cast<int16_t>((at.y + to.y) / 2));
        PressAt(at, {{half.x, half.y, true}, {to.x, to.y, true}, {to.x, to.y, false}});
        return ClickItem(layout->GetLayer(), at, modifiers);
    }
};

TEST_F(LabWireEditing, ADragFromAHoleLaysTheWire)
{
    const CPoint16 from = At({4, 2});
    const CPoint16 to = At({4, 9});
    PressAt(from, {{int16_t(from.x + 30), from.y, true}, {to.x, to.y, true}, {to.x, to.y, false}});
    sounds.clear();
    EXPECT_EQ(layout->StartWire({4, 2}), 1);
    EXPECT_EQ(AllEnds(), (std::vector<Ends>{{{4, 2}, {4, 9}}}));
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundWireStarted, kSoundWireLaid}));
    // The rubber line is gone with the editor; the hole marks are cleared.
    EXPECT_TRUE(board->MarkedHoles().empty());
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);

    // Let go off the board, or over the start hole: nothing laid.
    for (CPoint16 end : {CPoint16(5, 5), from}) {
        PressAt(from, {{int16_t(from.x + 30), from.y, true}, {end.x, end.y, true}, {end.x, end.y, false}});
        sounds.clear();
        EXPECT_EQ(layout->StartWire({4, 2}), 0);
        EXPECT_EQ(layout->WireCount(), 1);
        EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundWireStarted, kSoundRefused}));
    }
}

TEST_F(LabWireEditing, ReshapingMovesDeletesOrPutsBack)
{
    struct Case {
        const char* name;
        CPoint16 releaseAt;
        std::vector<Ends> expected;
        int16_t sound;
    };
    // The press near the right end of a wire from (2, 2) to (2, 8): the
    // left end stays.
    const Case cases[] = {
        {"to another hole", At({6, 8}), {{{2, 2}, {6, 8}}}, kSoundWireLaid},
        {"onto its fixed end", At({2, 2}), {}, kSoundDeleteReal},
        {"outside the board", CPoint16(5, 5), {{{2, 2}, {2, 8}}}, kSoundRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layout->DeleteAllWires();
        ASSERT_NE(Lay({2, 2}, {2, 8}), nullptr);
        const Bytes before = Written();
        sounds.clear();
        EXPECT_EQ(DragWireEnd(At({2, 7}), c.releaseAt), 1);
        EXPECT_EQ(AllEnds(), c.expected);
        ASSERT_FALSE(sounds.empty());
        EXPECT_EQ(sounds.back(), c.sound);
        if (c.sound == kSoundRefused) {
            EXPECT_EQ(Written(), before);
        }
    }
}

TEST_F(LabWireEditing, AltLocksAndUnlocks)
{
    CircuitWire* wire = Lay({3, 1}, {3, 6});
    ASSERT_NE(wire, nullptr);
    const CPoint16 on = At({3, 4});
    sounds.clear();
    EXPECT_EQ(ClickItem(layout->GetLayer(), on, kModifierAlt), 1);
    EXPECT_TRUE(wire->IsSelected());
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundRefused}));
    // Locked: a drag does not move it, and its inner holes catch nothing.
    EXPECT_EQ(DragWireEnd(on, At({8, 8})), 0);
    EXPECT_EQ(AllEnds(), (std::vector<Ends>{{{3, 1}, {3, 6}}}));
    EXPECT_EQ(layout->AcceptsHole({3, 3}), 0);
    EXPECT_EQ(layout->AcceptsHole({3, 6}), 1);

    // A plain click that unlocks it: no drag follows, nothing sounds.
    screentest::Script().steps.clear();
    sounds.clear();
    EXPECT_EQ(ClickItem(layout->GetLayer(), on, kModifierAlt), 1);
    EXPECT_FALSE(wire->IsSelected());
    EXPECT_TRUE(sounds.empty());
}

// Where two wires cross at a hole, the wire a connector dropped there would
// split decides whether the hole takes it: the newest one through it.
TEST_F(LabWireEditing, AHoleIsRefusedOnlyWhenTheNewestWireThroughItIsLocked)
{
    struct Case {
        bool olderLocked, newerLocked;
        int16_t accepts;
    } cases[] = {{true, false, 1}, {false, true, 0}, {true, true, 0}, {false, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.olderLocked << c.newerLocked);
        layout->DeleteAllWires();
        ASSERT_NE(Lay({3, 1}, {3, 9}, c.olderLocked ? 1 : kNotSelected), nullptr);
        CircuitWire* newer = Lay({1, 5}, {6, 5}, c.newerLocked ? 1 : kNotSelected);
        ASSERT_NE(newer, nullptr);
        ASSERT_EQ(layout->FindWireThrough({3, 5}), newer);
        EXPECT_EQ(layout->AcceptsHole({3, 5}), c.accepts);
    }
}

// Alt+click ends the wire layer's hover (the hole it lit goes dark) before
// the wire is locked.
TEST_F(LabWireEditing, AltEndsTheHoverOfTheWire)
{
    CircuitWire* wire = Lay({3, 1}, {3, 6});
    ASSERT_NE(wire, nullptr);
    const CPoint16 on = At({3, 5});
    platform::SetMousePosition(on.x, on.y);
    for (int i = 0; i < 40 && !layout->GetLayer()->IsHovered(); ++i) {
        clock.Advance(1);
        TrackModuleMouseOver();
    }
    ASSERT_TRUE(layout->GetLayer()->IsHovered());
    EXPECT_EQ(board->GetHighlightedHole(), (Hole{3, 1}));
    EXPECT_EQ(ClickItem(layout->GetLayer(), on, kModifierAlt), 1);
    EXPECT_TRUE(wire->IsSelected());
    EXPECT_FALSE(layout->GetLayer()->IsHovered());
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
    platform::SetMousePosition(0, 0);
}

// The pointer rests over a wire: the hover follows the wire going and
// coming back, and the wire a click elsewhere left remembered, as when the
// layers were asked every tick.
TEST_F(LabWireEditing, TheHoverOverARestingPointerFollowsTheWires)
{
    const CPoint16 on = At({3, 5});
    platform::SetMousePosition(on.x, on.y);
    // The clock counts milliseconds: one check a tick, a sixtieth of a second.
    auto check = [&](int checks = 3) {
        for (int i = 0; i < checks; ++i) {
            clock.Advance(17);
            TrackModuleMouseOver();
        }
    };
    CircuitWire* wire = Lay({3, 1}, {3, 6});
    ASSERT_NE(wire, nullptr);
    check();
    ASSERT_TRUE(layout->GetLayer()->IsHovered());
    EXPECT_EQ(board->GetHighlightedHole(), (Hole{3, 1}));
    const uint32_t asked = EModuleVisuals::Current()->mHoverHitTests;
    check(10);
    EXPECT_EQ(EModuleVisuals::Current()->mHoverHitTests, asked);

    // A test at another wire leaves that one remembered: the next check
    // asks again and remembers the wire under the pointer.
    CircuitWire* other = Lay({5, 1}, {5, 6});
    ASSERT_NE(other, nullptr);
    check();
    ASSERT_EQ(layout->GetLayer()->IsClickableAt(At({5, 3}) + CPoint16(0, 5), 0), 1);
    ASSERT_EQ(layout->GetLayer()->GetRememberedWire(), other);
    check(1);
    const CircuitWire* remembered = layout->GetLayer()->GetRememberedWire();
    FindItemAt(on);
    EXPECT_EQ(remembered, layout->GetLayer()->GetRememberedWire());

    layout->DeleteWire(wire);
    check();
    EXPECT_FALSE(layout->GetLayer()->IsHovered());
    EXPECT_EQ(FindItemAt(on), EModuleVisuals::Current()->mHoveredItem);
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
    ASSERT_NE(Lay({3, 1}, {3, 6}), nullptr);
    check();
    EXPECT_TRUE(layout->GetLayer()->IsHovered());
    EXPECT_EQ(board->GetHighlightedHole(), (Hole{3, 1}));
    EndHover();
    platform::SetMousePosition(0, 0);
}

TEST_F(LabWireEditing, DeleteModeRemovesTheWireUnderThePointer)
{
    lab.mode = kEditModeDelete;
    ASSERT_NE(Lay({3, 1}, {3, 6}), nullptr);
    ASSERT_NE(Lay({5, 1}, {5, 6}), nullptr);
    sounds.clear();
    // Beside the line, within the loose test's reach.
    const CPoint16 beside = At({5, 3}) + CPoint16(0, 5);
    ASSERT_EQ(layout->GetLayer()->IsClickableAt(beside, 0), 1);
    EXPECT_EQ(ClickItem(layout->GetLayer(), beside), 1);
    EXPECT_EQ(AllEnds(), (std::vector<Ends>{{{3, 1}, {3, 6}}}));
    EXPECT_EQ(sounds, (std::vector<int16_t>{kSoundDeleteReal}));
}

TEST_F(LabWireEditing, HoverShowsWhatAPressWouldDo)
{
    CircuitWire* wire = Lay({3, 1}, {3, 6});
    ASSERT_NE(wire, nullptr);
    const CPoint16 nearRight = At({3, 5});
    layout->UpdateWireHover(nearRight);
    EXPECT_EQ(Cursor(), kCursorWireEnd);
    EXPECT_EQ(board->GetHighlightedHole(), (Hole{3, 1}));
    lab.mode = kEditModeDelete;
    layout->UpdateWireHover(nearRight);
    EXPECT_EQ(Cursor(), kCursorDelete);
    wire->Select();
    layout->UpdateWireHover(nearRight);
    EXPECT_EQ(Cursor(), kCursorLocked);
    layout->ItemMouseLeave(layout->GetLayer());
    EXPECT_EQ(Cursor(), kCursorDefault);
    EXPECT_EQ(board->GetHighlightedHole(), kNoPosition);
}

} // namespace
} // namespace wiretest
