// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small file and folder-name helpers shared by the engine core.
#include <cstddef>
#include <string>

// True when the file (or folder) exists; it is not opened.
bool FileExists(const std::string& path);
// True when the folder exists (a trailing '/' is allowed).
bool DirectoryExists(const std::string& path);
// Creates one folder, private to the user; true when it exists afterwards.
bool MakeDirectory(const std::string& path);
// Creates every missing folder along the path; false when one cannot be
// created or the path has no '/'.
bool MakePath(const std::string& path);

// The folder name with a '/' added when it does not end in one; an empty
// name stays empty.
std::string WithSlash(std::string folder);

// Copies a text into a caller's buffer of `size` bytes, cut to fit and
// always zero-terminated; 0 when there is no buffer, else 1.
int CopyOut(const std::string& text, char* buffer, size_t size);
