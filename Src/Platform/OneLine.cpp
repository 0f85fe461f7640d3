// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Platform/OneLine.h"

#include <cstddef>

namespace platform {
namespace {

// The length of the control character at `at`, or 0 when there is none.
size_t ControlAt(std::string_view text, size_t at)
{
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x20 || c == 0x7F)
        return 1;
    // U+0080 to U+009F: 0xC2 then 0x80 to 0x9F.
    if (c == 0xC2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        if (next >= 0x80 && next <= 0x9F)
            return 2;
    }
    return 0;
}

} // namespace

std::string OneLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (size_t at = 0; at < text.size();) {
        if (const size_t n = ControlAt(text, at)) {
            inRun = true;
            at += n;
            continue;
        }
        // A run becomes one space between two other characters, unless a
        // space stands on either side of it already.
        if (inRun && !out.empty() && out.back() != ' ' && text[at] != ' ')
            out += ' ';
        inRun = false;
        out += text[at];
        ++at;
    }
    return out;
}

} // namespace platform
