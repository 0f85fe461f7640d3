// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The content compiler: reads plain-text manifests and writes the module
// resource files, through the program's own file-format code
// (Engine/Core/ResFileFormat.h). Content/README.md describes the manifests.
#include "Engine/Core/ResFileFormat.h"
#include "Tools/ContainerOutput.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace content {

namespace fs = std::filesystem;

// A manifest or source that cannot be used; the text names the place.
class ContentError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a resource kind's builder gets: the manifest line's arguments (after
// the kind), the folder relative paths start from, and where to report.
struct SKindInput {
    std::vector<std::string> args;
    fs::path folder;
    std::string where; // "file:line"
    // A builder that reads a file names it here, for the build's
    // dependency list.
    std::function<void(const fs::path&)> noteDependency;
    // The line's tag, module and full resource id.
    std::string tag;
    int module = 0;
    int32_t id = 0;
    // 'compress' ended the line. A kind registered as compressing itself
    // (pictures, whose format has a compressed form of its own) reads it
    // here; for every other kind the compiler wraps the data.
    bool compress = false;
    // A picture kind gives its origin here; the compiler writes the
    // module's 'HT#' (module x 1000) from the origins of its pictures.
    std::function<void(int16_t x, int16_t y)> noteOrigin;
    // A kind that builds more than one resource from a line (the two
    // sheets of a part's pictures) adds the others here: the same tag, a
    // full id of the same module.
    std::function<void(int32_t id, std::vector<uint8_t> data)> addResource;

    // Reads a source file named relative to the manifest's folder.
    std::vector<uint8_t> ReadSource(const std::string& name) const;
    [[noreturn]] void Fail(const std::string& message) const;
};

using KindBuilder = std::function<std::vector<uint8_t>(const SKindInput&)>;

// One resource of a module as its kind built it (before a 'compress'
// wrapping), and the manifest line that named it.
struct SBuiltResource {
    std::vector<uint8_t> data;
    std::string where;
};

// What a module check sees: every resource of one module file.
struct SModuleContent {
    int module = 0;
    std::map<std::pair<ResTag, int32_t>, SBuiltResource> resources;

    // Null when the module has no such resource. A local id (below 1000)
    // is the module's own.
    const SBuiltResource* Find(ResTag tag, int32_t id) const;
    int32_t FullId(int32_t id) const { return id >= 0 && id < 1000 ? module * 1000 + id : id; }
};

// Checks that span resources (an inventory naming a part type, a picture
// of the size its part says). A check throws ContentError; the build
// fails before any file is written.
using ModuleCheck = std::function<void(const SModuleContent&)>;
void RegisterModuleCheck(const std::string& name, ModuleCheck check);

// Adds (or replaces) a resource kind; the built-in kinds are always there.
// With compressesItself, 'compress' is the kind's own business
// (SKindInput::compress) and the data is not wrapped.
void RegisterKind(const std::string& name, KindBuilder builder, bool compressesItself = false);
bool IsKnownKind(const std::string& name);

// A kind whose data depends on other resources of its module (a board
// record names part kinds by code, which the part-type table turns into
// indexes): built once every manifest is read, in the order of the lines,
// before the module checks. In a container the line's module is the one
// named before it.
using ModuleKindBuilder = std::function<std::vector<uint8_t>(const SKindInput&, const SModuleContent&)>;
void RegisterModuleKind(const std::string& name, ModuleKindBuilder builder);

// Splits a manifest line into words: blanks separate, double quotes group
// (with \n \t \\ \" \xNN escapes), a word beginning with '#' starts a
// comment.
std::vector<std::string> SplitManifestLine(const std::string& line, const std::string& where);
// Applies the escapes above to a text.
std::string Unescape(const std::string& text, const std::string& where);

class CContentCompiler {
public:
    // Reads one manifest (and what it includes). Throws ContentError.
    void ReadManifest(const fs::path& manifest);

    // The module files, by module number.
    const std::map<int, resfile::CResFileWriter>& Modules() const { return mModules; }
    // The resource containers the manifests named.
    const CContainerSet& Containers() const { return mContainers; }
    // Every manifest and source read, in the order first read.
    const std::vector<fs::path>& Dependencies() const { return mDependencies; }

    // The origins the module's pictures gave, by full sprite id.
    std::map<int, std::pair<int16_t, int16_t>> Origins(int module) const;
    // The module's file as written: its resources, plus the 'HT#'
    // (module x 1000) of its pictures' origins when it has pictures.
    resfile::CResFileWriter ModuleFile(int module) const;

    // Builds the lines of module kinds read so far (CheckModules and
    // WriteModules do it first).
    void BuildModuleKinds();

    // Runs every module check over every module; throws ContentError.
    void CheckModules();

    // Checks the modules, then writes shortName + module + ".res" for every module into outFolder,
    // then every container; returns the files written, modules first.
    std::vector<fs::path> WriteModules(const fs::path& outFolder, const std::string& shortName);
    // Where WriteModules puts the containers; empty (the default): beside
    // the module files.
    void SetContainerFolder(const fs::path& folder) { mContainerFolder = folder; }

private:
    struct SPendingLine {
        SKindInput input;
        std::string kind;
        std::string container;
    };

    void ReadFile(const fs::path& manifest, int module, std::string container, int depth);
    void AddBuilt(const SKindInput& input, const std::string& kind, const std::string& container,
                  std::vector<uint8_t> data);
    void NoteDependency(const fs::path& path);

    std::map<int, resfile::CResFileWriter> mModules;
    std::map<int, SModuleContent> mContent;
    CContainerSet mContainers;
    std::vector<fs::path> mDependencies;
    // module -> full sprite id -> origin
    std::map<int, std::map<int, std::pair<int16_t, int16_t>>> mOrigins;
    // Where each module's hot-spot resource was named by hand, if it was.
    std::map<int, std::string> mHandHotSpots;
    std::vector<SPendingLine> mPending;
    // The slot tables of lab containers, for the check that each slot's
    // lab has its name and its board.
    struct SSlotTable {
        std::string container;
        std::string where;
        std::vector<int16_t> labs;
    };
    std::vector<SSlotTable> mSlotTables;
    fs::path mContainerFolder;
    void CheckLabContainers() const;
};

} // namespace content
