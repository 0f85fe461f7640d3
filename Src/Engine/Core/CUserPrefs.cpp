// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CUserPrefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "Engine/Core/CMathPrefs.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/Launcher.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Clock.h"
#include "Platform/Files.h"
#include "Platform/MessageBox.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"

namespace {

// On a network installation several machines share the preference files.
// A file another copy is writing is waited for, a little at a time, but not
// for long: the program is blocked meanwhile.
constexpr uint32_t kSharedWaitMs = 5000;
constexpr uint32_t kSharedPauseMs = 100;

using littleendian::Get16;
using littleendian::Get32;
using littleendian::Put16;
using littleendian::Put32;

void ReadText(char* field, size_t size, const uint8_t* in)
{
    std::memcpy(field, in, size);
    field[size - 1] = '\0';
}

// A preference file the adults made read-only is left as it is. The write
// bits decide, not the access test, so that this holds for every account.
bool IsReadOnlyFile(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void ReportOutputFailure(const std::string& path, int error)
{
    std::string text = "The file " + path + " could not be opened for output.\n" + std::strerror(error);
    platform::ShowMessageBox(text, GetPrefsHost().shortName, platform::MessageButtons::Ok,
                             platform::MessageIcon::Error);
}

// Keeps other copies of the program on a network installation from
// rewriting the preference files of a folder while this one reads and
// rewrites them. The lock is on the folder, since each write replaces the
// file itself.
class SharedFolderLock {
public:
    // Waits a short while for the folder; false when another copy keeps it.
    bool Acquire(const std::string& folder, int& error)
    {
        std::string dir = folder.empty() ? std::string(".") : folder;
        mFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (mFd < 0) {
            error = errno;
            return false;
        }
        uint64_t until = platform::NowMilliseconds() + kSharedWaitMs;
        for (;;) {
            if (::flock(mFd, LOCK_EX | LOCK_NB) == 0)
                return true;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return true; // a folder that cannot be locked is written unguarded
            if (platform::NowMilliseconds() >= until) {
                error = EWOULDBLOCK;
                return false;
            }
            platform::SleepMilliseconds(kSharedPauseMs);
        }
    }
    ~SharedFolderLock()
    {
        if (mFd >= 0)
            ::close(mFd);
    }

private:
    int mFd = -1;
};

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Takes the folder's lock before its preference file is written; tells the
// user and gives false when another copy holds it.
bool LockForWriting(SharedFolderLock& lock, const std::string& path)
{
    int error = 0;
    if (lock.Acquire(FolderOf(path), error))
        return true;
    ReportOutputFailure(path, error);
    return false;
}

// A preference file is 318 bytes; one that is much larger than that is not
// a preference file a write may take in whole, and is left alone.
constexpr size_t kMaxPrefsFileBytes = 1u << 20;

// Writes the whole file in one step (never half of it), private to the user.
int WritePrefsFile(const std::string& path, const std::vector<uint8_t>& bytes, bool shared)
{
    if (IsReadOnlyFile(path))
        return 0;
    auto result = platform::WriteFileAtomically(path, bytes.data(), bytes.size(), 0600);
    if (result == platform::WriteResult::Ok)
        return 1;
    if (result == platform::WriteResult::Failed && shared)
        ReportOutputFailure(path, errno ? errno : EIO);
    return 0;
}

// The preference file as it is before a write, read whole, so that the write
// keeps every byte it does not change (whatever follows the block too); empty
// when there is no file. Nothing when the file is there but cannot be read
// whole (its permissions, something that is not a file in its place, or a
// size no preference file has): a write would lose what could not be read,
// so the file is not replaced. Traced.
std::optional<std::vector<uint8_t>> ReadForRewrite(const std::string& path)
{
    int error = 0;
    auto file = platform::ReadWholeFile(path, kMaxPrefsFileBytes, &error);
    if (file)
        return file;
    if (platform::IsMissingFileError(error))
        return std::vector<uint8_t>{};
    platform::Trace("Preference file %s cannot be read whole (%s); it is left as it is\n", path.c_str(),
                    error == EFBIG ? "too large" : std::strerror(error));
    return std::nullopt;
}

CUserPrefs& EnginePrefs()
{
    static CUserPrefs fallback;
    CUserPrefs* prefs = GetPrefsHost().userPrefs;
    return prefs ? *prefs : fallback;
}

} // namespace

void SUserPrefsRecord::SetDefaults()
{
    unused0 = unused4 = 0;
    allowPrinting = homeExitButton = moduleEntrySound = middleButton = 1;
    scanningOn = 0;
    scanRate = 4;
    scanContinue = 1;
    allowRecording = 1;
    printMode = 0;
    optionWord = 1;
    optionFlag = 1;
    allowSaving = 1;
    std::memset(devMode, 0, sizeof devMode);
    std::memset(driverName, 0, sizeof driverName);
    std::memset(deviceName, 0, sizeof deviceName);
    std::memset(port, 0, sizeof port);
}

void SUserPrefsRecord::SetNewFileDefaults()
{
    SetDefaults();
    scanRate = 30;
}

void SUserPrefsRecord::WriteTo(uint8_t out[kSize]) const
{
    std::memset(out, 0, kSize);
    Put32(out + 0, unused0);
    Put32(out + 4, unused4);
    Put32(out + 8, allowPrinting);
    Put32(out + 12, homeExitButton);
    Put32(out + 16, moduleEntrySound);
    Put32(out + 20, middleButton);
    Put32(out + 24, scanningOn);
    Put16(out + 28, scanRate);
    Put32(out + 32, scanContinue);
    Put32(out + 36, allowRecording);
    Put32(out + 40, printMode);
    Put16(out + 44, optionWord);
    Put32(out + 48, optionFlag);
    Put32(out + 52, allowSaving);
    std::memcpy(out + 56, devMode, kDevModeSize);
    std::memcpy(out + 204, driverName, kDriverSize);
    std::memcpy(out + 217, deviceName, kDeviceSize);
    std::memcpy(out + 249, port, kPortSize);
}

void SUserPrefsRecord::ReadFrom(const uint8_t in[kSize])
{
    unused0 = Get32(in + 0);
    unused4 = Get32(in + 4);
    allowPrinting = Get32(in + 8);
    homeExitButton = Get32(in + 12);
    moduleEntrySound = Get32(in + 16);
    middleButton = Get32(in + 20);
    scanningOn = Get32(in + 24);
    scanRate = Get16(in + 28);
    scanContinue = Get32(in + 32);
    allowRecording = Get32(in + 36);
    printMode = Get32(in + 40);
    optionWord = Get16(in + 44);
    optionFlag = Get32(in + 48);
    allowSaving = Get32(in + 52);
    std::memcpy(devMode, in + 56, kDevModeSize);
    ReadText(driverName, kDriverSize, in + 204);
    ReadText(deviceName, kDeviceSize, in + 217);
    ReadText(port, kPortSize, in + 249);
}

void CUserPrefs::Reset()
{
    mRecord.SetDefaults();
    if (AppPrefsBlock* block = GetPrefsHost().AppBlock())
        block->Reset();
}

int CUserPrefs::Load() { return ReadRecord() && ReadAppBlock() ? 1 : 0; }

int CUserPrefs::Save() { return WriteRecord() && WriteAppBlock() ? 1 : 0; }

std::string CUserPrefs::PrefsFileName() const { return GetPrefsHost().shortName + ".PRF"; }

int CUserPrefs::GetPrefsFileName(char* buffer, size_t size) const { return CopyOut(PrefsFileName(), buffer, size); }

std::string CUserPrefs::PrefsFolder() const
{
    const PrefsHost& host = GetPrefsHost();
    if (host.IsTPActive() || host.IsNetworkInstall()) {
        char name[64];
        char folder[1024];
        if (CurrentLaunchedKidAndPath(name, sizeof name, folder, sizeof folder) && folder[0]) {
            std::string launched = folder;
            if (FileExists(launched) && !DirectoryExists(launched))
                return {};
            if (!DirectoryExists(launched) && !MakePath(launched))
                return {};
            return WithSlash(launched);
        }
        // No launched user: a network installation keeps its preference
        // file where a local one does.
    }
    std::filesystem::path config = platform::ConfigFolder();
    if (!platform::EnsureFolder(config))
        return {};
    return WithSlash(config.string());
}

int CUserPrefs::GetPrefsPath(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return 0;
    std::string folder = PrefsFolder();
    if (folder.empty() || folder.size() >= size) {
        buffer[0] = '\0';
        return 0;
    }
    return CopyOut(folder, buffer, size);
}

std::string CUserPrefs::FilePath(const std::string& folder) const
{
    std::string dir = folder.empty() ? PrefsFolder() : WithSlash(folder);
    if (dir.empty())
        return {};
    std::filesystem::path path = platform::ResolveNoCase(dir, PrefsFileName());
    // What a write that was cut short by a killed run left beside the file.
    platform::RemoveStaleWritesOnce(path);
    return path.string();
}

int CUserPrefs::ReadRecord()
{
    std::string path = FilePath({});
    if (path.empty())
        return 0;
    auto file = platform::ReadFileStart(path, SUserPrefsRecord::kSize);
    if (!file) {
        Reset();
        return 1;
    }
    if (file->size() < SUserPrefsRecord::kSize)
        return 0;
    mRecord.ReadFrom(file->data());
    return 1;
}

int CUserPrefs::WriteRecord()
{
    std::string path = FilePath({});
    if (path.empty())
        return 0;
    bool shared = GetPrefsHost().IsNetworkInstall();
    SharedFolderLock lock;
    if (shared && !LockForWriting(lock, path))
        return 0;
    // The whole file is written at once: the record, and behind it what the
    // file holds already (the application's own block when the file has no
    // whole block yet).
    auto bytes = ReadForRewrite(path);
    if (!bytes)
        return 0;
    if (bytes->size() < kPrefsFileSize) {
        bytes->resize(kPrefsFileSize);
        AppPrefsBlock defaults;
        const AppPrefsBlock* block = GetPrefsHost().AppBlock();
        (block ? *block : defaults).WriteTo(bytes->data() + SUserPrefsRecord::kSize);
    }
    mRecord.WriteTo(bytes->data());
    return WritePrefsFile(path, *bytes, shared);
}

int CUserPrefs::ReadAppBlock(const std::string& folder, AppPrefsBlock* block)
{
    std::string path = FilePath(folder);
    if (path.empty())
        return 0;
    AppPrefsBlock* appBlock = GetPrefsHost().AppBlock();
    if (!block)
        block = appBlock;
    if (!block)
        return 0;
    auto file = platform::ReadFileStart(path, kPrefsFileSize);
    if (!file) {
        if (folder.empty())
            Reset();
        else if (block != appBlock)
            block->Reset();
        return 1;
    }
    if (file->size() < kPrefsFileSize)
        return 0;
    block->ReadFrom(file->data() + SUserPrefsRecord::kSize);
    return 1;
}

int CUserPrefs::WriteAppBlock(const std::string& folder, const AppPrefsBlock* block)
{
    if (!folder.empty() && !DirectoryExists(folder) && !MakePath(folder))
        return 0;
    std::string path = FilePath(folder);
    if (path.empty())
        return 0;
    if (!block)
        block = GetPrefsHost().AppBlock();
    if (!block)
        return 0;
    bool shared = GetPrefsHost().IsNetworkInstall();
    SharedFolderLock lock;
    if (shared && !LockForWriting(lock, path))
        return 0;
    // The record part, and whatever follows the block, stay as the file has
    // them; a file without a whole record gets the defaults for a file
    // written without a record.
    auto bytes = ReadForRewrite(path);
    if (!bytes)
        return 0;
    if (bytes->size() < SUserPrefsRecord::kSize) {
        bytes->assign(kPrefsFileSize, 0);
        SUserPrefsRecord fresh;
        fresh.SetNewFileDefaults();
        fresh.WriteTo(bytes->data());
    } else if (bytes->size() < kPrefsFileSize) {
        bytes->resize(kPrefsFileSize);
    }
    block->WriteTo(bytes->data() + SUserPrefsRecord::kSize);
    return WritePrefsFile(path, *bytes, shared);
}

int GetPrefsPathAPI(char* buffer, size_t size) { return EnginePrefs().GetPrefsPath(buffer, size); }
int32_t GetPrefAllowPrinting() { return EnginePrefs().AllowPrinting(); }
int32_t GetPrefPrintMethod() { return EnginePrefs().PrintMethod(); }
int32_t GetPrefHomeExitButton() { return EnginePrefs().HomeExitButton(); }
int16_t GetPrefWordOption() { return EnginePrefs().WordOption(); }
int32_t GetPrefAllowSaving() { return EnginePrefs().AllowSaving(); }
int32_t GetPrefFlagOption() { return EnginePrefs().FlagOption(); }

std::string GetUserBaseFolder() { return WithSlash(platform::DataFolder().string()); }

std::string GetUserFolderFrom(const std::string& listFile, const std::string& baseFolder, const std::string& userName)
{
    std::string base = WithSlash(baseFolder);
    if (userName.empty())
        return base;
    auto section = LoadPrefsString(kStrUserList);
    if (!section)
        return base;
    auto value = platform::IniFile(listFile).Lookup(*section, userName);
    if (!value)
        return base;
    // The list may come from a Windows machine: either slash separates.
    // Only a relative path that stays below the base folder is taken.
    std::string v = *value;
    if (v.empty() || v[0] == '/' || v[0] == '\\')
        return base;
    std::string relative;
    std::string part;
    auto take = [&]() {
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            relative += part + '/';
        part.clear();
        return true;
    };
    for (char c : v) {
        if (c == '\0')
            return base;
        if (c == '/' || c == '\\') {
            if (!take())
                return base;
        } else {
            part += c;
        }
    }
    if (!take())
        return base;
    return base + relative;
}

std::string GetUserFolder(const std::string& userName)
{
    auto listName = LoadPrefsString(kStrUserListFile);
    if (!listName)
        return GetUserBaseFolder();
    return GetUserFolderFrom(platform::IniFile::Named(*listName).Path().string(), GetUserBaseFolder(), userName);
}

void LoadCurrentUserPrefs()
{
    const PrefsHost& host = GetPrefsHost();
    CUserPrefs& prefs = EnginePrefs();
    if (IsAppLaunched(7)) {
        prefs.ReadAppBlock();
        return;
    }
    std::string user = host.CurrentUser();
    if (user.empty())
        return;
    prefs.ReadAppBlock(GetUserFolder(user), host.AppBlock());
    // The meters switch is the machine's, the other values the user's.
    AppPrefsBlock machine;
    if (prefs.ReadAppBlock({}, &machine) == 1) {
        if (AppPrefsBlock* block = host.AppBlock())
            block->metersOn = machine.metersOn;
    }
}

namespace {

int Level(int16_t AppPrefsBlock::*field)
{
    const AppPrefsBlock* block = GetPrefsHost().AppBlock();
    return block ? SettingsLevel(*block, block->*field) : 0;
}

} // namespace

int GetSettingsLevelA() { return Level(&AppPrefsBlock::meterA); }
int GetSettingsLevelB() { return Level(&AppPrefsBlock::meterB); }
int GetSettingsLevelC() { return Level(&AppPrefsBlock::meterC); }
