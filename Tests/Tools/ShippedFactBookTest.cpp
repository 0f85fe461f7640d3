// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book's reading matter as the build wrote it into module 5, laid
// out with the book's own fonts: every page's title fits its two lines,
// every link picture sits in a line of page text without making it taller,
// each "See Also:" entry (a picture and its page's title) keeps to one
// line, and the texts are written for young readers (short sentences, a few
// links each, sounds on the pages about things that make them). The contents list names the
// pages its index opens.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kModule = 5;
constexpr int kSection = 5700;
constexpr int kLastPage = 23;
// The page frame's text boxes.
constexpr int16_t kTitleWidth = 210;
constexpr int16_t kBodyWidth = 185;
constexpr int16_t kLineStep = 14;
constexpr int16_t kLinkDrop = 3;

std::string DataFile() { return std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(kModule) + ".res"; }

std::vector<uint8_t> ReadResource(const char* tag, int id)
{
    CResMgr reader;
    if (reader.Open(DataFile().c_str()) != 1)
        return {};
    SResDirEntry* entry = reader.FindEntry(MakeResTag(tag), id);
    if (!entry)
        return {};
    std::vector<uint8_t> bytes(entry->size);
    if (reader.ReadEntry(bytes.data(), entry) != 1)
        return {};
    return bytes;
}

fbtext::SPageText Page(int page)
{
    const std::vector<uint8_t> text = ReadResource("CST", kSection + page);
    return fbtext::ParsePageText(text.data(), text.size());
}

// The body as its resource holds it, markup included.
size_t RawBodyBytes(int page)
{
    const std::vector<uint8_t> text = ReadResource("CST", kSection + page);
    const auto zero = std::find(text.begin() + std::min<size_t>(2, text.size()), text.end(), uint8_t(0));
    const auto mark = std::find(text.begin() + std::min<size_t>(2, text.size()), zero, uint8_t('>'));
    return mark == zero ? 0 : size_t(zero - mark - 1);
}

class FactBookContent : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.SetResourcePath(std::string(ZARAVI_TEST_DATA_DIR) + "/");
        host.SetCurrentModule(kModule);
        ASSERT_TRUE(host.OpenModuleResFile(kModule, false)) << DataFile();
        display.CreateScreen(640, 480);
        // The sizes and spacing the book registers its fonts with.
        pageFont = std::make_unique<CTxtFont>(70, 13, 1);
        titleFont = std::make_unique<CTxtFont>(71, 13, 1);
        ASSERT_TRUE(pageFont->IsUsable() && titleFont->IsUsable());
    }
    void TearDown() override
    {
        pageFont.reset();
        titleFont.reset();
        display.DestroyScreen();
        display.FreeStaticsAndSprites();
    }

    // The lines of a text laid out in a box of the width, growing in height.
    std::vector<STextLine> Lay(const CString2& text, CTxtFont& font, int16_t width, CPoint16 margins,
                               uint8_t alignment)
    {
        STextBoxOptions o;
        o.text = &text;
        o.font = &font;
        o.fixedWidth = width;
        o.alignment = alignment;
        o.margins = margins;
        CTextBox box(o);
        return box.GetLines();
    }

    CResourceHost host;
    CDisplayEngine display;
    std::unique_ptr<CTxtFont> pageFont;
    std::unique_ptr<CTxtFont> titleFont;
};

TEST_F(FactBookContent, TitlesFitTheirTwoLines)
{
    for (int page = 1; page <= kLastPage; ++page) {
        const fbtext::SPageText text = Page(page);
        SCOPED_TRACE("page " + std::to_string(page) + ": " + text.title);
        ASSERT_FALSE(text.title.empty());
        const CEmbedableString title(text.title.c_str());
        EXPECT_LE(Lay(title, *titleFont, kTitleWidth, CPoint16(0, 0), kTextAlignCentre).size(), 2u);
    }
}

TEST_F(FactBookContent, LinkPicturesKeepTheLinesOfPageText)
{
    std::set<int16_t> pictures;
    for (int page = 2; page <= kLastPage; ++page)
        for (const fbtext::SPageLink& link : Page(page).links)
            pictures.insert(link.picture);
    ASSERT_FALSE(pictures.empty());
    for (const int16_t picture : pictures) {
        SCOPED_TRACE("picture " + std::to_string(picture));
        int16_t width = 0, height = 0;
        GetSpriteSize(picture, &width, &height);
        ASSERT_GT(height, 0);
        EXPECT_LE(height, pageFont->GetMaxAscent() + kLinkDrop);
        // Laid out as the page frame puts it in: a line with the picture
        // steps to the next exactly as a line of words does.
        CEmbedableString text("Light up a bulb. The\nnext line and the next");
        ASSERT_TRUE(text.InsertPictureCode(11, picture, kLinkDrop, 0));
        const std::vector<STextLine> lines = Lay(text, *pageFont, kBodyWidth, CPoint16(3, 0), kTextAlignLeft);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].baseline - lines[0].baseline, kLineStep);
    }
}

TEST_F(FactBookContent, EachSeeAlsoEntryKeepsToOneLine)
{
    for (int page = 2; page <= kLastPage; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const fbtext::SPageText text = Page(page);
        // Each entry as the page frame builds it: its picture, a blank and
        // the title of the page it leads to, on a line of its own.
        for (size_t i = 0; i < text.links.size(); ++i) {
            if (!fbtext::HasSeeAlsoEntry(text.links, i))
                continue;
            CEmbedableString line("");
            ASSERT_TRUE(line.InsertPictureCode(0, text.links[i].picture, kLinkDrop, 0));
            line.Append((" " + Page(text.links[i].target).title).c_str());
            EXPECT_EQ(Lay(line, *pageFont, kBodyWidth, CPoint16(3, 0), kTextAlignLeft).size(), 1u)
                << Page(text.links[i].target).title;
        }
    }
}

TEST_F(FactBookContent, TextsAreWrittenForYoungReaders)
{
    // The pages about things that make a sound let the reader hear them.
    const std::map<int, std::set<int>> sounds = {{17, {5603}}, {18, {5601, 5602}}};
    for (int page = 2; page <= kLastPage; ++page) {
        const fbtext::SPageText text = Page(page);
        SCOPED_TRACE("page " + std::to_string(page) + ": " + text.title);
        EXPECT_GE(RawBodyBytes(page), 300u);
        EXPECT_LE(RawBodyBytes(page), 1200u);
        std::set<int> pages, played;
        for (const fbtext::SPageLink& link : text.links) {
            if (fbtext::IsSoundTarget(link.target))
                played.insert(link.target);
            else
                pages.insert(link.target);
            if (!fbtext::IsSoundTarget(link.target)) {
                EXPECT_EQ(link.picture, 5200 + link.target) << "a page's link shows that page's picture";
            }
        }
        EXPECT_GE(pages.size(), 2u);
        EXPECT_LE(pages.size(), 5u);
        EXPECT_EQ(pages.count(page), 0u) << "a page does not link to itself";
        EXPECT_EQ(played, sounds.count(page) ? sounds.at(page) : std::set<int>{});
        // No sentence of more than 25 words; ohms are spelt out.
        EXPECT_EQ(text.body.find('\xEA'), std::string::npos);
        size_t words = 0;
        bool inWord = false;
        for (const char c : text.body + " ") {
            const bool blank = c == ' ' || c == '\n';
            if (!blank && !inWord)
                ++words;
            inWord = !blank;
            if (c == '.' || c == '!' || c == '?' || c == ':' || c == '\n') {
                EXPECT_LE(words, 25u) << "near \"" << text.body.substr(0, 40) << "\"";
                words = 0;
            }
        }
    }
    EXPECT_TRUE(Page(1).body.empty()) << "the contents page shows its list";
}

TEST_F(FactBookContent, ContentsListNamesThePagesItOpens)
{
    const std::vector<uint8_t> index = ReadResource("IN#", kSection + 1);
    const std::vector<uint8_t> list = ReadResource("IST", kSection + 1);
    ASSERT_GE(list.size(), 2u);
    const int lines = list[0] | list[1] << 8;
    ASSERT_EQ(lines, 22);
    ASSERT_EQ(fbtext::ContentsIndexPage(index.data(), index.size(), lines), 0);
    size_t at = 2;
    for (int line = 0; line < lines; ++line) {
        const auto end = std::find(list.begin() + ptrdiff_t(at), list.end(), uint8_t(0));
        const std::string entry(list.begin() + ptrdiff_t(at), end);
        at = size_t(end - list.begin()) + 1;
        const int16_t page = fbtext::ContentsIndexPage(index.data(), index.size(), line);
        EXPECT_EQ(page, line + 2);
        EXPECT_EQ(entry, Page(page).title) << "line " << line;
    }
}

} // namespace
