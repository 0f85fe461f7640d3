// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/ContainerOutput.h"

#include "Platform/Files.h"
#include "Tools/ContentCompiler.h"

#include <cctype>

namespace content {

// At least one character must stand before the ending: "a.rsc" (5) passes, ".rsc" (4) does not.
bool CContainerSet::IsValidName(const std::string& name)
{
    if (name.size() <= 4 || name.size() > 255 || name[0] == '.')
        return false;
    // With separators refused, outFolder / name in Write stays directly in that folder. The cast
    // keeps bytes above 0x7F from counting as control characters where char is signed.
    for (const char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    std::string ending = name.substr(name.size() - 4);
    // Only the copied ending is lower-cased, so "A.RSC" passes and the name keeps its case.
    for (char& c : ending)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ending == ".rsc";
}

bool CContainerSet::IsValidType(const std::string& text)
{
    if ((text.size() != 3 && text.size() != 4) || text[0] == ' ')
        return false;
    // A byte above 0x7E fails whether char is signed (negative, below 0x20) or unsigned.
    for (const char c : text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

void CContainerSet::Begin(const std::string& name, const std::string& where)
{
    if (!IsValidName(name))
        throw ContentError(where + ": '" + name + "' is not a container name (a file name ending in .rsc)");
    // Indexing creates the entry, so a container with no resources is still written; a repeated
    // Begin keeps what is there.
    mContainers[name];
}

void CContainerSet::Add(const std::string& name, ResTag tag, int16_t id, std::vector<uint8_t> data,
                        const std::string& where)
{
    if (!mContainers[name].Add(tag, id, std::move(data)))
        throw ContentError(where + ": " + ResTagText(tag) + " " + std::to_string(id) + " is already in " + name);
    // Reached only once the writer accepted the resource, so Has never reports a refused one.
    mKeys.emplace(name, tag, id);
}

bool CContainerSet::Has(const std::string& name, ResTag tag, int16_t id) const
{
    return mKeys.count({name, tag, id}) != 0;
}

// Containers are built and written one by one: a throw leaves those already written on disk.
std::vector<std::filesystem::path> CContainerSet::Write(const std::filesystem::path& outFolder) const
{
    std::vector<std::filesystem::path> written;
    for (const auto& [name, writer] : mContainers) {
        const std::vector<uint8_t> bytes = writer.Build();
        if (bytes.empty())
            throw ContentError("container " + name + " is too large for its format");
        const std::filesystem::path path = outFolder / name;
        if (platform::WriteFileAtomically(path, bytes.data(), bytes.size()) != platform::WriteResult::Ok)
            throw ContentError("cannot write " + path.string());
        written.push_back(path);
    }
    return written;
}

} // namespace content
