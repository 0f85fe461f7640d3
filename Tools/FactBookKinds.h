// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fact book's kinds of the content compiler. A page is one text file
// (Content/FactBook/*/NN-name.page): named header fields, a line "---",
// then the body in the page markup. Two manifest lines read each file:
// 'fbtext' builds the page's 'CST' text, 'fbrecord' its 40-byte 'FBP'
// record, whose text id is the 'CST' of the same id. The layouts are the
// book's own (Ruvuzivi/FactBook/Records/FBPageRecord.h); Content/README.md
// describes the page files.
#include "Tools/ContentCompiler.h"

#include <cstdint>
#include <string>
#include <vector>

#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

namespace content {

// A page file as read: the record's fields (text id still 0), the title
// and the body, both in Windows-1252 as the book shows them.
struct SPageSource {
    fbrec::SFBPageRecord record;
    std::string title;
    std::string body;
};
// Throws ContentError naming FILE:LINE for a field that is missing, given
// twice, unknown or out of range, a character the book's fonts cannot
// show, or a body that breaks the markup.
SPageSource ParsePageSource(const std::vector<uint8_t>& bytes, const std::string& file);

std::vector<uint8_t> BuildPageText(const SKindInput& in);
std::vector<uint8_t> BuildPageRecord(const SKindInput& in);

// The electricity section as a whole, in module 5 once it holds any page:
// every record of pages 1 to 23 there and 40 bytes long, page 1 the only
// contents page, every text id naming a 'CST' whose title is 1 to 59
// bytes with none of the style bytes 0xFD to 0xFF, and every link naming
// a picture of the module and a page of the section or a sound of the
// module.
void CheckFactBookResources(const SModuleContent& content);

} // namespace content
