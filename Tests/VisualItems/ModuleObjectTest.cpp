// SPDX-License-Identifier: GPL-3.0-or-later
// The module object on a running engine: events reach the top director
// through the descriptor's forwarding entries, clicks land on the top item
// and climb the owner chain, director pushes, pops and module switches wait
// until the event is over, nested module objects give the descriptor back
// exactly, and the idle list runs from the module's tick.
#include "ModuleFixture.h"

#include <algorithm>

#include "Engine/Display/AnimCalls.h"
#include "Visual/Base/EIdleList.h"
#include "Visual/ECursorManager.h"
#include "Visual/Base/EIdler.h"
#include "Visual/PressLoop.h"

namespace {

using namespace moduletest;
using Strings = std::vector<std::string>;

class ModuleObject : public ModuleFixture {};

TEST_F(ModuleObject, StartActivatesTheQueuedDirectorAndTicksWaitForTheStart)
{
    // What SetUp's start did (seen through a second module object that is
    // built, but not started, on the same descriptor).
    EXPECT_EQ(gModule1->GetTopDirector(), gModule1->root);
    EXPECT_TRUE(IsModuleStarted());
    auto* nested = new TestModule("quick", GetModuleDescriptor(), nullptr, 0);
    EXPECT_FALSE(IsModuleStarted());
    int pumps = 0;
    struct Counting : LogDirector {
        explicit Counting(int* pumps) : LogDirector("counting"), mPumps(pumps) {}
        void Pump() override { ++*mPumps; }
        int* mPumps;
    };
    nested->QueueDirector(new Counting(&pumps));
    nested->RunDeferredAction();
    Step(3);
    EXPECT_EQ(pumps, 0); // a tick before the start entry is ignored
    gTable1.started();
    EndWatchCursor(); // as the engine does after the start entry
    Step(3);
    EXPECT_EQ(pumps, 3);
    delete nested;
    EXPECT_EQ(GetCurrentModule(), gModule1);
}

TEST_F(ModuleObject, ClickLandsOnTheTopItemOfTheHighestLayerAndClimbsTheOwnerChain)
{
    LogDirector* root = gModule1->root;
    LogDirector panel("panel", root);
    BoxItem low("low", &panel, 1, CRect16(0, 0, 200, 200));
    BoxItem high("high", &panel, 5, CRect16(50, 50, 100, 100));
    BoxItem covered("covered", &panel, 5, CRect16(90, 90, 100, 100));
    BoxItem off("off", &panel, 9, CRect16(50, 50, 100, 100));
    off.Disable(); // on top, but a disabled item takes no clicks
    root->clickAnswer = 1;

    EXPECT_EQ(Click(60, 60), 1);
    EXPECT_EQ(gLog, (Strings{"panel clicked by high 0", "lab.root clicked by panel 0", "lab.root changed"}));

    // The later item of a layer lies above; the lower layer below both.
    gLog.clear();
    Click(95, 95);
    EXPECT_EQ(gLog, (Strings{"panel clicked by covered 0", "lab.root clicked by panel 0", "lab.root changed"}));
    gLog.clear();
    Click(150, 150);
    EXPECT_EQ(gLog, (Strings{"panel clicked by low 0", "lab.root clicked by panel 0", "lab.root changed"}));

    // Modifiers: Ctrl is bit 0, Alt bit 1.
    gLog.clear();
    platform::SetKeyDown(platform::kVkControl, true);
    platform::SetKeyDown(platform::kVkMenu, true);
    Click(60, 60);
    platform::ReleaseAllKeys();
    EXPECT_EQ(gLog.at(0), "panel clicked by high 3");

    // An unhandled click changes nothing; a click on no item reaches no one,
    // and neither does one on a disabled item alone.
    root->clickAnswer = 0;
    gLog.clear();
    Click(60, 60);
    EXPECT_EQ(gLog, (Strings{"panel clicked by high 0", "lab.root clicked by panel 0"}));
    gLog.clear();
    low.Disable();
    BoxItem lonely("lonely", &panel, 3, CRect16(300, 300, 310, 310));
    lonely.Disable();
    EXPECT_EQ(Click(305, 305), 1); // the module takes every click
    EXPECT_EQ(gModule1->root->MouseClick(CPoint16(305, 305)), 0);
    EXPECT_EQ(root->DeliverClick(CPoint16(305, 305), &lonely, 0), 0);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ModuleObject, AnimationClicksAndNotificationsReachTheItemStoredWithTheAnimation)
{
    LogDirector* root = gModule1->root;
    BoxItem item("sprite", root, 2, CRect16(0, 0, 10, 10));
    CCorAnim* anim = NewAnim(10, 10, 2);
    SetAnimUserData(anim, static_cast<EVisualItem*>(&item));
    app.SetLastClick(33, 44);
    root->clickAnswer = 1;
    EXPECT_EQ(gTable1.animClick(anim, 0), 1);
    EXPECT_EQ(gLog, (Strings{"lab.root clicked by sprite 0", "lab.root changed"}));
    gLog.clear();
    gTable1.animInstruction(anim, 1003);
    EXPECT_EQ(gLog, (Strings{"sprite notify 1003"}));
    // An animation that stands for no item.
    gLog.clear();
    CCorAnim* bare = NewAnim(10, 10, 2);
    EXPECT_EQ(gTable1.animClick(bare, 0), 1);
    gTable1.animInstruction(bare, 1003);
    EXPECT_TRUE(gLog.empty());
    DeleteAnim(anim);
    DeleteAnim(bare);
}

TEST_F(ModuleObject, KeysAreTranslatedAndModifierKeysAloneNeverArrive)
{
    LogDirector* root = gModule1->root;
    root->keyAnswer = 1;
    for (int code = 16; code <= 19; ++code)
        Key(code);
    EXPECT_TRUE(gLog.empty());
    EXPECT_EQ(Key('B'), 1);
    EXPECT_EQ(gLog, (Strings{"lab.root key 98 0"}));
    gLog.clear();
    platform::SetKeyDown(platform::kVkMenu, true);
    Key(platform::kVkReturn);
    platform::ReleaseAllKeys();
    EXPECT_EQ(gLog, (Strings{"lab.root key 13 2"}));
    // A handled key makes the director that passed it up Changed.
    gLog.clear();
    LogDirector child("child", root);
    EXPECT_EQ(child.Key(13, 0), 1);
    EXPECT_EQ(gLog, (Strings{"child key 13 0", "lab.root key 13 0", "child changed"}));
    // Without an owner a director does not handle keys: 0 and no Changed.
    gLog.clear();
    LogDirector lonely("lonely");
    EXPECT_EQ(lonely.Key(13, 0), 0);
    EXPECT_EQ(gLog, (Strings{"lonely key 13 0"}));
}

TEST_F(ModuleObject, PushesAndPopsWaitUntilTheEventIsOver)
{
    LogDirector* root = gModule1->root;
    BoxItem item("button", root, 1, CRect16(0, 0, 50, 50));
    auto* a = new LogDirector("a");
    auto* b = new LogDirector("b");
    root->onEvent = [&] {
        PushDirector(a);
        PushDirector(b);
        EXPECT_EQ(GetCurrentDirector(), root);
        EXPECT_TRUE(gModule1->HasPendingDirectors());
    };
    Click(10, 10);
    EXPECT_EQ(gLog, (Strings{"lab.root clicked by button 0", "a activate", "b activate"}));
    EXPECT_EQ(gModule1->GetDirectors(), (std::vector<EDirector*>{root, a, b}));
    root->onEvent = nullptr;

    // Pushing the top again does nothing; removing a pending one deletes
    // it at once; removing the top pops it after the event and refreshes
    // the one below.
    BoxItem item2("button2", b, 1, CRect16(100, 0, 150, 50));
    gLog.clear();
    b->onEvent = [&] {
        PushDirector(b);
        EXPECT_FALSE(gModule1->HasPendingDirectors());
        auto* c = new LogDirector("c");
        PushDirector(c);
        RemoveDirector(c);
        RemoveDirector(b);
        RemoveDirector(root); // further down: stays
        EXPECT_EQ(GetCurrentDirector(), b);
    };
    Click(110, 10);
    EXPECT_EQ(gLog, (Strings{"b clicked by button2 0", "c deleted", "b deactivate 0", "b deleted", "a refresh",
                             "a changed"}));
    EXPECT_EQ(gModule1->GetDirectors(), (std::vector<EDirector*>{root, a}));
}

TEST_F(ModuleObject, PopUntilPopAllAndAnOwnedDirectorOutlivesItsPop)
{
    LogDirector* root = gModule1->root;
    LogDirector owned("owned", root);
    auto* top = new LogDirector("top");
    PushDirector(&owned);
    PushDirector(top);
    gModule1->RunDeferredAction();
    gLog.clear();

    RequestPopUntil(root, 0);
    gModule1->RunDeferredAction();
    EXPECT_EQ(gLog, (Strings{"top deactivate 0", "top deleted", "owned deactivate 0", "lab.root refresh",
                             "lab.root changed"}));
    // The target already on top: without force nothing; with force a refresh.
    gLog.clear();
    RequestPopUntil(root, 0);
    EXPECT_EQ(gModule1->GetDeferredAction(), kActionNone);
    gModule1->ReactivateTop();
    gModule1->RunDeferredAction();
    EXPECT_EQ(gLog, (Strings{"lab.root refresh", "lab.root changed"}));

    // A target that is not on the stack pops everything: the module then
    // has no director and closes (the engine leaves the home module: quit).
    gLog.clear();
    LogDirector stranger("stranger");
    RequestPopUntil(&stranger, 0);
    gModule1->RunDeferredAction();
    EXPECT_EQ(gLog, (Strings{"lab.root deactivate 0", "lab.root deleted"}));
    EXPECT_FALSE(gModule1->HasDirectors());
    EXPECT_TRUE(app.HasExitRequest());
}

TEST_F(ModuleObject, ActivationsThatKeepAskingForActionsAreBounded)
{
    // Each activation pops itself and queues a successor: without a bound
    // the run would never end.
    int activations = 0;
    bool keepLooping = true;
    std::function<void(LogDirector*)> loop = [&](LogDirector* self) {
        ++activations;
        if (!keepLooping)
            return;
        RemoveDirector(self);
        auto* next = new LogDirector("looper");
        next->onActivate = loop;
        PushDirector(next);
    };
    auto* first = new LogDirector("looper");
    first->onActivate = loop;
    PushDirector(first);
    gModule1->RunDeferredAction();
    EXPECT_EQ(activations, EObjectCORE::kMaxDeferredRounds);
    // What was left waits for the next event; the module still works.
    EXPECT_EQ(gModule1->GetDeferredAction(), kActionPop);
    EXPECT_TRUE(gModule1->HasPendingDirectors());
    EXPECT_EQ(gModule1->GetDirectors().front(), gModule1->root);
    keepLooping = false;
    gModule1->RunDeferredAction();
    EXPECT_EQ(activations, EObjectCORE::kMaxDeferredRounds + 1);
    EXPECT_EQ(gModule1->GetDeferredAction(), kActionNone);

    // A refresh that asks for another refresh: the rounds are bounded too.
    struct Refresher : LogDirector {
        Refresher() : LogDirector("refresher") {}
        void Refresh() override
        {
            ++refreshes;
            GetCurrentModule()->ReactivateTop();
        }
        int refreshes = 0;
    };
    auto* refresher = new Refresher;
    PushDirector(refresher);
    gModule1->RunDeferredAction();
    gModule1->ReactivateTop();
    gModule1->RunDeferredAction();
    EXPECT_EQ(refresher->refreshes, EObjectCORE::kMaxDeferredRounds);
    EXPECT_EQ(GetCurrentDirector(), refresher);
}


TEST_F(ModuleObject, GoToModuleEntersASubModuleAfterTheEventAndClosingItResumes)
{
    LogDirector* root = gModule1->root;
    BoxItem item("book button", root, 1, CRect16(0, 0, 50, 50));
    auto* waiting = new LogDirector("waiting");
    root->onEvent = [&] {
        PushDirector(waiting);
        RequestGoToModule(2);
        EXPECT_EQ(app.GetCurrentModule(), 1);
    };
    Click(10, 10);
    root->onEvent = nullptr;
    // The switch ran after the event; the pending director was not pushed.
    EXPECT_EQ(app.GetCurrentModule(), 2);
    ASSERT_NE(gModule2, nullptr);
    EXPECT_TRUE(gModule2->IsSubModule());
    EXPECT_EQ(GetCurrentModule(), gModule2);
    EXPECT_TRUE(gModule1->HasPendingDirectors());
    EXPECT_EQ(gLog, (Strings{"lab.root clicked by book button 0", "lab suspend", "book.root activate"}));
    EXPECT_EQ(EModuleVisuals::Current(), &gModule2->GetVisuals());

    // The book closes: it is left, the lab resumes and pushes what waited.
    gLog.clear();
    gModule2->root->AddBox("close", 1, CRect16(0, 0, 50, 50));
    gModule2->root->onEvent = [] { RequestCloseModule(); };
    Click(10, 10);
    EXPECT_EQ(app.GetCurrentModule(), 1);
    EXPECT_EQ(gModule2, nullptr);
    EXPECT_EQ(GetCurrentModule(), gModule1);
    EXPECT_EQ(gLog, (Strings{"book.root clicked by close 0", "book query exit", "book gone", "book.root deactivate 1",
                             "book.root deleted", "lab resume", "waiting activate"}));
    EXPECT_EQ(GetCurrentDirector(), waiting);
    EXPECT_EQ(EModuleVisuals::Current(), &gModule1->GetVisuals());
    EXPECT_TRUE(SameTable(gTable2, MakeTable(&CreateModule2)));
}

// The return function of the nested module of the next test.
bool gNestedGoneBeforeReturn = false;
void NestedReturned()
{
    Log("returned");
    gNestedGoneBeforeReturn = GetCurrentModule() == gModule1 && EModuleVisuals::Current() == &gModule1->GetVisuals() &&
                              &EIdleList::Current() == &gModule1->GetIdleList() &&
                              EModuleFonts::Current() == &gModule1->GetFonts() &&
                              GetModuleResourceList() == &gModule1->GetResources();
    // What a module returning to the lab does: refresh its top after this.
    gModule1->ReactivateTop();
    gModule1->RunDeferredAction();
}

TEST_F(ModuleObject, NestedModuleTakesOverEveryEventAndGivesTheDescriptorBackExactly)
{
    const ModuleJumpTable before = gTable1;
    BoxItem labItem("lab item", gModule1->root, 1, CRect16(0, 0, 50, 50));
    auto* nested = new TestModule("quick", GetModuleDescriptor(), &NestedReturned, 0);
    gTable1.started();
    EndWatchCursor();
    EXPECT_EQ(GetCurrentModule(), nested);
    EXPECT_EQ(app.GetCurrentModule(), 1); // no engine module switch
    EXPECT_EQ(EModuleVisuals::Current(), &nested->GetVisuals());
    EXPECT_EQ(EModuleFonts::Current(), &nested->GetFonts());
    EXPECT_EQ(&EIdleList::Current(), &nested->GetIdleList());
    EXPECT_EQ(GetModuleResources(), &nested->GetResources());

    // Items made now belong to the nested module's layers.
    nested->root->AddBox("quick item", 1, CRect16(0, 0, 50, 50));
    gLog.clear();
    Click(10, 10);
    Key('X' + 1);
    EXPECT_EQ(gLog, (Strings{"quick.root clicked by quick item 0", "quick.root key 121 0"}));

    // It closes itself: deleted first, then its return function runs.
    gNestedGoneBeforeReturn = false;
    gLog.clear();
    nested->root->onEvent = [] { RequestCloseModule(); };
    Click(10, 10);
    EXPECT_EQ(gLog, (Strings{"quick.root clicked by quick item 0", "quick gone", "quick.root deactivate 1",
                             "quick.root deleted", "returned", "lab.root refresh", "lab.root changed"}));
    EXPECT_TRUE(gNestedGoneBeforeReturn);
    EXPECT_TRUE(SameTable(gTable1, before));
    EXPECT_EQ(GetCurrentModule(), gModule1);
    gLog.clear();
    Click(10, 10);
    EXPECT_EQ(gLog, (Strings{"lab.root clicked by lab item 0"}));
}

void ReturnedQuietly() { Log("returned"); }

TEST_F(ModuleObject, AModuleEndedByItsOwnDeferredActionIsNotTouchedAfterwards)
{
    // Closed by the activation of its first director, inside its start
    // entry: the entry goes on without the module (the sanitizer build
    // catches any touch of it).
    auto* nested = new TestModule("quick", GetModuleDescriptor(), &ReturnedQuietly, 0);
    nested->root->onActivate = [](LogDirector*) { RequestCloseModule(); };
    gLog.clear();
    gTable1.started();
    EndWatchCursor();
    EXPECT_EQ(gLog, (Strings{"quick.root activate", "quick gone", "quick.root deactivate 1", "quick.root deleted",
                             "returned"}));
    EXPECT_EQ(GetCurrentModule(), gModule1);

    // Deleted by its stored function after a click.
    auto* other = new TestModule("other", GetModuleDescriptor(), nullptr, 0);
    gTable1.started();
    EndWatchCursor();
    other->root->AddBox("button", 1, CRect16(0, 0, 50, 50));
    other->root->onEvent = [] { RequestCallback([](EObjectCORE* module) { delete module; }); };
    gLog.clear();
    EXPECT_EQ(Click(10, 10), 1);
    EXPECT_EQ(gLog, (Strings{"other.root clicked by button 0", "other gone", "other.root deactivate 1",
                             "other.root deleted"}));
    EXPECT_EQ(GetCurrentModule(), gModule1);
    EXPECT_EQ(EModuleVisuals::Current(), &gModule1->GetVisuals());
}

TEST_F(ModuleObject, LeavingTheModuleEndsNestedModuleObjectsWithIt)
{
    new TestModule("quick", GetModuleDescriptor(), &NestedReturned, 0);
    gLog.clear();
    app.Exit(); // the engine's exit entry: both objects go, the return function is not called
    EXPECT_EQ(gLog, (Strings{"quick gone", "quick.root deleted", "lab gone",
                             "lab.root deactivate 1", "lab.root deleted"}));
    EXPECT_EQ(GetModuleStack().size(), 0u);
}

TEST_F(ModuleObject, QueryExitAlwaysAnswersZeroAndStateCodesReachTheModule)
{
    EXPECT_EQ(gTable1.queryExit(), 0);
    EXPECT_EQ(gLog, (Strings{"lab query exit"}));
    gLog.clear();
    gTable1.state(kScanningOn);
    gTable1.state(kModuleEntered); // ignored
    EXPECT_EQ(gLog, (Strings{"lab.root changed"}));
    gLog.clear();
    EXPECT_NE(ECursorManager::Instance(), nullptr);
    gTable1.state(kModuleSuspended);
    EXPECT_FALSE(HasModuleCursorManager());
    EXPECT_EQ(ECursorManager::Instance(), nullptr);
    gTable1.state(kModuleResumed);
    EXPECT_TRUE(HasModuleCursorManager());
    EXPECT_NE(ECursorManager::Instance(), nullptr);
    EXPECT_EQ(gLog, (Strings{"lab suspend", "lab resume"}));
}

TEST_F(ModuleObject, ADirectorDeletedWhileOnTheStackIsForgotten)
{
    auto* top = new LogDirector("top");
    PushDirector(top);
    gModule1->RunDeferredAction();
    auto* pending = new LogDirector("pending");
    PushDirector(pending);
    delete pending;
    delete top;
    EXPECT_EQ(GetCurrentDirector(), gModule1->root);
    EXPECT_FALSE(gModule1->HasPendingDirectors());
    gModule1->RunDeferredAction();
    EXPECT_EQ(GetCurrentDirector(), gModule1->root);
}

TEST_F(ModuleObject, ResourcesLoadedThroughTheModuleAreFreedWithIt)
{
    EResources* resources = GetModuleResources();
    ASSERT_EQ(resources, &gModule1->GetResources());
    EResourceRef kept, given;
    ASSERT_TRUE(kept.Load(restag::kSND, kSecondSound));
    ASSERT_TRUE(given.Load(restag::kSND, kHalfSecondSound));
    EXPECT_EQ(resources->GetCount(), 2u);
    given.Release();
    EXPECT_EQ(resources->GetCount(), 1u);
    EXPECT_TRUE(resources->Holds(kept.mData));
    int foreign = 0;
    resources->Release(&foreign); // not its buffer: left alone
    EXPECT_EQ(resources->GetCount(), 1u);
    // kept's buffer goes with the module (the sanitizer build checks it is
    // not lost); the holder, told its list is gone, frees nothing itself.
    app.Exit();
    kept.Release();
    EXPECT_EQ(kept.mData, nullptr);
}

// ---------------------------------------------------------------- hover

TEST_F(ModuleObject, HoverEntersWithinsAndLeavesAtMostOncePerTick)
{
    LogDirector* root = gModule1->root;
    BoxItem a("a", root, 1, CRect16(0, 0, 50, 50));
    BoxItem b("b", root, 2, CRect16(100, 0, 150, 50));
    platform::SetMousePosition(10, 10);
    Step();
    platform::SetMousePosition(20, 10);
    Step();
    platform::SetMousePosition(110, 10);
    Step();
    EXPECT_EQ(gLog, (Strings{"lab.root enter a 10", "lab.root within a 20", "lab.root leave a", "lab.root enter b 110"}));
    EXPECT_TRUE(b.IsHovered());

    // Not while the button is held, nor while the top director's
    // mouse-over lock is on.
    gLog.clear();
    platform::SetMousePosition(10, 10);
    platform::SetKeyDown(platform::kVkLButton, true);
    Step(2);
    platform::SetKeyDown(platform::kVkLButton, false);
    IsButtonDown(); // the press is seen and forgotten
    {
        EMouseOverLock lock(root);
        Step(2);
    }
    EXPECT_TRUE(gLog.empty());
    Step();
    EXPECT_EQ(gLog, (Strings{"lab.root leave b", "lab.root enter a 10"}));

    // Off the screen the hover ends at the next check; EndHover ends it now.
    gLog.clear();
    platform::SetMousePosition(-5, 10);
    Step();
    EXPECT_EQ(gLog, (Strings{"lab.root leave a"}));
    platform::SetMousePosition(120, 10);
    Step();
    gLog.clear();
    EndHover();
    EXPECT_EQ(gLog, (Strings{"lab.root leave b"}));
    EXPECT_FALSE(b.IsHovered());
    EXPECT_TRUE(b.IsMouseOver());
    EXPECT_FALSE(a.IsMouseOver());
}

// A box that runs a test's action after its MouseLeave.
class LeavingBox : public BoxItem {
public:
    using BoxItem::BoxItem;
    void MouseLeave() override
    {
        BoxItem::MouseLeave();
        if (onLeave)
            onLeave();
    }
    std::function<void()> onLeave;
};

TEST_F(ModuleObject, AnItemDeletedByTheOldItemsLeaveIsNotEntered)
{
    LogDirector* root = gModule1->root;
    LeavingBox a("a", root, 1, CRect16(0, 0, 50, 50));
    auto b = std::make_unique<BoxItem>("b", root, 2, CRect16(100, 0, 150, 50));
    a.onLeave = [&] { b.reset(); };
    platform::SetMousePosition(10, 10);
    Step();
    platform::SetMousePosition(110, 10);
    Step();
    EXPECT_EQ(gLog, (Strings{"lab.root enter a 10", "lab.root leave a"}));
    EXPECT_EQ(gModule1->GetVisuals().mHoveredItem, nullptr);
    // What lies under the pointer is found at the next check.
    a.onLeave = nullptr;
    BoxItem c("c", root, 2, CRect16(100, 0, 150, 50));
    Step();
    EXPECT_EQ(gLog.back(), "lab.root enter c 110");
    EXPECT_TRUE(c.IsHovered());
}

// ---------------------------------------------------------------- simulated clicks

TEST_F(ModuleObject, ASimulatedClickThatPopsItsDirectorPopsItAfterTheHandlersEvent)
{
    auto* tour = new LogDirector("tour");
    gModule1->QueueDirector(tour);
    gModule1->RunDeferredAction();
    ASSERT_EQ(GetCurrentDirector(), tour);
    tour->AddBox("close", 1, CRect16(0, 0, 50, 50));
    platform::SetMousePosition(10, 10);
    ECursorManager* cursor = ECursorManager::Instance();
    ASSERT_NE(cursor, nullptr);
    cursor->SetSpriteMode(1);
    // A key starts the tour's step; the simulated click lands on the box,
    // whose click asks for the tour to go.
    bool simulating = false;
    tour->onEvent = [&] {
        if (simulating) {
            RemoveDirector(tour);
            return;
        }
        simulating = true;
        ECursorManager::Instance()->SimulateClick();
        Log(tour->mName + " goes on after the click");
    };
    gLog.clear();
    Key('T');
    ASSERT_FALSE(gLog.empty());
    const auto at = [&](const std::string& line) { return std::find(gLog.begin(), gLog.end(), line) - gLog.begin(); };
    EXPECT_LT(at("tour clicked by close 0"), at("tour goes on after the click"));
    EXPECT_LT(at("tour goes on after the click"), at("tour deleted"));
    EXPECT_LT(at("tour deleted"), static_cast<std::ptrdiff_t>(gLog.size()));
    EXPECT_EQ(gModule1->GetDirectors(), (std::vector<EDirector*>{gModule1->root}));
    ECursorManager::Instance()->SetSpriteMode(0);
}

// ---------------------------------------------------------------- idlers

class LogIdler : public EIdler {
public:
    LogIdler(std::string name, int32_t interval) : EIdler(nullptr), mName(std::move(name)) { Start(interval, TickCount()); }
    int16_t Tick() override
    {
        Log(mName + "@" + std::to_string(static_cast<int32_t>(TickCount()) - gStart));
        if (action)
            action(this);
        return 0;
    }
    std::string mName;
    std::function<void(LogIdler*)> action;
    static inline int32_t gStart = 0;
};

TEST_F(ModuleObject, IdlersRunFromTheModuleTickAtTheirDueTicksInInsertionOrder)
{
    LogIdler::gStart = static_cast<int32_t>(TickCount());
    // Let run on their own: the module's list deletes them.
    EIdleList& list = gModule1->GetIdleList();
    list.Adopt(new LogIdler("a", 2));
    auto* self = new LogIdler("self", 1);
    auto* killer = new LogIdler("killer", 3);
    auto* victim = new LogIdler("victim", 1);
    for (EIdler* idler : {static_cast<EIdler*>(self), static_cast<EIdler*>(killer), static_cast<EIdler*>(victim)})
        list.Adopt(idler);
    list.Adopt(new LogIdler("late", 1));
    EXPECT_EQ(gModule1->GetIdleList().GetCount(), 5);
    int selfRuns = 0;
    self->action = [&](LogIdler* me) {
        if (++selfRuns == 2)
            delete me; // itself, in its own tick
    };
    killer->action = [&](LogIdler*) {
        delete victim; // the next idler of the pass
        victim = nullptr;
    };
    Step(4);
    EXPECT_EQ(gLog, (Strings{"self@1", "victim@1", "late@1", "a@2", "self@2", "victim@2", "late@2", "killer@3",
                             "late@3", "a@4", "late@4"}));
    EXPECT_EQ(gModule1->GetIdleList().GetCount(), 3);
    // A locked pump runs none of them.
    gLog.clear();
    {
        EPumpLock lock(gModule1->root);
        Step(3);
    }
    EXPECT_TRUE(gLog.empty());
    // The idlers still in the list go with the module (the sanitizer build
    // checks that none is lost or deleted twice).
}

// A director that notes the tick of every pump.
class PumpCounter : public LogDirector {
public:
    using LogDirector::LogDirector;
    void Pump() override
    {
        ticks.push_back(TickCount());
        LogDirector::Pump();
    }
    std::vector<uint32_t> ticks;
};

bool StrictlyRising(const std::vector<uint32_t>& ticks)
{
    for (size_t i = 1; i < ticks.size(); ++i)
        if (static_cast<int32_t>(ticks[i] - ticks[i - 1]) <= 0)
            return false;
    return true;
}

// Runs a button's press loop for a few passes while the button is held.
void HoldAndLoop(int passes)
{
    platform::SetKeyDown(platform::kVkLButton, true);
    PressLoop loop;
    for (int i = 0; i < passes && loop.Held(); ++i)
        loop.Pass();
    platform::SetKeyDown(platform::kVkLButton, false);
    IsButtonDown();
}

TEST_F(ModuleObject, AModalLoopPumpsTheCurrentDirectorOnceATick)
{
    auto* counter = new PumpCounter("counter");
    gModule1->QueueDirector(counter);
    gModule1->RunDeferredAction();
    ASSERT_EQ(GetCurrentDirector(), counter);
    Step();
    counter->ticks.clear();
    HoldAndLoop(8);
    EXPECT_GE(counter->ticks.size(), 7u);
    EXPECT_TRUE(StrictlyRising(counter->ticks)) << ::testing::PrintToString(counter->ticks);

    // Inside the module's tick entry (a loop an idler starts) the engine's
    // ticks cannot pump: the loop's own passes do, once a tick as well.
    counter->ticks.clear();
    auto* starter = new LogIdler("starter", 1);
    gModule1->GetIdleList().Adopt(starter);
    starter->action = [](LogIdler* me) {
        me->Stop();
        HoldAndLoop(8);
    };
    Step();
    EXPECT_GE(counter->ticks.size(), 7u);
    EXPECT_TRUE(StrictlyRising(counter->ticks)) << ::testing::PrintToString(counter->ticks);
}

} // namespace

namespace {

TEST_F(ModuleObject, DisposalsRunAfterEveryKeyAndClickHandledOrNotAndSkipWhatIsGone)
{
    LogDirector* root = gModule1->root;
    BoxItem box("box", root, 2, CRect16(0, 0, 10, 10));
    auto* gone = new BoxItem("gone", root, 2, CRect16(20, 0, 30, 10));
    CCorAnim* anim = NewAnim(10, 10, 2);
    SetAnimUserData(anim, static_cast<EVisualItem*>(&box));
    Strings ran;
    const auto ask = [&] {
        gModule1->DeferDisposal(&box, [&] { ran.push_back("box"); });
    };
    // Not handled: the key, the click in the empty and the bare animation
    // click still empty the list, each after its event.
    root->keyAnswer = 0;
    root->clickAnswer = 0;
    const struct {
        const char* what;
        std::function<void()> event;
    } events[] = {
        {"key", [&] { Key('B'); }},
        {"click", [&] { Click(300, 300); }},
        {"animation click", [&] { gTable1.animClick(anim, 0); }},
    };
    for (const auto& e : events) {
        ran.clear();
        ask();
        EXPECT_TRUE(ran.empty()) << e.what;
        e.event();
        EXPECT_EQ(ran, (Strings{"box"})) << e.what;
        EXPECT_FALSE(gModule1->HasDeferredDisposals()) << e.what;
    }
    // An entry whose object went meanwhile leaves the list without running;
    // the others run in the order they were asked for.
    ran.clear();
    gModule1->DeferDisposal(gone, [&] { ran.push_back("gone"); });
    ask();
    gModule1->DeferDisposal(&box, [&] { ran.push_back("box again"); });
    delete gone;
    Key('B');
    EXPECT_EQ(ran, (Strings{"box", "box again"}));
    DeleteAnim(anim);
}

} // namespace
