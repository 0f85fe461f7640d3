// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/FactBookKinds.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <set>

namespace content {
namespace {

// Turns page files into the fact book's text and record resources, then checks the electricity
// section they form. Both builders go through ReadPage and ParsePageSource, which reads the header
// up to '---', joins the body into paragraphs and converts the text to the book's character set;
// each builder then encodes its half of the result. The text and the record meet again by id:
// BuildPageRecord stores its own id as the text id, and CheckFactBookResources follows it from
// record to text. That check needs the finished module, since links and text ids point across
// resources.
constexpr int kModule = 5;
constexpr int32_t kElectricityBase = 5700;
constexpr int kElectricityLastPage = 23;

// What the book's fonts draw besides ASCII 32 to 126: the quotes, bullet
// and dashes 0x91 to 0x97 and 0xA0 to 0xFC, where 0xB0 is drawn as the
// infinity sign and 0xC9 as the ellipsis. 0xFD to 0xFF start style codes.
int Cp1252Of(uint32_t code)
{
    if (code >= 0x20 && code < 0x7F)
        return int(code);
    static const std::map<uint32_t, int> high = {
        {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94},
        {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97}, {0x221E, 0xB0}, {0x2026, 0xC9},
    };
    // The table is asked before the plain range below, because its characters have codes that
    // differ from the bytes that draw them.
    if (const auto found = high.find(code); found != high.end())
        return found->second;
    // Bytes 0xB0 and 0xC9 draw other signs, so U+00B0 and U+00C9 are refused here instead of
    // showing as infinity and an ellipsis.
    if (code >= 0xA0 && code <= 0xFC && code != 0xB0 && code != 0xC9)
        return int(code);
    return -1;
}

// One UTF-8 line in Windows-1252; throws naming the place of a character
// the book cannot show.
std::string ToCp1252(const std::string& line, const std::string& where)
{
    std::string out;
    for (size_t i = 0; i < line.size();) {
        const auto lead = static_cast<uint8_t>(line[i]);
        // The lead byte tells how many bytes follow it; a stray continuation byte such as 0x80
        // gives -1.
        int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
        // A sequence must end inside the line, or the loop below would read past it. A single byte
        // needs no such room, and the added 1 keeps this test from firing for it.
        if (extra < 0 || i + extra >= line.size() + (extra == 0 ? 1 : 0))
            throw ContentError(where + ": the text is not UTF-8");
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 bytes to follow. E2
        // 80 99 gives 0x2, then 0x80, then 0x2019, which the table turns into the byte 0x92.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(line[i + k]);
            if ((next & 0xC0) != 0x80)
                throw ContentError(where + ": the text is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        const int byte = Cp1252Of(code);
        if (byte < 0) {
            // At most 21 bits reach this point, so the longest text is 'U+' with six digits and
            // fits.
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", unsigned(code));
            throw ContentError(where + ": the character " + hex + " is not one the book's fonts show");
        }
        out.push_back(static_cast<char>(byte));
        i += size_t(extra) + 1;
    }
    return out;
}

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads exactly count numbers parted by blanks or tabs. Runs of blanks yield empty words, which
// are skipped, so '12  -3' is two numbers.
std::vector<int16_t> Numbers(const std::string& value, size_t count, const std::string& where)
{
    std::vector<int16_t> out;
    size_t at = 0;
    while (at < value.size()) {
        const size_t end = value.find_first_of(" \t", at);
        const std::string word = value.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!word.empty()) {
            int number = 0;
            const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), number);
            // The whole word must be consumed, so '12a' fails, and the range is tested while the
            // value is still an int, before the cast could wrap it.
            if (ec != std::errc() || ptr != word.data() + word.size() || number < -32768 || number > 32767)
                throw ContentError(where + ": '" + word + "' is not a 16-bit number");
            out.push_back(static_cast<int16_t>(number));
        }
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (out.size() != count)
        throw ContentError(where + ": expected " + std::to_string(count) + (count == 1 ? " number" : " numbers"));
    return out;
}

// Splits at line feeds and drops a carriage return before one. Both 'a' and 'a' with a line end
// give one line, and an empty file gives none.
std::vector<std::string> Lines(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> lines(1);
    for (const uint8_t b : bytes) {
        if (b == '\n') {
            if (!lines.back().empty() && lines.back().back() == '\r')
                lines.back().pop_back();
            lines.emplace_back();
        } else {
            lines.back().push_back(static_cast<char>(b));
        }
    }
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

// Shared by both builders, so a text and a record made from the same file pass the same checks.
SPageSource ReadPage(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail(std::string("expected ") + "TAG ID " + (in.tag == "CST" ? "fbtext" : "fbrecord") + " PAGE-FILE");
    return ParsePageSource(in.ReadSource(in.args[0]), (in.folder / in.args[0]).string());
}

} // namespace

SPageSource ParsePageSource(const std::vector<uint8_t>& bytes, const std::string& file)
{
    SPageSource page;
    const std::vector<std::string> lines = Lines(bytes);
    // Field names already met; it catches repeats and, after the loop, tells which required fields
    // are lacking.
    std::set<std::string> seen;
    size_t n = 0;
    bool ended = false;
    for (; n < lines.size(); ++n) {
        const std::string where = file + ":" + std::to_string(n + 1);
        const std::string line = Trim(lines[n]);
        // n moves past the marker and carries on into the body loop, where '---' and lines
        // starting with '#' are ordinary text.
        if (line == "---") {
            ended = true;
            ++n;
            break;
        }
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first colon splits the line, so a title may hold colons of its own.
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            throw ContentError(where + ": expected 'FIELD: VALUE' or the line '---' before the body");
        const std::string field = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (!seen.insert(field).second)
            throw ContentError(where + ": the field '" + field + "' is given twice");
        fbrec::SFBPageRecord& r = page.record;
        if (field == "title") {
            page.title = ToCp1252(value, where);
            // The size is taken after conversion, when one character is one byte, so accented
            // letters do not count double.
            if (page.title.empty() || page.title.size() > fbrec::kMaxTitleBytes)
                throw ContentError(where + ": a title has 1 to 59 characters");
            if (page.title.find('>') != std::string::npos)
                throw ContentError(where + ": a title may not hold '>', which ends it");
        } else if (field == "page") {
            if (value != "contents" && value != "text")
                throw ContentError(where + ": a page is 'contents' or 'text'");
            r.pageKind = value == "contents" ? fbrec::kContentsPageKind : 0;
        } else if (field == "demo") {
            r.demoKind = Numbers(value, 1, where)[0];
            if (r.demoKind < 0 || r.demoKind > 6)
                throw ContentError(where + ": a demo kind is 0 (none) to 6");
        } else if (field.size() == 8 && field.starts_with("button-") && field[7] >= '1' && field[7] <= '4') {
            // The digit picks the slot counting from 0: 'button-2: 5710 3 4' fills buttons[1] with
            // 5710, 3 and 4.
            const std::vector<int16_t> v = Numbers(value, 3, where);
            r.buttons[field[7] - '1'] = {v[0], v[1], v[2]};
        } else if (field == "intro") {
            const std::vector<int16_t> v = Numbers(value, 2, where);
            r.introBase = v[0];
            r.introCount = v[1];
        } else if (field == "base-picture") {
            r.basePicture = Numbers(value, 1, where)[0];
        } else if (field == "no-base") {
            r.noBase = Numbers(value, 1, where)[0];
        } else if (field == "reset") {
            r.reset = Numbers(value, 1, where)[0];
        } else {
            throw ContentError(where + ": unknown field '" + field + "'");
        }
    }
    if (!ended)
        throw ContentError(file + ": no line '---' ends the header");
    // The other fields may be left out and then keep the values a new record starts with.
    for (const char* needed : {"title", "page"})
        if (!seen.count(needed))
            throw ContentError(file + ": the header lacks the field '" + needed + "'");

    // The body: the lines of a paragraph join with a blank, an empty line
    // ends a paragraph and shows as an empty line between the two.
    std::string body;
    // Stays true from the first text line on. Until then empty lines are not counted, so a body
    // cannot start with breaks.
    bool paragraphOpen = false;
    int pendingBreaks = 0;
    for (; n < lines.size(); ++n) {
        const std::string where = file + ":" + std::to_string(n + 1);
        const std::string line = Trim(lines[n]);
        if (line.empty()) {
            if (paragraphOpen)
                ++pendingBreaks;
            continue;
        }
        const std::string text = ToCp1252(line, where);
        // Breaks are written only when more text follows, so trailing empty lines vanish, and
        // several in a row count as one: a, b, two empty lines, c gives 'a b', two line feeds,
        // 'c'.
        if (pendingBreaks > 0)
            body += "\n\n";
        else if (paragraphOpen)
            body += ' ';
        body += text;
        paragraphOpen = true;
        pendingBreaks = 0;
    }
    if (body.size() > fbrec::kMaxBodyBytes)
        throw ContentError(file + ": the body is " + std::to_string(body.size()) +
                           " bytes, more than the 1999 a page holds");
    // Markup is checked on the joined body, because a link or comment may run over several source
    // lines; its fault therefore names the file without a line.
    const fbrec::SBodyMarkup markup = fbrec::ParseBodyMarkup(body);
    if (!markup.fault.empty())
        throw ContentError(file + ": " + markup.fault);
    page.body = std::move(body);
    return page;
}

std::vector<uint8_t> BuildPageText(const SKindInput& in)
{
    const SPageSource page = ReadPage(in);
    return fbrec::EncodePageText(page.title, page.body);
}

std::vector<uint8_t> BuildPageRecord(const SKindInput& in)
{
    SPageSource page = ReadPage(in);
    // The record points at the CST with its own id, so the manifest must give both resources of a
    // page the same number.
    page.record.textId = static_cast<int16_t>(in.id);
    return fbrec::EncodePageRecord(page.record);
}

void CheckFactBookResources(const SModuleContent& content)
{
    if (content.module != kModule)
        return;
    // A single page record or page text makes the section count as present, and then all 23
    // records are required.
    bool anyPage = false;
    for (const auto& [key, resource] : content.resources)
        anyPage = anyPage || key.first == fbrec::kPageRecordTag || key.first == fbrec::kPageTextTag;
    if (!anyPage)
        return;

    const std::string module = "module " + std::to_string(kModule);
    for (int page = 1; page <= kElectricityLastPage; ++page) {
        const int32_t id = kElectricityBase + page;
        const SBuiltResource* record = content.Find(fbrec::kPageRecordTag, id);
        if (!record)
            throw ContentError(module + ": the electricity section has no page record FBP " + std::to_string(id) +
                               " (its pages are 1 to 23)");
        // The size is settled before decoding, which relies on the full layout.
        if (record->data.size() != fbrec::kPageRecordSize)
            throw ContentError(record->where + ": FBP " + std::to_string(id) + " is not 40 bytes");
        const fbrec::SFBPageRecord r = fbrec::DecodePageRecord(record->data);
        // Works both ways: page 1 must be the contents page and no other page may be.
        if (r.IsContentsPage() != (page == 1))
            throw ContentError(record->where + ": " +
                               (page == 1 ? "page 1 must be the contents page" : "only page 1 is a contents page"));
        const SBuiltResource* text = content.Find(fbrec::kPageTextTag, r.textId);
        if (!text)
            throw ContentError(record->where + ": the text id " + std::to_string(r.textId) + " names no CST");
        const std::vector<uint8_t>& d = text->data;
        // Data shorter than the lead leaves an empty range, so the zero byte is not found and the
        // text is refused below.
        const auto begin = d.size() >= fbrec::kPageTextLeadBytes ? d.begin() + fbrec::kPageTextLeadBytes : d.end();
        const auto zero = std::find(begin, d.end(), uint8_t{0});
        // The mark is sought only before the zero byte; a '>' behind it does not end a title.
        const auto mark = std::find(begin, zero, uint8_t{'>'});
        if (zero == d.end() || mark == zero)
            throw ContentError(text->where + ": CST " + std::to_string(r.textId) +
                               " is not a page text: two lead bytes, the title, '>', the body, a zero byte");
        const size_t titleBytes = size_t(mark - begin);
        if (titleBytes < 1 || titleBytes > fbrec::kMaxTitleBytes)
            throw ContentError(text->where + ": the title is " + std::to_string(titleBytes) +
                               " bytes, not 1 to 59");
        for (auto c = begin; c != mark; ++c)
            if (*c >= 0xFD)
                throw ContentError(text->where + ": the title holds the style byte " + std::to_string(*c));
        // Both end marks are left out of the count: with '>' at offset 5 and the zero byte at 10,
        // the body is 4 bytes.
        if (size_t(zero - mark) - 1 > fbrec::kMaxBodyBytes)
            throw ContentError(text->where + ": the body is more than the 1999 bytes a page holds");
        const fbrec::SPageText shown = fbrec::DecodePageText(d);
        for (const fbrec::SPageLink& link : fbrec::ParseBodyMarkup(shown.body).links) {
            if (!content.Find(MakeResTag("SPR"), link.picture))
                throw ContentError(text->where + ": a link shows the picture " + std::to_string(link.picture) +
                                   ", which the module lacks");
            // The target is a sound id or a page number depending on the link, so it is tested
            // against the sounds or against the page range.
            if (link.IsSound()) {
                if (!content.Find(MakeResTag("SND"), link.target))
                    throw ContentError(text->where + ": a link plays the sound " + std::to_string(link.target) +
                                       ", which the module lacks");
            } else if (link.target < 1 || link.target > kElectricityLastPage) {
                throw ContentError(text->where + ": a link leads to page " + std::to_string(link.target) +
                                   ", not one of the section's pages 1 to 23");
            }
        }
    }
}

} // namespace content
