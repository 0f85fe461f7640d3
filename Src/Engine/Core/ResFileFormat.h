// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The layout of module resource files (".res"), shared by the reader
// (CResMgr) and the content compiler, so that the two can never disagree.
//
//   offset 0   uint16  magic 0x921A
//   offset 2   uint32  directory offset
//   offset 6   uint16  reserved
//   offset 8   ...     resource data, one contiguous run per resource
//   directory  16-byte entries running to the end of the file:
//              tag[4] (reading order, 3-character tags padded with 0),
//              uint16 id, uint32 offset, uint32 size, uint16 reserved
//
// All numbers are little-endian. The directory is sorted by tag value, then
// id; the reader finds entries by bisection and never sorts.
#include "Engine/Core/ResourceId.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace resfile {

inline constexpr uint16_t kMagic = 0x921A;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kEntrySize = 16;

struct SHeader {
    uint16_t magic = kMagic;
    uint32_t directoryOffset = 0;
    uint16_t reserved = 0;
};

struct SEntry {
    ResTag tag = 0;
    uint16_t id = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint16_t reserved = 0;
};

void EncodeHeader(const SHeader& header, uint8_t out[kHeaderSize]);
SHeader DecodeHeader(const uint8_t bytes[kHeaderSize]);
void EncodeEntry(const SEntry& entry, uint8_t out[kEntrySize]);
SEntry DecodeEntry(const uint8_t bytes[kEntrySize]);

// The directory order: tag value, then id.
bool EntryLess(ResTag tagA, int32_t idA, ResTag tagB, int32_t idB);

// Compressed payload: the signature text, a zero byte, uint32 uncompressed
// size, uint32 compressed size, then a zlib stream.
inline constexpr char kCompressedSignature[] = "ZLIB COMPRESSED DATA FILE";
inline constexpr size_t kSignatureLength = sizeof(kCompressedSignature) - 1; // 25
inline constexpr size_t kUncompressedSizeAt = 26;
inline constexpr size_t kCompressedSizeAt = 30;
inline constexpr size_t kCompressedDataAt = 34;
// How much of a resource is looked at to decide whether it is compressed.
inline constexpr size_t kSignatureProbeLength = 100;

// True when the text of the first bytes, up to their first zero byte (at
// most kSignatureProbeLength bytes), contains the signature.
bool HasCompressedSignature(const uint8_t* bytes, size_t length);

// zlib cannot expand a stream by more than about 1032 to 1: a stated size
// beyond that is damage, and is refused before any memory is taken for it.
bool IsPlausibleExpansion(uint32_t packedSize, uint32_t expandedSize);

// Wraps data into a compressed payload (zlib, best compression).
std::vector<uint8_t> CompressPayload(const std::vector<uint8_t>& data);

// Expands a whole compressed payload; nothing when it is not one, is cut
// short, or does not expand to exactly its stated size.
std::optional<std::vector<uint8_t>> ExpandPayload(const uint8_t* payload, size_t length);

// An IST string list: uint16 count, then the strings, each ended by a zero
// byte. Strings must not contain zero bytes.
std::vector<uint8_t> EncodeStringList(const std::vector<std::string>& strings);

// Builds a whole module resource file in memory.
class CResFileWriter {
public:
    // False (and nothing added) when (tag, id) is already present.
    bool Add(ResTag tag, uint16_t id, std::vector<uint8_t> data, uint16_t reserved = 0);
    bool Contains(ResTag tag, uint16_t id) const;
    size_t Count() const { return mItems.size(); }
    // Data in the order added, directory sorted; empty when the file would
    // not fit the format's 32-bit offsets.
    std::vector<uint8_t> Build() const;

private:
    struct SItem {
        ResTag tag;
        uint16_t id;
        uint16_t reserved;
        std::vector<uint8_t> data;
    };
    std::vector<SItem> mItems;
};

} // namespace resfile
