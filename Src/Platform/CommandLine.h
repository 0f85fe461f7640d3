// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The program's command line, kept once at start so that every part of the
// program can test its switches. A switch counts anywhere in the command
// line, as a plain substring, letter case as written.
#include <iosfwd>
#include <optional>
#include <string>

namespace platform {

void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(const std::string& line);
// The arguments after the program's name, joined by blanks.
const std::string& CommandLine();
bool CommandLineHas(const char* text);

// The questions a command line can ask before anything starts: "--help" and
// "--version" are answered on out and end with status 0; any other argument
// that begins with a dash is refused in one line on errors, status 2. The
// lab's own slash switches and every other word are left to the lab, as
// before. Empty when the lab is to start. Touches no display, file or lock,
// so that it answers where the lab could not run, or while it runs.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const std::string& version,
                                     std::ostream& out, std::ostream& errors);

} // namespace platform
