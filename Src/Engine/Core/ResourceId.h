// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resource tags and resource identifiers.
//
// A resource type is a tag of three or four printable characters held as a
// 32-bit number whose most significant non-zero byte is the first character
// ('SPR' is 0x535052). Ids are 16-bit: the thousands name the module, the
// rest the index within it; ids below 1000 are local to the current module.
#include <cstdint>
#include <string>

using ResTag = uint32_t;

// The tag value of a three- or four-character text ("SPR", "slot").
constexpr ResTag MakeResTag(const char* text)
{
    ResTag tag = 0;
    for (int i = 0; i < 4 && text[i] != '\0'; ++i) {
        tag = (tag << 8) | static_cast<uint8_t>(text[i]);
    }
    return tag;
}

// The tag's characters in reading order ("SPR" for 0x535052).
std::string ResTagText(ResTag tag);

// A tag text is three or four printable ASCII characters.
bool IsValidResTagText(const std::string& text);

// The tag as the module files store it: the characters in reading order, a
// three-character tag followed by a zero byte.
void ResTagToFileBytes(ResTag tag, uint8_t out[4]);
// The tag value of four stored bytes. Read as a little-endian number, a
// three-character tag has its first and third bytes exchanged, a
// four-character tag all four reversed.
ResTag ResTagFromFileBytes(const uint8_t bytes[4]);

namespace restag {
inline constexpr ResTag kIST = MakeResTag("IST");
inline constexpr ResTag kSND = MakeResTag("SND");
inline constexpr ResTag kPAL = MakeResTag("PAL");
inline constexpr ResTag kSPR = MakeResTag("SPR");
inline constexpr ResTag kPNT = MakeResTag("PNT");
inline constexpr ResTag kEXP = MakeResTag("EXP");
} // namespace restag

// The lowest local id of the shared range when there is no shared range.
inline constexpr int32_t kNoSharedStart = 1000;
// Local ids from here to 999 always belong to the current module.
inline constexpr int32_t kModuleOwnIdStart = 990;
// One resource manager per module number 0 to 99.
inline constexpr int32_t kResModuleCount = 100;

// Where a module-local id is looked for: the current module, and the
// shared range served by another module.
struct SResIdScope {
    int32_t currentModule = 0;
    int32_t sharedStart = kNoSharedStart;
    int32_t sharedBase = 0;
};

// The full id of an id below 1000 (local, or local with a sign); ids of
// 1000 and more come back unchanged. Opens nothing.
int16_t ResolveLocalResourceId(int16_t id, const SResIdScope& scope);

// The module resource file of a module: resource path (ending with a
// separator, or empty), short name, module number in decimal, ".res".
std::string ModuleResFileName(const std::string& resourcePath, const std::string& shortName,
                              int32_t module);
