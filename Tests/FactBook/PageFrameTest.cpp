// SPDX-License-Identifier: GPL-3.0-or-later
// A page of the fact book being read: its body with the link pictures and
// "See Also:", clicks on links (pages and sounds), the page scroll bar and
// its keys, the contents list, and printing the page.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "BookFixture.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/Printing.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/FBScrollTOCList.h"
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"
#include "Support/RecordingPrinter.h"
#include "Visual/CTextBox.h"

namespace booktest {
namespace {

constexpr int16_t kSoundBase = 5400;

// n lines of text, each a short word, the last without its line break.
std::string Lines(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "\nline " : "line ") + std::to_string(i);
    return s;
}

class FactBookPage : public BookFixture {
protected:
    // The sound section's pages with these bodies (page -> body), in the
    // fixture's module file; then the book, at the sound section's page 2.
    void StartWithPages(const std::map<int, std::string>& bodies, int first = 2)
    {
        Rewrite([&](resfile::CResFileWriter& book) {
            for (const auto& [page, body] : bodies)
                book.Add(fbrec::kPageTextTag, uint16_t(kSoundBase + page),
                         fbrec::EncodePageText(FixtureTitle(kSectionSound, page), body));
        }, [&](ResTag tag, uint16_t id) {
            return tag == fbrec::kPageTextTag && id > kSoundBase && bodies.count(id - kSoundBase) != 0;
        });
        ASSERT_NO_FATAL_FAILURE(StartBook());
        EnterSection(kSectionSound);
        ASSERT_TRUE(Book()->FollowPage(int16_t(first)));
        Step();
    }
    // Module 5's file again, without what skip names and with what add adds.
    void Rewrite(const std::function<void(resfile::CResFileWriter&)>& add,
                 const std::function<bool(ResTag, uint16_t)>& skip)
    {
        resfile::CResFileWriter book = ReadModuleFile(local / "Zaravi5.res", skip);
        add(book);
        testsupport::WriteModuleFile(local, 5, book);
    }

    FBTextScrollbar* Bar() { return Frame()->GetScrollbar(); }
    const FBNotesFrame::SLink& Link(int i) { return Frame()->GetLink(i); }
    // A click a little inside a link picture's top-left corner.
    int16_t ClickAt(CPoint16 p)
    {
        const CPoint16 at(int16_t(p.x + 2), int16_t(p.y + 2));
        platform::SetMousePosition(at.x, at.y);
        const int16_t taken = app.MouseDown(at);
        Step();
        return taken;
    }
    CPoint16 BodyAt() { return Frame()->GetBody()->GetLocation(); }
    // A click in the middle of a line of the contents list.
    void ClickOnRow(int16_t row)
    {
        const CRect16 r = Frame()->GetContentsList()->GetRow(row)->GetFrameRect();
        ClickAt(CPoint16(int16_t((r.left + r.right) / 2 - 2), int16_t((r.top + r.bottom) / 2 - 2)));
    }
};

TEST_F(FactBookPage, BodyShowsTheTextWithItsPicturesAndSeeAlsoListsTheLinks)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({
        {2, "Volts push <#5206,6> and <!a note>amps <#5207,7> flow.<#5206,8> Ring<#5224,5601>"},
        {3, "No links here."},
    }));
    EXPECT_EQ(Frame()->GetBodyField(), "Volts push  and amps  flow. Ring");
    ASSERT_EQ(Frame()->GetLinkCount(), 4);
    const struct {
        int16_t picture, target;
        bool duplicate, sound;
    } links[] = {{5206, 6, false, false}, {5207, 7, false, false}, {5206, 8, true, false}, {5224, 5601, false, true}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Link(i).picture, links[i].picture);
        EXPECT_EQ(Link(i).target, links[i].target);
        EXPECT_EQ(Link(i).duplicate, links[i].duplicate);
        EXPECT_EQ(Link(i).sound, links[i].sound);
        EXPECT_TRUE(Link(i).enabled);
        EXPECT_EQ(Link(i).rect, CRect16(0, 0, 16, 11));
    }
    // Every picture in the body, each link once in "See Also:" (a line of
    // its own below the heading, its picture and its page's title), sounds
    // left out.
    EXPECT_EQ(fbtext::FindPictureCodes(Frame()->GetBody()->GetText().GetChars(),
                                       Frame()->GetBody()->GetText().GetLength())
                  .size(),
              4u);
    const CEmbedableString& seeAlso = Frame()->GetSeeAlso()->GetText();
    const std::string line(seeAlso.GetChars(), size_t(seeAlso.GetLength()));
    const std::vector<int32_t> entries = fbtext::FindPictureCodes(line.data(), int32_t(line.size()));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(line.substr(0, 10), "See Also:\n");
    EXPECT_EQ(line.substr(size_t(entries[0]) + 6, 9), " Sound 6\n");
    EXPECT_EQ(line.substr(size_t(entries[1]) + 6), " Sound 7");
    EXPECT_EQ(Frame()->GetSeeAlso()->GetTextBox().GetLineCount(), 3) << "the heading, then the entries";

    // A page without links shows "See Also:" alone.
    ASSERT_TRUE(Book()->FollowPage(3));
    EXPECT_EQ(Frame()->GetLinkCount(), 0);
    EXPECT_EQ(std::string(Frame()->GetSeeAlso()->GetText().GetChars()), "See Also:");
    EXPECT_TRUE(fbtext::FindPictureCodes(Frame()->GetSeeAlso()->GetText().GetChars(),
                                         Frame()->GetSeeAlso()->GetText().GetLength())
                    .empty());
}

TEST_F(FactBookPage, EachLinkPictureTurnsToItsOwnPage)
{
    // Picture 5212 twice, one right after the other, to pages 3 and 4.
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, "Two <#5212,3><#5212,4> and one <#5205,5> more."}}));
    ASSERT_EQ(Frame()->GetLinkCount(), 3);
    const CPoint16 first = Link(0).bodyPoint, second = Link(1).bodyPoint;
    const CPoint16 seeAlso = Link(0).seeAlsoPoint;
    EXPECT_EQ(second.y, first.y);
    EXPECT_NEAR(second.x, first.x + 16, 1) << "side by side";
    EXPECT_EQ(Link(2).seeAlsoPoint.y, seeAlso.y + 14) << "the next line";
    EXPECT_EQ(Link(2).seeAlsoPoint.x, seeAlso.x);
    struct {
        const char* name;
        CPoint16 at;
        int16_t page;
    } cases[] = {
        {"the first picture", first, 3},
        {"the second picture", second, 4},
        {"the third", Link(2).bodyPoint, 5},
        {"the first picture's See Also entry", seeAlso, 3},
        {"the third's See Also entry", Link(2).seeAlsoPoint, 5},
        {"the first's title in See Also", CPoint16(int16_t(seeAlso.x + 40), seeAlso.y), 3},
        {"text beside the pictures", CPoint16(int16_t(first.x + 40), first.y), 2},
        {"See Also's own word", CPoint16(64, 358), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Book()->FollowPage(2));
        EXPECT_EQ(ClickAt(c.at), 1) << "a click in the text is taken";
        EXPECT_EQ(FBCurrentPage, c.page);
    }
    // Back from a link returns to the page the link was on.
    ASSERT_TRUE(Book()->FollowPage(2));
    ClickAt(first);
    ASSERT_EQ(FBCurrentPage, 3);
    Key(8);
    EXPECT_EQ(FBCurrentPage, 2);
    // Outside the text and "See Also:" the frame takes nothing.
    EXPECT_EQ(Frame()->OnClick(CPoint16(400, 200)), 0);
    EXPECT_EQ(Frame()->OnClick(CPoint16(50, 200)), 0);
}

TEST_F(FactBookPage, APictureCarriedToTheNextLineIsHitThere)
{
    // Words that fill the first line more and more, then the picture: the
    // first text where the picture no longer fits on the first line.
    std::map<int, std::string> bodies;
    for (int n = 1; n <= 13; ++n)
        bodies[n + 2] = std::string(size_t(n) * 3, 'w') + " abc abc abc abc <#5205,5> end";
    ASSERT_NO_FATAL_FAILURE(StartWithPages(bodies, 3));
    int carried = 0;
    for (int page = 3; page <= 15 && !carried; ++page) {
        ASSERT_TRUE(Book()->FollowPage(int16_t(page)));
        const CTextBox& box = Frame()->GetBody()->GetTextBox();
        ASSERT_GE(box.GetLineCount(), 1);
        if (box.GetLineCount() >= 2 && Link(0).bodyPosition >= box.GetLines()[1].start)
            carried = page;
    }
    ASSERT_NE(carried, 0) << "no text put the picture on the second line";
    EXPECT_EQ(Link(0).bodyPoint.y, 85 + 14);
    EXPECT_NEAR(Link(0).bodyPoint.x, 63, 1);
    EXPECT_TRUE(Link(0).enabled);
    EXPECT_EQ(ClickAt(Link(0).bodyPoint), 1);
    EXPECT_EQ(FBCurrentPage, 5);
}

TEST_F(FactBookPage, ASoundLinkPlaysAndKeepsThePage)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, "Hear a buzzer <#5224,5601> and a page <#5203,3>."}}));
    ASSERT_EQ(Frame()->GetLinkCount(), 2);
    ASSERT_TRUE(Link(0).sound);
    // While the sound plays, a click ends the wait.
    int ticks = 0;
    script.step = [&] {
        if (++ticks == 3)
            platform::InjectLeftButton(500, 400, true);
    };
    audio->ClearLog();
    EXPECT_EQ(ClickAt(Link(0).bodyPoint), 1);
    script.step = nullptr;
    EXPECT_EQ(FBCurrentPage, 2);
    EXPECT_EQ(Book()->GetHistoryCount(), 1) << "no page was followed";
    // The buzzer (a second long) started; the page-turn sound did not.
    std::vector<size_t> started;
    for (const platform::SteppedAudioDriver::Event& e : audio->Log())
        if (e.started)
            started.push_back(e.frames);
    EXPECT_EQ(started, std::vector<size_t>{22050});
    EXPECT_GE(ticks, 3);
}

// "See Also:" tells where each entry leads: the shipped pages list each
// entry on a line of its own, its picture and the title of its page, all
// of it on the page below the lower rule and above the page's edge; the
// text window ends at the rule, and a click on a title turns to its page.
TEST_F(FactBookPage, EachSeeAlsoEntryNamesThePageItLeadsTo)
{
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    // The page's paper ends here below the text (the backdrop's curve).
    constexpr int16_t kPaperBottom = 399;
    int entries = 0;
    for (int16_t page = 2; page <= FBModule::LastPage(kSectionElectricity); ++page) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(Book()->FollowPage(page));
        Step();
        std::vector<int> listed;
        for (int i = 0; i < Frame()->GetLinkCount(); ++i)
            if (!Link(i).duplicate && !Link(i).sound)
                listed.push_back(i);
        const CRect16 box = Frame()->GetSeeAlso()->GetFrameRect();
        EXPECT_EQ(Frame()->GetSeeAlso()->GetTextBox().GetLineCount(), int16_t(1 + listed.size()))
            << "the heading, then each entry on one line";
        EXPECT_LE(box.bottom, kPaperBottom);
        const int16_t rule = Frame()->GetLowerRule()->GetFrameRect().bottom;
        EXPECT_LE(rule, box.top) << "below the lower rule";
        EXPECT_LE(Frame()->GetBodyShown().bottom, Frame()->GetLowerRule()->GetFrameRect().top)
            << "the text window ends at the rule";
        const CEmbedableString& line = Frame()->GetSeeAlso()->GetText();
        const std::string text(line.GetChars(), size_t(line.GetLength()));
        const std::vector<int32_t> codes = fbtext::FindPictureCodes(text.data(), int32_t(text.size()));
        ASSERT_EQ(codes.size(), listed.size());
        for (size_t k = 0; k < listed.size(); ++k) {
            const FBNotesFrame::SLink link = Link(listed[k]);
            const std::string title = Book()->PageTitle(link.target);
            EXPECT_FALSE(title.empty()) << link.target;
            const size_t after = size_t(codes[k]) + 6;
            EXPECT_EQ(text.substr(after, title.size() + 1), " " + title) << "beside its picture";
            EXPECT_GE(link.seeAlsoPoint.y, box.top);
            EXPECT_LE(link.seeAlsoPoint.y + 14, kPaperBottom);
            ++entries;
        }
        // The middle of each title answers.
        for (size_t k = 0; k < listed.size(); ++k) {
            ASSERT_TRUE(Book()->FollowPage(page));
            Step();
            const FBNotesFrame::SLink link = Link(listed[k]);
            const int16_t target = link.target;
            EXPECT_EQ(ClickAt(CPoint16(int16_t(link.seeAlsoPoint.x + 60), int16_t(link.seeAlsoPoint.y + 3))), 1);
            EXPECT_EQ(FBCurrentPage, target);
        }
    }
    EXPECT_GT(entries, 40);
    ASSERT_TRUE(Book()->FollowPage(16));
    Step();
    SaveScreen("factbook-see-also.png");
}

// A list longer than the lines below the rule takes whole lines from the
// text window: the window, paging, the links in sight and the printed
// sheets go by the lines left.
TEST_F(FactBookPage, ALongSeeAlsoListTakesLinesFromTheWindow)
{
    std::string body = "<#5203,3> <#5204,4> <#5205,5> <#5206,6> <#5207,7>\n" + Lines(39);
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, body}, {3, "Three"}}));
    ASSERT_EQ(Frame()->GetBody()->GetTextBox().GetLineCount(), 40);
    EXPECT_EQ(Frame()->GetSeeAlsoLines(), 6);
    EXPECT_EQ(Frame()->GetWindowLines(), 15);
    EXPECT_EQ(Frame()->GetBodyShown(), CRect16(60, 85, 245, 85 + 16 * 14));
    EXPECT_EQ(Frame()->GetLowerRule()->GetLocation(), CPoint16(60, 352 - 3 * 14));
    EXPECT_EQ(Frame()->GetSeeAlso()->GetLocation(), CPoint16(60, 357 - 3 * 14));
    EXPECT_EQ(Frame()->GetLinesPerSheet(), 24);
    Key(platform::kVkNext);
    EXPECT_EQ(Bar()->GetFirstLine(), 15);
    // A click just below the shorter window is "See Also:"'s, not the text's.
    EXPECT_EQ(ClickAt(CPoint16(int16_t(100), int16_t(357 - 3 * 14 + 14 + 2))), 1);
    EXPECT_EQ(FBCurrentPage, 3) << "the first entry's line";
    // A page with a short list has the whole window again.
    EXPECT_EQ(Frame()->GetWindowLines(), 18);
    EXPECT_EQ(Frame()->GetLowerRule()->GetLocation(), CPoint16(60, 352));
}

TEST_F(FactBookPage, ALinkScrolledAwayAnswersOnlyInSeeAlso)
{
    // A link on the first line, one on line 20 (out of sight), 30 lines.
    std::string body = "<#5203,3> top\n" + Lines(18) + "\nlow <#5204,4>\n" + Lines(10);
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, body}}));
    ASSERT_EQ(Frame()->GetBody()->GetTextBox().GetLineCount(), 30);
    EXPECT_TRUE(Link(0).enabled);
    EXPECT_FALSE(Link(1).enabled) << "260 pixels or more below the window's top";
    const CPoint16 low = Link(1).bodyPoint;
    EXPECT_EQ(low.y, 85 + 19 * 14);

    // Three lines down: the first link is above the window, the second in.
    for (int i = 0; i < 3; ++i)
        Key(40);
    EXPECT_EQ(Bar()->GetFirstLine(), 3);
    EXPECT_FALSE(Link(0).enabled);
    EXPECT_TRUE(Link(1).enabled);
    EXPECT_EQ(Link(1).bodyPoint, low - CPoint16(0, 3 * 14));
    EXPECT_EQ(BodyAt(), CPoint16(60, 85 - 3 * 14));
    EXPECT_EQ(ClickAt(Link(1).bodyPoint), 1);
    EXPECT_EQ(FBCurrentPage, 4);

    // Scrolled away, the first link still answers in "See Also:".
    ASSERT_TRUE(Book()->FollowPage(2));
    for (int i = 0; i < 3; ++i)
        Key(40);
    ASSERT_FALSE(Link(0).enabled);
    const CPoint16 hidden = Link(0).bodyPoint;
    EXPECT_EQ(Frame()->OnClick(CPoint16(int16_t(hidden.x + 2), int16_t(hidden.y + 2))), 0) << "above the window";
    EXPECT_EQ(FBCurrentPage, 2);
    EXPECT_EQ(ClickAt(Link(0).seeAlsoPoint), 1);
    EXPECT_EQ(FBCurrentPage, 3);
}

TEST_F(FactBookPage, TheScrollBarWorksFromNineteenLines)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, Lines(18)}, {3, Lines(19)}, {4, Lines(30)}, {5, Lines(40)}}));
    const struct {
        int16_t page;
        int lines;
        bool enabled;
        double scale;
    } cases[] = {
        {2, 18, false, 1.0}, {3, 19, true, 19.0 / 18}, {4, 30, true, 30.0 / 18}, {5, 40, true, 43.0 / 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ASSERT_TRUE(Book()->FollowPage(c.page));
        ASSERT_EQ(Frame()->GetBody()->GetTextBox().GetLineCount(), c.lines);
        EXPECT_EQ(!Bar()->GetForwardArrow()->IsDisabled(), c.enabled);
        EXPECT_EQ(Bar()->GetThumb()->IsVisible(), c.enabled);
        EXPECT_DOUBLE_EQ(Bar()->GetScale(), c.scale);
        EXPECT_EQ(Bar()->GetFirstLine(), 0);
        // The thumb keeps its own bevelled face: the section's picture 17
        // is the contents list's arrow strip.
        EXPECT_NE(Bar()->GetThumb()->GetResourceId(), Book()->SectionResourceId(17));
        EXPECT_NE(Bar()->GetTrack()->GetResourceId(), Book()->SectionResourceId(18));
    }
    // 18 lines: the keys leave the text where it is.
    ASSERT_TRUE(Book()->FollowPage(2));
    for (const int key : {40, 34, 35})
        Key(key);
    EXPECT_EQ(Bar()->GetFirstLine(), 0);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85));
}

TEST_F(FactBookPage, PagingFortyLinesGoesEighteenThenFourAndTheThumbBringsItHome)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, "<#5203,3> " + Lines(40)}}));
    ASSERT_EQ(Frame()->GetBody()->GetTextBox().GetLineCount(), 40);
    const CPoint16 link = Link(0).bodyPoint;
    Key(34);
    EXPECT_EQ(Bar()->GetFirstLine(), 18);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85 - 18 * 14));
    Key(34);
    EXPECT_EQ(Bar()->GetFirstLine(), 22);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85 - 22 * 14));
    EXPECT_EQ(Link(0).bodyPoint, link - CPoint16(0, 22 * 14));
    Key(34);
    EXPECT_EQ(Bar()->GetFirstLine(), 22) << "no page past the end";
    // The thumb dragged to the top of its track.
    Bar()->GetThumb()->SetPosition(Bar()->GetOrigin());
    Bar()->FollowThumb();
    Step();
    EXPECT_EQ(Bar()->GetFirstLine(), 0);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85));
    EXPECT_EQ(Link(0).bodyPoint, link);
    EXPECT_TRUE(Link(0).enabled);
}

TEST_F(FactBookPage, ScrollKeysMoveTheText)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, Lines(40)}}));
    // From line 18 (one Page Down).
    const struct {
        int key;
        const char* name;
        int16_t line;
    } cases[] = {{38, "up", 17}, {40, "down", 19}, {33, "Page Up", 0}, {34, "Page Down", 22},
                 {36, "Home", 0}, {35, "End", 22}, {65, "a letter", 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Key(36);
        Key(34);
        ASSERT_EQ(Bar()->GetFirstLine(), 18);
        EXPECT_EQ(Key(c.key), 1);
        EXPECT_EQ(Bar()->GetFirstLine(), c.line);
        Step();
        EXPECT_EQ(BodyAt(), CPoint16(int16_t(60), int16_t(85 - 14 * c.line)));
    }
    // A new page starts at its first line.
    ASSERT_TRUE(Book()->FollowPage(3));
    ASSERT_TRUE(Book()->FollowPage(2));
    Step();
    EXPECT_EQ(Bar()->GetFirstLine(), 0);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85));
}

// Keys as the shell hands them on, with the character each typed: the
// module turns a key into its character, and a character may share its
// number with a key the book turns or scrolls by (the apostrophe is 39,
// Right; & is 38, Up). Only the keys themselves turn and scroll.
TEST_F(FactBookPage, TypedPunctuationNeitherTurnsNorScrolls)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{3, Lines(40)}}, 3));
    const struct {
        int key;
        bool shift;
        int typed;
        const char* name;
        int16_t page; // after the key, from page 3 at line 18
        int16_t line;
    } cases[] = {
        {platform::kVkOem7, false, '\'', "apostrophe", 3, 18},
        {platform::kVk0 + 5, true, '%', "percent", 3, 18},
        {platform::kVk0 + 9, true, '(', "left parenthesis", 3, 18},
        {platform::kVk0 + 7, true, '&', "ampersand", 3, 18},
        {platform::kVk0 + 1, true, '!', "exclamation mark", 3, 18},
        {platform::kVkOem7, true, '"', "quotation mark", 3, 18},
        {platform::kVk0 + 3, true, '#', "number sign", 3, 18},
        {platform::kVk0 + 4, true, '$', "dollar sign", 3, 18},
        {platform::kVkDown, false, 0, "down", 3, 19},
        {platform::kVkEnd, false, 0, "End", 3, 22},
        // The keypad's arrows, Num Lock off, are arrows.
        {platform::kVkNumpad0 + 8, false, 0, "keypad up", 3, 17},
        {platform::kVkNumpad0 + 6, false, 0, "keypad right", 4, 0},
        {platform::kVkRight, false, 0, "right", 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (FBCurrentPage != 3) {
            ASSERT_TRUE(Book()->FollowPage(3));
        }
        Key(platform::kVkHome);
        Key(platform::kVkNext);
        ASSERT_EQ(Bar()->GetFirstLine(), 18);
        platform::SetKeyDown(platform::kVkShift, c.shift);
        platform::KeyModifiers modifiers;
        modifiers.shift = c.shift;
        EXPECT_EQ(app.KeyDown(c.key, modifiers, c.typed), 1);
        platform::SetKeyDown(platform::kVkShift, false);
        Step();
        EXPECT_EQ(FBCurrentPage, c.page);
        EXPECT_EQ(Bar()->GetFirstLine(), c.line);
    }
}

TEST_F(FactBookPage, ContentsEntriesOpenThePagesOfTheIndex)
{
    // The electricity section as shipped: line i opens element i + 1.
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    ASSERT_TRUE(Frame()->IsContentsPage());
    FBScrollTOCList* list = Frame()->GetContentsList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetLineCount(), 22);
    EXPECT_FALSE(Frame()->GetBody()->IsVisible());
    // A click on the third line: page 4 (element 3), the list taken away at
    // once and deleted after the click.
    ClickOnRow(2);
    EXPECT_EQ(FBCurrentPage, 4);
    EXPECT_EQ(Title(), "A Simple Circuit");
    EXPECT_EQ(Frame()->GetContentsList(), nullptr);
    EXPECT_FALSE(Frame()->IsContentsPage());
    EXPECT_TRUE(Frame()->GetBody()->IsVisible());
    EXPECT_EQ(Book()->GetHistoryCount(), 1);
    EXPECT_FALSE(Book()->GetBackButton()->IsDisabled());
    Step(2);
    // Back to the contents, and a line from there again.
    Key(8);
    ASSERT_EQ(FBCurrentPage, 1);
    ASSERT_NE(Frame()->GetContentsList(), nullptr);
    ClickOnRow(0);
    EXPECT_EQ(FBCurrentPage, 2);
}

TEST_F(FactBookPage, AContentsEntryWithoutAPageDoesNothing)
{
    // An index shorter than the list, naming the contents page and a page
    // past the section's last.
    Rewrite([](resfile::CResFileWriter& book) {
        std::vector<uint8_t> index;
        for (const int v : {4, 3, 1, 24, 5})
            index.insert(index.end(), {uint8_t(v), uint8_t(v >> 8)});
        book.Add(MakeResTag("IN#"), 5701, index);
    }, [](ResTag tag, uint16_t id) { return tag == MakeResTag("IN#") && id == 5701; });
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionElectricity);
    const struct {
        int16_t line;
        int16_t page;
    } cases[] = {{1, 1}, {2, 1}, {4, 1}, {10, 1}, {0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (FBCurrentPage != 1)
            Key(8);
        ASSERT_NE(Frame()->GetContentsList(), nullptr);
        EXPECT_EQ(FBScrollTOCList::PageForLine(c.line), c.page == 1 ? 0 : c.page);
        ClickOnRow(c.line);
        EXPECT_EQ(FBCurrentPage, c.page);
        EXPECT_EQ(Book()->GetHistoryCount(), c.page == 1 ? 0 : 1);
    }
}

// A contents line whose page's record is cut short, its first field still
// saying "contents page": the page is followed and refused with the book's
// word, as any cut record is, and the contents stay.
TEST_F(FactBookPage, AContentsLineToACutRecordSaysThePageCannotBeShown)
{
    constexpr uint16_t kCutRecord = 5100 + kLightPageShort;
    Rewrite([](resfile::CResFileWriter& book) {
        fbrec::SFBPageRecord r;
        r.pageKind = fbrec::kContentsPageKind;
        r.textId = int16_t(kCutRecord);
        std::vector<uint8_t> record = fbrec::EncodePageRecord(r);
        record.resize(fbrec::kPageRecordSize - 1);
        book.Add(fbrec::kPageRecordTag, kCutRecord, record);
    }, [](ResTag tag, uint16_t id) { return tag == fbrec::kPageRecordTag && id == kCutRecord; });
    std::vector<std::string> shown;
    const platform::MessageBoxHandler old = platform::SetMessageBoxHandler([&shown](const platform::MessageRequest& m) {
        shown.push_back(m.text);
        return platform::MessageAnswer::Ok;
    });
    ASSERT_NO_FATAL_FAILURE(StartBook());
    EnterSection(kSectionLight);
    ASSERT_NE(Frame()->GetContentsList(), nullptr);
    const int16_t line = kLightPageShort - 2;
    EXPECT_EQ(FBScrollTOCList::PageForLine(line), kLightPageShort);
    ClickOnRow(line);
    EXPECT_EQ(shown, std::vector<std::string>{FBModule::kPageCannotBeShownText});
    EXPECT_EQ(FBCurrentPage, 1);
    EXPECT_NE(Frame()->GetContentsList(), nullptr);
    platform::SetMessageBoxHandler(old);
}

// ------------------------------------------------------------- printing

class FactBookPrint : public FactBookPage {
protected:
    void SetUp() override
    {
        FactBookPage::SetUp();
        previousBox = platform::SetMessageBoxHandler([this](const platform::MessageRequest& m) {
            messages.push_back(m.text);
            screensUnderMessages.push_back(Screen());
            return platform::MessageAnswer::Ok;
        });
        gLines.clear();
        gScreensAtSheets.clear();
        gFrame = nullptr;
        gWindow = &window;
        SetPrintSpotRectHook(&NoteSheet);
    }
    void TearDown() override
    {
        SetPrintSpotRectHook(nullptr);
        gWindow = nullptr;
        platform::SetMessageBoxHandler(previousBox);
        FactBookPage::TearDown();
    }
    // Each sheet printed: the body's first line on it.
    static bool NoteSheet(int32_t, SRect* rect)
    {
        *rect = SRect{0, 0, 640, 480};
        if (gFrame)
            gLines.push_back(gFrame->GetBody()->GetTextBox().GetFirstVisibleLine());
        if (gWindow)
            gScreensAtSheets.push_back(std::vector<uint8_t>(gWindow->Pixels(), gWindow->Pixels() + 640 * 480));
        return true;
    }
    // The screen but for the printing notice in its middle, which the
    // engine shows while a sheet is made.
    static std::vector<uint8_t> OutsideNotice(std::vector<uint8_t> screen)
    {
        const int left = (640 - CPrintStatusDlg::kWidth) / 2, top = (480 - CPrintStatusDlg::kHeight) / 2;
        for (int y = top - 1; y <= top + CPrintStatusDlg::kHeight; ++y)
            for (int x = left - 1; x <= left + CPrintStatusDlg::kWidth; ++x)
                screen[size_t(y * 640 + x)] = 0;
        return screen;
    }
    // What the screen shows (the frame last put on the display).
    std::vector<uint8_t> Screen() { return std::vector<uint8_t>(window.Pixels(), window.Pixels() + 640 * 480); }
    void Print()
    {
        gFrame = Frame();
        ClickOn(Book()->GetPrintButton());
        Step();
    }

    static inline std::vector<int16_t> gLines;
    static inline FBNotesFrame* gFrame = nullptr;
    static inline platform::Window* gWindow = nullptr;
    static inline std::vector<std::vector<uint8_t>> gScreensAtSheets;
    platform::MessageBoxHandler previousBox;
    std::vector<std::string> messages;
    std::vector<std::vector<uint8_t>> screensUnderMessages;
    testsupport::RecordingPrinter printer;
};

TEST_F(FactBookPrint, OneSheetForEveryTwentySevenLines)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, Lines(27)}, {3, Lines(28)}, {4, Lines(54)}, {5, Lines(55)}}));
    const struct {
        int16_t page;
        std::vector<int16_t> sheets;
    } cases[] = {{2, {0}}, {3, {0, 27}}, {4, {0, 27}}, {5, {0, 27, 54}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_TRUE(Book()->FollowPage(c.page));
        Step();
        gLines.clear();
        printer.pages.clear();
        messages.clear();
        Print();
        EXPECT_EQ(gLines, c.sheets);
        EXPECT_EQ(printer.pages.size(), c.sheets.size());
        EXPECT_EQ(messages.size(), c.sheets.size()) << "each sheet is a PDF of its own";
    }
}

TEST_F(FactBookPrint, ThePrintLayoutNeverShowsAndThePageComesBackReadable)
{
    ASSERT_NO_FATAL_FAILURE(
        StartWithPages({{2, Lines(10) + "\n<#5203,3> here\n" + Lines(30)}, {3, "A short page."}}));
    // Scrolled to line 10, where the link is.
    for (int i = 0; i < 10; ++i)
        Key(40);
    ASSERT_EQ(Bar()->GetFirstLine(), 10);
    ASSERT_TRUE(Link(0).enabled);
    Key(36);
    Step(2);
    const std::vector<uint8_t> home = Screen();
    for (int i = 0; i < 10; ++i)
        Key(40);
    Step(2);
    const std::vector<uint8_t> scrolled = Screen();
    ASSERT_NE(scrolled, home);
    Print();
    // The screen stays as the reader left it while the sheets are made and
    // under each message; only the work page holds the print layout.
    ASSERT_EQ(messages.size(), 2u);
    ASSERT_EQ(gScreensAtSheets.size(), 2u);
    for (const std::vector<uint8_t>& screen : gScreensAtSheets)
        EXPECT_EQ(OutsideNotice(screen), OutsideNotice(scrolled)) << "a sheet's layout was shown";
    for (const std::vector<uint8_t>& screen : screensUnderMessages)
        EXPECT_EQ(OutsideNotice(screen), OutsideNotice(scrolled)) << "the layout was shown under a message";
    // Printed from the first line; afterwards the page is as turned to.
    EXPECT_EQ(gLines, (std::vector<int16_t>{0, 27}));
    EXPECT_EQ(Frame()->GetBody()->GetTextBox().GetFirstVisibleLine(), 0);
    EXPECT_EQ(Bar()->GetFirstLine(), 0);
    EXPECT_EQ(BodyAt(), CPoint16(60, 85));
    EXPECT_EQ(Frame()->GetTitle()->GetLocation(), CPoint16(60, 53));
    EXPECT_EQ(Frame()->GetSeeAlso()->GetLocation(), CPoint16(60, 357));
    EXPECT_EQ(Book()->GetPrintButton()->GetOverlay(), nullptr);
    EXPECT_TRUE(Book()->GetExitButton()->IsVisible());
    EXPECT_TRUE(Frame()->GetContentsButton()->IsVisible());
    Step(2);
    EXPECT_TRUE(Screen() == home) << "the page as it was before, from its first line";
    // Its link works where it shows.
    ASSERT_TRUE(Link(0).enabled);
    EXPECT_EQ(Link(0).bodyPoint.y, 85 + 10 * 14);
    EXPECT_EQ(ClickAt(Link(0).bodyPoint), 1);
    EXPECT_EQ(FBCurrentPage, 3);
}

TEST_F(FactBookPrint, ASheetThatCannotStartEndsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(StartWithPages({{2, Lines(60)}}));
    printer.fail = testsupport::RecordingPrinter::Fail::kStartDoc;
    Print();
    EXPECT_EQ(gLines.size(), 1u);
    EXPECT_EQ(messages.size(), 1u) << "one message, not one a sheet";
    EXPECT_TRUE(printer.pages.empty());
    EXPECT_EQ(Bar()->GetFirstLine(), 0);
    EXPECT_TRUE(Book()->GetPrintButton()->IsVisible());
}

} // namespace
} // namespace booktest
