// SPDX-License-Identifier: GPL-3.0-or-later
// Our own sounds: Content/Sounds keeps exactly what zaravi-soundsynth
// writes, and the sounds are in the module files that play them.
#include "Engine/Core/CResMgr.h"
#include "Platform/Files.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace {

const std::filesystem::path kKept = std::filesystem::path(ZARAVI_TEST_SOURCE_DIR) / "Content" / "Sounds";

#ifdef ZARAVI_SOUNDSYNTH
// The synthesiser is deterministic, so run again it writes the sounds kept
// byte for byte: a sound edited by hand, or a change to the synthesiser
// without its sounds written again, shows here. Every sound kept is one it
// writes (the manifests beside them are not sounds).
TEST(ShippedSounds, AreWhatTheSynthesiserWrites)
{
    testsupport::TempFolder folder;
    const std::filesystem::path out = folder / "sounds";
    const std::string command = std::string("\"") + ZARAVI_SOUNDSYNTH + "\" \"" + out.string() + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        written.insert(name);
        const auto made = platform::ReadWholeFile(entry.path(), 16u << 20);
        const auto kept = platform::ReadWholeFile(kKept / name, 16u << 20);
        ASSERT_TRUE(made);
        ASSERT_TRUE(kept) << "written but not kept in Content/Sounds";
        EXPECT_TRUE(*made == *kept) << "Content/Sounds keeps another sound than the synthesiser writes";
    }
    EXPECT_FALSE(written.empty());
    for (const auto& entry : std::filesystem::directory_iterator(kKept)) {
        if (entry.path().extension() != ".manifest") {
            EXPECT_EQ(written.count(entry.path().filename().string()), 1u)
                << entry.path().filename() << " is kept but not made by the synthesiser";
        }
    }
}
#endif

// The workbench's sounds where the lab plays them: the board sliding (980)
// and an edit-mode button (988) in the lab's module, the Stop button's
// goodbye (8980) in the lab's own file of module 8, which is opened when it
// is first asked for.
TEST(ShippedSounds, WorkbenchSoundsAreInTheirModules)
{
    for (const auto& [module, id] : {std::pair{2, 2980}, std::pair{2, 2988}, std::pair{8, 8980}}) {
        SCOPED_TRACE("SND " + std::to_string(id));
        const std::string file = std::string(ZARAVI_TEST_DATA_DIR) + "/Zaravi" + std::to_string(module) + ".res";
        CResMgr reader;
        ASSERT_EQ(reader.Open(file.c_str()), 1) << file;
        SResDirEntry* entry = reader.FindEntry(MakeResTag("SND"), id);
        ASSERT_NE(entry, nullptr);
        EXPECT_GT(entry->size, 1000u);
    }
}

} // namespace
