// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/LabKinds.h"

#include <charconv>
#include <set>

namespace content {

// Turns the arguments of a content line into resource bytes, and reads slot tables back. BuildText
// copies checked text, while BuildSlotTable parses a source file line by line into four-byte
// entries, whose last two bytes SlotTableLabs decodes again. Both builders stop at the first bad
// input, so no partial result is returned.
std::vector<uint8_t> BuildText(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("expected text \"TEXT\"");
    const std::string& text = in.args[0];
    if (text.empty())
        in.Fail("the text is empty");
    // Unsigned, so bytes from 0x80 up, as in UTF-8 text, pass.
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            in.Fail("the text holds a control character");
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> BuildSlotTable(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("expected slot-table SOURCE");
    const std::vector<uint8_t> bytes = in.ReadSource(in.args[0]);
    std::vector<uint8_t> table;
    std::set<int> seen;
    std::string line;
    int number = 0;
    auto take = [&]() {
        // Lines without words count too, so that messages give the source's own line numbers.
        ++number;
        const std::string where = in.args[0] + ":" + std::to_string(number);
        const std::vector<std::string> words = SplitManifestLine(line, where);
        line.clear();
        if (words.empty())
            return;
        if (words.size() != 1)
            throw ContentError(where + ": expected one lab id a line");
        int id = 0;
        const std::string& word = words[0];
        const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
        if (ec != std::errc() || end != word.data() + word.size() || id < -32768 || id > 32767)
            throw ContentError(where + ": '" + word + "' is not a lab id (-32768 to 32767)");
        // Only 0 may repeat, as several slots can be empty.
        if (id != 0 && !seen.insert(id).second)
            throw ContentError(where + ": lab " + word + " has a slot already");
        // Checked before adding: the 250th entry still fits, the 251st fails.
        if (table.size() / 4 == kMaxLabSlots)
            throw ContentError(where + ": a lab container has at most " + std::to_string(kMaxLabSlots) + " slots");
        // The picture word is the reader's business at run time.
        table.push_back(0);
        table.push_back(0);
        // High byte first: -2 becomes 0xFFFE, stored as FF FE.
        table.push_back(static_cast<uint8_t>(static_cast<uint16_t>(id) >> 8));
        table.push_back(static_cast<uint8_t>(id));
    };
    for (const uint8_t b : bytes) {
        if (b == '\n')
            take();
        else if (b != '\r')
            line.push_back(static_cast<char>(b));
    }
    // The last line may lack its newline.
    if (!line.empty())
        take();
    return table;
}

std::vector<int16_t> SlotTableLabs(const std::vector<uint8_t>& table)
{
    std::vector<int16_t> labs;
    // Fewer than four bytes left at the end are ignored.
    for (size_t i = 0; i + 4 <= table.size(); i += 4)
        labs.push_back(static_cast<int16_t>((table[i + 2] << 8) | table[i + 3]));
    return labs;
}

} // namespace content
