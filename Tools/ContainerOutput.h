// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource containers (".rsc") a manifest fills: after the statement
// `container NAME` the resource lines of that manifest go into the
// container NAME instead of a module file, until the next `module` or
// `container` line. Containers are written with the program's own format
// code (Engine/Core/RscFileFormat.h), into the same folder as the module
// files.
#include "Engine/Core/RscFileFormat.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace content {

class CContainerSet {
public:
    // A container's name is a plain file name ending in ".rsc" (in any
    // letter case): it names a file in the output folder and nothing else.
    static bool IsValidName(const std::string& name);
    // A container's types are three or four printable characters, the
    // first not a blank: the tags of module files, and those with a
    // trailing blank ("pup ").
    static bool IsValidType(const std::string& text);
    // Starts the container (one with no resources still gets its file);
    // throws ContentError for a bad name.
    void Begin(const std::string& name, const std::string& where);
    // Adds (tag, id) to the container; throws ContentError when it is
    // already there.
    void Add(const std::string& name, ResTag tag, int16_t id, std::vector<uint8_t> data, const std::string& where);

    const std::map<std::string, rscfile::CRscFileWriter>& Containers() const { return mContainers; }
    // Whether the container holds (tag, id).
    bool Has(const std::string& name, ResTag tag, int16_t id) const;
    // Writes every container into outFolder; returns the files written.
    std::vector<std::filesystem::path> Write(const std::filesystem::path& outFolder) const;

private:
    std::map<std::string, rscfile::CRscFileWriter> mContainers;
    std::set<std::tuple<std::string, ResTag, int16_t>> mKeys;
};

} // namespace content
