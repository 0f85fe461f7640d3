// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The demonstrations of the fact book's electricity pages, checked once
// module 5 is read whole: what each page's record asks of its panel must
// be in the module, so that no press shows or plays a missing resource.
// The check runs once the module holds the section's labels (IST 5700).
#include "Tools/ContentCompiler.h"

namespace content {

// Throws ContentError naming the page whose record has a kind outside 0 to
// 6, buttons not numbered 1 to k without gaps, a label missing from the
// section's labels IST 5700, a picture of a step that is no SPR (the
// kind-1 pictures, the base, and for kind 2 base + 0 to 2^k - 1), a
// picture id 0, a script r to r + c - 1 that is no ANI or uses a picture
// or sound its preload list AN_ r does not name, or a step that needs more
// than the panel's 15 pictures.
void CheckFactBookDemos(const SModuleContent& content);

} // namespace content
