// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Engine/Core/CMathPrefs.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Support/TempFolder.h"

namespace {

// Checks the preference store over its three back ends: the registry, the application profile and
// a private INI file. Callers name sections and keys by string id, which the string table turns
// into text before a back end sees them. The fixture gives each test its own user folders and a
// known framework profile, from which the registry path and the profile file's name are formed.
// That profile and the string loader are global state, so both are put back after use.
class PrefsStore : public ::testing::Test {
protected:
    // The member initialiser copies the profile before the body overwrites it; the destructor
    // relies on that copy.
    PrefsStore() : mSaved(GetFrameworkProfile()) { GetFrameworkProfile() = {"Brivel", "Lab Title"}; }
    ~PrefsStore() override { GetFrameworkProfile() = mSaved; }

    platform::Registry Reg() const { return platform::Registry::User(); }

    testsupport::ScopedUserFolders mFolders;
    FrameworkProfile mSaved;
};

} // namespace

TEST_F(PrefsStore, RegistryValuesLiveUnderTheProgramsKey)
{
    CMathPrefs store;
    EXPECT_EQ(store.GetKind(), CMathPrefs::kRegistry);
    EXPECT_EQ(store.GetString(kStrVersionSection, kStrResourcePath, "none"), "none");
    EXPECT_EQ(store.WriteString(kStrVersionSection, kStrResourcePath, "D:\\Lab\\"), 1);
    EXPECT_EQ(store.GetString(kStrVersionSection, kStrResourcePath, "none"), "D:\\Lab\\");
    // Reading past the store shows where the value landed: registry key, profile name and section
    // text joined under Software.
    EXPECT_EQ(Reg().GetString("Software\\Brivel\\Lab Title\\1.01", "Resource Path"), "D:\\Lab\\");

    // An id without a text: the default, and nothing written.
    EXPECT_EQ(store.GetString(1, kStrResourcePath, "dflt"), "dflt");
    EXPECT_EQ(store.WriteString(kStrVersionSection, 2, "x"), 0);
}

TEST_F(PrefsStore, InitChoosesTheBackEnd)
{
    CMathPrefs store;
    store.Read();
    EXPECT_TRUE(store.IsLoaded());
    // The requested kind is not taken as it stands: a registry store for the current user becomes
    // an application profile, and a root of None becomes the local machine. Init also drops the
    // loaded state that Read had set.
    store.Init(CMathPrefs::kRegistry, PrefsRoot::CurrentUser, nullptr);
    EXPECT_EQ(store.GetKind(), CMathPrefs::kAppProfile);
    EXPECT_FALSE(store.IsLoaded());
    EXPECT_FALSE(store.IsDirty());
    store.Init(CMathPrefs::kRegistry, PrefsRoot::None, nullptr);
    EXPECT_EQ(store.GetKind(), CMathPrefs::kRegistry);
    EXPECT_EQ(store.GetRoot(), PrefsRoot::LocalMachine);
    store.Init(CMathPrefs::kPrivateIni, PrefsRoot::None, "Dozi.INI");
    EXPECT_EQ(store.GetStoreName(), "Dozi.INI");
    store.Init(CMathPrefs::kRegistry, PrefsRoot::LocalMachine, nullptr);
    // A null name clears the "Dozi.INI" kept from the call before.
    EXPECT_EQ(store.GetStoreName(), "");

    // Both roots reach the same registry on this system.
    CMathPrefs user(PrefsRoot::CurrentUser);
    EXPECT_EQ(user.GetKind(), CMathPrefs::kAppProfile);
    ASSERT_EQ(user.WriteString(kStrGeneral, kStrCurrentUser, "Anna"), 1);
    // Written through the application profile and read back through the registry kind, which works
    // because both lead to the same place.
    EXPECT_EQ(store.GetString(kStrGeneral, kStrCurrentUser, ""), "Anna");
}

TEST_F(PrefsStore, NullValueDeletesTheValueAndNullKeyTheSection)
{
    CMathPrefs store;
    const PrefsBackEnd& reg = GetPrefsBackEnd(CMathPrefs::kRegistry);
    ASSERT_TRUE(reg.writeString(store, "1.01", "A", "1"));
    ASSERT_TRUE(reg.writeString(store, "1.01", "B", "2"));
    ASSERT_TRUE(reg.writeInt(store, "1.01", "N", -7));
    EXPECT_EQ(reg.getInt(store, "1.01", "N", 0), -7);
    EXPECT_EQ(reg.getInt(store, "1.01", "missing", 42), 42);

    // A null value removes A alone; B has to survive it.
    EXPECT_TRUE(reg.writeString(store, "1.01", "A", nullptr));
    EXPECT_EQ(reg.getString(store, "1.01", "A", "gone"), "gone");
    EXPECT_EQ(reg.getString(store, "1.01", "B", "gone"), "2");

    // With a null key the whole section goes, including the registry key itself and not just its
    // values.
    EXPECT_TRUE(reg.writeString(store, "1.01", nullptr, nullptr));
    EXPECT_EQ(reg.getString(store, "1.01", "B", "gone"), "gone");
    EXPECT_FALSE(Reg().KeyExists("Software\\Brivel\\Lab Title\\1.01"));
}

TEST_F(PrefsStore, PrivateIniFileInTheConfigFolder)
{
    platform::EnsureFolder(platform::ConfigFolder());
    // The file is in lower case while Init asks for "Dozi.INI", so the name has to match without
    // regard to case. The backslash closing the first value must not join it to the next line.
    testsupport::WriteText(platform::ConfigFolder() / "dozi.ini",
                           "[1.01]\nInstall Path=C:\\Old\\\nLong=" + std::string(300, 'x') + "\n");
    CMathPrefs store;
    store.Init(CMathPrefs::kPrivateIni, PrefsRoot::None, "Dozi.INI");
    EXPECT_EQ(store.GetString(kStrVersionSection, kStrInstallPath, ""), "C:\\Old\\");
    const PrefsBackEnd& ini = GetPrefsBackEnd(CMathPrefs::kPrivateIni);
    // The 300 characters come back cut to 255.
    EXPECT_EQ(ini.getString(store, "1.01", "Long", "").size(), 255u);
    ASSERT_TRUE(ini.writeInt(store, "1.01", "Count", 12));
    EXPECT_EQ(ini.getInt(store, "1.01", "Count", 0), 12);
    // Finding the new value in the lower-case file shows that the write changed it and did not
    // start a second file.
    EXPECT_NE(testsupport::ReadText(platform::ConfigFolder() / "dozi.ini").find("Count=12"), std::string::npos);
    // Nothing went to the registry.
    EXPECT_FALSE(Reg().KeyExists("Software\\Brivel\\Lab Title\\1.01"));
}

TEST_F(PrefsStore, WithoutARegistryKeyTheProfileFileIsUsed)
{
    // An empty registry key moves the same calls to an INI file named after the profile, and no
    // registry file may appear.
    GetFrameworkProfile().registryKey.clear();
    CMathPrefs store;
    ASSERT_EQ(store.WriteString(kStrGeneral, kStrCurrentUser, "Ben"), 1);
    EXPECT_EQ(store.GetString(kStrGeneral, kStrCurrentUser, ""), "Ben");
    EXPECT_EQ(platform::IniFile::Named("Lab Title.INI").GetString("General", "Current User", ""), "Ben");
    EXPECT_FALSE(std::filesystem::exists(Reg().Path()));
}

TEST_F(PrefsStore, StringTableCanBeReplaced)
{
    EXPECT_EQ(LoadPrefsString(kStrUserListFile), "Ruvuzivi.ini");
    EXPECT_EQ(LoadPrefsString(kStrGuest), "Guest");
    EXPECT_EQ(LoadPrefsString(12345), std::nullopt);
    auto old = SetPrefsStringLoader([](unsigned id) -> std::optional<std::string> {
        if (id == kStrGuest)
            return "Gast";
        return std::nullopt;
    });
    EXPECT_EQ(LoadPrefsString(kStrGuest), "Gast");
    CMathPrefs store;
    // The replacement loader knows kStrGuest alone, so the section and key ids have no text and
    // nothing can be written.
    EXPECT_EQ(store.WriteString(kStrGeneral, kStrCurrentUser, "x"), 0);
    SetPrefsStringLoader(old);
    EXPECT_EQ(LoadPrefsString(kStrGuest), "Guest");
}

TEST_F(PrefsStore, ARegistryThatCannotBeReadWholeKeepsEverySettingInIt)
{
    // The user's registry holds other programs' keys too. Made larger than
    // any settings file (sparse, so it costs no disk), it cannot be read
    // whole: the store then reads defaults and writes nothing at all.
    const std::filesystem::path path = Reg().Path();
    std::filesystem::create_directories(path.parent_path());
    testsupport::WriteText(path, "[Software\\Other\\Program]\nKey=value\n");
    // Extends the file to 20 MiB, 20971520 bytes; the text at its start stays and the rest reads
    // as zeros.
    ASSERT_EQ(::truncate(path.c_str(), 20 << 20), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    CMathPrefs store;
    EXPECT_EQ(store.GetString(kStrVersionSection, kStrResourcePath, "none"), "none");
    EXPECT_EQ(store.WriteString(kStrVersionSection, kStrResourcePath, "D:\\Lab\\"), 0);
    // Deleting a value also means writing the file back, so it has to be refused in the same way.
    EXPECT_EQ(store.WriteString(kStrVersionSection, kStrResourcePath, nullptr), 0);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A changed inode would reveal a file replaced by renaming; size and modification time would
    // reveal one written in place.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(testsupport::ReadText(path).substr(0, 35), "[Software\\Other\\Program]\nKey=value\n");

    // One of a sensible size (past the old 1 MiB) reads and keeps the rest.
    std::string big = "[Software\\Other\\Program]\n";
    // Grows the text to at least 1572864 bytes, 1.5 MiB. Naming each key after the current length
    // keeps the keys distinct.
    while (big.size() < (3u << 20) / 2)
        big += "Key" + std::to_string(big.size()) + "=another program's value\n";
    testsupport::WriteText(path, big);
    EXPECT_EQ(store.WriteString(kStrVersionSection, kStrResourcePath, "D:\\Lab\\"), 1);
    EXPECT_EQ(store.GetString(kStrVersionSection, kStrResourcePath, "none"), "D:\\Lab\\");
    // The old text must still stand byte for byte at the front, with the new section after it.
    EXPECT_EQ(testsupport::ReadText(path).substr(0, big.size()), big);
}
