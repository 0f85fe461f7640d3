// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 'FIL' resource: the file types a file chooser offers. A filter text
// (pairs of a description and a pattern, each followed by "|", the whole
// ended by "||" and a zero byte), then a little-endian 16-bit count of type
// records (not aligned), then the records: the extension (zero-terminated,
// without a dot), the signature's offset and length (a byte each) and the
// signature's bytes. Type i belongs to filter i + 1.
//
// The bytes come from a module file: every count, length and text is
// checked against what is there, and a damaged resource is refused whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct SFileType {
    std::string extension;       // without the dot
    uint8_t offset = 0;          // where in the file the signature lies
    std::vector<uint8_t> signature;
};

struct SFileTypeList {
    std::string filterText;      // "Lab files (*.rsc)|*.rsc|...||"
    std::vector<SFileType> types;
};

// One filter of a filter text: what the user reads and the pattern.
struct SFileFilter {
    std::string description;
    std::string pattern;         // "*.bmp", "*.*", several joined by ";"
};

namespace filetypes {

// The list read from a resource's bytes; nothing when the bytes are not a
// whole, well-formed list (no zero byte ending the text, a count running
// past the end, a record cut short).
std::optional<SFileTypeList> Decode(const uint8_t* data, size_t size);
std::vector<uint8_t> Encode(const SFileTypeList& list);

// The extension of type `index` (0-based); an index outside the list gives
// type 0's; without types an empty text.
std::string ExtensionOf(const SFileTypeList& list, int index);

// The filters of a filter text, in order; a pair cut short ends the list.
std::vector<SFileFilter> SplitFilters(const std::string& filterText);

// The filter text with "All Files (*.*)|*.*" as its last filter: the text
// cut at its first "||", a "|" added when it does not end in one.
std::string WithAllFiles(const std::string& filterText);

// Whether the file's bytes (its start, as many as were read) carry the
// type's signature at its offset.
bool SignatureMatches(const SFileType& type, const uint8_t* data, size_t size);

// The index of the first type whose signature the bytes carry, or -1.
int MatchType(const SFileTypeList& list, const uint8_t* data, size_t size);

// Whether a file name fits a pattern ("*.bmp", "*.*", "*"; several
// joined by ";"), letters compared without case.
bool NameMatchesPattern(const std::string& name, const std::string& pattern);

// The text without case: whether `text` ends in "." + extension.
bool HasExtension(const std::string& text, const std::string& extension);

// The remembered filter as read from its resource: the value when it is 1
// to 4, else 1 (and the resource is to be written back as 1).
int16_t RepairedFilter(const uint8_t* data, size_t size, bool* repaired);

} // namespace filetypes
