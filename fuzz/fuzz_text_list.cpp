// SPDX-License-Identifier: GPL-3.0-or-later
// A scrollable text list's lines from outside bytes: the string-list reader
// and the ellipsis cut of every line it gives. The reader must never read
// past the data, give more than the limit or an entry longer than the line
// buffer; the cut must end, and leave a line that fits or is only the
// ellipsis.
#include "Visual/ETextListEntries.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the row width and the list limit; the rest is
    // the resource.
    if (size < 1)
        return 0;
    const int32_t width = data[0];
    const size_t limit = 1 + (data[0] % 64);
    const std::vector<std::string> entries = textlist::ReadEntries(data + 1, size - 1, limit);
    Check(entries.size() <= limit);
    // A glyph per byte value: widths 0 to 7, the ellipsis 4.
    const textlist::Measure measure = [](const CString2& s) {
        int32_t w = 0;
        for (int16_t i = 0; i < s.GetLength(); ++i) {
            const auto c = static_cast<uint8_t>(s.GetChars()[i]);
            w += c == CString2::kEllipsisGlyph ? 4 : c % 8;
        }
        return w;
    };
    for (const std::string& e : entries) {
        Check(e.size() <= textlist::kMaxEntryLength);
        CString2 line(e.data(), static_cast<int16_t>(e.size()));
        const bool fitted = measure(line) <= width;
        textlist::CutToWidth(line, width, measure);
        Check(line.GetChars()[line.GetLength()] == '\0');
        if (fitted) {
            Check(line.GetLength() == static_cast<int16_t>(e.size()));
        } else {
            Check(line.GetLength() >= 1);
            Check(static_cast<uint8_t>(line.GetChars()[line.GetLength() - 1]) == CString2::kEllipsisGlyph);
            Check(line.GetLength() == 1 || measure(line) <= width);
            Check(line.GetLength() + 1 <= static_cast<int16_t>(e.size()) || e.size() <= 2);
        }
    }
    return 0;
}
