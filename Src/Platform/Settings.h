// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings files that stand in for the Windows registry and the private
// profile (INI) files. Both are plain INI text in the per-user config folder.
// They follow the semantics the engine relies on: section and key names
// compare without letter case, a missing file, section or key gives the
// caller's default, reads are limited to the caller's buffer length, and
// every write replaces the file atomically.
//
// A file that is there but cannot be read whole (not readable, larger than
// any settings file, not a file at all) reads as empty and is never written:
// writing it would replace everything in it with the one value written.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class IniFile {
public:
    explicit IniFile(std::filesystem::path path) : mPath(std::move(path)) {}

    // The INI file of that name in the config folder, found whatever its letter case.
    static IniFile Named(const std::string& fileName);

    const std::filesystem::path& Path() const { return mPath; }

    // The value, or nothing when the file, section or key is missing.
    std::optional<std::string> Lookup(const std::string& section, const std::string& key) const;

    // The value, or `fallback` when missing.
    std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;

    // Copies the value (or the default, when missing) into out, at most
    // size - 1 characters, always zero-terminated when size > 0; returns the
    // number of characters copied.
    uint32_t GetString(const char* section, const char* key, const char* fallback, char* out, uint32_t size) const;

    // The value read as a decimal number (leading digits; 0 when none), or
    // `fallback` when missing.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;

    // Sets a value, creating the file and the section as needed. A null value
    // deletes the key; a null key deletes the whole section. False when the
    // file could not be written, or is there but could not be read whole:
    // it is then left exactly as it was.
    bool WriteString(const char* section, const char* key, const char* value);

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(const std::string& section) const;

private:
    std::filesystem::path mPath;
};

// The registry: one INI file, registry.ini, whose sections are key paths
// such as "Software\Brivel\Title\1.0" and whose keys are value names.
class Registry {
public:
    explicit Registry(std::filesystem::path path) : mFile(std::move(path)) {}

    // registry.ini in the config folder.
    static Registry User();

    std::optional<std::string> GetString(const std::string& key, const std::string& value) const;
    std::optional<uint32_t> GetDword(const std::string& key, const std::string& value) const;
    bool SetString(const std::string& key, const std::string& value, const std::string& data);
    bool SetDword(const std::string& key, const std::string& value, uint32_t data);
    bool DeleteValue(const std::string& key, const std::string& value);
    bool KeyExists(const std::string& key) const;

    const std::filesystem::path& Path() const { return mFile.Path(); }

private:
    IniFile mFile;
};

} // namespace platform
