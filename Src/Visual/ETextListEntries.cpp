// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/ETextListEntries.h"

#include <algorithm>
#include <cstring>

namespace textlist {

std::vector<std::string> ReadEntries(const uint8_t* data, size_t size, size_t limit)
{
    std::vector<std::string> entries;
    if (!data || size < 2)
        return entries;
    const int count = static_cast<int16_t>(static_cast<uint16_t>(data[0] | (data[1] << 8)));
    size_t at = 2;
    for (int i = 0; i < count && entries.size() < limit && at < size; ++i) {
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end)
            break; // unterminated: not an entry
        const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + at));
        entries.emplace_back(reinterpret_cast<const char*>(data + at), std::min(length, kMaxEntryLength));
        at += length + 1;
    }
    return entries;
}

void CutToWidth(CString2& line, int32_t width, const Measure& measure)
{
    if (line.GetLength() <= 0 || measure(line) <= width)
        return;
    // Cut as bytes: the line's bytes are characters of the font here.
    std::string bytes(line.GetChars(), static_cast<size_t>(line.GetLength()));
    const char ellipsis = static_cast<char>(CString2::kEllipsisGlyph);
    auto wide = [&bytes, width, &measure] {
        return measure(CString2(bytes.data(), static_cast<int16_t>(bytes.size()))) > width;
    };
    // The last character becomes the ellipsis; the one before it goes once
    // in any case, then as long as the line is still too wide.
    bytes.back() = ellipsis;
    bool first = true;
    while (bytes.size() > 1 && (first || wide())) {
        bytes.erase(bytes.size() - 2, 1);
        first = false;
    }
    line.Assign(bytes.data(), static_cast<int16_t>(bytes.size()));
}

} // namespace textlist
