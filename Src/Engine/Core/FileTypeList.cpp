// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/FileTypeList.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace filetypes {

namespace {

// Converts the file-type list between bytes and structures and answers a file chooser's questions
// about it. Decode splits the bytes into filter text and type records, and Encode lays them out
// again in the same order. MatchType and ExtensionOf then work on the records, SplitFilters and
// WithAllFiles on the text. Letter case is dropped through Lower, which goes by way of unsigned
// char because tolower is undefined for negative values other than EOF.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Lower(x) == Lower(y);
           });
}

// '*' any run, '?' any one character; letters without case.
bool Glob(const char* pattern, const char* pe, const char* name, const char* ne)
{
    // star remembers the last '*' and resume the name position it is tried from. On a mismatch the
    // '*' takes one more character and matching restarts behind it, so no recursion is needed.
    // With "*.bmp" and "a.b.bmp", the try at the first dot fails at the second dot, and the star
    // grows until it covers "a.b".
    const char* star = nullptr;
    const char* resume = nullptr;
    while (name < ne) {
        if (pattern < pe && (*pattern == '?' || Lower(*pattern) == Lower(*name))) {
            ++pattern;
            ++name;
        } else if (pattern < pe && *pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up here: stars left over may stand for nothing, but any other pattern
    // character left means no match.
    while (pattern < pe && *pattern == '*')
        ++pattern;
    return pattern == pe;
}

} // namespace

std::optional<SFileTypeList> Decode(const uint8_t* data, size_t size)
{
    if (!data)
        return std::nullopt;
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!end)
        return std::nullopt;
    SFileTypeList list;
    list.filterText.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(end - data));
    size_t at = static_cast<size_t>(end - data) + 1;
    // at is at most size, so the subtraction cannot wrap. The later checks compare against what
    // remains in the same way, which depends on at not passing size.
    if (size - at < 2)
        return std::nullopt;
    // Low byte first: the bytes 02 01 give 258.
    const unsigned count = data[at] | (unsigned{data[at + 1]} << 8);
    at += 2;
    for (unsigned i = 0; i < count; ++i) {
        const auto* zero = static_cast<const uint8_t*>(std::memchr(data + at, 0, size - at));
        if (!zero)
            return std::nullopt;
        SFileType type;
        type.extension.assign(reinterpret_cast<const char*>(data + at), static_cast<size_t>(zero - (data + at)));
        at = static_cast<size_t>(zero - data) + 1;
        if (size - at < 2)
            return std::nullopt;
        type.offset = data[at];
        const size_t length = data[at + 1];
        at += 2;
        if (size - at < length)
            return std::nullopt;
        type.signature.assign(data + at, data + at + length);
        at += length;
        list.types.push_back(std::move(type));
    }
    // Bytes after the last record are ignored.
    return list;
}

std::vector<uint8_t> Encode(const SFileTypeList& list)
{
    std::vector<uint8_t> out(list.filterText.begin(), list.filterText.end());
    out.push_back(0);
    // The count field has 16 bits, so types past the first 65535 are left out.
    const size_t count = std::min<size_t>(list.types.size(), 0xFFFF);
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(count >> 8));
    for (size_t i = 0; i < count; ++i) {
        const SFileType& type = list.types[i];
        out.insert(out.end(), type.extension.begin(), type.extension.end());
        out.push_back(0);
        out.push_back(type.offset);
        // The length field is one byte, so a longer signature is cut to its first 255 bytes.
        const size_t length = std::min<size_t>(type.signature.size(), 255);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), type.signature.begin(), type.signature.begin() + static_cast<ptrdiff_t>(length));
    }
    return out;
}

std::string ExtensionOf(const SFileTypeList& list, int index)
{
    if (list.types.empty())
        return {};
    if (index < 0 || static_cast<size_t>(index) >= list.types.size())
        index = 0;
    return list.types[static_cast<size_t>(index)].extension;
}

std::vector<SFileFilter> SplitFilters(const std::string& filterText)
{
    std::vector<SFileFilter> filters;
    size_t at = 0;
    while (at < filterText.size()) {
        const size_t bar = filterText.find('|', at);
        // An empty description ends the list, which is how the closing "||" stops the loop: in
        // "A|*.a||" the first pair ends at index 5, at becomes 6, and the bar found there equals
        // at.
        if (bar == std::string::npos || bar == at)
            break;
        const size_t bar2 = filterText.find('|', bar + 1);
        if (bar2 == std::string::npos || bar2 == bar + 1)
            break;
        filters.push_back({filterText.substr(at, bar - at), filterText.substr(bar + 1, bar2 - bar - 1)});
        at = bar2 + 1;
    }
    return filters;
}

std::string WithAllFiles(const std::string& filterText)
{
    // Without a "||", find gives npos and substr takes the whole text. "A|*.a||" is cut to "A|*.a"
    // and gets one bar back before the new pair.
    std::string text = filterText.substr(0, filterText.find("||"));
    if (!text.empty() && text.back() != '|')
        text += '|';
    return text + "All Files (*.*)|*.*||";
}

bool SignatureMatches(const SFileType& type, const uint8_t* data, size_t size)
{
    // Added as size_t, so a sum above 255 does not wrap. An empty signature matches any data that
    // reaches its offset.
    const size_t need = size_t{type.offset} + type.signature.size();
    if (!data || size < need)
        return false;
    return std::equal(type.signature.begin(), type.signature.end(), data + type.offset);
}

int MatchType(const SFileTypeList& list, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < list.types.size(); ++i)
        if (SignatureMatches(list.types[i], data, size))
            return static_cast<int>(i);
    return -1;
}

bool NameMatchesPattern(const std::string& name, const std::string& pattern)
{
    size_t at = 0;
    // The last piece sets semi to the pattern's size, so at ends one past it and the loop stops.
    // Empty pieces, as in "*.a;;*.b", match nothing.
    while (at <= pattern.size()) {
        size_t semi = pattern.find(';', at);
        if (semi == std::string::npos)
            semi = pattern.size();
        std::string one = pattern.substr(at, semi - at);
        // Trimmed; "*.*" is every file, with or without a dot.
        while (!one.empty() && one.front() == ' ')
            one.erase(one.begin());
        while (!one.empty() && one.back() == ' ')
            one.pop_back();
        if (one == "*.*" || one == "*")
            return true;
        if (!one.empty() && Glob(one.data(), one.data() + one.size(), name.data(), name.data() + name.size()))
            return true;
        at = semi + 1;
    }
    return false;
}

bool HasExtension(const std::string& text, const std::string& extension)
{
    // Room for the dot is counted too, which also keeps the subtraction below from wrapping.
    if (text.size() < extension.size() + 1)
        return false;
    const size_t dot = text.size() - extension.size() - 1;
    return text[dot] == '.' && EqualNoCase(text.substr(dot + 1), extension);
}

int16_t RepairedFilter(const uint8_t* data, size_t size, bool* repaired)
{
    int16_t value = 0;
    // With fewer than two bytes the value stays 0, which lies outside 1 to 4 and so becomes 1 as
    // well.
    if (data && size >= 2)
        value = static_cast<int16_t>(data[0] | (data[1] << 8));
    const bool bad = value < 1 || value > 4;
    if (repaired)
        *repaired = bad;
    return bad ? int16_t{1} : value;
}

} // namespace filetypes
