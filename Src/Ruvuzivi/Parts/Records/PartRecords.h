#pragma once
// The byte layouts of the part resources, shared by the content compiler
// (which writes them) and the parts (which read them), so the two can never
// disagree. Resources are little-endian, whatever the lab data's order.
//
// 'BTP' part-type table: int16 count, then count entries of 6 bytes
//   {int32 part code, int16 kind}. Labs store indexes into it, so entries
//   are only ever appended.
// 'INV' inventory list: int16 count, then count entries of 8 bytes
//   {int32 part code, int16 variant, int16 quantity (-1 no limit)}.
// Part definition (type = part code, id = variant): int16 order key, int16
//   inventory group (0 to 7), int16 appearance id, then the kind's own
//   int16 fields (DefinitionFields). A kind with a table (bulb and heater
//   thresholds, spinner rows) has its count as the last field and the
//   count entries after it.
// 'CGO' appearance: 32-byte zero-terminated name, int16 angle of new parts,
//   int16 image id, int16 rows, int16 cell width and height at 0 degrees,
//   int16 connector count n, then n entries of 8 bytes {int16 connector id,
//   int16 terminal index, int16 x, int16 y} at 0 degrees from the cell's
//   top-left.
// Model value records: part values {int16 mantissa, int16 exponent} and
//   int16 fields (ModelRecordSize).
//
// Parsing never reads outside the resource and refuses a resource whose
// sizes disagree, rather than using part of it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/ResourceId.h"
#include "Foundation/SCircuitPartSignature.h"

namespace partrec {

// Kinds of the part-type table.
inline constexpr int16_t kKindSupplied = 1;   // made by an inventory supply
inline constexpr int16_t kKindMeterProbe = 2; // a probe of the meter panel

inline constexpr int16_t kPartTypeTableId = 101;
inline constexpr ResTag kPartTypeTag = MakeResTag("BTP");
inline constexpr ResTag kInventoryTag = MakeResTag("INV");
inline constexpr ResTag kAppearanceTag = MakeResTag("CGO");

inline constexpr size_t kCountSize = 2;
inline constexpr size_t kPartTypeEntrySize = 6;
inline constexpr size_t kInventoryEntrySize = 8;
inline constexpr size_t kDescriptionHeadSize = 6;
inline constexpr size_t kAppearanceNameSize = 32;
inline constexpr size_t kAppearanceHeaderSize = 44;
inline constexpr size_t kConnectorEntrySize = 8;
// No part has more legs than a row of the board has holes.
inline constexpr int16_t kMaxConnectors = 64;
inline constexpr int16_t kInventoryGroupCount = 8;
// The lab board's hole pitch, which every pair of legs keeps.
inline constexpr int16_t kHolePitch = 15;

// The codes of the part kinds (value = letters as MakePartCode builds them;
// the same number is the resource type of the kind's definitions).
namespace code {
inline constexpr int32_t kBTY = MakePartCode("BTY");
inline constexpr int32_t kRES = MakePartCode("RES");
inline constexpr int32_t kCND = MakePartCode("CND");
inline constexpr int32_t kINS = MakePartCode("INS");
inline constexpr int32_t kSTP = MakePartCode("STP");
inline constexpr int32_t kLIT = MakePartCode("LIT");
inline constexpr int32_t kCAP = MakePartCode("CAP");
inline constexpr int32_t kIND = MakePartCode("IND");
inline constexpr int32_t kFUZ = MakePartCode("FUZ");
inline constexpr int32_t kHET = MakePartCode("HET");
inline constexpr int32_t kSPN = MakePartCode("SPN");
inline constexpr int32_t kTRN = MakePartCode("TRN");
inline constexpr int32_t kVPB = MakePartCode("VPB");
inline constexpr int32_t kIPB = MakePartCode("IPB");
inline constexpr int32_t kRPB = MakePartCode("RPB");
inline constexpr int32_t kFLT = MakePartCode("FLT");
} // namespace code

inline ResTag PartCodeTag(int32_t partCode) { return static_cast<ResTag>(partCode); }

// The model value records and their sizes.
inline constexpr ResTag kResistorTag = MakeResTag("RSM");
inline constexpr ResTag kVoltageSourceTag = MakeResTag("VSR");
inline constexpr ResTag kCapacitorTag = MakeResTag("CPM");
inline constexpr ResTag kInductorTag = MakeResTag("INP");
inline constexpr ResTag kJfetTag = MakeResTag("JFT");
inline constexpr ResTag kCurrentSourceTag = MakeResTag("ISR");
inline constexpr ResTag kDiodeTag = MakeResTag("DIM");
// A definition field that names a sound of the module (no model record).
inline constexpr ResTag kSoundTag = MakeResTag("SND");
// Bytes of a model record of the type; 0 for a type that is none.
size_t ModelRecordSize(ResTag type);

enum class RecordError {
    None,
    Short,          // fewer bytes than the count or the header says
    BadCount,       // a negative or impossible count
    BadName,        // the name has no zero byte within its 32 bytes
    BadAngle,       // not a quarter turn
    BadCell,        // cell size or rows not positive
    LegOffCell,     // a connector outside its cell
    BadGroup,       // inventory group outside 0 to 7
};
const char* RecordErrorText(RecordError error);

struct SPartTypeEntry {
    int32_t code = 0;
    int16_t kind = 0;
    bool operator==(const SPartTypeEntry&) const = default;
};

struct SInventoryEntry {
    int32_t code = 0;
    int16_t variant = 0;
    int16_t quantity = 0;
    bool operator==(const SInventoryEntry&) const = default;
};

struct SConnectorEntry {
    int16_t id = 0;
    int16_t terminal = 0;
    int16_t x = 0;
    int16_t y = 0;
    bool operator==(const SConnectorEntry&) const = default;
};

struct SPartAppearance {
    std::string name;
    int16_t angle = 0;
    int16_t imageId = 0;
    int16_t rows = 1;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<SConnectorEntry> connectors;
};

struct SDescriptionHead {
    int16_t orderKey = 0;
    int16_t group = 0;
    int16_t appearanceId = 0;
};

// A part definition field after the head: a name (what the compiler's
// 'part' line calls it) and, for the id of a model record or a sound, its
// type. The count of a table has the size of one of its entries.
struct SDefinitionField {
    const char* name;
    ResTag recordType = 0;     // 0 for a plain constant
    size_t tableEntrySize = 0; // not 0: the count of the table that follows
};
// The bytes of a table entry: a power threshold in watts {int16 mantissa,
// int16 exponent}; a spinner row {int16 frame interval in ticks, threshold}.
inline constexpr size_t kThresholdEntrySize = 4;
inline constexpr size_t kSpinnerRowEntrySize = 6;
// The fields of the kind's definition after the head, in order; empty for
// a code whose layout this program does not know.
const std::vector<SDefinitionField>& DefinitionFields(int32_t partCode);
bool KnowsDefinition(int32_t partCode);
// The head and the fields, a table's count included (its entries not).
size_t DefinitionSize(int32_t partCode);
// The bytes of one entry of the kind's table; 0 for a kind without one.
size_t DefinitionTableEntrySize(int32_t partCode);
// The whole definition with tableCount entries in its table.
size_t DefinitionSize(int32_t partCode, int16_t tableCount);
// The byte offset of a named field of the kind's definition; 0 (the head)
// for a name the kind does not have.
size_t DefinitionFieldOffset(int32_t partCode, const char* name);

RecordError ParsePartTypes(const uint8_t* data, size_t size, std::vector<SPartTypeEntry>& out);
std::vector<uint8_t> EncodePartTypes(const std::vector<SPartTypeEntry>& entries);
RecordError ParseInventory(const uint8_t* data, size_t size, std::vector<SInventoryEntry>& out);
std::vector<uint8_t> EncodeInventory(const std::vector<SInventoryEntry>& entries);
// Refuses a name without its zero byte, an angle not 0, 90, 180 or 270, a
// cell or row count not positive and a leg outside the cell.
RecordError ParseAppearance(const uint8_t* data, size_t size, SPartAppearance& out);
// The name is cut to 31 bytes.
std::vector<uint8_t> EncodeAppearance(const SPartAppearance& appearance);
// The head and then the kind's fields (size checked against DefinitionSize
// by the reader of the kind).
RecordError ParseDescriptionHead(const uint8_t* data, size_t size, SDescriptionHead& out);
// The int16 field at a byte offset of a record; the caller checked the size.
int16_t RecordField(const uint8_t* data, size_t offset);

// Writes a model value record's fields: part values as pairs, int16 as one.
void PutInt16(std::vector<uint8_t>& out, int16_t value);
void PutInt32(std::vector<uint8_t>& out, int32_t value);

// Quarter turns.
constexpr bool IsQuarterTurn(int angle) { return angle == 0 || angle == 90 || angle == 180 || angle == 270; }
// Turns a terminal offset between two quarter-turn angles inside the
// unturned cell of width w and height h, counting pixels inclusively.
CPoint16 TurnPoint(CPoint16 point, int16_t fromAngle, int16_t toAngle, int16_t width, int16_t height);

// The bin cell width of a part of that cell: the larger side up to the
// next multiple of 20.
int16_t BinWidth(int16_t width, int16_t height);

} // namespace partrec
