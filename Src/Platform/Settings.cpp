// SPDX-License-Identifier: GPL-3.0-or-later
#include "Platform/Settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Trace.h"

namespace platform {
namespace {

// Settings files are a few kilobytes, but a registry.ini that collects other
// programs' keys may grow; past this it is not a settings file at all.
constexpr size_t kMaxSettingsFile = 16u << 20;

// Keeps settings in INI text files and offers a registry-like store on top of one of them. Nothing
// is cached: each read or write parses the file afresh through Parse, so changes made by another
// program are seen at the next call. WriteString edits the parsed lines and gives them to Save,
// which writes their original text back, so comments, blank lines and lines it can't interpret
// survive outside what is changed. Registry maps a key to a section and a value to an entry of
// registry.ini. Section and entry names are compared without regard to case.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// Save writes only `text`; the other fields serve the searching. Code that changes an entry must
// therefore build `text` anew as well.
struct Line {
    std::string text;     // the line as it stands in the file
    std::string section;  // for section headers: the name
    std::string key;      // for key lines: the name (trimmed)
    std::string value;    // for key lines: the value (trimmed, one pair of quotes removed)
    enum Kind { Other, Header, Entry } kind = Other;
};

// The lines of the file; a missing file has none. Nothing when the file is
// there but could not be read whole (unreadable, too large, not a file):
// then it must not be written back either, or what it holds would be lost.
std::optional<std::vector<Line>> Parse(const std::filesystem::path& path)
{
    RemoveStaleWritesOnce(path);
    std::vector<Line> lines;
    int error = 0;
    auto bytes = ReadWholeFile(path, kMaxSettingsFile, &error);
    if (!bytes) {
        // A missing file counts as an empty one, which lets the first WriteString create it.
        if (IsMissingFileError(error))
            return lines;
        Trace("Settings file %s could not be read (%s); it is left as it is\n", path.c_str(),
              error == EFBIG ? "too large" : std::strerror(error));
        return std::nullopt;
    }
    std::string text(bytes->begin(), bytes->end());
    size_t start = 0;
    // A line break at the very end adds no empty line: "a=1" with or without it gives one line, so
    // repeated saves don't make the file grow.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        Line line;
        line.text = text.substr(start, end - start);
        // The carriage return of a CRLF file is dropped here and Save ends lines with a bare line
        // feed, so a rewritten file has LF ends throughout.
        if (!line.text.empty() && line.text.back() == '\r')
            line.text.pop_back();
        std::string t = Trim(line.text);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            // A "[" without its "]" leaves the line as Other: it starts no section but is kept in
            // the file. Text after the "]" is ignored, though it too is kept.
            if (close != std::string::npos) {
                line.kind = Line::Header;
                line.section = Trim(t.substr(1, close - 1));
            }
        } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
            // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c". A line
            // without one stays Other.
            size_t eq = t.find('=');
            if (eq != std::string::npos) {
                line.kind = Line::Entry;
                line.key = Trim(t.substr(0, eq));
                line.value = Trim(t.substr(eq + 1));
                // The size check keeps a lone quote character from counting as both the opening
                // and the closing one.
                if (line.value.size() >= 2 && line.value.front() == '"' && line.value.back() == '"')
                    line.value = line.value.substr(1, line.value.size() - 2);
            }
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool Save(const std::filesystem::path& path, const std::vector<Line>& lines)
{
    std::string text;
    for (const Line& l : lines) {
        text += l.text;
        text += '\n';
    }
    if (path.has_parent_path())
        EnsureFolder(path.parent_path());
    return WriteFileAtomically(path, text.data(), text.size()) == WriteResult::Ok;
}

} // namespace

IniFile IniFile::Named(const std::string& fileName) { return IniFile(ResolveNoCase(ConfigFolder(), fileName)); }

// The first match in file order wins, and a section that appears twice is searched in both places.
// A file that couldn't be read gives the same answer as a missing entry.
std::optional<std::string> IniFile::Lookup(const std::string& section, const std::string& key) const
{
    bool inSection = false;
    for (const Line& l : Parse(mPath).value_or(std::vector<Line>{})) {
        if (l.kind == Line::Header)
            inSection = EqualsNoCase(l.section, section);
        else if (inSection && l.kind == Line::Entry && EqualsNoCase(l.key, key))
            return l.value;
    }
    return std::nullopt;
}

std::string IniFile::GetString(const std::string& section, const std::string& key, const std::string& fallback) const
{
    if (auto v = Lookup(section, key))
        return *v;
    return fallback;
}

// `size` counts the terminating null and the result does not: "hello" into a size of 4 stores
// "hel" and returns 3. A null section or key gives the fallback, trimmed as stored values are; a
// null fallback reads as empty.
uint32_t IniFile::GetString(const char* section, const char* key, const char* fallback, char* out, uint32_t size) const
{
    if (!out || size == 0)
        return 0;
    std::string value;
    std::optional<std::string> found;
    if (section && key)
        found = Lookup(section, key);
    value = found ? *found : Trim(fallback ? fallback : "");
    size_t n = value.size() < size - 1 ? value.size() : size - 1;
    std::memcpy(out, value.data(), n);
    out[n] = '\0';
    return static_cast<uint32_t>(n);
}

// The fallback is only for a missing entry. A value that doesn't start with a number gives 0,
// "12abc" gives 12, and "0x10" gives 0 since the base is always 10.
int32_t IniFile::GetInt(const std::string& section, const std::string& key, int32_t fallback) const
{
    auto v = Lookup(section, key);
    if (!v)
        return fallback;
    return static_cast<int32_t>(std::strtol(v->c_str(), nullptr, 10));
}

// Sets an entry; a null value removes the entry and a null key removes the whole section. Removing
// something that isn't there still rewrites the file and succeeds if the save does.
bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    std::optional<std::vector<Line>> parsed = Parse(mPath);
    // Going on with an unreadable file as if it were empty would replace its contents with this
    // single entry.
    if (!parsed)
        return false;
    std::vector<Line>& lines = *parsed;
    std::vector<Line> out;
    out.reserve(lines.size() + 2);
    bool inSection = false, sawSection = false, done = false;
    size_t sectionEnd = 0; // where a new key goes: after the section's last entry

    // A line break inside a name or value would split the line on the next
    // read; the file holds one entry per line, so they become spaces.
    auto oneLine = [](std::string s) {
        for (char& c : s)
            if (c == '\n' || c == '\r')
                c = ' ';
        return s;
    };
    auto entryLine = [&](const char* k, const char* v) {
        Line l;
        l.kind = Line::Entry;
        l.key = oneLine(k);
        l.value = oneLine(v);
        l.text = l.key + "=" + l.value;
        return l;
    };

    for (Line& l : lines) {
        if (l.kind == Line::Header) {
            inSection = EqualsNoCase(l.section, section);
            if (inSection) {
                sawSection = true;
                if (!key)
                    continue; // dropping the whole section
            }
        } else if (inSection) {
            // In a section being dropped, comments and blank lines go along with the entries, up
            // to the next header of another name.
            if (!key)
                continue;
            if (l.kind == Line::Entry && EqualsNoCase(l.key, key)) {
                // The first match is replaced in place and keeps the spelling of its key; later
                // duplicates are dropped. On removal nothing is put back, and `done` stops the
                // insertion below.
                if (!done && value)
                    out.push_back(entryLine(l.key.c_str(), value));
                done = true;
                continue;
            }
        }
        // The line has been moved from, so its kind must be read from out.back().
        out.push_back(std::move(l));
        // Only headers and entries move the mark. With "[A]", "x=1", a blank line and "[B]", it
        // stops at 2, so a new key of A lands straight after "x=1" and the blank line still parts
        // the sections.
        if (inSection && out.back().kind != Line::Other)
            sectionEnd = out.size();
    }
    if (key && value && !done) {
        if (sawSection) {
            out.insert(out.begin() + static_cast<long>(sectionEnd), entryLine(key, value));
        } else {
            Line header;
            header.kind = Line::Header;
            header.section = section;
            header.text = std::string("[") + section + "]";
            // A blank line is put before a new section unless the file is empty or already ends
            // with one.
            if (!out.empty() && !Trim(out.back().text).empty())
                out.push_back(Line{});
            out.push_back(header);
            out.push_back(entryLine(key, value));
        }
    }
    return Save(mPath, out);
}

std::vector<std::string> IniFile::Sections() const
{
    std::vector<std::string> names;
    for (const Line& l : Parse(mPath).value_or(std::vector<Line>{}))
        if (l.kind == Line::Header)
            names.push_back(l.section);
    return names;
}

// Names come in file order, spelled as in the file, and a repeated key is listed each time. A
// missing or unreadable file gives an empty list.
std::vector<std::string> IniFile::Keys(const std::string& section) const
{
    std::vector<std::string> names;
    bool inSection = false;
    for (const Line& l : Parse(mPath).value_or(std::vector<Line>{})) {
        if (l.kind == Line::Header)
            inSection = EqualsNoCase(l.section, section);
        else if (inSection && l.kind == Line::Entry)
            names.push_back(l.key);
    }
    return names;
}

Registry Registry::User() { return Registry(ConfigFolder() / "registry.ini"); }

std::optional<std::string> Registry::GetString(const std::string& key, const std::string& value) const
{
    return mFile.Lookup(key, value);
}

// Base 0 lets the text choose: "16" and "0x10" both give 16, while a leading zero means octal, so
// "010" gives 8. Text with no number at its start counts as no value. SetDword writes plain
// decimal, which reads back the same.
std::optional<uint32_t> Registry::GetDword(const std::string& key, const std::string& value) const
{
    auto text = mFile.Lookup(key, value);
    if (!text)
        return std::nullopt;
    char* end = nullptr;
    unsigned long n = std::strtoul(text->c_str(), &end, 0);
    if (end == text->c_str())
        return std::nullopt;
    return static_cast<uint32_t>(n);
}

bool Registry::SetString(const std::string& key, const std::string& value, const std::string& data)
{
    return mFile.WriteString(key.c_str(), value.c_str(), data.c_str());
}

bool Registry::SetDword(const std::string& key, const std::string& value, uint32_t data)
{
    return mFile.WriteString(key.c_str(), value.c_str(), std::to_string(data).c_str());
}

// The null value makes WriteString drop the entry. The section header stays, so KeyExists remains
// true even after the last value is gone.
bool Registry::DeleteValue(const std::string& key, const std::string& value)
{
    return mFile.WriteString(key.c_str(), value.c_str(), nullptr);
}

bool Registry::KeyExists(const std::string& key) const
{
    for (const std::string& s : mFile.Sections())
        if (EqualsNoCase(s, key))
            return true;
    return false;
}

} // namespace platform
