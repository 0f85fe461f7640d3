// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The build's check of the fact book's reading matter in module 5, beside
// the check of its page records: every page body in the page format, every
// link one the book can show and follow, and a contents list with a line
// for every page its index names.
#include "Tools/ContentCompiler.h"

namespace content {

// Once module 5 holds page texts or a contents index: throws ContentError,
// naming the manifest line, for a body over 1999 bytes or 20 links, with a
// link number above 32767, a comment or link left open, or a byte from 0xFD
// to 0xFF; a link picture that is not a picture of the module or whose id
// holds a 0xFF byte (the page frame finds pictures in the text by their
// codes); a link to a page other than the text pages 2 to 23, or to a sound
// the module lacks; and a contents list 'IST' 5701 without exactly one line
// for each element of 'IN#' 5701 after its first.
void CheckFactBookText(const SModuleContent& content);

} // namespace content
