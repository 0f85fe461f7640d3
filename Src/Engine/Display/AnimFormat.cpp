// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Display/AnimFormat.h"

#include <algorithm>

namespace animres {

namespace {

// Turns the three animation resource layouts into vectors of records and back, byte by byte with
// the low byte first, so that the machine's byte order and alignment do not matter. The readers
// return an empty list for a null pointer and hold a count named in the data to the whole records
// that follow it. The writers append through Put16 and Put32 and put 0 in the bytes no reader
// uses.
int16_t Get16(const uint8_t* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }
int32_t Get32(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                                (uint32_t{p[3]} << 24));
}
void Put16(std::vector<uint8_t>& out, int32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, int32_t v)
{
    Put16(out, v);
    Put16(out, v >> 16);
}

// The record count a header names, held to what the data holds.
size_t Bounded(int16_t count, size_t available) { return std::min<size_t>(count < 0 ? 0 : count, available); }

} // namespace

std::vector<SRecord> ParseRecords(const uint8_t* data, size_t size)
{
    std::vector<SRecord> out;
    if (!data)
        return out;
    // Two bytes are enough to see the closing opcode, so a list cut off right after it still ends
    // there; any other opcode needs its full 6 bytes. Of 14 bytes, offsets 0 and 6 give records,
    // and offset 12 can only give the end.
    for (size_t at = 0; at + 2 <= size; at += kRecordSize) {
        const int16_t opcode = Get16(data + at);
        if (opcode == kEndOpcode || at + kRecordSize > size)
            break;
        out.push_back({opcode, Get32(data + at + 2)});
    }
    return out;
}

std::vector<uint8_t> EncodeRecords(const std::vector<SRecord>& records)
{
    std::vector<uint8_t> out;
    for (const SRecord& r : records) {
        Put16(out, r.opcode);
        Put32(out, r.argument);
    }
    Put16(out, kEndOpcode);
    Put32(out, 0);
    return out;
}

std::vector<SPreload> ParsePreload(const uint8_t* data, size_t size)
{
    std::vector<SPreload> out;
    if (!data || size < kPreloadHeader)
        return out;
    int16_t count = Get16(data);
    if (count == 0)
        count = 1;
    // 36 bytes hold (36 - 8) / 14 = 2 records, even if the count says more. An empty list from
    // EncodePreload, count 0 in 8 bytes, gives min(1, 0) = 0 and so comes back empty.
    const size_t n = Bounded(count, (size - kPreloadHeader) / kPreloadRecord);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = data + kPreloadHeader + i * kPreloadRecord;
        out.push_back({Get16(r), Get16(r + 10)});
    }
    return out;
}

std::vector<uint8_t> EncodePreload(const std::vector<SPreload>& records)
{
    std::vector<uint8_t> out;
    Put16(out, static_cast<int32_t>(records.size()));
    // Pads the 2 count bytes to the full header, where ParsePreload looks for the first record.
    out.resize(kPreloadHeader, 0);
    for (const SPreload& r : records) {
        Put16(out, r.sprite);
        out.resize(out.size() + 8, 0);
        Put16(out, r.sound);
        Put16(out, 0);
    }
    return out;
}

std::vector<SCue> ParseCues(const uint8_t* data, size_t size)
{
    std::vector<SCue> out;
    if (!data || size < kCueHeader)
        return out;
    const size_t n = Bounded(Get16(data), (size - kCueHeader) / kCueRecord);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* r = data + kCueHeader + i * kCueRecord;
        // SCue holds the sprite before the kind, the data the kind before the sprite, hence the
        // crossed offsets.
        out.push_back({Get32(r), Get16(r + 8), Get32(r + 4)});
    }
    return out;
}

std::vector<uint8_t> EncodeCues(const std::vector<SCue>& cues)
{
    std::vector<uint8_t> out;
    Put16(out, static_cast<int32_t>(cues.size()));
    for (const SCue& c : cues) {
        Put32(out, c.milliseconds);
        Put32(out, c.kind);
        Put16(out, c.sprite);
        Put16(out, 0);
    }
    return out;
}

} // namespace animres
