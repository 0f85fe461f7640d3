// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small settings store whose values are named by string-table entries and
// kept in one of three back ends: the framework application's own profile,
// the registry (registry.ini) under a root of the store's choosing, or a
// private INI file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The registry roots a store can name. This system keeps one registry per
// user, so both roots lead to the same file; the names keep the stores'
// choices readable.
enum class PrefsRoot { None, LocalMachine, CurrentUser };

// Texts of the string-table entries the stores use.
enum : unsigned {
    kStrUserList = 61207,
    kStrGeneral = 61218,
    kStrCurrentUser = 61223,
    kStrVersionSection = 61227,
    kStrResourcePath = 61228,
    kStrResourceDirectory = 61229,
    kStrInstallPath = 61231,
    kStrGuest = 61232,
    kStrUserListFile = 61241,
};

// The text of a string-table entry, or nothing when there is none. The
// stores' own entries are built in; the shell may put its string table in
// place (an empty function restores the built-in one).
using PrefsStringLoader = std::function<std::optional<std::string>(unsigned id)>;
std::optional<std::string> LoadPrefsString(unsigned id);
PrefsStringLoader SetPrefsStringLoader(PrefsStringLoader loader);

// The framework application's registry key (set at start-up, "Brivel") and
// profile name (its name, the product title). With an empty registry key
// the registry back end falls back to the private profile file named by
// the profile name.
struct FrameworkProfile {
    std::string registryKey = "Brivel";
    std::string profileName = "Zaravi";
};
FrameworkProfile& GetFrameworkProfile();

class CMathPrefs;

// One back end: get string, write string, get integer, write integer. A
// null value deletes the value, a null key the whole section.
struct PrefsBackEnd {
    std::string (*getString)(const CMathPrefs&, const char* section, const char* key, const char* fallback);
    bool (*writeString)(const CMathPrefs&, const char* section, const char* key, const char* value);
    int32_t (*getInt)(const CMathPrefs&, const char* section, const char* key, int32_t fallback);
    bool (*writeInt)(const CMathPrefs&, const char* section, const char* key, int32_t value);
};
// Kinds 0 (application profile), 1 (registry), 2 (private INI).
const PrefsBackEnd& GetPrefsBackEnd(int kind);

class CMathPrefs {
public:
    enum Kind : int32_t { kAppProfile = 0, kRegistry = 1, kPrivateIni = 2 };

    explicit CMathPrefs(PrefsRoot root = PrefsRoot::LocalMachine);
    virtual ~CMathPrefs();

    virtual void Reset();
    virtual void Read();
    virtual void Write();

    // Clears dirty and loaded and chooses the back end. Kind 1 under the
    // current user's root becomes kind 0: the framework's own profile
    // already lives there.
    void Init(int32_t kind, PrefsRoot root, const char* name);

    std::string GetString(unsigned sectionId, unsigned keyId, const std::string& fallback) const;
    int WriteString(unsigned sectionId, unsigned keyId, const char* value);

    bool IsDirty() const { return mDirty != 0; }
    bool IsLoaded() const { return mLoaded != 0; }
    void Save() { Write(); }
    const std::string& GetStoreName() const { return mName; }
    int32_t GetKind() const { return mKind; }
    PrefsRoot GetRoot() const { return mRoot; }

protected:
    void SetLoaded() { mLoaded = 1; }
    void ClearDirty() { mDirty = 0; }

private:
    PrefsRoot mRoot = PrefsRoot::LocalMachine;
    std::string mName;
    int32_t mKind = kRegistry;
    int32_t mDirty = 0;
    int32_t mLoaded = 0;
};
