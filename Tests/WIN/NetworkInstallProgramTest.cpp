// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program in a network installation: the module files come from
// the installation's folder through the local cache, and what is not a
// module file (the engine's font, the intro movie) is read where the
// installation keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Media/CMciAvi.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"
#include "Support/TempFolder.h"
#include "WholeProgram.h"

namespace fs = std::filesystem;

namespace {

class NetworkInstallProgram : public wintest::WholeProgram {
protected:
    NetworkInstallProgram()
    {
        fs::create_directories(server / "Zaravi");
        for (const auto& item : fs::directory_iterator(ZARAVI_TEST_DATA_DIR))
            if (item.is_regular_file())
                fs::copy_file(item.path(), server / "Zaravi" / item.path().filename());
        platform::IniFile ini = platform::IniFile::Named("BRIVEL.INI");
        ini.WriteString(engine.GetTitle(), "Resource Path", server.Path().string().c_str());
        ini.WriteString(engine.GetTitle(), "Network Installation", "TRUE");
        // Nothing of the installation is found in the content built with
        // the program.
        engine.SetLocalResourceFolder(empty.Path().string() + "/");
        mOldTrace = platform::SetTraceSink([this](const std::string& t) { traces.push_back(t); });
    }
    ~NetworkInstallProgram() override { platform::SetTraceSink(mOldTrace); }
    bool Traced(const std::string& text) const
    {
        for (const std::string& t : traces)
            if (t.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::TempFolder server;
    testsupport::TempFolder empty;
    std::vector<std::string> traces;

private:
    platform::TraceSink mOldTrace;
};

} // namespace

TEST_F(NetworkInstallProgram, TheEnginesFontAndTheIntroAreReadFromTheInstallation)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    ASSERT_TRUE(engine.IsNetworkInstall());
    // Module 0 runs from its copy in the cache, where no font or movie is.
    EXPECT_TRUE(fs::exists(engine.GetNetworkInstall().LocalPath(0)));
    EXPECT_FALSE(fs::exists(engine.GetNetworkInstall().CacheFolder() / "BRVLFNT1.FON"));
    EXPECT_FALSE(Traced("Could not add font resource")) << "the engine's font was looked for elsewhere";
    EXPECT_TRUE(MovieExists(COrvanApp::kIntroMovie));
    EXPECT_TRUE(shown.empty());
}
