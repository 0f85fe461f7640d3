// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The resource container (".rsc"): the program's own read-write file of
// typed, numbered resources. It keeps the user's per-module data
// ("Mod2000.rsc" to "Mod6000.rsc" in the user's folder), the prebuilt labs
// (read-only, in the application folder) and any lab file the user picks.
//
// The header and map are read and checked when the container opens;
// resource data is loaded on demand into handles of the handle table.
// Every change is written at once, and crash-safely: the container is
// written whole beside its place and renamed over it, so a failed write or
// a crash leaves the old container as it was. Changes that belong together
// go into a batch: between BeginBatch and CommitBatch they are kept in
// memory (reads see them) and CommitBatch writes them in one replace of
// the whole file, so the file holds all of them or none. Free gaps are reused and the
// file is compacted when too much of it is free, and at the close of an
// open that changed it. Read-write opens hold the file locked, so two
// copies of the program never write one container at once.
//
// Every operation returns a 16-bit result code (RscFileFormat.h has the
// layout): 0 success, positive a file-error cause (13: the disk is full),
// negative the container's own codes below. Nothing here throws.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Engine/Core/HandleTable.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Core/RscFileFormat.h"

namespace platform {
class BinaryFile;
}

namespace rsc {
inline constexpr int16_t kOk = 0;
inline constexpr int16_t kBufferTooSmall = -1;
inline constexpr int16_t kNoFileObject = -2;
inline constexpr int16_t kBadModule = -3;
inline constexpr int16_t kNoFile = -4;
inline constexpr int16_t kNotOpen = -5;
inline constexpr int16_t kBadThumbnailSize = -6;
inline constexpr int16_t kMoveTowardEnd = -7;
inline constexpr int16_t kBadHandle = -8;
inline constexpr int16_t kAlreadyThere = -9;
inline constexpr int16_t kNegativeSize = -10;
inline constexpr int16_t kBadIdRange = -11;
inline constexpr int16_t kNotInMap = -13;
inline constexpr int16_t kNoMemory = -14;
inline constexpr int16_t kNotFound = -16;
inline constexpr int16_t kNoThumbnail = -18;
inline constexpr int16_t kNotWritable = -19;
inline constexpr int16_t kBadFile = -20;
} // namespace rsc

// One map entry in memory: the file's fields and the loaded handle.
struct SRscMapEntry {
    int16_t id;
    uint16_t flags;
    ResTag type;
    int32_t offset;
    int32_t size;
    Handle handle;
};

// One map entry as it is being written: where its bytes come from.
struct SRscStaged {
    SRscMapEntry entry;
    int64_t source;               // offset in the file as it is, or -1
    const uint8_t* bytes;         // when source is -1
    bool owned = false;           // bytes kept by a batch
};

class CRscFile {
public:
    // Where Open looks: the current user's folder, or (any other value) the
    // application folder.
    static constexpr int16_t kUserFolder = 1;
    static constexpr int16_t kAppFolder = 0;
    static constexpr size_t kNameCapacity = 257;

    CRscFile() = default;
    ~CRscFile();
    CRscFile(const CRscFile&) = delete;
    CRscFile& operator=(const CRscFile&) = delete;

    // Opens (read-write: creating when missing) the container `name`, or
    // without a name "Mod<module>.rsc" for the modules 2000, 3000 ... 6000.
    // A read-only open never creates or changes the file. The result is also
    // the last error; the container stays closed when it is not 0.
    int16_t Open(int16_t module, const char* name, int16_t location, int16_t readOnly);
    // Uses a file object the caller opened and keeps; an empty file opened
    // for writing is given a fresh header.
    int16_t OpenOnFile(int16_t module, platform::BinaryFile* file);
    // Compacts a container this open changed (one only read is never
    // written), releases every loaded resource and closes an owned file.
    void Close();

    int16_t GetLastError() const { return mLastError; }
    bool IsOpen() const { return mOpenState == 0; }
    int16_t GetModule() const { return mModule; }
    int16_t GetLocation() const { return mLocation; }
    const char* GetName() const { return mName; }
    bool IsWritable() const { return mWritable != 0; }
    const rscfile::SHeader& GetHeader() const { return mHeader; }

    // ---- resources ----
    // The resource's handle, loaded on first use; null when absent, not
    // open, out of handles or on a read error.
    Handle GetResource(ResTag type, int16_t id);
    int16_t ReadResourceData(void* buffer, int32_t bufferSize, ResTag type, int16_t id);
    // -16 for a null or unknown handle; 0 when not open.
    int32_t GetResourceSize(Handle handle);
    bool HasResource(ResTag type, int16_t id);
    // The handle becomes the new resource's loaded handle.
    int16_t AddResource(Handle handle, ResTag type, int16_t id);
    // Does not test for an existing (type, id): look-ups then find the one
    // with the lower data offset.
    int16_t AddResourceData(const void* data, int32_t size, ResTag type, int16_t id);
    // Writes a loaded resource back after its contents or size changed.
    int16_t ChangedResource(Handle handle);
    int16_t DetachResource(Handle handle);
    int16_t ReleaseResource(Handle handle);
    // Disposes of any handle, clearing its entry when it is a loaded
    // resource; returns null.
    Handle DisposeResourceHandle(Handle handle);
    // Removes a loaded resource's entry; the handle stays with the caller.
    int16_t RemoveResource(Handle handle);
    int16_t RemoveResourceRange(ResTag type, int16_t firstId, int16_t lastId);
    void ReleaseAllResources();
    int16_t Compact();
    int16_t CheckOpen(Handle ignored = nullptr) const;
    int16_t CheckOpenForWrite(Handle ignored = nullptr) const;

    // ---- batches ----
    // From now on changes are kept in memory until CommitBatch. Loaded
    // resources are released first (a handle the caller holds from before
    // is no longer the container's). Not for read-only or closed
    // containers, nor inside a batch.
    int16_t BeginBatch();
    // Writes every change of the batch in one replace of the whole file
    // (compacted). On a failure the container is as it was before
    // BeginBatch, in memory and on the disk, and handles loaded during the
    // batch are released.
    int16_t CommitBatch();
    // Forgets the batch's changes, as a failed CommitBatch does. Close
    // abandons an open batch.
    void AbandonBatch();
    bool InBatch() const { return mInBatch; }

    // ---- thumbnails ----
    // Stores an engine sprite as ('sprt', id), replacing one there: 1 done, 0 not.
    int16_t WriteSpriteResource(int16_t sprite, int16_t id);
    // A new engine sprite from ('sprt', id); its id, or 0.
    int16_t LoadSpriteResource(int16_t id);

    // The entries, in map order (ascending data offset).
    int32_t GetEntryCount() const { return mHeader.count; }
    const SRscMapEntry* GetEntries() const { return mMapPtr; }

    // Every error goes here with the operation it happened in; the default
    // does nothing, so the result codes are the report.
    using ErrorReporter = std::function<void(const char* operation, int16_t code)>;
    static ErrorReporter SetErrorReporter(ErrorReporter reporter);

private:
    int16_t Fail(const char* operation, int16_t code);
    int16_t ReadOrCreateHeader();
    void ResetState();
    SRscMapEntry* Find(ResTag type, int16_t id);
    SRscMapEntry* FindHandle(Handle handle);
    int16_t ReadExactly(int64_t offset, void* buffer, int32_t size);
    // Reads an entry's bytes, from the file or from a batch's memory.
    int16_t ReadEntry(int32_t index, void* buffer, int32_t size);
    // The map as blocks to be written: from the file, or a batch's state.
    std::vector<SRscStaged> CurrentStaged() const;
    // Copies count bytes of this container's file into the file being
    // written, through a buffer that halves while memory is short.
    int16_t CopyBlock(platform::BinaryFile& target, int64_t from, int64_t to, int64_t count);
    // Writes the whole container as header and map describe it, each
    // block's bytes from the old file or from memory, and takes it as the
    // container's state; nothing changes on a failure.
    int16_t Commit(const rscfile::SHeader& header, const std::vector<SRscStaged>& staged);
    // Stores bytes as (type, id) in place of the entries `drop` lists, at
    // keepOffset when not -1, else in the first gap that holds them or at
    // the end (compacting first when too much is free); `handle` becomes
    // the loaded handle. A full disk gets one compaction and one retry.
    int16_t WriteNew(const uint8_t* bytes, int32_t size, ResTag type, int16_t id, Handle handle,
                     const std::vector<int32_t>& drop, int32_t keepOffset, const char* operation);

    int16_t mLastError = rsc::kNotOpen;
    int16_t mOpenState = -1;
    int16_t mModule = 0;
    int16_t mLocation = 0;
    char mName[kNameCapacity + 1] = {};
    rscfile::SHeader mHeader;
    Handle mMap = nullptr;
    SRscMapEntry* mMapPtr = nullptr;
    int16_t mOwnsFile = 0;
    int16_t mWritable = 0;
    // Set by every write since the open; the compaction at close needs it.
    bool mChanged = false;
    platform::BinaryFile* mFile = nullptr;
    std::unique_ptr<platform::BinaryFile> mOwnedFile;

    // A batch: the blocks as they will be written (aligned with the map),
    // the new bytes they point at, and the state to return to.
    bool mInBatch = false;
    std::vector<SRscStaged> mBatchStaged;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> mBatchBytes;
    rscfile::SHeader mBatchSavedHeader;
    std::vector<SRscMapEntry> mBatchSavedMap;
    bool mBatchSavedChanged = false;
};

// The width of an engine sprite (0 for an invalid one); the text layer
// measures with it too.
int16_t GetSpriteIdWidth(int16_t sprite);
