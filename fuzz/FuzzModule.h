// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Module files the fuzz targets build for themselves: held in a memory
// file for the readers that open one by name, or written to a scratch
// folder the host opens as a module; and small fonts built from a few
// glyph images.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/SpriteFormat.h"
#include "Visual/Base/FontSheet.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fuzzsupport {

// A broken promise about what the reader gives back: the fuzzer sees a crash.
inline void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The module file's bytes in a memory file, opened by its /proc name.
struct MemoryModuleFile {
    explicit MemoryModuleFile(const std::vector<uint8_t>& bytes)
    {
        resio::SetPromptEnabled(false);
        fd = memfd_create("Zaravi0.res", 0);
        fileName = "/proc/self/fd/" + std::to_string(fd);
        if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
    }
    // Opened as module 0, the host's current module; false when refused.
    bool OpenIn(CResourceHost& host) const
    {
        host.SetCurrentModule(0);
        return host.GetModuleResMgr(0)->Open(fileName.c_str());
    }
    int fd = -1;
    std::string fileName;
};

// The file written as ZaraviN.res to a fresh folder in the temporary
// folder, and opened by the host as its current module. The folder goes
// with this; the host keeps the file open.
class ScratchModule {
public:
    ScratchModule(CResourceHost& host, int16_t module, const std::vector<uint8_t>& bytes)
    {
        resio::SetPromptEnabled(false);
        std::string pattern = (std::filesystem::temp_directory_path() / "zaravi-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        mFolder = pattern;
        std::ofstream(mFolder / ("Zaravi" + std::to_string(module) + ".res"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        host.SetResourcePath(pattern + "/");
        host.SetCurrentModule(module);
        if (!host.OpenModuleResFile(module, false))
            std::abort();
    }
    ~ScratchModule() { std::filesystem::remove_all(mFolder); }
    ScratchModule(const ScratchModule&) = delete;
    ScratchModule& operator=(const ScratchModule&) = delete;

private:
    std::filesystem::path mFolder;
};

// A font of the characters, each glyph as wide as `advance` gives for its
// place, `ascent` high, 'g' reaching `descent` below, inked in `ink`
// (blank for the space).
inline fontsheet::SBuiltSheet BuildFont(const std::string& chars, const std::function<int(size_t)>& advance,
                                        int ascent, int descent, uint8_t ink)
{
    std::vector<fontsheet::SGlyphImage> glyphs;
    for (size_t i = 0; i < chars.size(); ++i) {
        fontsheet::SGlyphImage g;
        g.code = uint8_t(chars[i]);
        g.advance = advance(i);
        g.ascent = ascent;
        g.descent = chars[i] == 'g' ? descent : 0;
        g.pixels.assign(size_t(g.advance) * size_t(g.Rows()), chars[i] == ' ' ? 0 : ink);
        glyphs.push_back(g);
    }
    fontsheet::SBuiltSheet sheet;
    std::string error;
    if (!fontsheet::BuildFontSheet({ink, 0, 250, 64}, glyphs, sheet, error))
        std::abort();
    return sheet;
}

// The font's sheet picture and its character list under the id.
inline void AddFont(resfile::CResFileWriter& w, uint16_t id, const fontsheet::SBuiltSheet& sheet)
{
    w.Add(restag::kSPR, id, spriteres::EncodeSprite(sheet.width, sheet.height, sheet.pixels, true));
    std::vector<uint8_t> list{1, 0};
    list.insert(list.end(), sheet.chars.begin(), sheet.chars.end());
    list.push_back(0);
    w.Add(restag::kIST, id, list);
}

} // namespace fuzzsupport
