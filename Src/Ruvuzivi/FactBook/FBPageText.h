// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fact-book page as its text resource holds it, read into its parts: the
// title, the body as it is shown (markup taken out) and the links the body
// names. Reading is bounded by the resource's size (the zero byte at the end
// may be missing) and never fails: a text outside the page format is read
// as far as it makes sense, and nothing in it can make the page frame write
// past its fields or show a byte the fonts would take for an embedded code.
//
// The resource: two lead bytes (not read), the title up to the first '>',
// then the body. In the body, "<#a,b>" is a link (picture a shown where the
// markup stood, b its target: a page of the section, or a sound when b is
// from 5000 to 9999) and "<!...>" a comment; both leave the shown text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"

namespace fbtext {

// The page frame's fields hold a terminating zero after these.
constexpr size_t kMaxTitleBytes = fbrec::kMaxTitleBytes;
constexpr size_t kMaxBodyBytes = fbrec::kMaxBodyBytes;
constexpr size_t kMaxLinks = size_t(fbrec::kMaxLinks);
// A link number: decimal, at most this many digits and no more than 32767.
constexpr size_t kMaxNumberDigits = 5;

struct SPageLink {
    int16_t picture = 0;
    int16_t target = 0;
    // Byte offset in the shown body where the markup stood.
    int32_t position = 0;

    bool operator==(const SPageLink&) const = default;
};

struct SPageText {
    std::string title;
    std::string body;
    std::vector<SPageLink> links;
};

// Reads size bytes of a page text resource (null or short: an empty page).
SPageText ParsePageText(const uint8_t* bytes, size_t size);

// Whether size bytes are a whole page text, as the book's files hold one:
// the two lead bytes, a title of 1 to 59 characters the fonts show (not
// blanks alone), '>', a body of at most 1999 such characters and line
// breaks, and the zero byte that ends the text, inside the resource. A text
// emptied, zeroed, cut, or other bytes that the file's entry points at are
// not: the page would show no word, or those bytes as its title.
bool IsPageText(const uint8_t* bytes, size_t size);

// Whether a whole page text (IsPageText) has words for its text column: its
// body shows a character other than blanks and line breaks, and no zero
// byte cut it short (the bytes after the zero that ends it hold none of the
// body's characters). A page whose body was emptied, zeroed or blanked
// would open with an empty column. The contents page needs none: it shows
// its section's contents list.
bool HasWords(const uint8_t* bytes, size_t size);

// A link target from 5000 to 9999 names a sound, not a page.
constexpr bool IsSoundTarget(int32_t target) { return target / 5000 == 1; }

// "See Also:" lists a page's links once each, sounds left out: link i has
// an entry there unless it plays a sound or an earlier link of the page
// shows the same picture.
bool IsDuplicateLink(const std::vector<SPageLink>& links, size_t i);
bool HasSeeAlsoEntry(const std::vector<SPageLink>& links, size_t i);

// The byte offsets of the picture codes in a text the visual layer built,
// found by walking its positions: a picture's id or drop may itself hold a
// 0xFF byte, which a plain byte search would take for another code.
std::vector<int32_t> FindPictureCodes(const char* bytes, int32_t size);

// The page that line (0-based) of a contents list opens: element line + 1
// of the section's contents index (int16 elements, the module files' byte
// order; element 0 is not used). 0 when the index has no such element.
int16_t ContentsIndexPage(const uint8_t* index, size_t size, int32_t line);

} // namespace fbtext
