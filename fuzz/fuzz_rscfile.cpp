// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as a resource container, read-only and read-write,
// and runs reads, thumbnail loads, adds, changes and removes on it. Whatever
// the bytes, reads alone change nothing, and a container that opened must
// open again after the changes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CSpriteTablePort.h"
#include "Platform/BinaryFile.h"

#include "FuzzFolders.h"

namespace fs = std::filesystem;

namespace {

// A sprite table that keeps its sprites' pixels, rows padded to 4 bytes.
class Sprites : public CSpriteTablePort {
public:
    int16_t CreateSprite(int16_t w, int16_t h, bool) override
    {
        if (w <= 0 || h <= 0)
            std::abort(); // the container checked the sizes first
        mRowBytes = (w + 3) & ~3;
        mWidth = w;
        mHeight = h;
        mBits.assign(static_cast<size_t>(mRowBytes) * h, 0);
        return 7;
    }
    void DeleteSprite(int16_t) override { mBits.clear(); }
    bool GetSpriteSize(int16_t id, int16_t* w, int16_t* h) override
    {
        *w = id == 7 ? mWidth : 0;
        *h = id == 7 ? mHeight : 0;
        return id == 7;
    }
    int32_t GetSpriteRowBytes(int16_t id) override { return id == 7 ? mRowBytes : -1; }
    uint8_t* GetSpriteBits(int16_t id) override { return id == 7 ? mBits.data() : nullptr; }
    void ReleaseSpriteBits(int16_t) override {}

private:
    int16_t mWidth = 0;
    int16_t mHeight = 0;
    int32_t mRowBytes = 0;
    std::vector<uint8_t> mBits;
};

// The containers are rewritten whole at every change and flushed: a folder
// in memory keeps that fast where there is one.
const fs::path& Folder()
{
    static const fs::path folder = [] {
        std::error_code ec;
        fs::path shm = "/dev/shm";
        if (fs::is_directory(shm, ec)) {
            static std::string pattern = (shm / "zaravi-fuzz-rsc-XXXXXX").string();
            if (::mkdtemp(pattern.data())) {
                // Memory is not the disk: the folder goes with the process.
                std::atexit([] {
                    std::error_code ignored;
                    fs::remove_all(pattern, ignored);
                });
                return fs::path(pattern);
            }
        }
        return fuzzsupport::UserFolders();
    }();
    return folder;
}

void Exercise(CRscFile& rsc)
{
    std::vector<SRscMapEntry> entries(rsc.GetEntries(), rsc.GetEntries() + rsc.GetEntryCount());
    std::map<std::pair<ResTag, int16_t>, int> seen;
    for (const SRscMapEntry& e : entries) {
        // (type, id) may be there twice: look-ups find the first.
        if (seen[{e.type, e.id}]++)
            continue;
        std::vector<uint8_t> buffer(static_cast<size_t>(e.size) + 1);
        if (rsc.ReadResourceData(buffer.data(), e.size, e.type, e.id) == 0 && e.size > 0 &&
            rsc.ReadResourceData(buffer.data(), e.size - 1, e.type, e.id) != rsc::kBufferTooSmall)
            std::abort();
        if (Handle h = rsc.GetResource(e.type, e.id)) {
            if (rsc.GetResourceSize(h) != e.size || GetHandleSize(h) != e.size)
                std::abort();
            rsc.ReleaseResource(h);
        }
        if (e.type == rscfile::kThumbnailType)
            rsc.LoadSpriteResource(e.id);
    }
}

void Change(CRscFile& rsc, const uint8_t* data, size_t size)
{
    const ResTag kData = MakeResTag("data");
    const int16_t count = static_cast<int16_t>(rsc.GetEntryCount());
    rsc.AddResourceData(data, static_cast<int32_t>(size < 64 ? size : 64), kData, count);
    if (rsc.GetEntryCount() > 0) {
        const SRscMapEntry first = rsc.GetEntries()[0];
        if (Handle h = rsc.GetResource(first.type, first.id)) {
            SetHandleSize(h, first.size + 17);
            rsc.ChangedResource(h);
            SetHandleSize(h, first.size / 2);
            rsc.ChangedResource(h);
            if (rsc.RemoveResource(h) == 0)
                DisposeHandle(h);
        }
    }
    if (rsc.GetEntryCount() > 0) {
        const SRscMapEntry last = rsc.GetEntries()[rsc.GetEntryCount() - 1];
        rsc.RemoveResourceRange(last.type, last.id < 0 ? 0 : last.id, last.id < 0 ? 0 : last.id);
    }
    rsc.WriteSpriteResource(7, 1);
    rsc.Compact();
}

// What a container holds, as look-ups find it.
std::map<std::pair<ResTag, int16_t>, std::vector<uint8_t>> Contents(CRscFile& rsc)
{
    std::map<std::pair<ResTag, int16_t>, std::vector<uint8_t>> contents;
    for (int32_t i = 0; i < rsc.GetEntryCount(); ++i) {
        const SRscMapEntry e = rsc.GetEntries()[i];
        if (contents.count({e.type, e.id}))
            continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(e.size));
        if (rsc.ReadResourceData(bytes.data(), e.size, e.type, e.id) == 0)
            contents[{e.type, e.id}] = bytes;
    }
    return contents;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sprites sprites;
    SetSpriteTablePort(&sprites);
    const fs::path path = Folder() / "fuzz.rsc";
    fuzzsupport::WriteBytes(path, data, size);

    {
        platform::BinaryFile file;
        if (file.Open(path, platform::BinaryFile::Access::Read, false, false) != 0)
            return 0;
        CRscFile reader;
        if (reader.OpenOnFile(2000, &file) != 0)
            return 0;
        Exercise(reader);
    }

    // A read-write open that only reads leaves the file as it was, byte
    // for byte (an empty file alone is given a header).
    {
        platform::BinaryFile file;
        if (file.Open(path, platform::BinaryFile::Access::ReadWrite, false, true) != 0)
            std::abort();
        CRscFile reader;
        if (reader.OpenOnFile(2000, &file) != 0)
            std::abort(); // it opened for reading
        Exercise(reader);
        reader.Close();
        file.Close();
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (size > 0 && (after.size() != size || std::memcmp(after.data(), data, size) != 0))
            std::abort();
    }

    platform::BinaryFile file;
    if (file.Open(path, platform::BinaryFile::Access::ReadWrite, false, true) != 0)
        std::abort();
    CRscFile rsc;
    if (rsc.OpenOnFile(2000, &file) != 0)
        std::abort(); // it opened for reading
    Exercise(rsc);
    sprites.CreateSprite(3, 2, false);
    Change(rsc, data, size);
    rsc.Close();
    file.Close();

    platform::BinaryFile reread;
    CRscFile again;
    if (reread.Open(path, platform::BinaryFile::Access::Read, false, false) != 0 || again.OpenOnFile(2000, &reread) != 0)
        std::abort(); // the changes left a container that does not open
    Exercise(again);
    const auto expected = Contents(again);
    again.Close();
    reread.Close();

    // The same changes in one batch: nothing written until the commit,
    // then the same container.
    const fs::path batchPath = Folder() / "batch.rsc";
    fuzzsupport::WriteBytes(batchPath, data, size);
    {
        platform::BinaryFile bfile;
        CRscFile batch;
        if (bfile.Open(batchPath, platform::BinaryFile::Access::ReadWrite, false, true) != 0 ||
            batch.OpenOnFile(2000, &bfile) != 0 || batch.BeginBatch() != 0)
            std::abort();
        sprites.CreateSprite(3, 2, false);
        Change(batch, data, size);
        std::ifstream in(batchPath, std::ios::binary);
        const std::vector<uint8_t> during((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (size > 0 && (during.size() != size || std::memcmp(during.data(), data, size) != 0))
            std::abort(); // the batch wrote before its commit
        if (batch.CommitBatch() != 0)
            std::abort();
        batch.Close();
    }
    platform::BinaryFile bread;
    CRscFile batched;
    if (bread.Open(batchPath, platform::BinaryFile::Access::Read, false, false) != 0 ||
        batched.OpenOnFile(2000, &bread) != 0 || Contents(batched) != expected)
        std::abort();
    return 0;
}
