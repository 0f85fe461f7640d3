// SPDX-License-Identifier: GPL-3.0-or-later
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
// The whole definition with tableCount entries in its table (a negative
// count, which a reader refuses, counts as none).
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


// The switches a child works: on/off switches, the circuit breaker, two-way
// switches, rotary controls and the distributor. Their definitions are
// int16 fields after the head (DefinitionFields), with two exceptions: a
// breaker's rating is one part value, its fields "rating" (mantissa) and
// "rating-exponent"; a distributor's last field "periods" counts the int16
// periods that follow it.
namespace code {
inline constexpr int32_t kSWT = MakePartCode("SWT");
inline constexpr int32_t kBRK = MakePartCode("BRK");
inline constexpr int32_t kTWO = MakePartCode("TWO");
inline constexpr int32_t kRTY = MakePartCode("RTY");
inline constexpr int32_t kDST = MakePartCode("DST");
} // namespace code

bool IsOperatedSwitch(int32_t partCode);
const std::vector<SDefinitionField>& OperatedSwitchFields(int32_t partCode);
// Byte offsets of the fields the supplies read.
namespace switchdef {
inline constexpr size_t kContact = 6;       // 'RSM' id, every kind
inline constexpr size_t kRectangle = 8;     // SWT, BRK, RTY, DST: {left, top, right, bottom}
inline constexpr size_t kSwitchKind = 16;   // SWT: 1 tracked toggle, 2 toggle, 3 push button
inline constexpr size_t kNormallyOpen = 18; // SWT
inline constexpr size_t kClosingSound = 20; // SWT; BRK at 20 too
inline constexpr size_t kOpeningSound = 22; // SWT; BRK at 22 too
inline constexpr size_t kRating = 16;       // BRK: {mantissa, exponent}
inline constexpr size_t kTwoWayKind = 8;    // TWO: 1 single pole, 2 double pole, 3 single-pole toggle
inline constexpr size_t kSideSound = 10;    // TWO
inline constexpr size_t kMiddleSound = 12;  // TWO
inline constexpr size_t kCentre = 16;       // RTY, DST: {x, y} in the unturned picture
inline constexpr size_t kStart = 20;        // RTY, DST: bearing of position 0
inline constexpr size_t kSweep = 22;        // RTY, DST: degrees, >= 0 clockwise
inline constexpr size_t kStepSound = 24;    // RTY, DST
inline constexpr size_t kRotaryKind = 26;   // RTY: 1 rotary switch, 2 potentiometer
inline constexpr size_t kSpeedButton = 26;  // DST: {left, top, right, bottom}
inline constexpr size_t kSpeedSound = 34;   // DST
inline constexpr size_t kPeriodCount = 36;  // DST: n, then n int16 periods
} // namespace switchdef
inline constexpr int16_t kOnOffKinds = 3;
inline constexpr int16_t kTwoWayKinds = 3;
inline constexpr int16_t kRotaryKinds = 2;
inline constexpr int16_t kRotarySwitchKind = 1;
// A two-way switch finds its lever's third by dividing its longer side by 3.
inline constexpr int16_t kTwoWayMinimumSide = 3;
inline constexpr int16_t kRotaryCommonTerminal = -1;
// The whole size of an operated switch's definition (a distributor's with
// its periods, 0 when its count is damaged); 0 for another code.
size_t OperatedSwitchSize(int32_t partCode, const uint8_t* data, size_t size);
// Why no part can be made of the definition with its appearance, or null:
// a size not its kind's, a kind outside its range, a two-way cell under 3
// pixels, a knob not 1 <= positions <= |sweep| <= 360, a rotary switch's
// legs not -1 and 0 to rows - 1 once each, a period under 1. The supplies
// make nothing of such a definition, and the build refuses it.
const char* OperatedSwitchFault(int32_t partCode, const uint8_t* data, size_t size, const SPartAppearance& appearance);

} // namespace partrec

namespace partrec {

// Parts that act by themselves: relays, the thermal switch, the timer
// switch, sound sources and LEDs. Their definitions are int16 fields after
// the head (DefinitionFields); a part value {mantissa, exponent} is two
// fields, "NAME" and "NAME-exponent". A kind with a list has its count as
// the last field and the entries after it: a thermal switch's warm-up rows
// {heating rate per second, current threshold in amperes} (two part values
// each), a diode's glow thresholds in amperes (part values), a multi-sound
// box's sound ids (int16).
namespace code {
inline constexpr int32_t kRLY = MakePartCode("RLY");
inline constexpr int32_t kTHR = MakePartCode("THR");
inline constexpr int32_t kTIM = MakePartCode("TIM");
inline constexpr int32_t kSRC = MakePartCode("SRC");
inline constexpr int32_t kMSR = MakePartCode("MSR");
inline constexpr int32_t kDIO = MakePartCode("DIO");
inline constexpr int32_t kDPR = MakePartCode("DPR");
} // namespace code

bool IsSelfActingPart(int32_t partCode);
const std::vector<SDefinitionField>& SelfActingFields(int32_t partCode);
inline constexpr size_t kWarmUpRowEntrySize = 8;
inline constexpr size_t kSoundListEntrySize = 2;
// Byte offsets of the fields the supplies read.
namespace selfdef {
inline constexpr size_t kContact = 6;         // 'RSM' id: RLY, THR, TIM
inline constexpr size_t kCoil = 8;            // RLY 'RSM'
inline constexpr size_t kCoilThreshold = 10;  // RLY: watts
inline constexpr size_t kDelay = 14;          // RLY: seconds
inline constexpr size_t kChangeSound = 18;    // RLY
inline constexpr size_t kCooling = 8;         // THR: heat per second
inline constexpr size_t kWarmUpCount = 12;    // THR: n, then n warm-up rows
inline constexpr size_t kDrive = 8;           // TIM 'RSM'
inline constexpr size_t kTimerRectangle = 10; // TIM: {left, top, right, bottom}
inline constexpr size_t kStepSound = 20;      // TIM
inline constexpr size_t kDriveThreshold = 22; // TIM: watts
inline constexpr size_t kLargestSetting = 26; // TIM: seconds
inline constexpr size_t kResistance = 6;      // SRC, MSR 'RSM'
inline constexpr size_t kPowerThreshold = 8;  // SRC, MSR: watts
inline constexpr size_t kBurnSound = 12;      // SRC, MSR
inline constexpr size_t kInterval = 14;       // SRC, MSR: ticks
inline constexpr size_t kRepeat = 16;         // SRC, MSR: 0 or 1
inline constexpr size_t kSound = 18;          // SRC
inline constexpr size_t kBoxRectangle = 18;   // MSR: {left, top, right, bottom}
inline constexpr size_t kSoundChange = 28;    // MSR
inline constexpr size_t kSoundCount = 30;     // MSR: n, then n sound ids
inline constexpr size_t kDiode = 6;           // DIO, DPR 'DIM'
inline constexpr size_t kAcross = 8;          // DIO 'RSM'
inline constexpr size_t kSeries = 10;         // DIO 'RSM'
inline constexpr size_t kDiodeBurnSound = 12; // DIO
inline constexpr size_t kGlowCount = 14;      // DIO: n, then n thresholds
inline constexpr size_t kPairBurnSound = 8;   // DPR
inline constexpr size_t kLightThreshold = 10; // DPR: amperes
} // namespace selfdef
// The horn, an on/off source of the SRC code, with its own two sounds.
inline constexpr int16_t kHornVariant = 654;
inline constexpr int16_t kHornOnSound = 941;
inline constexpr int16_t kHornOffSound = 942;
inline constexpr int16_t kHornRows = 6; // 0 to 2 on, 3 and 4 off, 5 burnt
inline constexpr int16_t kDoubleRelayVariant = 610;
inline constexpr int16_t kDiodePairRows = 8;
// The whole size of the definition with its list (0 when the count is
// damaged); 0 for another code.
size_t SelfActingSize(int32_t partCode, const uint8_t* data, size_t size);
// The image ids a timer shows: base + 2n and base + 2n + 1 for n = 0 to its
// largest setting.
inline int32_t TimerImageCount(int16_t largestSetting) { return 2 * (int32_t{largestSetting} + 1); }
// Whether the module has the picture of that id (as an appearance's image
// id, before the module's base).
using HasImage = bool (*)(const void* context, int32_t imageId);
// Why no part can be made of the definition (the variant is its id) with
// its appearance, or null: a size not its kind's; a relay's, thermal
// switch's or sound source's picture without its rows; a horn not of 6
// rows; a cooling rate or pair threshold not above 0; a multi-sound source
// of no sounds or without one of its pictures; a timer of a largest
// setting under 1 or without one of its pictures; a diode of more glow
// thresholds than rows - 2, a pair not of 8 rows. Pictures are looked for
// with hasImage when it is given. The supplies make nothing of such a
// definition, and the build refuses it.
const char* SelfActingFault(int32_t partCode, int16_t variant, const uint8_t* data, size_t size,
                            const SPartAppearance& appearance, HasImage hasImage = nullptr,
                            const void* context = nullptr);

} // namespace partrec
