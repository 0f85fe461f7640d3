// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/FactBookTextCheck.h"

#include <algorithm>
#include <string>

#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

namespace content {
namespace {

// Checks the page texts of module 5 in their stored form, then the contents list against its
// index. CheckFactBookText passes each CST resource to CheckBody, which tests the length and bytes
// before it parses the markup, and the markup before it trusts the links. The contents list and
// index are compared afterwards by count, and each index element must name a text page. A module
// without either of the two has no contents to check.
constexpr int kModule = 5;
constexpr int32_t kSectionBase = 5700;
constexpr int32_t kFirstTextPage = 2;
constexpr int32_t kLastTextPage = 23;
constexpr int32_t kContentsId = kSectionBase + 1;

// The body of a page text as the resource holds it, zero byte not included;
// the caller has checked that the text has its '>'.
std::string RawBody(const std::vector<uint8_t>& d)
{
    // A lead that is cut short leaves nothing to search, and the result is an empty body. Without
    // a zero byte the body would run to the end of the data.
    const auto begin = d.size() >= fbrec::kPageTextLeadBytes ? d.begin() + fbrec::kPageTextLeadBytes : d.end();
    const auto zero = std::find(begin, d.end(), uint8_t{0});
    const auto mark = std::find(begin, zero, uint8_t{'>'});
    return mark == zero ? std::string() : std::string(mark + 1, zero);
}

void CheckBody(const SModuleContent& content, const SBuiltResource& text)
{
    const std::string body = RawBody(text.data);
    if (body.size() > fbrec::kMaxBodyBytes)
        throw ContentError(text.where + ": the body is " + std::to_string(body.size()) +
                           " bytes, more than the 1999 a page holds");
    // Looks at raw bytes before parsing, so that the message can give the offset within the body.
    for (size_t i = 0; i < body.size(); ++i)
        if (uint8_t(body[i]) >= 0xFD)
            throw ContentError(text.where + ": the body holds the byte " + std::to_string(uint8_t(body[i])) +
                               " at " + std::to_string(i) + ", which would start a style code");
    const fbrec::SBodyMarkup markup = fbrec::ParseBodyMarkup(body);
    if (!markup.fault.empty())
        throw ContentError(text.where + ": " + markup.fault);
    for (const fbrec::SPageLink& link : markup.links) {
        // Tested first, so the lookups and the byte test below work on numbers that fit 16 bits.
        for (const int32_t number : {link.picture, link.target})
            if (number > INT16_MAX)
                throw ContentError(text.where + ": the link number " + std::to_string(number) +
                                   " is above 32767");
        // A picture id below 1000 is the module's own.
        if (!content.Find(MakeResTag("SPR"), link.picture) || content.FullId(link.picture) / 1000 != kModule)
            throw ContentError(text.where + ": a link shows the picture " + std::to_string(link.picture) +
                               ", which is not a picture of module 5");
        // An id such as 5887, which is 0x16FF, is refused, while 5888, which is 0x1700, passes.
        if ((link.picture & 0xFF) == 0xFF || (link.picture >> 8) == 0xFF)
            throw ContentError(text.where + ": the link picture " + std::to_string(link.picture) +
                               " has a 0xFF byte in its id; pick another id");
        if (link.IsSound()) {
            // Unlike a picture, a sound is divided as written, without FullId, so the link must
            // spell out the thousands: 5012 gives 5, but 12 gives 0 and fails.
            if (!content.Find(MakeResTag("SND"), link.target) || link.target / 1000 != kModule)
                throw ContentError(text.where + ": a link plays the sound " + std::to_string(link.target) +
                                   ", which is not a sound of module 5");
        } else if (link.target < kFirstTextPage || link.target > kLastTextPage) {
            // Stricter than CheckFactBookResources, which also lets a link lead to page 1.
            throw ContentError(text.where + ": a link leads to page " + std::to_string(link.target) +
                               ", not one of the text pages 2 to 23");
        }
    }
}

// An 'IST' list: uint16 count, then that many zero-ended entries.
int ListEntries(const SBuiltResource& list)
{
    const std::vector<uint8_t>& d = list.data;
    if (d.size() < 2)
        throw ContentError(list.where + ": the contents list has no count");
    // Only the count is read, low byte first; the entries themselves are not walked.
    return d[0] | d[1] << 8;
}

} // namespace

void CheckFactBookText(const SModuleContent& content)
{
    if (content.module != kModule)
        return;
    for (const auto& [key, resource] : content.resources)
        if (key.first == fbrec::kPageTextTag)
            CheckBody(content, resource);

    const SBuiltResource* index = content.Find(MakeResTag("IN#"), kContentsId);
    const SBuiltResource* list = content.Find(MakeResTag("IST"), kContentsId);
    // Having neither is allowed, but one alone is an error, reported at the place of the one that
    // exists.
    if (!index && !list)
        return;
    if (!index || !list)
        throw ContentError((index ? index : list)->where + ": the contents list IST " +
                           std::to_string(kContentsId) + " and its index IN# " + std::to_string(kContentsId) +
                           " go together");
    if (index->data.size() < 2 || index->data.size() % 2 != 0)
        throw ContentError(index->where + ": the contents index is whole 16-bit elements, the first unused");
    // The first element is not a page: 46 bytes are 23 elements and so 22 pages. The even size
    // tested above keeps both bytes of the last element inside the data.
    const int pages = int(index->data.size() / 2) - 1;
    if (ListEntries(*list) != pages)
        throw ContentError(list->where + ": the contents list has " + std::to_string(ListEntries(*list)) +
                           " lines, but its index names " + std::to_string(pages) + " pages");
    for (int i = 1; i <= pages; ++i) {
        // Read as signed, so 0xFFFF is -1 and falls below the first text page.
        const int page = int16_t(index->data[2 * size_t(i)] | index->data[2 * size_t(i) + 1] << 8);
        if (page < kFirstTextPage || page > kLastTextPage)
            throw ContentError(index->where + ": contents line " + std::to_string(i) + " opens page " +
                               std::to_string(page) + ", not one of the text pages 2 to 23");
    }
}

} // namespace content
