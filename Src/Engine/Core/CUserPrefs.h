// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user preference file: what the adults who set the program up
// allowed (printing, saving, recording, the exit button), the single-switch
// scanning options, the chosen printer, and behind it the program's own
// settings block. The file is the 284-byte record followed by the 34-byte
// block, 318 bytes, little-endian. A write changes only its own part: the
// other part and anything that follows them stay as the file has them, and
// a file that cannot be read whole is not written at all.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Engine/Core/AppPrefsBlock.h"

struct SUserPrefsRecord {
    static constexpr size_t kSize = 284;
    static constexpr size_t kDevModeSize = 148;
    static constexpr size_t kDriverSize = 13;
    static constexpr size_t kDeviceSize = 32;
    static constexpr size_t kPortSize = 32;

    SUserPrefsRecord() { SetDefaults(); }

    // The defaults of a reset: everything allowed, scan rate 4.
    void SetDefaults();
    // The defaults used when only the block is written into a new file:
    // the same except a scan rate of 30.
    void SetNewFileDefaults();

    void WriteTo(uint8_t out[kSize]) const;
    // Reads every field; the printer texts always end in a zero byte within
    // their fields, whatever the file holds.
    void ReadFrom(const uint8_t in[kSize]);

    bool operator==(const SUserPrefsRecord&) const = default;

    int32_t unused0;             // 0
    int32_t unused4;             // 4
    int32_t allowPrinting;       // 8
    int32_t homeExitButton;      // 12
    int32_t moduleEntrySound;    // 16
    int32_t middleButton;        // 20
    int32_t scanningOn;          // 24
    int16_t scanRate;            // 28: dwell = rate x 150 ms, 500 ms when 0
    int32_t scanContinue;        // 32
    int32_t allowRecording;      // 36
    int32_t printMode;           // 40: 0 automatic, 1 colour, 2 outline
    int16_t optionWord;          // 44
    int32_t optionFlag;          // 48
    int32_t allowSaving;         // 52
    uint8_t devMode[kDevModeSize];  // 56: the stored printer settings
    char driverName[kDriverSize];   // 204
    char deviceName[kDeviceSize];   // 217
    char port[kPortSize];           // 249
};

inline constexpr size_t kPrefsFileSize = SUserPrefsRecord::kSize + AppPrefsBlock::kSize;

class CUserPrefs {
public:
    CUserPrefs() = default;

    // Record defaults, then the application's block reset.
    void Reset();
    // The record, then the application's block; 1 when both were read.
    int Load();
    // The record, then the application's block; 1 when both were written.
    int Save();

    int ReadRecord();
    int WriteRecord();
    // folder empty: the preference folder. block null: the application's.
    int ReadAppBlock(const std::string& folder = {}, AppPrefsBlock* block = nullptr);
    int WriteAppBlock(const std::string& folder = {}, const AppPrefsBlock* block = nullptr);

    // The preference folder with a trailing '/', cut to the buffer; 0 on failure.
    int GetPrefsPath(char* buffer, size_t size) const;
    // The preference folder with a trailing '/'; empty when there is none.
    std::string PrefsFolder() const;
    // The short name followed by ".PRF", cut to the buffer.
    int GetPrefsFileName(char* buffer, size_t size) const;
    std::string PrefsFileName() const;

    void CopyFrom(const SUserPrefsRecord& record) { mRecord = record; }
    void CopyTo(SUserPrefsRecord& record) const { record = mRecord; }
    const SUserPrefsRecord& Record() const { return mRecord; }

    void SetPrintMethod(int32_t value) { mRecord.printMode = value; }

    int32_t AllowPrinting() const { return mRecord.allowPrinting; }
    int32_t HomeExitButton() const { return mRecord.homeExitButton; }
    int32_t ModuleEntrySound() const { return mRecord.moduleEntrySound; }
    int32_t MiddleButton() const { return mRecord.middleButton; }
    int32_t ScanningOn() const { return mRecord.scanningOn; }
    int16_t ScanRate() const { return mRecord.scanRate; }
    int32_t ScanContinue() const { return mRecord.scanContinue; }
    int32_t AllowRecording() const { return mRecord.allowRecording; }
    int32_t PrintMethod() const { return mRecord.printMode; }
    int16_t WordOption() const { return mRecord.optionWord; }
    int32_t FlagOption() const { return mRecord.optionFlag; }
    int32_t AllowSaving() const { return mRecord.allowSaving; }

private:
    std::string FilePath(const std::string& folder) const;

    SUserPrefsRecord mRecord;
};

// The procedural interface; each reads the engine's record.
int GetPrefsPathAPI(char* buffer, size_t size);
int32_t GetPrefAllowPrinting();
int32_t GetPrefPrintMethod();
int32_t GetPrefHomeExitButton();
int16_t GetPrefWordOption();
int32_t GetPrefAllowSaving();
int32_t GetPrefFlagOption();

// Users. The user list is the INI file "Ruvuzivi.ini" in the config folder,
// section "User List": each key a user name, its value the user's folder
// relative to the base folder, the per-user data folder.
std::string GetUserBaseFolder();
// The user's folder with a trailing '/'; the base folder itself when the
// user is not listed or the listed folder would leave the base folder.
std::string GetUserFolder(const std::string& userName);
// The same against a given list file and base folder.
std::string GetUserFolderFrom(const std::string& listFile, const std::string& baseFolder,
                              const std::string& userName);
// Loads the current user's block into the application's block.
void LoadCurrentUserPrefs();

// The fact book's three meter levels, 0 to 8, from the application's block.
int GetSettingsLevelA();
int GetSettingsLevelB();
int GetSettingsLevelC();
