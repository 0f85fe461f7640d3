// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program keeps its files on this system. Settings (the registry
// stand-in and every INI file) live in the per-user config folder, users'
// folders and saved labs in the per-user data folder, both named after the
// program as the XDG base-directory rules say.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

namespace fs = std::filesystem;

// $XDG_CONFIG_HOME/zaravi, else ~/.config/zaravi. Not created.
fs::path ConfigFolder();
// $XDG_DATA_HOME/zaravi, else ~/.local/share/zaravi. Not created.
fs::path DataFolder();
// Where the single-instance lock lives: $XDG_RUNTIME_DIR when it is a folder
// private to the user, else the folder zaravi-<user id> in the temporary
// folder, created private (0700). Empty when neither can be had safely (the
// temporary one exists but belongs to someone else or is open to others).
fs::path RuntimeFolder();
// The folder holding the running executable.
fs::path ProgramFolder();
// The module files: $ZARAVI_DATA_DIR when set, else InstalledResourceFolder
// of ProgramFolder().
fs::path DefaultResourceFolder();
// Where the module files are for a program in `programFolder`: its data
// folder when there is one (the build folder's layout), else the folder an
// install puts them in, found from the program's own place (bin/ and
// share/zaravi/ below the same prefix, whatever the prefix). When neither is
// there, the one the program's layout would have (the install's for a
// program in a bin/ folder, else the data folder), for the message that
// says what is missing.
fs::path InstalledResourceFolder(const fs::path& programFolder);

// Creates the folder and its parents, private to the user (0700) where new.
bool EnsureFolder(const fs::path& folder);

// Whether the program can keep files in `folder`: it is made where missing
// (EnsureFolder) and a file can be written in it (ProbeWritesIn: the
// permission bits alone do not tell of a read-only file system, a full
// disk or quota). `error`, when given, receives 0 or the errno of what
// failed.
bool CanKeepFilesIn(const fs::path& folder, int* error = nullptr);

// Finds a file or folder named by the program whatever its letter case:
// each component of `name` (separated by '/' or '\\') is matched first
// exactly, then without regard to case, below `folder`. Gives nothing when a
// component cannot be found.
std::optional<fs::path> FindFileNoCase(const fs::path& folder, const std::string& name);

// FindFileNoCase when the file exists, else folder/name as given (for
// creating it).
fs::path ResolveNoCase(const fs::path& folder, const std::string& name);

// Case-insensitive comparison of ASCII names, as Windows compares them.
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace platform
