// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/ResFileFormat.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "Engine/Core/LittleEndian.h"

namespace resfile {

using littleendian::Get16;
using littleendian::Get32;
using littleendian::Put16;
using littleendian::Put32;

// Converts resource files and their compressed payloads between structures and bytes. The encode
// and decode pairs fix the offset of each field, and CResFileWriter uses the encoders to lay out a
// whole file: items gathered by Add are written by Build as header, data and sorted directory.
// CompressPayload and ExpandPayload are inverses that share the offsets in the header file. Apart
// from the writer's list of items, no state is kept.
void EncodeHeader(const SHeader& header, uint8_t out[kHeaderSize])
{
    Put16(out, header.magic);
    Put32(out + 2, header.directoryOffset);
    Put16(out + 6, header.reserved);
}

SHeader DecodeHeader(const uint8_t bytes[kHeaderSize])
{
    SHeader header;
    header.magic = Get16(bytes);
    header.directoryOffset = Get32(bytes + 2);
    header.reserved = Get16(bytes + 6);
    return header;
}

void EncodeEntry(const SEntry& entry, uint8_t out[kEntrySize])
{
    ResTagToFileBytes(entry.tag, out);
    Put16(out + 4, entry.id);
    Put32(out + 6, entry.offset);
    Put32(out + 10, entry.size);
    Put16(out + 14, entry.reserved);
}

SEntry DecodeEntry(const uint8_t bytes[kEntrySize])
{
    SEntry entry;
    entry.tag = ResTagFromFileBytes(bytes);
    entry.id = Get16(bytes + 4);
    entry.offset = Get32(bytes + 6);
    entry.size = Get32(bytes + 10);
    entry.reserved = Get16(bytes + 14);
    return entry;
}

// Build sorts with this order and a bisecting reader depends on it, so both must use the same one.
// Ids compare as 32-bit numbers: 65535 comes after 1 and is not taken for -1.
bool EntryLess(ResTag tagA, int32_t idA, ResTag tagB, int32_t idB)
{
    if (tagA != tagB) {
        return tagA < tagB;
    }
    return idA < idB;
}

bool HasCompressedSignature(const uint8_t* bytes, size_t length)
{
    const size_t probe = std::min(length, kSignatureProbeLength);
    // The search ends at the first zero byte or after 100 bytes. The signature may start anywhere
    // in that text, but must lie wholly inside it.
    const size_t textLength =
        static_cast<size_t>(std::find(bytes, bytes + probe, uint8_t{0}) - bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes), textLength);
    return text.find(kCompressedSignature) != std::string_view::npos;
}

bool IsPlausibleExpansion(uint32_t packedSize, uint32_t expandedSize)
{
    // Computed in 64 bits, since the product passes 32 bits once packedSize exceeds about 4.1
    // million. Ten packed bytes allow up to 10384 expanded ones.
    return uint64_t{expandedSize} <= uint64_t{packedSize} * 1032 + 64;
}

// An empty result means zlib failed; a success holds at least the 34 bytes before the stream, even
// for empty data.
std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& data)
{
    // Starts as the worst-case size, which is the room offered to compress2; that call replaces it
    // with the size really used. The stored size and the final resize therefore have to come after
    // it.
    uLongf packedSize = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(kCompressedDataAt + packedSize);
    const int rc = compress2(out.data() + kCompressedDataAt, &packedSize, data.data(),
                             static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK) {
        return {};
    }
    std::memcpy(out.data(), kCompressedSignature, kSignatureLength);
    out[kSignatureLength] = 0;
    Put32(out.data() + kUncompressedSizeAt, static_cast<uint32_t>(data.size()));
    Put32(out.data() + kCompressedSizeAt, static_cast<uint32_t>(packedSize));
    out.resize(kCompressedDataAt + packedSize);
    return out;
}

std::optional<std::vector<uint8_t>> ExpandPayload(const uint8_t* payload, size_t length)
{
    if (length < kCompressedDataAt || !HasCompressedSignature(payload, length)) {
        return std::nullopt;
    }
    const uint32_t expandedSize = Get32(payload + kUncompressedSizeAt);
    const uint32_t packedSize = Get32(payload + kCompressedSizeAt);
    // The length test above keeps this subtraction from wrapping below zero. Bytes after the
    // stated packed size are tolerated.
    if (packedSize > length - kCompressedDataAt || !IsPlausibleExpansion(packedSize, expandedSize)) {
        return std::nullopt;
    }
    std::vector<uint8_t> out(expandedSize);
    uLongf outLength = expandedSize;
    // uncompress wants a non-null destination even for an empty result.
    uint8_t none = 0;
    const int rc = uncompress(expandedSize ? out.data() : &none, &outLength,
                              payload + kCompressedDataAt, packedSize);
    // A stream that ends early can still return Z_OK with a smaller outLength, so the length is
    // compared as well. One that is too long fails for lack of room.
    if (rc != Z_OK || outLength != expandedSize) {
        return std::nullopt;
    }
    return out;
}

// "ab" and "c" give the seven bytes 02 00 61 62 00 63 00.
std::vector<uint8_t> EncodeStringList(const std::vector<std::string>& strings)
{
    std::vector<uint8_t> out(2);
    Put16(out.data(), static_cast<uint16_t>(strings.size()));
    for (const std::string& s : strings) {
        out.insert(out.end(), s.begin(), s.end());
        out.push_back(0);
    }
    return out;
}

// Each call searches all items added so far, so the time to build a file grows with the square of
// their number.
bool CResFileWriter::Add(ResTag tag, uint16_t id, std::vector<uint8_t> data, uint16_t reserved)
{
    if (Contains(tag, id)) {
        return false;
    }
    mItems.push_back(SItem{tag, id, reserved, std::move(data)});
    return true;
}

bool CResFileWriter::Contains(ResTag tag, uint16_t id) const
{
    return std::any_of(mItems.begin(), mItems.end(),
                       [&](const SItem& item) { return item.tag == tag && item.id == id; });
}

std::vector<uint8_t> CResFileWriter::Build() const
{
    uint64_t dataSize = 0;
    for (const SItem& item : mItems) {
        dataSize += item.data.size();
    }
    // One resource of 5 bytes takes 8 + 5 + 16 = 29 bytes, with its directory at offset 13.
    const uint64_t total = kHeaderSize + dataSize + kEntrySize * uint64_t{mItems.size()};
    // Keeps the whole file below 2 GB, so the casts to 32 bits below lose nothing. Even a file
    // without resources has 8 bytes, so an empty result always means it was too large.
    if (total > std::numeric_limits<int32_t>::max()) {
        return {};
    }
    // Leaves room for the header, which is written last because the directory offset is known only
    // after all the data.
    std::vector<uint8_t> out(kHeaderSize);
    std::vector<SEntry> directory;
    for (const SItem& item : mItems) {
        directory.push_back(SEntry{item.tag, item.id, static_cast<uint32_t>(out.size()),
                                   static_cast<uint32_t>(item.data.size()), item.reserved});
        out.insert(out.end(), item.data.begin(), item.data.end());
    }
    // Only the entries are reordered. Each already holds its data's offset, so the data stays in
    // the order added; Add's refusal of duplicates leaves no ties.
    std::sort(directory.begin(), directory.end(), [](const SEntry& a, const SEntry& b) {
        return EntryLess(a.tag, a.id, b.tag, b.id);
    });
    SHeader header;
    header.directoryOffset = static_cast<uint32_t>(out.size());
    EncodeHeader(header, out.data());
    for (const SEntry& entry : directory) {
        uint8_t bytes[kEntrySize];
        EncodeEntry(entry, bytes);
        out.insert(out.end(), bytes, bytes + kEntrySize);
    }
    return out;
}

} // namespace resfile
