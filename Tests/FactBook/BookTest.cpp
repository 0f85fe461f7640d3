// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book as the engine's top module: its sections and their
// controls, turning pages and going back, the keys, holding a page button,
// the fade between sections, leaving the book, and the title screen.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BookFixture.h"
#include "Engine/Media/SoundInterface.h"
#include "Visual/EFilmStrip.h"
#include "Visual/OvMouseOverHelp.h"

namespace booktest {
namespace {

class FactBookModule : public BookFixture {};

int16_t Resource(EVisualItem* item) { return static_cast<EAnimation*>(item)->GetResourceId(); }

// What a section shows of its controls.
struct SSectionCase {
    int16_t section;
    // visible and enabled, for title, light, electricity, sound buttons
    const char* sectionButtons;
    CPoint16 exitAt;
    int16_t firstPicture; // Back's picture: the section's own
};

TEST_F(FactBookModule, EachSectionShowsItsOwnControls)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    // The book as a top module opens at its title screen.
    EXPECT_EQ(FBCurrentSection, kSectionTitle);
    EXPECT_EQ(FBCurrentPage, 1);
    EXPECT_EQ(Frame(), nullptr);
    const SSectionCase cases[] = {
        // "E" shown and enabled, "d" shown and disabled, "-" hidden.
        {kSectionElectricity, "----", CPoint16(8, 428), 5710},
        {kSectionSound, "EEEd", CPoint16(8, 428), 5410},
        {kSectionLight, "EdEE", CPoint16(8, 428), 5110},
        {kSectionTitle, "dEEE", CPoint16(14, 435), -1},
    };
    for (const SSectionCase& c : cases) {
        SCOPED_TRACE(c.section);
        Book()->GoToSection(c.section, 1, 1);
        if (c.section != kSectionTitle)
            Book()->GoToPage(1);
        FBSectionButton* buttons[] = {Book()->GetTitleButton(), Book()->GetLightButton(),
                                      Book()->GetElectricityButton(), Book()->GetSoundButton()};
        std::string shown;
        for (FBSectionButton* b : buttons)
            shown += !b->IsVisible() ? '-' : b->IsDisabled() ? 'd' : 'E';
        EXPECT_EQ(shown, c.sectionButtons);
        EXPECT_EQ(Book()->GetExitButton()->GetLocation(), c.exitAt);
        const bool text = c.section != kSectionTitle;
        EXPECT_EQ(Book()->GetBackButton()->IsVisible(), text);
        EXPECT_EQ(Book()->GetNextButton()->IsVisible(), text);
        EXPECT_EQ(Frame() != nullptr, text);
        if (text) {
            // The section's own pictures replaced the descriptors' before
            // anything was drawn: never the shared pointer or card.
            EXPECT_EQ(Resource(Book()->GetBackButton()), c.firstPicture);
            EXPECT_EQ(Resource(Book()->GetExitButton()), c.firstPicture + 11);
            EXPECT_EQ(Resource(Frame()->GetContentsButton()), c.firstPicture + 10);
        }
    }
}

TEST_F(FactBookModule, TheShippedPicturesOfTheBackAndContentsButtonsAreTheElectricitySections)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    // Drawn once: no visible control of the book shows the common pictures
    // that the descriptors' own ids name in this module's file.
    EVisualItem* items[] = {Book()->GetBackButton(), Book()->GetPreviousButton(), Book()->GetNextButton(),
                            Book()->GetPrintButton(), Book()->GetExitButton(), Frame()->GetContentsButton()};
    for (EVisualItem* item : items) {
        EXPECT_NE(Resource(item), 5110);
        EXPECT_NE(Resource(item), 5120);
    }
    EXPECT_EQ(Title(), "Contents");
    EXPECT_TRUE(Frame()->IsContentsPage());
    EXPECT_FALSE(Frame()->GetLowerRule()->IsVisible());
    Book()->FollowPage(4);
    EXPECT_EQ(Title(), "A Simple Circuit");
    EXPECT_TRUE(Frame()->GetLowerRule()->IsVisible());
    ShowWorkPage(0);
    SaveScreen("factbook-module-page-4.png");
}

struct SPageCase {
    int16_t section;
    int16_t page;
    int allowPrinting;
    bool next, previous, print, contents;
};

TEST_F(FactBookModule, PageButtonsFollowThePageAndThePreferences)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    const SPageCase cases[] = {
        {kSectionElectricity, 1, 1, true, false, false, false},
        {kSectionElectricity, 2, 1, true, true, true, true},
        {kSectionElectricity, 23, 1, false, true, true, true},
        {kSectionElectricity, 2, 0, true, true, false, true},
        {kSectionSound, 15, 1, false, true, true, true},
        {kSectionSound, 1, 0, true, false, false, false},
        {kSectionLight, 21, 1, false, true, true, true},
        {kSectionLight, 20, 1, true, true, true, true},
    };
    for (const SPageCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.page) + " printing " +
                     std::to_string(c.allowPrinting));
        SUserPrefsRecord record = app.GetUserPrefs().Record();
        record.allowPrinting = c.allowPrinting;
        app.GetUserPrefs().CopyFrom(record);
        if (FBCurrentSection != c.section)
            Book()->GoToSection(c.section, 1, 1);
        FBCurrentPage = c.page;
        Book()->GoToPage(c.page);
        EXPECT_EQ(!Book()->GetNextButton()->IsDisabled(), c.next);
        EXPECT_EQ(!Book()->GetPreviousButton()->IsDisabled(), c.previous);
        EXPECT_EQ(!Book()->GetPrintButton()->IsDisabled(), c.print);
        EXPECT_EQ(!Frame()->GetContentsButton()->IsDisabled(), c.contents);
    }
}

struct SKeyCase {
    int16_t startPage; // reached from page 1, so Back has one place unless 1
    int key;
    int16_t page;
    int16_t history;
};

class FactBookKeys : public BookFixture, public ::testing::WithParamInterface<SKeyCase> {};

TEST_P(FactBookKeys, KeysPressOnlyEnabledPageButtons)
{
    const SKeyCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBook());
    // On the title screen no key turns anything.
    EXPECT_EQ(Key(c.key), 1);
    EXPECT_EQ(FBCurrentSection, kSectionTitle);
    EnterSection(kSectionElectricity);
    if (c.startPage != 1)
        Book()->FollowPage(c.startPage);
    Book()->UpdateBackButton();
    EXPECT_EQ(Key(c.key), 1);
    EXPECT_EQ(FBCurrentPage, c.page);
    EXPECT_EQ(Book()->GetHistoryCount(), c.history);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FactBookKeys,
    ::testing::Values(SKeyCase{1, platform::kVkRight, 2, 1}, SKeyCase{1, platform::kVkLeft, 1, 0},
                      SKeyCase{1, platform::kVkBack, 1, 0}, SKeyCase{23, platform::kVkRight, 23, 1},
                      SKeyCase{23, platform::kVkLeft, 22, 2}, SKeyCase{23, platform::kVkBack, 1, 0},
                      SKeyCase{9, 'A', 9, 1}));

TEST_F(FactBookModule, TheHistoryKeepsTheLastEightyPlaces)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    std::vector<int16_t> left;
    for (int i = 0; i < 81; ++i) {
        left.push_back(FBCurrentPage);
        ASSERT_TRUE(Book()->FollowPage(static_cast<int16_t>(2 + i % 22)));
    }
    ASSERT_EQ(Book()->GetHistoryCount(), FBModule::kHistorySize);
    EXPECT_EQ(Book()->GetHistoryPage(0), left[1]);
    EXPECT_EQ(Book()->GetHistoryPage(79), left[80]);
    for (int i = 0; i < 80; ++i)
        Book()->GoBack();
    // The very first page left (the contents) is out of reach.
    EXPECT_EQ(FBCurrentPage, left[1]);
    EXPECT_EQ(Book()->GetHistoryCount(), 0);
    Book()->GoBack();
    EXPECT_EQ(FBCurrentPage, left[1]);
}

TEST_F(FactBookModule, BackUndoesALinkToTheSamePageAndCrossesSections)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    Book()->FollowPage(3);
    // A link to the page itself remembers it once more.
    Book()->FollowPage(3);
    ASSERT_EQ(Book()->GetHistoryCount(), 2);
    ClickOn(Book()->GetBackButton());
    EXPECT_EQ(Book()->GetHistoryCount(), 1);
    EXPECT_EQ(FBCurrentPage, 3);
    EXPECT_EQ(Title(), "Electric Current");

    // Over to the sound section (through the title screen, whose buttons
    // the electricity section hides) and back.
    Book()->FollowPage(4);
    Book()->GoToSection(kSectionSound, 1, 1);
    FBCurrentPage = 1;
    Book()->GoToPage(1);
    FBCurrentPage = 1;
    Book()->FollowPage(7);
    EXPECT_EQ(Title(), FixtureTitle(kSectionSound, 7));
    // The section button remembers the page left, then opens page 1.
    ClickOn(Book()->GetLightButton());
    EXPECT_EQ(FBCurrentSection, kSectionLight);
    EXPECT_EQ(FBCurrentPage, 1);
    ClickOn(Book()->GetBackButton());
    EXPECT_EQ(FBCurrentSection, kSectionSound);
    EXPECT_EQ(FBCurrentPage, 7);
    EXPECT_EQ(Title(), FixtureTitle(kSectionSound, 7));
    ClickOn(Book()->GetBackButton());
    EXPECT_EQ(FBCurrentPage, 1);
}

TEST_F(FactBookModule, APageOutsideTheSectionIsNotFollowed)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    Book()->FollowPage(23);
    const int16_t history = Book()->GetHistoryCount();
    audio->ClearLog();
    EXPECT_FALSE(Book()->FollowPage(24));
    EXPECT_FALSE(Book()->FollowPage(0));
    // Next pressed on the last page (as a stray key could): no sound, no
    // history, no page.
    Book()->GetNextButton()->Press(0);
    Step(3);
    EXPECT_EQ(FBCurrentPage, 23);
    EXPECT_EQ(Book()->GetHistoryCount(), history);
    EXPECT_TRUE(audio->Log().empty());
    EXPECT_FALSE(Book()->GetNextButton()->IsDown());
}

// A page whose record is missing or cut short would be blank: the book says
// it cannot be shown and stays on the page it was on, its history as it was.
TEST_F(FactBookModule, AMissingOrShortRecordIsNotShown)
{
    std::vector<std::string> shown;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&shown](const platform::MessageRequest& r) {
        shown.push_back(r.text);
        return platform::MessageAnswer::Ok;
    });
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionLight);
    constexpr int16_t before = kLightPageMissing - 1;
    ASSERT_TRUE(Book()->FollowPage(before));
    const int16_t history = Book()->GetHistoryCount();
    for (const int16_t page : {int16_t{kLightPageMissing}, int16_t{kLightPageShort}}) {
        SCOPED_TRACE(page);
        shown.clear();
        EXPECT_FALSE(Book()->FollowPage(page));
        EXPECT_EQ(shown, std::vector<std::string>{FBModule::kPageCannotBeShownText});
        EXPECT_EQ(FBCurrentPage, before);
        EXPECT_EQ(Title(), FixtureTitle(kSectionLight, before));
        EXPECT_EQ(Book()->GetHistoryCount(), history);
    }
    // Next on the page before them says so too, and stays.
    shown.clear();
    ClickOn(Book()->GetNextButton());
    Step(12);
    EXPECT_EQ(shown, std::vector<std::string>{FBModule::kPageCannotBeShownText});
    EXPECT_EQ(FBCurrentPage, before);
    shown.clear();
    ASSERT_TRUE(Book()->FollowPage(kLightPageShort + 1));
    EXPECT_EQ(Title(), FixtureTitle(kSectionLight, kLightPageShort + 1));
    EXPECT_TRUE(shown.empty());
    platform::SetMessageBoxHandler(old);
}

TEST_F(FactBookModule, HoldingNextTurnsAPageEveryTenTicksUpToTheLast)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    std::vector<std::pair<uint32_t, int16_t>> turns;
    int16_t seen = FBCurrentPage;
    script.step = [&] {
        if (FBCurrentPage != seen) {
            seen = FBCurrentPage;
            turns.push_back({TickCount(), seen});
        }
    };
    const CRect16 r = Book()->GetNextButton()->GetFrameRect();
    const int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    platform::SetMousePosition(x, y);
    platform::InjectLeftButton(x, y, true);
    platform::ClearEvents();
    const uint32_t pressed = TickCount();
    app.MouseDown(CPoint16(static_cast<int16_t>(x), static_cast<int16_t>(y)));
    // The last turn disables Next, which ends the hold at once; the script
    // sees it a tick later, as it saw every turn.
    Step();
    script.step = nullptr;
    platform::InjectLeftButton(x, y, false);
    platform::ClearEvents();
    EXPECT_EQ(FBCurrentPage, 23);
    EXPECT_TRUE(Book()->GetNextButton()->IsDisabled());
    ASSERT_EQ(turns.size(), 22u);
    EXPECT_LE(turns[0].first - pressed, 2u);
    for (size_t i = 1; i < turns.size(); ++i) {
        EXPECT_EQ(turns[i].second, static_cast<int16_t>(i + 2));
        EXPECT_EQ(turns[i].first - turns[0].first, 10u * i) << i;
    }
    // Every page left is remembered.
    EXPECT_EQ(Book()->GetHistoryCount(), 22);
}

TEST_F(FactBookModule, ASectionButtonFadesToBlackBeforeTheNewSectionShows)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    const size_t before = display.fades.size();
    EnterSection(kSectionElectricity);
    ASSERT_EQ(display.fades.size(), before + 1);
    EXPECT_GE(display.fades.back().ticks, 20u);
    EXPECT_LE(display.fades.back().ticks, 21u);
    EXPECT_TRUE(display.fades.back().black);
    EXPECT_EQ(FBCurrentPage, 1);
    EXPECT_EQ(Title(), "Contents");
    // From the title screen nothing is remembered.
    EXPECT_EQ(Book()->GetHistoryCount(), 0);
    EXPECT_TRUE(Book()->GetBackButton()->IsDisabled());
}

class FactBookExit : public BookFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(FactBookExit, TheExitSoundPlaysOutUnlessAClickCutsItShort)
{
    const bool click = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    audio->ClearLog();
    const uint32_t start = TickCount();
    if (click)
        script.step = [&] {
            if (TickCount() - start == 10)
                platform::InjectLeftButton(300, 200, true);
        };
    ClickOn(Book()->GetExitButton());
    script.step = nullptr;
    const uint32_t took = TickCount() - start;
    ASSERT_FALSE(audio->Log().empty());
    const platform::SteppedAudioDriver::Event& played = audio->Log().front();
    ASSERT_TRUE(played.started);
    const uint32_t duration = static_cast<uint32_t>(played.frames * 60 / played.rate);
    ASSERT_GT(duration, 30u);
    if (click) {
        EXPECT_LE(took, 12u);
    } else {
        EXPECT_GE(took + 2, duration);
        EXPECT_LE(took, duration + 3);
    }
    EXPECT_EQ(IsSoundPlaying(FBExitBtn::kChannel), 0);
    // The click was taken by the wait: it reaches nothing else.
    EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown, false));
    // The book closed after its event; the engine leaves the module at its
    // next tick.
    Step(2);
    EXPECT_EQ(GetFactBookDirector(), nullptr);
    EXPECT_EQ(app.GetCurrentModule(), 1);
}

INSTANTIATE_TEST_SUITE_P(ClickOrNot, FactBookExit, ::testing::Bool());

struct SLevelCase {
    int16_t metersOn, light, electricity, sound;
    int levels[3]; // top, middle, bottom row
};

class FactBookTitleLevels : public BookFixture, public ::testing::WithParamInterface<SLevelCase> {};

TEST_P(FactBookTitleLevels, TheTitleScreenShowsEachSectionsLevel)
{
    const SLevelCase& c = GetParam();
    gBeforeBook = [this, c] {
        app.block.metersOn = c.metersOn;
        app.block.meterC = c.light;
        app.block.meterA = c.electricity;
        app.block.meterB = c.sound;
    };
    ASSERT_NO_FATAL_FAILURE(StartBook());
    for (int row = 0; row < FBModule::kTitleRows; ++row) {
        for (int i = 0; i < FBModule::kTitleColumns; ++i) {
            const bool lit = i < c.levels[row];
            EXPECT_EQ(Book()->GetTitlePicture(row, i)->IsVisible(), lit) << row << "/" << i;
            EXPECT_EQ(Book()->GetTitleLight(row, i)->GetRow(), lit ? 1 : 0) << row << "/" << i;
            EXPECT_TRUE(Book()->GetTitleLight(row, i)->IsVisible());
        }
    }
    int16_t help = 0;
    EXPECT_TRUE(Book()->GetTitlePicture(1, 0)->GetHelpIndex(help));
    EXPECT_EQ(help, 23);
}

// A level flag of 0 shows every row full, whatever its value.
INSTANTIATE_TEST_SUITE_P(Levels, FactBookTitleLevels,
                         ::testing::Values(SLevelCase{1, 0, 100, 40, {0, 8, 4}}, SLevelCase{1, 77, 1, 2, {8, 0, 1}},
                                           SLevelCase{0, 0, 0, 0, {8, 8, 8}}));

TEST_F(FactBookModule, TheTitleScreenIsBuiltOnceAndItsLitLightsStayLit)
{
    gBeforeBook = [this] {
        app.block.metersOn = 1;
        app.block.meterA = 100;
    };
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EAnimation* first = Book()->GetTitlePicture(1, 0);
    EnterSection(kSectionSound);
    for (int i = 0; i < FBModule::kTitleColumns; ++i)
        EXPECT_FALSE(Book()->GetTitlePicture(1, i)->IsVisible());
    app.block.meterA = 40; // level 4
    EnterSection(kSectionTitle);
    EXPECT_EQ(Book()->GetTitlePicture(1, 0), first);
    for (int i = 0; i < FBModule::kTitleColumns; ++i) {
        EXPECT_EQ(Book()->GetTitlePicture(1, i)->IsVisible(), i < 4) << i;
        EXPECT_EQ(Book()->GetTitleLight(1, i)->GetRow(), 1) << i;
    }
}

class FactBookHelp : public BookFixture, public ::testing::WithParamInterface<int16_t> {};

TEST_P(FactBookHelp, HelpBubblesNameTheButtonsWhenThePreferenceAllows)
{
    const int16_t allowed = GetParam();
    gBeforeBook = [this, allowed] { app.block.mouseOverHelp = allowed; };
    ASSERT_NO_FATAL_FAILURE(StartBook());
    auto* help = static_cast<FBook*>(GetCurrentModule())->GetHelpHandler();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->IsEnabled(), allowed != 0);
    EnterSection(kSectionElectricity);
    Book()->FollowPage(2);
    const CRect16 r = Book()->GetNextButton()->GetFrameRect();
    platform::SetMousePosition((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Step(OvMouseOverHelp::kDefaultDelay + 30);
    const bool shown = help->GetBubbleText() && help->GetBubbleText()->IsVisible();
    EXPECT_EQ(shown, allowed != 0);
    if (shown) {
        EXPECT_STREQ(help->GetBubbleText()->GetText().GetChars(), "Turn to the next page.");
    }
    platform::SetMousePosition(-100, -100);
}

INSTANTIATE_TEST_SUITE_P(OnOrOff, FactBookHelp, ::testing::Values(int16_t{1}, int16_t{0}));

} // namespace
} // namespace booktest
