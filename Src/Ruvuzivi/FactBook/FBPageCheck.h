// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a page of the book can be shown: every picture, sound, script and
// text its record, its text and its scripts name is in the program's own
// files. The ids come from the book's data, so they are looked up without
// the prompt for a module file: a damaged id may name a module the program
// does not have, and only the program's own code may bring that prompt up.
#include <cstdint>

namespace fbcheck {

// The page of page record `recordId`; a page without a record is an empty
// text page and can be shown.
bool CanShowPage(int16_t recordId);

} // namespace fbcheck
