// SPDX-License-Identifier: GPL-3.0-or-later
// The ready-made labs in the whole program, as a child opens and plays
// them: the Labs button, a double click on the lab, then presses on the
// board and the palette. Every way of opening a lab puts the meter panel
// back as the lab starts; lab 4's card shows the palette's hand, without
// which its switch does not work; lab 6 starts with its motor still; on
// lab 11 every click on either stair switch turns the light on or off.
#include <gtest/gtest.h>

#include <string>

#include "LabFilesProgram.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"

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
        const CPoint16 onLab = Middle(picker->GetEntry(slot));
        Press(onLab, {});
        Tick(3);
        Press(onLab, {});
        Tick(30);
        ASSERT_EQ(Picker(), nullptr);
        Tick(10);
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
    std::unique_ptr<DataWriter> record;
    board->SaveState(record);
    WriteMyLab("My lamp", Bytes(record->Data(), record->Data() + record->Size()));
    WriteLab(UserFolder() / "my lamp.rsc", *record);
    ElectricityModule* module = ElectricityModule::GetInstance();

    for (const char* way : {"Labs", "My labs", "Open"}) {
        SCOPED_TRACE(way);
        ASSERT_NO_FATAL_FAILURE(PickOtherFunctions());
        if (std::string(way) == "Labs") {
            ASSERT_NO_FATAL_FAILURE(OpenReadyMade(1));
        } else if (std::string(way) == "My labs") {
            Click(module->GetLabsButton());
            ASSERT_NE(Picker(), nullptr);
            PressAnim(Picker()->GetThirdButton(), 20, 10);
            ASSERT_NE(Picker(), nullptr);
            ASSERT_EQ(Picker()->GetKind(), LabContainer::EKind::kUser);
            const CPoint16 onLab = Middle(Picker()->GetEntry(0));
            Press(onLab, {});
            Tick(3);
            Press(onLab, {});
            Tick(30);
            ASSERT_EQ(Picker(), nullptr);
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

// Lab 4 in the move mode, as the lab starts: a click on its switch is a
// drag that goes nowhere and the bulb stays dark; its card shows the hand
// of the palette, pixel for pixel; with that hand picked, each click turns
// the bulb on or off.
TEST_F(LabsForAChild, Lab4sCardShowsTheHandThatWorksItsSwitch)
{
    ASSERT_NO_FATAL_FAILURE(OpenReadyMade(4));
    ASSERT_EQ(GetEditMode(), kEditModeMove);
    OnOffSwitch* lever = Nth<OnOffSwitch>(0);
    ASSERT_NE(lever, nullptr);
    ClickPart(lever);
    EXPECT_FALSE(lever->IsClosed());
    EXPECT_EQ(Powered(), 0);

    ASSERT_EQ(board->GetFloaters().size(), 1u);
    EFilmStrip* hand = CircuitPartEditModeButtonGroup::GetInstance()->GetModeButton(kEditModeOperate);
    const CPoint16 button = hand->GetLocation();
    const CPoint16 card = board->GetFloaters()[0]->GetLocation() + CPoint16(6, -2);
    int same = 0, checked = 0;
    for (int y = 6; y < 20; ++y)
        for (int x = 4; x < 19; ++x) {
            const uint8_t there = display->GetWorkPage().GetPixelXY(button.x + x, button.y + y);
            if (there != 24 && there != 25) // the hand's white and its outline
                continue;
            ++checked;
            same += display->GetWorkPage().GetPixelXY(card.x + x, card.y + y) == there ? 1 : 0;
        }
    EXPECT_GT(checked, 40);
    EXPECT_EQ(same, checked) << "the card shows the palette's hand";

    PickMode(kEditModeOperate);
    ASSERT_EQ(GetEditMode(), kEditModeOperate);
    ClickPart(lever);
    EXPECT_TRUE(lever->IsClosed());
    EXPECT_EQ(Powered(), 1);
    ClickPart(lever);
    EXPECT_FALSE(lever->IsClosed());
    EXPECT_EQ(Powered(), 0);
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
