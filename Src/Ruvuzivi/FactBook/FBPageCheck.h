// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a page of the book can be shown: every picture, sound, script and
// text its record, its text and its scripts name is in the program's own
// files; and whether the book's hot-spot table names only its pictures.
// The ids come from the book's data, so they are looked up without the
// prompt for a module file: a damaged id may name a module the program
// does not have, and only the program's own code may bring that prompt up.
#include <cstdint>

namespace fbcheck {

// The page of page record `recordId`. A page whose record is missing, cut
// short or names no text, whose text is not a whole page text (see
// fbtext::IsPageText), a page other than a contents page whose text has no
// words (fbtext::HasWords), and a contents page whose section has no
// contents list, cannot be shown: the page would be blank, or show other
// bytes.
bool CanShowPage(int16_t recordId);

// Whether every picture the hot-spot table `tableId` (a module's, module x
// 1000) names is in the program's own files; true when there is no table.
// The engine leaves the origins of the others alone (it never asks for a
// module file for them); a book with such a table is damaged.
bool HasOwnHotSpots(int32_t tableId);

} // namespace fbcheck
