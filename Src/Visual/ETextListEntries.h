// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines of a scrollable text list as they come from a string-list
// resource, and the cut of a line that is wider than its row.
//
// A string list ('IST') is a little-endian 16-bit count, then that many
// zero-terminated strings. The reader takes what the resource really
// holds: it stops at the end of the data (a count larger than the strings
// present invents no empty lines, a last string without its zero is
// dropped), a negative count means none, and each entry is cut to the 255
// characters of the list's line buffer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Visual/Base/CString2.h"

namespace textlist {

// Characters an entry keeps (the line buffer holds 256 bytes with its zero).
inline constexpr size_t kMaxEntryLength = 255;
// Lines a list holds at most: line indexes are 16-bit.
inline constexpr size_t kMaxLines = 32767;

// Entries of a string list's bytes, at most `limit` of them.
std::vector<std::string> ReadEntries(const uint8_t* data, size_t size, size_t limit = kMaxLines);

// The pixel width of a text in the row's font.
using Measure = std::function<int32_t(const CString2& text)>;

// A line wider than the row ends in the ellipsis (0xC9), which stands in
// place of at least its last two characters; a line of one or two
// characters that does not fit keeps only the ellipsis. A line that fits
// is left as it is.
void CutToWidth(CString2& line, int32_t width, const Measure& measure);

} // namespace textlist
