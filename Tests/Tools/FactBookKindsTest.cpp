// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book's page files: the page text and record as the book reads
// them, page files the compiler refuses, and the section check over the
// module as a whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Tools/CompiledModules.h"

namespace {

using contenttest::Bytes;
using contenttest::CompiledModules;

// Page n has the title at n - 1. The made sections and the test of the shipped file both use this
// table, so a changed title must also match Zaravi5.res.
constexpr const char* kTitles[23] = {
    "Contents", "What Is Electricity?", "Electric Current", "A Simple Circuit", "Batteries and Cells", "Voltage",
    "Current and Amperes", "Resistance", "Conductors and Insulators", "Switches", "Series Circuits",
    "Parallel Circuits", "Light Bulbs", "Heat from Electricity", "Fuses and Breakers", "Electromagnets",
    "Electric Motors", "Buzzers and Bells", "Diodes and LEDs", "Capacitors", "Meters", "Circuit Symbols",
    "Staying Safe"};

std::string PageFile(const std::string& title, const std::string& kind, const std::string& body = "")
{
    return "title: " + title + "\npage: " + kind + "\ndemo: 0\n---\n" + body;
}

// Section() writes the page files and returns the manifest for Compile() or Refusal(). A test that
// wants a page of its own calls WritePage() first, because Section() fills in just the pages not
// noted in the set.
struct FactBookKinds : CompiledModules {
    // A whole section: page n in pages/n.page, the manifest lines of every
    // page (with `replace` in place of page `at`'s text line when given),
    // a link picture SPR 5202 and a link sound SND 5100.
    std::string Section(int at = 0, const std::string& replace = "", int skip = 0)
    {
        std::filesystem::create_directories(folder / "pages");
        // The manifest gives ids within the module: these two are read as SPR 5202 and SND 5100.
        // Page bodies below name the picture as 202 but the sound by its full id.
        std::string manifest = "module 5\nSPR 202 bytes 0\nSND 100 bytes 1\n";
        for (int n = 1; n <= 23; ++n) {
            const std::string file = "pages/" + std::to_string(n) + ".page";
            if (!pages.count(n))
                testsupport::WriteText(folder / file, PageFile(kTitles[n - 1], n == 1 ? "contents" : "text"));
            // The page file is written by now, but neither manifest line is, so the module lacks
            // both resources of this page. The default 0 matches no page, as the count starts at
            // 1.
            if (n == skip)
                continue;
            const std::string id = std::to_string(700 + n);
            // Only the text line is replaced; the record still comes from the page file. An empty
            // replacement keeps the usual line even when the page number matches, which lets the
            // section cases pass their page every time.
            manifest += n == at && !replace.empty() ? replace + "\n" : "CST " + id + " fbtext " + file + "\n";
            manifest += "FBP " + id + " fbrecord " + file + "\n";
        }
        return manifest;
    }
    // Makes the folder itself because it runs before Section(). Noting the page in the set is what
    // keeps Section() from writing the standard file over this one.
    void WritePage(int n, const std::string& text)
    {
        std::filesystem::create_directories(folder / "pages");
        testsupport::WriteText(folder / ("pages/" + std::to_string(n) + ".page"), text);
        pages.insert(n);
    }
    std::set<int> pages;
};

TEST_F(FactBookKinds, APageFileGivesTheTextAndRecordTheBookReads)
{
    // The header tries a comment line, UTF-8 quotes, a negative number and buttons 1 and 4 with
    // none between. The body tries a broken line with an indent, two blank lines in a row and both
    // kinds of link.
    WritePage(2, "# a comment line\n"
                 "title: What \xE2\x80\x9CIs\xE2\x80\x9D Electricity?\n"
                 "page: text\n"
                 "demo: 2\n"
                 "button-1: 3 4 5\n"
                 "button-4: -1 0 9\n"
                 "intro: 6 7\n"
                 "base-picture: 8\n"
                 "no-base: 1\n"
                 "reset: 1\n"
                 "---\n"
                 "Electricity makes\n"
                 "  things go.\n"
                 "\n\n"
                 "See <#202,3> and hear <#202,5100><!a note> \xE2\x80\xA6 \xC3\xA9t\xC3\xA9\n");
    ASSERT_NO_THROW(Compile(Section()));
    // The UTF-8 quotes, three bytes each in the file, become the single bytes 0x93 and 0x94. In
    // the body the ellipsis becomes 0xC9 and the accented e 0xE9.
    const std::string title = "What \x93Is\x94 Electricity?";
    // A single line break turns into a space and the indent goes; the run of blank lines shrinks
    // to one, and the last line break is dropped.
    const std::string body = "Electricity makes things go.\n\nSee <#202,3> and hear <#202,5100><!a note> \xC9 \xE9t\xE9";
    // The stored text is two zero bytes, the title, '>', the body and a closing zero. The first
    // '>' ends the title, which is why a title holding one is refused below.
    Bytes text = {0, 0};
    text.insert(text.end(), title.begin(), title.end());
    text.push_back('>');
    text.insert(text.end(), body.begin(), body.end());
    text.push_back(0);
    EXPECT_EQ(Read(5, "CST", 5702), text);

    const Bytes record = Read(5, "FBP", 5702);
    ASSERT_EQ(record.size(), fbrec::kPageRecordSize);
    const fbrec::SFBPageRecord r = fbrec::DecodePageRecord(record);
    EXPECT_EQ(r.pageKind, 0);
    // The page file never states this id. The record has the full id of the CST line that shares
    // its number, 702 in module 5.
    EXPECT_EQ(r.textId, 5702);
    EXPECT_EQ(r.demoKind, 2);
    EXPECT_EQ(r.buttons[0].resource, 3);
    EXPECT_EQ(r.buttons[0].count, 4);
    // Buttons count from 1 in the page file and from 0 in the record, so button-4 is found in slot
    // 3.
    EXPECT_EQ(r.buttons[0].label, 5);
    EXPECT_EQ(r.buttons[3].resource, -1);
    EXPECT_EQ(r.buttons[3].label, 9);
    EXPECT_EQ(r.introBase, 6);
    EXPECT_EQ(r.introCount, 7);
    EXPECT_EQ(r.basePicture, 8);
    EXPECT_EQ(r.noBase, 1);
    EXPECT_EQ(r.reset, 1);
    // Encoding the decoded record again must give the same bytes, which also covers whatever the
    // checks above don't compare.
    EXPECT_EQ(fbrec::EncodePageRecord(r), record);
    EXPECT_EQ(fbrec::DecodePageRecord(Read(5, "FBP", 5701)).pageKind, fbrec::kContentsPageKind);

    const fbrec::SPageText page = fbrec::DecodePageText(text);
    EXPECT_EQ(page.title, title);
    EXPECT_EQ(page.body, body);
    // The note in <!...> is not counted as a link. Target 3 is a page, while 5100 is taken for a
    // sound.
    const fbrec::SBodyMarkup markup = fbrec::ParseBodyMarkup(page.body);
    ASSERT_EQ(markup.links.size(), 2u);
    EXPECT_EQ(markup.links[0].target, 3);
    EXPECT_TRUE(markup.links[1].IsSound());
}

struct SRefusedPage {
    const char* text;
    const char* says;
};

TEST_F(FactBookKinds, APageFileTheBookCannotShowFailsTheBuild)
{
    const std::string longBody(2000, 'a');
    std::string manyLinks;
    // 21 links of 8 characters are only 168 bytes, far below the length limit, so the number of
    // links alone can cause the refusal.
    for (int i = 0; i < 21; ++i)
        manyLinks += "<#202,3>";
    const SRefusedPage cases[] = {
        {"title: A\npage: text\n", "no line '---'"},
        {"page: text\n---\n", "lacks the field 'title'"},
        {"title: A\n---\n", "lacks the field 'page'"},
        {"title: A\npage: text\npage: text\n---\n", "2.page:3: the field 'page' is given twice"},
        {"title: A\npage: index\n---\n", "'contents' or 'text'"},
        {"title: A\npage: text\ncolour: 3\n---\n", "unknown field 'colour'"},
        {"title: A\npage: text\nnonsense\n---\n", "expected 'FIELD: VALUE'"},
        {"title: A\npage: text\ndemo: 7\n---\n", "0 (none) to 6"},
        {"title: A\npage: text\nbutton-2: 1 2\n---\n", "expected 3 numbers"},
        {"title: A\npage: text\nreset: 40000\n---\n", "not a 16-bit number"},
        {"title: \npage: text\n---\n", "1 to 59 characters"},
        {"title: 123456789012345678901234567890123456789012345678901234567890\npage: text\n---\n",
         "1 to 59 characters"},
        {"title: A > B\npage: text\n---\n", "may not hold '>'"},
        {"title: 20 \xC2\xB0\x43\npage: text\n---\n", "U+00B0"},
        {"title: A\npage: text\n---\nCaf\xC3", "not UTF-8"},
        {"title: A\npage: text\n---\nEuro \xE2\x82\xAC\n", "2.page:4: the character U+20AC"},
        {"title: A\npage: text\n---\nSee <#12>.\n", "is not \"<#PICTURE,TARGET>\""},
        {"title: A\npage: text\n---\nSee <#123456,3>.\n", "1 to 5 digits"},
        {"title: A\npage: text\n---\nSee <#12,x3>.\n", "1 to 5 digits"},
        {"title: A\npage: text\n---\nA note <!left open\n", "comment"},
    };
    for (const SRefusedPage& c : cases) {
        SCOPED_TRACE(c.text);
        WritePage(2, c.text);
        const auto refusal = Refusal(Section());
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find("2.page"), std::string::npos) << *refusal;
    }
    for (const std::string& body : {longBody, manyLinks}) {
        WritePage(2, PageFile("A", "text", body));
        const auto refusal = Refusal(Section());
        ASSERT_TRUE(refusal.has_value());
        // The size tells the two bodies apart: 2000 bytes is one over the limit of 1999, the other
        // body has 168.
        EXPECT_NE(refusal->find(body.size() == 2000 ? "1999" : "at most 20 links"), std::string::npos) << *refusal;
    }
}

// One row supplies the arguments of Section(): the page, its text line and the page to skip. A row
// without a page file leaves the standard one in place.
struct SRefusedSection {
    int page;
    const char* pageFile;    // replaces the page's file when given
    const char* textLine;    // replaces the page's CST line when given
    int skip;                // a page without either line
    const char* says;
};

TEST_F(FactBookKinds, TheSectionIsCheckedWhole)
{
    // The unchanged section has to compile first; otherwise a refusal below could have a cause
    // other than the row's own change.
    ASSERT_FALSE(Refusal(Section()).has_value());
    // The CST rows give raw bytes and so get past the page file reader: 65 is 'A', 0x3E is '>'.
    // One has a wrong id, one a style byte in its title, one no '>' and one nothing before it. The
    // link rows aim just outside pages 1 to 23, picture 202 and sound 5100.
    const SRefusedSection cases[] = {
        {0, nullptr, nullptr, 17, "no page record FBP 5717"},
        {1, "title: Contents\npage: text\n---\n", nullptr, 0, "page 1 must be the contents page"},
        {9, "title: Switches\npage: contents\n---\n", nullptr, 0, "only page 1 is a contents page"},
        {4, nullptr, "CST 999 bytes 0 0 65 0x3E 0", 0, "names no CST"},
        {4, nullptr, "CST 704 bytes 0 0 65 0xFD 0x3E 0", 0, "style byte 253"},
        {4, nullptr, "CST 704 bytes 0 0 65 66 0", 0, "is not a page text"},
        {4, nullptr, "CST 704 bytes 0 0 0x3E 66 0", 0, "is 0 bytes, not 1 to 59"},
        {5, "title: Voltage\npage: text\n---\nGo <#202,24>\n", nullptr, 0, "page 24"},
        {5, "title: Voltage\npage: text\n---\nGo <#202,0>\n", nullptr, 0, "page 0"},
        {5, "title: Voltage\npage: text\n---\nGo <#203,2>\n", nullptr, 0, "picture 203"},
        {5, "title: Voltage\npage: text\n---\nHear <#202,5101>\n", nullptr, 0, "sound 5101"},
    };
    for (const SRefusedSection& c : cases) {
        SCOPED_TRACE(c.says);
        // Forgets the page of the row before, so that Section() writes its standard file again.
        pages.clear();
        if (c.pageFile)
            WritePage(c.page, c.pageFile);
        // A null text line must become an empty string here, as a std::string can't be made from a
        // null pointer.
        const auto refusal = Refusal(Section(c.page, c.textLine ? c.textLine : "", c.skip));
        ASSERT_TRUE(refusal.has_value());
        EXPECT_NE(refusal->find(c.says), std::string::npos) << *refusal;
        // Where the fault lies: the manifest line, or the module.
        EXPECT_TRUE(refusal->find("bad.manifest:") != std::string::npos || refusal->find("module 5") == 0)
            << *refusal;
        if (c.pageFile)
            testsupport::WriteText(folder / ("pages/" + std::to_string(c.page) + ".page"),
                                   PageFile(kTitles[c.page - 1], c.page == 1 ? "contents" : "text"));
    }
    // Another module may hold page texts of its own: the check is the book's.
    EXPECT_FALSE(Refusal("module 6\nCST 1 bytes 0\nFBP 1 bytes 1 0\n").has_value());
}

TEST_F(FactBookKinds, TheShippedElectricitySectionHasItsTwentyThreeTitles)
{
    CResMgr reader;
    ASSERT_EQ(reader.Open((std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi5.res").c_str()), 1);
    for (int page = 1; page <= 23; ++page) {
        SCOPED_TRACE(page);
        // The text is then looked up through the record's own textId, not through the page number,
        // so a record that points to the wrong text fails on its title.
        const fbrec::SFBPageRecord r = fbrec::DecodePageRecord(Read(reader, "FBP", 5700 + page));
        EXPECT_EQ(r.IsContentsPage(), page == 1);
        EXPECT_EQ(fbrec::DecodePageText(Read(reader, "CST", r.textId)).title, kTitles[page - 1]);
    }
}

} // namespace
