// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A test of the content compiler: a manifest compiled in a fresh folder,
// its modules read back through the program's own reader, and manifests
// the compiler refuses.
#include "Engine/Core/CResMgr.h"
#include "Support/TempFolder.h"
#include "Tools/ContentCompiler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace contenttest {

using Bytes = std::vector<uint8_t>;

struct CompiledModules : ::testing::Test {
    testsupport::TempFolder folder;
    content::CContentCompiler compiler;

    // The manifest as main.manifest, its modules written to out/ as
    // Zaravi<n>.res.
    void Compile(const std::string& manifest)
    {
        testsupport::WriteText(folder / "main.manifest", manifest);
        compiler.ReadManifest(folder / "main.manifest");
        compiler.WriteModules(folder / "out", "Zaravi");
    }

    // A resource of an open module; none (and a failure) where it is missing.
    Bytes Read(CResMgr& reader, const char* tag, int id)
    {
        SResDirEntry* entry = reader.FindEntry(MakeResTag(tag), id);
        if (!entry) {
            ADD_FAILURE() << tag << " " << id << " missing";
            return {};
        }
        Bytes data(entry->size);
        EXPECT_EQ(reader.ReadEntry(data.data(), entry), 1);
        return data;
    }

    // A resource of a compiled module.
    Bytes Read(int module, const char* tag, int id)
    {
        CResMgr reader;
        EXPECT_EQ(reader.Open((folder / "out" / ("Zaravi" + std::to_string(module) + ".res")).c_str()), 1);
        return Read(reader, tag, id);
    }

    // What a fresh compiler says of the manifest (read and checked),
    // written as bad.manifest;
    // nothing where it accepts it.
    std::optional<std::string> Refusal(const std::string& manifest)
    {
        testsupport::WriteText(folder / "bad.manifest", manifest);
        content::CContentCompiler fresh;
        try {
            fresh.ReadManifest(folder / "bad.manifest");
            fresh.CheckModules();
        } catch (const content::ContentError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }
};

} // namespace contenttest
