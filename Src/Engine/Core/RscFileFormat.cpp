// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/RscFileFormat.h"

#include "Engine/Core/LittleEndian.h"

#include <cstring>

namespace rscfile {
namespace {

// Converts container headers, map entries and thumbnail sizes between structs and file bytes,
// checks headers and entries, and builds whole containers. A reader decodes the header first: its
// tag settles the byte order DecodeEntry must be given, and its map offset bounds the check of
// each entry. Numbers in the other order are assembled high byte first, while everything written
// is in this program's order. CRscFileWriter collects blocks in Add and lays them out in Build.
uint32_t Get32(const uint8_t* in, bool otherOrder)
{
    if (!otherOrder)
        return littleendian::Get32(in);
    return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | uint32_t{in[3]};
}

uint16_t Get16(const uint8_t* in, bool otherOrder)
{
    return otherOrder ? static_cast<uint16_t>((in[0] << 8) | in[1]) : littleendian::Get16(in);
}

} // namespace

void EncodeHeader(const SHeader& header, uint8_t out[kHeaderSize])
{
    littleendian::Put32(out, static_cast<uint32_t>(header.mapOffset));
    littleendian::Put32(out + 4, static_cast<uint32_t>(header.mapSize));
    littleendian::Put32(out + 8, static_cast<uint32_t>(header.count));
    littleendian::Put32(out + 12, kOwnOrderTag);
}

bool DecodeHeader(const uint8_t in[kHeaderSize], SHeader* header, bool* otherOrder)
{
    const uint32_t tag = littleendian::Get32(in + 12);
    if (tag != kOwnOrderTag && tag != kOtherOrderTag)
        return false;
    const bool other = tag == kOtherOrderTag;
    header->mapOffset = static_cast<int32_t>(Get32(in, other));
    header->mapSize = static_cast<int32_t>(Get32(in + 4, other));
    header->count = static_cast<int32_t>(Get32(in + 8, other));
    // The numbers are converted by now, so the tag is set to match them.
    header->tag = kOwnOrderTag;
    *otherOrder = other;
    return true;
}

void EncodeEntry(const SEntry& entry, uint8_t out[kEntrySize])
{
    littleendian::Put16(out, static_cast<uint16_t>(entry.id));
    littleendian::Put16(out + 2, entry.flags);
    littleendian::Put32(out + 4, entry.type);
    littleendian::Put32(out + 8, static_cast<uint32_t>(entry.offset));
    littleendian::Put32(out + 12, static_cast<uint32_t>(entry.size));
    littleendian::Put32(out + 16, 0);
}

SEntry DecodeEntry(const uint8_t in[kEntrySize], bool otherOrder)
{
    SEntry entry;
    entry.id = static_cast<int16_t>(Get16(in, otherOrder));
    entry.flags = Get16(in + 2, otherOrder);
    entry.type = Get32(in + 4, otherOrder);
    entry.offset = static_cast<int32_t>(Get32(in + 8, otherOrder));
    entry.size = static_cast<int32_t>(Get32(in + 12, otherOrder));
    return entry;
}

// The arithmetic is done in 64 bits because large fields of a damaged file could overflow 32.
// Three entries behind 100 data bytes give map offset 116, map size 60 and file length 176.
bool IsHeaderSound(const SHeader& header, int64_t fileLength)
{
    return header.mapOffset >= kDataStart && header.mapSize >= 0 && header.count >= 0 &&
           int64_t{header.mapSize} == int64_t{header.count} * int64_t{kEntrySize} &&
           int64_t{header.mapOffset} + header.mapSize == fileLength;
}

// Relies on a header that passed IsHeaderSound. An empty block may start right at the map offset.
bool IsEntrySound(const SEntry& entry, const SHeader& header)
{
    return entry.offset >= kDataStart && entry.size >= 0 &&
           int64_t{entry.offset} + entry.size <= int64_t{header.mapOffset};
}

// ownOrder has the opposite sense of the flag Get16 takes, hence the negation.
void DecodeThumbnailSize(const uint8_t in[kThumbnailHeaderSize], bool ownOrder, int16_t* width, int16_t* height)
{
    *width = static_cast<int16_t>(Get16(in, !ownOrder));
    *height = static_cast<int16_t>(Get16(in + 2, !ownOrder));
}

void EncodeThumbnailSize(int16_t width, int16_t height, uint8_t out[kThumbnailHeaderSize])
{
    littleendian::Put16(out, static_cast<uint16_t>(width));
    littleendian::Put16(out + 2, static_cast<uint16_t>(height));
}

bool CRscFileWriter::Add(ResTag type, int16_t id, std::vector<uint8_t> data)
{
    for (const SItem& item : mItems)
        if (item.type == type && item.id == id)
            return false;
    mItems.push_back({type, id, std::move(data)});
    return true;
}

std::vector<uint8_t> CRscFileWriter::Build() const
{
    // Blocks of 10 and 6 bytes give a total of 32 and a map of 40, so a file of 72 bytes with the
    // blocks at 16 and 26.
    int64_t total = kDataStart;
    for (const SItem& item : mItems)
        total += static_cast<int64_t>(item.data.size());
    const int64_t mapSize = static_cast<int64_t>(mItems.size()) * static_cast<int64_t>(kEntrySize);
    // Even a writer without items yields the 16 header bytes, so an empty result can only mean too
    // large.
    if (total + mapSize > INT32_MAX)
        return {};

    std::vector<uint8_t> out(static_cast<size_t>(total + mapSize));
    SHeader header;
    header.mapOffset = static_cast<int32_t>(total);
    header.mapSize = static_cast<int32_t>(mapSize);
    header.count = static_cast<int32_t>(mItems.size());
    EncodeHeader(header, out.data());
    size_t offset = kDataStart;
    uint8_t* map = out.data() + total;
    for (const SItem& item : mItems) {
        // data() of an empty vector may be null, which memcpy must not be given even for zero
        // bytes.
        if (!item.data.empty())
            std::memcpy(out.data() + offset, item.data.data(), item.data.size());
        SEntry entry;
        entry.id = item.id;
        entry.type = item.type;
        entry.offset = static_cast<int32_t>(offset);
        entry.size = static_cast<int32_t>(item.data.size());
        EncodeEntry(entry, map);
        // Map and data advance together, which keeps the map sorted by data offset.
        map += kEntrySize;
        offset += item.data.size();
    }
    return out;
}

} // namespace rscfile
