// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/FileTypesKind.h"

#include <cctype>

#include "Engine/Core/FileTypeList.h"

namespace content {

namespace {

// Builds the file type list from the words of a manifest line. BuildFileTypes takes them in
// groups, three words for a filter and four for a type, gathers the filters into one '|'-separated
// text and each type's signature into bytes through HexDigit, then encodes the whole. Filters must
// come before types, and at least one filter is required, while types may be absent.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast to unsigned char matters, since tolower is undefined for negative values other than
    // EOF.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

// filter DESCRIPTION PATTERN ... type EXTENSION OFFSET HEXBYTES ...: the
// filters in their order, then the types in the order of the filters.
std::vector<uint8_t> BuildFileTypes(const SKindInput& in)
{
    const char* usage = "expected file-types (filter DESCRIPTION PATTERN)... (type EXTENSION OFFSET HEXBYTES)...";
    SFileTypeList list;
    size_t filters = 0;
    for (size_t i = 0; i < in.args.size();) {
        const std::string& word = in.args[i];
        // A group cut short by the end of the line fails this test and ends in the usage message.
        if (word == "filter" && i + 2 < in.args.size()) {
            const std::string& description = in.args[i + 1];
            const std::string& pattern = in.args[i + 2];
            if (description.empty() || pattern.empty() || description.find('|') != std::string::npos ||
                pattern.find('|') != std::string::npos)
                in.Fail("a filter's description and pattern are not empty and hold no '|'");
            if (!list.types.empty())
                in.Fail("the filters come before the types");
            // Each part gets its own '|', and one more closes the list after the loop: 'Pictures'
            // with '*.bmp' ends as 'Pictures|*.bmp||'.
            list.filterText += description + "|" + pattern + "|";
            ++filters;
            i += 3;
        } else if (word == "type" && i + 3 < in.args.size()) {
            SFileType type;
            type.extension = in.args[i + 1];
            if (type.extension.empty() || type.extension.find('.') != std::string::npos)
                in.Fail("a type's extension is given without the dot");
            const std::string& offsetWord = in.args[i + 2];
            int offset = 0;
            // Three digits at most keep the sum below 1000, so it cannot overflow before the test
            // against 255.
            if (offsetWord.empty() || offsetWord.size() > 3)
                in.Fail("a signature's offset is 0 to 255");
            for (char c : offsetWord) {
                if (c < '0' || c > '9')
                    in.Fail("a signature's offset is 0 to 255");
                offset = offset * 10 + (c - '0');
            }
            if (offset > 255)
                in.Fail("a signature's offset is 0 to 255");
            type.offset = static_cast<uint8_t>(offset);
            const std::string& hex = in.args[i + 3];
            if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 510)
                in.Fail("a signature is 1 to 255 bytes in hex digits");
            // Two digits make a byte, high half first: '4D' is 4 * 16 + 13 = 77. The even length
            // tested above keeps k + 1 in range.
            for (size_t k = 0; k < hex.size(); k += 2) {
                const int hi = HexDigit(hex[k]);
                const int lo = HexDigit(hex[k + 1]);
                if (hi < 0 || lo < 0)
                    in.Fail("a signature is 1 to 255 bytes in hex digits");
                type.signature.push_back(static_cast<uint8_t>(hi * 16 + lo));
            }
            list.types.push_back(std::move(type));
            i += 4;
        } else {
            // The index does not move here, so the loop depends on Fail not returning.
            in.Fail(usage);
        }
    }
    if (filters == 0)
        in.Fail(usage);
    list.filterText += "|";
    return filetypes::Encode(list);
}

} // namespace content
