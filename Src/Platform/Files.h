// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening the files the program reads, whole-file reads, and crash-safe
// writes with the clean-up of what an interrupted write left behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Opens a file the program reads (module files, sounds, preference and
// settings files, launcher files, the sources of copies) for reading. The
// open never waits: it is made non-blocking, and whatever it opened is
// checked before use, so a pipe, device or folder in the file's place is
// refused at once (errno EINVAL) instead of hanging the program. Gives a
// descriptor (close-on-exec, blocking again) or -1 with errno set; `size`,
// when given, receives the file's size.
int OpenFileForReading(const std::filesystem::path& path, uint64_t* size = nullptr);

// True for the errors that say a file is simply not there (as opposed to
// there but not readable).
bool IsMissingFileError(int error);

// Reads a whole regular file; nothing when it cannot be read or is larger
// than maxBytes. `error`, when given, receives 0 on success, else why:
// ENOENT or ENOTDIR (missing), EFBIG (too large), EINVAL (not a regular
// file), or the errno of the failed open or read.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  size_t maxBytes = 64u << 20, int* error = nullptr);

// Reads up to `count` bytes from the start of a regular file (fewer when the
// file is shorter); nothing when it cannot be opened, with `error` as above.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& path, size_t count,
                                                  int* error = nullptr);

// The name every crash-safe writer gives the new file it makes beside
// `target` (a file name, no folder), as a pattern for mkstemp: "." + target
// + ".zaravi-XXXXXX". The mark in it is this program's own, so that what the
// clean-up after a crash takes can never be a file of the user's or of
// another program, whatever its name looks like.
std::string TemporaryNameFor(const std::string& target);

// The target's name when `name` is such a new file (the X's made six
// letters or digits, the target not empty), else nothing.
std::optional<std::string> TargetOfTemporary(const std::string& name);

// Whether the files the program saves can be written in `folder`: a new
// file (a name of TemporaryNameFor's, made exclusively, no link followed) is
// given a block of bytes, flushed to the disk and removed again, all by the
// folder's descriptor. 0 when it could, else the errno of what failed
// (ENOSPC on a full disk, EROFS on a read-only one).
int ProbeWritesIn(const std::filesystem::path& folder);

enum class WriteResult {
    Ok,
    ReadOnly,   // the file exists and may not be written: left as it is
    Failed,     // could not create, write or rename; the old file is untouched
};

// Replaces the file's contents in one step: the bytes go to a new file in the
// same folder (created exclusively, with `mode` permissions), are flushed to
// the disk, and the new file is renamed over the old one. A crash leaves the
// old file or the new one, never half of either. A symbolic link in the
// file's place is replaced, not followed. A file the user may not write
// (an adult made it read-only) is respected and not replaced.
//
// The new file is named by TemporaryNameFor (".NAME.zaravi-" and six
// letters or digits), and stays locked (flock) while it is written, so that
// a later run can tell a leftover of a killed run from a write in progress.
//
// `error`, when given, receives 0 on success, else the errno of what failed
// (EACCES for a read-only file; ENOSPC when the disk is full). The first
// write of a file in a run first removes what killed writes of it left
// (RemoveStaleWritesOnce); so does CopyFileAtomically.
WriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                                unsigned mode = 0644, int* error = nullptr);

// Copies a regular file to `to` in the same one step, the copy given `mode`
// permissions. 0 when done, else the errno of what failed (EINVAL when the
// source is not a regular file); a failed copy leaves nothing behind.
int CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode = 0600);

// Opens the folder a writer cleans beside its file (close-on-exec), or -1.
// In the settings and data folders (ConfigFolder, DataFolder) the start
// sweep's rule holds: the folder itself must be no link and this user's,
// and so must every folder from there down, else nothing there is cleaned
// (the write itself still goes through the link). Elsewhere it is the
// folder the writer writes in, through a link or not.
int OpenFolderForCleanUp(const std::filesystem::path& folder);

// Removes the new files that interrupted atomic writes left in `folder`
// (opened by OpenFolderForCleanUp): only names of TemporaryNameFor's shape
// whose target name `ours` accepts, only regular files of this user, and
// only those no write holds any more (a write in progress keeps its lock)
// and that are older than two seconds. Returns how many were removed.
size_t RemoveStaleWrites(const std::filesystem::path& folder, const std::function<bool(const std::string&)>& ours);

// The same for the one file `path`, once per process for each path: the
// first time the program touches the file in a run, leftovers of an earlier
// run beside it go.
void RemoveStaleWritesOnce(const std::filesystem::path& path);

// The start-up sweep of the program's own folders: RemoveStaleWrites for
// every target name in `folder` and in the folders below it (users' folders
// sit below the data folder), `depth` levels down at most. A `folder` that
// is a symbolic link, or is not this user's, is not walked at all (one line
// on standard error says so): what it leads to is not the program's own,
// and no write's clean-up there takes anything either (OpenFolderForCleanUp).
// Below it the walk goes by descriptor, so no name swapped during the walk
// can lead it elsewhere; links and other users' folders are not entered,
// and at most `limit` entries are looked at in all, so a huge or looping
// tree cannot hold up the start. Returns how many were removed.
size_t SweepStaleWrites(const std::filesystem::path& folder, int depth = 4, size_t limit = 100000);

// One entry of a folder listing.
struct FolderEntry {
    std::string name;   // the name's bytes as the file system has them
    bool folder = false;
};

// What a folder holds, for a chooser to show: folders and regular files
// (a symbolic link counts as what it points to; anything else, and names
// beginning with '.', are left out), folders first, each part sorted by
// name. At most `limit` entries are read, so a folder of a million files
// neither hangs nor fills the memory; `truncated`, when given, tells
// whether more were there. `error` receives 0 or the errno of the failed
// open.
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder, size_t limit, bool* truncated = nullptr,
                                    int* error = nullptr);

} // namespace platform
