// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/ResourceId.h"

// Converts resource tags between number, text and file bytes, turns local ids into full ones and
// builds module file names. The functions work on their arguments alone and share no state. A
// three-character tag has its zero byte on top in the number but last in the file, so the two byte
// converters must stay mirrors of each other.
std::string ResTagText(ResTag tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((tag >> shift) & 0xFF);
        if (c != '\0' || !text.empty()) {
            text.push_back(c);
        }
    }
    return text;
}

bool IsValidResTagText(const std::string& text)
{
    if (text.size() != 3 && text.size() != 4) {
        return false;
    }
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and fail the first test. A space
        // (0x20) is refused too.
        if (c < 0x21 || c > 0x7E) {
            return false;
        }
    }
    return true;
}

void ResTagToFileBytes(ResTag tag, uint8_t out[4])
{
    if ((tag >> 24) == 0) {
        out[0] = static_cast<uint8_t>(tag >> 16);
        out[1] = static_cast<uint8_t>(tag >> 8);
        out[2] = static_cast<uint8_t>(tag);
        out[3] = 0;
    } else {
        out[0] = static_cast<uint8_t>(tag >> 24);
        out[1] = static_cast<uint8_t>(tag >> 16);
        out[2] = static_cast<uint8_t>(tag >> 8);
        out[3] = static_cast<uint8_t>(tag);
    }
}

ResTag ResTagFromFileBytes(const uint8_t bytes[4])
{
    if (bytes[3] == 0) {
        return (ResTag{bytes[0]} << 16) | (ResTag{bytes[1]} << 8) | ResTag{bytes[2]};
    }
    return (ResTag{bytes[0]} << 24) | (ResTag{bytes[1]} << 16) | (ResTag{bytes[2]} << 8) |
           ResTag{bytes[3]};
}

// With current module 12, shared start 900 and shared base 5000, 45 gives 12045, 950 gives 5950,
// 995 gives 12995 and -45 gives -12045.
int16_t ResolveLocalResourceId(int16_t id, const SResIdScope& scope)
{
    if (id >= 1000) {
        return id;
    }
    const int32_t local = id % 1000; // keeps the sign of the id
    // The shared range is tested before the sign, as the engine always has.
    if (scope.sharedStart <= local && local < kModuleOwnIdStart) {
        return static_cast<int16_t>(local + scope.sharedBase);
    }
    if (local >= 0) {
        return static_cast<int16_t>(scope.currentModule * 1000 + local);
    }
    return static_cast<int16_t>(local - scope.currentModule * 1000);
}

std::string ModuleResFileName(const std::string& resourcePath, const std::string& shortName,
                              int32_t module)
{
    return resourcePath + shortName + std::to_string(module) + ".res";
}
