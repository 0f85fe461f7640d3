#pragma once
// The program's command line, kept once at start so that every part of the
// program can test its switches. A switch counts anywhere in the command
// line, as a plain substring, letter case as written.
#include <string>

namespace platform {

void SetCommandLine(int argc, const char* const* argv);
void SetCommandLine(const std::string& line);
// The arguments after the program's name, joined by blanks.
const std::string& CommandLine();
bool CommandLineHas(const char* text);

} // namespace platform
