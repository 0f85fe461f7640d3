// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two launchers that can start the program knowing which child plays:
// a launcher shell on the same machine that announces itself through a
// swap file, and a network launcher that leaves the user's name and
// preference folder in the registry. Whether a launcher counts as reported
// is the engine application's answer (PrefsHost); the program's
// application object never reports one, and no launcher exists on this
// system, so the preference code never takes its folders from here.
#include <cstddef>
#include <cstdint>
#include <string>

// The launcher's 34-byte child record.
struct SLauncherKid {
    static constexpr size_t kSize = 34;
    char firstName[16];
    char lastName[16];
    int16_t number;

    // The first part, a blank and the second part.
    std::string DisplayName() const;
    void ReadFrom(const uint8_t in[kSize]);
};

// The network launcher's 34-byte student record.
struct SStudentRecord {
    char name[32];   // at most 31 characters, zero-terminated
    int16_t number;
};

enum : int { kLaunchLocal = 1, kLaunchNetwork = 2 };

bool IsAppLaunched(int flags);
bool TotPadAvailable();
bool TPTotPadActive();
bool IsTPActiveAPI();
bool IsNetLaunchedAPI();

// The launched user's name and folder, from the local launcher when it is
// reported, else from the network launcher; 0 with nothing written when
// neither is.
int CurrentLaunchedKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize);
int TPGetCurrentKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize);

// "User Name" and "Prefs Directory" of the network launcher's registry key;
// 0 when the key or a requested value is missing or empty.
int GetNetworkLauncherUser(char* name, size_t nameSize, char* folder, size_t folderSize);

// The students of the network launcher ("students.ini" beside its
// preference folder); 0 unless the network launcher started the program.
int GetStudentCount();
// Fills up to `count` records from the student entries that are not empty,
// in key order; returns how many were filled.
int GetStudentList(SStudentRecord* records, int count);
int GetStudentFolder(int number, char* folder, size_t size);

// The swap file found at start-up, or null.
const char* GetLauncherFolder();
int GetLauncherKidAndPath(char* name, size_t nameSize, char* folder, size_t folderSize);
int GetLauncherKidCount();
int GetLauncherKidNames(SLauncherKid* kids, int maximum);
int GetLauncherKidFolder(const SLauncherKid& kid, char* folder, size_t size);

// Looks for a fresh launcher swap file; 1 and its path when one is found.
int FindLauncherSwapFile(char* path, size_t size);
