// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shared by the settings-file fuzz targets: a script of changes read from
// the front of the input (the rest is the file), a snapshot of every value
// the file holds, and the checks that a change did what it said and left
// every other value as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Settings.h"

#include "FuzzFolders.h"

namespace fuzzsupport {

struct SettingsOp {
    uint8_t kind = 0;
    uint8_t section = 0;
    uint8_t key = 0;
    std::string value;
};

// Input: one byte with the number of changes (0-7), then per change four
// bytes (kind, section pick, key pick, value length up to 40) and the
// value's bytes; what follows is the file.
inline std::vector<SettingsOp> ReadScript(const uint8_t* data, size_t size, size_t& used)
{
    std::vector<SettingsOp> ops;
    size_t at = 0;
    const int count = size > 0 ? data[at++] % 8 : 0;
    for (int i = 0; i < count && at + 4 <= size; ++i) {
        SettingsOp op;
        op.kind = data[at];
        op.section = data[at + 1];
        op.key = data[at + 2];
        size_t length = data[at + 3] % 41;
        at += 4;
        if (length > size - at)
            length = size - at;
        op.value.assign(reinterpret_cast<const char*>(data + at), length);
        at += length;
        ops.push_back(std::move(op));
    }
    used = at;
    return ops;
}

// The file a target works on: `name` in a folder of the target's own below
// the user folders, made on first use.
inline std::filesystem::path SettingsFile(const std::string& folder, const std::string& name)
{
    const std::filesystem::path p = UserFolders() / folder;
    std::filesystem::create_directories(p);
    return p / name;
}

// One input: the script of changes read from its front, the rest written
// as the file at `path`.
inline std::vector<SettingsOp> TakeInput(const std::filesystem::path& path, const uint8_t* data, size_t size)
{
    size_t used = 0;
    std::vector<SettingsOp> ops = ReadScript(data, size, used);
    WriteBytes(path, data + used, size - used);
    return ops;
}

[[noreturn]] inline void Fail(const char* what, const std::string& section, const std::string& key)
{
    std::fprintf(stderr, "settings check failed: %s [%s] %s\n", what, section.c_str(), key.c_str());
    std::abort();
}

inline std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

inline bool SameName(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// A name the program could pass through its char* calls: no zero byte and
// no line break (both would make another name of it).
inline bool Clean(const std::string& s) { return s.find_first_of(std::string("\0\r\n", 3)) == std::string::npos; }

// What reading a value back gives: the text up to a zero byte (the calls
// take C strings), line breaks as blanks (one entry per line), blanks and
// tabs trimmed, and one pair of enclosing quotes removed.
inline std::string ReadBack(const std::string& written)
{
    std::string v = written.substr(0, written.find('\0'));
    for (char& c : v)
        if (c == '\r' || c == '\n')
            c = ' ';
    size_t b = 0, e = v.size();
    while (b < e && (v[b] == ' ' || v[b] == '\t'))
        ++b;
    while (e > b && (v[e - 1] == ' ' || v[e - 1] == '\t'))
        --e;
    v = v.substr(b, e - b);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
        v = v.substr(1, v.size() - 2);
    return v;
}

// Every (section, key) the file holds with the value a look-up gives,
// keyed by the names in lower case; at most `limit` of them.
using Snapshot = std::map<std::pair<std::string, std::string>, std::pair<std::pair<std::string, std::string>, std::string>>;

inline Snapshot TakeSnapshot(const platform::IniFile& file, size_t limit = 48)
{
    Snapshot snapshot;
    for (const std::string& section : file.Sections()) {
        for (const std::string& key : file.Keys(section)) {
            if (snapshot.size() >= limit)
                return snapshot;
            const auto id = std::make_pair(Lower(section), Lower(key));
            if (snapshot.count(id))
                continue;
            const std::optional<std::string> value = file.Lookup(section, key);
            if (!value)
                Fail("a listed key cannot be looked up", section, key);
            snapshot[id] = {{section, key}, *value};
        }
    }
    return snapshot;
}

// A `touched` for CheckUnchanged that names one value: `key` of `section`.
// The two names must outlive it.
inline auto OnlyValue(const std::string& section, const std::string& key)
{
    return [&section, &key](const std::string& s, const std::string& k) {
        return SameName(s, section) && SameName(k, key);
    };
}

// Every value of the snapshot that `touched` says nothing about reads as
// before.
template <typename Touched>
void CheckUnchanged(const platform::IniFile& file, const Snapshot& before, Touched touched)
{
    for (const auto& [id, entry] : before) {
        const auto& [names, value] = entry;
        if (touched(names.first, names.second))
            continue;
        const std::optional<std::string> now = file.Lookup(names.first, names.second);
        if (!now || *now != value)
            Fail("a value nobody changed was lost or altered", names.first, names.second);
    }
}

// Picks an existing clean name by index (high bit clear), else one of the
// program's own names.
inline std::string Pick(const std::vector<std::string>& existing, uint8_t pick, const std::vector<std::string>& own)
{
    std::vector<std::string> clean;
    for (const std::string& s : existing)
        if (Clean(s))
            clean.push_back(s);
    if (!(pick & 0x80) && !clean.empty())
        return clean[pick % clean.size()];
    return own[pick % own.size()];
}

// After a successful write nothing but the file itself is left in its
// folder: no temporary file of the write.
inline void CheckFolderHoldsOnly(const std::filesystem::path& file)
{
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename() != file.filename())
            Fail("a write left a file behind", entry.path().string(), "");
}

} // namespace fuzzsupport
