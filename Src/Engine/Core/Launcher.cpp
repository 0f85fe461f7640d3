// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/Launcher.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Files.h"
#include "Platform/Paths.h"
#include "Platform/Settings.h"
#include "Platform/Trace.h"

namespace {

// Answers who is playing and where that child's files live, from either a local launcher's swap
// file or a network launcher's registry key. PrefsHost decides which launcher counts as reported;
// IsAppLaunched turns that into the choice made by CurrentLaunchedKidAndPath. On the local side,
// ReadLayout re-reads the swap file for each query and works out the folder naming, which
// KidFolder and the child list functions then build on. On the network side, StudentsFolder
// derives the place of students.ini from the registry. Apart from the path buffer in
// GetLauncherFolder, nothing is cached between calls.
constexpr const char* kNetworkLauncherKey = "Software\\Brivel\\Network Launcher";
// Values of the network launcher's key are at most this long.
constexpr size_t kLauncherValueLimit = 259;

// Swap-file fields.
constexpr size_t kSwapFolderSize = 128;
constexpr size_t kSwapNumberedFlag = 138;
// A signed 16-bit group number at bytes 170 and 171, so a swap file needs at least 172 bytes
// before its layout can be read.
constexpr size_t kSwapGroup = 170;
constexpr size_t kSwapCurrentKid = 2247;
// 2247 + 34 = 2281 bytes: the end of the current child's record, and as much of the swap file as
// is read.
constexpr size_t kSwapSize = kSwapCurrentKid + SLauncherKid::kSize;
// The newer launcher's program is at least this large.
constexpr uintmax_t kNewerLauncherSize = 256001;
// Records of the older launcher's child list.
constexpr size_t kOldKidRecordSize = 2142;

bool EndsWithSeparator(const std::string& s) { return !s.empty() && (s.back() == '/' || s.back() == '\\'); }

// Finds the name in the folder whatever its letter case. When nothing matches, the plain joined
// path is returned, so a caller's later open or stat fails normally, or a new folder gets exactly
// this name. The join adds no separator: the folder must already end in one.
std::string FindIn(const std::string& folder, const std::string& name)
{
    auto found = platform::FindFileNoCase(folder, name);
    return found ? found->string() : folder + name;
}

// What the swap file says about the launcher's folders.
struct LauncherLayout {
    std::string adultFolder; // with a trailing separator
    // Chooses the child folder prefix (TP or ST) and the list file (KIDNAMES.INF or STUDENT.INF).
    bool newer = false;
};

// Returns nothing when there is no swap file, it is shorter than 172 bytes or its folder field is
// empty. swapOut receives the bytes only on success, so that a caller can read the child record
// without opening the file again.
std::optional<LauncherLayout> ReadLayout(std::vector<uint8_t>* swapOut = nullptr)
{
    const char* swap = GetLauncherFolder();
    if (!swap)
        return std::nullopt;
    auto bytes = platform::ReadFileStart(swap, kSwapSize);
    if (!bytes || bytes->size() < kSwapGroup + 2)
        return std::nullopt;
    // The field need not hold a zero byte: strnlen stops at 128 characters.
    std::string folder(reinterpret_cast<const char*>(bytes->data()),
                       strnlen(reinterpret_cast<const char*>(bytes->data()), kSwapFolderSize));
    if (folder.empty())
        return std::nullopt;
    if (!EndsWithSeparator(folder))
        folder += '/';
    LauncherLayout layout;
    struct stat st {};
    std::string exe = FindIn(folder, "TOTPAD.EXE");
    // The two launchers are told apart by program size alone: 256000 bytes means the older one,
    // 256001 the newer. A program that cannot be found also counts as the older one.
    layout.newer = ::stat(exe.c_str(), &st) == 0 && static_cast<uintmax_t>(st.st_size) >= kNewerLauncherSize;
    bool numbered = (*bytes)[kSwapNumberedFlag] != 0;
    int group = static_cast<int16_t>(littleendian::Get16(bytes->data() + kSwapGroup));
    // Group 0 stands for the first group, so it leads to AD1 rather than AD0.
    if (group == 0)
        group = 1;
    // The newer launcher always numbers its group folders; the older one does so only when the
    // flag byte is set. Group 3 gives AD3, an older launcher without the flag gives ADULT.
    std::string adult = (layout.newer || numbered) ? "AD" + std::to_string(group) : std::string("ADULT");
    layout.adultFolder = FindIn(folder, adult) + "/";
    // The bytes are moved out, so this has to follow the last use of them above.
    if (swapOut)
        *swapOut = std::move(*bytes);
    return layout;
}

// The child's folder, created (one level) when missing; empty when it
// cannot be had.
std::string KidFolder(const LauncherLayout& layout, const SLauncherKid& kid)
{
    // Child 12 has the folder TP12 under the newer launcher and ST12 under the older. The result
    // carries no trailing separator; GetLauncherKidFolder adds one, GetLauncherKidAndPath does
    // not.
    std::string name = (layout.newer ? "TP" : "ST") + std::to_string(kid.number);
    std::string folder = FindIn(layout.adultFolder, name);
    if (!DirectoryExists(folder) && !MakeDirectory(folder))
        return {};
    return folder;
}

// Treats an empty value like a missing one, so callers need a single test. Longer values are cut:
// 300 characters become 259.
std::optional<std::string> NetworkLauncherValue(const char* value)
{
    auto v = platform::Registry::User().GetString(kNetworkLauncherKey, value);
    if (!v || v->empty())
        return std::nullopt;
    if (v->size() > kLauncherValueLimit)
        v->resize(kLauncherValueLimit);
    return v;
}

// The folder part of the network launcher's preference directory, up to
// and including its last separator.
std::optional<std::string> StudentsFolder()
{
    auto prefs = NetworkLauncherValue("Prefs Directory");
    if (!prefs)
        return std::nullopt;
    // Either kind of slash counts. "C:\net\prefs" gives "C:\net\", while a value that already ends
    // in a separator is kept whole. A value without any separator gives nothing.
    size_t last = prefs->find_last_of("/\\");
    if (last == std::string::npos)
        return std::nullopt;
    return prefs->substr(0, last + 1);
}

platform::IniFile StudentsFile(const std::string& folder) { return platform::IniFile(FindIn(folder, "students.ini")); }

// Pads to three digits: 7 gives "Pupil007". The same text serves as the key in students.ini and as
// the student's folder name, so both change together. Callers keep the number between 1 and 999.
std::string PupilKey(int number)
{
    char key[16];
    std::snprintf(key, sizeof key, "Pupil%03u", static_cast<unsigned>(number));
    return key;
}

// The student key's three digits.
constexpr int kMaxStudent = 999;

} // namespace

std::string SLauncherKid::DisplayName() const
{
    return std::string(firstName, strnlen(firstName, sizeof firstName)) + " " +
           std::string(lastName, strnlen(lastName, sizeof lastName));
}

// Takes the fields from bytes 0 to 15, 16 to 31 and 32 to 33. The last byte of each name is
// overwritten with zero, so a name that fills all 16 bytes loses its final character but is always
// terminated.
void SLauncherKid::ReadFrom(const uint8_t in[kSize])
{
    std::memcpy(firstName, in, sizeof firstName);
    firstName[sizeof firstName - 1] = '\0';
    std::memcpy(lastName, in + 16, sizeof lastName);
    lastName[sizeof lastName - 1] = '\0';
    number = static_cast<int16_t>(littleendian::Get16(in + 32));
}

// The flags are a mask: with both bits set (3), either launcher being reported is enough.
bool IsAppLaunched(int flags)
{
    const PrefsHost& host = GetPrefsHost();
    if ((flags & kLaunchLocal) && host.IsLauncherLaunched())
        return true;
    return (flags & kLaunchNetwork) && host.IsNetLaunched();
}

bool TotPadAvailable() { return IsAppLaunched(kLaunchLocal); }
bool TPTotPadActive() { return IsAppLaunched(kLaunchLocal); }
// Asks a different host slot from TPTotPadActive, so the two can give different answers.
bool IsTPActiveAPI() { return GetPrefsHost().IsTPActive(); }
bool IsNetLaunchedAPI() { return GetPrefsHost().IsNetLaunched(); }

// The local launcher has priority. If it is reported but its data cannot be read, the result is 0;
// the network launcher is not tried as a substitute.
int CurrentLaunchedKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize)
{
    if (IsAppLaunched(kLaunchLocal))
        return GetLauncherKidAndPath(name, nameSize, folder, folderSize);
    if (IsAppLaunched(kLaunchNetwork))
        return GetNetworkLauncherUser(name, nameSize, folder, folderSize);
    return 0;
}

int TPGetCurrentKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize)
{
    return CurrentLaunchedKidAndPath(name, nameSize, folder, folderSize);
}

int GetNetworkLauncherUser(char* name, size_t nameSize, char* folder, size_t folderSize)
{
    if (!platform::Registry::User().KeyExists(kNetworkLauncherKey))
        return 0;
    std::optional<std::string> user, prefs;
    // A null name or folder means that value is not wanted and may be missing. Both lookups come
    // before either copy, so a failure leaves both buffers untouched.
    if (name && !(user = NetworkLauncherValue("User Name")))
        return 0;
    if (folder && !(prefs = NetworkLauncherValue("Prefs Directory")))
        return 0;
    if (name)
        CopyOut(*user, name, nameSize);
    if (folder)
        CopyOut(*prefs, folder, folderSize);
    return 1;
}

int GetStudentCount()
{
    if (!IsNetLaunchedAPI())
        return 0;
    auto folder = StudentsFolder();
    if (!folder)
        return 0;
    // A missing number reads as 0, and a negative one is turned into 0 below.
    int count = StudentsFile(*folder).GetInt("Students", "Num", 0);
    return count > 0 ? count : 0;
}

// Numbers may have gaps: with entries 1 and 3 only, two records are filled and their number fields
// are 1 and 3. GetStudentFolder takes that number, not the record's index.
int GetStudentList(SStudentRecord* records, int count)
{
    if (!IsNetLaunchedAPI() || !records || count <= 0)
        return 0;
    auto folder = StudentsFolder();
    if (!folder)
        return 0;
    platform::IniFile file = StudentsFile(*folder);
    int filled = 0;
    // Keys run out at the last three-digit number, whatever the count says.
    for (int n = 1; n <= kMaxStudent && filled < count; ++n) {
        auto name = file.Lookup("Students", PupilKey(n));
        if (!name || name->empty())
            continue;
        SStudentRecord& r = records[filled++];
        // Clears the whole field first, so no old bytes remain behind a short name.
        std::memset(r.name, 0, sizeof r.name);
        CopyOut(*name, r.name, sizeof r.name);
        r.number = static_cast<int16_t>(n);
    }
    return filled;
}

int GetStudentFolder(int number, char* folder, size_t size)
{
    if (!IsNetLaunchedAPI() || number < 1 || number > kMaxStudent)
        return 0;
    auto base = StudentsFolder();
    if (!base)
        return 0;
    // Only builds the path; neither the student's entry nor the folder is checked for existence.
    std::string path = *base + PupilKey(number) + "/";
    // Refuses instead of cutting the path short. A path of 20 characters needs a buffer of 21, for
    // the zero byte.
    if (!folder || path.size() >= size)
        return 0;
    return CopyOut(path, folder, size);
}

const char* GetLauncherFolder()
{
    // Static so that the returned pointer outlives the call. The next call assigns the string
    // again, so a caller must copy the text if it needs it longer.
    static std::string swap;
    swap = GetPrefsHost().LauncherSwapFile();
    return swap.empty() ? nullptr : swap.c_str();
}

int GetLauncherKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize)
{
    std::vector<uint8_t> swap;
    auto layout = ReadLayout(&swap);
    // ReadLayout accepts 172 bytes, but the child record ends at 2281; a file between those sizes
    // has a layout and no current child.
    if (!layout || swap.size() < kSwapSize)
        return 0;
    SLauncherKid kid;
    kid.ReadFrom(swap.data() + kSwapCurrentKid);
    // May create the child's folder. This happens before anything is copied out, so a failure
    // writes to neither buffer.
    std::string path = KidFolder(*layout, kid);
    if (path.empty())
        return 0;
    CopyOut(kid.DisplayName(), name, nameSize);
    CopyOut(path, folder, folderSize);
    return 1;
}

// Returns -1 when the list cannot be reached, which keeps failure apart from an empty list. The
// newer launcher stores its count in the first two bytes of the list.
int GetLauncherKidCount()
{
    auto layout = ReadLayout();
    if (!layout)
        return -1;
    if (layout->newer) {
        auto bytes = platform::ReadFileStart(FindIn(layout->adultFolder, "KIDNAMES.INF"), 2);
        if (!bytes || bytes->size() < 2) {
            platform::Trace("Error reading number of kids in list\n");
            return -1;
        }
        return static_cast<int16_t>(littleendian::Get16(bytes->data()));
    }
    struct stat st {};
    std::string list = FindIn(layout->adultFolder, "STUDENT.INF");
    if (::stat(list.c_str(), &st) != 0)
        return -1;
    // The older list has no count, so it follows from the file size. Division drops a partial
    // record: 5000 / 2142 gives 2.
    return static_cast<int>(st.st_size / static_cast<off_t>(kOldKidRecordSize));
}

int GetLauncherKidNames(SLauncherKid* kids, int maximum)
{
    if (!kids || maximum <= 0)
        return 0;
    // Cleared before anything can fail, so records beyond the returned count are zero even after
    // an error.
    std::memset(static_cast<void*>(kids), 0, sizeof(SLauncherKid) * static_cast<size_t>(maximum));
    auto layout = ReadLayout();
    if (!layout)
        return 0;
    if (layout->newer) {
        // Reads the two count bytes and at most maximum records, however long the file is.
        auto bytes = platform::ReadFileStart(FindIn(layout->adultFolder, "KIDNAMES.INF"),
                               2 + SLauncherKid::kSize * static_cast<size_t>(maximum));
        if (!bytes || bytes->size() < 2) {
            platform::Trace("Error reading number of kids in list\n");
            return 0;
        }
        int count = static_cast<int16_t>(littleendian::Get16(bytes->data()));
        if (count < 0)
            count = 0;
        if (count > maximum)
            count = maximum;
        // Tested after the count is limited, so only the records asked for must be present. A
        // shorter file gives 0 instead of a partial list.
        if (bytes->size() < 2 + SLauncherKid::kSize * static_cast<size_t>(count)) {
            platform::Trace("Error reading kid's names\n");
            return 0;
        }
        for (int i = 0; i < count; ++i)
            kids[i].ReadFrom(bytes->data() + 2 + SLauncherKid::kSize * static_cast<size_t>(i));
        return count;
    }
    auto bytes = platform::ReadFileStart(FindIn(layout->adultFolder, "STUDENT.INF"), kOldKidRecordSize * static_cast<size_t>(maximum));
    if (!bytes) {
        platform::Trace("Error reading kid's names\n");
        return 0;
    }
    // Whole records only, as the count has them.
    int count = 0;
    // With 5000 bytes, two records need 4284 and fit; a third needs 6426 and ends the loop. Only
    // the first 34 bytes of each 2142-byte record are used.
    while (count < maximum && bytes->size() >= kOldKidRecordSize * static_cast<size_t>(count + 1)) {
        kids[count].ReadFrom(bytes->data() + kOldKidRecordSize * static_cast<size_t>(count));
        ++count;
    }
    return count;
}

// Like GetLauncherKidAndPath, this can create the folder, even when the buffer then proves too
// small and 0 is returned.
int GetLauncherKidFolder(const SLauncherKid& kid, char* folder, size_t size)
{
    auto layout = ReadLayout();
    if (!layout)
        return 0;
    std::string path = KidFolder(*layout, kid);
    if (path.empty())
        return 0;
    path += '/';
    if (!folder || path.size() >= size)
        return 0;
    return CopyOut(path, folder, size);
}

int FindLauncherSwapFile(char* path, size_t size)
{
    // The launcher shell announces itself in the root of a drive; this
    // system has no drive roots and no such launcher, so none is ever found.
    (void)path;
    (void)size;
    return 0;
}
