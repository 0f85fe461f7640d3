// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/ContentCompiler.h"

#include "Engine/Display/SpriteFormat.h"
#include "Platform/Files.h"
#include "Tools/FileTypesKind.h"
#include "Tools/FontSheetKind.h"
#include "Tools/LabKinds.h"
#include "Tools/MovieKind.h"
#include "Tools/AnimKind.h"
#include "Tools/BoardKind.h"
#include "Tools/FactBookDemoCheck.h"
#include "Tools/FactBookKinds.h"
#include "Tools/FactBookTextCheck.h"
#include "Tools/PictureKind.h"
#include "Tools/PaletteKind.h"
#include "Tools/PartKinds.h"
#include "Tools/SpotKind.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

namespace content {
namespace {

// ReadManifest starts at depth 0 and each include adds one, so depth 16 is still read and 17 is
// refused. This also stops a manifest that includes itself from recursing without end.
constexpr int kMaxIncludeDepth = 16;
// 64 MiB (67,108,864 bytes), the limit handed to ReadWholeFile for manifests and source files
// alike.
constexpr size_t kMaxSourceBytes = 64u << 20;

std::map<std::string, KindBuilder>& Kinds();

// Kinds whose format has a compressed form of its own.
std::set<std::string>& SelfCompressingKinds()
{
    // Both ReadFile and AddBuilt consult this set before wrapping data, and RegisterKind changes
    // it. A kind named here must act on SKindInput::compress itself, since nothing else will
    // compress its data.
    static std::set<std::string> kinds = {"picture", "font-sheet", "part-strip"};
    return kinds;
}

// Reads a whole word as a decimal or 0x number and checks it against an inclusive range. 'what'
// and 'where' only serve the error text, so callers need no checks of their own before narrowing
// the result.
long long ParseInteger(const std::string& word, long long lowest, long long highest,
                       const std::string& what, const std::string& where)
{
    long long value = 0;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    bool negative = false;
    // The sign comes off before the prefix test, so "-0x10" is seen as a hex number and gives -16.
    if (begin != end && *begin == '-') {
        negative = true;
        ++begin;
    }
    int base = 10;
    // Needs at least one character after the prefix. A bare "0x" stays in base 10, where parsing
    // stops at the 'x' and the word is refused.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    // from_chars skips no blanks and does not know the "0x" prefix, which is why the prefix was
    // stepped over above. It stops at the first character it cannot use, so "12a" is caught by ptr
    // != end, and a word too large for long long by ec.
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    if (begin == end || ec != std::errc() || ptr != end) {
        throw ContentError(where + ": " + what + " '" + word + "' is not a number");
    }
    if (negative) {
        value = -value;
    }
    if (value < lowest || value > highest) {
        throw ContentError(where + ": " + what + " " + word + " is out of range " +
                           std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value;
}

// Writes the low 'bytes' bytes, lowest first, and drops the rest. Negative numbers arrive as their
// two's complement, so -2 in two bytes becomes FE FF.
void AppendLittleEndian(std::vector<uint8_t>& out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

// The lines of a text file's bytes, each without its '\n' or "\r\n".
std::vector<std::string> SplitLines(const std::vector<uint8_t>& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (const uint8_t b : bytes) {
        if (b == '\n') {
            // Only a '\r' directly before the '\n' is dropped; one elsewhere in the line stays in
            // the text.
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    // A last line without a line end still counts, while a final '\n' adds no empty line: "a\nb"
    // and "a\nb\n" both give two lines. Empty lines in between are kept, so an index plus one is
    // the line number in error messages.
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SourceLines(const SKindInput& in, const std::string& name)
{
    return SplitLines(in.ReadSource(name));
}

// Shared end of the 'strings' and 'list' kinds: checks the count and the contents before encoding,
// so a bad text is reported with its manifest line.
std::vector<uint8_t> StringListOf(const SKindInput& in, const std::vector<std::string>& texts)
{
    if (texts.size() > 0x7FFF) {
        in.Fail("a string list holds at most 32767 strings");
    }
    for (const std::string& text : texts) {
        // A zero byte can get here through the \x00 escape as well as straight from a source file.
        if (text.find('\0') != std::string::npos) {
            in.Fail("a string of a list may not contain a zero byte");
        }
    }
    return resfile::EncodeStringList(texts);
}

void NeedArgs(const SKindInput& in, size_t count, const char* usage)
{
    if (in.args.size() != count) {
        in.Fail(std::string("expected ") + usage);
    }
}

std::vector<uint8_t> BuildFile(const SKindInput& in)
{
    NeedArgs(in, 1, "file SOURCE");
    return in.ReadSource(in.args[0]);
}

// Each source line becomes one string, blank lines included, so a string's position in the list
// follows its line number. A '#' has no special meaning here, since the lines do not pass through
// SplitManifestLine.
std::vector<uint8_t> BuildStrings(const SKindInput& in)
{
    NeedArgs(in, 1, "strings SOURCE");
    std::vector<std::string> texts;
    const std::vector<std::string> lines = SourceLines(in, in.args[0]);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Errors in an escape name the line of the source file, not the manifest line that asked
        // for it.
        texts.push_back(Unescape(lines[i], in.args[0] + ":" + std::to_string(i + 1)));
    }
    return StringListOf(in, texts);
}

// The arguments are used as they are: SplitManifestLine has already undone the escapes of quoted
// words, and a second pass would change texts that hold backslashes.
std::vector<uint8_t> BuildList(const SKindInput& in)
{
    return StringListOf(in, in.args);
}

// Writes the arguments as consecutive little-endian integers of the given width, with no count in
// front.
template <int Bytes>
std::vector<uint8_t> BuildIntegers(const SKindInput& in)
{
    if (in.args.empty()) {
        in.Fail("expected at least one value");
    }
    // The range joins the signed and the unsigned one. For two bytes it is -(1 << 15) = -32768 to
    // (1 << 16) - 1 = 65535, so -1 and 65535 are both accepted and both store FF FF.
    constexpr long long lowest = -(1LL << (8 * Bytes - 1));
    constexpr long long highest = (1LL << (8 * Bytes)) - 1; // signed or unsigned
    std::vector<uint8_t> out;
    for (const std::string& word : in.args) {
        AppendLittleEndian(out, static_cast<uint64_t>(ParseInteger(word, lowest, highest, "value", in.where)),
                           Bytes);
    }
    return out;
}

// The engineering-prefix table: int16 count, then per row int16 power of
// ten and a 10-byte zero-terminated prefix text. Source lines are "power
// text" (text may be absent for the unit itself), largest power first.
std::vector<uint8_t> BuildPrefixes(const SKindInput& in)
{
    NeedArgs(in, 1, "prefixes SOURCE");
    std::vector<uint8_t> rows(2); // the count goes in front
    int count = 0;
    const std::vector<std::string> lines = SourceLines(in, in.args[0]);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string where = in.args[0] + ":" + std::to_string(i + 1);
        const std::vector<std::string> words = SplitManifestLine(lines[i], where);
        // Lines that are blank or hold just a comment give no words and no row, so the count is
        // kept apart from the line index.
        if (words.empty()) {
            continue;
        }
        if (words.size() > 2) {
            throw ContentError(where + ": expected 'power [prefix]'");
        }
        const long long power = ParseInteger(words[0], -32768, 32767, "power", where);
        const std::string text = words.size() == 2 ? words[1] : std::string();
        // Nine characters leave at least one of the field's ten bytes as the terminating zero.
        if (text.size() > 9) {
            throw ContentError(where + ": a prefix has at most 9 characters");
        }
        AppendLittleEndian(rows, static_cast<uint64_t>(power), 2);
        // Zero-filled first, so that the copy below leaves zeros after the text. With the power
        // each row takes 12 bytes; three rows make 2 + 3 * 12 = 38 bytes.
        char field[10] = {};
        std::memcpy(field, text.data(), text.size());
        rows.insert(rows.end(), field, field + sizeof field);
        ++count;
    }
    // The count is known only after the blank lines are skipped, so it goes into the two bytes
    // reserved at the start, low byte first.
    rows[0] = static_cast<uint8_t>(count);
    rows[1] = static_cast<uint8_t>(count >> 8);
    return rows;
}

// The table of kinds built as soon as their line is read. As a function-local static it is made on
// the first call, so RegisterKind finds it filled whenever it runs. A new built-in kind is added
// here, or in ModuleKinds when it needs other resources of its module.
std::map<std::string, KindBuilder>& Kinds()
{
    static std::map<std::string, KindBuilder> kinds = {
        {"file", BuildFile},
        {"strings", BuildStrings},
        {"list", BuildList},
        {"int16", BuildIntegers<2>},
        {"int32", BuildIntegers<4>},
        {"bytes", BuildIntegers<1>},
        {"prefixes", BuildPrefixes},
        {"picture", BuildPicture},
        {"palette", BuildPalette},
        {"spot", BuildSpot},
        {"spots", BuildSpotGroup},
        {"cursor", BuildCursor},
        {"font-sheet", BuildFontSheetResource},
        {"font-chars", BuildFontCharsResource},
        {"movie", BuildMovieName},
        {"script", BuildScript},
        {"cues", BuildCues},
        {"preload", BuildPreload},
        {"part-types", BuildPartTypes},
        {"inventory", BuildInventory},
        {"part", BuildPartDefinition},
        {"model", BuildModelRecord},
        {"appearance", BuildAppearance},
        {"part-strip", BuildPartStrip},
        {"floater", BuildFloaterDefinition},
        {"probe-list", BuildProbeList},
        {"file-types", BuildFileTypes},
        {"fbtext", BuildPageText},
        {"fbrecord", BuildPageRecord},
        {"text", BuildText},
        {"slot-table", BuildSlotTable},
    };
    return kinds;
}

// Builders that also get the module's content. ReadFile queues their lines instead of running
// them, and a name found both here and in Kinds is treated as a module kind.
std::map<std::string, ModuleKindBuilder>& ModuleKinds()
{
    static std::map<std::string, ModuleKindBuilder> kinds = {
        {"board", BuildBoardRecord},
    };
    return kinds;
}

// CheckModules walks this map in name order, not in the order written here, so a check may not
// count on another having run before it. The name lets RegisterModuleCheck replace a check.
std::map<std::string, ModuleCheck>& ModuleChecks()
{
    static std::map<std::string, ModuleCheck> checks = {
        {"parts", CheckPartResources},
        {"boards", CheckBoardResources},
        {"factbook", CheckFactBookResources},
        {"factbook-text", CheckFactBookText},
        {"factbook-demos", CheckFactBookDemos},
    };
    return checks;
}

} // namespace

std::vector<uint8_t> SKindInput::ReadSource(const std::string& name) const
{
    const fs::path path = fs::path(name).is_absolute() ? fs::path(name) : folder / name;
    // Reported before the read, and only if a callback is set, as calling an empty std::function
    // would throw.
    if (noteDependency) {
        noteDependency(path);
    }
    std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path, kMaxSourceBytes);
    if (!bytes) {
        Fail("cannot read " + path.string());
    }
    return std::move(*bytes);
}

void SKindInput::Fail(const std::string& message) const
{
    throw ContentError(where + ": " + message);
}

void RegisterKind(const std::string& name, KindBuilder builder, bool compressesItself)
{
    // Replacing a kind also resets how it compresses: registering "picture" again without
    // compressesItself takes it out of the set, and its data is then wrapped by the compiler.
    Kinds()[name] = std::move(builder);
    if (compressesItself) {
        SelfCompressingKinds().insert(name);
    } else {
        SelfCompressingKinds().erase(name);
    }
}

void RegisterModuleCheck(const std::string& name, ModuleCheck check)
{
    ModuleChecks()[name] = std::move(check);
}

const SBuiltResource* SModuleContent::Find(ResTag tag, int32_t id) const
{
    // The keys hold full ids, so a local id is widened first: in module 3, ids 5 and 3005 find the
    // same resource. The pointer refers into the map and lasts as long as that entry.
    const auto found = resources.find({tag, FullId(id)});
    return found == resources.end() ? nullptr : &found->second;
}

void RegisterModuleKind(const std::string& name, ModuleKindBuilder builder)
{
    ModuleKinds()[name] = std::move(builder);
}

// Runs the queued lines with the content gathered so far and passes each result to AddBuilt. A
// module line therefore becomes visible to the ones queued after it.
void CContentCompiler::BuildModuleKinds()
{
    std::vector<SPendingLine> pending;
    // Emptying the queue first makes repeated calls harmless: CheckModules calls this again, and
    // building a line twice would fail as a duplicate resource.
    pending.swap(mPending);
    for (SPendingLine& line : pending) {
        // The iterator is used unchecked because ReadFile queues a line only when its kind is in
        // this map, and no function here removes an entry.
        const auto builder = ModuleKinds().find(line.kind);
        // Stands in when the module has no resources, for instance when its number was given only
        // for the lines of a container.
        SModuleContent none;
        none.module = line.input.module;
        const auto content = mContent.find(line.input.module);
        std::vector<uint8_t> data =
            builder->second(line.input, content == mContent.end() ? none : content->second);
        AddBuilt(line.input, line.kind, line.container, std::move(data));
    }
}

void CContentCompiler::CheckModules()
{
    // Must come first, so that the checks also see the resources built from queued lines.
    BuildModuleKinds();
    // Walks mContent, not mModules: a module that was named but got no resources has no entry
    // here, and container resources are not in it either.
    for (const auto& [module, content] : mContent) {
        for (const auto& [name, check] : ModuleChecks()) {
            check(content);
        }
    }
}

bool IsKnownKind(const std::string& name)
{
    return Kinds().count(name) != 0 || ModuleKinds().count(name) != 0;
}

std::string Unescape(const std::string& text, const std::string& where)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        if (++i == text.size()) {
            throw ContentError(where + ": a backslash ends the text");
        }
        switch (text[i]) {
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        case '\\': out.push_back('\\'); break;
        case '"': out.push_back('"'); break;
        case '#': out.push_back('#'); break;
        case 'x': {
            // With "a\x41b", i stands on the 'x' at 2, hex is "41" from 3 and 4, and 'A' is
            // appended. Adding 2 leaves i at 4, and the loop's own step moves it to 'b'.
            const std::string hex = text.substr(i + 1, 2);
            unsigned value = 0;
            const auto [ptr, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
            // The size is tested first, as substr gives fewer than two characters near the end of
            // the text. ptr catches a pair such as "4g", where only the first digit is read.
            if (hex.size() != 2 || ec != std::errc() || ptr != hex.data() + 2) {
                throw ContentError(where + ": \\x needs two hex digits");
            }
            out.push_back(static_cast<char>(value));
            i += 2;
            break;
        }
        default:
            throw ContentError(where + ": unknown escape \\" + std::string(1, text[i]));
        }
    }
    return out;
}

// Returns the words with quotes and comments removed, and an empty vector for a line without any.
// A quote opens a quoted text only at the start of a word; inside a plain word it is an ordinary
// character, and escapes are not applied there.
std::vector<std::string> SplitManifestLine(const std::string& line, const std::string& where)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string raw;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '\\' && i + 1 < line.size()) {
                    raw.push_back(line[i]);
                    raw.push_back(line[i + 1]);
                    i += 2;
                } else if (line[i] == '"') {
                    closed = true;
                    ++i;
                    break;
                } else {
                    raw.push_back(line[i++]);
                }
            }
            if (!closed) {
                throw ContentError(where + ": a quoted text is not closed");
            }
            // Added even when empty, so "" passes an empty argument. The closing quote ends the
            // word: "ab"cd gives the two words ab and cd.
            words.push_back(Unescape(raw, where));
        } else {
            std::string word;
            // '#' inside a word is part of it (the tag HT#).
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word.push_back(line[i++]);
            }
            words.push_back(word);
        }
    }
    return words;
}

void CContentCompiler::NoteDependency(const fs::path& path)
{
    // Brings different spellings of a path to one form, so that "x/../a.txt" and "a.txt" are
    // listed once. This works on the text alone and does not follow symbolic links.
    const fs::path absolute = fs::absolute(path).lexically_normal();
    if (std::find(mDependencies.begin(), mDependencies.end(), absolute) == mDependencies.end()) {
        mDependencies.push_back(absolute);
    }
}

void CContentCompiler::ReadManifest(const fs::path& manifest)
{
    // Module -1 means that no module has been named yet, and the empty container name that
    // resources go to module files.
    ReadFile(manifest, -1, {}, 0);
}

// Runs one manifest line by line. module and container are passed by value: an included manifest
// starts with the current ones, but the changes it makes end with it and do not reach the lines
// after the include.
void CContentCompiler::ReadFile(const fs::path& manifest, int module, std::string container, int depth)
{
    if (depth > kMaxIncludeDepth) {
        throw ContentError(manifest.string() + ": includes nest too deep");
    }
    NoteDependency(manifest);
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(manifest, kMaxSourceBytes);
    if (!bytes) {
        throw ContentError("cannot read manifest " + manifest.string());
    }
    const fs::path folder = manifest.parent_path();
    const std::vector<std::string> lines = SplitLines(*bytes);
    for (size_t number = 1; number <= lines.size(); ++number) {
        const std::string where = manifest.string() + ":" + std::to_string(number);
        const std::vector<std::string> words = SplitManifestLine(lines[number - 1], where);
        if (words.empty()) {
            continue;
        }
        if (words[0] == "module") {
            if (words.size() != 2) {
                throw ContentError(where + ": expected 'module NUMBER'");
            }
            module = static_cast<int>(ParseInteger(words[1], 0, kResModuleCount - 1, "module", where));
            mModules[module]; // a module with no resources still gets its file
            // Ends the container's section. A 'container' line, in contrast, leaves module as it
            // was, because module kinds inside a container still need it.
            container.clear();
            continue;
        }
        if (words[0] == "container") {
            if (words.size() != 2) {
                throw ContentError(where + ": expected 'container NAME.rsc'");
            }
            mContainers.Begin(words[1], where);
            container = words[1];
            continue;
        }
        if (words[0] == "include") {
            if (words.size() != 2) {
                throw ContentError(where + ": expected 'include MANIFEST'");
            }
            const fs::path included =
                fs::path(words[1]).is_absolute() ? fs::path(words[1]) : folder / words[1];
            ReadFile(included, module, container, depth + 1);
            continue;
        }
        // TAG ID KIND ARGS... [compress]
        if (words.size() < 3) {
            throw ContentError(where + ": expected 'TAG ID KIND ...', 'module N' or 'include FILE'");
        }
        // A container needs no module, so module may still be -1 on the lines below when container
        // is set.
        if (module < 0 && container.empty()) {
            throw ContentError(where + ": no 'module' line before the first resource");
        }
        if (container.empty() ? !IsValidResTagText(words[0]) : !CContainerSet::IsValidType(words[0])) {
            throw ContentError(where + ": '" + words[0] + "' is not a tag of 3 or 4 printable characters");
        }
        long long id = 0;
        if (!container.empty()) {
            // A container's ids are its own: signed, with no module scope.
            id = ParseInteger(words[1], -32768, 32767, "id", where);
        } else if ((id = ParseInteger(words[1], 0, 32767, "id", where)) < 1000) {
            id += 1000LL * module; // local ids belong to the line's module
        } else if (id / 1000 != module) {
            throw ContentError(where + ": id " + words[1] + " belongs to module " +
                               std::to_string(id / 1000) + ", not " + std::to_string(module));
        }
        // The parse limits what was written, but adding 1000 x module to a local id can still pass
        // the limit: 32000 + 999 would not fit the signed 16-bit ids used for sprites.
        if (id > 32767) {
            throw ContentError(where + ": id " + std::to_string(id) + " is above 32767");
        }
        const auto kind = Kinds().find(words[2]);
        const bool moduleKind = ModuleKinds().count(words[2]) != 0;
        if (kind == Kinds().end() && !moduleKind) {
            throw ContentError(where + ": unknown kind '" + words[2] + "'");
        }
        if (moduleKind && module < 0) {
            throw ContentError(where + ": a " + words[2] + " line needs a 'module' line before it");
        }
        SKindInput input;
        input.args.assign(words.begin() + 3, words.end());
        bool compress = false;
        if (!input.args.empty() && input.args.back() == "compress") {
            compress = true;
            input.args.pop_back();
        }
        input.folder = folder;
        input.where = where;
        input.id = static_cast<int32_t>(id);
        input.noteDependency = [this](const fs::path& p) { NoteDependency(p); };
        input.tag = words[0];
        input.module = module;
        input.compress = compress;
        const int spriteId = static_cast<int>(id);
        // module and the id are captured by value, since a queued line calls this after the loop
        // has moved on. A second origin for the same id replaces the first.
        input.noteOrigin = [this, module, spriteId](int16_t x, int16_t y) {
            mOrigins[module][spriteId] = {x, y};
        };
        if (moduleKind) {
            // Copies 'where' because the input waits in mPending long after this pass of the loop,
            // when the local variable is gone.
            input.addResource = [where](int32_t, std::vector<uint8_t>) {
                throw ContentError(where + ": this kind builds one resource");
            };
            // Nothing is built yet: the other resources this kind refers to may stand further down
            // or in another manifest. The container name is stored too, as it may have changed by
            // then.
            mPending.push_back({std::move(input), words[2], container});
            continue;
        }
        const ResTag tag = MakeResTag(words[0].c_str());
        std::vector<std::pair<int32_t, std::vector<uint8_t>>> extra;
        // Holds 'extra' by reference, so it may be called only while the builder runs; a builder
        // must not keep a copy of the input for later.
        input.addResource = [&extra, module, where](int32_t extraId, std::vector<uint8_t> extraData) {
            if (extraId < 0 || extraId > 32767 || extraId / 1000 != module) {
                throw ContentError(where + ": id " + std::to_string(extraId) + " is not an id of module " +
                                   std::to_string(module));
            }
            extra.emplace_back(extraId, std::move(extraData));
        };
        std::vector<uint8_t> data = kind->second(input);
        if (!extra.empty() && !container.empty()) {
            throw ContentError(where + ": this kind builds module resources, not container entries");
        }
        // The further resources go in ahead of the line's own, under the same tag. They are stored
        // as the builder made them; the 'compress' step below handles just the returned data.
        for (auto& [extraId, extraData] : extra) {
            mContent[module].module = module;
            // Copies the data for the module checks; the move into the module file has to come
            // after it.
            mContent[module].resources[{tag, extraId}] = {extraData, where};
            if (!mModules[module].Add(tag, static_cast<uint16_t>(extraId), std::move(extraData))) {
                throw ContentError(where + ": " + words[0] + " " + std::to_string(extraId) +
                                   " is already in module " + std::to_string(module));
            }
        }
        // Kept before compression, so that checks and module kinds read plain data.
        if (container.empty()) {
            mContent[module].module = module;
            mContent[module].resources[{tag, static_cast<int32_t>(id)}] = {data, where};
        }
        if (compress && !SelfCompressingKinds().count(words[2])) {
            data = resfile::CompressPayload(data);
            if (data.empty()) {
                throw ContentError(where + ": compression failed");
            }
        }
        if (!container.empty()) {
            // The labs are read out here because Add takes the data away. Whether they exist is
            // tested in CheckLabContainers, since their entries may come from later lines.
            if (words[2] == "slot-table")
                mSlotTables.push_back({container, where, SlotTableLabs(data)});
            mContainers.Add(container, tag, static_cast<int16_t>(id), std::move(data), where);
            continue;
        }
        // Just noted, not refused: a module whose pictures give no origins may have its hot spots
        // written by hand. ModuleFile raises the conflict once origins exist as well.
        if (tag == MakeResTag("HT#") && id == 1000LL * module) {
            mHandHotSpots[module] = where;
        }
        if (!mModules[module].Add(tag, static_cast<uint16_t>(id), std::move(data))) {
            throw ContentError(where + ": " + words[0] + " " + std::to_string(id) +
                               " is already in module " + std::to_string(module));
        }
    }
}

std::map<int, std::pair<int16_t, int16_t>> CContentCompiler::Origins(int module) const
{
    const auto found = mOrigins.find(module);
    return found == mOrigins.end() ? std::map<int, std::pair<int16_t, int16_t>>{} : found->second;
}

resfile::CResFileWriter CContentCompiler::ModuleFile(int module) const
{
    const auto found = mModules.find(module);
    // Works on a copy, so the added HT# never enters mModules, and the function can be called
    // repeatedly with the same result. An unknown module starts from an empty writer.
    resfile::CResFileWriter writer = found == mModules.end() ? resfile::CResFileWriter{} : found->second;
    const std::map<int, std::pair<int16_t, int16_t>> origins = Origins(module);
    if (origins.empty()) {
        return writer;
    }
    if (const auto hand = mHandHotSpots.find(module); hand != mHandHotSpots.end()) {
        throw ContentError(hand->second + ": HT# " + std::to_string(1000 * module) +
                           " is written from the origins of the module's pictures; give origins on the picture lines");
    }
    std::vector<spriteres::SHotSpot> spots;
    // The map yields the sprites in rising id order, so the table does not depend on the order of
    // the manifest lines.
    for (const auto& [spriteId, origin] : origins) {
        spots.push_back({static_cast<int16_t>(spriteId), origin.first, origin.second});
    }
    writer.Add(MakeResTag("HT#"), static_cast<uint16_t>(1000 * module), spriteres::EncodeHotSpots(spots));
    return writer;
}

// The second half of ReadFile for queued lines, with the same order: keep the plain data for the
// checks, compress, then store. A change to how ReadFile stores resources usually belongs here
// too.
void CContentCompiler::AddBuilt(const SKindInput& input, const std::string& kind, const std::string& container,
                                std::vector<uint8_t> data)
{
    const ResTag tag = MakeResTag(input.tag.c_str());
    const int module = input.module;
    const int32_t id = input.id;
    if (container.empty()) {
        mContent[module].module = module;
        mContent[module].resources[{tag, id}] = {data, input.where};
    }
    if (input.compress && !SelfCompressingKinds().count(kind)) {
        data = resfile::CompressPayload(data);
        if (data.empty()) {
            throw ContentError(input.where + ": compression failed");
        }
    }
    if (!container.empty()) {
        mContainers.Add(container, tag, static_cast<int16_t>(id), std::move(data), input.where);
        return;
    }
    if (!mModules[module].Add(tag, static_cast<uint16_t>(id), std::move(data))) {
        throw ContentError(input.where + ": " + input.tag + " " + std::to_string(id) + " is already in module " +
                           std::to_string(module));
    }
}

void CContentCompiler::CheckLabContainers() const
{
    // The pictures of the labs are made once the module files are there
    // (zaravi-labpictures), which checks them in turn.
    for (const SSlotTable& table : mSlotTables)
        for (const int16_t lab : table.labs) {
            // A slot with 0 needs no entries. Another number, such as 7, needs both 'text' 7 and
            // 'data' 7 in the container that holds the slot table.
            if (lab == 0)
                continue;
            for (const char* type : {"text", "data"})
                if (!mContainers.Has(table.container, MakeResTag(type), lab))
                    throw ContentError(table.where + ": the slot of lab " + std::to_string(lab) + " in " +
                                       table.container + " has no '" + type + "' " + std::to_string(lab));
        }
}

std::vector<fs::path> CContentCompiler::WriteModules(const fs::path& outFolder,
                                                     const std::string& shortName)
{
    // Both checks run before a folder or file is touched. CheckModules goes first because it
    // builds the queued lines, which may add entries to the containers CheckLabContainers looks
    // in.
    CheckModules();
    CheckLabContainers();
    std::error_code ec;
    // With the error code this overload does not throw when the folder cannot be made, and ec is
    // not read; for module files the failure shows when the first one is written.
    fs::create_directories(outFolder, ec);
    std::vector<fs::path> written;
    for (const auto& entry : mModules) {
        const int module = entry.first;
        // ModuleFile adds the HT# made from picture origins, so the bytes written can hold more
        // than the writer in mModules. An empty result is taken to mean that the file would be too
        // large.
        const std::vector<uint8_t> bytes = ModuleFile(module).Build();
        if (bytes.empty()) {
            throw ContentError("module " + std::to_string(module) + " is too large for its file");
        }
        const fs::path path = outFolder / ModuleResFileName("", shortName, module);
        if (platform::WriteFileAtomically(path, bytes.data(), bytes.size()) != platform::WriteResult::Ok) {
            throw ContentError("cannot write " + path.string());
        }
        written.push_back(path);
    }
    // Chosen only here, so SetContainerFolder can be called at any time before WriteModules.
    const fs::path containerFolder = mContainerFolder.empty() ? outFolder : mContainerFolder;
    if (!mContainerFolder.empty())
        fs::create_directories(containerFolder, ec);
    for (const fs::path& path : mContainers.Write(containerFolder)) {
        written.push_back(path);
    }
    return written;
}

} // namespace content
