// SPDX-License-Identifier: GPL-3.0-or-later
// Text entry fields on the display engine with the test font: keys typed
// through the engine's key message, the caret following the text, the
// frame's three looks, the highlight selection, the group's focus and Tab,
// clicks and the shared caret blink on the stepped clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/CAnimList.h"
#include "Platform/Clock.h"
#include "Platform/VirtualKeys.h"
#include "Support/PlainApp.h"
#include "TextFixture.h"
#include "Visual/CTextBox.h"
#include "Visual/CTextEntryField.h"
#include "Visual/CTextEntryGroup.h"
#include "Visual/CTxtFont.h"

namespace {

using namespace texttest;

constexpr int16_t kCaret = 60;   // 1 x 8
constexpr int16_t kFrame = 70;   // 70 enabled, 71 focused, 72 disabled
constexpr uint8_t kHighlight = 33;
constexpr int kBoxX = 100;
constexpr int kBoxY = 50;

class TextEntry : public TextFixture {
protected:
    void SetUp() override
    {
        resfile::CResFileWriter writer;
        writer.Add(restag::kSPR, 1000 + kCaret, spriteres::EncodeSprite(1, 8, Filled(1, 8, 5), true));
        writer.Add(restag::kSPR, 1000 + kFrame, spriteres::EncodeSprite(40, 12, Filled(40, 12, 6), true));
        writer.Add(restag::kSPR, 1000 + kFrame + 1, spriteres::EncodeSprite(44, 16, Filled(44, 16, 7), true));
        writer.Add(restag::kSPR, 1000 + kFrame + 2, spriteres::EncodeSprite(40, 12, Filled(40, 12, 8), true));
        Open(writer);
        font = std::make_unique<CTxtFont>(kFontId, 12, 1);
        CTextEntryField::SetLastBlinkTick(0);
    }
    void TearDown() override
    {
        platform::ReleaseAllKeys();
        TextFixture::TearDown();
    }

    STextEntryFieldSetup Setup(int16_t index = 0)
    {
        STextEntryFieldSetup s;
        s.font = font.get();
        s.position = CPoint16(kBoxX, kBoxY + 30 * index);
        s.width = 40;
        s.height = 12;
        s.caretSprite = kCaret;
        s.caretTop = static_cast<int16_t>(kBoxY + 30 * index + 2);
        s.frameSprite = kFrame;
        s.frameCentre = CPoint16(kBoxX + 20, kBoxY + 30 * index + 6);
        s.maxLength = 6;
        s.hotSpot = static_cast<int16_t>(10 + index);
        s.hotSpotRect = CRect16(kBoxX, kBoxY + 30 * index, kBoxX + 40, kBoxY + 30 * index + 12);
        return s;
    }

    // A key as the engine hands it over: its code and what it typed.
    static void Press(CTextEntryField& field, int16_t key, int typed = 0)
    {
        const KeyMessageScope message(key, typed);
        field.Key(key);
    }
    static void Settle(CTextEntryField& field)
    {
        WaitForAnim(field.GetCaretAnim());
        if (field.GetFrameAnim())
            WaitForAnim(field.GetFrameAnim());
    }
    static int16_t FrameLook(CTextEntryField& field)
    {
        Settle(field);
        return static_cast<int16_t>(GetAnimSprite(field.GetFrameAnim()) % 1000);
    }
    static std::string Text(const CTextEntryField& field) { return field.GetText().GetChars(); }

    platform::SteppedClock clock{1000000};
    platform::ScopedClock scoped{clock};
    std::unique_ptr<CTxtFont> font;
};

TEST_F(TextEntry, KeysTypeDeleteAndMoveTheCaretWhichFollowsTheText)
{
    CTextEntryGroup group;
    auto* field = new CTextEntryField(Setup());
    group.AddField(field);
    group.SetFocus(field);
    struct Step {
        int16_t key;
        int typed;
        const char* text;
        int16_t caret;
        int16_t caretX; // the font: A 5, B 6, C 4, blank 3, spacing 1
    } steps[] = {
        {'A', 'A', "A", 1, kBoxX + 5},
        {'B', 'B', "AB", 2, kBoxX + 12},
        {platform::kVkLeft, 0, "AB", 1, kBoxX + 5},
        {'C', 'C', "ACB", 2, kBoxX + 10},
        {platform::kVkShift, 0, "ACB", 2, kBoxX + 10},
        {platform::kVkBack, 0, "AB", 1, kBoxX + 5},
        {platform::kVkDelete, 0, "A", 1, kBoxX + 5},
        {platform::kVkSpace, ' ', "A ", 2, kBoxX + 9},
        {'W', 'W', "A W", 3, kBoxX + 30},
        {'W', 'W', "A W", 3, kBoxX + 30},                 // 20 more: no room in 40
        {platform::kVkHome, 0, "A W", 3, kBoxX + 30},     // types nothing
        {platform::kVkRight, 0, "A W", 3, kBoxX + 30},
        {platform::kVkLeft, 0, "A W", 2, kBoxX + 9},
        {platform::kVkLeft, 0, "A W", 1, kBoxX + 5},
        {platform::kVkLeft, 0, "A W", 0, kBoxX - 1},      // an empty range measures minus the spacing
        {platform::kVkDelete, 0, "W", 0, kBoxX - 1},      // the blank at the start goes too
        {platform::kVkOemPeriod, 0, ".W", 1, kBoxX},      // the key map's 190 is the point; no glyph here
    };
    for (const Step& s : steps) {
        Press(*field, s.key, s.typed);
        Settle(*field);
        EXPECT_EQ(Text(*field), s.text) << "key " << s.key;
        EXPECT_EQ(field->GetCaret(), s.caret) << "key " << s.key;
        EXPECT_EQ(GetAnimX(field->GetCaretAnim()), s.caretX) << "key " << s.key;
        EXPECT_EQ(GetAnimY(field->GetCaretAnim()), kBoxY + 2);
        EXPECT_TRUE(field->IsCaretShown()) << "a key leaves the caret drawn";
        EXPECT_TRUE(field->IsBlinking()) << "and blinking again";
    }
    // Without the typed character (a key injected without text) the key map
    // answers: Shift+A is a capital.
    field->SetText("");
    platform::SetKeyDown(platform::kVkLShift, true);
    Press(*field, 'A');
    EXPECT_EQ(Text(*field), "A");
}

TEST_F(TextEntry, TheFrameShowsEnabledFocusedAndDisabledCentredOnItsCentre)
{
    CTextEntryGroup group;
    auto* field = new CTextEntryField(Setup());
    group.AddField(field);
    EXPECT_EQ(FrameLook(*field), kFrame);
    EXPECT_EQ(GetAnimX(field->GetFrameAnim()), kBoxX);
    group.SetFocus(field);
    EXPECT_EQ(FrameLook(*field), kFrame + 1);
    EXPECT_EQ(GetAnimX(field->GetFrameAnim()), kBoxX - 2) << "the bigger focused look stays centred";
    EXPECT_EQ(GetAnimY(field->GetFrameAnim()), kBoxY - 2);
    EXPECT_TRUE(field->IsCaretShown());
    // Disabling the focused field takes the focus away first.
    group.EnableFields(field, 0);
    EXPECT_EQ(group.GetFocus(), nullptr);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(FrameLook(*field), kFrame + 2);
    EXPECT_FALSE(field->IsCaretShown());
    // A disabled field takes no click.
    EXPECT_EQ(group.ClickAt(field->GetTextBox()->GetAnim(), 0), 0);
    group.EnableFields(nullptr, 1);
    EXPECT_EQ(FrameLook(*field), kFrame);
    // Disabling the field directly also leaves the group without a focus.
    group.SetFocus(field);
    field->SetEnabled(0);
    EXPECT_EQ(group.GetFocus(), nullptr);
}

TEST_F(TextEntry, AHighlightFieldSelectsItsWholeTextOnFocusAndTypingReplacesIt)
{
    STextEntryFieldSetup s = Setup();
    s.highlightColour = kHighlight;
    CTextEntryGroup group;
    auto* field = new CTextEntryField(s);
    group.AddField(field);
    field->SetText("ABC");
    group.SetFocus(field);
    EXPECT_TRUE(field->IsAllSelected());
    EXPECT_FALSE(field->IsBlinking());
    Settle(*field);
    EXPECT_FALSE(field->IsCaretShown());
    // Every character cell is painted in the highlight colour.
    const SPixels selected = ReadSprite(field->GetTextBox()->GetBitmap());
    const SPixels::SSpan cells = selected.Columns(0, selected.height, kHighlight);
    EXPECT_EQ(cells.first, 0);
    EXPECT_GE(cells.last, 14);
    EXPECT_EQ(font->GetCellBackground(), 0) << "the font draws transparently again";

    // Right drops the selection to the end.
    Press(*field, platform::kVkRight);
    EXPECT_FALSE(field->IsAllSelected());
    EXPECT_EQ(field->GetCaret(), 3);
    EXPECT_EQ(ReadSprite(field->GetTextBox()->GetBitmap()).Columns(0, 12, kHighlight).first, -1);
    // Focus again: selected again; a character replaces the whole text.
    group.SetFocus(nullptr);
    group.SetFocus(field);
    Press(*field, 'B', 'B');
    EXPECT_EQ(Text(*field), "B");
    EXPECT_FALSE(field->IsAllSelected());
    EXPECT_TRUE(field->IsCaretShown());
    EXPECT_TRUE(field->IsBlinking()) << "the caret blinks again once the selection is gone";
    // A click on the selected field's text drops the selection.
    group.SetFocus(nullptr);
    group.SetFocus(field);
    EXPECT_TRUE(field->HandleClick(field->GetTextBox()->GetAnim()));
    EXPECT_FALSE(field->IsAllSelected());
    EXPECT_FALSE(field->HandleClick(nullptr));
}

TEST_F(TextEntry, TabMovesTheFocusToTheNextEnabledField)
{
    struct Case {
        const char* what;
        std::vector<int> enabled; // per field
        int focused;              // -1 none
        int expected;             // after Tab, -1 none
    } cases[] = {
        {"to the next", {1, 1, 1}, 0, 1},
        {"wrapping", {1, 1, 1}, 2, 0},
        {"over a disabled one", {1, 0, 1}, 0, 2},
        {"one enabled field keeps the focus", {1, 0, 0}, 0, 0},
        {"from none, the second first", {1, 1, 1}, -1, 1},
        {"from none the first is never tried", {1, 0, 0}, -1, -1},
        {"from none, wrapping to the third", {0, 0, 1}, -1, 2},
    };
    for (const Case& c : cases) {
        CTextEntryGroup group;
        std::vector<CTextEntryField*> fields;
        for (size_t i = 0; i < c.enabled.size(); ++i) {
            fields.push_back(new CTextEntryField(Setup(static_cast<int16_t>(i))));
            group.AddField(fields.back());
        }
        if (c.focused >= 0)
            group.SetFocus(fields[static_cast<size_t>(c.focused)]);
        for (size_t i = 0; i < c.enabled.size(); ++i)
            if (!c.enabled[i])
                group.EnableFields(fields[i], 0);
        EXPECT_EQ(group.Key(platform::kVkTab), 1);
        CTextEntryField* expected = c.expected >= 0 ? fields[static_cast<size_t>(c.expected)] : nullptr;
        EXPECT_EQ(group.GetFocus(), expected) << c.what;
        for (CTextEntryField* f : fields)
            EXPECT_EQ(f->IsFocused(), f == expected) << c.what;
        EXPECT_EQ(group.GetFieldCount(), static_cast<int16_t>(c.enabled.size()));
    }
}

TEST_F(TextEntry, GroupRoutesClicksAndKeysAndHandsBackKeysWithoutFocus)
{
    CTextEntryGroup group;
    auto* first = new CTextEntryField(Setup(0));
    auto* second = new CTextEntryField(Setup(1));
    group.AddField(first);
    group.AddField(second);
    EXPECT_EQ(group.Key('A'), 0) << "no focus: the key is the caller's";
    second->SetText("ABC");
    // A click on the second field's text puts its caret at the pointer.
    coretest::PlainApp app; // the engine keeps the last click
    app.SetLastClick(kBoxX + 13, kBoxY + 35); // just after B (the caret before C is at 12)
    EXPECT_EQ(group.ClickAt(second->GetTextBox()->GetAnim(), 0), 1);
    EXPECT_EQ(group.GetFocus(), second);
    EXPECT_EQ(second->GetCaret(), 2);
    EXPECT_EQ(group.ClickAt(nullptr, 0), 0);
    {
        const KeyMessageScope message('A', 'A');
        EXPECT_EQ(group.Key('A'), 1);
    }
    EXPECT_EQ(Text(*second), "ABAC");
    EXPECT_EQ(Text(*first), "");
    // Deleting a field takes it out of the list and the focus.
    delete second;
    EXPECT_EQ(group.GetFocus(), nullptr);
    EXPECT_EQ(group.GetFieldCount(), 1);
    group.RemoveAll(0);
    EXPECT_EQ(group.GetFieldCount(), 0);
    EXPECT_EQ(first->GetHotSpot(), -1) << "only its hot spot was released";
    delete first;
}

CTextEntryField* gDeleteOnCall = nullptr;
void DeleteTheField()
{
    delete gDeleteOnCall;
    gDeleteOnCall = nullptr;
}

// A click puts the caret at the pointer and waits for it to show: the
// animations step meanwhile, and a callback may delete the field. The
// click then gives the focus to nothing.
TEST_F(TextEntry, AFieldDeletedWhileItsCaretIsPlacedIsNotFocused)
{
    CTextEntryGroup group;
    auto* field = new CTextEntryField(Setup(0));
    group.AddField(field);
    field->SetText("ABC");
    coretest::PlainApp app;
    app.SetLastClick(kBoxX + 13, kBoxY + 5);
    CCorAnim* killer = NewAnim(0, 0, 2);
    AnimAddCall(killer, DeleteTheField);
    gDeleteOnCall = field;
    EXPECT_EQ(group.ClickAt(field->GetTextBox()->GetAnim(), 0), 1);
    EXPECT_EQ(gDeleteOnCall, nullptr) << "the callback ran during the click";
    EXPECT_EQ(group.GetFocus(), nullptr);
    EXPECT_EQ(group.GetFieldCount(), 0);
    DeleteAnim(killer);
}

TEST_F(TextEntry, OnlyTheFocusedCaretBlinksOnOneSharedClock)
{
    CTextEntryGroup group;
    auto* first = new CTextEntryField(Setup(0));
    auto* second = new CTextEntryField(Setup(1));
    group.AddField(first);
    group.AddField(second);
    CTextEntryField::SetLastBlinkTick(static_cast<int32_t>(platform::TicksNow()));
    group.SetFocus(first);
    EXPECT_TRUE(first->IsCaretShown()) << "a new focus shows its caret at once";
    // The toggles, by the shared tick of the last one.
    std::vector<int32_t> toggles{CTextEntryField::LastBlinkTick()};
    bool shown = true;
    for (int t = 1; t <= 70; ++t) {
        clock.Advance(17);
        group.Idle();
        if (first->IsCaretShown() != shown) {
            shown = first->IsCaretShown();
            toggles.push_back(CTextEntryField::LastBlinkTick());
        }
        EXPECT_FALSE(second->IsCaretShown());
    }
    ASSERT_GE(toggles.size(), 3u);
    for (size_t i = 1; i < toggles.size(); ++i) {
        EXPECT_GE(toggles[i] - toggles[i - 1], 31);
        EXPECT_LE(toggles[i] - toggles[i - 1], 32);
    }

    // The focus moves just after a toggle of the first field: the second
    // shows its caret at once and toggles only 31 ticks after that toggle.
    group.SetFocus(second);
    EXPECT_TRUE(second->IsCaretShown());
    EXPECT_FALSE(first->IsCaretShown());
    const int32_t lastToggle = CTextEntryField::LastBlinkTick();
    for (int t = 0; t < 100 && second->IsCaretShown(); ++t) {
        clock.Advance(17);
        group.Idle();
    }
    EXPECT_FALSE(second->IsCaretShown());
    EXPECT_GE(static_cast<int32_t>(platform::TicksNow()) - lastToggle, 31);
}

TEST_F(TextEntry, SetTextKeepsTheMaximumLengthAndPutsTheCaretAtTheEnd)
{
    CTextEntryField field(Setup());
    field.SetText("ABCABCABC");
    EXPECT_EQ(Text(field), "ABCABC");
    EXPECT_EQ(field.GetCaret(), 6);
    field.SetText(CString2("CB"));
    EXPECT_EQ(Text(field), "CB");
    EXPECT_EQ(field.GetCaret(), 2);
    field.SetCaret(9);
    EXPECT_EQ(field.GetCaret(), 2);
    // Moving the field moves its caret and text, not its frame centre.
    field.SetCaret(0, 1);
    const int16_t x = GetAnimX(field.GetCaretAnim());
    field.MoveBy(10, 5);
    Settle(field);
    WaitForAnim(field.GetTextBox()->GetAnim());
    EXPECT_EQ(GetAnimX(field.GetCaretAnim()), x + 10);
    EXPECT_EQ(GetAnimX(field.GetTextBox()->GetAnim()), kBoxX + 10);
}

// The module may delete every animation while a field lives on: its
// caret, frame and text then leave alone the animations made afterwards.
TEST_F(TextEntry, AFieldWhoseAnimationsTheEngineDeletedTouchesNoOtherAnimation)
{
    auto field = std::make_unique<CTextEntryField>(Setup());
    field->SetText("AB");
    DeleteAllAnims();
    EXPECT_EQ(field->GetCaretAnim(), nullptr);
    EXPECT_EQ(field->GetFrameAnim(), nullptr);
    std::vector<CCorAnim*> others;
    std::vector<int16_t> xs;
    for (int16_t i = 0; i < 3; ++i) {
        others.push_back(NewAnim(static_cast<int16_t>(30 + i), 30, 2));
        xs.push_back(GetAnimX(others.back()));
    }
    field->SetText("ABC");
    field->SetCaret(1, 1);
    Press(*field, 'C', 'C');
    field->MoveBy(10, 5);
    field.reset();
    for (size_t i = 0; i < others.size(); ++i) {
        ASSERT_TRUE(display.GetAnimList()->Contains(others[i])) << i;
        EXPECT_EQ(GetAnimX(others[i]), xs[i]) << i;
        DeleteAnim(others[i]);
    }
}

} // namespace

// ---- the text pointer on a running engine ----

#include "Engine/Display/SpotCalls.h"
#include "VisualEngine.h"

namespace {

class TextPointer : public visualtest::Engine {
protected:
    void AddResources(resfile::CResFileWriter& w) override
    {
        ASSERT_NO_FATAL_FAILURE(texttest::AddTestFont(w));
        w.Add(restag::kSPR, 1000 + kCaret, visualtest::SolidSprite(1, 8, 5));
    }
};

TEST_F(TextPointer, OverAnEnabledFieldsHotSpotThePointerChanges)
{
    CTxtFont font(texttest::kFontId, 12, 1);
    STextEntryFieldSetup s;
    s.font = &font;
    s.position = CPoint16(100, 50);
    s.width = 40;
    s.height = 12;
    s.caretSprite = kCaret;
    s.hotSpot = 12;
    s.hotSpotRect = CRect16(100, 50, 140, 62);
    CTextEntryGroup group;
    auto* field = new CTextEntryField(s);
    group.AddField(field);
    group.SetTextPointer(1, 0);
    struct Step {
        int x, y;
        bool enabled;
        int16_t over;
    } steps[] = {
        {10, 10, true, 0}, {110, 55, true, 1}, {139, 61, true, 1}, {141, 55, true, 0},
        {110, 55, true, 1}, {110, 55, false, 0}, {110, 55, true, 1},
    };
    for (const Step& step : steps) {
        group.EnableFields(field, step.enabled ? 1 : 0);
        platform::SetMousePosition(step.x + app.GetModuleOriginX(), step.y + app.GetModuleOriginY());
        group.Idle();
        EXPECT_EQ(group.IsPointerOverField(), step.over) << step.x << "," << step.y << " " << step.enabled;
    }
    // Without the setting the pointer is left alone.
    group.SetTextPointer(0, 0);
    platform::SetMousePosition(10, 10);
    group.Idle();
    EXPECT_EQ(group.IsPointerOverField(), 1);
    group.DeleteAll();
    EXPECT_EQ(group.GetFieldCount(), 0);
    EXPECT_EQ(group.GetFocus(), nullptr);
}

} // namespace

// ---- typing through the engine's key road ----

#include "Engine/Core/CCoreApp.h"
#include "Platform/EventLoop.h"
#include "ScreenFixture.h"

namespace {

// Key events enter the engine as the window delivers them; the module's
// key entry hands its screen the key (translated to a character where it
// has one), and the screen hands it to its group.
class TextEntryKeyRoad : public screentest::ScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(texttest::AddTestFont(writer));
        AddPicture(kCaret, 1, 8, Filled(1, 8, 5));
        ASSERT_NO_FATAL_FAILURE(Start());
        font = std::make_unique<CTxtFont>(kFontId, 12, 1);
        STextEntryFieldSetup s;
        s.font = font.get();
        s.position = CPoint16(kBoxX, kBoxY);
        s.width = 80;
        s.height = 12;
        s.caretSprite = kCaret;
        s.caretTop = kBoxY + 2;
        s.maxLength = 20;
        group = std::make_unique<CTextEntryGroup>();
        field = new CTextEntryField(s);
        group->AddField(field);
        group->SetFocus(field);
        screentest::gModule->root->onKey = [this](int16_t key, int16_t) { return group->Key(key); };
    }
    void TearDown() override
    {
        if (screentest::gModule)
            screentest::gModule->root->onKey = nullptr;
        group.reset();
        font.reset();
        platform::ReleaseAllKeys();
        ScreenFixture::TearDown();
    }
    // A key-down event with the character the window system typed with it.
    void Press(int key, unsigned char text, bool shift)
    {
        platform::SetKeyDown(platform::kVkLShift, shift);
        platform::Event e;
        e.kind = platform::EventKind::KeyDown;
        e.key = key;
        e.text = text;
        e.shift = shift;
        app.SafeKeyDown(e);
        platform::SetKeyDown(platform::kVkLShift, false);
    }

    std::unique_ptr<CTxtFont> font;
    std::unique_ptr<CTextEntryGroup> group;
    CTextEntryField* field = nullptr;
};

TEST_F(TextEntryKeyRoad, FieldsTypeTheCharacterOfTheKeyEventAndEditByItsKey)
{
    struct Step {
        int key;
        unsigned char text;
        bool shift;
        const char* typed;
        int16_t caret;
    } steps[] = {
        {'E', 'e', false, "e", 1},     // reaches the screen as 101, the keypad's 5 as a key code
        {'A', 'a', false, "ea", 2},    // 97, the keypad's 1
        {platform::kVkOemPeriod, '.', false, "ea.", 3},
        {'5', '%', true, "ea.%", 4},   // 37, Left as a key code
        {platform::kVkOem7, '\'', false, "ea.%'", 5}, // 39, Right
        {platform::kVkNumpad0 + 5, '5', false, "ea.%'5", 6},
        {platform::kVkLeft, 0, false, "ea.%'5", 5},
        {platform::kVkBack, 0, false, "ea.%5", 4},
        {platform::kVkDelete, 0, false, "ea.%", 4},
        {platform::kVkHome, 0, false, "ea.%", 4}, // types nothing
    };
    for (const Step& s : steps) {
        Press(s.key, s.text, s.shift);
        EXPECT_EQ(std::string(field->GetText().GetChars()), s.typed) << "key " << s.key;
        EXPECT_EQ(field->GetCaret(), s.caret) << "key " << s.key;
    }
}

} // namespace
