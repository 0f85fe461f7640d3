// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board data record: everything on a board (wires, parts and probes
// with their state, floaters) in one block of 16-bit fields. Undo
// snapshots, lab files, the idea circuits and the tour's saved board are
// all this record. The board writes and reads it through DataWriter and
// DataReader; the content compiler writes the ideas with the same layouts,
// so what it builds is exactly what the board reads.
//
// Header (8 bytes): int16 magic 0x11FF, int16 version (260 written),
//   uint32 tag 'SLEe' (0x534C4565), all in the writer's byte order; a
//   reader that finds the magic reversed swaps every field it reads.
// Wires: int16 count, then count records of 14 bytes {int16 type, int16
//   variant, int16 row, column of the first end, row, column of the second
//   end, int16 selection state}, oldest first.
// Parts: int16 count, then per part {int16 index into 'BTP' 101, int16
//   variant} and the part's own record: {int16 row, int16 column, int16
//   angle, int16 selection} of its first leg's hole for a part of the bin,
//   then the extra fields of its kind (PartExtraFields).
// Floaters (from version 259 on): int16 count, then count records of 8
//   bytes {int16 id, int16 x, int16 y, int16 angle}, (x, y) relative to
//   the board picture's top-left corner.
//
// 'FLT' floater definition (12 bytes, little-endian): int16 inventory
//   group, int16 order key, int16 picture p (p + 1 is the picture turned
//   by 90 degrees), int16 rows, int16 cell width and height of the upright
//   picture.
// 'IN#' idea list: int16 count, then count int16 ids of 'IDA' records.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Core/ResourceId.h"

class DataReader;
class DataWriter;

namespace boardrec {

inline constexpr int16_t kMagic = 0x11FF;
inline constexpr int16_t kSwappedMagic = static_cast<int16_t>(0xFF11);
inline constexpr int16_t kVersion = 260;
// Versions 257 and below are refused; 258 has no floater section; the
// kinds that read newer fields read them from 260 on.
inline constexpr int16_t kOldestVersion = 258;
inline constexpr int16_t kFloaterVersion = 259;
inline constexpr uint32_t kTag = 0x534C4565;      // 'SLEe'
inline constexpr uint32_t kOtherTag = 0x5370726B; // 'Sprk', read alike

inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kCountSize = 2;
inline constexpr size_t kWireRecordSize = 14;
inline constexpr size_t kSignatureSize = 4;
inline constexpr size_t kBoardPartRecordSize = 6;
inline constexpr size_t kPlacementRecordSize = 8;
inline constexpr size_t kFloaterRecordSize = 8;
inline constexpr size_t kEmptyBoardSize = kHeaderSize + 3 * kCountSize;

inline constexpr ResTag kIdeaTag = MakeResTag("IDA");
inline constexpr ResTag kIdeaListTag = MakeResTag("IN#");
inline constexpr int16_t kIdeaListId = 201;
inline constexpr ResTag kFloaterTag = MakeResTag("FLT");
inline constexpr size_t kFloaterDefinitionSize = 12;

// Why a header is refused (None: taken).
enum class HeaderError {
    None,
    Short,    // fewer than 8 bytes
    Magic,    // neither 0x11FF nor its reverse
    Version,  // 257 or below
    Tag,      // neither 'SLEe' nor 'Sprk'
};
const char* HeaderErrorText(HeaderError error);

struct SBoardHeader {
    int16_t magic = kMagic;
    int16_t version = kVersion;
    uint32_t tag = kTag;
};

// The 8 header bytes in this machine's order, version 260.
void WriteBoardHeader(DataWriter& writer);
// Reverses both 16-bit fields and the tag's four bytes.
void SwapBoardHeader(SBoardHeader& header);
// Looks at the first bytes of a record: whether it needs swapping and
// which version it is. Only 0x11FF in one byte order or the other is a
// board record; the version and tag are checked in the record's order.
HeaderError CheckBoardHeader(const uint8_t* data, size_t size, bool* swap, SBoardHeader* header);
// After CheckBoardHeader: the reader (built with the swap flag) consumes
// the header and gets the record's version.
void SkipBoardHeader(DataReader& reader, const SBoardHeader& header);

struct SWireRecord {
    int16_t type = 0;
    int16_t variant = 0;
    int16_t fromRow = 0;
    int16_t fromColumn = 0;
    int16_t toRow = 0;
    int16_t toColumn = 0;
    int16_t selection = 0;
    bool operator==(const SWireRecord&) const = default;
};
void WriteWire(DataWriter& writer, const SWireRecord& wire);
// False when the reader ran out.
bool ReadWire(DataReader& reader, SWireRecord& wire);

struct SFloaterRecord {
    int16_t id = 0;
    int16_t x = 0;
    int16_t y = 0;
    int16_t angle = 0;
    bool operator==(const SFloaterRecord&) const = default;
};
void WriteFloater(DataWriter& writer, const SFloaterRecord& floater);
// The 6 bytes after the id, which a floater's supply reads.
bool ReadFloaterPlace(DataReader& reader, SFloaterRecord& floater);

// The side of its picture a floater's pointer points out of, the picture
// turned by `angle` degrees (quarter turns, clockwise on the screen): the
// cards ("Look!", "Click!", "Listen!", "Turn!": FLT 1 to 4) point left as
// drawn, so up at 90 degrees; the arrow (FLT 5) right, so down at 90. The
// star (FLT 6) and any other floater point nowhere.
enum class EPointerSide : uint8_t { kNone, kLeft, kTop, kRight, kBottom };
EPointerSide PointerSideOf(int16_t id, int16_t angle);

struct SPlacementRecord {
    int16_t row = 0;
    int16_t column = 0;
    int16_t angle = 0;
    int16_t selection = 0;
    bool operator==(const SPlacementRecord&) const = default;
};
void WritePlacement(DataWriter& writer, const SPlacementRecord& placement);

// A floater definition. Refused: a size not 12, rows or a cell side not
// positive, a picture id below 0.
struct SFloaterDefinition {
    int16_t group = 0;
    int16_t orderKey = 0;
    int16_t picture = 0;
    int16_t rows = 1;
    int16_t width = 0;
    int16_t height = 0;
    bool operator==(const SFloaterDefinition&) const = default;
};
bool ParseFloaterDefinition(const uint8_t* data, size_t size, SFloaterDefinition& out);
std::vector<uint8_t> EncodeFloaterDefinition(const SFloaterDefinition& definition);

// The idea list. A count beyond the resource is cut to the ids it holds;
// a negative count or a resource without a count gives no ideas.
std::vector<int16_t> ParseIdeaList(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeIdeaList(const std::vector<int16_t>& ids);

// The extra fields a part of the bin writes after its placement record,
// by kind. Some kinds save a broken flag only when their resistor model
// (the 'RSM' record their definition names first) can fail.
enum class FieldType { Int16, Double };
struct SExtraField {
    const char* name;
    FieldType type;
    bool operator==(const SExtraField& other) const;
};
// modelCanFail: the kind's resistor model has a failure mode.
const std::vector<SExtraField>& PartExtraFields(int32_t partCode, bool modelCanFail);
// Whether the record layout of the kind is known (the meter probes are the
// meter panel's business).
bool KnowsPartExtras(int32_t partCode);
// Whether the kind's saved broken flag depends on its resistor model.
bool ExtrasDependOnModel(int32_t partCode);
size_t FieldSize(FieldType type);
size_t ExtraSize(const std::vector<SExtraField>& fields);

} // namespace boardrec
