// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CRscFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/FileHelpers.h"
#include "Engine/Core/PrefsHost.h"
#include "Platform/BinaryFile.h"
#include "Platform/Paths.h"

using rscfile::SHeader;

namespace {

// Compaction runs when no gap holds new data and more than this part of the
// data area (1 in 20: 5 percent) is free.
constexpr int64_t kCompactShare = 20;
// The block copy's largest buffer; it halves its request down to 1 byte
// while memory is short.
constexpr int64_t kCopyBufferLimit = int64_t{1} << 20;

// One reporter serves all containers, since it is not a member. Being a local static, it is
// constructed on first use, so it can be set even while other static objects are still being
// built.
CRscFile::ErrorReporter& Reporter()
{
    static CRscFile::ErrorReporter reporter;
    return reporter;
}

// Accepts exactly 2000, 3000, 4000, 5000 and 6000. For example, 2500 lies in the range but leaves
// 500 after the division and is refused.
bool IsModuleFileNumber(int16_t module)
{
    return module >= 2000 && module <= 6000 && module % 1000 == 0;
}

std::string ApplicationFolder()
{
    if (CCoreApp* app = GetCoreApp())
        return app->GetAppFolder();
    return WithSlash(platform::ProgramFolder().string());
}

} // namespace

namespace {

// Pairs each map entry with the place its bytes can be read from. `entry.offset` is where the
// block will go and `source` where it lies in the file now, so the two start equal and part when a
// block is moved. The spare element in the reserve lets a caller insert one block without a
// reallocation.
std::vector<SRscStaged> Stage(const SRscMapEntry* map, int32_t count)
{
    std::vector<SRscStaged> staged;
    staged.reserve(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i)
        staged.push_back({map[i], map[i].offset, nullptr, false});
    return staged;
}

// Inserts behind every entry at or before its offset, keeping the map in
// ascending order of data offset.
void InsertByOffset(std::vector<SRscStaged>& staged, const SRscStaged& item)
{
    auto at = std::upper_bound(staged.begin(), staged.end(), item.entry.offset,
                               [](int32_t offset, const SRscStaged& s) { return offset < s.entry.offset; });
    staged.insert(at, item);
}

// Moves every block down against the one before it (the first to 16) and
// the map behind the last; true when anything moved or the map offset was
// wrong.
bool CompactStaged(std::vector<SRscStaged>& staged, SHeader& header)
{
    // Only the target offsets change; `source` keeps the old place, which Commit needs to find the
    // bytes. With blocks of 10 bytes at 16 and 6 bytes at 40 and the map at 46, the second block
    // goes to 26 and the map to 32.
    bool changed = false;
    int32_t position = rscfile::kDataStart;
    for (SRscStaged& s : staged) {
        if (s.entry.offset != position)
            changed = true;
        s.entry.offset = position;
        position += s.entry.size;
    }
    if (header.mapOffset != position)
        changed = true;
    header.mapOffset = position;
    return changed;
}

// The first gap before the map that holds `size` bytes, or -1; the totals of
// free and used bytes on the way.
int32_t FindGapIn(const std::vector<SRscStaged>& staged, int32_t mapOffset, int32_t size, int64_t* freeBytes,
                  int64_t* usedBytes)
{
    // The totals are complete only when the answer is -1, because a hit returns at once. With
    // blocks of 10 bytes at 16 and 6 bytes at 40 and the map at 60, a request for 14 bytes gets
    // 26, while one for 15 gets -1 with 28 bytes free and 16 used.
    int64_t position = rscfile::kDataStart;
    *freeBytes = 0;
    *usedBytes = 0;
    for (const SRscStaged& s : staged) {
        const int64_t offset = s.entry.offset;
        if (offset > position) {
            if (offset - position >= size)
                return static_cast<int32_t>(position);
            *freeBytes += offset - position;
        }
        *usedBytes += s.entry.size;
        // Blocks of a damaged file may overlap: the position never goes back.
        position = std::max(position, offset + s.entry.size);
    }
    // The space between the last block and the map counts as a gap too, so a block placed there
    // leaves the map where it is.
    if (mapOffset - position >= size)
        return static_cast<int32_t>(position);
    if (mapOffset > position)
        *freeBytes += mapOffset - position;
    return -1;
}

} // namespace

// Hands back the reporter that was set before, so a caller can put its own in for a while and then
// restore the old one.
CRscFile::ErrorReporter CRscFile::SetErrorReporter(ErrorReporter reporter)
{
    ErrorReporter previous = std::move(Reporter());
    Reporter() = std::move(reporter);
    return previous;
}

// Passes the code through unchanged and stays silent on zero, so callers can wrap a result in it
// without testing for success first.
int16_t CRscFile::Fail(const char* operation, int16_t code)
{
    if (code != 0 && Reporter())
        Reporter()(operation, code);
    return code;
}

// ---- opening and closing ----

void CRscFile::ResetState()
{
    // Frees the map but not the resource handles listed in it: Close has to release those first,
    // while the map can still be walked.
    if (mMap)
        DisposeHandle(mMap);
    mMap = nullptr;
    mMapPtr = nullptr;
    mHeader = SHeader{};
    // Only a file this object opened itself is closed. One lent through OpenOnFile is merely
    // forgotten and stays open for its owner.
    if (mOwnedFile)
        mOwnedFile->Close();
    mOwnedFile.reset();
    mFile = nullptr;
    mOwnsFile = 0;
    mWritable = 0;
    mChanged = false;
    mOpenState = -1;
}

// Opens a container by name, or by module number when `name` is null, so module 3000 gives
// "Mod3000.rsc". Whatever was open before is closed first, which may compact and write that file.
// On failure the object ends up closed, with the cause in `mLastError`.
int16_t CRscFile::Open(int16_t module, const char* name, int16_t location, int16_t readOnly)
{
    Close();
    mOwnsFile = 1;
    mOwnedFile.reset(new (std::nothrow) platform::BinaryFile);
    if (!mOwnedFile) {
        ResetState();
        return mLastError = Fail("Open", rsc::kNoFileObject);
    }
    if (name) {
        std::snprintf(mName, sizeof mName, "%s", name);
    } else if (IsModuleFileNumber(module)) {
        std::snprintf(mName, sizeof mName, "Mod%d.rsc", module);
    } else {
        mName[0] = '\0';
        ResetState();
        return mLastError = Fail("Open", rsc::kBadModule);
    }
    mLocation = location;
    mModule = module;
    mOpenState = -1;

    std::string folder =
        location == kUserFolder ? GetUserFolder(GetPrefsHost().CurrentUser()) : ApplicationFolder();
    // Only a writer creates the folder, so opening for reading leaves no trace on the disk.
    if (!readOnly && location == kUserFolder)
        platform::EnsureFolder(folder);
    const std::filesystem::path path = platform::ResolveNoCase(folder, mName);
    const int cause = mOwnedFile->Open(path, readOnly ? platform::BinaryFile::Access::Read
                                                      : platform::BinaryFile::Access::ReadWrite,
                                       !readOnly, !readOnly);
    if (cause != 0) {
        ResetState();
        return mLastError = Fail("Open", static_cast<int16_t>(cause));
    }
    mFile = mOwnedFile.get();
    mOpenState = 0;
    // Taken from the file itself and not from `readOnly`. It must be set before the header is
    // read, because it decides whether an empty file gets a fresh header or is refused.
    mWritable = mFile->IsWritable() ? 1 : 0;
    const int16_t result = ReadOrCreateHeader();
    if (result != 0)
        ResetState();
    return mLastError = Fail("Open", result);
}

// Works on a file that belongs to the caller. It must stay open and alive until Close has run,
// since Close may still write to it when it compacts.
int16_t CRscFile::OpenOnFile(int16_t module, platform::BinaryFile* file)
{
    Close();
    mOwnsFile = 0;
    mModule = module;
    mOpenState = -1;
    if (!file || !file->IsOpen())
        return mLastError = Fail("OpenOnFile", rsc::kNoFile);
    std::snprintf(mName, sizeof mName, "%s", file->Path().filename().c_str());
    mFile = file;
    mOpenState = 0;
    mWritable = file->IsWritable() ? 1 : 0;
    const int16_t result = ReadOrCreateHeader();
    if (result != 0)
        ResetState();
    return mLastError = Fail("OpenOnFile", result);
}

// Loads header and map into memory, or starts an empty container in an empty file. It may return
// with a map handle already allocated or with nothing set, so both callers run ResetState on an
// error.
int16_t CRscFile::ReadOrCreateHeader()
{
    int64_t length = 0;
    if (int cause = mFile->Length(&length))
        return static_cast<int16_t>(cause);
    if (length == 0) {
        // An empty file holds nothing to lose: a writer gives it a fresh
        // header; to a reader it is no container.
        if (!mWritable)
            return rsc::kBadFile;
        uint8_t bytes[rscfile::kHeaderSize];
        rscfile::EncodeHeader(SHeader{}, bytes);
        if (int cause = mFile->Replace([&](platform::BinaryFile& target) {
                return target.WriteAt(0, bytes, sizeof bytes);
            }))
            return static_cast<int16_t>(cause);
        mHeader = SHeader{};
        mMap = NewHandle(0);
        mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
        return mMap ? rsc::kOk : rsc::kNoMemory;
    }
    // Shorter than a header: damaged, and kept as it is.
    if (length < static_cast<int64_t>(rscfile::kHeaderSize))
        return rsc::kBadFile;
    uint8_t bytes[rscfile::kHeaderSize];
    if (int16_t result = ReadExactly(0, bytes, sizeof bytes))
        return result;
    // The byte order found in the header is passed on to each entry of the map. The data blocks
    // are not converted here; their entry flags are kept so that a reader of the data can tell.
    bool otherOrder = false;
    SHeader header;
    if (!rscfile::DecodeHeader(bytes, &header, &otherOrder) || !rscfile::IsHeaderSound(header, length))
        return rsc::kBadFile;

    // Size and count come from the file, so the buffer is allocated only after IsHeaderSound has
    // checked the header against the file length.
    std::vector<uint8_t> raw(static_cast<size_t>(header.mapSize));
    if (int16_t result = ReadExactly(header.mapOffset, raw.data(), header.mapSize))
        return result;
    std::vector<SRscMapEntry> entries;
    entries.reserve(static_cast<size_t>(header.count));
    for (int32_t i = 0; i < header.count; ++i) {
        const rscfile::SEntry e = rscfile::DecodeEntry(raw.data() + static_cast<size_t>(i) * rscfile::kEntrySize,
                                                       otherOrder);
        if (!rscfile::IsEntrySound(e, header))
            return rsc::kBadFile;
        // The handle starts out null: opening loads no data, and GetResource fetches a block when
        // it is first asked for.
        entries.push_back({e.id, e.flags, e.type, e.offset, e.size, nullptr});
    }
    // The gap search and the compaction need the map in offset order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SRscMapEntry& a, const SRscMapEntry& b) { return a.offset < b.offset; });
    // Counted in 64 bits because an entry in memory also carries a handle, which the file does not
    // store, while a handle's size is limited to 32 bits.
    const int64_t mapBytes = static_cast<int64_t>(entries.size() * sizeof(SRscMapEntry));
    if (mapBytes > INT32_MAX)
        return rsc::kNoMemory;
    mMap = NewHandle(static_cast<int32_t>(mapBytes));
    if (!mMap)
        return rsc::kNoMemory;
    mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
    if (!entries.empty())
        std::memcpy(mMapPtr, entries.data(), static_cast<size_t>(mapBytes));
    mHeader = header;
    return rsc::kOk;
}

CRscFile::~CRscFile() { Close(); }

// The order matters: compaction needs the open file and the map, releasing the handles needs the
// map, and ResetState then drops both. A compaction error ends up in `mLastError`, as Close
// returns nothing.
void CRscFile::Close()
{
    // A batch that was not committed is lost here. It has to go before compaction, because Commit
    // inside a batch would only change memory.
    if (mInBatch)
        AbandonBatch();
    if (mOpenState == 0) {
        // Only a container this open changed is compacted: one that was
        // merely read stays byte for byte as it was, gaps, overlaps and all.
        if (mWritable && mChanged)
            mLastError = Compact();
        ReleaseAllResources();
    }
    ResetState();
}

// Returns a code and not a bool: zero means open, so `if (CheckOpen())` reads as "not open". The
// handle argument is ignored.
int16_t CRscFile::CheckOpen(Handle) const { return mOpenState == 0 ? rsc::kOk : rsc::kNotOpen; }
int16_t CRscFile::CheckOpenForWrite(Handle) const { return mOpenState == 0 ? rsc::kOk : rsc::kNotOpen; }

// ---- the map ----

SRscMapEntry* CRscFile::Find(ResTag type, int16_t id)
{
    for (int32_t i = 0; i < mHeader.count && mMapPtr; ++i)
        if (mMapPtr[i].type == type && mMapPtr[i].id == id)
            return &mMapPtr[i];
    return nullptr;
}

SRscMapEntry* CRscFile::FindHandle(Handle handle)
{
    // Entries that are not loaded hold a null handle, so without this test a null argument would
    // match the first of them.
    if (!handle)
        return nullptr;
    for (int32_t i = 0; i < mHeader.count && mMapPtr; ++i)
        if (mMapPtr[i].handle == handle)
            return &mMapPtr[i];
    return nullptr;
}

int16_t CRscFile::ReadExactly(int64_t offset, void* buffer, int32_t size)
{
    if (size <= 0)
        return rsc::kOk;
    size_t got = 0;
    if (int cause = mFile->ReadAt(offset, buffer, static_cast<size_t>(size), &got))
        return static_cast<int16_t>(cause);
    // Every block was checked to lie inside the file: a short read means
    // the file was cut under us.
    return got == static_cast<size_t>(size) ? rsc::kOk : rsc::kBadFile;
}

// Copies from the open file into `target`, which is the file that Replace hands to Commit's
// callback.
int16_t CRscFile::CopyBlock(platform::BinaryFile& target, int64_t from, int64_t to, int64_t count)
{
    if (count == 0)
        return rsc::kOk;
    if (count < 0)
        return rsc::kNegativeSize;
    int64_t request = std::min(count, kCopyBufferLimit);
    uint8_t* buffer = nullptr;
    while (request > 0 && (buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(request)))) == nullptr)
        request /= 2;
    if (!buffer)
        return rsc::kNoMemory;
    int16_t result = rsc::kOk;
    // `done` advances by the full request even on the last, shorter chunk, which simply ends the
    // loop. With a 1 MiB buffer, 2.5 MiB goes over in chunks of 1, 1 and 0.5 MiB.
    for (int64_t done = 0; done < count && result == 0; done += request) {
        const int64_t chunk = std::min(request, count - done);
        result = ReadExactly(from + done, buffer, static_cast<int32_t>(chunk));
        if (result == 0)
            result = static_cast<int16_t>(target.WriteAt(to + done, buffer, static_cast<size_t>(chunk)));
    }
    std::free(buffer);
    return result;
}

// Inside a batch the map's offsets are only planned and the file does not match them yet. The
// bytes then come from the block's old place in the file or, for new data, from the copy the batch
// keeps in memory.
int16_t CRscFile::ReadEntry(int32_t index, void* buffer, int32_t size)
{
    if (!mInBatch)
        return ReadExactly(mMapPtr[index].offset, buffer, size);
    const SRscStaged& s = mBatchStaged[static_cast<size_t>(index)];
    if (size > s.entry.size)
        return rsc::kBadFile;
    if (s.source >= 0)
        return ReadExactly(s.source, buffer, size);
    if (size > 0)
        std::memcpy(buffer, s.bytes, static_cast<size_t>(size));
    return rsc::kOk;
}

// The result runs parallel to the map: index i means the same resource in both. WriteNew,
// RemoveResource and RemoveResourceRange rely on this when they drop entries by map index.
std::vector<SRscStaged> CRscFile::CurrentStaged() const
{
    if (!mInBatch)
        return Stage(mMapPtr, mHeader.count);
    // The handles change without a write (loads, releases, detaches).
    std::vector<SRscStaged> staged = mBatchStaged;
    for (size_t i = 0; i < staged.size(); ++i)
        staged[i].entry.handle = mMapPtr[i].handle;
    return staged;
}

// ---- batches ----

int16_t CRscFile::BeginBatch()
{
    if (CheckOpen())
        return Fail("BeginBatch", rsc::kNotOpen);
    if (!mWritable)
        return Fail("BeginBatch", rsc::kNotWritable);
    if (mInBatch || !mMap)
        return Fail("BeginBatch", rsc::kBadFile);
    // Handles are released before the map is saved, so the saved copy holds none and AbandonBatch
    // cannot bring back one that was disposed of meanwhile. Handles the caller got earlier are
    // invalid after this.
    ReleaseAllResources();
    mBatchSavedHeader = mHeader;
    mBatchSavedMap.assign(mMapPtr, mMapPtr + mHeader.count);
    mBatchSavedChanged = mChanged;
    mBatchStaged = Stage(mMapPtr, mHeader.count);
    mBatchBytes.clear();
    mInBatch = true;
    return rsc::kOk;
}

void CRscFile::AbandonBatch()
{
    if (!mInBatch)
        return;
    mInBatch = false;
    // Must run while map and header still describe the batch; once the old map is back, handles
    // loaded during the batch could no longer be found.
    ReleaseAllResources();
    const int32_t bytes = static_cast<int32_t>(mBatchSavedMap.size() * sizeof(SRscMapEntry));
    // The old map may be longer than the current one if the batch removed resources, so this can
    // fail for lack of memory. The pointer is fetched again because resizing may move the block.
    if (mMap && SetHandleSize(mMap, bytes) == 0) {
        mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
        if (bytes > 0)
            std::memcpy(mMapPtr, mBatchSavedMap.data(), static_cast<size_t>(bytes));
        mHeader = mBatchSavedHeader;
    } else {
        // Without room for the old map the container cannot go on: closed,
        // and the file was never touched.
        mOpenState = -1;
    }
    mChanged = mBatchSavedChanged;
    mBatchStaged.clear();
    mBatchBytes.clear();
    mBatchSavedMap.clear();
}

// Writes the collected changes as one compacted file. The staged blocks point into `mBatchBytes`,
// so that list may be cleared only after Commit has returned.
int16_t CRscFile::CommitBatch()
{
    if (!mInBatch)
        return Fail("CommitBatch", rsc::kBadFile);
    std::vector<SRscStaged> staged = CurrentStaged();
    SHeader header = mHeader;
    CompactStaged(staged, header);
    // Commit writes to the file only when the batch flag is off. On failure the flag is set again,
    // because AbandonBatch does nothing without it.
    mInBatch = false;
    const int16_t result = Commit(header, staged);
    if (result != 0) {
        mInBatch = true;
        AbandonBatch();
        return Fail("CommitBatch", result);
    }
    mBatchStaged.clear();
    mBatchBytes.clear();
    mBatchSavedMap.clear();
    return rsc::kOk;
}

// The one place where changes take effect, in the file or, during a batch, in memory. Callers
// supply the map offset and the staged blocks; count, map size and tag are worked out here. On
// failure map entries and header stay as they were.
int16_t CRscFile::Commit(const SHeader& headerIn, const std::vector<SRscStaged>& staged)
{
    if (!mWritable)
        return rsc::kNotWritable;
    SHeader header = headerIn;
    header.count = static_cast<int32_t>(staged.size());
    header.mapSize = header.count * static_cast<int32_t>(rscfile::kEntrySize);
    header.tag = rscfile::kOwnOrderTag;
    // Added up in 64 bits so the sum cannot wrap. Reporting it as a full disk makes WriteNew
    // compact and try once more.
    if (int64_t{header.mapOffset} + header.mapSize > INT32_MAX)
        return platform::kFileDiskFull;

    // Room for the new map first, so that nothing can fail once the file is
    // written.
    const int32_t oldBytes = GetHandleSize(mMap);
    const int32_t newBytes = static_cast<int32_t>(staged.size() * sizeof(SRscMapEntry));
    if (newBytes > oldBytes) {
        if (SetHandleSize(mMap, newBytes) != 0)
            return rsc::kNoMemory;
        mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
    }

    if (mInBatch) {
        // Kept in memory: new bytes are copied, since the caller's go.
        std::vector<SRscStaged> kept = staged;
        for (SRscStaged& s : kept) {
            // Skips blocks still in the file, blocks copied by an earlier change in this batch,
            // and empty ones.
            if (s.source >= 0 || s.owned || s.entry.size <= 0)
                continue;
            // Each copy gets its own allocation, so `s.bytes` stays valid when `mBatchBytes`
            // grows. Copies of blocks replaced later stay until the batch ends.
            auto copy = std::make_unique<std::vector<uint8_t>>(s.bytes, s.bytes + s.entry.size);
            s.bytes = copy->data();
            s.owned = true;
            mBatchBytes.push_back(std::move(copy));
        }
        for (size_t i = 0; i < kept.size(); ++i)
            mMapPtr[i] = kept[i].entry;
        if (newBytes < oldBytes) {
            SetHandleSize(mMap, newBytes);
            mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
        }
        mBatchStaged = std::move(kept);
        mHeader = header;
        mChanged = true;
        return rsc::kOk;
    }

    std::vector<uint8_t> map(static_cast<size_t>(header.mapSize));
    for (size_t i = 0; i < staged.size(); ++i) {
        const SRscMapEntry& e = staged[i].entry;
        rscfile::EncodeEntry({e.id, e.flags, e.type, e.offset, e.size}, map.data() + i * rscfile::kEntrySize);
    }
    uint8_t head[rscfile::kHeaderSize];
    rscfile::EncodeHeader(header, head);

    const int result = mFile->Replace([&](platform::BinaryFile& target) -> int {
        for (const SRscStaged& s : staged) {
            int r = 0;
            if (s.entry.size == 0)
                continue;
            if (s.source >= 0)
                r = CopyBlock(target, s.source, s.entry.offset, s.entry.size);
            else
                r = target.WriteAt(s.entry.offset, s.bytes, static_cast<size_t>(s.entry.size));
            if (r != 0)
                return r;
        }
        // The map follows the blocks and the header comes after both, so the header is not written
        // until what it points to is in place.
        if (int r = target.WriteAt(header.mapOffset, map.data(), map.size()))
            return r;
        if (int r = target.WriteAt(0, head, sizeof head))
            return r;
        // The map is the last thing in the file; setting the length cuts off whatever lay behind
        // it when the container shrank.
        return target.SetLength(int64_t{header.mapOffset} + header.mapSize);
    });
    if (result != 0) {
        // Takes back the growth made before the write. The entries were not touched yet, so the
        // map again fits the old header.
        if (newBytes > oldBytes) {
            SetHandleSize(mMap, oldBytes);
            mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
        }
        return static_cast<int16_t>(result);
    }
    for (size_t i = 0; i < staged.size(); ++i)
        mMapPtr[i] = staged[i].entry;
    if (newBytes < oldBytes) {
        SetHandleSize(mMap, newBytes);
        mMapPtr = reinterpret_cast<SRscMapEntry*>(DerefHandle(mMap));
    }
    mHeader = header;
    mChanged = true;
    return rsc::kOk;
}

// Common path for adding and replacing a block. `drop` lists map indexes to remove in the same
// write, in ascending order; `keepOffset` is a place to reuse, or -1 to search for one. `bytes`
// must stay valid for both attempts.
int16_t CRscFile::WriteNew(const uint8_t* bytes, int32_t size, ResTag type, int16_t id, Handle handle,
                           const std::vector<int32_t>& drop, int32_t keepOffset, const char* operation)
{
    if (size < 0)
        return Fail(operation, rsc::kNegativeSize);
    int16_t result = rsc::kOk;
    // A full disk gets one compaction and one more attempt.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<SRscStaged> staged = CurrentStaged();
        // Erasing from the back keeps the remaining indexes right: with 2 and 5 to drop, removing
        // 2 first would shift 5 to 4. This happens before the gap search, so the space of dropped
        // blocks can be used again.
        for (auto i = drop.rbegin(); i != drop.rend(); ++i)
            staged.erase(staged.begin() + *i);
        SHeader header = mHeader;
        int64_t offset = -1;
        // The old place holds only for the first attempt, since the second compacts and may move
        // other blocks over it.
        if (attempt == 0 && keepOffset >= 0) {
            offset = keepOffset;
        } else {
            int64_t freeBytes = 0;
            int64_t usedBytes = 0;
            offset = attempt == 0 ? FindGapIn(staged, header.mapOffset, size, &freeBytes, &usedBytes) : -1;
            if (offset < 0) {
                // With 60 bytes free and 940 used, 60 * 20 = 1200 is more than 1000 and the data
                // is compacted. With 50 free and 950 used both sides are 1000 and the block is
                // simply appended.
                if (attempt > 0 || freeBytes * kCompactShare > freeBytes + usedBytes)
                    CompactStaged(staged, header);
                // An appended block takes the place of the map, which moves up behind it.
                offset = header.mapOffset;
                if (offset + size > INT32_MAX)
                    return Fail(operation, platform::kFileDiskFull);
                header.mapOffset = static_cast<int32_t>(offset + size);
            }
        }
        SRscMapEntry entry{id, rscfile::kOwnOrderFlag, type, static_cast<int32_t>(offset), size, handle};
        // A source of -1 marks a block whose bytes come from memory and not from the file.
        InsertByOffset(staged, {entry, -1, bytes, false});
        result = Commit(header, staged);
        if (result != platform::kFileDiskFull)
            break;
    }
    return Fail(operation, result);
}

// ---- resources ----

Handle CRscFile::GetResource(ResTag type, int16_t id)
{
    if (CheckOpen())
        return Fail("GetResource", rsc::kNotOpen), nullptr;
    SRscMapEntry* entry = Find(type, id);
    if (!entry)
        return nullptr;
    if (entry->handle)
        return entry->handle;
    // Kept as an index because ReadEntry uses it for the map and, in a batch, for the staged list.
    const int32_t index = static_cast<int32_t>(entry - mMapPtr);
    const int32_t size = entry->size;
    Handle handle = NewHandle(size);
    if (!handle)
        return Fail("GetResource", rsc::kBadHandle), nullptr;
    if (int16_t result = ReadEntry(index, DerefHandle(handle), size)) {
        DisposeHandle(handle);
        return Fail("GetResource", result), nullptr;
    }
    // A new handle may have moved the map.
    mMapPtr[index].handle = handle;
    return handle;
}

// Copies the stored bytes without creating a handle. Edits made in a loaded handle do not show up
// here until ChangedResource has stored them. A null buffer is accepted for an empty resource.
int16_t CRscFile::ReadResourceData(void* buffer, int32_t bufferSize, ResTag type, int16_t id)
{
    if (CheckOpen())
        return Fail("ReadResourceData", rsc::kNotOpen);
    const SRscMapEntry* entry = Find(type, id);
    if (!entry)
        return Fail("ReadResourceData", rsc::kNotFound);
    if (bufferSize < entry->size || (!buffer && entry->size > 0))
        return Fail("ReadResourceData", rsc::kBufferTooSmall);
    return Fail("ReadResourceData", ReadEntry(static_cast<int32_t>(entry - mMapPtr), buffer, entry->size));
}

// Gives the size in the map, so a handle resized by the caller still reports its old size until
// ChangedResource is called.
int32_t CRscFile::GetResourceSize(Handle handle)
{
    if (CheckOpen())
        return 0;
    const SRscMapEntry* entry = FindHandle(handle);
    return entry ? entry->size : Fail("GetResourceSize", rsc::kNotFound);
}

bool CRscFile::HasResource(ResTag type, int16_t id) { return CheckOpen() == 0 && Find(type, id) != nullptr; }

// On success the container holds the handle and disposes of it on release or Close, unless
// DetachResource gives it back. On failure it stays with the caller.
int16_t CRscFile::AddResource(Handle handle, ResTag type, int16_t id)
{
    if (CheckOpen())
        return Fail("AddResource", rsc::kNotOpen);
    // The container's own map is no resource.
    if (!handle || handle == mMap || FindHandleSlot(handle) < 0)
        return Fail("AddResource", rsc::kBadHandle);
    if (FindHandle(handle) || Find(type, id))
        return Fail("AddResource", rsc::kAlreadyThere);
    return WriteNew(DerefHandle(handle), GetHandleSize(handle), type, id, handle, {}, -1, "AddResource");
}

// Stores the data without attaching a handle; a later GetResource loads it. The buffer need only
// live for this call, because a batch makes its own copy. Null data is accepted with a size of
// zero.
int16_t CRscFile::AddResourceData(const void* data, int32_t size, ResTag type, int16_t id)
{
    if (CheckOpen())
        return Fail("AddResourceData", rsc::kNotOpen);
    if (size < 0)
        return Fail("AddResourceData", rsc::kNegativeSize);
    if (!data && size > 0)
        return Fail("AddResourceData", rsc::kBadHandle);
    return WriteNew(static_cast<const uint8_t*>(data), size, type, id, nullptr, {}, -1, "AddResourceData");
}

int16_t CRscFile::ChangedResource(Handle handle)
{
    if (CheckOpen())
        return Fail("ChangedResource", rsc::kNotOpen);
    if (!mMap)
        return Fail("ChangedResource", rsc::kBadFile);
    SRscMapEntry* entry = FindHandle(handle);
    if (!entry)
        return Fail("ChangedResource", rsc::kNotFound);
    const int32_t index = static_cast<int32_t>(entry - mMapPtr);
    const int32_t size = GetHandleSize(handle);
    // A block that grew goes to a gap or the end; one that did not keeps
    // its place (the rest of the old block becomes a gap). Either way the
    // new bytes are written before the entry changes.
    const int32_t keep = size <= entry->size ? entry->offset : -1;
    return WriteNew(DerefHandle(handle), size, entry->type, entry->id, handle, {index}, keep, "ChangedResource");
}

// The handle passes to the caller, who must dispose of it. The resource stays in the container,
// and the next GetResource loads a fresh copy.
int16_t CRscFile::DetachResource(Handle handle)
{
    SRscMapEntry* entry = CheckOpen() == 0 ? FindHandle(handle) : nullptr;
    if (!entry)
        return Fail("DetachResource", CheckOpen() ? rsc::kNotOpen : rsc::kNotFound);
    entry->handle = nullptr;
    return rsc::kOk;
}

// Frees the memory without writing, so edits not yet passed to ChangedResource are lost.
int16_t CRscFile::ReleaseResource(Handle handle)
{
    SRscMapEntry* entry = CheckOpen() == 0 ? FindHandle(handle) : nullptr;
    if (!entry)
        return Fail("ReleaseResource", CheckOpen() ? rsc::kNotOpen : rsc::kBadHandle);
    DisposeHandle(entry->handle);
    entry->handle = nullptr;
    return rsc::kOk;
}

// Also takes handles that belong to no resource. The entry is cleared first so the map does not
// keep a dead handle, and the null result lets a caller overwrite its own variable in the same
// statement.
Handle CRscFile::DisposeResourceHandle(Handle handle)
{
    if (SRscMapEntry* entry = CheckOpen() == 0 ? FindHandle(handle) : nullptr)
        entry->handle = nullptr;
    DisposeHandle(handle);
    return nullptr;
}

// Takes the entry out and leaves its space as a gap, as the map offset does not change. The handle
// is not disposed of: it is out of the map now, so the caller has to do it.
int16_t CRscFile::RemoveResource(Handle handle)
{
    if (CheckOpen())
        return Fail("RemoveResource", rsc::kNotOpen);
    if (!handle)
        return Fail("RemoveResource", rsc::kBadHandle);
    SRscMapEntry* entry = FindHandle(handle);
    if (!entry)
        return Fail("RemoveResource", rsc::kNotInMap);
    std::vector<SRscStaged> staged = CurrentStaged();
    staged.erase(staged.begin() + (entry - mMapPtr));
    return Fail("RemoveResource", Commit(mHeader, staged));
}

// Removes both end ids and all between them in a single write. Unlike RemoveResource, it also
// disposes of the loaded handles.
int16_t CRscFile::RemoveResourceRange(ResTag type, int16_t firstId, int16_t lastId)
{
    if (CheckOpen())
        return Fail("RemoveResourceRange", rsc::kNotOpen);
    if (firstId < 0 || lastId < firstId)
        return Fail("RemoveResourceRange", rsc::kBadIdRange);
    const std::vector<SRscStaged> current = CurrentStaged();
    std::vector<SRscStaged> staged;
    std::vector<Handle> loaded;
    for (int32_t i = 0; i < mHeader.count; ++i) {
        const SRscMapEntry& e = mMapPtr[i];
        if (e.type == type && e.id >= firstId && e.id <= lastId) {
            if (e.handle)
                loaded.push_back(e.handle);
        } else {
            staged.push_back(current[static_cast<size_t>(i)]);
        }
    }
    // Nothing matched, so the file is not rewritten and the container does not count as changed.
    if (static_cast<int32_t>(staged.size()) == mHeader.count)
        return rsc::kOk;
    const int16_t result = Commit(mHeader, staged);
    // Handles go only after the write succeeded; on failure the entries are still in the map and
    // still refer to them.
    if (result == 0)
        for (Handle h : loaded)
            DisposeHandle(h);
    return Fail("RemoveResourceRange", result);
}

void CRscFile::ReleaseAllResources()
{
    for (int32_t i = 0; i < mHeader.count && mMapPtr; ++i) {
        if (mMapPtr[i].handle) {
            DisposeHandle(mMapPtr[i].handle);
            mMapPtr[i].handle = nullptr;
        }
    }
}

int16_t CRscFile::Compact()
{
    if (CheckOpen())
        return Fail("Compact", rsc::kNotOpen);
    if (!mMap)
        return Fail("Compact", rsc::kBadFile);
    std::vector<SRscStaged> staged = CurrentStaged();
    SHeader header = mHeader;
    // Without gaps there is nothing to write, so Close does not rewrite a container that is
    // already tight.
    if (!CompactStaged(staged, header))
        return rsc::kOk;
    return Fail("Compact", Commit(header, staged));
}

// ---- thumbnails ----

int16_t CRscFile::WriteSpriteResource(int16_t sprite, int16_t id)
{
    if (CheckOpen())
        return Fail("WriteSpriteResource", rsc::kNotOpen), 0;
    CSpriteTablePort* sprites = GetSpriteTablePort();
    int16_t width = 0;
    int16_t height = 0;
    if (!sprites || !sprites->GetSpriteSize(sprite, &width, &height) || width <= 0 || height <= 0 ||
        width > rscfile::kThumbnailMaxWidth || height > rscfile::kThumbnailMaxHeight)
        return Fail("WriteSpriteResource", rsc::kBadThumbnailSize), 0;
    const int32_t rowBytes = sprites->GetSpriteRowBytes(sprite);
    if (rowBytes < width)
        return Fail("WriteSpriteResource", rsc::kBadThumbnailSize), 0;
    const int32_t size = static_cast<int32_t>(rscfile::kThumbnailHeaderSize) + int32_t{width} * height;
    Handle handle = NewHandle(size);
    if (!handle)
        return Fail("WriteSpriteResource", rsc::kBadHandle), 0;
    const uint8_t* bits = sprites->GetSpriteBits(sprite);
    if (!bits) {
        DisposeHandle(handle);
        return Fail("WriteSpriteResource", rsc::kBadHandle), 0;
    }
    uint8_t* out = DerefHandle(handle);
    rscfile::EncodeThumbnailSize(width, height, out);
    // Rows are packed without padding, at one byte per pixel. A sprite 6 wide with rows of 8 bytes
    // is read at 0, 8, 16 and stored at 0, 6, 12 behind the size header.
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(out + rscfile::kThumbnailHeaderSize + static_cast<size_t>(row) * width,
                    bits + static_cast<size_t>(row) * rowBytes, static_cast<size_t>(width));
    sprites->ReleaseSpriteBits(sprite);

    // The old picture and the new one change places in one write.
    std::vector<int32_t> drop;
    std::vector<Handle> loaded;
    for (int32_t i = 0; i < mHeader.count; ++i) {
        if (mMapPtr[i].type == rscfile::kThumbnailType && mMapPtr[i].id == id) {
            drop.push_back(i);
            if (mMapPtr[i].handle)
                loaded.push_back(mMapPtr[i].handle);
        }
    }
    // Passes no handle for the entry, as the buffer only carries the bytes and is freed right
    // after. `drop` was filled in map order, so it is ascending as WriteNew needs.
    const int16_t result = WriteNew(out, size, rscfile::kThumbnailType, id, nullptr, drop, -1, "WriteSpriteResource");
    DisposeHandle(handle);
    if (result != 0)
        return 0;
    for (Handle h : loaded)
        DisposeHandle(h);
    return 1;
}

// Makes a new sprite from a stored thumbnail and returns its number, or 0 on failure.
int16_t CRscFile::LoadSpriteResource(int16_t id)
{
    if (CheckOpen())
        return Fail("LoadSpriteResource", rsc::kNotOpen), 0;
    SRscMapEntry* entry = Find(rscfile::kThumbnailType, id);
    if (!entry)
        return Fail("LoadSpriteResource", rsc::kNoThumbnail), 0;
    // Both facts are read before GetResource, which fills in the handle and would make every
    // thumbnail look as if it had been loaded already.
    const bool ownOrder = (entry->flags & rscfile::kOwnOrderFlag) != 0;
    const bool wasLoaded = entry->handle != nullptr;
    Handle handle = GetResource(rscfile::kThumbnailType, id);
    if (!handle)
        return 0;
    // Only a handle this call loaded is released again: one the caller
    // holds stays valid.
    auto release = [&] {
        if (!wasLoaded)
            ReleaseResource(handle);
    };
    const int32_t size = GetHandleSize(handle);
    const uint8_t* data = DerefHandle(handle);
    int16_t width = 0;
    int16_t height = 0;
    if (size < static_cast<int32_t>(rscfile::kThumbnailHeaderSize)) {
        release();
        return Fail("LoadSpriteResource", rsc::kBadFile), 0;
    }
    // Only the two size fields depend on the byte order; the pixels are single bytes and are
    // copied as they are.
    rscfile::DecodeThumbnailSize(data, ownOrder, &width, &height);
    if (width <= 0 || height <= 0 || width > rscfile::kThumbnailMaxWidth || height > rscfile::kThumbnailMaxHeight) {
        release();
        return Fail("LoadSpriteResource", rsc::kBadThumbnailSize), 0;
    }
    // Checked before the copy so that the rows cannot run past the handle. Extra bytes at the end
    // are accepted and ignored.
    if (size - static_cast<int32_t>(rscfile::kThumbnailHeaderSize) < int32_t{width} * height) {
        release();
        return Fail("LoadSpriteResource", rsc::kBadFile), 0;
    }
    CSpriteTablePort* sprites = GetSpriteTablePort();
    const int16_t sprite = sprites ? sprites->CreateSprite(width, height, false) : CSpriteTablePort::kNoNewSprite;
    if (sprite < 0) {
        release();
        return 0;
    }
    const int32_t rowBytes = sprites->GetSpriteRowBytes(sprite);
    uint8_t* bits = rowBytes >= width ? sprites->GetSpriteBits(sprite) : nullptr;
    if (!bits) {
        // The sprite was created just above and nobody else knows its number yet, so it has to be
        // deleted here.
        sprites->DeleteSprite(sprite);
        release();
        return 0;
    }
    for (int32_t row = 0; row < height; ++row)
        std::memcpy(bits + static_cast<size_t>(row) * rowBytes,
                    data + rscfile::kThumbnailHeaderSize + static_cast<size_t>(row) * width, static_cast<size_t>(width));
    sprites->ReleaseSpriteBits(sprite);
    // Comes after the copy because `data` points into the handle that may be disposed of here.
    release();
    return sprite;
}

// Needs no open container. Returns 0 when there is no sprite table or it does not know the sprite.
int16_t GetSpriteIdWidth(int16_t sprite)
{
    int16_t width = 0;
    int16_t height = 0;
    CSpriteTablePort* sprites = GetSpriteTablePort();
    if (!sprites || !sprites->GetSpriteSize(sprite, &width, &height))
        return 0;
    return width;
}
