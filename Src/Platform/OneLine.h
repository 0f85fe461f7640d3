// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// Text written to standard error as one line: whoever reads it (a person at
// a terminal, a script that reads the program's errors line by line, a
// test that compares what an alert wrote with why the program ended) gets
// exactly one line, and no byte that a terminal would take as an order.
// Every line the program writes there about a file, an option or an alert
// goes through this one rule, so two writers of the same text always write
// the same line.
#include <string>
#include <string_view>

namespace platform {

// The text on one line, kept whole (nothing is cut): each run of control
// characters (bytes below 0x20, DEL, and the C1 controls U+0080 to U+009F
// written in UTF-8) becomes one space; a run at either end of the text, or
// beside a space, goes. Everything else, other UTF-8 included, stays as
// it is.
std::string OneLine(std::string_view text);

} // namespace platform
