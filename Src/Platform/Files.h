#pragma once
// Whole-file reads and crash-safe writes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Reads a whole regular file; nothing when it cannot be read or is larger
// than maxBytes.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                  size_t maxBytes = 64u << 20);

// Reads up to `count` bytes from the start of a regular file (fewer when the
// file is shorter); nothing when it cannot be opened. Anything else in the
// file's place (a folder, a pipe) counts as a file that cannot be opened,
// so neither read ever blocks.
std::optional<std::vector<uint8_t>> ReadFileStart(const std::filesystem::path& path, size_t count);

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
WriteResult WriteFileAtomically(const std::filesystem::path& path, const void* data, size_t size,
                                unsigned mode = 0644);

// Copies a regular file to `to` in the same one step, the copy given `mode`
// permissions. 0 when done, else the errno of what failed (EINVAL when the
// source is not a regular file); a failed copy leaves nothing behind.
int CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode = 0600);

} // namespace platform
