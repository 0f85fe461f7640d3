// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reader of one module resource file. The file stays open with its
// whole directory in memory; look-ups bisect the sorted directory and only
// data reads touch the file.
//
// A file whose header, directory or entries do not hold together is refused
// when it opens: every entry lies inside the data area, between the header
// and the directory, and the entries are in directory order. Zero bytes
// after the directory are padding and are passed over; only the directory
// itself is held in memory. Reads never leave their resource.
#include "Engine/Core/SResDirEntry.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class CResMgr {
public:
    CResMgr();
    ~CResMgr();
    CResMgr(const CResMgr&) = delete;
    CResMgr& operator=(const CResMgr&) = delete;

    // 1 when the file was opened and its directory loaded; 0 otherwise
    // (the manager is left closed).
    int Open(const char* fileName);
    // Frees the directory and closes the file when both exist; always 1.
    int Close();
    bool IsOpen() const { return mFile != nullptr; }

    SResDirEntry* FindEntry(ResTag tag, int32_t id);
    uint32_t GetEntryCount() const { return mEntryCount; }
    // The entries in file order (sorted by tag, then id); null when closed.
    SResDirEntry* GetEntries() { return mDirectory.get(); }

    // Reads length bytes at the entry's cursor and advances the cursor. 0
    // (cursor unchanged) when the read would leave the resource or fails.
    int ReadNext(void* buffer, SResDirEntry* entry, uint32_t length);
    // Sets the cursor to position, then ReadNext.
    int ReadAt(void* buffer, SResDirEntry* entry, uint32_t length, int32_t position);
    // Reads the whole resource; the cursor is not touched.
    int ReadEntry(void* buffer, SResDirEntry* entry);
    // Seeks and reads length bytes at a file offset.
    int ReadFileAt(void* buffer, uint32_t length, int64_t fileOffset);
    // The expanded data of a compressed resource (free with std::free) and
    // its length; null when the resource is not compressed, is damaged, or
    // does not expand to exactly its stated size.
    uint8_t* ReadCompressed(SResDirEntry* entry, uint32_t* outLength);

private:
    void Fail();
    // Reads and checks the directory into `entries`; false when the file is
    // damaged (traced).
    bool ReadDirectory(const char* fileName, int64_t directoryOffset, int64_t fileSize,
                       std::vector<SResDirEntry>& entries);

    std::FILE* mFile = nullptr;
    uint8_t mHeader[8] = {};
    std::unique_ptr<SResDirEntry[]> mDirectory;
    uint32_t mEntryCount = 0;
};
