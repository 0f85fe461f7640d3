// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Core/PrefsHost.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Support/TempFolder.h"
#include "WIN/COrvanPrefs.h"

namespace {

// The last key component, 1.01, is also the section name in the old DOZI.INI, so values moved from
// that file are looked up under this key.
constexpr const char* kPaths = "Software\\Brivel\\Lab Title\\1.01";
constexpr const char* kGeneral = "Software\\Brivel\\Lab Title\\General";

// Sets up the framework profile for each test and puts back the process-wide state the tests
// change, so that they can run in any order.
class OrvanPrefs : public ::testing::Test {
protected:
    // The old profile is saved in the initializer list, before the body overwrites it. The two
    // names set here must match those in kPaths and kGeneral, or the tests would look under other
    // keys than the store uses.
    OrvanPrefs() : mSaved(GetFrameworkProfile()) { GetFrameworkProfile() = {"Brivel", "Lab Title"}; }
    ~OrvanPrefs() override
    {
        GetFrameworkProfile() = mSaved;
        // The flag is static and two tests leave it false, so it is put back here for whichever
        // test runs next.
        COrvanPrefs::SetHostIsWinNT(true);
    }

    static std::string ProgramFolder() { return platform::ProgramFolder().string() + "/"; }
    platform::Registry Reg() const { return platform::Registry::User(); }

    // The stores are locals of the test bodies, so whatever they write at their end happens while
    // this member still exists.
    testsupport::ScopedUserFolders mFolders;
    FrameworkProfile mSaved;
};

} // namespace

TEST_F(OrvanPrefs, FreshMachineGivesTheDefaultsAndWriteStoresOnlyTheInstallPath)
{
    {
        COrvanPrefs prefs;
        prefs.Reset();
        prefs.Read();
        EXPECT_EQ(prefs.GetResourcePath(), "C:");
        EXPECT_EQ(prefs.GetResourceDirectory(), "\\Data\\");
        EXPECT_EQ(prefs.GetInstallPath(), ProgramFolder());
        EXPECT_EQ(prefs.GetCurrentUser(), "Guest");
        EXPECT_FALSE(prefs.IsDirty());
        prefs.Write();
    }
    // Defaults that were never read are not written back: they would read
    // as settings somebody made.
    EXPECT_FALSE(Reg().GetString(kPaths, "Resource Path"));
    EXPECT_FALSE(Reg().GetString(kPaths, "ResourceDirectory"));
    EXPECT_FALSE(Reg().GetString(kGeneral, "Current User"));
    EXPECT_EQ(Reg().GetString(kPaths, "Install Path"), ProgramFolder());
}

TEST_F(OrvanPrefs, StoredValuesAreReadButTheInstallPathIsWhereTheProgramIs)
{
    Reg().SetString(kPaths, "Install Path", "C:\\Old Place\\");
    Reg().SetString(kPaths, "Resource Path", "E:\\");
    // Stored in lower case on purpose: the store must still find it, as registry value names
    // ignore case.
    Reg().SetString(kGeneral, "current user", "Anna");
    COrvanPrefs prefs;
    prefs.Reset();
    prefs.Read();
    EXPECT_EQ(prefs.GetResourcePath(), "E:\\");
    EXPECT_EQ(prefs.GetResourceDirectory(), "\\Data\\");
    EXPECT_EQ(prefs.GetInstallPath(), ProgramFolder());
    EXPECT_EQ(prefs.GetCurrentUser(), "Anna");
    prefs.Write();
    EXPECT_EQ(Reg().GetString(kPaths, "Resource Path"), "E:\\");
    EXPECT_EQ(Reg().GetString(kGeneral, "Current User"), "Anna");
    // Write decides value by value: the directory came from the default, so it stays absent
    // although its neighbours were stored.
    EXPECT_FALSE(Reg().GetString(kPaths, "ResourceDirectory"));
}

TEST_F(OrvanPrefs, OldIniFileMovesIntoTheRegistryOnce)
{
    platform::EnsureFolder(platform::ConfigFolder());
    testsupport::WriteText(platform::ConfigFolder() / "DOZI.INI",
                           "[1.01]\nInstall Path=C:\\Dozi\\\nResource Path=F:\\\nResourceDirectory=\\Res\\\n");
    COrvanPrefs prefs;
    prefs.Reset();
    prefs.Read();
    // Write has not been called, so Read itself moved the file's values here, the install path
    // included.
    EXPECT_EQ(Reg().GetString(kPaths, "Install Path"), "C:\\Dozi\\");
    EXPECT_EQ(Reg().GetString(kPaths, "Resource Path"), "F:\\");
    EXPECT_EQ(Reg().GetString(kPaths, "ResourceDirectory"), "\\Res\\");
    EXPECT_EQ(prefs.GetResourcePath(), "F:\\");
    EXPECT_EQ(prefs.GetResourceDirectory(), "\\Res\\");

    // Once the registry has an install path the file is no longer read.
    testsupport::WriteText(platform::ConfigFolder() / "DOZI.INI", "[1.01]\nResource Path=G:\\\n");
    COrvanPrefs again;
    again.Reset();
    again.Read();
    EXPECT_EQ(again.GetResourcePath(), "F:\\");

    // Not on other hosts.
    COrvanPrefs::SetHostIsWinNT(false);
    Reg().DeleteValue(kPaths, "Install Path");
    COrvanPrefs other;
    other.Reset();
    other.Read();
    EXPECT_EQ(other.GetResourcePath(), "F:\\");
}

TEST_F(OrvanPrefs, AStoreThatNeverReadWritesNothing)
{
    Reg().SetString(kGeneral, "Current User", "Anna");
    {
        COrvanPrefs prefs;
        prefs.Reset();
        // Reset alone does not count as reading, so neither this call nor the store's end may
        // replace Anna with a default.
        prefs.Write();
    }
    EXPECT_EQ(Reg().GetString(kGeneral, "Current User"), "Anna");
    EXPECT_FALSE(Reg().GetString(kPaths, "Resource Path"));

    // Reading on first use.
    COrvanPrefs prefs;
    // Neither Reset nor Read was called: the getter itself loads the values.
    EXPECT_EQ(prefs.GetCurrentUser(), "Anna");
    EXPECT_TRUE(prefs.IsLoaded());
}

TEST_F(OrvanPrefs, AStoreThatReadWritesItsValuesAtItsEnd)
{
    COrvanPrefs::SetHostIsWinNT(false);
    {
        COrvanPrefs prefs;
        prefs.Reset();
        prefs.Read();
        // Read alone stores nothing here; the install path checked below appears only when the
        // block ends and the store is destroyed.
        EXPECT_FALSE(Reg().GetString(kPaths, "Install Path"));
    }
    EXPECT_EQ(Reg().GetString(kPaths, "Install Path"), ProgramFolder());
    EXPECT_FALSE(Reg().GetString(kGeneral, "Current User"));
}

TEST_F(OrvanPrefs, TheApplicationsStoreGivesTheEngineItsCurrentUser)
{
    Reg().SetString(kGeneral, "Current User", "Ben");
    COrvanPrefs* before = GetAppPrefs();
    {
        COrvanPrefs prefs;
        prefs.Reset();
        prefs.Read();
        SetAppPrefs(&prefs);
        EXPECT_EQ(GetAppPrefs(), &prefs);
        EXPECT_EQ(GetPrefsHost().CurrentUser(), "Ben");
    }
    // Its end disconnects it.
    EXPECT_EQ(GetAppPrefs(), nullptr);
    EXPECT_EQ(GetPrefsHost().CurrentUser(), "");
    // The store's end left the pointer null, so the earlier one must be set again by hand.
    SetAppPrefs(before);
}
