// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "EventQueueFixture.h"
#include "Platform/EventLoop.h"
#include "Platform/Input.h"
#include "Platform/TextInput.h"
#include "Platform/VirtualKeys.h"

namespace {

using namespace platform;

TEST(TextInput, Windows1252FromUtf8)
{
    struct Case {
        const char* utf8;
        std::string expected;
    } cases[] = {
        {"abc", "abc"},
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9"},           // é t é
        {"\xE2\x82\xAC", "\x80"},                      // euro sign
        {"\xE2\x80\xA6", "\x85"},                      // horizontal ellipsis
        {"\xC5\x93\xE2\x84\xA2", "\x9C\x99"},          // oe, trade mark
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},              // no-break space, y diaeresis
        {"\xD0\x96x", "x"},                            // Cyrillic: not in the set
        {"\xF0\x9F\x98\x80", ""},                      // an emoji
        {"\t\r\x7F", ""},                              // control characters type nothing
        {"\xC2\x81", ""},                              // C1 control: unused in the set
        {"a\x80" "b", "ab"},                           // stray continuation byte
        {"\xC3" "b", "b"},                             // cut short
        {"\xC0\xA9", ""},                              // overlong
        {"\xED\xA0\x80z", "z"},                        // a surrogate
        {"\xF4\x90\x80\x80", ""},                      // beyond Unicode
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.expected) << c.utf8;
    EXPECT_EQ(Windows1252FromUtf8(nullptr), "");
}

class TypedText : public platformtest::EventQueueFixture {};

TEST_F(TypedText, TheTextGoesWithTheKeyThatTypedIt)
{
    InjectVirtualKey('E', true);
    InjectText("\xC3\xA9");
    Event e = Next();
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.key, 'E');
    EXPECT_EQ(e.text, 0xE9);
    EXPECT_FALSE(HasPendingEvents());

    // A key that types nothing keeps text 0.
    InjectVirtualKey(kVkLeft, true);
    EXPECT_EQ(Next().text, 0);
}

TEST_F(TypedText, TextWithoutAKeyOfItsOwnComesAsCharEvents)
{
    // An input method's composition: several characters after one key, or
    // text after the key's event has gone.
    InjectVirtualKey(kVkReturn, true);
    InjectText("ab\xC3\xBC");
    Event e = Next();
    EXPECT_EQ(e.kind, EventKind::KeyDown);
    EXPECT_EQ(e.text, 'a');
    e = Next();
    EXPECT_EQ(e.kind, EventKind::Char);
    EXPECT_EQ(e.key, 0);
    EXPECT_EQ(e.text, 'b');
    e = Next();
    EXPECT_EQ(e.kind, EventKind::Char);
    EXPECT_EQ(e.text, 0xFC);

    // The key came up before the text: the text stands alone.
    InjectVirtualKey('X', true);
    InjectVirtualKey('X', false);
    InjectText("x");
    EXPECT_EQ(Next().text, 0);
    EXPECT_EQ(Next().kind, EventKind::KeyUp);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::Char);
    EXPECT_EQ(e.text, 'x');

    // AltGr (the right Alt) makes the key a system key, which the view never
    // sees: what it typed comes as a character of its own.
    InjectKey(230, true); // right Alt
    InjectVirtualKey('Q', true);
    InjectText("@");
    EXPECT_EQ(Next().kind, EventKind::SysKeyDown);
    EXPECT_EQ(Next().kind, EventKind::SysKeyDown);
    e = Next();
    EXPECT_EQ(e.kind, EventKind::Char);
    EXPECT_EQ(e.text, '@');
    EXPECT_TRUE(e.alt);
    InjectKey(230, false);
    Next();

    // Text the font set cannot show makes no event at all.
    InjectText("\xE4\xB8\xAD");
    EXPECT_FALSE(HasPendingEvents());
}

} // namespace
