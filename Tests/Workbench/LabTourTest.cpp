// SPDX-License-Identifier: GPL-3.0-or-later
// The guided tour over the running lab: what each step leaves on the
// board, a click of the real mouse in any step ending it with the lab put
// back as it was, a bin or a close that cuts it short, and the meter
// panel's choice of a function by its signature, which the tour uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/DataWriter.h"
#include "LabEngine.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Visual/InventoryItemSupply.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitEditTour.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"
#include "Ruvuzivi/Workbench/TourButton.h"
#include "Visual/OvMouseOverHelp.h"

namespace {

using wbtest::LabEngine;
using Bytes = std::vector<uint8_t>;

Bytes Record(CircuitBoard* board)
{
    std::unique_ptr<DataWriter> writer;
    board->SaveState(writer);
    return Bytes(writer->Data(), writer->Data() + writer->Size());
}

Bytes Snapshot(const DataWriter* writer)
{
    return writer ? Bytes(writer->Data(), writer->Data() + writer->Size()) : Bytes{};
}

// The board as words: each part by its code's last letter pair and
// variant with the holes of its legs (a bulb lit or dark, a switch open
// or closed), then each wire by its ends; both sorted, so the words say
// what is on the board whatever the order it came in.
std::string Describe(CircuitBoard* board)
{
    std::vector<std::string> items;
    char text[96];
    for (CircuitPart* part : board->GetParts()) {
        auto* picture = dynamic_cast<CircuitBoardPart*>(part);
        if (!picture)
            continue;
        std::string item = std::to_string(picture->GetSignature().mVariant);
        for (Connector* leg : part->ConnectorList()) {
            const CircuitBoardPosition hole = leg->GetHolePosition();
            std::snprintf(text, sizeof text, " %d,%d", hole.mRow, hole.mColumn);
            item += text;
        }
        if (auto* bulb = dynamic_cast<LightBulb*>(part))
            item += bulb->GetRow() > 0 ? " lit" : " dark";
        if (auto* lever = dynamic_cast<OnOffSwitch*>(part))
            item += lever->IsClosed() ? " closed" : " open";
        items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    std::vector<std::string> wires;
    for (CircuitWire* wire : board->GetWireLayout()->Wires()) {
        CircuitBoardPosition a = wire->FirstHole(), b = wire->SecondHole();
        if (b.mRow < a.mRow || (b.mRow == a.mRow && b.mColumn < a.mColumn))
            std::swap(a, b);
        std::snprintf(text, sizeof text, "%d,%d-%d,%d", a.mRow, a.mColumn, b.mRow, b.mColumn);
        wires.push_back(text);
    }
    std::sort(wires.begin(), wires.end());
    std::string out;
    for (const std::string& item : items)
        out += "[" + item + "] ";
    for (const std::string& wire : wires)
        out += wire + " ";
    return out;
}

// The lab as the tour must leave it.
struct LabState {
    Bytes record;
    int16_t editMode;
    CPoint16 palette;
    bool schematic;
    bool ballsShown;
    int16_t ballMode;
    std::vector<int16_t> meterFunctions;
    int16_t binCategory;
    // Every pile of the bin: what is left and what is out on the board.
    std::vector<std::pair<int16_t, int32_t>> bin;
    bool operator==(const LabState&) const = default;
};

std::vector<std::pair<int16_t, int32_t>> BinCounts(CircuitPartInventory* bin)
{
    struct Counter : EIterator<InventoryItemSupply*> {
        void Visit(InventoryItemSupply* supply) override
        {
            counts.emplace_back(supply->GetQuantity(), supply->GetTakenCount());
        }
        std::vector<std::pair<int16_t, int32_t>> counts;
    } counter;
    if (bin)
        bin->ForEachSupply(counter, kAllGroups);
    return counter.counts;
}

// Posts a press of the real mouse a few ticks into the given step, as a
// child clicking while the hand works; or asks for the program's close
// there instead.
class Interrupter : public CircuitEditTour::Observer, public EIdler {
public:
    Interrupter(int16_t step, bool close, OvMouseOverHelp* help)
        : EIdler(nullptr), mStep(step), mClose(close), mHelp(help)
    {
        Start(1, IdleTickCount());
    }
    void StepStarted(int16_t step) override
    {
        if (step == mStep)
            mCountdown = 20;
    }
    int16_t Tick() override
    {
        if (mHelp && mHelp->GetBubble())
            ++bubbles;
        if (mCountdown > 0 && --mCountdown == 0) {
            if (mClose) {
                platform::SetQuitPending(true);
            } else {
                platform::Event press;
                press.kind = platform::EventKind::LButtonDown;
                press.x = 600;
                press.y = 300;
                platform::PostEvent(press);
            }
        }
        return 0;
    }
    int bubbles = 0;

private:
    int16_t mStep;
    bool mClose;
    OvMouseOverHelp* mHelp;
    int mCountdown = 0;
};

class LabTour : public LabEngine {
protected:
    void SetUp() override
    {
        LabEngine::SetUp();
        // Help bubbles on, as the child's preference may have them.
        if (!lab->GetMouseOverHelp())
            mHelp = std::make_unique<OvMouseOverHelp>(925, 951, 901, 32000);
    }
    void TearDown() override
    {
        CircuitEditTour::SetObserver(nullptr);
        platform::SetQuitPending(false);
        mHelp.reset();
        LabEngine::TearDown();
    }
    OvMouseOverHelp* Help() const { return mHelp ? mHelp.get() : lab->GetMouseOverHelp(); }
    // A click of the engine at the point: pressed and let go there.
    void Click(CPoint16 at)
    {
        PressAt(at, {{at.x, at.y, false}});
        GetModuleDescriptor()->click(at);
        platform::SetKeyDown(platform::kVkLButton, false);
    }
    // The Tour button's click: the tour runs inside it.
    void RunTour() { Click(lab->GetTourButton()->GetCenter()); }

    // A lab worth putting back: an idea on the board, the delete tool, the
    // palette moved, the electron balls on, a meter channel on another
    // function.
    void PrepareLab()
    {
        ASSERT_TRUE(board->LoadResource(boardrec::kIdeaTag, 1, 1, 0, 1));
        board->CommitUndoPoint();
        builder->SetEditMode(kEditModeDelete);
        builder->GetEditModeGroup()->MovePaletteTo({60, 300});
        builder->ShowElectronBalls(0);
        builder->GetMeterPanel()->GetChannel(1)->SelectByIndex(2);
        // The fuses: the tour's parts are in other categories.
        if (builder->GetInventory()->FindGroup(5)) {
            builder->GetInventory()->GetCategoryButtons().Select(5, 1);
            ASSERT_EQ(builder->GetInventory()->GetActiveCategory(), 5);
        }
    }
    LabState State()
    {
        std::vector<int16_t> functions;
        for (int16_t c = 0; c < kMeterChannels; ++c)
            functions.push_back(builder->GetMeterPanel()->GetChannel(c)->GetCurrentIndex());
        return {Record(board),
                builder->GetEditMode(),
                builder->GetEditModeGroup()->GetPalettePosition(),
                builder->IsSchematic(),
                builder->AreElectronBallsShown(),
                builder->GetElectronBallMode(),
                functions,
                builder->GetInventory()->GetActiveCategory(),
                BinCounts(builder->GetInventory())};
    }
    // Undo cannot go back into the tour: both snapshots are the board.
    void ExpectUndoAtTheBoard()
    {
        EXPECT_EQ(Snapshot(board->GetCurrentSnapshot()), Record(board));
        EXPECT_EQ(Snapshot(board->GetPreviousSnapshot()), Record(board));
    }
    // The pointer is the system's again, showing the lab's own cursor,
    // and help bubbles are back.
    void ExpectPointerAndHelpBack(int16_t cursorBefore)
    {
        ASSERT_NE(ECursorManager::Instance(), nullptr);
        EXPECT_FALSE(ECursorManager::Instance()->IsSpriteMode());
        EXPECT_EQ(ECursorManager::Instance()->GetSpritePointer(), nullptr);
        EXPECT_EQ(Cursor(), cursorBefore);
        EXPECT_TRUE(Help()->IsEnabled());
    }

    std::unique_ptr<OvMouseOverHelp> mHelp;
};

// What each step means, once its narration has ended.
struct StepMeaning {
    int16_t step;
    const char* board;
};

// The tour's circuit: the small bulb (324) on row 8, the tall battery (103)
// at column 12, the long switch (601), the ammeter's gauge (723), the
// voltmeter's tips (701 each) and the ohmmeter's gauge (712).
const StepMeaning kMeanings[] = {
    // The bulb, and the battery dropped on the wire drawn between its
    // holes (which goes); the last wire joins the bulb's left leg back to
    // the battery, so the bulb stays dark.
    {1, "[103 8,12 13,12] [324 8,13 8,15 dark] 13,12-13,16 8,12-8,13 8,13-13,16 "},
    // That wire moved over to the bulb's right leg: the bulb lights.
    {2, "[103 8,12 13,12] [324 8,13 8,15 lit] 13,12-13,16 8,12-8,13 8,15-8,16 8,16-13,16 "},
    // The switch turned onto row 15 and wired beside the bottom wire.
    {3, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 open] 13,12-13,16 13,12-15,12 13,16-15,16 8,12-8,13 "
        "8,15-8,16 8,16-13,16 "},
    // The bottom wire taken away: the open switch breaks the circuit.
    {4, "[103 8,12 13,12] [324 8,13 8,15 dark] [601 15,16 15,12 open] 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 "
        "8,16-13,16 "},
    // The switch closed: the bulb lights again.
    {5, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 closed] 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 "
        "8,16-13,16 "},
    {6, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 closed] 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 "
        "8,16-13,16 "},
    {7, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 closed] 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 "
        "8,16-13,16 "},
    // The ammeter in the right-hand wire, which it splits.
    {8, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 closed] [723 9,16 11,16] 11,16-13,16 13,12-15,12 "
        "13,16-15,16 8,12-8,13 8,15-8,16 8,16-9,16 "},
    // The voltmeter's tips on the bulb's legs.
    {9, "[103 8,12 13,12] [324 8,13 8,15 lit] [601 15,16 15,12 closed] [701 8,13] [701 8,15] [723 9,16 11,16] "
        "11,16-13,16 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 8,16-9,16 "},
    // The bulb moved out to the ohmmeter on the left, wired to it: it
    // leaves its circuit, so it is dark.
    {10, "[103 8,12 13,12] [324 9,5 9,7 dark] [601 15,16 15,12 closed] [701 8,13] [701 8,15] [712 12,5 12,7] "
         "[723 9,16 11,16] 11,16-13,16 13,12-15,12 13,16-15,16 8,12-8,13 8,15-8,16 8,16-9,16 9,5-12,5 9,7-12,7 "},
};

// Looks at the lab once each narration has ended.
class Watcher : public CircuitEditTour::Observer {
public:
    Watcher(CircuitBoard* board, CircuitBuilder* builder, OvMouseOverHelp* help)
        : mBoard(board), mBuilder(builder), mHelp(help)
    {
    }
    void StepStarted(int16_t) override { mStarted = TickCount(); }
    void NarrationEnded(int16_t step) override
    {
        ended.push_back(step);
        ticks.push_back(TickCount() - mStarted);
        boards.push_back(Describe(mBoard));
        schematic.push_back(mBuilder->IsSchematic());
        balls.push_back(mBuilder->AreElectronBallsShown());
        if (mHelp && (mHelp->GetBubble() || mHelp->IsEnabled()))
            ++helpSeen;
        CircuitMultiTester* meters = mBuilder->GetMeterPanel();
        double value = 0;
        int16_t unit = 0;
        // What the meter of the signature measures, shown or not (a
        // channel moves on to a free function once a probe is placed).
        auto read = [&](SCircuitPartSignature signature) {
            for (int16_t c = 0; c < kMeterChannels; ++c)
                if (CircuitDataAcquirer* acquirer = meters->GetChannel(c)->FindAcquirer(signature))
                    return acquirer->GetReading(&value, &unit) == kReadingValue ? value : double(NAN);
            return double(NAN);
        };
        amperes.push_back(read({partrec::code::kIPB, 723}));
        volts.push_back(read({partrec::code::kVPB, 701}));
        ohms.push_back(read({partrec::code::kRPB, 712}));
    }
    std::vector<int16_t> ended;
    std::vector<uint32_t> ticks;
    std::vector<std::string> boards;
    std::vector<bool> schematic, balls;
    std::vector<double> amperes, volts, ohms;
    int helpSeen = 0;

private:
    CircuitBoard* mBoard;
    CircuitBuilder* mBuilder;
    OvMouseOverHelp* mHelp;
    uint32_t mStarted = 0;
};

TEST_F(LabTour, EachStepLeavesTheLabItMeansAndTheLabComesBackAtTheEnd)
{
    PrepareLab();
    const LabState before = State();
    const int16_t cursor = Cursor();
    Watcher watcher(board, builder, Help());
    CircuitEditTour::SetObserver(&watcher);
    RunTour();
    CircuitEditTour::SetObserver(nullptr);

    EXPECT_TRUE(CircuitEditTour::LastRanToEnd());
    ASSERT_EQ(watcher.ended.size(), 13u);
    for (int16_t i = 0; i < 13; ++i)
        EXPECT_EQ(watcher.ended[i], i + 1);
    // Every step lasts at least its narration, which is seconds long.
    for (int16_t i = 0; i < 13; ++i)
        EXPECT_GT(watcher.ticks[size_t(i)], 150u) << "step " << i + 1;
    for (const StepMeaning& meaning : kMeanings)
        EXPECT_EQ(watcher.boards[meaning.step - 1], meaning.board) << "step " << meaning.step;
    // Steps 11 to 13 only point: the board stays as step 10 left it.
    for (int16_t step = 11; step <= 13; ++step)
        EXPECT_EQ(watcher.boards[step - 1], watcher.boards[9]) << "step " << step;
    // The electron balls from step 6 on; the schematic view only while
    // step 7's narration plays (it is clicked back before step 8).
    for (int16_t step = 1; step <= 13; ++step) {
        EXPECT_EQ(watcher.balls[step - 1], step >= 6) << "step " << step;
        EXPECT_EQ(watcher.schematic[step - 1], step == 7) << "step " << step;
    }
    // The meters: the ammeter reads the bulb's current once it is in the
    // circuit, the voltmeter the bulb's voltage, and after step 10 the
    // ohmmeter the bulb's own 10 ohms.
    EXPECT_TRUE(std::isnan(watcher.amperes[6]));
    EXPECT_GT(watcher.amperes[7], 0.2);
    EXPECT_LT(watcher.amperes[7], 0.35);
    EXPECT_GT(watcher.volts[8], 2.5);
    EXPECT_LT(watcher.volts[8], 3.0);
    EXPECT_TRUE(std::isnan(watcher.ohms[8]));
    EXPECT_NEAR(watcher.ohms[9], 10.0, 0.05);
    EXPECT_EQ(watcher.helpSeen, 0);

    // The last click cleared the tour's board; the child's lab is back.
    EXPECT_EQ(State(), before);
    ExpectUndoAtTheBoard();
    ExpectPointerAndHelpBack(cursor);
    EXPECT_EQ(dynamic_cast<CircuitEditTour*>(lab->GetTopDirector()), nullptr);
}

class LabTourClick : public LabTour, public ::testing::WithParamInterface<int16_t> {};

// A child's click in any step ends the tour within that step, and the lab
// is exactly as the child left it: board, tool, palette, view and balls;
// undo starts afresh; no help bubble showed meanwhile; the pointer is the
// child's own again.
TEST_P(LabTourClick, ARealClickEndsItWithinItsStepAndPutsTheLabBack)
{
    const int16_t step = GetParam();
    PrepareLab();
    const LabState before = State();
    const int16_t cursor = Cursor();
    Interrupter click(step, false, Help());
    CircuitEditTour::SetObserver(&click);
    RunTour();
    CircuitEditTour::SetObserver(nullptr);

    EXPECT_EQ(CircuitEditTour::LastStepReached(), step);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    EXPECT_FALSE(IsClickPending(0));
    EXPECT_EQ(State(), before);
    ExpectUndoAtTheBoard();
    EXPECT_EQ(click.bubbles, 0);
    ExpectPointerAndHelpBack(cursor);
}

INSTANTIATE_TEST_SUITE_P(LabTour, LabTourClick, ::testing::Range<int16_t>(1, 14));

TEST_F(LabTour, StartedInTheSchematicViewWithBallsTheOtherWayItReturnsToThem)
{
    PrepareLab();
    builder->ShowSchematic();
    builder->ShowElectronBalls(1);
    const LabState before = State();
    ASSERT_TRUE(before.schematic);
    ASSERT_EQ(before.ballMode, 1);
    bool realDuringTour = false;
    struct ViewWatch : Interrupter {
        ViewWatch(CircuitBuilder* b, bool* real) : Interrupter(2, false, nullptr), builder(b), real(real) {}
        void NarrationEnded(int16_t step) override
        {
            if (step == 1)
                *real = !builder->IsSchematic() && !builder->AreElectronBallsShown();
        }
        CircuitBuilder* builder;
        bool* real;
    } watch(builder, &realDuringTour);
    CircuitEditTour::SetObserver(&watch);
    RunTour();
    EXPECT_TRUE(realDuringTour);
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 2);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(builder->IsSchematic());
    EXPECT_TRUE(builder->AreElectronBallsShown());
    EXPECT_EQ(builder->GetElectronBallMode(), 1);
}

// Content that does not fit the script ends it where the missing thing
// is needed, and the lab still comes back whole.
TEST_F(LabTour, ABinWithoutTheSwitchEndsTheTourInStepThreeAndRestoresTheLab)
{
    // Every long switch gone from the bin, the rest there.
    CircuitPartSupply* switches = builder->GetInventory()->FindSupply({partrec::code::kSWT, 601}, 0);
    ASSERT_NE(switches, nullptr);
    while (!switches->IsEmpty())
        switches->Decrement();
    PrepareLab();
    const LabState before = State();
    Watcher watcher(board, builder, Help());
    CircuitEditTour::SetObserver(&watcher);
    RunTour();

    EXPECT_EQ(CircuitEditTour::LastStepReached(), 3);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    EXPECT_EQ(watcher.ended, (std::vector<int16_t>{1, 2}));
    EXPECT_EQ(State(), before);
    ExpectUndoAtTheBoard();
    EXPECT_FALSE(ECursorManager::Instance()->IsSpriteMode());
}

TEST_F(LabTour, AnEmptyBinEndsTheTourAtOnce)
{
    builder->GetInventory()->Clear();
    PrepareLab();
    const LabState before = State();
    RunTour();
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 1);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    EXPECT_EQ(State(), before);
    ExpectUndoAtTheBoard();
}

// A close while the tour runs: every wait returns at once then, so the
// script must see the close itself rather than race through its steps.
TEST_F(LabTour, ACloseInStepFiveEndsTheTourThereWithTheLabPutBack)
{
    PrepareLab();
    const LabState before = State();
    Interrupter close(5, true, nullptr);
    CircuitEditTour::SetObserver(&close);
    const uint32_t start = TickCount();
    RunTour();
    EXPECT_EQ(CircuitEditTour::LastStepReached(), 5);
    EXPECT_FALSE(CircuitEditTour::LastRanToEnd());
    EXPECT_TRUE(platform::IsQuitPending());
    platform::SetQuitPending(false);
    EXPECT_EQ(State(), before);
    ExpectUndoAtTheBoard();
    // Four narrations and their motions, and nothing of the steps after.
    EXPECT_LT(TickCount() - start, 60u * 60u);
}

// The meter panel makes the function of a signature its channel's active
// one, whichever channel holds it; an unknown signature changes nothing.
TEST_F(LabTour, TheMeterPanelSelectsAFunctionBySignature)
{
    CircuitMultiTester* meters = builder->GetMeterPanel();
    struct Case {
        SCircuitPartSignature signature;
        int16_t channel;
    };
    const Case cases[] = {
        {{partrec::code::kIPB, 723}, 0}, {{partrec::code::kRPB, 712}, 0}, {{partrec::code::kVPB, 701}, 0},
        {{partrec::code::kVPB, 702}, 1}, {{partrec::code::kRPB, 713}, 1}, {{partrec::code::kIPB, 724}, 1},
        {{partrec::code::kIPB, 725}, 2}, {{partrec::code::kVPB, 703}, 2}, {{partrec::code::kRPB, 714}, 2},
    };
    for (const Case& c : cases) {
        CircuitDataAcquirer* chosen = meters->SelectBySignature(c.signature);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(chosen->GetSignature(), c.signature);
        EXPECT_EQ(meters->GetChannel(c.channel)->GetCurrent(), chosen);
        EXPECT_TRUE(chosen->IsActive());
    }
    std::vector<CircuitDataAcquirer*> current;
    for (int16_t c = 0; c < kMeterChannels; ++c)
        current.push_back(meters->GetChannel(c)->GetCurrent());
    EXPECT_EQ(meters->SelectBySignature({partrec::code::kIPB, 999}), nullptr);
    EXPECT_EQ(meters->SelectBySignature({partrec::code::kLIT, 1}), nullptr);
    for (int16_t c = 0; c < kMeterChannels; ++c)
        EXPECT_EQ(meters->GetChannel(c)->GetCurrent(), current[size_t(c)]);
}

} // namespace
