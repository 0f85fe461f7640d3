// SPDX-License-Identifier: GPL-3.0-or-later
// The radio button group: one button down at a time, selection by clicks
// and by the program, showing and hiding, moving, the commands it passes
// on, and the buttons it owns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StripFixture.h"
#include "Visual/ERadioButtonGroup.h"

namespace {

using namespace striptest;

std::vector<std::string> gLog;
int gDeleted = 0;

class Choice : public EFilmStripUpDownButton {
public:
    Choice(const char* name, CPoint16 at, const SFilmStripDescriptor& d)
        : EFilmStripUpDownButton(nullptr, at, d, 5, 1, -1), mName(name)
    {
    }
    ~Choice() override { ++gDeleted; }
    void Execute(int16_t) override { gLog.push_back("execute " + mName); }
    void Released() override { gLog.push_back("released " + mName); }
    std::string mName;
};

using Group = ERadioButtonGroup<EFilmStripUpDownButton*>;

class ToolGroup : public Group {
public:
    using Group::Group;
    void SelectionChanged(int16_t id) override { gLog.push_back("selected " + std::to_string(id)); }
};

class Owner : public EDirector {
public:
    Owner() : EDirector(nullptr) {}
    void Command(int16_t code, intptr_t) override { gLog.push_back("owner " + std::to_string(code)); }
};

class Radio : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        gLog.clear();
        gDeleted = 0;
        group = std::make_unique<ToolGroup>(&owner);
    }
    void TearDown() override
    {
        group.reset();
        Engine::TearDown();
    }
    // Button n at (100 + 30 n, 100).
    Choice* Make(int n)
    {
        SFilmStripDescriptor d;
        d.Set(MakeGrid(3, 1, 20, 10), 3, 1, 20, 10);
        return new Choice(std::to_string(n).c_str(), CPoint16(static_cast<int16_t>(100 + 30 * n), int16_t{100}), d);
    }
    void ClickOn(Choice* button)
    {
        const CPoint16 p = button->GetLocation() + CPoint16(5, 5);
        PressAt(p.x, p.y);
        At(3, ScriptStep::Up, p.x, p.y);
        button->Click(p, 0);
        while (!mScript.empty())
            Ticks(1);
    }

    Owner owner;
    std::unique_ptr<ToolGroup> group;
};

TEST_F(Radio, AClickSelectsItsButtonAndReleasesTheOneThatWasDown)
{
    Choice* a = Make(0);
    Choice* b = Make(1);
    Choice* c = Make(2);
    b->SetDown(0); // down before it joins: the group learns it
    group->AddButton(10, a, 0);
    group->AddButton(11, b, 0);
    group->AddButton(12, c, 0);
    group->ShowAll();
    EXPECT_EQ(a->GetOwner(), group.get());
    EXPECT_EQ(group->GetSelectedId(), 11);
    EXPECT_EQ(c->GetCommandMode(), kCommandBeforeActivate);
    EXPECT_EQ(c->GetCommandCode(), 101);
    gLog.clear();
    ClickOn(c);
    EXPECT_EQ(gLog, (std::vector<std::string>{"released 1", "selected 12", "execute 2"}));
    EXPECT_EQ(group->GetSelectedId(), 12);
    EXPECT_FALSE(b->IsDown());
    EXPECT_TRUE(c->IsDown());
    // The selected button takes no clicks.
    gLog.clear();
    ClickOn(c);
    EXPECT_TRUE(gLog.empty());
    // Exactly one is down throughout.
    ClickOn(a);
    EXPECT_EQ(static_cast<int>(a->IsDown()) + b->IsDown() + c->IsDown(), 1);
    EXPECT_EQ(group->GetSelectedId(), 10);
}

TEST_F(Radio, ClearingAndSelectingByProgram)
{
    Choice* a = Make(0);
    Choice* b = Make(1);
    group->AddButton(1, a, 0);
    group->AddButton(2, b, 0);
    group->ShowAll();
    EXPECT_FALSE(group->HasSelection());
    group->Select(1, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute 0"})); // no SelectionChanged
    group->Select(1, 0);
    group->Select(2, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"execute 0", "execute 1", "released 0"}));
    gLog.clear();
    group->ClearSelection();
    EXPECT_EQ(gLog, (std::vector<std::string>{"released 1"}));
    EXPECT_FALSE(group->HasSelection());
    group->ClearSelection();
    // A click now has nothing to release.
    gLog.clear();
    ClickOn(a);
    EXPECT_EQ(gLog, (std::vector<std::string>{"selected 1", "execute 0"}));
}

TEST_F(Radio, ShowingHidingAndHiddenEntries)
{
    Choice* a = Make(0);
    Choice* b = Make(1);
    Choice* c = Make(2);
    group->AddButton(1, a, 0);
    group->AddButton(2, b, 1);
    // Not shown yet: the buttons hide as they join.
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    group->ShowAll();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible()); // hidden for good
    EXPECT_TRUE(group->IsShown());
    // A shown group is shown once: showing it again shows nothing, not
    // even a button the program has hidden meanwhile.
    a->Hide(kShowPlain);
    group->ShowAll();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    a->Show(kShowPlain);
    // Joining a shown group shows the button.
    c->Hide(kShowPlain);
    group->AddButton(3, c, 0);
    EXPECT_TRUE(c->IsVisible());
    Ticks(2);
    EXPECT_EQ(ScreenAt(105, 105), CellIndex(0, 0));
    EXPECT_EQ(ScreenAt(135, 105), background);
    group->HideAll();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(c->IsVisible());
    EXPECT_FALSE(group->IsShown());
    // Likewise a hidden group hides nothing again.
    a->Show(kShowPlain);
    group->HideAll();
    EXPECT_TRUE(a->IsVisible());
    // And a group shown again shows every entry not hidden for good.
    a->Hide(kShowPlain);
    group->ShowAll();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    EXPECT_TRUE(c->IsVisible());
}

TEST_F(Radio, MovesEnablesAndPassesOtherCommandsOn)
{
    Choice* a = Make(0);
    Choice* b = Make(1);
    b->DisableButton();
    group->AddButton(1, a, 0);
    group->AddButton(2, b, 1);
    EXPECT_FALSE(b->IsDisabled()); // enabled as it joined
    group->DisableButton(1);
    EXPECT_TRUE(a->IsDisabled());
    group->EnableButton(1);
    EXPECT_FALSE(a->IsDisabled());

    group->MoveBy(CPoint16(10, 0));
    a->WaitUntilDone();
    EXPECT_EQ(a->GetLocation(), CPoint16(110, 100));
    EXPECT_EQ(b->GetLocation(), CPoint16(140, 100)); // hidden ones too

    group->Command(55, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"owner 55"}));
    EXPECT_EQ(group->FindByButton(b), group->FindById(2));
    EXPECT_EQ(group->FindById(9), nullptr);
}

TEST_F(Radio, TheGroupDeletesItsButtons)
{
    group->AddButton(1, Make(0), 0);
    group->AddButton(2, Make(1), 1);
    group.reset();
    EXPECT_EQ(gDeleted, 2);
}

} // namespace
