// SPDX-License-Identifier: GPL-3.0-or-later
// The quick reference over the running lab: its tab, the panel sliding in
// and out, its pages and arrows, what a click does where, and the lab
// coming back as it was.
#include <gtest/gtest.h>

#include <vector>

#include "LabEngine.h"
#include "Support/ModuleFiles.h"
#include "Platform/EventLoop.h"
#include "Ruvuzivi/FactBook/FQuick.h"
#include "Ruvuzivi/Workbench/QuickReferenceButton.h"
#include "Visual/EAnimation.h"

namespace {

using wbtest::LabEngine;

// Takes every key and click the lab's stack hands it, and counts them.
class CountingDirector : public EDirector {
public:
    CountingDirector() : EDirector(nullptr) {}
    // Returns the new count, so the answer is nonzero from the first key on. The lab's stack sees
    // the key as taken, while the open panel's own answer to a key is expected to be 0.
    int16_t Key(int16_t, int16_t) override { return int16_t(++keys); }
    int16_t MouseClick(CPoint16) override { return int16_t(++clicks); }
    void Activate() override { ++activations; }
    int keys = 0;
    int clicks = 0;
    // Lets a test make sure the director really became active before it reads anything into keys
    // or clicks staying 0.
    int activations = 0;
};

// Posts a press of the mouse at the given pump of the current module, as
// a child clicking while the panel moves.
class ClickAtPump : public EIdler {
public:
    explicit ClickAtPump(int pump) : EIdler(nullptr), mPump(pump) { Start(1, IdleTickCount()); }
    int16_t Tick() override
    {
        // Counts before comparing, so pumps are numbered from 1 and ClickAtPump(3) posts on the
        // third tick. The count passes mPump once, so one object posts one press.
        if (++mPumps == mPump) {
            platform::Event press;
            press.kind = platform::EventKind::LButtonDown;
            // This point lies right of and above the electricity panel, whose frame rests at (0,
            // 248), so the press hits none of its buttons.
            press.x = 600;
            press.y = 20;
            platform::PostEvent(press);
        }
        return 0;
    }

private:
    int mPump;
    int mPumps = 0;
};

// Drives the panel through the module on top, as the engine would, and reads the results from
// FQuickDlg's single instance. Tests that open the panel over the lab click through Click; those
// that only need the dialog create it themselves and delete it.
class QuickReference : public LabEngine {
protected:
    // A click of the engine at the point: pressed and let go there.
    void Click(CPoint16 at)
    {
        // The second argument scripts what the mouse does after the press: here a release at the
        // same point, so a button that tracks the mouse sees it let go over itself.
        PressAt(at, {{at.x, at.y, false}});
        GetModuleDescriptor()->click(at);
        // Leaves the button up, so that the next Click starts from a released mouse.
        platform::SetKeyDown(platform::kVkLButton, false);
    }
    // All 640 by 480 pixels row by row, for comparing whole screens. The test calls
    // ShowWorkPage(0) before each use, so both pictures are read from the same page.
    std::vector<uint8_t> Screen()
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels.push_back(Work(x, y));
        return pixels;
    }
    // Null once the panel is closed. Ask again after each click instead of keeping the pointer,
    // since a click may have closed the panel.
    FQuickDlg* Panel() const { return FQuickDlg::GetInstance(); }
    // The sound and light panels' pictures, plain opaque blocks of their
    // sizes, in module files 3 and 4 beside the lab's.
    void WriteOtherPanels()
    {
        struct Picture {
            int16_t id, width, height;
        };
        const std::vector<Picture> sound = {{3046, 310, 232}, {3048, 32, 70}, {3049, 34, 102}, {3050, 34, 102},
                                            {3042, 220, 150}, {3043, 220, 150}, {3044, 220, 150}, {3045, 220, 150}};
        const std::vector<Picture> light = {{4769, 310, 232}, {4771, 32, 70}, {4772, 34, 102}, {4773, 34, 102},
                                            {4774, 220, 150}, {4775, 220, 150}};
        // Must run before a sound or light panel is created, because their pictures come from
        // these two modules. The electricity panel needs neither.
        for (const auto& [module, pictures] : {std::pair{3, sound}, std::pair{4, light}}) {
            resfile::CResFileWriter writer;
            for (const Picture& p : pictures)
                writer.Add(restag::kSPR, uint16_t(p.id),
                           spriteres::EncodeSprite(p.width, p.height, testsupport::Filled(p.width, p.height, 7), false));
            testsupport::WriteModuleFile(tree / "local", module, writer);
        }
    }
};

// Taken from where the item stands now, so a click aimed here still hits after the panel has slid.
CPoint16 Center(EAnimation* item) { return item->GetCenter(); }

TEST_F(QuickReference, TheLabsTabSlidesThePanelInAtItsFirstPage)
{
    QuickReferenceButton* tab = lab->GetQuickReferenceButton();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetLocation(), CPoint16(0, 417));
    // The slide runs to its end inside this click: the checks below find the panel shown and at
    // rest without pumping further.
    Click(Center(tab));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_NE(GetCurrentModule(), lab);
    EXPECT_EQ(Panel()->GetVariant(), kQuickElectricity);
    EXPECT_EQ(Panel()->GetPage(), 0);
    EXPECT_EQ(Panel()->GetPagePicture(), 2886);
    EXPECT_EQ(Panel()->IsShown(), 1);
    EXPECT_EQ(Panel()->GetFrame()->GetPosition(), CPoint16(0, 248));
    EXPECT_EQ(Panel()->GetCloseButton()->GetLocation(), CPoint16(306, 417));
    // The page sits at (43, 18) inside the frame, so a frame at (0, 248) puts it at (43, 266).
    EXPECT_EQ(Panel()->GetPageItem()->GetPosition(), CPoint16(43, 266));
    // The tab must not stay drawn as pressed once its click has opened the panel.
    EXPECT_FALSE(tab->IsDown());
}

TEST_F(QuickReference, EachVariantSlidesFromItsEdgeToItsPlaceAndBack)
{
    struct Case {
        int16_t variant;
        CPoint16 start, shown, closeStart;
        int32_t direction;
        int16_t travel, wait, lastPage;
    };
    // Frames start just off the screen while the close tab shows at the edge. Light comes from the
    // right: its frame goes from 640 to 640 - 310 = 330, and its 32 wide tab starts at 640 - 32 =
    // 608. Last pages count from 0, so 10 means eleven pages.
    const Case cases[] = {
        {kQuickElectricity, {-306, 248}, {0, 248}, {0, 417}, 2, 306, 2, 10},
        {kQuickSound, {-310, 0}, {0, 0}, {0, 0}, 2, 310, 1, 5},
        {kQuickLight, {640, 258}, {330, 258}, {608, 258}, 3, 310, 0, 5},
    };
    WriteOtherPanels();
    for (const Case& c : cases) {
        FQuickDlg* panel = FQuickDlg::Create(nullptr, c.variant, 1);
        ASSERT_NE(panel, nullptr) << c.variant;
        EXPECT_EQ(panel->GetFrame()->GetPosition(), c.start) << c.variant;
        EXPECT_EQ(panel->GetCloseButton()->GetLocation(), c.closeStart) << c.variant;
        EXPECT_EQ(panel->GetDirection(), c.direction) << c.variant;
        // Steps times step size must give the whole distance, or the regular steps would leave the
        // panel short of its place or beyond it.
        EXPECT_EQ(panel->GetSteps() * panel->GetStepSize(), c.travel) << c.variant;
        EXPECT_EQ(panel->GetStepWait(), c.wait) << c.variant;
        EXPECT_EQ(panel->GetLastPage(), c.lastPage) << c.variant;
        // The close tab has to travel exactly as far as the frame. For light that is -310, which
        // takes the tab from 608 to 298.
        const CPoint16 moved(c.shown.x - c.start.x, c.shown.y - c.start.y);
        panel->Slide(1);
        EXPECT_EQ(panel->IsShown(), 1);
        EXPECT_EQ(panel->GetFrame()->GetPosition(), c.shown) << c.variant;
        EXPECT_EQ(panel->GetCloseButton()->GetLocation(),
                  CPoint16(c.closeStart.x + moved.x, c.closeStart.y + moved.y))
            << c.variant;
        panel->Slide(0);
        EXPECT_EQ(panel->IsShown(), 0);
        EXPECT_EQ(panel->GetFrame()->GetPosition(), c.start) << c.variant;
        EXPECT_EQ(panel->GetCloseButton()->GetLocation(), c.closeStart) << c.variant;
        // Made by Create and not opened over the lab, so the test deletes it before the next
        // variant is made.
        delete panel;
    }
}

TEST_F(QuickReference, AClickDuringTheSlidePutsEveryItemAtItsFinalPlace)
{
    for (const int16_t in : {1, 0}) {
        FQuickDlg* panel = FQuickDlg::Create(nullptr, kQuickElectricity, 1);
        ASSERT_NE(panel, nullptr);
        // Sliding out needs a panel that is already in. This first slide ends before the clicker
        // exists, so it runs undisturbed.
        if (!in)
            panel->Slide(1);
        // Made right before the slide under test, so that its third tick falls within that slide.
        ClickAtPump click(3);
        panel->Slide(in);
        // Every item is checked at a fixed offset from the frame's corner. The close tab at (306,
        // 169) ends at (306, 417) when in and at (0, 417) when out.
        const CPoint16 origin = in ? CPoint16(0, 248) : CPoint16(-306, 248);
        EXPECT_EQ(panel->GetFrame()->GetPosition(), origin) << in;
        EXPECT_EQ(panel->GetCloseButton()->GetLocation(), CPoint16(origin.x + 306, origin.y + 169)) << in;
        EXPECT_EQ(panel->GetPrevButton()->GetLocation(), CPoint16(origin.x + 29, origin.y + 172)) << in;
        EXPECT_EQ(panel->GetNextButton()->GetLocation(), CPoint16(origin.x + 259, origin.y + 172)) << in;
        EXPECT_EQ(panel->GetPageItem()->GetPosition(), CPoint16(origin.x + 43, origin.y + 18)) << in;
        EXPECT_EQ(panel->IsShown(), in);
        // The click ended the slide and went nowhere else.
        EXPECT_FALSE(platform::HasEventOfKind(platform::EventKind::LButtonDown, false)) << in;
        delete panel;
    }
}

TEST_F(QuickReference, ThePageAskedForIsKeptInsideTheBookAndTheArrowsGreyAtTheEnds)
{
    struct Case {
        int16_t asked, page, picture;
        bool previous, next;
    };
    // The page asked for counts from 1 and the page kept counts from 0, limited to 0 to 10: 7
    // gives 6, -4 gives 0 and 400 gives 10.
    const Case cases[] = {
        {-4, 0, 2886, false, true}, {0, 0, 2886, false, true},  {1, 0, 2886, false, true},
        {2, 1, 2887, true, true},   {7, 6, 2885, true, true},   {11, 10, 2889, true, false},
        {12, 10, 2889, true, false}, {400, 10, 2889, true, false},
    };
    for (const Case& c : cases) {
        FQuickDlg* panel = FQuickDlg::Create(nullptr, kQuickElectricity, c.asked);
        ASSERT_NE(panel, nullptr);
        // This panel never slides in, so the test brings the arrows up to date itself before
        // reading them.
        panel->UpdateButtons();
        EXPECT_EQ(panel->GetPage(), c.page) << c.asked;
        EXPECT_EQ(panel->GetPagePicture(), c.picture) << c.asked;
        EXPECT_EQ(panel->GetPageItem()->GetResourceId(), c.picture) << c.asked;
        EXPECT_EQ(panel->GetPrevButton()->IsEnabled(), c.previous) << c.asked;
        EXPECT_EQ(panel->GetNextButton()->IsEnabled(), c.next) << c.asked;
        delete panel;
    }
}

TEST_F(QuickReference, TheArrowsTurnThePagesInReadingOrder)
{
    ASSERT_NE(OpenQuickReference(1, &ReactivateLabModule), nullptr);
    // Picture numbers do not rise with the pages, so a page's picture cannot be worked out from
    // the first one's number.
    const int16_t order[] = {2886, 2887, 2892, 2890, 2893, 2895, 2885, 2888, 2891, 2894, 2889};
    // The panel opens at page 0, so ten clicks on the next arrow reach page 10, the last.
    for (int16_t page = 1; page <= 10; ++page) {
        Click(Center(Panel()->GetNextButton()));
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Panel()->GetPage(), page);
        EXPECT_EQ(Panel()->GetPageItem()->GetResourceId(), order[page]);
        EXPECT_FALSE(Panel()->GetNextButton()->IsDown());
    }
    EXPECT_FALSE(Panel()->GetNextButton()->IsEnabled());
    // The greyed arrow takes no click.
    Click(Center(Panel()->GetNextButton()));
    EXPECT_EQ(Panel()->GetPage(), 10);
    // Two steps back from page 10 give page 8, whose picture is order[8], 2891.
    Click(Center(Panel()->GetPrevButton()));
    Click(Center(Panel()->GetPrevButton()));
    EXPECT_EQ(Panel()->GetPage(), 8);
    EXPECT_EQ(Panel()->GetPageItem()->GetResourceId(), 2891);
    EXPECT_TRUE(Panel()->GetNextButton()->IsEnabled());
}

TEST_F(QuickReference, AClickOnTheFrameStaysAndOneOutsideClosesThePanel)
{
    ASSERT_NE(OpenQuickReference(1, &ReactivateLabModule), nullptr);
    // Used only to see that the same module stays on top after each click.
    FQuick* quick = static_cast<FQuick*>(GetCurrentModule());
    // On the frame beside the buttons, and on the page itself.
    for (const CPoint16 at : {CPoint16(10, 300), CPoint16(150, 330), CPoint16(290, 470)}) {
        Click(at);
        EXPECT_EQ(GetCurrentModule(), quick) << at.x << "," << at.y;
        ASSERT_NE(Panel(), nullptr);
        EXPECT_EQ(Panel()->IsShown(), 1);
    }
    // Above and to the right of the frame, hence outside the panel.
    Click(CPoint16(500, 100));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(GetCurrentModule(), lab);
}

TEST_F(QuickReference, TheCloseTabPutsThePanelAway)
{
    // Opened at a later page than the first, so closing is also tried away from page 0.
    ASSERT_NE(OpenQuickReference(3, &ReactivateLabModule), nullptr);
    Click(Center(Panel()->GetCloseButton()));
    EXPECT_EQ(Panel(), nullptr);
    EXPECT_EQ(GetCurrentModule(), lab);
}

TEST_F(QuickReference, TheLabGetsNothingMeanwhileAndComesBackAsItWas)
{
    auto* counting = new CountingDirector;
    lab->QueueDirector(counting);
    // Queueing alone does not put the director on the stack; the deferred action does, and the
    // activation count below confirms it.
    lab->RunDeferredAction();
    // Paint first, so that the picture kept for comparison already shows the lab in its settled
    // state.
    app.SafePaint();
    ShowWorkPage(0);
    const std::vector<uint8_t> before = Screen();
    ASSERT_EQ(counting->activations, 1);

    ASSERT_NE(OpenQuickReference(1, &ReactivateLabModule), nullptr);
    // The open panel answers 0 to the key, and the counter below shows that the lab's director did
    // not get it either.
    EXPECT_EQ(GetModuleDescriptor()->key('a'), 0);
    Click(Center(Panel()->GetNextButton()));
    Click(CPoint16(10, 300));
    EXPECT_EQ(counting->keys, 0);
    EXPECT_EQ(counting->clicks, 0);
    // The click outside closes the panel and reaches nothing underneath.
    Click(CPoint16(500, 100));
    EXPECT_EQ(counting->clicks, 0);
    ASSERT_EQ(GetCurrentModule(), lab);
    // The same object must be on top again, not merely some director of the lab.
    EXPECT_EQ(lab->GetTopDirector(), counting);
    EXPECT_TRUE(HasModuleCursorManager());
    ShowWorkPage(0);
    EXPECT_EQ(Screen(), before);
    // The lab takes input again.
    GetModuleDescriptor()->key('a');
    EXPECT_EQ(counting->keys, 1);
    // Takes the counting director off the lab's stack again before the fixture tears the lab down.
    lab->RequestPopUntil(nullptr, 1);
    lab->PopDirector(0);
}

TEST_F(QuickReference, AnUnknownVariantOpensNothing)
{
    // Both ways in must refuse: the dialog's own Create, and the opening call, which must also
    // leave the lab as the current module.
    for (const int16_t variant : {-1, 0, 1, 5, 99}) {
        EXPECT_EQ(FQuickDlg::Create(nullptr, variant, 1), nullptr) << variant;
        EXPECT_EQ(OpenQuickReferenceVariant(variant, 1, &ReactivateLabModule), nullptr) << variant;
        EXPECT_EQ(GetCurrentModule(), lab) << variant;
    }
}

} // namespace
