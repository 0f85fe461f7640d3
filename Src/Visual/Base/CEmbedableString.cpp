// SPDX-License-Identifier: GPL-3.0-or-later
#include "Visual/Base/CEmbedableString.h"

#include <cstdint>
#include <functional>

CEmbedableString::~CEmbedableString() = default;

int16_t CEmbedableString::CountChar(char ch, const char* data, int16_t count) const
{
    if (data == nullptr || count <= 0)
        return 0;
    // Data of our own is walked no further than the string's end; other data
    // is the caller's to size, so its codes are taken at their word.
    int32_t available = INT32_MAX;
    if (Owns(data)) {
        std::less_equal<const char*> atOrBefore;
        const char* end = GetChars() + GetLength();
        available = atOrBefore(data, end) ? static_cast<int32_t>(end - data) : 0;
    }
    int16_t found = 0;
    int32_t at = 0;
    for (int16_t position = 0; position < count && at < available; ++position) {
        if (!IsCodeValue(static_cast<uint8_t>(data[at])) && data[at] == ch)
            ++found;
        int32_t span = PositionSpan(data + at, available - at);
        at += span;
    }
    return found;
}

int16_t CEmbedableString::Find(char ch) const
{
    const char* chars = GetChars();
    const int32_t length = GetLength();
    int32_t at = 0;
    for (int16_t position = 0; at < length; ++position) {
        if (!IsCodeValue(static_cast<uint8_t>(chars[at])) && chars[at] == ch)
            return position;
        at += PositionSpan(chars + at, length - at);
    }
    return -1;
}
