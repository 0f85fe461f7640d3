// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CResMgr.h"

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Platform/Trace.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

// Reads the resources of one module file through a handle that stays open. Open checks the header,
// measures the file and lets ReadDirectory verify the entries before they become mDirectory.
// FindEntry then hands out pointers into that array, and the read methods take such a pointer.
// ReadAt and ReadCompressed go through ReadNext, which holds each read inside its resource, while
// ReadFileAt does the disk access for resource data. Once Open returns, mFile and mDirectory
// either both exist or are both null, and entry pointers end with Close or the next Open.
CResMgr::CResMgr() = default;

CResMgr::~CResMgr()
{
    if (mFile) {
        std::fclose(mFile);
    }
}

// The common way out of Open once the file is open: it puts back the closed state, so IsOpen
// answers false and FindEntry finds nothing.
void CResMgr::Fail()
{
    if (mFile) {
        resio::FcloseRetry(mFile);
    }
    mFile = nullptr;
    mDirectory.reset();
    mEntryCount = 0;
}

int CResMgr::Open(const char* fileName)
{
    // A second Open replaces the first file, so entry pointers taken from the earlier directory
    // are no longer valid, even if the new file is refused.
    if (mFile) {
        Close();
    }
    mFile = resio::FopenRetry(fileName, "rb");
    if (!mFile) {
        return 0;
    }
    if (resio::FreadRetry(mHeader, sizeof mHeader, 1, mFile) != 1) {
        platform::Trace("Resource file %s is shorter than its header\n", fileName);
        Fail();
        return 0;
    }
    const resfile::SHeader header = resfile::DecodeHeader(mHeader);
    if (header.magic != resfile::kMagic) {
        platform::Trace("Resource file %s has no resource file magic\n", fileName);
        Fail();
        return 0;
    }
    int64_t fileSize = 0;
    // The size is taken by seeking to the end, which leaves the file position there; ReadDirectory
    // has to seek back before it reads.
    if (resio::FseekRetry(mFile, 0, SEEK_END) != 0 || resio::FgetposRetry(mFile, &fileSize) != 0) {
        Fail();
        return 0;
    }
    const int64_t directoryOffset = header.directoryOffset;
    // An offset equal to the file size is accepted and gives an empty directory; one inside the
    // header is refused.
    if (directoryOffset < static_cast<int64_t>(resfile::kHeaderSize) || directoryOffset > fileSize) {
        platform::Trace("Resource file %s: directory offset %lld outside the file\n", fileName,
                        static_cast<long long>(directoryOffset));
        Fail();
        return 0;
    }
    std::vector<SResDirEntry> entries;
    if (!ReadDirectory(fileName, directoryOffset, fileSize, entries)) {
        Fail();
        return 0;
    }
    // An empty directory still gets an array of one element, but mEntryCount stays 0, so that
    // element is never searched.
    std::unique_ptr<SResDirEntry[]> directory(new (std::nothrow) SResDirEntry[entries.empty() ? 1 : entries.size()]);
    if (!directory) {
        platform::Trace("Resource file %s: no memory for %zu entries\n", fileName, entries.size());
        Fail();
        return 0;
    }
    std::copy(entries.begin(), entries.end(), directory.get());
    // The members change only now, after every check and allocation has passed; until here the
    // entries lived in a local vector.
    mDirectory = std::move(directory);
    mEntryCount = static_cast<uint32_t>(entries.size());
    return 1;
}

bool CResMgr::ReadDirectory(const char* fileName, int64_t directoryOffset, int64_t fileSize,
                            std::vector<SResDirEntry>& entries)
{
    // The directory is read a block at a time and only its entries are kept,
    // so what lies after it costs no memory. It ends at the end of the file
    // (a remainder of fewer than 16 bytes is ignored) or at the first entry
    // of zero bytes: from there on the file may hold only zero bytes, the
    // padding some copying tools add, which is passed over and changes
    // nothing that is found.
    constexpr size_t kBlockEntries = 4096;
    // Whole entries only: with the directory at 1000 and a file of 1050 bytes, 50 / 16 gives 3
    // entries and the last 2 bytes are left out. Open has made sure that the difference is not
    // negative.
    const uint64_t count = static_cast<uint64_t>(fileSize - directoryOffset) / resfile::kEntrySize;
    // mEntryCount is 32 bits wide, so a larger count could not be stored.
    if (count > std::numeric_limits<uint32_t>::max()) {
        platform::Trace("Resource file %s: directory too large\n", fileName);
        return false;
    }
    if (count > 0 && resio::FseekRetry(mFile, directoryOffset, SEEK_SET) != 0) {
        return false;
    }
    std::vector<uint8_t> block;
    try {
        block.resize(kBlockEntries * resfile::kEntrySize);
        // Reserves one block of entries at most, because count comes from the file size and may be
        // mostly padding. The vector grows if more real entries turn up.
        entries.reserve(static_cast<size_t>(std::min<uint64_t>(count, kBlockEntries)));
    } catch (const std::bad_alloc&) {
        platform::Trace("Resource file %s: no memory for its directory\n", fileName);
        return false;
    }
    bool padding = false;
    for (uint64_t done = 0; done < count;) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(count - done, kBlockEntries));
        // The last block may be partial, so want is the exact number of entries still due;
        // anything less is a read error, not the end of the directory.
        if (resio::FreadRetry(block.data(), resfile::kEntrySize, want, mFile) != want) {
            platform::Trace("Resource file %s: its directory cannot be read\n", fileName);
            return false;
        }
        for (size_t i = 0; i < want; ++i, ++done) {
            const uint8_t* raw = block.data() + i * resfile::kEntrySize;
            const bool zero = std::all_of(raw, raw + resfile::kEntrySize, [](uint8_t b) { return b == 0; });
            // Once padding is set it stays set across blocks, so a single non-zero entry after the
            // first zero one refuses the file.
            if (padding || zero) {
                if (!zero) {
                    platform::Trace("Resource file %s: bytes after the end of its directory\n", fileName);
                    return false;
                }
                // Traced once, at the first zero entry. done does not count that entry yet, so
                // with 100 bytes from the directory's start and two real entries the message says
                // 100 - 32 = 68 bytes.
                if (!padding) {
                    platform::Trace("Resource file %s: %llu bytes of padding after its directory\n", fileName,
                                    static_cast<unsigned long long>(fileSize - directoryOffset -
                                                                    static_cast<int64_t>(done * resfile::kEntrySize)));
                }
                padding = true;
                continue;
            }
            // The range check below adds offset and size in 64 bits, since a 32-bit sum could wrap
            // to a small number and let a damaged entry pass.
            const resfile::SEntry e = resfile::DecodeEntry(raw);
            // Every resource must lie in the data area; an entry reaching into
            // the directory or past the end means the file is damaged.
            if (uint64_t{e.offset} + e.size > static_cast<uint64_t>(directoryOffset)) {
                platform::Trace("Resource file %s: entry %s %u runs past the directory\n", fileName,
                                ResTagText(e.tag).c_str(), e.id);
                return false;
            }
            // Look-ups bisect the directory: out of order, entries would be
            // missed without a word.
            if (!entries.empty() && !resfile::EntryLess(entries.back().tag, entries.back().id, e.tag, e.id)) {
                platform::Trace("Resource file %s: entry %s %u is out of order\n", fileName,
                                ResTagText(e.tag).c_str(), e.id);
                return false;
            }
            SResDirEntry entry;
            entry.tag = e.tag;
            entry.id = e.id;
            entry.offset = static_cast<int32_t>(e.offset);
            entry.size = e.size;
            entry.reserved = e.reserved;
            entry.cursor = 0;
            // Ties the entry to this manager, so whoever holds only the entry can tell which file
            // it belongs to.
            entry.owner = this;
            try {
                entries.push_back(entry);
            } catch (const std::bad_alloc&) {
                platform::Trace("Resource file %s: no memory for its directory\n", fileName);
                return false;
            }
        }
    }
    return true;
}

int CResMgr::Close()
{
    if (mDirectory && mFile) {
        mDirectory.reset();
        mEntryCount = 0;
        resio::FcloseRetry(mFile);
        mFile = nullptr;
    }
    return 1;
}

// Bisects by tag, then by id within equal tags. With 5 entries the first probe is index 2; a
// smaller key goes on with 0 to 1, a larger one with 3 to 4. The pointer returned is into
// mDirectory, which keeps ownership.
SResDirEntry* CResMgr::FindEntry(ResTag tag, int32_t id)
{
    if (!mDirectory || mEntryCount == 0) {
        return nullptr;
    }
    int64_t low = 0;
    // Signed 64-bit bounds let high fall to -1 when the key sorts before the first entry, which
    // ends the loop.
    int64_t high = static_cast<int64_t>(mEntryCount) - 1;
    while (low <= high) {
        const int64_t mid = (low + high) / 2;
        SResDirEntry& entry = mDirectory[mid];
        // Widened before subtracting, so the sign of the difference is right even for values far
        // apart.
        int64_t d = static_cast<int64_t>(tag) - static_cast<int64_t>(entry.tag);
        if (d == 0) {
            d = static_cast<int64_t>(id) - entry.id;
        }
        if (d == 0) {
            return &entry;
        }
        if (d < 0) {
            high = mid - 1;
        } else {
            low = mid + 1;
        }
    }
    return nullptr;
}

int CResMgr::ReadFileAt(void* buffer, uint32_t length, int64_t fileOffset)
{
    // A null buffer is accepted for a length of 0, so reading nothing from an open file is not
    // refused here.
    if (!mFile || (length > 0 && !buffer)) {
        return 0;
    }
    return resio::ReadExactlyAt(mFile, fileOffset, buffer, length) ? 1 : 0;
}

// The end of the resource may be reached but not passed: at cursor 90 of 100 bytes, a read of 10
// succeeds and leaves the cursor at 100, while a read of 11 is refused whole rather than
// shortened.
int CResMgr::ReadNext(void* buffer, SResDirEntry* entry, uint32_t length)
{
    if (!entry) {
        return 0;
    }
    // Reads stay inside their resource: the bytes that follow it in the file
    // belong to another one.
    if (entry->cursor < 0 || uint64_t(entry->cursor) + length > entry->size) {
        platform::Trace("Resource read of %u bytes at %d leaves a resource of %u bytes\n", length,
                        entry->cursor, entry->size);
        return 0;
    }
    // The small-resource cache served only Win32s hosts (resio::IsWin32sHost
    // answers no here), so every read goes straight to the file.
    if (!ReadFileAt(buffer, length, int64_t{entry->offset} + entry->cursor)) {
        return 0;
    }
    // Moved only after the read has succeeded, so a failed read can be repeated from the same
    // place.
    entry->cursor += static_cast<int32_t>(length);
    return 1;
}

int CResMgr::ReadAt(void* buffer, SResDirEntry* entry, uint32_t length, int32_t position)
{
    if (!entry) {
        return 0;
    }
    // The position is checked in ReadNext, not here; when the read is refused, the cursor
    // nevertheless stays at position.
    entry->cursor = position;
    return ReadNext(buffer, entry, length);
}

// Copies the bytes as stored, without expanding a compressed resource. The buffer must hold
// entry->size bytes.
int CResMgr::ReadEntry(void* buffer, SResDirEntry* entry)
{
    if (!entry) {
        return 0;
    }
    return ReadFileAt(buffer, entry->size, entry->offset);
}

// Works through ReadAt and therefore moves the entry's cursor; after success it stands just behind
// the packed data.
uint8_t* CResMgr::ReadCompressed(SResDirEntry* entry, uint32_t* outLength)
{
    if (!entry) {
        return nullptr;
    }
    uint8_t probe[resfile::kSignatureProbeLength];
    // Cut to the resource's size, because ReadNext would refuse a full probe of a shorter
    // resource.
    const uint32_t probeLength =
        std::min<uint32_t>(entry->size, static_cast<uint32_t>(sizeof probe));
    if (!ReadAt(probe, entry, probeLength, 0) || !resfile::HasCompressedSignature(probe, probeLength)) {
        return nullptr;
    }
    uint8_t sizes[4];
    if (!ReadAt(sizes, entry, 4, resfile::kCompressedSizeAt)) {
        return nullptr;
    }
    const uint32_t packedSize = littleendian::Get32(sizes);
    if (!ReadAt(sizes, entry, 4, resfile::kUncompressedSizeAt)) {
        return nullptr;
    }
    const uint32_t expandedSize = littleendian::Get32(sizes);
    // Both sizes come from the file, so they are checked before they decide how much memory is
    // allocated.
    if (packedSize > entry->size - resfile::kCompressedDataAt ||
        !resfile::IsPlausibleExpansion(packedSize, expandedSize)) {
        platform::Trace("Compressed resource %s %d has impossible sizes\n",
                        ResTagText(entry->tag).c_str(), entry->id);
        return nullptr;
    }
    // malloc(0) may return null, which would look like a failed allocation; hence at least one
    // byte.
    uint8_t* packed = static_cast<uint8_t*>(std::malloc(packedSize ? packedSize : 1));
    uint8_t* expanded = static_cast<uint8_t*>(std::malloc(expandedSize ? expandedSize : 1));
    // One of the two may have succeeded; free accepts null, so both can be passed.
    if (!packed || !expanded) {
        std::free(packed);
        std::free(expanded);
        return nullptr;
    }
    if (!ReadAt(packed, entry, packedSize, resfile::kCompressedDataAt)) {
        std::free(packed);
        std::free(expanded);
        return nullptr;
    }
    // In and out: uncompress takes the room in the buffer from length and leaves the number of
    // bytes written there.
    uLongf length = expandedSize;
    const int rc = uncompress(expanded, &length, packed, packedSize);
    std::free(packed);
    // Data that expands to fewer bytes still gives Z_OK, so the length is compared as well; data
    // that needs more room than stated fails in uncompress.
    if (rc != Z_OK || length != expandedSize) {
        platform::Trace("Compressed resource %s %d does not expand to its %u bytes\n",
                        ResTagText(entry->tag).c_str(), entry->id, expandedSize);
        std::free(expanded);
        return nullptr;
    }
    if (outLength) {
        *outLength = static_cast<uint32_t>(length);
    }
    return expanded;
}
