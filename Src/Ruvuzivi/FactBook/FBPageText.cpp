// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBPageText.h"

#include "Visual/Base/CString2.h"

#include <algorithm>

namespace fbtext {
namespace {

constexpr bool IsCodeByte(uint8_t b) { return CString2::IsCodeValue(b); }

// A character of the fonts' 8-bit set: no control byte, no code byte.
constexpr bool IsTitleCharacter(uint8_t b) { return b >= 0x20 && b != 0x7F && !IsCodeByte(b); }
// The body may break its lines too.
constexpr bool IsBodyCharacter(uint8_t b) { return IsTitleCharacter(b) || b == '\n' || b == '\r' || b == '\t'; }
// A character that shows something: no blank, no line break.
constexpr bool IsShownCharacter(uint8_t b) { return IsTitleCharacter(b) && b != ' ' && b != 0xA0; }
constexpr bool IsWordCharacter(uint8_t b) { return IsBodyCharacter(b) && IsShownCharacter(b); }

// Bytes the fonts would read as the start of an embedded code are dropped
// from every text the page shows.
std::string WithoutCodeBytes(const uint8_t* bytes, size_t size)
{
    std::string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        if (!IsCodeByte(bytes[i]))
            out.push_back(char(bytes[i]));
    return out;
}

// A link number: 1 to 5 decimal digits, at most 32767; -1 otherwise.
int32_t LinkNumber(std::string_view digits)
{
    if (digits.empty() || digits.size() > kMaxNumberDigits)
        return -1;
    int32_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value <= INT16_MAX ? value : -1;
}

} // namespace

SPageText ParsePageText(const uint8_t* bytes, size_t size)
{
    SPageText page;
    if (bytes == nullptr || size <= 2)
        return page;
    // The text ends at its zero byte, or at the end of the resource.
    const uint8_t* const begin = bytes + 2;
    const uint8_t* const end = std::find(begin, bytes + size, uint8_t(0));
    const std::string text = WithoutCodeBytes(begin, size_t(end - begin));

    const size_t separator = text.find('>');
    page.title = text.substr(0, std::min(separator, kMaxTitleBytes));
    if (separator == std::string::npos)
        return page;

    // The body as written, cut to what the page holds; a markup that would
    // cross the cut goes with it, so no half markup is ever shown.
    const std::string_view raw = std::string_view(text).substr(separator + 1);
    const size_t limit = std::min(raw.size(), kMaxBodyBytes);
    size_t at = 0;
    while (at < limit) {
        const char c = raw[at];
        if (c != '<' || at + 1 >= raw.size() || (raw[at + 1] != '#' && raw[at + 1] != '!')) {
            page.body.push_back(c);
            ++at;
            continue;
        }
        const size_t close = raw.find('>', at + 2);
        if (raw[at + 1] == '!') {
            // An unclosed comment stays as text, where the author sees it.
            if (close == std::string_view::npos) {
                page.body.push_back(c);
                ++at;
                continue;
            }
            if (close >= limit)
                break;
            at = close + 1;
            continue;
        }
        const size_t comma = raw.find(',', at + 2);
        if (close == std::string_view::npos || comma == std::string_view::npos || comma > close) {
            // Not a link: the characters are shown as they are.
            page.body.push_back(c);
            ++at;
            continue;
        }
        if (close >= limit)
            break;
        const int32_t picture = LinkNumber(raw.substr(at + 2, comma - at - 2));
        const int32_t target = LinkNumber(raw.substr(comma + 1, close - comma - 1));
        // A link the page frame cannot hold leaves nothing behind.
        if (picture >= 0 && target >= 0 && page.links.size() < kMaxLinks)
            page.links.push_back({int16_t(picture), int16_t(target), int32_t(page.body.size())});
        at = close + 1;
    }
    return page;
}

bool IsPageText(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size <= 2)
        return false;
    const uint8_t* const begin = bytes + 2;
    const uint8_t* const end = std::find(begin, bytes + size, uint8_t(0));
    if (end == bytes + size)
        return false;
    const uint8_t* const separator = std::find(begin, end, uint8_t('>'));
    if (separator == end)
        return false;
    const size_t title = size_t(separator - begin);
    const size_t body = size_t(end - separator - 1);
    return title >= 1 && title <= kMaxTitleBytes && body <= kMaxBodyBytes &&
           std::all_of(begin, separator, IsTitleCharacter) && std::any_of(begin, separator, IsShownCharacter) &&
           std::all_of(separator + 1, end, IsBodyCharacter);
}

bool HasWords(const uint8_t* bytes, size_t size)
{
    if (!IsPageText(bytes, size))
        return false;
    const uint8_t* const begin = bytes + 2;
    const uint8_t* const end = std::find(begin, bytes + size, uint8_t(0));
    // The markup is no word: a body of links and comments alone shows none.
    const std::string shown = ParsePageText(bytes, size).body;
    return std::any_of(shown.begin(), shown.end(), [](char c) { return IsWordCharacter(uint8_t(c)); }) &&
           std::none_of(end + 1, bytes + size, IsWordCharacter);
}

bool IsDuplicateLink(const std::vector<SPageLink>& links, size_t i)
{
    if (i >= links.size())
        return false;
    for (size_t j = 0; j < i; ++j)
        if (links[j].picture == links[i].picture)
            return true;
    return false;
}

bool HasSeeAlsoEntry(const std::vector<SPageLink>& links, size_t i)
{
    return i < links.size() && !IsSoundTarget(links[i].target) && !IsDuplicateLink(links, i);
}

std::vector<int32_t> FindPictureCodes(const char* bytes, int32_t size)
{
    std::vector<int32_t> offsets;
    if (bytes == nullptr)
        return offsets;
    for (int32_t at = 0; at < size;) {
        const int32_t span = CString2::PositionSpan(bytes + at, size - at);
        if (uint8_t(bytes[at]) == CString2::kPictureCode && span == CString2::kPictureCodeSize)
            offsets.push_back(at);
        at += std::max<int32_t>(span, 1);
    }
    return offsets;
}

int16_t ContentsIndexPage(const uint8_t* index, size_t size, int32_t line)
{
    if (index == nullptr || line < 0)
        return 0;
    const size_t at = (size_t(line) + 1) * 2;
    if (at + 2 > size)
        return 0;
    return int16_t(uint16_t(index[at] | index[at + 1] << 8));
}

} // namespace fbtext
