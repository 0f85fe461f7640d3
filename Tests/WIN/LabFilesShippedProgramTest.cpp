// SPDX-License-Identifier: GPL-3.0-or-later
// The ready-made labs in the whole program, as a child opens and plays
// them: the Labs button, a double click on the lab, then presses on the
// board and the palette. Every way of opening a lab puts the meter panel
// back as the lab starts; a ready-made lab or an idea whose card says
// "Click!" or "Turn!" opens with the palette's hand, which its part needs,
// and so does a click on the card, while the child's own labs keep the
// mode, and Undo brings that back with the lab; lab 6 starts with its
// motor still; on lab 11 every click on either
// stair switch turns the light on or off, and on lab 12 every click
// throws its switch over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "LabFilesProgram.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/LabCards.h"
#include "Visual/EHelpMessageDisplay.h"

namespace {

using wintest::LabFilesProgram;
using Bytes = std::vector<uint8_t>;

class LabsForAChild : public LabFilesProgram {
protected:
    void SetUp() override
    {
        LabFilesProgram::SetUp();
        ASSERT_TRUE(HasShippedLabs()) << "the build ships the ready-made labs";
    }
    // Labs, then a double click on the lab in its slot (slot n - 1).
    void OpenReadyMade(int16_t lab)
    {
        ElectricityModule* module = ElectricityModule::GetInstance();
        Click(module->GetLabsButton());
        COpenScrollLab* picker = Picker();
        ASSERT_NE(picker, nullptr);
        const int16_t slot = static_cast<int16_t>(lab - 1);
        ASSERT_EQ(picker->GetEntryLab(slot), lab);
        // A lab below the panel's rows is scrolled up to with the scroll
        // button, a click at a time.
        const CRect16 panel = picker->GetPanelRect();
        for (int i = 0; i < 10 && GetAnimY(picker->GetEntry(slot)) + 80 > panel.bottom; ++i)
            PressAnim(picker->GetScrollDown(), 10, 10);
        ASSERT_LE(GetAnimY(picker->GetEntry(slot)) + 80, panel.bottom) << "the lab is in sight";
        ASSERT_NO_FATAL_FAILURE(DoubleClickLab(Middle(picker->GetEntry(slot))));
        Tick(10);
    }
    // A double click on a lab of the picker: the picker goes, the lab opens.
    void DoubleClickLab(CPoint16 onLab)
    {
        Press(onLab, {});
        Tick(3);
        Press(onLab, {});
        Tick(30);
        ASSERT_EQ(Picker(), nullptr);
    }
    // Labs, then My labs, then a double click on the child's first lab.
    void OpenFirstOfMyLabs()
    {
        Click(ElectricityModule::GetInstance()->GetLabsButton());
        ASSERT_NE(Picker(), nullptr);
        PressAnim(Picker()->GetThirdButton(), 20, 10);
        ASSERT_NE(Picker(), nullptr);
        ASSERT_EQ(Picker()->GetKind(), LabContainer::EKind::kUser);
        ASSERT_NO_FATAL_FAILURE(DoubleClickLab(Middle(Picker()->GetEntry(0))));
    }
    // The board as it is, kept as the child's own lab `name` in My labs and
    // as the lab file `file` in the child's folder.
    void KeepAsTheChildsOwn(const std::string& name, const std::string& file)
    {
        std::unique_ptr<DataWriter> record;
        board->SaveState(record);
        WriteMyLab(name, Bytes(record->Data(), record->Data() + record->Size()));
        WriteLab(UserFolder() / file, *record);
    }
    // The nth part of the kind on the board, oldest first.
    template <class T>
    T* Nth(int n)
    {
        std::vector<T*> found;
        for (CircuitPart* part : board->GetParts())
            if (auto* p = dynamic_cast<T*>(part))
                found.insert(found.begin(), p);
        return n < static_cast<int>(found.size()) ? found[static_cast<size_t>(n)] : nullptr;
    }
    int Powered()
    {
        int powered = 0;
        for (CircuitPart* part : board->GetParts())
            if (auto* shows = dynamic_cast<PoweredPart*>(part))
                powered += shows->IsPowered() ? 1 : 0;
        return powered;
    }
    // A press and release on the part's picture at a place across it (0
    // its left end, 1 its middle, 2 its right end), in its upper half,
    // clear of its legs.
    void ClickPart(CircuitBoardPart* part, int place = 1)
    {
        const CRect16 frame = part->GetFrameRect();
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        Press(CPoint16(static_cast<int16_t>(frame.left + w * (2 * place + 1) / 6),
                       static_cast<int16_t>(frame.top + h / 4)),
              {});
        Tick(10);
    }
    void PickMode(int16_t mode) { Click(CircuitPartEditModeButtonGroup::GetInstance()->GetModeButton(mode)); }
    // The pointer rests there, the button up, until the lab has seen it.
    void MoveTo(CPoint16 at)
    {
        platform::SetMousePosition(at.x, at.y);
        Tick(20);
    }
    std::string HelpLine()
    {
        EGraphicText* item = GetHelpMessageItem();
        return item ? std::string(item->GetText().GetChars(), item->GetText().GetLength()) : std::string();
    }
    // The knob held on its body and taken round, through the middle of
    // each position on the way, to the middle of the given one.
    void TurnKnob(RotaryControl* knob, int16_t to)
    {
        const CPoint16 centre = knob->GetLocation() + knob->GetTurnedCentre();
        auto middleOf = [&](int16_t position) {
            const double bearing = (knob->GetStart() + knob->GetStep() * position + knob->GetStep() / 2.0) * M_PI / 180;
            return centre + CPoint16(static_cast<int16_t>(std::lround(14 * std::sin(bearing))),
                                     static_cast<int16_t>(std::lround(-14 * std::cos(bearing))));
        };
        std::vector<CPoint16> through;
        const int16_t from = knob->GetRow();
        for (int16_t p = from; p != to; p = static_cast<int16_t>(p + (to > from ? 1 : -1)))
            through.push_back(middleOf(p));
        // The knob steps at most every few ticks: the hand rests there a
        // moment before it lets go.
        for (int i = 0; i < 4; ++i)
            through.push_back(middleOf(to));
        Press(centre + CPoint16(0, 6), through);
        Tick(10);
    }
    CircuitMultiTester* Meters() const { return builder->GetMeterPanel(); }
    // The child picks the second function on every channel, with its button.
    void PickOtherFunctions()
    {
        for (int16_t c = 0; c < kMeterChannels; ++c) {
            DataAcquirerButtonGroup* buttons = Meters()->GetChannel(c)->GetButtons();
            Click(buttons->GetEntry(buttons->FindById(1)).button);
            ASSERT_EQ(Meters()->GetChannel(c)->GetCurrentIndex(), 1) << c;
        }
    }
    void ExpectFirstFunctions()
    {
        for (int16_t c = 0; c < kMeterChannels; ++c) {
            SCOPED_TRACE(c);
            CircuitDataAcquirerInventory* channel = Meters()->GetChannel(c);
            EXPECT_EQ(channel->GetCurrentIndex(), 0);
            EXPECT_EQ(channel->GetButtons()->GetSelectedId(), 0);
            EXPECT_TRUE(channel->GetCurrent()->IsActive());
        }
    }
};

// Labs, My labs and Open: each lab opened starts with every meter channel
// on its first function and that function's button down, as Clear all
// leaves them.
TEST_F(LabsForAChild, EveryWayOfOpeningALabPutsTheMetersBackOnTheirFirstFunctions)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    KeepAsTheChildsOwn("My lamp", "my lamp.rsc");

    for (const char* way : {"Labs", "My labs", "Open"}) {
        SCOPED_TRACE(way);
        ASSERT_NO_FATAL_FAILURE(PickOtherFunctions());
        if (std::string(way) == "Labs") {
            ASSERT_NO_FATAL_FAILURE(OpenReadyMade(1));
        } else if (std::string(way) == "My labs") {
            ASSERT_NO_FATAL_FAILURE(OpenFirstOfMyLabs());
        } else {
            ASSERT_NO_FATAL_FAILURE(OpenThrough("my lamp.rsc"));
            ASSERT_EQ(Chooser(), nullptr);
        }
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
        EXPECT_FALSE(board->GetParts().empty());
        ExpectFirstFunctions();
        Click(builder->GetClearAllButton());
    }
}

// The palette's pixels, as the screen shows them.
std::vector<uint8_t> PalettePixels(CDisplayEngine* display)
{
    CircuitPartEditModeButtonGroup* group = CircuitPartEditModeButtonGroup::GetInstance();
    const CRect16 frame = group->GetPalette().GetFrameRect();
    std::vector<uint8_t> pixels;
    for (int y = frame.top; y < frame.bottom; ++y)
        for (int x = frame.left; x < frame.right; ++x)
            pixels.push_back(display->GetWorkPage().GetPixelXY(x, y));
    return pixels;
}

// Labs 4, 8 and 12 opened from the move mode, with the child's clicks on
// Labs and the lab: the palette shows the hand picked, pixel for pixel as
// after the child's own press on it, the help line says what to do with
// the part the card points at, and then the part does what the card says.
TEST_F(LabsForAChild, Labs4And8And12OpenWithTheHandAndDoWhatTheirCardsSay)
{
    PickMode(kEditModeOperate);
    const std::vector<uint8_t> handPicked = PalettePixels(display);
    PickMode(kEditModeMove);
    ASSERT_EQ(GetEditMode(), kEditModeMove);
    ASSERT_NE(PalettePixels(display), handPicked);

    struct SLab {
        int16_t id;
        const char* help;
    };
    for (const SLab lab : {SLab{4, "Click the switch with the hand."},
                           SLab{8, "Turn the knob round with the hand."},
                           SLab{12, "Click the switch with the hand."}}) {
        SCOPED_TRACE("lab " + std::to_string(lab.id));
        PickMode(kEditModeMove);
        ASSERT_NO_FATAL_FAILURE(OpenReadyMade(lab.id));
        EXPECT_EQ(GetEditMode(), kEditModeOperate) << "the hand is picked";
        EXPECT_EQ(PalettePixels(display), handPicked) << "the palette shows it as the child's press does";
        // The pointer onto the card: the help line says what to do.
        ASSERT_FALSE(board->GetFloaters().empty());
        CircuitFloater* card = board->GetFloaters().back();
        ASSERT_TRUE(AsksForTheHand(card->GetId()));
        MoveTo(Middle(card));
        EXPECT_EQ(HelpLine(), lab.help);

        if (lab.id == 4) {
            OnOffSwitch* lever = Nth<OnOffSwitch>(0);
            ASSERT_NE(lever, nullptr);
            ClickPart(lever);
            EXPECT_TRUE(lever->IsClosed());
            EXPECT_EQ(Powered(), 1) << "switched on";
            ClickPart(lever);
            EXPECT_FALSE(lever->IsClosed());
            EXPECT_EQ(Powered(), 0) << "and off";
        } else if (lab.id == 8) {
            RotaryControl* knob = Nth<RotaryControl>(0);
            ASSERT_NE(knob, nullptr);
            const CPoint16 place = knob->GetLocation();
            EXPECT_EQ(Powered(), 1);
            // The knob held and taken round to its last position and back.
            TurnKnob(knob, static_cast<int16_t>(knob->GetPositions() - 1));
            EXPECT_EQ(knob->GetRow(), knob->GetPositions() - 1);
            EXPECT_EQ(Powered(), 0) << "turned down";
            EXPECT_EQ(knob->GetLocation(), place) << "the knob turns; the part stays on its wires";
            EXPECT_TRUE(knob->IsOnBoard());
            TurnKnob(knob, 0);
            EXPECT_EQ(knob->GetRow(), 0);
            EXPECT_EQ(Powered(), 1) << "and up";
        } else {
            TwoWaySwitch* lever = Nth<TwoWaySwitch>(0);
            ASSERT_NE(lever, nullptr);
            Tick(180); // the capacitor fills up
            EXPECT_EQ(Powered(), 0);
            // Every click throws the lever over: to the bulb, which flashes
            // and goes dark; back to the battery; and over again, at each
            // place across the switch, the card's end among them.
            for (const int place : {1, 0, 2}) {
                SCOPED_TRACE(testing::Message() << "place " << place);
                ClickPart(lever, place);
                EXPECT_EQ(lever->GetRow(), 2) << "over to the bulb";
                Tick(10);
                EXPECT_EQ(Powered(), 1) << "the flash";
                Tick(300);
                EXPECT_EQ(Powered(), 0) << "and over";
                ClickPart(lever, place);
                EXPECT_EQ(lever->GetRow(), 1) << "back to the battery";
                Tick(180);
                EXPECT_EQ(Powered(), 0);
            }
        }
    }
}

// Lab 4's card shows the palette's hand; in the move mode a click on its
// switch does nothing, and a click on the card picks the hand, and the help
// line says what to do; the card stays where it was. The child's own labs,
// from My labs or Open, keep the child's mode, cards or none.
TEST_F(LabsForAChild, TheCardsClickPicksTheHandAndTheChildsOwnLabsKeepTheMode)
{
    ASSERT_NO_FATAL_FAILURE(OpenReadyMade(4));
    PickMode(kEditModeMove);
    ASSERT_EQ(board->GetFloaters().size(), 1u);
    CircuitFloater* card = board->GetFloaters()[0];
    // The card shows the palette's hand, pixel for pixel.
    EFilmStrip* hand = CircuitPartEditModeButtonGroup::GetInstance()->GetModeButton(kEditModeOperate);
    const CPoint16 button = hand->GetLocation();
    const CPoint16 drawn = card->GetLocation() + CPoint16(6, -2);
    int same = 0, checked = 0;
    for (int y = 6; y < 20; ++y)
        for (int x = 4; x < 19; ++x) {
            const uint8_t there = display->GetWorkPage().GetPixelXY(button.x + x, button.y + y);
            if (there != 24 && there != 25) // the hand's white and its outline
                continue;
            ++checked;
            same += display->GetWorkPage().GetPixelXY(drawn.x + x, drawn.y + y) == there ? 1 : 0;
        }
    EXPECT_GT(checked, 40);
    EXPECT_EQ(same, checked) << "the card shows the palette's hand";
    // In the move mode a click on the switch is a drag that goes nowhere.
    OnOffSwitch* lever = Nth<OnOffSwitch>(0);
    ASSERT_NE(lever, nullptr);
    ClickPart(lever);
    EXPECT_FALSE(lever->IsClosed());

    const CPoint16 place = card->GetLocation();
    Press(Middle(card), {});
    Tick(10);
    EXPECT_EQ(GetEditMode(), kEditModeOperate);
    EXPECT_EQ(HelpLine(), "Click the switch with the hand.");
    EXPECT_EQ(card->GetLocation(), place);

    KeepAsTheChildsOwn("My switch", "my switch.rsc");
    for (const int16_t mode : {kEditModeMove, kEditModeRotate}) {
        for (const char* way : {"My labs", "Open"}) {
            SCOPED_TRACE(testing::Message() << way << ", mode " << mode);
            PickMode(mode);
            if (std::string(way) == "My labs") {
                ASSERT_NO_FATAL_FAILURE(OpenFirstOfMyLabs());
            } else {
                ASSERT_NO_FATAL_FAILURE(OpenThrough("my switch.rsc"));
                ASSERT_EQ(Chooser(), nullptr);
            }
            ASSERT_EQ(board->GetFloaters().size(), 1u) << "the child's lab has the card";
            EXPECT_EQ(GetEditMode(), mode);
        }
    }
}

// The Ideas button from the move mode: the first idea, a bulb and a
// battery with no card that asks for the hand, keeps the mode; every idea
// whose words say to click its switch (4, a switch; 8, a buzzer; 11, a
// capacitor's flash) has its "Click!" card at the switch and picks the
// hand, from the move mode each time; the help line says what to do, and
// the child's click on the switch does what the idea says.
TEST_F(LabsForAChild, AnIdeaWithAClickCardComesWithTheHand)
{
    PickMode(kEditModeMove);
    IdeasButton* ideas = ElectricityModule::GetInstance()->GetIdeasButton();
    ASSERT_GE(ideas->GetIdeas().size(), 11u);
    Click(ideas);
    EXPECT_EQ(GetEditMode(), kEditModeMove) << "idea 1";

    struct SIdea {
        int16_t number;
        const char* help;
    };
    for (const SIdea idea : {SIdea{4, "Click the switch with the hand."}, SIdea{8, "Click the switch with the hand."},
                             SIdea{11, "With the hand, click an end of the switch."}}) {
        SCOPED_TRACE(testing::Message() << "idea " << idea.number);
        // The ideas before it may pick the hand: the move mode is picked
        // just before it opens.
        while (ideas->GetIndex() != idea.number - 2)
            Click(ideas);
        PickMode(kEditModeMove);
        Click(ideas);
        ASSERT_EQ(ideas->GetIndex(), idea.number - 1);
        EXPECT_EQ(GetEditMode(), kEditModeOperate) << "the hand is picked";
        EXPECT_EQ(HelpLine(), idea.help);
        ASSERT_FALSE(board->GetFloaters().empty());
        if (idea.number != 11) {
            OnOffSwitch* lever = Nth<OnOffSwitch>(0);
            ASSERT_NE(lever, nullptr);
            EXPECT_EQ(Powered(), 0);
            ClickPart(lever);
            EXPECT_TRUE(lever->IsClosed());
            EXPECT_EQ(Powered(), 1) << (idea.number == 4 ? "the bulb lights" : "the buzzer buzzes");
        } else {
            TwoWaySwitch* lever = Nth<TwoWaySwitch>(0);
            ASSERT_NE(lever, nullptr);
            Tick(180); // the capacitor fills up
            EXPECT_EQ(Powered(), 0);
            ClickPart(lever, 2);
            EXPECT_EQ(lever->GetRow(), 2) << "over to the bulb";
            Tick(10);
            EXPECT_EQ(Powered(), 1) << "the flash";
        }
    }
}

// The help line speaks of the lab on the board: lab 8 says to turn its
// knob, and whatever comes after it (a lab, an idea, the child's own lab,
// Clear all) says what its own first "Click!" or "Turn!" card asks, or
// nothing; lab 8 after a lab with another card says to turn the knob
// again.
TEST_F(LabsForAChild, EveryLabOrIdeaOpenedAfterLab8SaysWhatItsOwnCardsAsk)
{
    ASSERT_TRUE(board->LoadResource(MakeResTag("IDA"), 1, 1, 0, 1));
    KeepAsTheChildsOwn("My lamp", "my lamp.rsc");
    IdeasButton* ideas = ElectricityModule::GetInstance()->GetIdeasButton();
    auto idea = [this, ideas](int16_t n) {
        return [this, ideas, n] {
            for (size_t i = 0; i <= ideas->GetIdeas().size() && ideas->GetIndex() != n - 1; ++i)
                Click(ideas);
            ASSERT_EQ(ideas->GetIndex(), n - 1);
        };
    };
    auto lab = [this](int16_t n) { return [this, n] { OpenReadyMade(n); }; };
    struct SThen {
        const char* what;
        std::function<void()> open;
        const char* help;
    };
    const SThen cases[] = {
        {"lab 9, a Look! card", lab(9), ""},
        {"lab 1, a star", lab(1), ""},
        {"lab 4, a Click! card at a switch", lab(4), "Click the switch with the hand."},
        {"lab 6, a Click! card at a switch", lab(6), "Click the switch with the hand."},
        {"idea 1, no card for the hand", idea(1), ""},
        {"idea 4, a Click! card at a switch", idea(4), "Click the switch with the hand."},
        {"My labs, the child's lamp", [this] { OpenFirstOfMyLabs(); }, ""},
        {"Open, the child's lamp", [this] { OpenThrough("my lamp.rsc"); }, ""},
        {"Clear all", [this] { Click(builder->GetClearAllButton()); }, ""},
    };
    for (const SThen& then : cases) {
        SCOPED_TRACE(then.what);
        ASSERT_NO_FATAL_FAILURE(OpenReadyMade(8));
        EXPECT_EQ(HelpLine(), "Turn the knob round with the hand.") << "lab 8";
        ASSERT_NO_FATAL_FAILURE(then.open());
        EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
        EXPECT_EQ(HelpLine(), then.help);
    }
}

// Undo brings back a lab with what opening it brought: the help line says
// what its own "Click!" card asks, or nothing, and one of our ideas or
// ready-made labs comes with the hand again, while the child's own lab
// keeps the child's mode. Each undo point keeps which kind its board is.
TEST_F(LabsForAChild, UndoBringsBackTheCardsWordsAndTheHandAsOpeningTheLabDid)
{
    UndoButton* undo = builder->GetUndoButton();
    ASSERT_NE(undo, nullptr);
    IdeasButton* ideas = ElectricityModule::GetInstance()->GetIdeasButton();
    for (int i = 1; i <= 4; ++i)
        Click(ideas);
    ASSERT_EQ(GetEditMode(), kEditModeOperate);
    const size_t cards = board->GetFloaters().size();
    ASSERT_GT(cards, 0u);
    KeepAsTheChildsOwn("My switch", "my switch.rsc");

    // Idea 4, cleared from the move mode, and back with Undo; Undo again
    // empties the board and its words, and leaves the mode.
    PickMode(kEditModeMove);
    Click(builder->GetClearAllButton());
    EXPECT_EQ(HelpLine(), "");
    Click(undo);
    ASSERT_EQ(board->GetFloaters().size(), cards) << "idea 4 is back";
    EXPECT_EQ(HelpLine(), "Click the switch with the hand.");
    EXPECT_EQ(GetEditMode(), kEditModeOperate);
    Click(undo);
    EXPECT_TRUE(board->GetFloaters().empty());
    EXPECT_EQ(HelpLine(), "");
    EXPECT_EQ(GetEditMode(), kEditModeOperate);

    // The child's own copy of it, cleared and back: its words, the
    // child's mode.
    PickMode(kEditModeMove);
    ASSERT_NO_FATAL_FAILURE(OpenThrough("my switch.rsc"));
    ASSERT_EQ(Chooser(), nullptr);
    EXPECT_EQ(GetEditMode(), kEditModeMove);
    Click(builder->GetClearAllButton());
    Click(undo);
    ASSERT_EQ(board->GetFloaters().size(), cards) << "the child's lab is back";
    EXPECT_EQ(HelpLine(), "Click the switch with the hand.");
    EXPECT_EQ(GetEditMode(), kEditModeMove);

    // Idea 4, then the child's lab over it: Undo goes back to the idea,
    // with the hand; Undo again to the child's lab, which keeps the mode
    // the child now has.
    Click(ideas); // idea 5
    for (size_t i = 0; i < ideas->GetIdeas().size() && ideas->GetIndex() != 3; ++i)
        Click(ideas);
    ASSERT_EQ(ideas->GetIndex(), 3);
    ASSERT_NO_FATAL_FAILURE(OpenThrough("my switch.rsc"));
    PickMode(kEditModeRotate);
    Click(undo);
    EXPECT_EQ(GetEditMode(), kEditModeOperate) << "the idea is back";
    PickMode(kEditModeRotate);
    Click(undo);
    EXPECT_EQ(GetEditMode(), kEditModeRotate) << "the child's lab is back";
    EXPECT_EQ(HelpLine(), "Click the switch with the hand.");
    EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
}

// Lab 6 opens with its switch open and the motor still; the card's click
// starts it. Lab 11's two stair switches: every click, at either end or in
// the middle of either one, turns the light on or off.
TEST_F(LabsForAChild, Lab6StartsStillAndEveryClickOnLab11sSwitchesTurnsTheLight)
{
    ASSERT_NO_FATAL_FAILURE(OpenReadyMade(6));
    Tick(30);
    OnOffSwitch* lever = Nth<OnOffSwitch>(0);
    ASSERT_NE(lever, nullptr);
    EXPECT_FALSE(lever->IsClosed());
    EXPECT_EQ(Powered(), 0) << "the motor is still";
    PickMode(kEditModeOperate);
    ClickPart(lever);
    Tick(10);
    EXPECT_EQ(Powered(), 1) << "the motor turns";

    ASSERT_NO_FATAL_FAILURE(OpenReadyMade(11));
    ASSERT_EQ(GetEditMode(), kEditModeOperate) << "the hand stays picked from lab to lab";
    TwoWaySwitch* upstairs = Nth<TwoWaySwitch>(0);
    TwoWaySwitch* downstairs = Nth<TwoWaySwitch>(1);
    ASSERT_NE(upstairs, nullptr);
    ASSERT_NE(downstairs, nullptr);
    EXPECT_EQ(Powered(), 1);
    int lit = 1;
    for (TwoWaySwitch* stair : {upstairs, downstairs, upstairs, downstairs})
        for (const int place : {1, 0, 2}) {
            SCOPED_TRACE(testing::Message() << (stair == upstairs ? "upstairs" : "downstairs") << ", place " << place);
            ClickPart(stair, place);
            lit = 1 - lit;
            EXPECT_EQ(Powered(), lit);
        }
}

} // namespace
