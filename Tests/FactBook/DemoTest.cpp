// SPDX-License-Identifier: GPL-3.0-or-later
// The demonstration panel of a page, on pages of the fixture's sound
// section whose records describe one demonstration each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BookFixture.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/AnimFormat.h"
#include "Engine/Display/CAnimInstr.h"
#include "Engine/Display/MouseCalls.h"
#include "Platform/Input.h"
#include "Ruvuzivi/FactBook/FBDemoFrame.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Visual/EAnimation.h"
#include "Visual/EFilmStrip.h"
#include "Visual/EObjectCORE.h"

namespace {

using namespace booktest;

constexpr int16_t kBase = 5460;           // the base picture
constexpr int16_t kShowPicture = 5461;    // kind 1: button n shows 5460 + n
constexpr int16_t kTogglePictures = 5470; // kind 2: base of its 16
constexpr int16_t kIntroSprite = 5490;    // what the intro script shows
constexpr int16_t kScript = 5450;         // button n's script is 5450 + n
constexpr int16_t kIntro = 5445;
constexpr int16_t kLongScript = 5440;     // runs for ten seconds
constexpr int16_t kEndless = 5441;        // never ends

// The values are page numbers of the sound section, and a page's record id is 5400 plus its
// number, so kPictures gives 5402 and kForever gives 5412. The run must stay without gaps: SetUp
// loops from the first name to the last, and its filter spells out the same range of ids.
enum Page : int16_t {
    kPictures = 2,
    kToggles,
    kMomentary,
    kIntroPage,
    kInert,
    kNoPanel,
    kMany,
    kNegative,
    kLong,
    kLongReset,
    kForever,
};

fbrec::SFBPageRecord DemoRecord(int16_t page)
{
    fbrec::SFBPageRecord r;
    r.textId = static_cast<int16_t>(5400 + page);
    r.basePicture = kBase;
    // Fills the slots from the front: button n goes to slot n - 1, and its resource comes from
    // calling `resource` with n. `each` is the number of scripts the button plays, which may be
    // zero or negative here on purpose.
    auto buttons = [&r](int count, auto resource, int16_t each) {
        for (int n = 1; n <= count; ++n)
            r.buttons[n - 1] = {static_cast<int16_t>(resource(n)), each, static_cast<int16_t>(n)};
    };
    switch (page) {
    case kPictures:
        // Buttons 1 to 4 name pictures 5461 to 5464, which SetUp adds beside the base 5460.
        r.demoKind = kDemoPictures;
        buttons(4, [](int n) { return 5460 + n; }, 1);
        break;
    case kToggles:
        r.demoKind = kDemoToggles;
        r.basePicture = kTogglePictures;
        // The picture a toggle shows is the base plus the pattern of buttons that are down, so the
        // resource is not a picture id here. It is above zero because a first button with resource
        // 0 would hide the panel.
        buttons(4, [](int) { return 1; }, 0);
        break;
    case kMomentary:
        r.demoKind = kDemoMomentary;
        buttons(2, [](int n) { return kScript + n; }, 1);
        break;
    case kIntroPage:
        r.demoKind = kDemoIntro;
        // One intro script, 5445, goes before the button's own. When it plays it takes picture 1
        // and moves the button's script to picture 2.
        r.introBase = kIntro;
        r.introCount = 1;
        buttons(3, [](int n) { return kScript + n; }, 1);
        break;
    case kInert:
        r.demoKind = kDemoInert;
        buttons(2, [](int n) { return kScript + n; }, 1);
        break;
    case kNoPanel:
        r.demoKind = kDemoScripts;
        buttons(3, [](int n) { return kScript + n; }, 1);
        // Clears button 1 after the helper has filled all three, so that buttons 2 and 3 keep
        // valid scripts behind an empty first slot.
        r.buttons[0] = {};
        break;
    case kMany:
        r.demoKind = kDemoScripts;
        // A count of 15 from 5451 asks for scripts with consecutive ids, one to a picture: picture
        // i plays script 5450 + i.
        buttons(1, [](int) { return kScript + 1; }, 15);
        break;
    case kNegative:
        r.demoKind = kDemoIntro;
        r.introBase = kIntro;
        r.introCount = -3;
        buttons(2, [](int n) { return kScript + n; }, -2);
        break;
    case kLong:
    case kLongReset:
        r.demoKind = kDemoScripts;
        // The reset flag is the one difference between these two pages, so what differs after a
        // click during their steps comes from the flag.
        r.reset = page == kLongReset;
        buttons(2, [](int) { return kLongScript; }, 1);
        break;
    case kForever:
        r.demoKind = kDemoScripts;
        buttons(1, [](int) { return kEndless; }, 1);
        break;
    default: break;
    }
    return r;
}

std::vector<uint8_t> Script(std::vector<animres::SRecord> records) { return animres::EncodeRecords(records); }

// Puts made-up records, pictures, labels and scripts into a module file in place of the sound
// section's pages 2 to 12. A test calls Open once for its first page, then presses buttons and
// reads the frame's pictures. What has to be seen while a step plays is watched from script.step,
// which runs on each tick.
class DemoTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        // The filter picks out the page records that the loop below supplies again, ids 5402 to
        // 5412. Its bounds must change together with the Page enum.
        resfile::CResFileWriter book = ReadModuleFile(local / "Zaravi5.res", [](ResTag tag, uint16_t id) {
            return tag == fbrec::kPageRecordTag && id >= 5402 && id <= 5412;
        });
        for (int16_t page = kPictures; page <= kForever; ++page)
            book.Add(fbrec::kPageRecordTag, static_cast<uint16_t>(5400 + page),
                     fbrec::EncodePageRecord(DemoRecord(page)));
        auto picture = [&book](int id, int w, int h, uint8_t colour) {
            book.Add(restag::kSPR, static_cast<uint16_t>(id),
                     spriteres::EncodeSprite(w, h, testsupport::Filled(w, h, colour), false));
        };
        picture(5409, 24, 46, 40);
        picture(5411, 234, 840, 50);
        // The base and the four button pictures get colours 60 to 64, so they can be told apart on
        // screen as well as by id.
        for (int id = kBase; id <= 5464; ++id)
            picture(id, 40, 30, static_cast<uint8_t>(60 + id - kBase));
        // Four toggles have sixteen patterns, 0 to 15, so pictures 5470 to 5485 must all exist.
        for (int id = kTogglePictures; id < kTogglePictures + 16; ++id)
            picture(id, 40, 30, 90);
        picture(kIntroSprite, 20, 20, 100);
        for (int n = 1; n <= 4; ++n)
            picture(5490 + n, 20, 20, 110);
        book.Add(restag::kIST, 5400, resfile::EncodeStringList({"One", "Two", "Three", "Four"}));
        // Each script shows its picture, waits a little and ends.
        // Script kScript + n shows 5491 to 5494 in turn.
        for (int n = 1; n <= FBDemoFrame::kPictures; ++n)
            book.Add(restag::kANI, static_cast<uint16_t>(kScript + n),
                     Script({{1, 5491 + (n - 1) % 4}, {3, 6}, {0, 0}}));
        book.Add(restag::kANI, kIntro, Script({{1, kIntroSprite}, {3, 6}, {0, 0}}));
        // A wait of 600 ticks is ten seconds at 60 ticks a second, long enough that a step which
        // ends early can be told from one that ran out.
        book.Add(restag::kANI, kLongScript, Script({{1, 5491}, {3, 600}, {0, 0}}));
        // The last record sends the script back to its start instead of ending it, so a step that
        // plays it can end only from outside the script.
        book.Add(restag::kANI, kEndless, Script({{1, 5491}, {3, 2}, {CAnimInstr::kRestart, 0}}));
        testsupport::WriteModuleFile(local, 5, book);
    }

    // Needs the module file that SetUp wrote. The section and page are set just before the book
    // starts; if the book still opens elsewhere, such as at its title screen, the section is
    // entered by hand. The page is then followed in either case. A failed assertion here leaves
    // Open but not the test that called it.
    void Open(int16_t page)
    {
        gBeforeBook = [page] {
            FBCurrentSection = kSectionSound;
            FBCurrentPage = page;
        };
        StartBook();
        if (FBCurrentSection != kSectionSound)
            EnterSection(kSectionSound);
        Book()->FollowPage(page);
        ASSERT_NE(Demo(), nullptr);
    }
    // Null while there is no book. The script.step hooks check for that because they run on ticks
    // the test does not choose.
    FBDemoFrame* Demo() { return Book() ? Book()->GetDemoFrame() : nullptr; }
    int16_t Shown(int i) { return Demo()->GetPicture(i)->GetResourceId(); }
    // Comes back when the step has ended, so the end state can be read on the next line. Anything
    // that must be seen during the step needs a script.step hook set before the press.
    void Press(int n) { ClickOn(Demo()->GetButton(n)); }

    // A click five ticks into a step of ten seconds.
    void ClickDuringLongStep(bool reset)
    {
        Open(reset ? kLongReset : kLong);
        int ticks = 0;
        // The count goes up only on ticks when picture 1 is moving, since && stops before ++ticks
        // otherwise. The click therefore falls on the fifth tick of the step itself, however long
        // the press took to start it, and is sent once.
        script.step = [&] {
            if (Demo() && Demo()->GetPicture(1)->IsMoving() && ++ticks == 5) {
                // Press and release are sent together, so the button is not left held down for the
                // ticks that follow.
                platform::InjectLeftButton(100, 100, true);
                platform::InjectLeftButton(100, 100, false);
            }
        };
        const uint32_t start = TimeInTicks();
        Press(2);
        script.step = nullptr;
        // Shows that the click was really sent; without it, a step that ended at once would pass
        // the time limit below.
        EXPECT_GE(ticks, 5);
        EXPECT_LT(TimeInTicks() - start, 300u) << "the script would run 600 ticks";
        for (int i = 0; i < FBDemoFrame::kPictures; ++i)
            EXPECT_FALSE(Demo()->GetPicture(i)->IsMoving()) << i;
        EXPECT_FALSE(IsClickPending(0)) << "the click goes nowhere";
        // Without reset the panel stays as the click found it: button 2 down and 5491 in picture
        // 1. With reset it goes back to how the page opened, so button 2 is up and picture 1 is
        // empty. The base picture is the same in both cases.
        EXPECT_EQ(Demo()->GetButton(2)->IsDown(), !reset);
        EXPECT_EQ(Shown(1), reset ? FBDemoFrame::kNoPicture : int16_t{5491});
        EXPECT_EQ(Shown(0), kBase);
    }
};

// Button 1 is the highest bit of the buttons counted, so the code for fewer buttons is the full
// pattern shifted right. With 1 and 3 down the pattern is 1010, or 10: four shown give 10, three
// give 101 or 5, two give 10 in binary or 2, and one gives 1.
TEST_F(DemoTest, ToggleCodeReadsTheShownButtonsHighestFirst)
{
    Open(kToggles);
    FBDemoFrame* demo = Demo();
    for (int pattern = 0; pattern < 16; ++pattern) {
        for (int n = 1; n <= 4; ++n)
            demo->GetButton(n)->SetStateRow((pattern >> (4 - n)) & 1 ? kButtonRowDown : kButtonRowUp, 0);
        for (int16_t shown = 1; shown <= 4; ++shown)
            EXPECT_EQ(demo->GetToggleCode(shown), pattern >> (4 - shown)) << pattern << " shown " << shown;
        // A count outside 1 to 4 gives 0 whatever the buttons' state.
        for (const int16_t outside : {int16_t{0}, int16_t{5}, int16_t{-1}})
            EXPECT_EQ(demo->GetToggleCode(outside), 0) << pattern;
    }
    // Three shown, 1 and 3 down.
    for (int n = 1; n <= 4; ++n)
        demo->GetButton(n)->SetStateRow(n == 1 || n == 3 ? kButtonRowDown : kButtonRowUp, 0);
    EXPECT_EQ(demo->GetToggleCode(3), 5);
}

TEST_F(DemoTest, PageSetsUpItsPanel)
{
    Open(kPictures);
    EXPECT_EQ(Demo()->GetShownButtons(), 4);
    EXPECT_TRUE(Demo()->GetPanel()->IsVisible());
    // The panel's picture has a row for the number of buttons, here row 4 for four of them.
    EXPECT_EQ(Demo()->GetPanel()->GetRow(), 4);
    EXPECT_EQ(Shown(0), kBase);
    EXPECT_TRUE(Demo()->GetButton(1)->IsDown());
    EXPECT_EQ(Demo()->GetLabel(3)->GetText().GetChars(), std::string("Three"));

    // Button 1's resource 0 hides the panel, whatever the others say.
    Book()->FollowPage(kNoPanel);
    EXPECT_FALSE(Demo()->GetPanel()->IsVisible());
    // The count takes in buttons 2 and 3 although the empty first slot hides the panel, so the
    // number of buttons does not tell whether the panel can be seen.
    EXPECT_EQ(Demo()->GetShownButtons(), 2);
    EXPECT_FALSE(Demo()->GetButton(1)->IsDown());
}

TEST_F(DemoTest, PictureButtonsShowOnlyWhenTheButtonChanges)
{
    Open(kPictures);
    Press(2);
    EXPECT_EQ(Shown(1), 5462);
    EXPECT_TRUE(Demo()->GetButton(2)->IsDown());
    EXPECT_FALSE(Demo()->GetButton(1)->IsDown());
    // Empties picture 1 by hand. Otherwise 5462 would still be there after the second press, and
    // showing it again would look the same as leaving it alone.
    Demo()->GetPicture(1)->SetResource(FBDemoFrame::kNoPicture, 0);
    Press(2);
    EXPECT_EQ(Shown(1), FBDemoFrame::kNoPicture) << "the same button again shows nothing";
    EXPECT_TRUE(Demo()->GetButton(2)->IsDown());
    Press(1);
    EXPECT_EQ(Shown(1), 5461);
    Press(2);
    EXPECT_EQ(Shown(1), 5462);
    // The repeated press of button 2 counts too, although it showed nothing: 2, 2, 1, 2 makes
    // four.
    EXPECT_EQ(Demo()->GetPressCount(), 4);
}

TEST_F(DemoTest, TogglesShowTheirPattern)
{
    Open(kToggles);
    Press(1);
    Press(3);
    // Buttons 1 and 3 down give 1010, so picture 5480. Pressing 1 again lifts it and leaves 0010,
    // picture 5472, while picture 0 keeps the base throughout.
    EXPECT_EQ(Shown(1), kTogglePictures + 0b1010);
    Press(1);
    EXPECT_EQ(Shown(1), kTogglePictures + 0b0010);
    EXPECT_EQ(Shown(0), kTogglePictures);
}

TEST_F(DemoTest, MomentaryButtonSpringsUpBeforeItsScriptsPlay)
{
    Open(kMomentary);
    std::vector<int16_t> rowsWhilePlaying;
    script.step = [&] {
        if (Demo() && Demo()->GetPicture(1)->IsMoving())
            rowsWhilePlaying.push_back(Demo()->GetButton(2)->GetStateRow());
    };
    Press(2);
    script.step = nullptr;
    // With no row recorded the loop below would check nothing and pass, so the script must have
    // been seen moving at least once.
    ASSERT_FALSE(rowsWhilePlaying.empty());
    for (const int16_t row : rowsWhilePlaying)
        EXPECT_EQ(row, kButtonRowUp);
    EXPECT_EQ(Shown(1), 5492);
    EXPECT_FALSE(Demo()->GetPicture(1)->IsMoving());
}

// Whether the intro plays depends on the last button pressed: a press of a higher number, or the
// first press on the page, plays it in picture 1. A press of a lower number puts the base there
// instead. The button's own script plays in picture 2 both ways, so 1, 3, 1 gives 5491, 5493,
// 5491.
TEST_F(DemoTest, IntroPlaysGoingUpAndTheBaseComesBackGoingDown)
{
    Open(kIntroPage);
    Press(1);
    EXPECT_EQ(Shown(1), kIntroSprite) << "the first press plays the intro";
    EXPECT_EQ(Shown(2), 5491);
    Press(3);
    EXPECT_EQ(Shown(1), kIntroSprite);
    EXPECT_EQ(Shown(2), 5493);
    Press(1);
    EXPECT_EQ(Shown(1), kBase) << "going down puts the base back";
    EXPECT_EQ(Shown(2), 5491);
    EXPECT_TRUE(Demo()->GetButton(1)->IsDown());
    EXPECT_FALSE(Demo()->GetButton(3)->IsDown());
}

// The buttons name scripts that exist, so it is the record's kind alone that keeps them from
// playing. The presses are not counted either.
TEST_F(DemoTest, InertButtonsDoNothing)
{
    Open(kInert);
    Press(1);
    Press(2);
    EXPECT_EQ(Demo()->GetPressCount(), 0);
    EXPECT_EQ(Shown(0), kBase);
    EXPECT_EQ(Shown(1), FBDemoFrame::kNoPicture);
}

TEST_F(DemoTest, PressesStartAgainAfterEighty)
{
    Open(kToggles);
    // Calls the step directly, without a mouse click for each press. Buttons 1 to 4 take turns, so
    // entry i of the list holds 1 + i % 4. This stops one press short of the full list.
    for (int i = 0; i < FBDemoFrame::kPresses - 1; ++i)
        Demo()->PlayDemoStep(static_cast<int16_t>(1 + i % 4));
    EXPECT_EQ(Demo()->GetPressCount(), FBDemoFrame::kPresses - 1);
    EXPECT_EQ(Demo()->GetPress(FBDemoFrame::kPresses - 2), 1 + (FBDemoFrame::kPresses - 2) % 4);
    // The press that would fill the list empties it instead: the count goes to 0 and each entry to
    // -1.
    Demo()->PlayDemoStep(2);
    EXPECT_EQ(Demo()->GetPressCount(), 0);
    for (int i = 0; i < FBDemoFrame::kPresses; ++i)
        EXPECT_EQ(Demo()->GetPress(i), -1) << i;
}

TEST_F(DemoTest, StepsOutsideTheFormatStayInside)
{
    // The base and fifteen scripts ask for sixteen pictures.
    Open(kMany);
    Press(1);
    EXPECT_EQ(Demo()->GetUsedPictures(), FBDemoFrame::kPictures);
    EXPECT_EQ(Shown(0), kBase);
    // Script 5450 + i shows 5491 + (i - 1) % 4, so picture 5 is back at 5491. A script placed one
    // picture too early or too late would show the wrong id.
    for (int i = 1; i < FBDemoFrame::kPictures; ++i)
        EXPECT_EQ(Shown(i), 5491 + (i - 1) % 4) << i;

    // Negative counts play nothing.
    Book()->FollowPage(kNegative);
    // Both presses go upwards, so the intro would be due each time; its count of -3 and the
    // buttons' count of -2 must each be taken as none.
    for (int n = 1; n <= 2; ++n) {
        Press(n);
        for (int i = 1; i < FBDemoFrame::kPictures; ++i) {
            EXPECT_EQ(Shown(i), FBDemoFrame::kNoPicture) << n << " " << i;
            EXPECT_FALSE(Demo()->GetPicture(i)->IsMoving());
        }
    }
}

TEST_F(DemoTest, ClickDuringAStepStopsIt) { ClickDuringLongStep(false); }

TEST_F(DemoTest, ClickDuringAStepWithResetSetsThePanelUpAgain) { ClickDuringLongStep(true); }

TEST_F(DemoTest, EndlessScriptAndCloseEndTheWait)
{
    Open(kForever);
    const uint32_t start = TimeInTicks();
    Press(1);
    const uint32_t waited = TimeInTicks() - start;
    EXPECT_GE(waited, 60u);
    // Turns the limit from milliseconds into ticks at 60 a second, so 1000 ms would be 60 ticks,
    // and allows two more seconds. The lower bound of 60 ticks shows that the step did wait.
    EXPECT_LE(waited, FBDemoFrame::kLongestStepMs * 60 / 1000 + 120);
    EXPECT_FALSE(Demo()->GetPicture(1)->IsMoving());

    int ticks = 0;
    // Asks the program to quit on the tenth tick of the second press. The wait has to notice this
    // by itself, as the script never ends.
    script.step = [&] {
        if (++ticks == 10)
            platform::SetQuitPending(true);
    };
    const uint32_t again = TimeInTicks();
    Press(1);
    script.step = nullptr;
    EXPECT_LT(TimeInTicks() - again, 120u);
    // The pending quit is kept by the platform layer, not by this test, so it is taken back before
    // anything else runs.
    platform::SetQuitPending(false);
}

} // namespace

namespace {

// The shipped book's demonstrations, on the module file the build wrote.
class ShippedDemoTest : public booktest::BookFixture {
protected:
    FBDemoFrame* Demo() { return Book() ? Book()->GetDemoFrame() : nullptr; }
    // Here the section is entered from a normal start and the page must be one the book agrees to
    // follow. As in any helper, a failed assertion returns only from Open.
    void Open(int16_t page)
    {
        StartBook();
        EnterSection(kSectionElectricity);
        ASSERT_TRUE(Book()->FollowPage(page));
        ASSERT_NE(Demo(), nullptr);
    }
};

TEST_F(ShippedDemoTest, EveryPageShowsItsPicture)
{
    StartBook();
    EnterSection(kSectionElectricity);
    for (int16_t page = 1; page <= FBModule::LastPage(kSectionElectricity); ++page) {
        Book()->FollowPage(page);
        const int16_t base = Book()->GetPageRecord().basePicture;
        EXPECT_EQ(Demo()->GetPicture(0)->GetResourceId(), base) << page;
        // An id alone does not prove that the picture was found; bounds that are not empty do.
        EXPECT_FALSE(Demo()->GetPicture(0)->GetBounds().IsEmpty()) << page;
        EXPECT_EQ(Demo()->GetPanel()->IsVisible(), Book()->GetPageRecord().buttons[0].resource > 0) << page;
    }
}

// Switch A is the higher bit, worth 2, and switch B is worth 1. The picture shown is the base plus
// their sum, so only code 3, with both closed, is the lit one, and it is the one saved.
TEST_F(ShippedDemoTest, SwitchesInSeriesLightOnlyWhenBothAreClosed)
{
    Open(10);
    EXPECT_EQ(Demo()->GetShownButtons(), 2);
    EXPECT_STREQ(Demo()->GetLabel(1)->GetText().GetChars(), "Switch A");
    EXPECT_STREQ(Demo()->GetLabel(2)->GetText().GetChars(), "Switch B");
    const int16_t base = Book()->GetPageRecord().basePicture;
    // A, B, A, B: the patterns 2, 3, 1, 0.
    const struct {
        int button;
        int code;
    } presses[] = {{1, 2}, {2, 3}, {1, 1}, {2, 0}};
    for (const auto& p : presses) {
        ClickOn(Demo()->GetButton(p.button));
        EXPECT_EQ(Demo()->GetPicture(1)->GetResourceId(), base + p.code) << p.button;
        // The screen is drawn over the next ticks.
        Step(2);
        if (p.code == 3)
            SaveScreen("factbook-demo-series.png");
    }
}

TEST_F(ShippedDemoTest, SimpleCircuitSwitchesOpenAndClosed)
{
    Open(4);
    // The page opens with button 1 down, so the first click has to be on button 2: a click on the
    // button already down would show nothing new.
    EXPECT_TRUE(Demo()->GetButton(1)->IsDown());
    ClickOn(Demo()->GetButton(2));
    const int16_t open = Demo()->GetPicture(1)->GetResourceId();
    EXPECT_NE(open, Book()->GetPageRecord().basePicture);
    EXPECT_TRUE(Demo()->GetButton(2)->IsDown());
    EXPECT_FALSE(Demo()->GetButton(1)->IsDown());
    Step(2);
    SaveScreen("factbook-demo-switch.png");
    ClickOn(Demo()->GetButton(1));
    EXPECT_NE(Demo()->GetPicture(1)->GetResourceId(), open);
}

TEST_F(ShippedDemoTest, ClosingTheSwitchRunsTheElectronsRoundAndEnds)
{
    Open(3);
    int moving = 0;
    bool saved = false;
    script.step = [&] {
        if (!Demo() || !Demo()->GetPicture(2)->IsMoving())
            return;
        EXPECT_FALSE(Demo()->GetButton(1)->IsDown());
        // Saves one screen, two seconds into the run. The flag also proves, further down, that
        // picture 2 moved for at least 120 ticks.
        if (++moving == 120 && !saved) {
            saved = true;
            SaveScreen("factbook-demo-electrons.png");
        }
    };
    const uint32_t start = TimeInTicks();
    ClickOn(Demo()->GetButton(1));
    script.step = nullptr;
    EXPECT_TRUE(saved);
    EXPECT_LE(TimeInTicks() - start, 8u * 60) << "a demonstration ends by itself within 8 s";
    for (int i = 1; i <= 5; ++i) {
        EXPECT_FALSE(Demo()->GetPicture(i)->IsMoving()) << i;
        EXPECT_EQ(Demo()->GetPicture(i)->GetResourceId(), FBDemoFrame::kNoPicture) << i;
    }
    EXPECT_EQ(Demo()->GetPicture(0)->GetResourceId(), 5303);
    // Each electron ran its loops of moves round to the cell's + end.
    for (int i = 2; i <= 5; ++i) {
        // The position can still be read after the picture itself is emptied. Pictures 2 to 5 must
        // all stop at 538, 262, so one that was cut off on its way round would show up here.
        EXPECT_EQ(GetAnimX(Demo()->GetPicture(i)->GetAnim()), 345 + 193) << i;
        EXPECT_EQ(GetAnimY(Demo()->GetPicture(i)->GetAnim()), 21 + 241) << i;
    }
}

// A demonstration's small pictures (a clip, a hammer, a fan, an electron)
// belong to its own scene, drawn at the demonstration origin over the
// page's picture: while one of them shows, a scene shows too, so that none
// is ever left over the page's own picture, and when the step ends none is
// left at all.
TEST_F(ShippedDemoTest, EveryScriptStepLeavesNothingOverThePagePicture)
{
    StartBook();
    EnterSection(kSectionElectricity);
    for (int16_t page = 1; page <= FBModule::LastPage(kSectionElectricity); ++page) {
        ASSERT_TRUE(Book()->FollowPage(page));
        const fbrec::SFBPageRecord r = Book()->GetPageRecord();
        // Only these three kinds play scripts. The others change a picture at once or do nothing,
        // so they have no ticks to watch.
        if (r.demoKind != kDemoMomentary && r.demoKind != kDemoScripts && r.demoKind != kDemoIntro)
            continue;
        for (int n = 1; n <= FBDemoFrame::kButtons; ++n) {
            if (r.buttons[n - 1].resource <= 0)
                continue;
            SCOPED_TRACE("page " + std::to_string(page) + " button " + std::to_string(n));
            Step(5);
            int strays = 0;
            int16_t stray = 0;
            int tick = 0;
            script.step = [&] {
                if (!Demo())
                    return;
                ++tick;
                bool scene = false;
                int16_t small = 0;
                for (int i = 1; i < FBDemoFrame::kPictures; ++i) {
                    CCorAnim* a = Demo()->GetPicture(i)->GetAnim();
                    const int16_t sprite = GetAnimSprite(a);
                    // Ids are compared by their last three digits, since the engine may name a
                    // picture by its id within its module, such as 531 for 5531.
                    if (sprite % 1000 == FBDemoFrame::kNoPicture)
                        continue;
                    // A picture at exactly the demonstration's origin counts as a scene, and one
                    // anywhere else as a small picture that needs a scene under it in the same
                    // tick.
                    if (GetAnimX(a) == FBDemoFrame::kOrigin.x && GetAnimY(a) == FBDemoFrame::kOrigin.y)
                        scene = true;
                    else
                        small = sprite;
                }
                if (small != 0 && !scene) {
                    // Counts each bad tick but keeps the id and the screen of the first only, so a
                    // long fault does not write the file again and again.
                    if (strays++ == 0) {
                        stray = small;
                        SaveScreen("factbook-demo-stray-" + std::to_string(page) + ".png");
                    }
                }
            };
            ClickOn(Demo()->GetButton(n));
            // The hook stays on for two more ticks, to catch a small picture left behind once the
            // step has ended.
            Step(2);
            // The hook refers to variables of this pass of the loop, so it must be taken off
            // before they go out of scope.
            script.step = nullptr;
            EXPECT_EQ(strays, 0) << "picture " << stray << " over the page's own picture for " << strays
                                 << " of " << tick << " ticks";
        }
    }
}

// A sentence that asks the child to click holds the link that answers,
// and does not send the child to the page's picture, which takes no click.
TEST_F(ShippedDemoTest, EveryInvitationToClickHoldsWhatAnswers)
{
    StartBook();
    EnterSection(kSectionElectricity);
    int invitations = 0;
    for (int16_t page = 2; page <= FBModule::LastPage(kSectionElectricity); ++page) {
        ASSERT_TRUE(Book()->FollowPage(page));
        const int16_t id = Book()->GetPageRecord().textId;
        EObjectCORE* module = GetCurrentModule();
        void* bytes = module->GetResources().Load(fbrec::kPageTextTag, id);
        ASSERT_NE(bytes, nullptr) << page;
        const fbtext::SPageText text =
            fbtext::ParsePageText(static_cast<const uint8_t*>(bytes), GetResourceSize(fbrec::kPageTextTag, id));
        // The bytes are parsed before they are given back; from here on only the parsed text is
        // read.
        module->GetResources().Release(bytes);
        size_t start = 0;
        while (start < text.body.size()) {
            // A sentence runs up to and including its end mark, and the next starts right after
            // it. In "Click it. Look." the mark is at 8, so the first sentence is 0 to 9 with 9
            // left out. Text without a final mark ends at the end of the body.
            size_t end = text.body.find_first_of(".!?\n", start);
            end = end == std::string::npos ? text.body.size() : end + 1;
            const std::string sentence = text.body.substr(start, end - start);
            // Leaves out the first letter so that both "Click" and "click" are found.
            if (sentence.find("lick") != std::string::npos) {
                ++invitations;
                SCOPED_TRACE("page " + std::to_string(page) + ": " + sentence);
                const bool holdsLink = std::any_of(text.links.begin(), text.links.end(), [&](const auto& l) {
                    // The start is included and the end is not, so a link on the border between
                    // two sentences counts for one of them only.
                    return size_t(l.position) >= start && size_t(l.position) < end;
                });
                EXPECT_TRUE(holdsLink);
                EXPECT_EQ(sentence.find("the picture"), std::string::npos);
            }
            start = end;
        }
    }
    // If no sentence were found, the checks above would never have run.
    EXPECT_GT(invitations, 0);
}

// Every page's buttons, pressed in order: a picture button shows its
// picture, a script button plays pictures that end by themselves within
// 8 s. `shows` lists what a step must put on screen, `hides` what it must
// not, and `stays` the picture left in place 1 (or 0 for nothing).
TEST_F(ShippedDemoTest, EveryButtonShowsOrPlaysItsStep)
{
    constexpr int16_t kFan[] = {5543, 5544, 5545, 5546};
    constexpr int16_t kCap[] = {5562, 5563, 5564, 5565, 5566, 5567};
    // The rows are a sequence, not separate cases: rows that follow each other on one page start
    // from the state the last one left. On page 12 the toggles go through 2, 3, 1, 0, and on page
    // 15 the same button gives two different results. Moving or adding a row can change what the
    // next must expect.
    const struct Press {
        int16_t page;
        int button;
        const char* label;
        std::vector<int16_t> shows;
        std::vector<int16_t> hides;
        int16_t stays;
        // The picture in which `stays` is looked for: 2 for the blown fuse, otherwise 1. It is not
        // read when `stays` is 0.
        int16_t staysAt;
    } presses[] = {
        {6, 1, "1 cell", {5502, 5531}, {}, 0, 1},
        {6, 2, "2 cells", {5503, 5531}, {}, 0, 1},
        {6, 3, "3 cells", {5504, 5531}, {}, 0, 1},
        {9, 1, "Copper", {}, {}, 5505, 1},
        {9, 2, "Pencil lead", {}, {}, 5506, 1},
        {9, 3, "Plastic", {}, {}, 5507, 1},
        {9, 4, "Wood", {}, {}, 5508, 1},
        {12, 1, "Switch A", {}, {}, 5524 + 2, 1},
        {12, 2, "Switch B", {}, {}, 5524 + 3, 1},
        {12, 1, "Switch A", {}, {}, 5524 + 1, 1},
        {12, 2, "Switch B", {}, {}, 5524 + 0, 1},
        // The fuse warms and blows, and stays blown ...
        {15, 2, "Too much current", {5532, 5534, 5535}, {5533}, 5535, 2},
        // ... until a small current brings a new one, with no warming first.
        {15, 1, "Small current", {5533}, {5532, 5534}, 5315, 1},
        {15, 1, "Small current", {5532, 5533}, {5534}, 0, 1},
        {16, 1, "Switch on", {5536, 5537, 5538}, {}, 0, 1},
        {17, 1, "Slow", {5540, kFan[0], kFan[1], kFan[2], kFan[3]}, {5541, 5542}, 0, 1},
        {17, 2, "Fast", {5541, kFan[0], kFan[1], kFan[2], kFan[3]}, {5540, 5542}, 0, 1},
        {17, 3, "Reverse", {5542, kFan[0], kFan[1], kFan[2], kFan[3]}, {5540, 5541}, 0, 1},
        {18, 1, "Press the bell push", {5550, 5551, 5552}, {}, 0, 1},
        {19, 1, "Right way round", {}, {}, 5555, 1},
        {19, 2, "Wrong way round", {}, {}, 5556, 1},
        {20, 1, "Charge", {5560, kCap[0], kCap[1], kCap[2], kCap[3], kCap[4], kCap[5]}, {5561}, 0, 1},
        {20, 2, "Discharge", {5561, kCap[0], kCap[1], kCap[2], kCap[3], kCap[4], kCap[5]}, {5560}, 0, 1},
    };
    int16_t page = 0;
    // What picture 2 does on page 6 (an electron) and page 17 (the fan):
    // how far it runs, how often it changes, and the picture after its first.
    std::map<std::string, int> travel, turns;
    std::map<std::string, int16_t> second;
    for (const Press& p : presses) {
        SCOPED_TRACE(std::to_string(p.page) + " " + p.label);
        if (page == 0) {
            StartBook();
            EnterSection(kSectionElectricity);
        }
        // The page is followed only when it changes. Following it again would set the panel up
        // afresh and lose the state that the next row relies on.
        if (p.page != page) {
            page = p.page;
            ASSERT_TRUE(Book()->FollowPage(page));
            ASSERT_NE(Demo(), nullptr);
            Step(5);
        }
        const int16_t kind = Book()->GetPageRecord().demoKind;
        EXPECT_STREQ(Demo()->GetLabel(p.button)->GetText().GetChars(), p.label);
        // The engine names a picture by its id within its module.
        std::set<int16_t> seen;
        int moving = 0;
        CPoint16 last{-1, -1};
        int16_t lastSprite = -1;
        const std::string key = p.label;
        script.step = [&] {
            if (!Demo())
                return;
            bool any = false;
            for (int i = 1; i < FBDemoFrame::kPictures; ++i) {
                EAnimation* a = Demo()->GetPicture(i);
                // Only moving pictures are noted. Picture and toggle buttons play no script, so
                // their rows leave `shows` and `hides` empty and are checked by `stays`.
                if (!a->IsMoving())
                    continue;
                any = true;
                seen.insert(GetAnimSprite(a->GetAnim()));
            }
            EAnimation* two = Demo()->GetPicture(2);
            if (two->IsMoving()) {
                const CPoint16 at{GetAnimX(two->GetAnim()), GetAnimY(two->GetAnim())};
                // Adds up the steps across and down: from 100, 50 to 104, 47 is 7. A step of 20 or
                // more is taken as a jump, as when a loop starts over, and is left out; so is the
                // first position, which has nothing before it.
                const int d = std::abs(at.x - last.x) + std::abs(at.y - last.y);
                if (last.x >= 0 && d < 20)
                    travel[key] += d;
                last = at;
                const int16_t sprite = GetAnimSprite(two->GetAnim());
                if (lastSprite >= 0 && sprite != lastSprite) {
                    // The first change of picture tells which way the fan turns, so the picture it
                    // changes to is kept; later changes are only counted.
                    if (++turns[key] == 1)
                        second[key] = sprite;
                }
                lastSprite = sprite;
            }
            if (any && ++moving == 100)
                SaveScreen("factbook-demo-" + std::to_string(p.page) + ".png");
        };
        const uint32_t start = TimeInTicks();
        ClickOn(Demo()->GetButton(p.button));
        script.step = nullptr;
        EXPECT_LE(TimeInTicks() - start, 8u * 60) << "a demonstration ends by itself within 8 s";
        // A toggle's picture goes on screen at the next ticks.
        Step(2);
        for (const int16_t id : p.shows)
            EXPECT_EQ(seen.count(id % 1000), 1u) << id;
        for (const int16_t id : p.hides)
            EXPECT_EQ(seen.count(id % 1000), 0u) << id;
        for (int i = 1; i < FBDemoFrame::kPictures; ++i)
            EXPECT_FALSE(Demo()->GetPicture(i)->IsMoving()) << i;
        if (p.stays != 0) {
            EXPECT_EQ(GetAnimSprite(Demo()->GetPicture(p.staysAt)->GetAnim()), p.stays % 1000);
        } else {
            for (int i = 1; i < FBDemoFrame::kPictures; ++i)
                EXPECT_EQ(GetAnimSprite(Demo()->GetPicture(i)->GetAnim()), FBDemoFrame::kNoPicture) << i;
        }
        // A momentary button springs up; picture and script buttons stay down.
        if (kind == kDemoMomentary) {
            EXPECT_FALSE(Demo()->GetButton(p.button)->IsDown());
        } else if (kind != kDemoToggles) {
            EXPECT_TRUE(Demo()->GetButton(p.button)->IsDown());
        }
        if (p.stays != 0)
            SaveScreen("factbook-demo-" + std::to_string(p.page) + "-" + std::to_string(p.button) + ".png");
    }
    // More cells, faster electrons; the fast fan turns more often than the
    // slow one, and the reversed one goes round the other way.
    EXPECT_LT(travel["1 cell"], travel["2 cells"]);
    EXPECT_LT(travel["2 cells"], travel["3 cells"]);
    // More than twice as many turns are asked for, so a difference of a few ticks cannot pass as a
    // faster fan.
    EXPECT_GT(turns["Fast"], 2 * turns["Slow"]);
    EXPECT_EQ(second["Slow"], kFan[1] % 1000);
    EXPECT_EQ(second["Fast"], kFan[1] % 1000);
    // Slow and fast go on to 5544, while reverse goes on to 5545. A fan that never changed its
    // picture would leave 0 here and fail.
    EXPECT_EQ(second["Reverse"], kFan[2] % 1000);
}

} // namespace
