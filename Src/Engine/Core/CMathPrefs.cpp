// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CMathPrefs.h"

#include <cstdio>
#include <cstdlib>

#include "Platform/Paths.h"
#include "Platform/Settings.h"

namespace {

// An unknown number gives nullopt rather than an empty string, which GetString and WriteString
// take as a reason not to touch the store at all.
std::optional<std::string> BuiltInString(unsigned id)
{
    switch (id) {
    case kStrUserList: return "User List";
    case kStrGeneral: return "General";
    case kStrCurrentUser: return "Current User";
    case kStrVersionSection: return "1.01";
    case kStrResourcePath: return "Resource Path";
    case kStrResourceDirectory: return "ResourceDirectory";
    case kStrInstallPath: return "Install Path";
    case kStrGuest: return "Guest";
    case kStrUserListFile: return "Ruvuzivi.ini";
    default: return std::nullopt;
    }
}

// A function-local static is built on first use, so a preferences object created during static
// initialisation still finds a valid, empty loader.
PrefsStringLoader& Loader()
{
    static PrefsStringLoader loader;
    return loader;
}

// Registry reads of the framework's profile stop at this many characters,
// private INI reads at 255.
constexpr size_t kProfileLimit = 260;
constexpr size_t kIniLimit = 255;

std::string Cut(std::string s, size_t limit)
{
    if (s.size() > limit)
        s.resize(limit);
    return s;
}

// The framework's private profile file, used when it has no registry key.
platform::IniFile ProfileFile()
{
    // The name is copied because the suffix must not reach the shared profile: "Foo" opens
    // "Foo.INI", while "Foo.cfg" is used unchanged.
    std::string name = GetFrameworkProfile().profileName;
    if (name.find('.') == std::string::npos)
        name += ".INI";
    return platform::IniFile::Named(name);
}

// Asked on each call, so a registry key set later redirects the next read or write without any
// object being rebuilt.
bool UsesRegistry() { return !GetFrameworkProfile().registryKey.empty(); }

// "Software\<registry key>\<profile name>\<section>". Both roots lead to the
// one registry this system keeps for the user.
std::string SectionKey(const char* section)
{
    // With registry key "K", profile name "P" and section "General" this gives
    // "Software\K\P\General".
    const FrameworkProfile& p = GetFrameworkProfile();
    return "Software\\" + p.registryKey + "\\" + p.profileName + "\\" + section;
}

std::string RegistryGetString(const CMathPrefs&, const char* section, const char* key, const char* fallback)
{
    // A std::string must not be built from a null pointer, so a null fallback turns into an empty
    // one first.
    std::string def = fallback ? fallback : "";
    if (!section || !key)
        return def;
    if (!UsesRegistry())
        return Cut(ProfileFile().GetString(section, key, def), kProfileLimit);
    auto value = platform::Registry::User().GetString(SectionKey(section), key);
    return value ? *value : def;
}

bool RegistryWriteString(const CMathPrefs&, const char* section, const char* key, const char* value)
{
    if (!section)
        return false;
    if (!UsesRegistry())
        return ProfileFile().WriteString(section, key, value);
    platform::Registry registry = platform::Registry::User();
    // The order of these tests matters: a null key drops the whole section whatever the value is,
    // and only with a key given does a null value delete that single entry.
    if (!key) {
        // The whole section key goes: its section in the registry file.
        platform::IniFile file(registry.Path());
        return file.WriteString(SectionKey(section).c_str(), nullptr, nullptr);
    }
    if (!value)
        return registry.DeleteValue(SectionKey(section), key);
    return registry.SetString(SectionKey(section), key, value);
}

int32_t RegistryGetInt(const CMathPrefs&, const char* section, const char* key, int32_t fallback)
{
    if (!section || !key)
        return fallback;
    if (!UsesRegistry())
        return ProfileFile().GetInt(section, key, fallback);
    auto value = platform::Registry::User().GetDword(SectionKey(section), key);
    // RegistryWriteInt stores the bits unsigned and this cast turns them back, so -1 is kept as
    // 0xFFFFFFFF and read as -1.
    return value ? static_cast<int32_t>(*value) : fallback;
}

bool RegistryWriteInt(const CMathPrefs& store, const char* section, const char* key, int32_t value)
{
    if (!section || !key)
        return false;
    if (!UsesRegistry()) {
        char text[16];
        // The longest result, "-2147483648", takes 12 bytes with its terminator, so 16 are enough.
        std::snprintf(text, sizeof text, "%d", value);
        return RegistryWriteString(store, section, key, text);
    }
    return platform::Registry::User().SetDword(SectionKey(section), key, static_cast<uint32_t>(value));
}

// A bare name is looked for where the platform keeps its INI files.
platform::IniFile StoreFile(const CMathPrefs& store)
{
    const std::string& name = store.GetStoreName();
    // A slash marks a path, which is opened exactly as given.
    if (name.find('/') != std::string::npos)
        return platform::IniFile(name);
    return platform::IniFile::Named(name);
}

std::string IniGetString(const CMathPrefs& s, const char* section, const char* key, const char* fallback)
{
    std::string def = fallback ? fallback : "";
    // The fallback is cut as well, so a caller gets at most 255 characters whether or not the
    // store was consulted.
    if (!section || !key || s.GetStoreName().empty())
        return Cut(def, kIniLimit);
    return Cut(StoreFile(s).GetString(section, key, def), kIniLimit);
}
bool IniWriteString(const CMathPrefs& s, const char* section, const char* key, const char* value)
{
    // Only the store name is checked here; null sections, keys and values go on to the file's own
    // WriteString.
    if (s.GetStoreName().empty())
        return false;
    return StoreFile(s).WriteString(section, key, value);
}
int32_t IniGetInt(const CMathPrefs& s, const char* section, const char* key, int32_t fallback)
{
    if (!section || !key || s.GetStoreName().empty())
        return fallback;
    return StoreFile(s).GetInt(section, key, fallback);
}
bool IniWriteInt(const CMathPrefs& s, const char* section, const char* key, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return IniWriteString(s, section, key, text);
}

// The framework's own profile calls are the registry calls: the same
// registry under the user's root, or its private profile file without a
// registry key.
const PrefsBackEnd kBackEnds[3] = {
    {RegistryGetString, RegistryWriteString, RegistryGetInt, RegistryWriteInt},
    {RegistryGetString, RegistryWriteString, RegistryGetInt, RegistryWriteInt},
    {IniGetString, IniWriteString, IniGetInt, IniWriteInt},
};

} // namespace

std::optional<std::string> LoadPrefsString(unsigned id)
{
    // An installed loader replaces the built-in table completely: a number it does not know is not
    // looked up there afterwards.
    if (Loader())
        return Loader()(id);
    return BuiltInString(id);
}

// Hands back the former loader so that a caller can reinstate it later; passing an empty one
// brings the built-in names back.
PrefsStringLoader SetPrefsStringLoader(PrefsStringLoader loader)
{
    PrefsStringLoader old = std::move(Loader());
    Loader() = std::move(loader);
    return old;
}

FrameworkProfile& GetFrameworkProfile()
{
    static FrameworkProfile profile;
    return profile;
}

const PrefsBackEnd& GetPrefsBackEnd(int kind)
{
    // The kind is a direct index into kBackEnds, so the rows there must stay in the order of the
    // kind numbers, and anything outside 0 to 2 is replaced before the access.
    if (kind < 0 || kind > 2)
        kind = CMathPrefs::kRegistry;
    return kBackEnds[kind];
}

CMathPrefs::CMathPrefs(PrefsRoot root) { Init(kRegistry, root, nullptr); }

// Derived parts are already destroyed here and the base Write only clears the flag, so a derived
// class with values to save must do so in its own destructor.
CMathPrefs::~CMathPrefs() { CMathPrefs::Write(); }

void CMathPrefs::Init(int32_t kind, PrefsRoot root, const char* name)
{
    mDirty = 0;
    mLoaded = 0;
    mName = name ? name : "";
    mRoot = root == PrefsRoot::None ? PrefsRoot::LocalMachine : root;
    // The kind is put in range before the root is looked at, so an invalid kind combined with
    // CurrentUser becomes kRegistry here and then ends up as kAppProfile below.
    mKind = (kind >= kAppProfile && kind <= kPrivateIni) ? kind : kRegistry;
    if (mKind == kRegistry && mRoot == PrefsRoot::CurrentUser)
        mKind = kAppProfile;
}

void CMathPrefs::Reset() { mDirty = 0; }

// The base loads no values; it only marks the object as loaded with nothing left to write.
void CMathPrefs::Read()
{
    mDirty = 0;
    mLoaded = 1;
}

void CMathPrefs::Write() { mDirty = 0; }

std::string CMathPrefs::GetString(unsigned sectionId, unsigned keyId, const std::string& fallback) const
{
    auto section = LoadPrefsString(sectionId);
    auto key = LoadPrefsString(keyId);
    if (!section || !key)
        return fallback;
    // The two optionals own the texts and live until the call returns, which keeps the c_str
    // pointers valid for the back end.
    return GetPrefsBackEnd(mKind).getString(*this, section->c_str(), key->c_str(), fallback.c_str());
}

int CMathPrefs::WriteString(unsigned sectionId, unsigned keyId, const char* value)
{
    auto section = LoadPrefsString(sectionId);
    auto key = LoadPrefsString(keyId);
    if (!section || !key)
        return 0;
    // The value goes straight to the store without setting mDirty, so no later Write is needed. A
    // null value is passed through, and the registry back end then deletes the entry.
    return GetPrefsBackEnd(mKind).writeString(*this, section->c_str(), key->c_str(), value) ? 1 : 0;
}
