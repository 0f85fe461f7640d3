// SPDX-License-Identifier: GPL-3.0-or-later
// The switches a child works, on the test board with the shipped
// definitions: their states, pictures and contacts, the hold loops driven
// by a scripted pointer on the stepped clock, and the circuits they make
// or break.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "CaseName.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CScanList.h"
#include "Engine/Display/ScanCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Support/ModuleFiles.h"
#include "PartsEngine.h"
#include "Platform/Input.h"
#include "Ruvuzivi/Parts/CircuitBreaker.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Distributor.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Simulator/CircuitModelConnector.h"
#include "Ruvuzivi/Simulator/CurrentSourceModel.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

namespace {

using partrec::code::kBRK;
using partrec::code::kDST;
using partrec::code::kRTY;
using partrec::code::kSWT;
using partrec::code::kTWO;

// A module object whose director plays a script of pointer events by
// tick and runs a probe at every pump: the hold loops pump the current
// director once a pass. It takes the lab's events while it lives.
struct ScriptStep {
    // An absolute tick as TickCount gives it, not a delay. Steps have to be queued in rising
    // order, because Pump looks at the front one alone and a later step there would hold back the
    // rest.
    uint32_t tick;
    // Move sets the pointer and nothing else; Down and Up also inject a change of the left button
    // at the same point.
    enum Kind { Move, Down, Up } kind;
    int x, y;
};

// A part's Click does not return while its hold loop runs, so a test cannot act between press and
// release from outside. The loop's own call of Pump is the way in: the script moves the pointer
// there and the probe looks at the part there.
class ScriptDirector : public EDirector {
public:
    ScriptDirector() : EDirector(nullptr) {}
    // The base pump runs first, then the steps that are due, then the probe. The probe therefore
    // sees the pointer already moved but the part still as the last pass left it; the hold loop
    // reacts once Pump has returned.
    void Pump() override
    {
        EDirector::Pump();
        const uint32_t now = TickCount();
        // The signed difference stays right when the tick counter wraps: at 0xFFFFFFFE a step due
        // at tick 2 gives -4 and waits. The loop sends all steps that are due, so a clock that
        // jumps several ticks skips none.
        while (!script.empty() && static_cast<int32_t>(now - script.front().tick) >= 0) {
            // A copy, since erasing the front would leave a reference to it dangling.
            const ScriptStep step = script.front();
            script.erase(script.begin());
            // The position is set before the button changes, so a release is judged at the step's
            // own point and not at the former one.
            platform::SetMousePosition(step.x, step.y);
            if (step.kind != ScriptStep::Move)
                platform::InjectLeftButton(step.x, step.y, step.kind == ScriptStep::Down);
        }
        if (probe)
            probe();
    }
    std::vector<ScriptStep> script;
    std::function<void()> probe;
};

class ScriptModule : public EObjectCORE {
public:
    using Step = ScriptStep;
    // The director is queued here, not yet in charge; it takes over when Script() runs the
    // deferred action.
    ScriptModule() : EObjectCORE(GetCoreApp()->GetModuleDescriptor(), nullptr, 0), root(new ScriptDirector)
    {
        QueueDirector(root);
    }
    ScriptDirector* root;
};

// A current source part placed straight on two holes: the current leaves
// terminal 1 into the circuit.
class TestSourcePart : public CircuitPart {
public:
    // The four bytes are a temporary that ends with this initializer, so the model has to take
    // what it needs from them in its constructor.
    explicit TestSourcePart(double amperes) : model(Record(amperes).data())
    {
        // Both connectors sit at offset (0, 0): this part has no picture to place its legs by, and
        // PlaceOn gives each leg its hole directly.
        CreateConnector(1, 1, CPoint16(0, 0));
        CreateConnector(2, 2, CPoint16(0, 0));
    }
    // Leaving the board has to happen in this destructor. By the time the base destructor runs,
    // the model is destroyed and a virtual call no longer reaches this class's Detach.
    ~TestSourcePart() override { SetOnBoard(0); }
    // Encodes the current as two little-endian int16 values, a mantissa and a power of ten. 1.0001
    // A becomes 10001 and -4, the bytes 11 27 FC FF. Rounding matters because the product may fall
    // just short of 10001. The mantissa ends at 32767, so the largest current is 3.2767 A.
    static std::array<uint8_t, 4> Record(double amperes)
    {
        // Ten-thousandths of an ampere.
        const auto mantissa = static_cast<int16_t>(std::lround(amperes * 10000));
        const int16_t exponent = -4;
        return {static_cast<uint8_t>(mantissa & 0xFF), static_cast<uint8_t>((mantissa >> 8) & 0xFF),
                static_cast<uint8_t>(exponent & 0xFF), static_cast<uint8_t>((exponent >> 8) & 0xFF)};
    }
    // The holes and the board are only pending until SetOnBoard(1) takes them up, so they must be
    // set before it. Its result tells the caller whether the source is really in the circuit.
    bool PlaceOn(CircuitBoardPort* board, CircuitBoardPosition a, CircuitBoardPosition b)
    {
        const std::vector<Connector*> legs = ConnectorList();
        legs[0]->SetPendingHole(a);
        legs[1]->SetPendingHole(b);
        SetPendingBoard(board);
        return SetOnBoard(1);
    }
    void Attach(CircuitBoardPort* board) override
    {
        board->AddPart(this);
        model.AttachToAnalyzer(board->GetAnalyzer());
    }
    void Detach() override
    {
        // The reverse of Attach: the model leaves the analyzer first, and the part leaves the
        // board's list after that.
        model.DetachFromAnalyzer();
        if (GetBoard())
            GetBoard()->RemovePart(this);
    }
    CPoint16 GetPartPosition() override { return CPoint16(0, 0); }
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override { model.ConnectTerminal(node, terminal); }
    // The model looks up what to disconnect by the node, so the terminal number is not passed on.
    void DisconnectTerminal(CircuitNode* node, int16_t) override { model.DisconnectTerminal(node); }
    CurrentSourceModel model;
};

// The ground for the tests below: it puts real parts on the board and plays the child's hand. A
// typical test calls PressAt, queues the moves and the release with At, calls the part's Click,
// which runs the script from inside its loop, and then clears mPressed because the script has let
// go of the button.
class OperatedSwitches : public partstest::PartsEngine {
protected:
    void TearDown() override
    {
        // A test that stopped at a failed ASSERT may still hold the button, and that state lies in
        // the platform layer, outside this object. It is released while the script module still
        // lives; the base fixture is taken down last, since the module was made on top of it.
        ReleaseButton();
        delete script;
        script = nullptr;
        partstest::PartsEngine::TearDown();
    }

    // A part of the shipped kind on the board, its first leg on the hole.
    template <class T>
    T* Place(int32_t code, int16_t variant, CircuitBoardPosition hole, int16_t angle = 0)
    {
        // The supply is made from the shipped definition. Without one there is no part, and the
        // null result stops the caller at its ASSERT_NE.
        CircuitPartSupply* supply = SupplyOf(code, variant);
        if (!supply)
            return nullptr;
        CircuitBinPart* part = CreateOverHole(supply, hole, angle);
        // The steps go in this order and stop at the first that fails. Deleting is right in each
        // case: a part that was not made is null, and one refused by the board has no other owner.
        if (!part || !part->PrepareDrop(board.get()) || !part->SetOnBoard(1)) {
            delete part;
            return nullptr;
        }
        // A part made as another class than T gives null, so the callers' ASSERT_NE checks the
        // class for the definition as well as the placing.
        return dynamic_cast<T*>(part);
    }
    static CircuitBoardPosition Leg(CircuitPart* part, int16_t terminal)
    {
        // Searched by terminal index and not by place in the list, because indexes need not start
        // at 1: the distributor's common leg is -1 and its positions start at 0.
        for (Connector* connector : part->ConnectorList())
            if (connector->GetTerminalIndex() == terminal)
                return connector->GetHolePosition();
        return kNoPosition;
    }
    // The middle of the part's picture on the screen.
    static CPoint16 Middle(EFilmStrip* part)
    {
        return part->GetLocation() + CPoint16(part->GetCellWidth() / 2, part->GetCellHeight() / 2);
    }

    // Made on first use, so a test that scripts no pointer runs without the extra module. Later
    // calls return the same one, with its script and probe.
    ScriptModule& Script()
    {
        if (!script) {
            script = new ScriptModule;
            // The queued director becomes the top one.
            script->RunDeferredAction();
        }
        return *script;
    }
    // The delay counts from the moment of this call. All steps of a press are queued before Click
    // is called, since Click comes back only when the press is over.
    void At(uint32_t ticksFromNow, ScriptModule::Step::Kind kind, CPoint16 p)
    {
        Script().root->script.push_back({TickCount() + ticksFromNow, kind, p.x, p.y});
    }
    void PressAt(CPoint16 p)
    {
        // The director must be in charge before the button goes down, so that the hold loop pumps
        // it from the first pass on.
        Script();
        platform::SetMousePosition(p.x, p.y);
        platform::InjectLeftButton(p.x, p.y, true);
        // The test hands the press to the part itself by calling Click, so the injected event is
        // dropped and cannot be delivered a second time. The hold loops go by the button being
        // down.
        platform::ClearEvents();
        mHeld = p;
        mPressed = true;
    }
    // Lets go at the point of the press if the button is still marked as held. Where a script has
    // already played the release, the test clears mPressed so that no second release is sent.
    void ReleaseButton()
    {
        if (mPressed)
            platform::InjectLeftButton(mHeld.x, mHeld.y, false);
        mPressed = false;
    }
    // Counts all models in the analyzer, the other parts' too, so tests compare it with an earlier
    // count and not with a fixed number.
    int32_t ModelCount() { return board->GetAnalyzer()->GetModels().GetCount(); }
    // The current through a test load in the last solution.
    static double Current(testsupport::TestResistorPart& load) { return std::fabs(load.model.GetCurrent()); }

    // Owned by the fixture: null until Script() is first called, deleted in TearDown.
    ScriptModule* script = nullptr;
    CPoint16 mHeld{0, 0};
    bool mPressed = false;
};

// On/off switches -------------------------------------------------------

struct OnOffCase {
    int16_t variant;
    // 1 for a switch that is open at rest, 0 for one that is closed at rest. It decides which
    // picture row means closed.
    int16_t normallyOpen;
};

class OperatedSwitchesOnOff : public OperatedSwitches, public ::testing::WithParamInterface<OnOffCase> {};

// The row tells whether the switch is operated, not whether it conducts. A normally open one is
// closed in row 1; a normally closed one (variant 4) is closed in row 0 and opens when pressed.
// The test follows this pair, row and contact, through a click, a record and a removal from the
// board.
TEST_P(OperatedSwitchesOnOff, RowAndContactAtTheStartAfterAClickAfterALabReadAndOffTheBoard)
{
    const OnOffCase c = GetParam();
    lab.mode = kEditModeOperate;
    auto* part = Place<OnOffSwitch>(kSWT, c.variant, {4, 4});
    ASSERT_NE(part, nullptr);
    const bool startsClosed = c.normallyOpen == 0;
    EXPECT_EQ(part->GetRow(), 0);
    EXPECT_EQ(part->IsClosed(), startsClosed);
    EXPECT_EQ(part->GetContact().IsAttached(), startsClosed);
    EXPECT_EQ(part->ClosedRow(), c.normallyOpen ? 1 : 0);

    // A click: the toggle at once, the tracked toggle on release over it,
    // the push button only while it is held.
    auto* pushButton = dynamic_cast<SpringLoadedOnOffSwitch*>(part);
    const CPoint16 middle = Middle(part);
    PressAt(middle);
    if (pushButton) {
        // Runs at each pass of the hold loop, where the push button must be in its pressed state.
        // A pending quit ends the hold, so the state is not judged then.
        Script().root->probe = [&] {
            if (platform::IsQuitPending())
                return;
            EXPECT_EQ(part->IsClosed(), !startsClosed);
        };
        At(6, ScriptModule::Step::Up, middle);
        EXPECT_EQ(part->Click(middle, 0), 1);
        // The probe refers to locals of this test and must not stay behind in the director.
        Script().root->probe = nullptr;
        mPressed = false;
        EXPECT_EQ(part->IsClosed(), startsClosed);
        EXPECT_EQ(part->GetRow(), 0);
        delete part;
        return;
    }
    At(4, ScriptModule::Step::Up, middle);
    EXPECT_EQ(part->Click(middle, 0), 1);
    mPressed = false;
    EXPECT_EQ(part->IsClosed(), !startsClosed);
    EXPECT_EQ(part->GetRow(), 1);
    EXPECT_EQ(part->GetContact().IsAttached(), !startsClosed);

    // Its record read into a new switch of the same supply.
    DataWriter writer;
    // Writes two int16 values ahead of the part's own record. The reads below step over them,
    // because PlacePartFromRecord starts at the place.
    part->WriteWithSignature(&writer);
    DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
    reader.ReadValue<int16_t>();
    reader.ReadValue<int16_t>();
    // The record names the holes this part stands in, so it has to leave them before the copy can
    // be placed.
    part->SetOnBoard(0);
    CircuitBinPart* copy = supplies.back()->PlacePartFromRecord(board.get(), &reader, 0, 0);
    ASSERT_NE(copy, nullptr);
    auto* read = dynamic_cast<OnOffSwitch*>(copy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->IsClosed(), !startsClosed);
    EXPECT_EQ(read->GetRow(), 1);
    EXPECT_EQ(read->GetContact().IsAttached(), !startsClosed);

    // Off the board the state stays and only the picture follows a change.
    ASSERT_TRUE(read->SetOnBoard(0));
    EXPECT_FALSE(read->GetContact().IsAttached());
    EXPECT_EQ(read->IsClosed(), !startsClosed);
    // Off the board the switch still changes state and picture, but its contact stays out of the
    // analyzer whichever state it is in.
    read->Toggle(0);
    EXPECT_EQ(read->IsClosed(), startsClosed);
    EXPECT_EQ(read->GetRow(), 0);
    EXPECT_FALSE(read->GetContact().IsAttached());
    delete read;
    delete part;
}

// Variants 3 and 4 are push buttons and return after the hold. Variants 1 and 2, the tracked and
// the plain toggle, go on to the record and the board.
INSTANTIATE_TEST_SUITE_P(OperatedSwitches, OperatedSwitchesOnOff,
                         ::testing::Values(OnOffCase{1, 1}, OnOffCase{2, 1}, OnOffCase{3, 1}, OnOffCase{4, 0}),
                         [](const auto& info) { return "Variant" + std::to_string(info.param.variant); });

TEST_F(OperatedSwitches, TheContactIsInTheAnalyzerOnlyWhileClosedOnTheBoard)
{
    auto* part = Place<OnOffSwitch>(kSWT, 2, {4, 4});
    ASSERT_NE(part, nullptr);
    // The count with the switch placed but open. Closing must add exactly one model to it, and
    // taking the part off must bring it back.
    const int32_t open = ModelCount();
    part->Close(0);
    EXPECT_EQ(ModelCount(), open + 1);
    // A closed state read into a closed switch attaches nothing again.
    DataWriter writer;
    writer.WriteValue<int16_t>(1);
    DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
    // The switch is already closed, so a Read that attached without looking would give open + 2
    // here.
    EXPECT_TRUE(part->Read(&reader));
    EXPECT_EQ(ModelCount(), open + 1);
    ASSERT_TRUE(part->SetOnBoard(0));
    EXPECT_EQ(ModelCount(), open);
    EXPECT_FALSE(part->GetContact().IsAttached());
    delete part;
}

// The switch keeps the node of each leg itself, whatever its state, and passes the nodes to its
// contact when it closes. While it is open, connecting and disconnecting a terminal change what
// the switch has noted and leave the contact's terminals empty.
TEST_F(OperatedSwitches, OnAnOpenSwitchSlots6And7OnlyRecordTheNodes)
{
    auto* part = Place<OnOffSwitch>(kSWT, 1, {4, 4});
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(part->IsClosed());
    CircuitNode* node1 = board->GetCircuitNodeAt(Leg(part, 1));
    ASSERT_NE(node1, nullptr);
    EXPECT_EQ(part->GetTerminalNode(1), node1);
    EXPECT_EQ(part->GetContact().GetTerminal(1)->GetCircuitNode(), nullptr);
    // Does by hand what the board does when a node goes away and comes back, with the switch open
    // all the while.
    part->DisconnectTerminal(node1, 1);
    EXPECT_EQ(part->GetTerminalNode(1), nullptr);
    part->ConnectTerminal(node1, 1);
    EXPECT_EQ(part->GetTerminalNode(1), node1);
    EXPECT_EQ(part->GetContact().GetTerminal(1)->GetCircuitNode(), nullptr);
    EXPECT_FALSE(part->GetContact().IsAttached());
    // Closing it uses the nodes it kept.
    part->Close(0);
    EXPECT_EQ(part->GetContact().GetTerminal(1)->GetCircuitNode(), node1);
    EXPECT_EQ(part->GetContact().GetTerminal(2)->GetCircuitNode(), board->GetCircuitNodeAt(Leg(part, 2)));
    delete part;
}

TEST_F(OperatedSwitches, ATrackedToggleReleasedOutsideKeepsItsStateAndScanningChangesItAtOnce)
{
    lab.mode = kEditModeOperate;
    auto* part = Place<TrackedToggleOnOffSwitch>(kSWT, 1, {4, 4});
    ASSERT_NE(part, nullptr);
    PressAt(Middle(part));
    At(3, ScriptModule::Step::Move, CPoint16(5, 5));
    At(6, ScriptModule::Step::Up, CPoint16(5, 5));
    // The result is 0 because the release came outside the part: the press is called off, and both
    // state and row are as before.
    EXPECT_EQ(part->Click(Middle(part), 0), 0);
    mPressed = false;
    EXPECT_FALSE(part->IsClosed());
    EXPECT_EQ(part->GetRow(), 0);

    display.GetScanList()->SetActive(true);
    // Checked first because the next Click depends on it: no button is held and no release is
    // scripted, so it has to change the switch without waiting for one.
    ASSERT_TRUE(IsScanning());
    EXPECT_EQ(part->Click(Middle(part), 0), 1);
    EXPECT_TRUE(part->IsClosed());
    EXPECT_EQ(part->GetRow(), 1);
    display.GetScanList()->SetActive(false);
    delete part;
}

// A 1.5 V cell (leg 1 on (2, 5), leg 2 on (2, 2)) and a switch of the
// kind: the fixture deletes both once the test's leads are off the board.
template <class Switch>
class OperatedSwitchesOnCell : public OperatedSwitches {
protected:
    // An ASSERT_ macro leaves just the function it stands in. Callers wrap this one in
    // ASSERT_NO_FATAL_FAILURE, or they would go on with a null cell or switch.
    void PlaceCellAndSwitch(int32_t code, int16_t variant, CircuitBoardPosition hole)
    {
        cell = PlaceBattery(1, {2, 5});
        ASSERT_NE(cell, nullptr);
        part = Place<Switch>(code, variant, hole);
        ASSERT_NE(part, nullptr);
    }
    void TearDown() override
    {
        // Derived fixtures take their leads off the board before they call this, because the leads
        // stand in the holes of these two parts. Either pointer may still be null when the placing
        // failed, which delete allows.
        delete part;
        delete cell;
        OperatedSwitches::TearDown();
    }
    Battery* cell = nullptr;
    Switch* part = nullptr;
};

// The cell through 10 ohm into the switch's leg 1, its leg 2 jumped back
// to the cell.
class OperatedSwitchesPushButton : public OperatedSwitchesOnCell<SpringLoadedOnOffSwitch> {
protected:
    // One loop: cell, 10 ohm load, switch, jumper, cell. With the cell's 0.5 ohm inside, a closed
    // switch carries 1.5 / 10.5 = 0.143 A, which the tests compare with. The solve at the end
    // gives them a first solution to read.
    void Build(int16_t variant)
    {
        ASSERT_NO_FATAL_FAILURE(PlaceCellAndSwitch(kSWT, variant, {8, 8}));
        ASSERT_TRUE(load.PlaceOn(board.get(), {2, 5}, Leg(part, 1)));
        ASSERT_TRUE(jumper.PlaceOn(board.get(), Leg(part, 2), {2, 2}));
        board->SolveNow();
    }
    void TearDown() override
    {
        // The two resistors are members and outlive this call, while the switch and the cell are
        // deleted in it. They have to leave the board first.
        load.SetOnBoard(0);
        jumper.SetOnBoard(0);
        OperatedSwitchesOnCell::TearDown();
    }
    testsupport::TestResistorPart load{10};
    testsupport::TestResistorPart jumper{testsupport::kJumperOhms};
};

TEST_F(OperatedSwitchesPushButton, NormallyOpenItCarriesTheCurrentOnlyWhileHeldSolvedAtThePress)
{
    Build(3);
    EXPECT_NEAR(Current(load), 0, 1e-9);
    lab.mode = kEditModeOperate;
    std::vector<double> held;
    PressAt(Middle(part));
    // Notes the load's current at each pass of the hold. The first value is the one that counts:
    // it was taken with the button still down, 8 ticks before the release.
    Script().root->probe = [&] { held.push_back(Current(load)); };
    At(8, ScriptModule::Step::Up, Middle(part));
    // Taken before the press, so that a higher count afterwards shows the switch had the circuit
    // solved during its Click.
    const int32_t solutions = board->Solutions();
    EXPECT_EQ(part->Click(Middle(part), 0), 1);
    mPressed = false;
    Script().root->probe = nullptr;
    EXPECT_GT(board->Solutions(), solutions);
    ASSERT_FALSE(held.empty());
    // Solved at the press, before any release.
    EXPECT_NEAR(held.front(), 1.5 / 10.5, 1e-3);
    // The button is open again by now; a new solution is needed before the load shows it.
    board->SolveNow();
    EXPECT_NEAR(Current(load), 0, 1e-9);
}

// The mirror of the test before: at rest this button conducts 1.5 / 10.5 A, the first pass of the
// hold reads 0, and after the release the current is back.
TEST_F(OperatedSwitchesPushButton, NormallyClosedItBreaksTheCircuitOnlyWhileHeld)
{
    Build(4);
    EXPECT_NEAR(Current(load), 1.5 / 10.5, 1e-3);
    lab.mode = kEditModeOperate;
    std::vector<double> held;
    PressAt(Middle(part));
    Script().root->probe = [&] { held.push_back(Current(load)); };
    At(8, ScriptModule::Step::Up, Middle(part));
    EXPECT_EQ(part->Click(Middle(part), 0), 1);
    mPressed = false;
    Script().root->probe = nullptr;
    ASSERT_FALSE(held.empty());
    EXPECT_NEAR(held.front(), 0, 1e-9);
    board->SolveNow();
    EXPECT_NEAR(Current(load), 1.5 / 10.5, 1e-3);
}

// No release is scripted, so the hold can end only through the quit that the probe raises at the
// first pump. The button still has to spring back, or a closing window would leave the switch in
// its pressed state.
TEST_F(OperatedSwitchesPushButton, ACloseEndsTheHoldAndTheButtonComesBack)
{
    Build(3);
    lab.mode = kEditModeOperate;
    PressAt(Middle(part));
    Script().root->probe = [] { platform::SetQuitPending(true); };
    EXPECT_EQ(part->Click(Middle(part), 0), 1);
    Script().root->probe = nullptr;
    // The hold loop has to leave the quit pending, so that whoever runs outside it still learns of
    // it. The flag is global, so the test clears it afterwards.
    EXPECT_TRUE(platform::IsQuitPending());
    platform::SetQuitPending(false);
    EXPECT_FALSE(part->IsClosed());
    EXPECT_EQ(part->GetRow(), 0);
}

// The breaker -----------------------------------------------------------

class OperatedSwitchesBreaker : public OperatedSwitches {
protected:
    // The breaker fed by a current source; a megohm across the source
    // keeps the circuit solvable while the breaker is open.
    void Build(double amperes)
    {
        // Source, megohm and breaker all lie across the same two legs. The megohm's share must
        // stay under 0.0001 A while the breaker is closed, or 1.0001 A from the source would not
        // put the breaker above its 1 A rating.
        breaker = Place<CircuitBreaker>(kBRK, 1, {8, 8});
        ASSERT_NE(breaker, nullptr);
        source = std::make_unique<TestSourcePart>(amperes);
        ASSERT_TRUE(source->PlaceOn(board.get(), Leg(breaker, 1), Leg(breaker, 2)));
        ASSERT_TRUE(bleed.PlaceOn(board.get(), Leg(breaker, 1), Leg(breaker, 2)));
    }
    // The old source leaves the board when it is destroyed, before the new one takes the same
    // holes; with both in place their currents would add up. Nothing is solved here: the caller
    // decides when the breaker sees the new current.
    void Feed(double amperes)
    {
        source.reset();
        source = std::make_unique<TestSourcePart>(amperes);
        ASSERT_TRUE(source->PlaceOn(board.get(), Leg(breaker, 1), Leg(breaker, 2)));
    }
    void TearDown() override
    {
        // Source and megohm stand on the breaker's legs, so both leave the board before it is
        // deleted.
        source.reset();
        bleed.SetOnBoard(0);
        delete breaker;
        OperatedSwitches::TearDown();
    }
    CircuitBreaker* breaker = nullptr;
    std::unique_ptr<TestSourcePart> source;
    testsupport::TestResistorPart bleed{1e6};
};

// The rating itself is still carried: two solutions at 1.0 A leave the breaker closed, so the load
// does not add up over time. One solution at 1.0001 A opens it, and the picture, the contact and
// the broken state follow at once.
TEST_F(OperatedSwitchesBreaker, OneAmpereKeepsItClosedAndAboveItOpensOnThatSolution)
{
    Build(1.0);
    EXPECT_DOUBLE_EQ(breaker->GetRating(), 1.0);
    EXPECT_TRUE(breaker->IsClosed());
    board->SolveNow();
    board->SolveNow();
    EXPECT_TRUE(breaker->IsClosed());
    Feed(1.0001);
    board->SolveNow();
    EXPECT_FALSE(breaker->IsClosed());
    EXPECT_EQ(breaker->GetRow(), breaker->OpenRow());
    EXPECT_FALSE(breaker->GetContact().IsAttached());
    EXPECT_TRUE(breaker->IsBroken());
    // Only the child closes it again.
    Feed(0.5);
    // Half an ampere is well under the rating, so a breaker that closed by itself when the current
    // falls would do so here.
    board->SolveNow();
    EXPECT_FALSE(breaker->IsClosed());
    lab.mode = kEditModeOperate;
    PressAt(Middle(breaker));
    At(4, ScriptModule::Step::Up, Middle(breaker));
    EXPECT_EQ(breaker->Click(Middle(breaker), 0), 1);
    mPressed = false;
    EXPECT_TRUE(breaker->IsClosed());
}

// A press on a closed breaker is meant to open it, and here the current has opened it before the
// release. A release that merely toggled the state would close it again, so the breaker must
// settle on open.
TEST_F(OperatedSwitchesBreaker, PressedToOpenWhileItTripsItEndsOpen)
{
    Build(0.5);
    board->SolveNow();
    ASSERT_TRUE(breaker->IsClosed());
    lab.mode = kEditModeOperate;
    PressAt(Middle(breaker));
    // While the button is held the current rises and a solution trips it.
    bool tripped = false;
    // Raises the current to 2 A and solves, from inside the hold loop. The flag makes it happen
    // once: after the trip no further source is placed.
    Script().root->probe = [&] {
        if (!tripped && breaker->IsClosed()) {
            Feed(2.0);
            board->SolveNow();
            tripped = !breaker->IsClosed();
        }
    };
    At(6, ScriptModule::Step::Up, Middle(breaker));
    EXPECT_EQ(breaker->Click(Middle(breaker), 0), 1);
    mPressed = false;
    Script().root->probe = nullptr;
    EXPECT_TRUE(tripped);
    EXPECT_FALSE(breaker->IsClosed());
    EXPECT_EQ(breaker->GetRow(), breaker->OpenRow());
}

// The same trip, but the pointer leaves the breaker and lets go elsewhere. Click gives 0 since the
// press was called off, yet what the current did stands.
TEST_F(OperatedSwitchesBreaker, TrippedDuringAPressReleasedElsewhereItShowsItIsOpen)
{
    Build(0.5);
    board->SolveNow();
    lab.mode = kEditModeOperate;
    PressAt(Middle(breaker));
    bool tripped = false;
    Script().root->probe = [&] {
        if (!tripped && breaker->IsClosed()) {
            Feed(2.0);
            board->SolveNow();
            tripped = !breaker->IsClosed();
        }
    };
    At(3, ScriptModule::Step::Move, CPoint16(5, 5));
    At(6, ScriptModule::Step::Up, CPoint16(5, 5));
    EXPECT_EQ(breaker->Click(Middle(breaker), 0), 0);
    mPressed = false;
    Script().root->probe = nullptr;
    EXPECT_TRUE(tripped);
    EXPECT_FALSE(breaker->IsClosed());
    // The press showed the closed picture again as the pointer left; the
    // picture is the state.
    EXPECT_EQ(breaker->GetRow(), breaker->OpenRow());
}

TEST_F(OperatedSwitches, HelpLinesNameThePartAndTheBreakersAndPotentiometersValues)
{
    auto* lever = Place<OnOffSwitch>(kSWT, 1, {2, 2});
    auto* breaker = Place<CircuitBreaker>(kBRK, 1, {6, 2});
    auto* pot = Place<Potentiometer>(kRTY, 2, {10, 2});
    ASSERT_TRUE(lever && breaker && pot);
    lever->DescribeHelp();
    EXPECT_EQ(HelpText(), "Lever switch");
    breaker->DescribeHelp();
    // A copy, because the next DescribeHelp replaces the text.
    const std::string breakerText = HelpText();
    // rfind with position 0 matches at the very start or not at all, so this tests the beginning
    // of the line. The values after it are not compared, just that a comma parts them.
    EXPECT_EQ(breakerText.rfind("Circuit breaker: ", 0), 0u) << breakerText;
    EXPECT_NE(breakerText.find(", "), std::string::npos) << breakerText;
    pot->DescribeHelp();
    const std::string potText = HelpText();
    EXPECT_EQ(potText.rfind("Potentiometer: total ", 0), 0u) << potText;
    delete pot;
    delete breaker;
    delete lever;
}

TEST_F(OperatedSwitches, AnOpenBreakerInALabIsNotTakenFromItsBin)
{
    CircuitPartSupply* supply = SupplyOf(kBRK, 1);
    ASSERT_NE(supply, nullptr);
    const int16_t before = supply->GetQuantity();
    // The open breaker comes first, while the bin is still full: it must leave the quantity at its
    // old value, and the closed one then takes it to one less. The second value moves from 6 to 6
    // + 8 = 14, which keeps the two placings apart.
    for (int16_t closed : {int16_t{0}, int16_t{1}}) {
        DataWriter writer;
        writer.WriteValue<int16_t>(6);
        writer.WriteValue<int16_t>(static_cast<int16_t>(6 + 8 * closed));
        writer.WriteValue<int16_t>(0);
        writer.WriteValue<int16_t>(kNotSelected);
        writer.WriteValue<int16_t>(closed);
        DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
        CircuitBinPart* part = supply->PlacePartFromRecord(board.get(), &reader, 1, 0);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(supply->GetQuantity(), closed ? before - 1 : before);
        EXPECT_EQ(static_cast<CircuitBreaker*>(part)->IsClosed(), closed != 0);
        // A part the bin did not take is the lab's.
        if (!closed)
            delete part;
    }
}

// Two-way switches ------------------------------------------------------

TEST_F(OperatedSwitches, TwoWayZonesFollowTheDrawnLeverAtEveryAngle)
{
    // Wide pictures are flipped from 180; tall ones at 90 and 180 only.
    for (int16_t variant : {int16_t{1}, int16_t{2}}) {
        for (int16_t angle = 0; angle < 360; angle += 90) {
            auto* part = Place<TwoWaySwitch>(kTWO, variant, {6, 6}, angle);
            ASSERT_NE(part, nullptr);
            // Flipped means that the lever is drawn the other way round along the frame. A wide
            // switch at 270 is flipped, so its first third gives row 2 and its last row 1; a tall
            // one at 270 is not, and gives 1 and 2. The middle third is row 0 either way.
            const bool flipped = part->IsTall() ? (angle == 90 || angle == 180) : angle >= 180;
            EXPECT_EQ(part->RowOfZone(0), flipped ? 2 : 1) << variant << " at " << angle;
            EXPECT_EQ(part->RowOfZone(1), 0);
            EXPECT_EQ(part->RowOfZone(2), flipped ? 1 : 2);
            // The first third along the longer side of the frame.
            const CPoint16 at = part->GetLocation();
            const bool wide = part->GetCellWidth() > part->GetCellHeight();
            const CPoint16 first = wide ? CPoint16(at.x + 1, at.y + part->GetCellHeight() / 2)
                                        : CPoint16(at.x + part->GetCellWidth() / 2, at.y + 1);
            EXPECT_EQ(part->ZoneAt(first), 0);
            EXPECT_EQ(part->ZoneAt(Middle(part)), 1);
            // Points far beyond either end count as the nearest end zone, so a drag that runs past
            // the lever keeps it at that end.
            EXPECT_EQ(part->ZoneAt(CPoint16(-1000, -1000)), 0);
            EXPECT_EQ(part->ZoneAt(CPoint16(3000, 3000)), 2);
            // Frees the holes for the next angle, which is placed at the same spot.
            delete part;
        }
    }
}

TEST_F(OperatedSwitches, AWideTwoWaySwitchAt180GivesRow2ForTheLeftThird)
{
    auto* part = Place<TwoWaySwitch>(kTWO, 1, {6, 6}, 180);
    ASSERT_NE(part, nullptr);
    if (part->IsTall()) {
        // GTEST_SKIP returns from the test, so the part is deleted before it.
        delete part;
        GTEST_SKIP() << "the shipped two-way switch is tall";
    }
    lab.mode = kEditModeOperate;
    const CPoint16 left(part->GetLocation().x + 2, int{Middle(part).y});
    PressAt(left);
    At(3, ScriptModule::Step::Up, left);
    EXPECT_EQ(part->Click(left, 0), 1);
    mPressed = false;
    // Zone 0 of a flipped switch is row 2. When Click returns, the synced row must have caught up
    // with the row on show.
    EXPECT_EQ(part->GetRow(), 2);
    EXPECT_EQ(part->GetSyncedRow(), 2);
    delete part;
}

// The cell feeding the common; 10 ohm from each side back to the cell.
class OperatedSwitchesTwoWay : public OperatedSwitchesOnCell<SingleTwoWaySwitch> {
protected:
    // Leg 3 is the common, leg 1 side A and leg 2 side B. Each closed side forms a loop of the
    // cell's 0.5 ohm and one 10 ohm load, so the chosen load carries 1.5 / 10.5 A and the other
    // none.
    void Build(int16_t variant = 1)
    {
        ASSERT_NO_FATAL_FAILURE(PlaceCellAndSwitch(kTWO, variant, {10, 10}));
        ASSERT_TRUE(feed.PlaceOn(board.get(), {2, 5}, Leg(part, 3)));
        ASSERT_TRUE(loadA.PlaceOn(board.get(), Leg(part, 1), {2, 2}));
        ASSERT_TRUE(loadB.PlaceOn(board.get(), Leg(part, 2), {2, 2}));
        board->SolveNow();
    }
    void TearDown() override
    {
        feed.SetOnBoard(0);
        loadA.SetOnBoard(0);
        loadB.SetOnBoard(0);
        OperatedSwitchesOnCell::TearDown();
    }
    testsupport::TestResistorPart feed{testsupport::kJumperOhms};
    testsupport::TestResistorPart loadA{10};
    testsupport::TestResistorPart loadB{10};
};

TEST_F(OperatedSwitchesTwoWay, OnlyTheChosenSideCarriesTheCurrent)
{
    Build();
    EXPECT_NEAR(Current(loadA), 0, 1e-9);
    EXPECT_NEAR(Current(loadB), 0, 1e-9);
    EXPECT_FALSE(part->GetPole().contact.IsAttached());

    part->SetPosition(1, 0);
    EXPECT_TRUE(part->GetPole().contact.IsAttached());
    board->SolveNow();
    EXPECT_NEAR(Current(loadA), 1.5 / 10.5, 1e-3);
    EXPECT_NEAR(Current(loadB), 0, 1e-9);

    // Straight from side to side, without the middle between. The contact has to let go of side
    // A's node, or both loads would carry current.
    part->SetPosition(2, 0);
    board->SolveNow();
    EXPECT_NEAR(Current(loadA), 0, 1e-9);
    EXPECT_NEAR(Current(loadB), 1.5 / 10.5, 1e-3);

    // Back to the middle: off the analyzer and off both nodes it used.
    part->SetPosition(0, 0);
    EXPECT_FALSE(part->GetPole().contact.IsAttached());
    EXPECT_EQ(part->GetPole().contact.GetTerminal(1)->GetCircuitNode(), nullptr);
    EXPECT_EQ(part->GetPole().contact.GetTerminal(2)->GetCircuitNode(), nullptr);
    board->SolveNow();
    EXPECT_NEAR(Current(loadB), 0, 1e-9);
}

// The stair switch: a click anywhere on it, its lever's own third or the
// middle too, throws the lever over to the other side, and the current
// follows; scanning's press is such a click. From the middle (as it
// starts) it goes to side A.
TEST_F(OperatedSwitchesTwoWay, TheToggleKindThrowsItsLeverOverAtEveryClickWhereverItLands)
{
    Build(3);
    ASSERT_NE(dynamic_cast<ToggleTwoWaySwitch*>(part), nullptr);
    lab.mode = kEditModeOperate;
    const CPoint16 at = part->GetLocation();
    const bool wide = part->GetCellWidth() > part->GetCellHeight();
    // The middle of a zone along the longer side: for a width of 60, zones 0, 1 and 2 give 10, 30
    // and 50.
    auto third = [&](int zone) {
        const int w = part->GetCellWidth(), h = part->GetCellHeight();
        return wide ? CPoint16(at.x + w * (2 * zone + 1) / 6, at.y + h / 2)
                    : CPoint16(at.x + w / 2, at.y + h * (2 * zone + 1) / 6);
    };
    EXPECT_EQ(part->GetRow(), 0);
    // The rows go 1, 2, 1, 2, 1, 2 whatever zone is hit. A lever that followed the pointer would
    // fail at the second and third click, which land on the same third and must give different
    // rows.
    const struct {
        int zone;
        bool scanning;
        int16_t row;
    } clicks[] = {{1, false, 1}, {0, false, 2}, {0, false, 1}, {2, false, 2}, {1, false, 1}, {1, true, 2}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(testing::Message() << "zone " << c.zone << (c.scanning ? ", scanning" : ""));
        display.GetScanList()->SetActive(c.scanning);
        EXPECT_EQ(part->Click(third(c.zone), 0), 1);
        // Scanning is switched off again right after the click, so the checks and the next round
        // start from the normal state.
        display.GetScanList()->SetActive(false);
        EXPECT_EQ(part->GetRow(), c.row);
        EXPECT_EQ(part->GetSyncedRow(), c.row);
        EXPECT_EQ(Cursor(), kCursorOperate);
        board->SolveNow();
        EXPECT_NEAR(Current(loadA), c.row == 1 ? 1.5 / 10.5 : 0, 1e-3);
        EXPECT_NEAR(Current(loadB), c.row == 2 ? 1.5 / 10.5 : 0, 1e-3);
    }
    // Taken off the board, the lever stays where it was thrown.
    part->SetOnBoard(0);
    EXPECT_EQ(part->GetRow(), 2);
}

TEST_F(OperatedSwitchesTwoWay, AFastDragChangesTheLeverAtMostOnceIn5TicksAndScanningDoesNothing)
{
    Build();
    lab.mode = kEditModeOperate;
    const CPoint16 at = part->GetLocation();
    const bool wide = part->GetCellWidth() > part->GetCellHeight();
    auto third = [&](int zone) {
        const int w = part->GetCellWidth(), h = part->GetCellHeight();
        return wide ? CPoint16(at.x + w * (2 * zone + 1) / 6, at.y + h / 2)
                    : CPoint16(at.x + w / 2, at.y + h * (2 * zone + 1) / 6);
    };
    // The tick and the new row of each change, as seen from the pump. The ticks are what the pace
    // is judged by.
    std::vector<std::pair<uint32_t, int16_t>> changes;
    int16_t last = part->GetRow();
    Script().root->probe = [&] {
        if (part->GetRow() != last) {
            last = part->GetRow();
            changes.emplace_back(TickCount(), last);
        }
    };
    // The press is on one end. The moves below visit the middle, the far end and the near end in
    // turn, one per tick, far quicker than the lever may follow; the extra pixel on odd ticks
    // shifts the point a little as well.
    PressAt(third(0));
    // A move every tick from end to end and back.
    for (uint32_t t = 1; t <= 24; ++t)
        At(t, ScriptModule::Step::Move, third(static_cast<int>(t % 3 == 0 ? 0 : t % 3 == 1 ? 1 : 2)) + CPoint16(0, t % 2));
    At(25, ScriptModule::Step::Up, third(2));
    EXPECT_EQ(part->Click(third(0), 0), 1);
    mPressed = false;
    Script().root->probe = nullptr;
    // With fewer than two changes there is no interval, and the loop below would pass without
    // testing anything.
    ASSERT_GE(changes.size(), 2u);
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i].first - changes[i - 1].first, 5u);
    EXPECT_EQ(part->GetSyncedRow(), part->GetRow());

    const int16_t row = part->GetRow();
    display.GetScanList()->SetActive(true);
    // Aims at the end where the lever is not: in row 1 the last third, otherwise the first. A
    // click that worked would show as another row, so the unchanged row means something.
    EXPECT_EQ(part->Click(third(row == 1 ? 2 : 0), 0), 0);
    EXPECT_EQ(part->GetRow(), row);
    display.GetScanList()->SetActive(false);
}

TEST_F(OperatedSwitches, ATwoWayRowOutsideItsThreeIsDamage)
{
    auto* part = Place<DoubleTwoWaySwitch>(kTWO, 2, {6, 6});
    ASSERT_NE(part, nullptr);
    // Just below, just above and far above the rows 0 to 2. A refused record must leave the switch
    // where it was, in row 0.
    for (int16_t row : {int16_t{-1}, int16_t{3}, int16_t{1000}}) {
        DataWriter writer;
        writer.WriteValue<int16_t>(row);
        DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
        EXPECT_FALSE(part->Read(&reader)) << row;
        EXPECT_EQ(part->GetRow(), 0);
    }
    DataWriter writer;
    writer.WriteValue<int16_t>(2);
    DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
    EXPECT_TRUE(part->Read(&reader));
    EXPECT_EQ(part->GetRow(), 2);
    // One row serves both poles: reading it on the board attaches the two contacts together.
    EXPECT_TRUE(part->GetPole(1).contact.IsAttached());
    EXPECT_TRUE(part->GetPole(2).contact.IsAttached());
    delete part;
}

// Rotary controls -------------------------------------------------------

TEST_F(OperatedSwitches, BearingsClockwiseFromStraightUp)
{
    struct Case {
        int dx, dy;
        int16_t bearing;
    };
    // y grows downward, so straight up is a negative dy, and the centre itself gives 0. Diagonals
    // may come out one degree off the exact angle, 46 for (1, -1) and 314 for (-100, -100). The
    // sweep tests below are worked out from the bearings as they come out, such as 268 for (-1000,
    // 35).
    for (const Case c : {Case{0, -10, 0}, Case{10, 0, 90}, Case{0, 10, 180}, Case{-10, 0, 270}, Case{0, 0, 0},
                         Case{1, -1, 46}, Case{-1000, 35, 268}})
        EXPECT_EQ(RotaryControl::BearingOf(c.dx, c.dy), c.bearing) << c.dx << ", " << c.dy;
}

// These knobs are never put on the board: the tests ask them for positions directly, without a
// pointer or a circuit, and can so choose a start and a sweep that the shipped definitions lack.
class OperatedSwitchesKnobs : public OperatedSwitches {
protected:
    // A rotary switch with the shipped pictures (4 positions) and a knob of
    // its own.
    RotarySwitch* Make(int16_t start, int16_t sweep, int16_t angle = 0)
    {
        // The shipped supply lends its signature and its pictures; the number of positions comes
        // from the pictures, while start and sweep are the caller's.
        CircuitPartSupply* supply = SupplyOf(kRTY, 1);
        if (!supply)
            return nullptr;
        SKnob knob;
        knob.rect = CRect16(0, 0, 10, 10);
        knob.centre = CPoint16(30, 20);
        knob.start = start;
        knob.sweep = sweep;
        SResistorRecord record{};
        record[0] = 1; // 1 ohm
        // The caller owns the part. The tests hold it in a unique_ptr, which also covers the null
        // of a missing supply.
        return new RotarySwitch(CPoint16(100, 100), 103, angle, 0, CString2("Knob"), supply->GetSignature(),
                                supply->GetRotationImages(), knob, record);
    }
    // An offset from the knob's centre as it lies after turning, so the same dx and dy mean the
    // same bearing at any angle of the part.
    static CPoint16 From(RotaryControl* knob, int dx, int dy)
    {
        return knob->GetLocation() + knob->GetTurnedCentre() + CPoint16(dx, dy);
    }
};

TEST_F(OperatedSwitchesKnobs, PositionsWithinAndOutsideTheSweep)
{
    std::unique_ptr<RotarySwitch> knob(Make(0, 270));
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->GetPositions(), 4);
    // 270 / 4 = 67.5, cut to 67. A bearing of 90 then gives 90 / 67 = 1 and 180 gives 2. The cut
    // lets a bearing near the end reach 4, which is why the result has to be held to 3.
    EXPECT_EQ(knob->GetStep(), 67);
    EXPECT_EQ(knob->PositionAt(From(knob.get(), 0, -100)), 0);
    EXPECT_EQ(knob->PositionAt(From(knob.get(), 100, 0)), 1);
    EXPECT_EQ(knob->PositionAt(From(knob.get(), 0, 100)), 2);
    // rel 268: 268 / 67 = 4, held to the last position.
    EXPECT_EQ(knob->PositionAt(From(knob.get(), -1000, 35)), 3);
    // Outside the sweep: 290 is nearer the end, 340 nearer the start.
    EXPECT_EQ(knob->PositionAt(From(knob.get(), -1000, -364)), 3);
    // The sweep ends at 270 and the start comes round again at 360, so the border in the gap is
    // 315. 290 is 20 past the end and 70 before the start, 340 the other way about.
    EXPECT_EQ(knob->PositionAt(From(knob.get(), -100, -275)), 0);
    // Exactly half way (rel 315) gives 0: bearing 314 with a start of 359.
    std::unique_ptr<RotarySwitch> tie(Make(359, 270));
    EXPECT_EQ(RotaryControl::BearingOf(-100, -100), 314);
    EXPECT_EQ(tie->PositionAt(From(tie.get(), -100, -100)), 0);
    // Ten pixels lower the bearing is about 312, which is 313 from the start at 359. That is short
    // of 315, so the end of the sweep wins.
    EXPECT_EQ(tie->PositionAt(From(tie.get(), -100, -90)), 3);
}

TEST_F(OperatedSwitchesKnobs, ACounterClockwiseKnobCountsAgainstTheClock)
{
    std::unique_ptr<RotarySwitch> knob(Make(0, -270));
    ASSERT_NE(knob, nullptr);
    // Straight left is 270 with the clock but 90 against it, and 90 / 67 = 1. The clockwise knob
    // below gets 270 / 67 = 4 for the same pointer, held to 3.
    EXPECT_EQ(knob->PositionAt(From(knob.get(), -100, 0)), 1);
    EXPECT_EQ(knob->PositionAt(From(knob.get(), 0, 100)), 2);
    std::unique_ptr<RotarySwitch> clockwise(Make(0, 270));
    EXPECT_EQ(clockwise->PositionAt(From(clockwise.get(), -100, 0)), 3);
}

TEST_F(OperatedSwitchesKnobs, TurnedAQuarterTheSamePointerAgainstThePictureGivesTheSamePosition)
{
    std::unique_ptr<RotarySwitch> straight(Make(0, 270));
    std::unique_ptr<RotarySwitch> turned(Make(0, 270, 90));
    ASSERT_NE(turned, nullptr);
    // Turning the part carries the start of the sweep along. The offset (0, -100) becomes (100,
    // 0), bearing 90, and 90 - 90 = 0 is the first position again.
    EXPECT_EQ(turned->GetStart(), 90);
    // (dx, dy) turned a quarter clockwise is (-dy, dx).
    for (const CPoint16 d : {CPoint16(0, -100), CPoint16(100, 0), CPoint16(0, 100), CPoint16(-1000, 35),
                             CPoint16(-70, 70)})
        EXPECT_EQ(turned->PositionAt(From(turned.get(), -d.y, d.x)), straight->PositionAt(From(straight.get(), d.x, d.y)))
            << d.x << ", " << d.y;
    // Turning a part made straight gives the same.
    ASSERT_TRUE(straight->TurnBy(90));
    EXPECT_EQ(straight->GetStart(), 90);
    EXPECT_EQ(straight->GetTurnedCentre(), turned->GetTurnedCentre());
}

TEST_F(OperatedSwitches, APotentiometerSplitsACellAtItsKnob)
{
    Battery* cell = PlaceBattery(1, {2, 5});
    ASSERT_NE(cell, nullptr);
    auto* pot = Place<Potentiometer>(kRTY, 2, {10, 10});
    ASSERT_NE(pot, nullptr);
    ASSERT_EQ(pot->GetPositions(), 5);
    EXPECT_DOUBLE_EQ(pot->GetTotal(), 35);
    testsupport::TestResistorPart plus(testsupport::kJumperOhms);
    testsupport::TestResistorPart minus(testsupport::kJumperOhms);
    // The cell lies across the whole track, from leg 3 to leg 1, and leg 2 is the tap whose
    // voltage is measured against leg 1.
    ASSERT_TRUE(plus.PlaceOn(board.get(), {2, 5}, Leg(pot, 3)));
    ASSERT_TRUE(minus.PlaceOn(board.get(), {2, 2}, Leg(pot, 1)));
    struct Case {
        int16_t row;
        double volts;
        double within;
    };
    // The 35 ohm track on the 1.5 V cell's 0.5 ohm inside: 1.4789 V in all.
    for (const Case c : {Case{2, 0.7394, 2e-4}, Case{0, 0, 1e-4}, Case{4, 1.4789, 5e-4}}) {
        // The whole track gets 1.5 x 35 / 35.5 = 1.4789 V. Position 2 of 0 to 4 is the middle of
        // the track and gives half of that, 0.7394 V; position 0 lies at leg 1 itself.
        pot->SetPosition(c.row, 0);
        board->SolveNow();
        EXPECT_NEAR(std::fabs(board->VoltageBetween(Leg(pot, 2), Leg(pot, 1))), c.volts, c.within) << c.row;
    }
    // The jumpers are locals and would outlive the two parts deleted below, so they leave the
    // board first.
    plus.SetOnBoard(0);
    minus.SetOnBoard(0);
    delete pot;
    delete cell;
}

// A knob's marks as drawn: the centres of the circles filled with the
// mark's colour or the lit one (#ffe66e), the first position's first (the
// drawing of the knob at position 0).
std::vector<std::pair<double, double>> DrawnKnobMarks(const char* drawing, const char* markFill)
{
    std::ifstream in(std::string(ZARAVI_TEST_SOURCE_DIR) + "/Content/Parts/Switches/" + drawing);
    // A drawing that cannot be opened gives an empty text and so no marks. The callers compare the
    // number of marks with the knob's positions before they use any.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string mark = std::string("fill=\"") + markFill + "\"";
    std::vector<std::pair<double, double>> marks;
    // Finds circles whose first attribute is cx, in the order in which they are drawn. That order
    // is taken as the order of the positions, so rearranging the circles in a drawing changes what
    // the tests expect.
    for (size_t at = text.find("<circle cx=\""); at != std::string::npos; at = text.find("<circle cx=\"", at + 1)) {
        const std::string tag = text.substr(at, text.find('>', at) - at);
        // The mark of the current position is drawn in the lit colour. Looking for the ordinary
        // colour alone would miss it and shift all marks after it by one.
        if (tag.find(mark) == std::string::npos && tag.find("fill=\"#ffe66e\"") == std::string::npos)
            continue;
        const size_t cy = tag.find("cy=\"");
        if (cy == std::string::npos)
            continue;
        // 12 is the length of the text up to the first digit of cx, and 4 the length of cy with
        // its sign and quote. strtod stops at the closing quote.
        marks.emplace_back(std::strtod(tag.c_str() + 12, nullptr), std::strtod(tag.c_str() + cy + 4, nullptr));
    }
    return marks;
}

// A child aims at a mark of a knob: the potentiometer's dots of its scale,
// the rotary switch's studs. The knob, dragged from anywhere onto the
// mark's middle through the part's own press loop, stops at that mark's
// position, from either end. A mark drawn on the border between two
// positions (where the rotary switch's studs were) gives the position
// before it.
TEST_F(OperatedSwitches, AKnobDraggedOntoEachDrawnMarkStopsAtThatMarksPosition)
{
    struct Case {
        const char* name;
        int16_t variant;
        const char* drawing;
        const char* markFill;
        int16_t width;
        int16_t height;
    };
    const Case cases[] = {
        {"potentiometer", 2, "pot-0-real.svg", "#e9e9e9", 75, 45},
        {"rotary switch", 1, "rotary-0-real.svg", "#a9742f", 75, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::pair<double, double>> marks = DrawnKnobMarks(c.drawing, c.markFill);
        auto* knob = Place<RotaryControl>(kRTY, c.variant, {10, 10});
        ASSERT_NE(knob, nullptr);
        // One mark for each position, or the index of a mark would not be the row it stands for.
        ASSERT_EQ(marks.size(), size_t(knob->GetPositions()));
        // The drawing is the picture's cell, pixel for pixel.
        ASSERT_EQ(knob->GetCellWidth(), c.width);
        ASSERT_EQ(knob->GetCellHeight(), c.height);
        lab.mode = kEditModeOperate;
        const CPoint16 centre = knob->GetLocation() + knob->GetTurnedCentre();
        // Starts from the first and from the last position, so that the knob comes to each mark
        // from both directions and a result that depends on where it was would show.
        for (int16_t from : {int16_t{0}, int16_t(knob->GetPositions() - 1)}) {
            for (size_t k = 0; k < marks.size(); ++k) {
                // Every pixel within 2 of the mark's middle: a hand aims
                // at the mark, not at one point of it.
                for (int dy = -2; dy <= 2; ++dy)
                    for (int dx = -2; dx <= 2; ++dx) {
                        // Leaves 13 of the 25 pixels, those of a disc with radius 2: (1, 1) stays
                        // with a sum of 2, (2, 1) goes with 5.
                        if (dx * dx + dy * dy > 4)
                            continue;
                        // Set afresh for each drag, because the one before left the knob at its
                        // mark.
                        knob->SetPosition(from, 0);
                        // The centres in the drawing may be fractions; rounding down gives the
                        // pixel that holds the point, also for the offsets below zero.
                        const CPoint16 mark =
                            knob->GetLocation() +
                            CPoint16(static_cast<int16_t>(std::floor(marks[k].first) + dx),
                                     static_cast<int16_t>(std::floor(marks[k].second) + dy));
                        // Eight pixels under the centre, a bearing of 180. The press alone may
                        // turn the knob there, so the mark is approached from wherever that leaves
                        // it.
                        const CPoint16 grip = centre + CPoint16(0, 8);
                        PressAt(grip);
                        // Past the lever's pause after the press's own step.
                        At(kLeverTicks + 2, ScriptModule::Step::Move, mark);
                        At(kLeverTicks + 4, ScriptModule::Step::Up, mark);
                        knob->Click(grip, 0);
                        mPressed = false;
                        EXPECT_EQ(knob->GetRow(), static_cast<int16_t>(k))
                            << "mark " << k << " drawn at (" << marks[k].first << ", " << marks[k].second
                            << "), " << dx << ", " << dy << " off its middle, from " << from;
                    }
            }
        }
        delete knob;
    }
}

// A quick hand: the knob is pressed on one stud (the knob goes there and
// pauses), taken on to the next stud within the pause and held there still.
// When the pause is over the knob follows, though the pointer has not moved
// again; the hand lets go on the stud it rests on.
TEST_F(OperatedSwitches, AKnobFollowsAPointerThatStoppedDuringItsPause)
{
    // Read from the drawing, so the points pressed on move along when the studs are redrawn.
    const std::vector<std::pair<double, double>> studs = DrawnKnobMarks("rotary-0-real.svg", "#a9742f");
    ASSERT_EQ(studs.size(), 4u);
    auto* knob = Place<RotarySwitch>(kRTY, 1, {10, 10});
    ASSERT_NE(knob, nullptr);
    lab.mode = kEditModeOperate;
    auto stud = [&](size_t k) {
        return knob->GetLocation() + CPoint16(static_cast<int16_t>(std::floor(studs[k].first)),
                                              static_cast<int16_t>(std::floor(studs[k].second)));
    };
    // The knob starts at 0 in each round and must end on the stud of the second number. In the
    // last pair that is 0 again: the press takes it to 3 first, so staying there and following are
    // told apart.
    for (const auto& [pressed, restedOn] : {std::pair<size_t, size_t>{2, 1}, {1, 3}, {3, 0}}) {
        SCOPED_TRACE(testing::Message() << "pressed on " << pressed << ", rested on " << restedOn);
        knob->SetPosition(0, 0);
        PressAt(stud(pressed));
        // The one move falls in the first tick, while the knob still pauses after the press. No
        // later event announces the pointer, so the hold loop has to look at it again when the
        // pause is over; the release comes 6 ticks after that time.
        At(1, ScriptModule::Step::Move, stud(restedOn));
        At(kLeverTicks + 6, ScriptModule::Step::Up, stud(restedOn));
        knob->Click(stud(pressed), 0);
        mPressed = false;
        EXPECT_EQ(knob->GetRow(), static_cast<int16_t>(restedOn));
    }
    delete knob;
}

TEST_F(OperatedSwitches, ARotaryPositionOutsideItsRowsIsDamage)
{
    auto* knob = Place<RotarySwitch>(kRTY, 1, {6, 6});
    ASSERT_NE(knob, nullptr);
    // The nearest values on either side of the positions 0 to 3. The refused read leaves the knob
    // at 0.
    for (int16_t position : {int16_t{-1}, int16_t{4}}) {
        DataWriter writer;
        writer.WriteValue<int16_t>(position);
        DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
        EXPECT_FALSE(knob->Read(&reader)) << position;
        EXPECT_EQ(knob->GetRow(), 0);
    }
    delete knob;
}

// The distributor -------------------------------------------------------

// The cell on the common; 10 ohm from every position back to the cell.
class OperatedSwitchesDistributor : public OperatedSwitchesOnCell<Distributor> {
protected:
    // Terminal -1 is the common leg, 0 to 3 are the positions. Nothing is solved here, because
    // solutions are what drives this part: the tests count them from the start.
    void Build()
    {
        ASSERT_NO_FATAL_FAILURE(PlaceCellAndSwitch(kDST, 1, {8, 8}));
        ASSERT_TRUE(feed.PlaceOn(board.get(), {2, 5}, Leg(part, -1)));
        for (int16_t k = 0; k < 4; ++k) {
            loads.push_back(std::make_unique<testsupport::TestResistorPart>(10));
            ASSERT_TRUE(loads.back()->PlaceOn(board.get(), Leg(part, k), {2, 2}));
        }
    }
    void TearDown() override
    {
        // Destroys the loads before the distributor, whose legs they stand on, is deleted.
        loads.clear();
        feed.SetOnBoard(0);
        OperatedSwitchesOnCell::TearDown();
    }
    // The load that carries current, -1 for none and 99 for more than one. One load gets 1.5 /
    // 10.5 = 0.143 A. Even with all four connected each would still have 0.5 / 4 = 0.125 A, so the
    // limit of 0.1 catches any wrong extra contact.
    int Lit()
    {
        int lit = -1;
        for (size_t k = 0; k < loads.size(); ++k)
            if (Current(*loads[k]) > 0.1)
                lit = lit == -1 ? static_cast<int>(k) : 99;
        return lit;
    }
    testsupport::TestResistorPart feed{testsupport::kJumperOhms};
    std::vector<std::unique_ptr<testsupport::TestResistorPart>> loads;
};

TEST_F(OperatedSwitchesDistributor, ItsSpeedButtonCyclesTheSpeedsAndControlGoesBack)
{
    Build();
    lab.mode = kEditModeOperate;
    // Taken from the part as it lies, so the middle of the rectangle is over the button at any
    // angle.
    const CRect16 button = part->GetTurnedSpeedButton();
    const CPoint16 over = part->GetLocation() + CPoint16((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    ASSERT_TRUE(part->IsOverSpeedButton(over));
    EXPECT_EQ(part->GetPeriod(), 0);
    std::vector<int16_t> periods;
    for (int i = 0; i < 4; ++i) {
        // Without Control the periods go 8, 4, 2 and back to 0, which is stopped; with it (the
        // second argument 1 below) the same ring runs the other way. The button needs no held
        // press, so none is injected.
        EXPECT_EQ(part->Click(over, 0), 1);
        periods.push_back(part->GetPeriod());
    }
    EXPECT_EQ(periods, (std::vector<int16_t>{8, 4, 2, 0}));
    periods.clear();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(part->Click(over, 1), 1);
        periods.push_back(part->GetPeriod());
    }
    EXPECT_EQ(periods, (std::vector<int16_t>{2, 4, 8, 0}));
}

TEST_F(OperatedSwitchesDistributor, ItStepsEveryPeriodSolutionsAndLightsItsLoadsInTurn)
{
    Build();
    board->SolveNow();
    EXPECT_EQ(Lit(), 0);
    // SetSpeed takes the place in the list of periods 8, 4, 2 and not the period itself: 0 is the
    // slowest and 2 the fastest.
    part->SetSpeed(2); // every 2 solutions
    std::vector<int> lit;
    for (int i = 0; i < 8; ++i) {
        board->SolveNow();
        board->SolveNow();
        // Sampled after two solutions, one period, so neighbouring samples must be one row apart,
        // with 3 followed by 0. The first sample has nothing to be compared with and is left out
        // of the check.
        lit.push_back(part->GetRow());
    }
    // Each row, and its load lit after the next solution.
    for (size_t i = 1; i < lit.size(); ++i)
        EXPECT_EQ(lit[i], (lit[i - 1] + 1) % 4) << i;
    part->SetSpeed(kDistributorStopped);
    // A step changes the contact after a solution is made, so the loads show the new row one
    // solution later. The distributor is stopped first, or it could step on before they are read.
    board->SolveNow();
    EXPECT_EQ(Lit(), part->GetRow());
}

TEST_F(OperatedSwitchesDistributor, ItsCountRestartsAfterAKnobDrag)
{
    Build();
    part->SetSpeed(0); // every 8 solutions
    // Five of the eight solutions are used up, short of a step. If they still counted after the
    // drag, the knob would move on within the next eight.
    for (int i = 0; i < 5; ++i)
        board->SolveNow();
    lab.mode = kEditModeOperate;
    const CPoint16 centre = part->GetLocation() + part->GetTurnedCentre();
    PressAt(centre + CPoint16(0, 30));
    At(3, ScriptModule::Step::Up, centre + CPoint16(0, 30));
    part->Click(centre + CPoint16(0, 30), 0);
    mPressed = false;
    // Letting go of the knob sets the count to the present solution, and the part is still
    // registered with the same analyzer.
    EXPECT_EQ(part->GetLastRun(), board->GetAnalyzer()->GetSolutionCount());
    EXPECT_EQ(part->GetAnalyzer(), board->GetAnalyzer());
    // Eight solutions from the drag on, the next one steps it.
    const int16_t row = part->GetRow();
    for (int i = 0; i < 8; ++i)
        board->SolveNow();
    EXPECT_EQ(part->GetRow(), row);
    board->SolveNow();
    EXPECT_EQ(part->GetRow(), (row + 1) % 4);
}

TEST_F(OperatedSwitches, ADistributorSpeedOutsideItsListIsDamage)
{
    auto* part = Place<Distributor>(kDST, 1, {6, 6});
    ASSERT_NE(part, nullptr);
    // The list holds the speeds 0 to 2, so 3 is past its end and -2 is no speed either. The
    // position before it is valid, yet the whole record is refused and the speed stays stopped.
    for (int16_t speed : {int16_t{-2}, int16_t{3}}) {
        DataWriter writer;
        writer.WriteValue<int16_t>(1);
        writer.WriteValue<int16_t>(speed);
        DataReader reader = DataReader::OverCopy(writer.Data(), writer.Size(), 0);
        EXPECT_FALSE(part->Read(&reader)) << speed;
        EXPECT_EQ(part->GetSpeed(), kDistributorStopped);
    }
    delete part;
}

// Cursors and sounds -------------------------------------------------

enum class Where { kMiddle, kSpeedButton };

struct CursorCase {
    const char* name;
    int32_t code;
    int16_t variant;
    int16_t mode;
    bool onBoard;
    // Matters for the distributor alone, whose knob and speed button have cursors of their own.
    // Other parts are pointed at in their middle.
    Where where;
    int16_t cursor;
};

class OperatedSwitchesCursor : public OperatedSwitches, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(OperatedSwitchesCursor, ThePointerWithinThePartShowsTheCursorOfTheModeAndPlace)
{
    const CursorCase c = GetParam();
    // Placed as the common base class, so that one test serves all kinds.
    auto* part = Place<CircuitBinPart>(c.code, c.variant, {6, 6});
    ASSERT_NE(part, nullptr);
    if (!c.onBoard) {
        // The part keeps its location when it leaves the board, so the same point is still on it
        // and only its being placed differs.
        ASSERT_TRUE(part->SetOnBoard(0));
    }
    lab.mode = c.mode;
    CPoint16 at = Middle(part);
    if (auto* distributor = dynamic_cast<Distributor*>(part)) {
        const CRect16 button = distributor->GetTurnedSpeedButton();
        const CPoint16 over = part->GetLocation() + CPoint16((button.left + button.right) / 2,
                                                             (button.top + button.bottom) / 2);
        if (c.where == Where::kSpeedButton)
            at = over;
        // Makes sure that the chosen point is where the case says: the middle of the picture must
        // not happen to lie on the button.
        ASSERT_EQ(distributor->IsOverSpeedButton(at), c.where == Where::kSpeedButton);
    }
    // Put back before each call. Otherwise the cursor left by MouseWithin could pass for the
    // result of MouseEnter.
    ECursorManager::SetCurrentCursor(kCursorDefault);
    part->MouseWithin(at);
    EXPECT_EQ(Cursor(), c.cursor);
    ECursorManager::SetCurrentCursor(kCursorDefault);
    part->MouseEnter(at);
    EXPECT_EQ(Cursor(), c.cursor);
    part->MouseLeave();
    EXPECT_EQ(Cursor(), kCursorDefault);
    delete part;
}

// The operate mode gives a part on the board its own cursor; the other
// modes, and any mode off the board, the rotateable part's.
INSTANTIATE_TEST_SUITE_P(
    OperatedSwitches, OperatedSwitchesCursor,
    ::testing::Values(
        CursorCase{"OnOffOperate", kSWT, 1, kEditModeOperate, true, Where::kMiddle, kCursorOperate},
        CursorCase{"PushButtonOperate", kSWT, 3, kEditModeOperate, true, Where::kMiddle, kCursorOperate},
        CursorCase{"BreakerOperate", kBRK, 1, kEditModeOperate, true, Where::kMiddle, kCursorOperate},
        CursorCase{"OnOffMove", kSWT, 1, kEditModeMove, true, Where::kMiddle, kCursorMove},
        CursorCase{"OnOffRotate", kSWT, 1, kEditModeRotate, true, Where::kMiddle, kCursorRotate},
        CursorCase{"OnOffDelete", kSWT, 1, kEditModeDelete, true, Where::kMiddle, kCursorDelete},
        CursorCase{"OnOffOperateOffTheBoard", kSWT, 1, kEditModeOperate, false, Where::kMiddle, kCursorMove},
        CursorCase{"TwoWayOperate", kTWO, 1, kEditModeOperate, true, Where::kMiddle, kCursorTurning},
        CursorCase{"StairSwitchOperate", kTWO, 3, kEditModeOperate, true, Where::kMiddle, kCursorOperate},
        CursorCase{"StairSwitchMove", kTWO, 3, kEditModeMove, true, Where::kMiddle, kCursorMove},
        CursorCase{"TwoWayMove", kTWO, 2, kEditModeMove, true, Where::kMiddle, kCursorMove},
        CursorCase{"TwoWayRotate", kTWO, 1, kEditModeRotate, true, Where::kMiddle, kCursorRotate},
        CursorCase{"TwoWayOperateOffTheBoard", kTWO, 1, kEditModeOperate, false, Where::kMiddle, kCursorMove},
        CursorCase{"RotaryOperate", kRTY, 1, kEditModeOperate, true, Where::kMiddle, kCursorTurning},
        CursorCase{"PotentiometerOperate", kRTY, 2, kEditModeOperate, true, Where::kMiddle, kCursorTurning},
        CursorCase{"RotaryDelete", kRTY, 1, kEditModeDelete, true, Where::kMiddle, kCursorDelete},
        CursorCase{"RotaryOperateOffTheBoard", kRTY, 1, kEditModeOperate, false, Where::kMiddle, kCursorMove},
        CursorCase{"DistributorKnobOperate", kDST, 1, kEditModeOperate, true, Where::kMiddle, kCursorTurning},
        CursorCase{"DistributorButtonOperate", kDST, 1, kEditModeOperate, true, Where::kSpeedButton, kCursorOperate},
        CursorCase{"DistributorButtonMove", kDST, 1, kEditModeMove, true, Where::kSpeedButton, kCursorMove},
        CursorCase{"DistributorButtonRotate", kDST, 1, kEditModeRotate, true, Where::kSpeedButton, kCursorRotate},
        CursorCase{"DistributorButtonOffTheBoard", kDST, 1, kEditModeOperate, false, Where::kSpeedButton,
                   kCursorMove}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OperatedSwitches, AfterAClickInTheOperateModeTheCursorIsThePartsOwn)
{
    lab.mode = kEditModeOperate;
    auto* toggle = Place<ToggleOnOffSwitch>(kSWT, 2, {4, 4});
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->Click(Middle(toggle), 0), 1);
    // Read right after Click, with no mouse move between, so the cursor has to be set by the click
    // itself and not by a later hover.
    EXPECT_EQ(Cursor(), kCursorOperate);
    auto* knob = Place<RotarySwitch>(kRTY, 1, {12, 4});
    ASSERT_NE(knob, nullptr);
    PressAt(Middle(knob));
    // The knob's click runs the hold loop, which may show another cursor meanwhile. After the
    // release it has to be the turning one.
    At(2, ScriptModule::Step::Up, Middle(knob));
    knob->Click(Middle(knob), 0);
    mPressed = false;
    EXPECT_EQ(Cursor(), kCursorTurning);
    delete knob;
    delete toggle;
}

class OperatedSwitchesSounds : public OperatedSwitches {
protected:
    // A sound field of the shipped definition of a supply made before.
    int16_t SoundOf(CircuitPartSupply* supply, int32_t code, int16_t variant, size_t offset)
    {
        // Loads the definition afresh, so the sound numbers the tests expect come from the shipped
        // data and not from the part under test.
        SSwitchDefinition definition;
        EXPECT_TRUE(definition.Load({code, variant, 4}, supply->GetAppearance()));
        // A definition that did not load has no bytes to take a field from. The -1 lets the test
        // go on to a readable failure.
        return definition.bytes.empty() ? int16_t{-1} : definition.Field(offset);
    }
    int16_t SoundOf(CircuitBinPart* part, int32_t code, int16_t variant, size_t offset)
    {
        // Finds the supply by the part's signature among those made so far; entries without a
        // supply are passed over.
        for (const auto& supply : supplies)
            if (supply && supply->GetSignature() == part->GetSignature())
                return SoundOf(supply.get(), code, variant, offset);
        ADD_FAILURE() << "no supply of the part";
        return -1;
    }
};

TEST_F(OperatedSwitchesSounds, OnOffSwitchesSoundTheirClosingAndOpening)
{
    lab.mode = kEditModeOperate;
    auto* toggle = Place<ToggleOnOffSwitch>(kSWT, 2, {4, 4});
    ASSERT_NE(toggle, nullptr);
    const int16_t closing = SoundOf(toggle, kSWT, 2, partrec::switchdef::kClosingSound);
    const int16_t opening = SoundOf(toggle, kSWT, 2, partrec::switchdef::kOpeningSound);
    // With equal numbers the order of the two sounds could not be told from the list.
    ASSERT_NE(closing, opening);
    // Drops whatever placing the part may have sounded, so the list holds this part's clicks
    // alone. The same is done before each part below.
    sounds.clear();
    EXPECT_EQ(toggle->Click(Middle(toggle), 0), 1);
    EXPECT_EQ(toggle->Click(Middle(toggle), 0), 1);
    EXPECT_EQ(sounds, (std::vector<int16_t>{closing, opening}));

    // The push button closes at the press and opens at the release.
    auto* button = Place<SpringLoadedOnOffSwitch>(kSWT, 3, {12, 4});
    ASSERT_NE(button, nullptr);
    const int16_t buttonClosing = SoundOf(button, kSWT, 3, partrec::switchdef::kClosingSound);
    const int16_t buttonOpening = SoundOf(button, kSWT, 3, partrec::switchdef::kOpeningSound);
    sounds.clear();
    PressAt(Middle(button));
    At(4, ScriptModule::Step::Up, Middle(button));
    EXPECT_EQ(button->Click(Middle(button), 0), 1);
    mPressed = false;
    EXPECT_EQ(sounds, (std::vector<int16_t>{buttonClosing, buttonOpening}));

    // The tracked toggle sounds at the press, even released elsewhere.
    auto* lever = Place<TrackedToggleOnOffSwitch>(kSWT, 1, {4, 12});
    ASSERT_NE(lever, nullptr);
    sounds.clear();
    PressAt(Middle(lever));
    At(3, ScriptModule::Step::Move, CPoint16(5, 5));
    At(6, ScriptModule::Step::Up, CPoint16(5, 5));
    EXPECT_EQ(lever->Click(Middle(lever), 0), 0);
    mPressed = false;
    // One sound though the switch never changed: it was made at the press, and calling the press
    // off adds none.
    EXPECT_EQ(sounds, (std::vector<int16_t>{SoundOf(lever, kSWT, 1, partrec::switchdef::kClosingSound)}));
    delete lever;
    delete button;
    delete toggle;
}

TEST_F(OperatedSwitchesSounds, LeversAndKnobsSoundEachChangeAndTheDistributorItsSpeed)
{
    lab.mode = kEditModeOperate;
    auto* lever = Place<SingleTwoWaySwitch>(kTWO, 1, {4, 4});
    ASSERT_NE(lever, nullptr);
    const int16_t side = SoundOf(lever, kTWO, 1, partrec::switchdef::kSideSound);
    const int16_t middle = SoundOf(lever, kTWO, 1, partrec::switchdef::kMiddleSound);
    // Two different numbers, or the order side, middle could not be checked.
    ASSERT_NE(side, middle);
    const CPoint16 at = lever->GetLocation();
    const bool wide = lever->GetCellWidth() > lever->GetCellHeight();
    auto third = [&](int zone) {
        const int w = lever->GetCellWidth(), h = lever->GetCellHeight();
        return wide ? CPoint16(at.x + w * (2 * zone + 1) / 6, at.y + h / 2)
                    : CPoint16(at.x + w / 2, at.y + h * (2 * zone + 1) / 6);
    };
    // From the middle to an end and back, slower than the lever's pace.
    sounds.clear();
    PressAt(third(1));
    // The moves and the release are 8 ticks apart, more than the 5 the lever pauses after a
    // change. Each is therefore followed, and the lever makes two changes with one sound each.
    At(2, ScriptModule::Step::Move, third(0));
    At(10, ScriptModule::Step::Move, third(1));
    At(18, ScriptModule::Step::Up, third(1));
    EXPECT_EQ(lever->Click(third(1), 0), 1);
    mPressed = false;
    EXPECT_EQ(sounds, (std::vector<int16_t>{side, middle}));

    auto* knob = Place<RotarySwitch>(kRTY, 1, {14, 4});
    ASSERT_NE(knob, nullptr);
    const int16_t step = SoundOf(knob, kRTY, 1, partrec::switchdef::kStepSound);
    const CPoint16 centre = knob->GetLocation() + knob->GetTurnedCentre();
    sounds.clear();
    PressAt(centre + CPoint16(0, -30));
    At(2, ScriptModule::Step::Move, centre + CPoint16(30, 30));
    At(10, ScriptModule::Step::Up, centre + CPoint16(30, 30));
    knob->Click(centre + CPoint16(0, -30), 0);
    mPressed = false;
    ASSERT_FALSE(sounds.empty());
    // How many positions the drag passes is left open; whatever number of sounds came, each must
    // be the step sound. The check for an empty list above keeps this from passing on silence.
    EXPECT_EQ(sounds, std::vector<int16_t>(sounds.size(), step));

    auto* distributor = Place<Distributor>(kDST, 1, {8, 12});
    ASSERT_NE(distributor, nullptr);
    const CRect16 button = distributor->GetTurnedSpeedButton();
    const CPoint16 over =
        distributor->GetLocation() + CPoint16((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    sounds.clear();
    EXPECT_EQ(distributor->Click(over, 0), 1);
    EXPECT_EQ(sounds, (std::vector<int16_t>{SoundOf(distributor, kDST, 1, partrec::switchdef::kSpeedSound)}));
    delete distributor;
    delete knob;
    delete lever;
}

// Definitions no part can be made of ---------------------------------

// A lab module with one switch definition (variant 2000 of its code), its
// appearance and its contact, built as each case says.
struct SwitchDefinitionCase {
    // Also the test's name once CaseName has dropped all but letters and digits, so two cases must
    // not differ in spaces alone.
    const char* what;
    int32_t code;
    std::vector<int16_t> fields; // after the head
    int16_t rows;
    int16_t width, height;
    // Each entry ends with a terminal and the leg's x and y in the picture. The terminals are part
    // of what is judged: a rotary part needs one for its common leg and one for each row.
    std::vector<partrec::SConnectorEntry> legs;
    bool makesSupply;
};

class OperatedSwitchesRefused : public partstest::PartsEngine,
                                public ::testing::WithParamInterface<SwitchDefinitionCase> {
protected:
    // Writes the module that the test's CreateSupply({code, 2000, 2}) reads: definition,
    // appearance and contact all under 2000, in module 2. The first field of a case names the
    // contact, so a case with 2001 there points at one that is not written.
    void WriteLabModule(const std::filesystem::path& local) override
    {
        const SwitchDefinitionCase& c = GetParam();
        std::vector<uint8_t> definition;
        for (int16_t field : {int16_t{1}, int16_t{3}, int16_t{2000}})
            partrec::PutInt16(definition, field);
        for (int16_t field : c.fields)
            partrec::PutInt16(definition, field);
        partrec::SPartAppearance appearance;
        appearance.name = c.what;
        appearance.imageId = 400;
        appearance.rows = c.rows;
        appearance.width = c.width;
        appearance.height = c.height;
        appearance.connectors = c.legs;
        resfile::CResFileWriter writer;
        writer.Add(MakeResTag("PNT"), 2000, std::vector<uint8_t>(4, 0));
        writer.Add(partrec::PartCodeTag(c.code), 2000, definition);
        writer.Add(partrec::kAppearanceTag, 2000, partrec::EncodeAppearance(appearance));
        // Gives each case the pictures its appearance asks for, so a refusal comes from the
        // definition and not from a missing picture.
        partstest::AddPartPictures(writer, appearance);
        writer.Add(partrec::kResistorTag, 2000, std::vector<uint8_t>{1, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        testsupport::WriteModuleFile(local, 2, writer);
    }
};

TEST_P(OperatedSwitchesRefused, TheFactoryMakesASupplyOnlyOfADefinitionItsPartsCanUse)
{
    const SwitchDefinitionCase& c = GetParam();
    std::unique_ptr<CircuitPartSupply> supply(CreateSupply({c.code, 2000, 2}, 0));
    // Compared as a yes or no, since a supply made from a bad definition is as wrong as a good one
    // refused. Past this line a null supply is the expected result.
    ASSERT_EQ(supply != nullptr, c.makesSupply) << c.what;
    if (!supply)
        return;
    // What it makes is a part, at every angle.
    for (int16_t angle = 0; angle < 360; angle += 90) {
        // The parts are made but not placed, and deleted at the end of each round. A picture or a
        // set of legs that fits at 0 alone would show at the other angles.
        std::unique_ptr<CircuitBinPart> part(supply->CreatePartAt(103, CPoint16(100, 100), angle));
        EXPECT_NE(part, nullptr) << angle;
    }
}

const std::vector<partrec::SConnectorEntry> kTwoLegs = {{1, 1, 5, 5}, {2, 2, 35, 5}};
const std::vector<partrec::SConnectorEntry> kThreeLegs = {{1, 1, 5, 5}, {2, 2, 35, 5}, {3, 3, 20, 5}};
// Terminal -1 is the common leg, 0 and 1 are the positions, matching the two rows of the cases
// that use it.
const std::vector<partrec::SConnectorEntry> kRotaryLegs = {{1, -1, 5, 5}, {2, 0, 20, 5}, {3, 1, 35, 5}};

// The refused definitions stay close to an accepted one, so each points at one rule. A sweep of 1
// over 2 positions would make a step of 1 / 2 = 0, by which no bearing can be divided. Terminal 2
// lies past rows 0 and 1. In the last case the count says 3 periods but just 8 and 4 follow, while
// the accepted distributor says 2 with the same two.
const SwitchDefinitionCase kSwitchDefinitions[] = {
    {"lever", kSWT, {2000, 0, 0, 40, 20, 1, 1, 0, 0}, 2, 40, 20, kTwoLegs, true},
    {"push button", kSWT, {2000, 0, 0, 40, 20, 3, 0, 0, 0}, 2, 40, 20, kTwoLegs, true},
    {"on off kind 0", kSWT, {2000, 0, 0, 40, 20, 0, 1, 0, 0}, 2, 40, 20, kTwoLegs, false},
    {"on off kind 4", kSWT, {2000, 0, 0, 40, 20, 4, 1, 0, 0}, 2, 40, 20, kTwoLegs, false},
    {"on off short", kSWT, {2000, 0, 0, 40, 20, 1, 1, 0}, 2, 40, 20, kTwoLegs, false},
    {"on off contact missing", kSWT, {2001, 0, 0, 40, 20, 1, 1, 0, 0}, 2, 40, 20, kTwoLegs, false},
    {"breaker", kBRK, {2000, 0, 0, 40, 20, 1, 0, 0, 0}, 2, 40, 20, kTwoLegs, true},
    {"breaker rated 0", kBRK, {2000, 0, 0, 40, 20, 0, 0, 0, 0}, 2, 40, 20, kTwoLegs, false},
    {"two way", kTWO, {2000, 1, 0, 0}, 3, 40, 20, kThreeLegs, true},
    {"two way toggle", kTWO, {2000, 3, 0, 0}, 3, 40, 20, kThreeLegs, true},
    {"two way kind 4", kTWO, {2000, 4, 0, 0}, 3, 40, 20, kThreeLegs, false},
    {"two way of 2 pixels", kTWO, {2000, 1, 0, 0}, 3, 2, 1, {{1, 1, 0, 0}, {2, 2, 1, 0}, {3, 3, 1, 0}}, false},
    {"rotary switch", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 1}, 2, 40, 20, kRotaryLegs, true},
    {"rotary kind 3", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 3}, 2, 40, 20, kRotaryLegs, false},
    {"knob sweep under its positions", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, 1, 0, 1}, 2, 40, 20, kRotaryLegs,
     false},
    {"knob sweep over a turn", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, -361, 0, 2}, 2, 40, 20, kThreeLegs, false},
    {"rotary leg twice", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 1}, 2, 40, 20,
     {{1, -1, 5, 5}, {2, 0, 20, 5}, {3, 0, 35, 5}}, false},
    {"rotary leg past its rows", kRTY, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 1}, 2, 40, 20,
     {{1, -1, 5, 5}, {2, 0, 20, 5}, {3, 2, 35, 5}}, false},
    {"distributor", kDST, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 30, 0, 40, 10, 0, 2, 8, 4}, 2, 40, 20,
     kRotaryLegs, true},
    {"distributor period 0", kDST, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 30, 0, 40, 10, 0, 2, 8, 0}, 2, 40, 20,
     kRotaryLegs, false},
    {"distributor periods cut short", kDST, {2000, 0, 0, 40, 20, 20, 10, 0, 90, 0, 30, 0, 40, 10, 0, 3, 8, 4}, 2,
     40, 20, kRotaryLegs, false},
};

INSTANTIATE_TEST_SUITE_P(OperatedSwitches, OperatedSwitchesRefused, ::testing::ValuesIn(kSwitchDefinitions),
                         partstest::CaseName());

} // namespace
