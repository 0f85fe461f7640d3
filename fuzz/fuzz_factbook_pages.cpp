// SPDX-License-Identifier: GPL-3.0-or-later
// The fact book's page resources from outside bytes: a page record of any
// length (its whole fields read, the others zeros), a page text of any
// bytes and the markup of its body. The title and body stay within their
// fields, the markup's links within their table, and a decoded text
// written again reads back the same.
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);

    // The whole fields the bytes hold are read, the others are zeros.
    const fbrec::SFBPageRecord record = fbrec::DecodePageRecord(bytes);
    std::vector<uint8_t> held(data, data + std::min(size, fbrec::kPageRecordSize) / 2 * 2);
    held.resize(fbrec::kPageRecordSize, 0);
    Check(fbrec::EncodePageRecord(record) == held);

    const fbrec::SPageText page = fbrec::DecodePageText(bytes);
    Check(page.title.size() <= fbrec::kMaxTitleBytes && page.body.size() <= fbrec::kMaxBodyBytes);
    Check(page.title.find('>') == std::string::npos && page.title.find('\0') == std::string::npos);
    Check(page.body.find('\0') == std::string::npos);
    const std::vector<uint8_t> again = fbrec::EncodePageText(page.title, page.body);
    const fbrec::SPageText reread = fbrec::DecodePageText(again);
    Check(reread.title == page.title && reread.body == page.body);

    const fbrec::SBodyMarkup markup = fbrec::ParseBodyMarkup(page.body);
    Check(static_cast<int>(markup.links.size()) <= fbrec::kMaxLinks);
    for (const fbrec::SPageLink& link : markup.links)
        Check(link.picture >= 0 && link.picture <= 99999 && link.target >= 0 && link.target <= 99999);
    return 0;
}
