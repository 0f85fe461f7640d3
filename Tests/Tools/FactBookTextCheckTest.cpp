// SPDX-License-Identifier: GPL-3.0-or-later
// The build's check of the fact book's page bodies, their links and the
// contents list, on a small module 5 made in the test.
#include "Tools/FactBookTextCheck.h"

#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using content::ContentError;
using content::SModuleContent;

// Storing under a tag and id that exist replaces the data; the contents list test relies on this
// to change the index and list Module() made.
void Put(SModuleContent& module, const char* tag, int32_t id, std::vector<uint8_t> data)
{
    module.resources[{MakeResTag(tag), id}] = {std::move(data), std::string(tag) + " " + std::to_string(id)};
}

// Writes the low byte first, so 24 becomes the bytes 24 and 0.
std::vector<uint8_t> Int16s(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (const int v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// A 16-bit count followed by that many one-letter strings: List(2) is 2 0 'P' 0 'P' 0. The count
// always agrees with the strings, so a refusal must come from comparing it with the index.
std::vector<uint8_t> List(int entries)
{
    std::vector<uint8_t> out = {uint8_t(entries), uint8_t(entries >> 8)};
    for (int i = 0; i < entries; ++i)
        out.insert(out.end(), {'P', 0});
    return out;
}

// Module 5 with one text page holding the body, its pictures and sounds,
// and a contents list of two lines for pages 2 and 3.
SModuleContent Module(const std::string& body)
{
    SModuleContent module;
    module.module = 5;
    // 5375 is 0x14FF. It is present so that its case is refused for the 0xFF byte and not for a
    // missing picture.
    for (const int picture : {5202, 5203, 5217, 5375, 5511})
        Put(module, "SPR", picture, {0});
    // An id of module 2, stored in the same map. The link to 2202 must be refused even though the
    // lookup would find an entry.
    Put(module, "SPR", 2202, {0});
    Put(module, "SND", 5601, {0});
    Put(module, "SND", 2601, {0});
    Put(module, "CST", 5702, fbrec::EncodePageText("Title", body));
    // The index starts with its number of entries: 2, then pages 2 and 3.
    Put(module, "IN#", 5701, Int16s({2, 2, 3}));
    Put(module, "IST", 5701, List(2));
    return module;
}

// An empty string means the check passed. Only ContentError is caught, so anything else thrown
// fails the test.
std::string Fault(const SModuleContent& module)
{
    try {
        content::CheckFactBookText(module);
    } catch (const ContentError& e) {
        return e.what();
    }
    return {};
}

TEST(FactBookTextCheck, PassesPagesInTheFormat)
{
    // These sit on the limits: page 23 is the last one, 1999 bytes the longest body, and an empty
    // body is allowed.
    for (const std::string& body :
         {std::string("A page <#5202,2> with <!a note> links <#5217,5601> and <#5203,23>."),
          std::string("A picture by its id in the module: <#202,3>"), std::string(),
          std::string(1999, 'w')}) {
        // Cutting the body to 40 characters keeps the 1999-letter one from flooding a failure
        // message.
        EXPECT_EQ(Fault(Module(body)), "") << body.substr(0, 40);
    }
}

TEST(FactBookTextCheck, RefusesWhatThePageFrameCannotShowOrFollow)
{
    // The number cases separate two rules: 123456 has a digit too many, while 40000 has five
    // digits and fails only for its value. 32768 is the first target over the limit.
    const struct {
        const char* name;
        std::string body;
        const char* says;
    } cases[] = {
        {"a body over 1999 bytes", std::string(2000, 'w'), "more than the 1999"},
        {"a style byte in the body", "one \xFE two", "style code"},
        {"a comment left open", "a <!note", "comment"},
        {"a link left open", "a <#5202,2 b", "is not"},
        {"a link without its comma", "a <#5202> b", "is not"},
        {"six digits", "<#123456,2>", "is not"},
        {"a picture id above 32767", "<#40000,2>", "above 32767"},
        {"a target above 32767", "<#5202,32768>", "above 32767"},
        {"a picture the module lacks", "<#5204,2>", "not a picture of module 5"},
        {"a picture of another module", "<#2202,2>", "not a picture of module 5"},
        {"a picture id with a 0xFF byte", "<#5375,2>", "0xFF byte"},
        {"a link to the contents page", "<#5202,1>", "text pages 2 to 23"},
        {"a link past the last page", "<#5202,24>", "text pages 2 to 23"},
        {"a link to page 0", "<#5202,0>", "text pages 2 to 23"},
        {"a sound the module lacks", "<#5202,5602>", "not a sound of module 5"},
        {"more than 20 links", [] {
             std::string s;
             for (int i = 0; i < 21; ++i)
                 s += "<#5202,2>";
             return s;
         }(),
         "at most 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string fault = Fault(Module(c.body));
        EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
        // Each refusal must also name the resource at fault, the page text that Module() stores.
        EXPECT_NE(fault.find("CST 5702"), std::string::npos) << fault;
    }
    // Another module's texts are not the fact book's.
    SModuleContent other = Module("<#5204,99>");
    // Only the module number changes. The body has a missing picture and a page past the end, so
    // it would be refused in module 5.
    other.module = 2;
    EXPECT_EQ(Fault(other), "");
}

TEST(FactBookTextCheck, ContentsListHasALineForEveryIndexedPage)
{
    // An empty expected message marks the row that must pass. The odd index is a good one with a
    // seventh byte added; the empty index lacks even its count.
    const struct {
        const char* name;
        std::vector<uint8_t> index;
        int lines;
        const char* says;
    } cases[] = {
        {"as many lines as pages", Int16s({2, 2, 3}), 2, ""},
        {"a line too few", Int16s({3, 2, 3, 4}), 2, "has 2 lines, but its index names 3"},
        {"a line too many", Int16s({1, 2}), 2, "has 2 lines, but its index names 1"},
        {"an odd byte in the index", {2, 0, 2, 0, 3, 0, 9}, 2, "whole 16-bit"},
        {"an empty index", {}, 0, "whole 16-bit"},
        {"a line opening the contents page", Int16s({2, 1, 3}), 2, "opens page 1"},
        {"a line opening a page past the section", Int16s({2, 2, 24}), 2, "opens page 24"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SModuleContent module = Module("");
        Put(module, "IN#", 5701, c.index);
        Put(module, "IST", 5701, List(c.lines));
        const std::string fault = Fault(module);
        if (*c.says == 0)
            EXPECT_EQ(fault, "");
        else
            EXPECT_NE(fault.find(c.says), std::string::npos) << fault;
    }
    SModuleContent lonely = Module("");
    // Leaves the index IN# 5701 without its list.
    lonely.resources.erase({MakeResTag("IST"), 5701});
    EXPECT_NE(Fault(lonely).find("go together"), std::string::npos);
}

} // namespace
