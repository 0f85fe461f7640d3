// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Records/BoardRecords.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/LittleEndian.h"
#include "Foundation/ByteSwap.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"

namespace boardrec {

// Converts the pieces of a board record between bytes and structs, for code that walks a whole
// board. Reading starts with CheckBoardHeader on the raw bytes, which yields the swap flag the
// DataReader is built with; SkipBoardHeader then moves that reader past the header and gives it
// the version, before wires and floaters are read. Floater definitions and idea lists are separate
// little-endian resources, parsed straight from their bytes. PartExtraFields describes as data
// what follows a part's placement, so that ExtraSize can add up the bytes.
const char* HeaderErrorText(HeaderError error)
{
    switch (error) {
    case HeaderError::None: return "no error";
    case HeaderError::Short: return "too short for a board record";
    case HeaderError::Magic: return "not a board record";
    case HeaderError::Version: return "a board record of a version this program does not read";
    case HeaderError::Tag: return "a record of another kind";
    }
    return "unknown error";
}

void WriteBoardHeader(DataWriter& writer)
{
    writer.WriteValue<int16_t>(kMagic);
    writer.WriteValue<int16_t>(kVersion);
    writer.WriteValue<uint32_t>(kTag);
}

void SwapBoardHeader(SBoardHeader& header)
{
    SwapBytes2(&header.magic);
    SwapBytes2(&header.version);
    SwapBytes4(&header.tag);
}

// Copies the fields out with memcpy, as the data need not be aligned. Both outputs may be null and
// are written only on success. The header handed back is in this machine's order, so a reversed
// magic comes back as 0x11FF.
HeaderError CheckBoardHeader(const uint8_t* data, size_t size, bool* swap, SBoardHeader* header)
{
    if (!data || size < kHeaderSize)
        return HeaderError::Short;
    SBoardHeader read;
    std::memcpy(&read.magic, data, 2);
    std::memcpy(&read.version, data + 2, 2);
    std::memcpy(&read.tag, data + 4, 4);
    // Any other magic would make the reader swap and leave only the tag to
    // tell a board record from anything else.
    if (read.magic != kMagic && read.magic != kSwappedMagic)
        return HeaderError::Magic;
    const bool swapped = read.magic == kSwappedMagic;
    // Swapping must come before the version and tag tests: left reversed, version 260 (0x0104)
    // would read as 0x0401, which is 1025, and pass the test for the oldest version.
    if (swapped)
        SwapBoardHeader(read);
    // There is only a lower limit, so a version above 260 is taken too.
    if (read.version < kOldestVersion)
        return HeaderError::Version;
    if (read.tag != kTag && read.tag != kOtherTag)
        return HeaderError::Tag;
    if (swap)
        *swap = swapped;
    if (header)
        *header = read;
    return HeaderError::None;
}

void SkipBoardHeader(DataReader& reader, const SBoardHeader& header)
{
    uint8_t bytes[kHeaderSize];
    // The bytes are read only to move the reader on; their values come from the header that
    // CheckBoardHeader has already decoded.
    reader.Read(bytes, static_cast<int32_t>(kHeaderSize));
    reader.SetVersion(header.version);
}

void WriteWire(DataWriter& writer, const SWireRecord& wire)
{
    writer.WriteValue<int16_t>(wire.type);
    writer.WriteValue<int16_t>(wire.variant);
    writer.WriteValue<int16_t>(wire.fromRow);
    writer.WriteValue<int16_t>(wire.fromColumn);
    writer.WriteValue<int16_t>(wire.toRow);
    writer.WriteValue<int16_t>(wire.toColumn);
    writer.WriteValue<int16_t>(wire.selection);
}

// Reads the fields in the order WriteWire puts them and asks about failure once, at the end. After
// a false return the wire may hold partly read values and must not be used.
bool ReadWire(DataReader& reader, SWireRecord& wire)
{
    wire.type = reader.ReadValue<int16_t>();
    wire.variant = reader.ReadValue<int16_t>();
    wire.fromRow = reader.ReadValue<int16_t>();
    wire.fromColumn = reader.ReadValue<int16_t>();
    wire.toRow = reader.ReadValue<int16_t>();
    wire.toColumn = reader.ReadValue<int16_t>();
    wire.selection = reader.ReadValue<int16_t>();
    return !reader.Failed();
}

void WriteFloater(DataWriter& writer, const SFloaterRecord& floater)
{
    writer.WriteValue<int16_t>(floater.id);
    writer.WriteValue<int16_t>(floater.x);
    writer.WriteValue<int16_t>(floater.y);
    writer.WriteValue<int16_t>(floater.angle);
}

EPointerSide PointerSideOf(int16_t id, int16_t angle)
{
    const bool card = id >= 1 && id <= 4;
    const bool arrow = id == 5;
    if (!card && !arrow)
        return EPointerSide::kNone;
    // Listed clockwise from the left, so that each quarter turn moves one entry on. The arrow
    // starts two entries further, at the right.
    constexpr EPointerSide kTurned[4] = {EPointerSide::kLeft, EPointerSide::kTop, EPointerSide::kRight,
                                         EPointerSide::kBottom};
    // The arrow at 90 gives (2 + 1 + 4) % 4 = 3, the bottom; a card at -90 gives (0 - 1 + 4) % 4 =
    // 3, the bottom as well. The + 4 is needed because the remainder of a negative number is
    // negative in C++ and would index before the array.
    return kTurned[((arrow ? 2 : 0) + (angle / 90) % 4 + 4) % 4];
}

// The caller must have taken the id from the reader already; floater.id is left as it was.
bool ReadFloaterPlace(DataReader& reader, SFloaterRecord& floater)
{
    floater.x = reader.ReadValue<int16_t>();
    floater.y = reader.ReadValue<int16_t>();
    floater.angle = reader.ReadValue<int16_t>();
    return !reader.Failed();
}

void WritePlacement(DataWriter& writer, const SPlacementRecord& placement)
{
    writer.WriteValue<int16_t>(placement.row);
    writer.WriteValue<int16_t>(placement.column);
    writer.WriteValue<int16_t>(placement.angle);
    writer.WriteValue<int16_t>(placement.selection);
}

// Fills a local copy first, so out keeps its old value when the definition is refused.
bool ParseFloaterDefinition(const uint8_t* data, size_t size, SFloaterDefinition& out)
{
    if (!data || size != kFloaterDefinitionSize)
        return false;
    SFloaterDefinition read;
    read.group = static_cast<int16_t>(littleendian::Get16(data));
    read.orderKey = static_cast<int16_t>(littleendian::Get16(data + 2));
    read.picture = static_cast<int16_t>(littleendian::Get16(data + 4));
    read.rows = static_cast<int16_t>(littleendian::Get16(data + 6));
    read.width = static_cast<int16_t>(littleendian::Get16(data + 8));
    read.height = static_cast<int16_t>(littleendian::Get16(data + 10));
    if (read.picture < 0 || read.rows < 1 || read.width < 1 || read.height < 1)
        return false;
    out = read;
    return true;
}

// Writes the fields at the offsets ParseFloaterDefinition reads them from, but checks none of
// them: a width of 0 is encoded here and refused there.
std::vector<uint8_t> EncodeFloaterDefinition(const SFloaterDefinition& definition)
{
    std::vector<uint8_t> out;
    for (const int16_t field : {definition.group, definition.orderKey, definition.picture, definition.rows,
                                definition.width, definition.height})
        partrec::PutInt16(out, field);
    return out;
}

std::vector<int16_t> ParseIdeaList(const uint8_t* data, size_t size)
{
    std::vector<int16_t> ids;
    if (!data || size < kCountSize)
        return ids;
    const int16_t count = static_cast<int16_t>(littleendian::Get16(data));
    // An odd byte at the end is ignored: 9 bytes hold (9 - 2) / 2 = 3 ids, and a count of 5 is
    // then cut to 3.
    const size_t held = (size - kCountSize) / 2;
    // The sign is tested before the cast, since a negative count turned into size_t would be huge
    // and take every id held.
    const size_t taken = count > 0 ? std::min(static_cast<size_t>(count), held) : 0;
    for (size_t i = 0; i < taken; ++i)
        ids.push_back(static_cast<int16_t>(littleendian::Get16(data + kCountSize + 2 * i)));
    return ids;
}

// The count is a signed 16-bit word, so the list must stay within 32767 ids to be read back whole.
std::vector<uint8_t> EncodeIdeaList(const std::vector<int16_t>& ids)
{
    std::vector<uint8_t> out;
    partrec::PutInt16(out, static_cast<int16_t>(ids.size()));
    for (const int16_t id : ids)
        partrec::PutInt16(out, id);
    return out;
}

// Names are compared by their text, as equal literals need not share one address.
bool SExtraField::operator==(const SExtraField& other) const
{
    return type == other.type && std::strcmp(name, other.name) == 0;
}

namespace {

namespace code = partrec::code;

constexpr SExtraField kBroken{"broken", FieldType::Int16};

} // namespace

// When the model cannot fail, kMSR still saves its sound, while the other kinds here save no extra
// fields at all.
bool ExtrasDependOnModel(int32_t partCode)
{
    switch (partCode) {
    case code::kRES:
    case code::kCND:
    case code::kINS:
    case code::kLIT:
    case code::kFUZ:
    case code::kHET:
    case code::kSPN:
    case code::kSRC:
    case code::kMSR: return true;
    default: return false;
    }
}

// Tells apart the two meanings of an empty list from PartExtraFields: kBTY, kIND, kTRN and kRLY
// are known to save nothing extra, while for a code that gives false here the layout is unknown.
bool KnowsPartExtras(int32_t partCode)
{
    switch (partCode) {
    case code::kBTY:
    case code::kIND:
    case code::kTRN:
    case code::kRLY:
    case code::kSTP:
    case code::kCAP:
    case code::kDIO:
    case code::kDPR:
    case code::kSWT:
    case code::kBRK:
    case code::kTWO:
    case code::kRTY:
    case code::kDST:
    case code::kTHR:
    case code::kTIM: return true;
    default: return ExtrasDependOnModel(partCode);
    }
}

// The lists are function statics, built on the first call, so a returned reference stays good
// while the program runs.
const std::vector<SExtraField>& PartExtraFields(int32_t partCode, bool modelCanFail)
{
    static const std::vector<SExtraField> none;
    static const std::vector<SExtraField> broken = {kBroken};
    static const std::vector<SExtraField> soundBox = {kBroken, {"sound", FieldType::Int16}};
    static const std::vector<SExtraField> soundBoxIntact = {{"sound", FieldType::Int16}};
    static const std::vector<SExtraField> capacitor = {
        {"swapped", FieldType::Int16}, {"blown", FieldType::Int16}, {"voltage", FieldType::Double}};
    static const std::vector<SExtraField> diode = {{"burnt", FieldType::Int16}};
    static const std::vector<SExtraField> diodePair = {{"burnt", FieldType::Int16},
                                                       {"second-burnt", FieldType::Int16}};
    static const std::vector<SExtraField> closed = {{"closed", FieldType::Int16}};
    static const std::vector<SExtraField> position = {{"position", FieldType::Int16}};
    static const std::vector<SExtraField> distributor = {{"position", FieldType::Int16},
                                                         {"speed", FieldType::Int16}};
    static const std::vector<SExtraField> thermal = {{"closed", FieldType::Int16}, {"heat", FieldType::Double}};
    static const std::vector<SExtraField> timer = {{"remaining", FieldType::Double}};
    switch (partCode) {
    case code::kMSR: return modelCanFail ? soundBox : soundBoxIntact;
    case code::kSTP: return broken;
    case code::kCAP: return capacitor;
    case code::kDIO: return diode;
    case code::kDPR: return diodePair;
    case code::kSWT:
    case code::kBRK: return closed;
    case code::kTWO:
    case code::kRTY: return position;
    case code::kDST: return distributor;
    case code::kTHR: return thermal;
    case code::kTIM: return timer;
    default: return ExtrasDependOnModel(partCode) && modelCanFail ? broken : none;
    }
}

size_t FieldSize(FieldType type) { return type == FieldType::Double ? 8 : 2; }

// A capacitor's fields give 2 + 2 + 8 = 12 bytes; an empty list gives 0.
size_t ExtraSize(const std::vector<SExtraField>& fields)
{
    size_t size = 0;
    for (const SExtraField& field : fields)
        size += FieldSize(field.type);
    return size;
}

} // namespace boardrec
