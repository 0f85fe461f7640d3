// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Platform/CommandLine.h"

#include "Platform/OneLine.h"

#include <ostream>
#include <string_view>

namespace platform {
namespace {

// Keeps the command line as one string for substring tests, and separately answers the help and
// version questions from the raw arguments. SetCommandLine replaces the stored string, which
// CommandLine and CommandLineHas then read; before the first call it is empty. AnswerCommandLine
// neither reads nor changes it, so the two can be called in either order.
std::string& Line()
{
    static std::string line;
    return line;
}

constexpr std::string_view kHelp =
    "Usage: zaravi [/R] [/LM] [/NETLAUNCH]\n"
    "       zaravi --help | --version\n"
    "An electricity laboratory for children: parts are placed on a board, wired\n"
    "and worked while a circuit simulator solves the circuit. It runs full screen\n"
    "or in a window, one copy at a time.\n"
    "\n"
    "  /R, /r       keep a window, scaled by a whole factor that fits the desktop,\n"
    "               instead of going full screen\n"
    "  /LM          skip the module sounds\n"
    "  /NETLAUNCH   on a network installation (\"Network Installation\" TRUE in\n"
    "               BRIVEL.INI or registry.ini), take the user from the network\n"
    "               launcher's settings: \"User Name\" and \"Prefs Directory\" under\n"
    "               [General] in bvlaunch.ini, or under Software\\Brivel\\Network\n"
    "               Launcher in registry.ini\n"
    "  --help       print this help and end\n"
    "  --version    print the version and end\n"
    "\n"
    "Environment:\n"
    "  XDG_CONFIG_HOME  the settings are in $XDG_CONFIG_HOME/zaravi/\n"
    "                   (by default ~/.config/zaravi/)\n"
    "  XDG_DATA_HOME    the users' folders, their labs, photos and prints, are in\n"
    "                   $XDG_DATA_HOME/zaravi/ (by default ~/.local/share/zaravi/)\n"
    "  XDG_RUNTIME_DIR  holds the lock that keeps the lab to one copy\n"
    "  ZARAVI_DATA_DIR  a folder to read the module files from instead of the\n"
    "                   installed ones\n"
    "  SDL_FRAMEBUFFER_ACCELERATION=1  present through SDL's accelerated renderer\n"
    "                   where the window system offers a window surface\n"
    "\n"
    "To report a problem, tell whoever supplied the program (the distribution,\n"
    "or the school's administrator) what zaravi --version prints, what was done\n"
    "and what happened, and send the lab file if one was open.\n";

} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::string line;
    // Starts at 1 to leave out the program's name. A null argument adds nothing but keeps its
    // blank, so "/R", null, "/LM" becomes "/R", two blanks and "/LM".
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i] ? argv[i] : "";
    }
    Line() = line;
}

void SetCommandLine(const std::string& line) { Line() = line; }

const std::string& CommandLine() { return Line(); }

// Since this is a plain substring test, "/LM" is also found inside a longer word such as "/LMX",
// and an empty text is always found. Null gives false.
bool CommandLineHas(const char* text) { return text && Line().find(text) != std::string::npos; }

// Looks at every argument before printing, so an unknown option after "--help" still gives status
// 2 and no help text.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, const std::string& version,
                                     std::ostream& out, std::ostream& errors)
{
    bool help = false;
    bool showVersion = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        // The empty test must come first, as front() on an empty view is undefined. Slash switches
        // and plain words pass by here, while a lone "-" goes on and is refused.
        if (arg.empty() || arg.front() != '-')
            continue;
        if (arg == "--help") {
            help = true;
        } else if (arg == "--version") {
            showVersion = true;
        } else {
            // A refusal before any answer: a script that asked for something
            // we do not know learns it, rather than getting half of it.
            errors << "zaravi: unknown option " << OneLine(arg) << ", try --help\n" << std::flush;
            return 2;
        }
    }
    // No question was asked, so the caller starts the lab. With "/R --version" the question wins
    // and the lab does not start.
    if (!help && !showVersion)
        return std::nullopt;
    // Help wins when both were asked for; the version is then not printed.
    if (help)
        out << kHelp;
    else
        out << "zaravi " << version << "\n"
            << "Copyright (C) 2026 The zaravi developers\n"
            << "Licence GPL-3.0-or-later: GNU GPL version 3 or later\n"
            << "<https://gnu.org/licenses/gpl.html>.\n"
            << "This is free software: you are free to change and redistribute it.\n"
            << "There is NO WARRANTY, to the extent permitted by law.\n";
    // Flushed before the test below, because a buffered write may fail only when it is pushed out.
    out << std::flush;
    // An answer that never arrived (a full disk, a closed pipe) is no success.
    if (!out) {
        errors << "zaravi: the answer could not be written\n" << std::flush;
        return 1;
    }
    return 0;
}

} // namespace platform
