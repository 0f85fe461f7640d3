// SPDX-License-Identifier: GPL-3.0-or-later
// Film-strip buttons with scripted presses on a running engine: toggles,
// up-down buttons and their double click, repeat buttons, disabled and
// hidden buttons, the commands they send their owner, and press tracking
// on the hit rect of differing looks. (Click sounds need a module object:
// ButtonModuleTest.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Display/CScanList.h"
#include "Engine/Display/SpriteCalls.h"
#include "StripFixture.h"
#include "Visual/Base/EDirector.h"
#include "Visual/EFilmStripButton.h"

namespace {

using namespace striptest;

// The button hooks and LogDirector append to this one log, so the order of its entries is the
// order of the calls, and tests compare it whole. It outlives a test, which is why SetUp clears
// it.
std::vector<std::string> gLog;

class LogDirector : public EDirector {
public:
    LogDirector() : EDirector(nullptr) {}
    void Command(int16_t code, intptr_t parameter) override
    {
        // The parameter is compared with the address the test put in `expected`. A test that
        // leaves `expected` at 0 gets "from ?" for any command with a nonzero parameter.
        gLog.push_back("command " + std::to_string(code) + (parameter == expected ? " from it" : " from ?"));
    }
    intptr_t expected = 0;
};

// Gives entries such as "execute @120". The repeat tests cut them at the '@' to turn absolute
// ticks into distances from the press.
std::string At(const char* what) { return std::string(what) + " @" + std::to_string(TickCount()); }

class Toggle : public EFilmStripToggleButton {
public:
    using EFilmStripToggleButton::EFilmStripToggleButton;
    // The modifiers go into the log, so "execute 0" also shows that the 0 handed to Click arrived
    // here.
    void Execute(int16_t modifiers) override { gLog.push_back("execute " + std::to_string(modifiers)); }
};

class UpDown : public EFilmStripUpDownButton {
public:
    using EFilmStripUpDownButton::EFilmStripUpDownButton;
    void Execute(int16_t) override { gLog.push_back("execute"); }
    void Released() override { gLog.push_back("released"); }
    void DoubleClicked() override { gLog.push_back("double"); }
};

class Repeater : public ERepeatFilmStripButton {
public:
    using ERepeatFilmStripButton::ERepeatFilmStripButton;
    void Execute(int16_t) override { gLog.push_back(At("execute")); }
    void Repeat(int16_t) override
    {
        gLog.push_back(At("repeat"));
        // With the default of -1 the count moves away from 0 and nothing is disabled. With 2, the
        // first repeat leaves 1 and the second reaches 0 and disables the button from inside its
        // own repeat call.
        if (--disableAfter == 0)
            DisableButton();
    }
    void Released() override { gLog.push_back(At("released")); }
    int disableAfter = -1;
};

class Buttons : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        gLog.clear();
    }
    // Rows of 20 x 10 cells in one column.
    SFilmStripDescriptor Strip(int rows)
    {
        SFilmStripDescriptor d;
        d.Set(MakeGrid(rows, 1, 20, 10), static_cast<int16_t>(rows), 1, 20, 10);
        return d;
    }
    // A click at the point whose button comes up at `upAt` ticks, there.
    int16_t ClickAt(EFilmStripButton& button, CPoint16 p, uint32_t upAt, CPoint16 up)
    {
        // The press is injected and the release scripted before Click is called, because a
        // tracking Click does not return until the button comes up. A release queued after the
        // call would come too late to end it.
        PressAt(p.x, p.y);
        Engine::At(upAt, ScriptStep::Up, up.x, up.y);
        const int16_t answer = button.Click(p, 0);
        // A button that does not track leaves the release to come.
        while (!mScript.empty())
            Ticks(1);
        return answer;
    }
    int16_t ClickAt(EFilmStripButton& button, CPoint16 p) { return ClickAt(button, p, 3, p); }
    uint8_t ShownRow(CPoint16 p)
    {
        // Two ticks let a queued cell change reach the screen before the pixel is read. The value
        // is a colour index, to be compared with CellIndex(row, 0) or with the background.
        Ticks(2);
        return ScreenAt(p.x, p.y);
    }

    // As a fixture member it outlives the buttons, which are locals of the test bodies and hold
    // its address.
    LogDirector owner;
    // With 20 x 10 cells a button here covers x 100 to 119 and y 100 to 109, so `inside` lies 5
    // right and 4 down from its corner and `outside` is well clear of it.
    const CPoint16 at{100, 100};
    const CPoint16 inside{105, 104};
    const CPoint16 outside{300, 300};
};

TEST_F(Buttons, AToggleFlipsOnAReleaseOverItselfAndStaysOtherwise)
{
    Toggle button(&owner, at, Strip(3), 5, 1, 0, -1);
    EXPECT_EQ(ClickAt(button, inside), 1);
    EXPECT_EQ(button.GetStateRow(), 1);
    EXPECT_EQ(ShownRow(inside), CellIndex(1, 0));
    EXPECT_EQ(ClickAt(button, inside, 3, outside), 0);
    EXPECT_EQ(button.GetStateRow(), 1);
    EXPECT_EQ(ShownRow(inside), CellIndex(1, 0));
    EXPECT_EQ(ClickAt(button, inside), 1);
    EXPECT_EQ(button.GetStateRow(), 0);
    EXPECT_EQ(ShownRow(inside), CellIndex(0, 0));
    // Three clicks but two entries: the one released outside answered 0, kept row 1 and ran no
    // Execute.
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute 0", "execute 0"}));
}

TEST_F(Buttons, TheCommandGoesBeforeOrAfterTheActionOrNotAtAll)
{
    const struct {
        int32_t mode;
        std::vector<std::string> log;
    } cases[] = {
        {kCommandBeforeActivate, {"command 101 from it", "execute 0"}},
        {kCommandAfterActivate, {"execute 0", "command 101 from it"}},
        {kCommandNever, {"execute 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // All three modes run within one test, so SetUp does not clear the log between them.
        gLog.clear();
        Toggle button(&owner, at, Strip(3), 5, 1, 0, -1);
        // The cast to the base comes first because a base part may have another address than the
        // whole object, and the integer compared in Command has to be made from the same pointer
        // type.
        owner.expected = reinterpret_cast<intptr_t>(static_cast<EFilmStripButton*>(&button));
        EXPECT_EQ(button.GetCommandMode(), kCommandNever); // the default
        button.SetCommand(c.mode, 101);
        ClickAt(button, inside);
        // Released elsewhere: no action, no command.
        ClickAt(button, inside, 3, outside);
        // Both clicks are in this log. The expected lists hold the entries of one action, so
        // anything logged by the second click would make them differ.
        EXPECT_EQ(gLog, c.log);
    }
}

TEST_F(Buttons, ADisabledButtonShowsItsDisabledRowAndKeepsItsState)
{
    Toggle button(&owner, at, Strip(3), 5, 1, 0, -1);
    EXPECT_FALSE(button.HidesWhenDisabled());
    button.DisableButton();
    EXPECT_TRUE(button.IsDisabled());
    EXPECT_FALSE(button.IsEnabled());
    // In a three-row strip row 0 is up, row 1 down and row 2 disabled. The click below answers 0
    // without tracking, and ClickAt then runs the ticks until its release has been delivered.
    EXPECT_EQ(ShownRow(inside), CellIndex(2, 0));
    EXPECT_EQ(ClickAt(button, inside), 0);
    EXPECT_TRUE(gLog.empty());
    // A new state while disabled changes no cell; enabling shows it.
    EXPECT_EQ(button.SetStateRow(1, 1), 1);
    // SetStateRow answers 1 when the state changes and 0 when the row is already set, even while
    // the disabled row hides the difference.
    EXPECT_EQ(button.SetStateRow(1, 1), 0);
    EXPECT_EQ(ShownRow(inside), CellIndex(2, 0));
    button.EnableButton();
    EXPECT_EQ(ShownRow(inside), CellIndex(1, 0));
    EXPECT_TRUE(button.IsEnabled());
}

TEST_F(Buttons, ATwoRowButtonHidesWhileDisabled)
{
    const struct {
        const char* name;
        bool byResource;
    } forms[] = {{"over a descriptor", false}, {"over a resource", true}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        const SFilmStripDescriptor d = Strip(2);
        std::unique_ptr<Toggle> button =
            f.byResource ? std::make_unique<Toggle>(&owner, at, d.resourceId, 20, 10, 1, 5, 1, 0, -1)
                         : std::make_unique<Toggle>(&owner, at, d, 5, 1, 0, -1);
        // Two rows leave no row 2 to show as disabled, so the button goes invisible instead. Both
        // constructors have to reach this, including the one given a resource id and a cell size
        // rather than a descriptor.
        EXPECT_TRUE(button->HidesWhenDisabled());
        EXPECT_EQ(button->GetRowCount(), 2);
        button->DisableButton();
        EXPECT_FALSE(button->IsVisible());
        EXPECT_EQ(ShownRow(inside), background);
        button->EnableButton();
        EXPECT_TRUE(button->IsVisible());
        EXPECT_EQ(ShownRow(inside), CellIndex(0, 0));
    }
}

TEST_F(Buttons, AnUpDownButtonStaysDownAndKnowsASecondClick)
{
    UpDown button(&owner, at, Strip(3), 5, 1, -1);
    EXPECT_EQ(button.GetStateRow(), 0);
    EXPECT_EQ(ClickAt(button, inside), 1);
    EXPECT_TRUE(button.IsDown());
    // IsEnabled is also false for a button that is merely down, so it is not the plain opposite of
    // IsDisabled.
    EXPECT_FALSE(button.IsEnabled());
    EXPECT_EQ(ShownRow(inside), CellIndex(1, 0));
    // The second click lands within 30 ticks of the first: a double click.
    EXPECT_EQ(ClickAt(button, inside), 1);
    // The second click ran DoubleClicked in place of Execute, and it answered 1 although the
    // button was already down.
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute", "double"}));
    EXPECT_TRUE(button.IsDown());
    // A third is only a click on a down button: ignored.
    gLog.clear();
    EXPECT_EQ(ClickAt(button, inside), 0);
    EXPECT_TRUE(gLog.empty());

    // Up again; a click puts it down, the next comes 31 ticks later.
    button.Release(1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"released"}));
    gLog.clear();
    // (The ignored click counts as a click: let its time pass.)
    Ticks(40);
    const uint32_t first = TickCount();
    ClickAt(button, inside);
    // ClickAt has used up some ticks itself, so only the rest is waited for: if it took 5, this
    // waits 26. The total is 31, one past the 30 that still make a double click, and the ASSERT
    // catches a click that took longer than that.
    Ticks(static_cast<int>(31 - (TickCount() - first)));
    ASSERT_EQ(TickCount() - first, 31u);
    EXPECT_EQ(ClickAt(button, inside), 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute"}));

    // Press and release run their hooks only when they change the button.
    gLog.clear();
    // The button is still down from the last click, so this Press changes nothing. Then the first
    // Release logs, the second does not, the next Press logs and the last does not: five calls,
    // two entries.
    button.Press(1);
    button.Release(1);
    button.Release(1);
    button.Press(1);
    button.Press(1);
    EXPECT_EQ(gLog, (std::vector<std::string>{"released", "execute"}));
}

TEST_F(Buttons, FlashAndSetEnabled)
{
    UpDown button(&owner, at, Strip(3), 5, 1, -1);
    // Flash blocks until it is over, so the look during the flash has to be sampled by a probe
    // scripted beforehand. Tick 3 falls well inside the 8.
    At(3, ScriptStep::Probe, inside.x, inside.y);
    const uint32_t start = TickCount();
    button.Flash(8);
    EXPECT_GE(TickCount() - start, 8u);
    EXPECT_EQ(mProbes, (std::vector<uint8_t>{CellIndex(1, 0)}));
    EXPECT_FALSE(button.IsDown());
    EXPECT_EQ(ShownRow(inside), CellIndex(0, 0));
    button.SetEnabled(0);
    EXPECT_EQ(ShownRow(inside), CellIndex(2, 0));
    button.SetEnabled(1);
    EXPECT_EQ(ShownRow(inside), CellIndex(0, 0));
    // Neither Flash nor SetEnabled ran a hook, though the flash did show the down row.
    EXPECT_TRUE(gLog.empty());
}

TEST_F(Buttons, ARepeatButtonRepeatsWhileHeldOverIt)
{
    // The last two numbers are the delay before the first repeat and the pace after it: 20 ticks,
    // then one every 5.
    Repeater button(&owner, at, Strip(3), 5, 20, 5);
    EXPECT_EQ(button.GetClickSound(), -1);
    PressAt(inside.x, inside.y);
    // The press is shown (one tick) before the button acts; held for 40
    // ticks after that.
    Engine::At(42, ScriptStep::Up, inside.x, inside.y);
    EXPECT_EQ(button.Click(inside, 0), 1);
    ASSERT_FALSE(gLog.empty());
    // The tick of the first entry becomes time zero, since the absolute count depends on how long
    // the engine has been running.
    const unsigned long pressed = std::stoul(gLog[0].substr(gLog[0].find('@') + 1));
    std::vector<std::string> relative;
    for (const std::string& line : gLog) {
        const size_t a = line.find('@');
        // The text before '@' keeps its trailing space, so "execute @120" becomes "execute 0" when
        // the press was acted on at tick 120.
        relative.push_back(line.substr(0, a) + std::to_string(std::stoul(line.substr(a + 1)) - pressed));
    }
    ASSERT_EQ(relative.size(), 7u);
    // Cuts the entry to the 9 characters of "released " and so drops its tick. The test fixes the
    // times of the repeats but not the exact moment the release is noticed.
    relative.back() = relative.back().substr(0, 9);
    EXPECT_EQ(relative, (std::vector<std::string>{"execute 0", "repeat 20", "repeat 25", "repeat 30", "repeat 35",
                                                  "repeat 40", "released "}));
    EXPECT_FALSE(button.IsDown());
}

TEST_F(Buttons, ARepeatButtonOffThePointerShowsUpWithoutRepeating)
{
    Repeater button(&owner, at, Strip(3), 5, 20, 5);
    PressAt(inside.x, inside.y);
    // The pointer leaves at tick 4, before the first repeat is due at 20, and stays away until 60.
    // The probe at 10 sees the up row while the mouse button is still held.
    Engine::At(4, ScriptStep::Move, outside.x, outside.y);
    Engine::At(10, ScriptStep::Probe, inside.x, inside.y);
    Engine::At(60, ScriptStep::Up, outside.x, outside.y);
    button.Click(inside, 0);
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[0].substr(0, 7), "execute");
    EXPECT_EQ(gLog[1].substr(0, 8), "released");
    EXPECT_EQ(mProbes, (std::vector<uint8_t>{CellIndex(0, 0)}));

    // A repeat that disables the button ends the loop at once.
    gLog.clear();
    button.EnableButton();
    button.disableAfter = 2;
    PressAt(inside.x, inside.y);
    Engine::At(200, ScriptStep::Up, inside.x, inside.y);
    const uint32_t start = TickCount();
    button.Click(inside, 0);
    // Repeats fall 20 and 25 ticks after the action and the second one disables the button, so
    // Click is back long before the release scripted for tick 200.
    EXPECT_LT(TickCount() - start, 40u);
    ASSERT_EQ(gLog.size(), 4u);
    EXPECT_EQ(gLog[2].substr(0, 6), "repeat");
    EXPECT_EQ(gLog[3].substr(0, 8), "released");
    EXPECT_EQ(ShownRow(inside), CellIndex(2, 0));
    // The release at tick 200 is still waiting in the script. It is dropped and the mouse button
    // let go by hand, so that the press does not outlast the test.
    mScript.clear();
    platform::InjectLeftButton(inside.x, inside.y, false);
}

TEST_F(Buttons, WhileScanningARepeatButtonActsOnceAndComesUp)
{
    Repeater button(&owner, at, Strip(3), 5, 20, 5);
    display.GetScanList()->SetActive(true);
    PressAt(inside.x, inside.y);
    EXPECT_EQ(button.Click(inside, 0), 1);
    // Scanning is switched off before the ASSERT below, which would leave the test at once on
    // failure. No release was scripted, so Click had to return by itself.
    display.GetScanList()->SetActive(false);
    ASSERT_EQ(gLog.size(), 2u);
    EXPECT_EQ(gLog[0].substr(0, 7), "execute");
    EXPECT_EQ(gLog[1].substr(0, 8), "released");
    EXPECT_FALSE(button.IsDown());
    platform::InjectLeftButton(inside.x, inside.y, false);
}

// Looks of one shape in both rows, or the down look shifted right by 5.
class HitMask : public Buttons {
protected:
    SFilmStripDescriptor Shapes(bool shifted)
    {
        SFilmStripDescriptor d;
        d.Set(MakeGridShaped(3, 1, 20, 10,
                             [shifted](int r, int, int x, int) {
                                 // Rows 0 and 2 fill x 0 to 9. Row 1 fills the same columns, or 5
                                 // to 14 when shifted. Pixels outside the shape get 0, which the
                                 // tests count as not part of the look.
                                 const int left = (r == 1 && shifted) ? 5 : 0;
                                 return static_cast<uint8_t>(x >= left && x < left + 10 ? CellIndex(r, 0) : 0);
                             }),
              3, 1, 20, 10);
        return d;
    }
};

TEST_F(HitMask, DifferingLooksTrackOnTheUnionOfTheirShapes)
{
    Toggle button(&owner, at, Shapes(true), 5, 1, 0, -1);
    ASSERT_TRUE(button.HasHitRect());
    // The union of 0 to 9 and 5 to 14 is 0 to 14, and the right edge is exclusive, hence 15. The
    // rect is relative to the button, so screen x 112 is 12 and inside, while 117 is 17 and
    // outside.
    EXPECT_EQ(button.GetHitRect(), CRect16(0, 0, 15, 10));
    // Released at x 12: no pixel of the up look, but inside the union.
    EXPECT_EQ(ClickAt(button, CPoint16(103, 104), 3, CPoint16(112, 104)), 1);
    EXPECT_EQ(button.GetStateRow(), 1);
    EXPECT_EQ(ClickAt(button, CPoint16(103, 104), 3, CPoint16(117, 104)), 0);
}

TEST_F(HitMask, LooksOfOneShapeTrackOnThePixels)
{
    Toggle button(&owner, at, Shapes(false), 5, 1, 0, -1);
    EXPECT_FALSE(button.HasHitRect());
    // The same release at x 12 that counted with shifted looks fails here, because both shapes end
    // at 9. Released at x 8 it counts.
    EXPECT_EQ(ClickAt(button, CPoint16(103, 104), 3, CPoint16(112, 104)), 0);
    EXPECT_EQ(ClickAt(button, CPoint16(103, 104), 3, CPoint16(108, 104)), 1);
}

TEST_F(HitMask, WithoutTheMaskThePressCountsAtOnce)
{
    // This differs from the union test in one argument, 0 in place of 1 after the 5. It turns off
    // the hit rect although the looks still differ.
    Toggle button(&owner, at, Shapes(true), 5, 0, 0, -1);
    EXPECT_FALSE(button.HasHitRect());
    // Released far away, yet it acted: nothing is tracked.
    EXPECT_EQ(ClickAt(button, CPoint16(103, 104), 3, outside), 1);
    EXPECT_EQ(button.GetStateRow(), 1);
}

TEST_F(Buttons, AToggleUpDownButtonSwapsItsTwoPictures)
{
    const int16_t first = MakeGrid(3, 1, 20, 10);
    const int16_t second = MakeGridShaped(3, 1, 20, 10, [](int r, int, int, int) { return static_cast<uint8_t>(90 + r); });
    {
        // The inner block ends the button's life before the last two checks, which need its
        // destructor to have run.
        EFilmStripToggleUpDownButton button(&owner, at, first, 20, 10, 0, 5, 1, -1, second);
        EXPECT_EQ(ShownRow(inside), CellIndex(0, 0));
        button.SwapResource(1);
        EXPECT_EQ(button.GetResourceId(), second);
        EXPECT_EQ(button.GetSecondResourceId(), first);
        EXPECT_EQ(ShownRow(inside), 90);
        // The down state belongs to the button and not to a picture: set while the second shows,
        // it still holds after the swap back, so row 1 of the first appears.
        button.SetDown(1);
        button.SwapResource(0);
        EXPECT_EQ(ShownRow(inside), CellIndex(1, 0));
        // Both pictures live on while either shows.
        EXPECT_NE(IsSpriteHeld(first), 0);
        EXPECT_NE(IsSpriteHeld(second), 0);
    }
    // The button owned both.
    EXPECT_EQ(IsSpriteHeld(first), 0);
    EXPECT_EQ(IsSpriteHeld(second), 0);
}

} // namespace
