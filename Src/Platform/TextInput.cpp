// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/TextInput.h"

#include <cstdint>

namespace platform {
namespace {

// Code points of 0x80 to 0x9F in Windows-1252 (0 where the set leaves the
// code unused).
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

unsigned char Windows1252FromCodePoint(char32_t codePoint)
{
    if (codePoint < 0x20 || codePoint == 0x7F)
        return 0;
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return static_cast<unsigned char>(codePoint);
    for (int i = 0; i < 32; ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == codePoint)
            return static_cast<unsigned char>(0x80 + i);
    return 0;
}

std::string Windows1252FromUtf8(const char* utf8)
{
    std::string out;
    if (!utf8)
        return out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p) {
        const unsigned char lead = *p;
        int more = 0;
        char32_t cp = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1;
            cp = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2;
            cp = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3;
            cp = lead & 0x07;
            least = 0x10000;
        } else {
            ++p; // a stray continuation byte or an invalid lead
            continue;
        }
        ++p;
        bool ok = true;
        for (int i = 0; i < more; ++i) {
            if ((*p & 0xC0) != 0x80) {
                ok = false; // cut short: the byte starts the next character
                break;
            }
            cp = (cp << 6) | (*p & 0x3F);
            ++p;
        }
        // Overlong forms and surrogates are not characters.
        if (!ok || cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            continue;
        if (const unsigned char c = Windows1252FromCodePoint(cp))
            out.push_back(static_cast<char>(c));
    }
    return out;
}

} // namespace platform
