// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

#include "Engine/Core/LittleEndian.h"

#include <algorithm>
#include <cctype>

namespace fbrec {
namespace {

// Converts page records and page texts to bytes and back, and reads the links out of a page body.
// Fields flattens a record into 20 numbers for the encoder, while the decoder lists the same order
// itself, so the two must change together. The text encoder writes the lead, the '>' and the zero
// byte that the text decoder relies on. ParseBodyMarkup works on a decoded body and stops at the
// first fault.
constexpr size_t kFieldCount = kPageRecordSize / 2;

void Fields(const SFBPageRecord& r, int16_t (&out)[kFieldCount])
{
    out[0] = r.pageKind;
    out[1] = r.textId;
    out[2] = r.demoKind;
    // Button b takes three fields from 3 + 3 * b: button 2 fills 9 to 11, and button 3 ends at 14,
    // just before introBase.
    for (int b = 0; b < 4; ++b) {
        out[3 + 3 * b] = r.buttons[b].resource;
        out[4 + 3 * b] = r.buttons[b].count;
        out[5 + 3 * b] = r.buttons[b].label;
    }
    out[15] = r.introBase;
    out[16] = r.introCount;
    out[17] = r.basePicture;
    out[18] = r.noBase;
    out[19] = r.reset;
}

// A decimal number of 1 to 5 digits from 'at' up to 'stop'; false when
// 'stop' is missing or the digits are not 1 to 5.
bool ReadNumber(const std::string& text, size_t& at, char stop, int32_t& value)
{
    const size_t end = text.find(stop, at);
    if (end == std::string::npos || end == at || end - at > 5)
        return false;
    // Five digits at most keep the value within 99999, so the sum cannot overflow.
    value = 0;
    for (size_t i = at; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
        value = value * 10 + (text[i] - '0');
    }
    // Moves past the stop only on success; after a failure 'at' is unchanged, though value may
    // hold part of the number.
    at = end + 1;
    return true;
}

} // namespace

std::vector<uint8_t> EncodePageRecord(const SFBPageRecord& record)
{
    int16_t fields[kFieldCount];
    Fields(record, fields);
    std::vector<uint8_t> out(kPageRecordSize);
    for (size_t i = 0; i < kFieldCount; ++i)
        littleendian::Put16(out.data() + 2 * i, static_cast<uint16_t>(fields[i]));
    return out;
}

SFBPageRecord DecodePageRecord(std::span<const uint8_t> bytes)
{
    SFBPageRecord r;
    int16_t f[kFieldCount] = {};
    // An odd last byte is dropped: 7 bytes give 3 fields and the other 17 stay 0.
    const size_t whole = std::min(bytes.size() / 2, kFieldCount);
    for (size_t i = 0; i < whole; ++i)
        f[i] = static_cast<int16_t>(littleendian::Get16(bytes.data() + 2 * i));
    r.pageKind = f[0];
    r.textId = f[1];
    r.demoKind = f[2];
    for (int b = 0; b < 4; ++b)
        r.buttons[b] = {f[3 + 3 * b], f[4 + 3 * b], f[5 + 3 * b]};
    r.introBase = f[15];
    r.introCount = f[16];
    r.basePicture = f[17];
    r.noBase = f[18];
    r.reset = f[19];
    return r;
}

std::vector<uint8_t> EncodePageText(const std::string& title, const std::string& body)
{
    std::string text(kPageTextLeadBytes, '\0');
    text += title;
    // A '>' inside the title would end it early on reading, and a zero byte in either part would
    // end the text.
    text += '>';
    text += body;
    std::vector<uint8_t> out(text.size() + 1, 0);
    std::copy(text.begin(), text.end(), out.begin());
    return out;
}

SPageText DecodePageText(std::span<const uint8_t> bytes)
{
    SPageText page;
    if (bytes.size() <= kPageTextLeadBytes)
        return page;
    const auto begin = bytes.begin() + kPageTextLeadBytes;
    const auto end = std::find(begin, bytes.end(), uint8_t{0});
    const auto mark = std::find(begin, end, uint8_t{'>'});
    page.title.assign(begin, begin + std::min<ptrdiff_t>(mark - begin, kMaxTitleBytes));
    if (mark != end) {
        // Only the first '>' divides the text, so those of the body's links stay in the body.
        const auto body = mark + 1;
        page.body.assign(body, body + std::min<ptrdiff_t>(end - body, kMaxBodyBytes));
    }
    return page;
}

SBodyMarkup ParseBodyMarkup(const std::string& body)
{
    SBodyMarkup out;
    // Written as at + 1 < size because size() - 1 would wrap round for an empty body.
    for (size_t at = 0; at + 1 < body.size(); ++at) {
        if (body[at] != '<')
            continue;
        if (body[at + 1] == '!') {
            const size_t close = body.find('>', at);
            if (close == std::string::npos) {
                out.fault = "a comment \"<!\" has no closing '>'";
                return out;
            }
            // Goes on from the closing '>', so a link inside a comment is not counted.
            at = close;
        } else if (body[at + 1] == '#') {
            SPageLink link;
            size_t p = at + 2;
            if (!ReadNumber(body, p, ',', link.picture) || !ReadNumber(body, p, '>', link.target)) {
                out.fault = "a link at byte " + std::to_string(at) +
                            " is not \"<#PICTURE,TARGET>\" with numbers of 1 to 5 digits";
                return out;
            }
            // Tested before the link is added: the 20th is kept, the 21st is a fault.
            if (static_cast<int>(out.links.size()) == kMaxLinks) {
                out.fault = "a page holds at most " + std::to_string(kMaxLinks) + " links";
                return out;
            }
            out.links.push_back(link);
            // The loop adds the one back: for "<#12,7>" at 0, p is 7, at becomes 6 and the scan
            // goes on at 7.
            at = p - 1;
        }
    }
    return out;
}

} // namespace fbrec
