// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Records/MeterRecords.h"

#include "Ruvuzivi/Parts/Records/PartRecords.h"

namespace partrec {

namespace {

// Reads and writes the probe list and the probe records byte by byte, lowest byte first, whatever
// this machine's own order is. ProbeRecordSize holds the length of each probe's record, and
// ParseProbeRecord and EncodeProbeRecord both decide from it which model ids are present. The
// parsers return copies and keep no pointer into the data.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<SProbeListEntry> ParseProbeList(const uint8_t* data, size_t size)
{
    std::vector<SProbeListEntry> out;
    if (data == nullptr || size < kCountSize)
        return out;
    const auto count = static_cast<int16_t>(Get16(data));
    const size_t held = (size - kCountSize) / kProbeListEntrySize;
    // Ends at the count or at the last whole entry, whichever comes first: a count of 4 in 15
    // bytes gives (15 - 2) / 6 = 2 entries. The test for a positive count guards the cast to
    // size_t.
    for (size_t i = 0; count > 0 && i < static_cast<size_t>(count) && i < held; ++i) {
        const uint8_t* entry = data + kCountSize + i * kProbeListEntrySize;
        out.push_back({static_cast<int32_t>(Get32(entry)), static_cast<int16_t>(Get16(entry + 4))});
    }
    return out;
}

std::vector<uint8_t> EncodeProbeList(const std::vector<SProbeListEntry>& entries)
{
    std::vector<uint8_t> out;
    PutInt16(out, static_cast<int16_t>(entries.size()));
    for (const SProbeListEntry& entry : entries) {
        PutInt32(out, entry.code);
        PutInt16(out, entry.id);
    }
    return out;
}

bool IsProbeCode(int32_t code) { return code == code::kVPB || code == code::kIPB || code == code::kRPB; }

size_t ProbeRecordSize(int32_t code)
{
    if (code == code::kVPB)
        return 6;
    if (code == code::kIPB)
        return 8;
    if (code == code::kRPB)
        return 10;
    return 0;
}

bool ParseProbeRecord(int32_t code, const uint8_t* data, size_t size, SProbeRecord& out)
{
    const size_t need = ProbeRecordSize(code);
    if (need == 0 || data == nullptr || size < need)
        return false;
    // Nothing is written to out until the record is known to be long enough. The reset leaves the
    // model ids that a shorter kind lacks at 0; bytes past the needed size are ignored.
    out = SProbeRecord{};
    out.reserved = static_cast<int16_t>(Get16(data));
    out.appearanceId = static_cast<int16_t>(Get16(data + 2));
    out.readoutColour = static_cast<int16_t>(Get16(data + 4));
    if (need >= 8)
        out.firstModelId = static_cast<int16_t>(Get16(data + 6));
    if (need >= 10)
        out.secondModelId = static_cast<int16_t>(Get16(data + 8));
    return true;
}

std::vector<uint8_t> EncodeProbeRecord(int32_t code, const SProbeRecord& record)
{
    std::vector<uint8_t> out;
    const size_t size = ProbeRecordSize(code);
    if (size == 0)
        return out;
    PutInt16(out, record.reserved);
    PutInt16(out, record.appearanceId);
    PutInt16(out, record.readoutColour);
    if (size >= 8)
        PutInt16(out, record.firstModelId);
    if (size >= 10)
        PutInt16(out, record.secondModelId);
    return out;
}

} // namespace partrec
