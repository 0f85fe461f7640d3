// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "EventQueueFixture.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"

namespace {

using namespace platform;

// Checks how injected keys, clicks and focus changes become queued events and held-key state.
// Events come out in the order they went in unless one is asked for by kind, so each test has to
// read or discard every event ahead of the one it checks. The held state changes at the injection,
// not when the event is read, and several checks depend on that gap.
class InputTest : public platformtest::EventQueueFixture {};

TEST_F(InputTest, ScancodesBecomeTheVirtualKeysTheEngineComparesWith)
{
    // SDL scancodes are the USB usage numbers.
    struct Case {
        // Letters run from 4, so 'Z' is 4 + 25 = 29. Digits start at '1', which puts '0' last at
        // 39, and the keypad does the same: 89 is its 1 and 98 its 0. Codes with no key, such as 0
        // and 1000, must give kVkNone.
        int scancode;
        int vk;
    } cases[] = {
        {4, 'A'},   {29, 'Z'},  {30, '1'},  {38, '9'},  {39, '0'},  {40, kVkReturn}, {41, kVkEscape},
        {44, kVkSpace}, {58, kVkF1}, {67, kVkF10}, {69, kVkF12}, {86, kVkSubtract}, {87, kVkAdd},
        {80, kVkLeft}, {82, kVkUp}, {98, kVkNumpad0}, {89, kVkNumpad0 + 1}, {224, kVkLControl},
        {226, kVkLMenu}, {229, kVkRShift}, {0, kVkNone}, {1000, kVkNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.vk) << "scancode " << c.scancode;
}

TEST_F(InputTest, KeyStateFollowsPressesOfEitherSide)
{
    EXPECT_FALSE(IsControlDown());
    InjectKey(228, true); // right Ctrl
    EXPECT_TRUE(IsControlDown());
    // Only the top bit may be set while the key is held. The cast is needed because the state is a
    // signed 16-bit value, in which 0x8000 is negative.
    EXPECT_EQ(AsyncKeyState(kVkControl), static_cast<int16_t>(0x8000));
    InjectKey(225, true); // left Shift
    EXPECT_TRUE(IsShiftDown());
    EXPECT_FALSE(IsAltDown());
    // Shift stays down past this release, so the loss of focus below has a held key to clear.
    InjectKey(228, false);
    EXPECT_FALSE(IsControlDown());
    EXPECT_EQ(AsyncKeyState(kVkControl), 0);
    // Focus lost: the releases go elsewhere, so nothing stays held.
    InjectFocus(false);
    EXPECT_FALSE(IsShiftDown());
}

TEST_F(InputTest, KeysArriveAsKeyDownButAltKeysAndF10AreSystemKeys)
{
    InjectVirtualKey('X', true);
    InjectVirtualKey('X', false);
    Event e = Next();
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.key, 'X');
    EXPECT_EQ(Next().kind, EventKind::KeyUp);

    // No Alt is held here: F10 is a system key by itself.
    InjectVirtualKey(kVkF10, true);
    EXPECT_EQ(Next().kind, EventKind::SysKeyDown);

    // Alt is not released again in this test, which is why the F4 press (kVkF1 + 3) that follows
    // is a system key.
    InjectVirtualKey(kVkMenu, true);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::SysKeyDown);
    EXPECT_EQ(e.key, kVkMenu);
    InjectVirtualKey(kVkF1 + 3, true);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::SysKeyDown);
    EXPECT_EQ(e.key, kVkF1 + 3);
    // With Ctrl held too, the key reaches the view (the engine's Ctrl+Alt keys).
    InjectVirtualKey(kVkControl, true);
    // Discards the press of Ctrl itself, so that the next event read is the 'S'.
    Next();
    InjectVirtualKey('S', true);
    // Ctrl goes up before the 'S' is read, so the modifiers stored in the event and those held now
    // differ.
    InjectVirtualKey(kVkControl, false);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.key, 'S');
    // The event keeps the modifiers it was made with.
    EXPECT_TRUE(e.control);
    EXPECT_TRUE(e.alt);
    EXPECT_FALSE(e.shift);
    EXPECT_FALSE(IsControlDown());
    // What the engine's key handling is given: the event's, not the held ones.
    EXPECT_TRUE(e.Modifiers().control);
    EXPECT_TRUE(e.Modifiers().alt);
    EXPECT_FALSE(HeldModifiers().control);
    EXPECT_TRUE(HeldModifiers().alt);
}

TEST_F(InputTest, SecondPressOfADoubleClickComesAsADoubleClick)
{
    InjectLeftButton(10, 20, true, 1);
    InjectLeftButton(10, 20, false, 1);
    InjectLeftButton(11, 21, true, 2);
    // A click count of 3 must come as a plain press again, not as a second double click.
    InjectLeftButton(12, 22, true, 3);
    Event e = Next();
    EXPECT_EQ(e.kind, EventKind::LButtonDown);
    EXPECT_EQ(e.x, 10);
    EXPECT_EQ(e.y, 20);
    EXPECT_EQ(Next().kind, EventKind::LButtonUp);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::LButtonDoubleClick);
    EXPECT_EQ(e.x, 11);
    EXPECT_EQ(Next().kind, EventKind::LButtonDown);
}

TEST_F(InputTest, QueueTakesByKindAndRemovesSelectively)
{
    InjectLeftButton(1, 1, true);
    InjectVirtualKey('A', true);
    InjectClose();
    InjectFocus(true);
    Event e;
    ASSERT_TRUE(TakeEventOfKind(EventKind::Close, e));
    EXPECT_FALSE(HasEventOfKind(EventKind::Close));
    // The true must also take the event out: nothing else here removes it, yet the queue has to be
    // empty once the key press is read.
    EXPECT_TRUE(HasEventOfKind(EventKind::Activate, true));
    RemoveEvents([](const Event& ev) { return ev.kind == EventKind::LButtonDown; });
    ASSERT_TRUE(TakeEvent(e));
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_FALSE(TakeEvent(e));
}

} // namespace
