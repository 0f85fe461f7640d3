// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/PaletteKind.h"

#include <array>
#include <charconv>

#include "Engine/Display/PaletteFormat.h"
#include "Platform/PaletteDevice.h"

namespace content {
namespace {

// Entries 0 to 245: the static entries above the program's stay out.
constexpr int kStoredCount = platform::kLastProgramEntry + 1;

// Takes a word that is a number from end to end: "12x" stops before the end and fails, as does a
// leading '+', which from_chars does not accept. The value may have been written even when the
// answer is false, so callers must test the answer first.
bool ParseDecimal(const std::string& word, int lowest, int highest, int& value)
{
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value, 10);
    return !word.empty() && ec == std::errc() && ptr == end && value >= lowest && value <= highest;
}

// A '#' ends the line even in the middle of a word, so "10 1 2 3#sky" still gives four words. The
// carriage return counts as a blank, which lets files with CRLF line ends through.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == '#')
            break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::vector<std::string> Lines(const std::vector<uint8_t>& bytes)
{
    // Starts with one empty line so that back() is valid from the first byte on. A file ending in
    // a newline gives an empty last line, which CompilePalette skips.
    std::vector<std::string> lines(1);
    for (const uint8_t b : bytes) {
        if (b == '\n')
            lines.emplace_back();
        else
            lines.back().push_back(static_cast<char>(b));
    }
    return lines;
}

} // namespace

std::vector<uint8_t> CompilePalette(const std::vector<std::string>& lines, int32_t paletteId,
                                    const std::string& file)
{
    // Stored so that the engine's gamma correction for this palette id
    // turns each channel back into the colour the list asks for.
    const std::array<uint8_t, 256> store = palformat::InverseGammaTable(palformat::ProgramGamma(paletteId));
    // Zeroed, which is what makes unlisted entries black.
    std::array<palformat::SRgb, palformat::kMaxColors> colors{};
    std::array<bool, palformat::kMaxColors> listed{};
    for (size_t n = 0; n < lines.size(); ++n) {
        // Lines are counted from 1 for the message, blank ones included.
        const std::string where = file + ":" + std::to_string(n + 1);
        const std::vector<std::string> words = Words(lines[n]);
        if (words.empty())
            continue;
        int index = 0, red = 0, green = 0, blue = 0;
        if (words.size() != 4)
            throw ContentError(where + ": expected 'INDEX RED GREEN BLUE'");
        // This range check must come before the index is used on the two arrays below.
        if (!ParseDecimal(words[0], platform::kFirstProgramEntry, platform::kLastProgramEntry, index))
            throw ContentError(where + ": index '" + words[0] + "' is not a number from 10 to 245");
        if (!ParseDecimal(words[1], 0, 255, red) || !ParseDecimal(words[2], 0, 255, green) ||
            !ParseDecimal(words[3], 0, 255, blue))
            throw ContentError(where + ": red, green and blue are numbers from 0 to 255");
        if (listed[static_cast<size_t>(index)])
            throw ContentError(where + ": index " + words[0] + " is listed twice");
        listed[static_cast<size_t>(index)] = true;
        // The three channels have been held to 0 to 255, so they fit the 256 entries of the table.
        colors[static_cast<size_t>(index)] = {store[static_cast<size_t>(red)], store[static_cast<size_t>(green)],
                                              store[static_cast<size_t>(blue)]};
    }
    // The count covers entries 0 to 245, including the unlisted ones below 10 as black.
    return palformat::Encode(colors.data(), kStoredCount);
}

// Relies on in.Fail not returning, since args[0] is read right after the count test. The path in
// the messages is the source's place within the input folder.
std::vector<uint8_t> BuildPalette(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("expected palette SOURCE");
    return CompilePalette(Lines(in.ReadSource(in.args[0])), in.id, (in.folder / in.args[0]).string());
}

} // namespace content
