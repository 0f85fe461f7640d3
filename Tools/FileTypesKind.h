// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The 'FIL' file-type lists of the file chooser (Content/README.md).
#include "Tools/ContentCompiler.h"

namespace content {

std::vector<uint8_t> BuildFileTypes(const SKindInput& in);

} // namespace content
