// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of resource containers (".rsc"), shared by the container class
// (CRscFile) and the content compiler, so that the two can never disagree.
//
//   offset 0   int32   map offset: end of the data area, start of the map
//   offset 4   int32   map size in bytes (count x 20)
//   offset 8   int32   entry count
//   offset 12  uint32  byte-order tag: 0x50432020 ("PC  ", bytes 20 20 43 50)
//   offset 16  ...     data area: one block per resource, gaps allowed
//   map        20-byte entries: int16 id, uint16 flags, uint32 type,
//              int32 offset, int32 size, uint32 handle (always 0 on disk)
//
// The file ends right after the map; the map is sorted by data offset.
// Numbers are little-endian in this program's files. A file whose tag reads
// 0x2043414D (bytes "MAC ") was written in the other byte order: every
// header and map field is big-endian there. Resource data is never
// converted; flag 0x8000 on an entry says its data is in this program's
// order.
#include "Engine/Core/ResourceId.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rscfile {

inline constexpr size_t kHeaderSize = 16;
inline constexpr size_t kEntrySize = 20;
inline constexpr uint32_t kOwnOrderTag = 0x50432020;   // "PC  "
inline constexpr uint32_t kOtherOrderTag = 0x2043414D; // "MAC " read in this order
inline constexpr uint16_t kOwnOrderFlag = 0x8000;
inline constexpr int32_t kDataStart = 16;

struct SHeader {
    int32_t mapOffset = kDataStart;
    int32_t mapSize = 0;
    int32_t count = 0;
    uint32_t tag = kOwnOrderTag;
    bool operator==(const SHeader&) const = default;
};

struct SEntry {
    int16_t id = 0;
    uint16_t flags = kOwnOrderFlag;
    ResTag type = 0;
    int32_t offset = 0;
    int32_t size = 0;
    bool operator==(const SEntry&) const = default;
};

// Always written in this program's order.
void EncodeHeader(const SHeader& header, uint8_t out[kHeaderSize]);
// Reads a header of either order into this program's (the tag becomes
// kOwnOrderTag); false for an unknown tag. *otherOrder tells which it was.
bool DecodeHeader(const uint8_t in[kHeaderSize], SHeader* header, bool* otherOrder);
// Field by field; the handle field is written as 0.
void EncodeEntry(const SEntry& entry, uint8_t out[kEntrySize]);
SEntry DecodeEntry(const uint8_t in[kEntrySize], bool otherOrder);

// The checks a header passes before it is used: the map starts at 16 or
// later, the file ends right after it, and its size is its count x 20.
bool IsHeaderSound(const SHeader& header, int64_t fileLength);
// An entry's block lies inside the data area.
bool IsEntrySound(const SEntry& entry, const SHeader& header);

// 'sprt' thumbnails: int16 width, int16 height (in this program's order
// when the entry has kOwnOrderFlag, else in the other), then height rows of
// width bytes, unpadded.
inline constexpr size_t kThumbnailHeaderSize = 4;
inline constexpr ResTag kThumbnailType = MakeResTag("sprt");
inline constexpr int16_t kThumbnailMaxWidth = 640;
inline constexpr int16_t kThumbnailMaxHeight = 480;
void DecodeThumbnailSize(const uint8_t in[kThumbnailHeaderSize], bool ownOrder, int16_t* width, int16_t* height);
void EncodeThumbnailSize(int16_t width, int16_t height, uint8_t out[kThumbnailHeaderSize]);

// Builds a whole container in memory, the blocks in the order added and
// the map behind them (the content compiler's output).
class CRscFileWriter {
public:
    // False when (type, id) is already there.
    bool Add(ResTag type, int16_t id, std::vector<uint8_t> data);
    size_t Count() const { return mItems.size(); }
    // Nothing when the container would not fit the format's 31-bit offsets.
    std::vector<uint8_t> Build() const;

private:
    struct SItem {
        ResTag type;
        int16_t id;
        std::vector<uint8_t> data;
    };
    std::vector<SItem> mItems;
};

} // namespace rscfile
