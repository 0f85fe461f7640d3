// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as the launcher shell's swap file and child lists,
// and as the network launcher's student list. One input is all of them at
// once: the swap file's fields lie past 170 (the current child at 2247),
// the newer launcher's list is a count and 34-byte records from the start,
// the older one's 2142-byte records, and the students are INI lines that
// may sit anywhere between binary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/Core/Launcher.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/Settings.h"

#include "FuzzFolders.h"

namespace fs = std::filesystem;

namespace {

fs::path Root()
{
    static const fs::path root = [] {
        fs::path p = fuzzsupport::UserFolders();
        fs::create_directories(p / "pupils");
        platform::Registry::User().SetString("Software\\Brivel\\Network Launcher", "User Name", "Anna");
        platform::Registry::User().SetString("Software\\Brivel\\Network Launcher", "Prefs Directory",
                                             (p / "pupils" / "Pupil001").string());
        return p;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::path root = Root();
    fs::path shell = root / "shell";
    fs::remove_all(shell);
    fs::create_directories(shell / "AD1");
    fs::create_directories(shell / "ADULT");

    // The launcher's folder always names our own, so the child folders the
    // reads create stay inside it; the first byte picks the version.
    std::vector<uint8_t> swap(data, data + size);
    std::string folder = shell.string() + "/";
    if (swap.size() < folder.size() + 1)
        swap.resize(folder.size() + 1);
    std::memcpy(swap.data(), folder.c_str(), folder.size() + 1);
    if (swap.size() > 171) {
        swap[170] = 1;
        swap[171] = 0;
    }
    fuzzsupport::WriteBytes(root / "TOTPAD.SWP", swap.data(), swap.size());
    fuzzsupport::WriteBytes(shell / "TOTPAD.EXE", nullptr, 0);
    fs::resize_file(shell / "TOTPAD.EXE", size > 0 && (data[0] & 1) ? 256001 : 256000);
    // Both child lists in both adult folders: the launcher's version and the
    // flag at 138 pick the folder and the list, and every pick finds one.
    for (const char* adult : {"AD1", "ADULT"}) {
        fuzzsupport::WriteBytes(shell / adult / "KIDNAMES.INF", data, size);
        fuzzsupport::WriteBytes(shell / adult / "STUDENT.INF", data, size);
    }
    fuzzsupport::WriteBytes(root / "pupils" / "students.ini", data, size);

    PrefsHost host;
    host.launcherSwapFile = [&] { return (root / "TOTPAD.SWP").string(); };
    host.isLauncherLaunched = [] { return true; };
    host.isNetLaunched = [] { return true; };
    ScopedPrefsHost scoped(host);

    char name[64], path[512];
    GetLauncherKidAndPath(name, sizeof name, path, sizeof path);
    int count = GetLauncherKidCount();
    SLauncherKid kids[8];
    int got = GetLauncherKidNames(kids, 8);
    if (got < 0 || got > 8 || got > (count > 0 ? count : 0))
        std::abort();
    for (int i = 0; i < got; ++i) {
        if (kids[i].firstName[15] || kids[i].lastName[15])
            std::abort();
        GetLauncherKidFolder(kids[i], path, sizeof path);
    }

    GetStudentCount();
    SStudentRecord students[8];
    int listed = GetStudentList(students, 8);
    if (listed < 0 || listed > 8)
        std::abort();
    for (int i = 0; i < listed; ++i)
        if (std::strlen(students[i].name) > 31 || GetStudentFolder(students[i].number, path, sizeof path) != 1)
            std::abort();
    return 0;
}
