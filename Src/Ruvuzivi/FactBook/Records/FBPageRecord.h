// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The byte layouts of the fact book's page resources, shared by the content
// compiler (which writes them) and the book (which reads them).
//
// 'FBP' page record (id = section base + page): 20 signed 16-bit fields,
//   little-endian: page kind (1 contents page, else a text page), text id
//   (the page's 'CST'), demo kind, four buttons of {resource, count, label
//   index}, intro script base and count, base picture, no-base flag, reset
//   flag.
// 'CST' page text: two lead bytes the reader skips, the title, '>', the
//   body, a zero byte.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Engine/Core/ResourceId.h"

namespace fbrec {

inline constexpr ResTag kPageRecordTag = MakeResTag("FBP");
inline constexpr ResTag kPageTextTag = MakeResTag("CST");

inline constexpr size_t kPageRecordSize = 40;
inline constexpr int16_t kContentsPageKind = 1;
// The title field keeps a terminating zero in 60 bytes, the body's in 2000.
inline constexpr size_t kMaxTitleBytes = 59;
inline constexpr size_t kMaxBodyBytes = 1999;
inline constexpr size_t kPageTextLeadBytes = 2;
inline constexpr int kMaxLinks = 20;

struct SFBButton {
    int16_t resource = 0;
    int16_t count = 0;
    int16_t label = 0;
};

struct SFBPageRecord {
    int16_t pageKind = 0;
    int16_t textId = 0;
    int16_t demoKind = 0;
    SFBButton buttons[4];
    int16_t introBase = 0;
    int16_t introCount = 0;
    int16_t basePicture = 0;
    int16_t noBase = 0;
    int16_t reset = 0;

    bool IsContentsPage() const { return pageKind == kContentsPageKind; }
};

std::vector<uint8_t> EncodePageRecord(const SFBPageRecord& record);
// A record shorter than 40 bytes reads the whole fields it holds, the rest
// as zeros (none at all: an empty text page); whether a record is whole is
// for its reader to check. Bytes beyond the 40 are not read.
SFBPageRecord DecodePageRecord(std::span<const uint8_t> bytes);

std::vector<uint8_t> EncodePageText(const std::string& title, const std::string& body);

// What a page text holds: the title (bytes from the lead up to the first
// '>', cut to its field) and the body after it (cut to its field). A text
// without its '>' is all title and no body. The text ends at its first zero
// byte or at the end of the resource, whichever comes first.
struct SPageText {
    std::string title;
    std::string body;
};
SPageText DecodePageText(std::span<const uint8_t> bytes);

// One link of a page body, "<#picture,target>". A target from 5000 to 9999
// is a sound, else a page of the section.
struct SPageLink {
    int32_t picture = 0;
    int32_t target = 0;
    bool IsSound() const { return target / 5000 == 1; }
};

// The links of a body in order, or the reason it breaks the markup: a link
// without its comma or closing '>', a number that is not 1 to 5 digits, a
// comment without its '>', or more than 20 links.
struct SBodyMarkup {
    std::vector<SPageLink> links;
    std::string fault; // empty when the markup is sound
};
SBodyMarkup ParseBodyMarkup(const std::string& body);

} // namespace fbrec
