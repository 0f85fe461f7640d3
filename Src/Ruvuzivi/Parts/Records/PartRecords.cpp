// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/Records/PartRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "Engine/Core/LittleEndian.h"

namespace partrec {

using littleendian::Get16;
using littleendian::Get32;

// Parses, checks and encodes the little-endian part resources: type table, inventory, appearances
// and part definitions. A definition is a head followed by 16-bit fields, listed in order for each
// kind; the sizes and the offsets found by name derive from these lists, so a change to a list
// changes the layout. Where a table follows, the last listed field is its count. The parsers reset
// their output first and return a RecordError, while the two Fault functions return null or a
// message.
size_t ModelRecordSize(ResTag type)
{
    switch (type) {
    case kResistorTag: return 14;       // resistance, mode, limit, delay
    case kVoltageSourceTag: return 4;   // voltage
    case kCapacitorTag: return 14;      // capacitance, kind, rating, delay
    case kInductorTag: return 4;        // inductance
    case kJfetTag: return 10;           // channel, drain and source resistance
    case kCurrentSourceTag: return 4;   // current
    case kDiodeTag: return 16;          // series R, reverse limit, max current, time
    default: return 0;
    }
}

const char* RecordErrorText(RecordError error)
{
    // The switch has no default, so a compiler can warn when a new error lacks its text; the
    // return after it serves values outside the enumeration.
    switch (error) {
    case RecordError::None: return "no error";
    case RecordError::Short: return "shorter than its count or header says";
    case RecordError::BadCount: return "count out of range";
    case RecordError::BadName: return "name without its zero byte";
    case RecordError::BadAngle: return "angle not a quarter turn";
    case RecordError::BadCell: return "cell size or rows not positive";
    case RecordError::LegOffCell: return "a leg lies outside the cell";
    case RecordError::BadGroup: return "inventory group out of range";
    }
    return "unknown error";
}

// Hands the operated switches and the self-acting parts to their own lists, then picks among the
// lists here. An unknown code gets the empty list, which KnowsDefinition takes as its sign. The
// lists are statics, so a returned reference stays good while the program runs.
const std::vector<SDefinitionField>& DefinitionFields(int32_t partCode)
{
    if (IsOperatedSwitch(partCode))
        return OperatedSwitchFields(partCode);
    if (IsSelfActingPart(partCode))
        return SelfActingFields(partCode);
    static const std::vector<SDefinitionField> battery = {{"voltage", kVoltageSourceTag},
                                                          {"resistance", kResistorTag}};
    // Resistor, strip and fuse: the model and the sound of burning out.
    static const std::vector<SDefinitionField> burning = {{"resistance", kResistorTag}, {"sound", kSoundTag}};
    static const std::vector<SDefinitionField> conductor = {{"resistance", kResistorTag}};
    // The third value of a field is the size of one table row. It may stand only on the last
    // field, the one DefinitionTableEntrySize looks at.
    static const std::vector<SDefinitionField> bulb = {
        {"resistance", kResistorTag}, {"sound", kSoundTag}, {"thresholds", 0, kThresholdEntrySize}};
    static const std::vector<SDefinitionField> capacitor = {{"capacitance", kCapacitorTag}, {"sound", kSoundTag}};
    static const std::vector<SDefinitionField> inductor = {{"inductance", kInductorTag}};
    static const std::vector<SDefinitionField> heater = {{"resistance", kResistorTag},
                                                         {"sound", kSoundTag},
                                                         {"cooling", 0},
                                                         {"heating", 0},
                                                         {"thresholds", 0, kThresholdEntrySize}};
    static const std::vector<SDefinitionField> spinner = {{"resistance", kResistorTag},
                                                          {"sound", kSoundTag},
                                                          {"direction", 0},
                                                          {"rows", 0, kSpinnerRowEntrySize}};
    static const std::vector<SDefinitionField> transistor = {{"transistor", kJfetTag}};
    static const std::vector<SDefinitionField> none;
    switch (partCode) {
    case code::kBTY: return battery;
    case code::kRES:
    case code::kSTP:
    case code::kFUZ: return burning;
    case code::kCND:
    case code::kINS: return conductor;
    case code::kLIT: return bulb;
    case code::kCAP: return capacitor;
    case code::kIND: return inductor;
    case code::kHET: return heater;
    case code::kSPN: return spinner;
    case code::kTRN: return transistor;
    default: return none;
    }
}

bool KnowsDefinition(int32_t partCode) { return !DefinitionFields(partCode).empty(); }

// Each field takes 2 bytes, so a bulb's three make the head plus 6; table rows are not counted. An
// unknown code gives the size of the head alone and not 0, so this cannot tell whether a kind is
// known.
size_t DefinitionSize(int32_t partCode) { return kDescriptionHeadSize + 2 * DefinitionFields(partCode).size(); }

// 0 means no table or an unknown code. A distributor gives 0 as well, although its periods follow
// the fixed fields; OperatedSwitchSize adds those itself.
size_t DefinitionTableEntrySize(int32_t partCode)
{
    const std::vector<SDefinitionField>& fields = DefinitionFields(partCode);
    return fields.empty() ? 0 : fields.back().tableEntrySize;
}

size_t DefinitionSize(int32_t partCode, int16_t tableCount)
{
    // A negative count is taken as 0, because as a size_t it would wrap to a huge size.
    // SelfActingSize, which reads the count from data, reports such a count as size 0 instead.
    return DefinitionSize(partCode) + DefinitionTableEntrySize(partCode) * static_cast<size_t>(std::max<int16_t>(tableCount, 0));
}

// Adds 2 bytes for each field passed: a relay's threshold, third in its list, lies 4 bytes after
// the head. 0 can stand for a name not found, since no field starts inside the head.
size_t DefinitionFieldOffset(int32_t partCode, const char* name)
{
    size_t offset = kDescriptionHeadSize;
    for (const SDefinitionField& field : DefinitionFields(partCode)) {
        if (std::strcmp(field.name, name) == 0)
            return offset;
        offset += 2;
    }
    return 0;
}

// Checks no bounds: the caller must have made sure that 2 bytes are there at the offset.
int16_t RecordField(const uint8_t* data, size_t offset) { return static_cast<int16_t>(Get16(data + offset)); }

// The value is made unsigned before the shift, so a negative number is written as its two's
// complement: -2 is 0xFFFE and goes out as FE FF.
void PutInt16(std::vector<uint8_t>& out, int16_t value)
{
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value)));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
}

// Lowest byte first: 0x01020304 goes out as 04 03 02 01.
void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

namespace {

// The count word and whether count entries of entrySize follow in full.
RecordError ReadCount(const uint8_t* data, size_t size, size_t entrySize, int16_t& count)
{
    count = 0;
    if (!data || size < kCountSize)
        return RecordError::Short;
    count = static_cast<int16_t>(Get16(data));
    if (count < 0)
        return RecordError::BadCount;
    // The size is at least kCountSize by now, so the subtraction cannot wrap, and the count is not
    // negative, so the cast keeps its value. Bytes after the last entry are accepted.
    if (size - kCountSize < static_cast<size_t>(count) * entrySize)
        return RecordError::Short;
    return RecordError::None;
}

} // namespace

// All or nothing: a table cut short gives an error and an empty list, where ParseProbeList would
// keep the whole entries. ReadCount has made sure that every entry is there, so the loop needs no
// bounds test of its own.
RecordError ParsePartTypes(const uint8_t* data, size_t size, std::vector<SPartTypeEntry>& out)
{
    out.clear();
    int16_t count = 0;
    if (const RecordError error = ReadCount(data, size, kPartTypeEntrySize, count); error != RecordError::None)
        return error;
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kCountSize + i * kPartTypeEntrySize;
        out.push_back({static_cast<int32_t>(Get32(entry)), static_cast<int16_t>(Get16(entry + 4))});
    }
    return RecordError::None;
}

// The count is a signed 16-bit word, so more than 32767 entries could not be read back.
std::vector<uint8_t> EncodePartTypes(const std::vector<SPartTypeEntry>& entries)
{
    std::vector<uint8_t> out;
    PutInt16(out, static_cast<int16_t>(entries.size()));
    for (const SPartTypeEntry& entry : entries) {
        PutInt32(out, entry.code);
        PutInt16(out, entry.kind);
    }
    return out;
}

// Works as ParsePartTypes does, with entries that also carry a quantity. The values are passed on
// as they stand, so a quantity of 0 or below is left for the caller to deal with.
RecordError ParseInventory(const uint8_t* data, size_t size, std::vector<SInventoryEntry>& out)
{
    out.clear();
    int16_t count = 0;
    if (const RecordError error = ReadCount(data, size, kInventoryEntrySize, count); error != RecordError::None)
        return error;
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + kCountSize + i * kInventoryEntrySize;
        out.push_back({static_cast<int32_t>(Get32(entry)), static_cast<int16_t>(Get16(entry + 4)),
                       static_cast<int16_t>(Get16(entry + 6))});
    }
    return RecordError::None;
}

std::vector<uint8_t> EncodeInventory(const std::vector<SInventoryEntry>& entries)
{
    std::vector<uint8_t> out;
    PutInt16(out, static_cast<int16_t>(entries.size()));
    for (const SInventoryEntry& entry : entries) {
        PutInt32(out, entry.code);
        PutInt16(out, entry.variant);
        PutInt16(out, entry.quantity);
    }
    return out;
}

// The tests run in a fixed order and the first failure is the one reported. After an error out may
// already hold the header fields and the legs before the bad one, so it should be used only when
// the result is None.
RecordError ParseAppearance(const uint8_t* data, size_t size, SPartAppearance& out)
{
    out = SPartAppearance{};
    if (!data || size < kAppearanceHeaderSize)
        return RecordError::Short;
    // The search stops at the end of the name field, so a name without its zero byte cannot run on
    // into the numbers behind it.
    const void* end = std::memchr(data, 0, kAppearanceNameSize);
    if (!end)
        return RecordError::BadName;
    out.name.assign(reinterpret_cast<const char*>(data), static_cast<const uint8_t*>(end) - data);
    out.angle = RecordField(data, 32);
    out.imageId = RecordField(data, 34);
    out.rows = RecordField(data, 36);
    out.width = RecordField(data, 38);
    out.height = RecordField(data, 40);
    const int16_t count = RecordField(data, 42);
    if (!IsQuarterTurn(out.angle))
        return RecordError::BadAngle;
    if (out.rows <= 0 || out.width <= 0 || out.height <= 0)
        return RecordError::BadCell;
    // Tested before the size below, where a negative count cast to size_t would become huge.
    if (count < 0 || count > kMaxConnectors)
        return RecordError::BadCount;
    if (size - kAppearanceHeaderSize < static_cast<size_t>(count) * kConnectorEntrySize)
        return RecordError::Short;
    for (int16_t i = 0; i < count; ++i) {
        const size_t at = kAppearanceHeaderSize + i * kConnectorEntrySize;
        const SConnectorEntry leg{RecordField(data, at), RecordField(data, at + 2), RecordField(data, at + 4),
                                  RecordField(data, at + 6)};
        // The far edges are outside: in a cell 40 wide a leg at x = 39 is taken and one at x = 40
        // refused.
        if (leg.x < 0 || leg.y < 0 || leg.x >= out.width || leg.y >= out.height)
            return RecordError::LegOffCell;
        out.connectors.push_back(leg);
    }
    return RecordError::None;
}

std::vector<uint8_t> EncodeAppearance(const SPartAppearance& appearance)
{
    std::vector<uint8_t> out(kAppearanceNameSize, 0);
    // Leaves at least one byte of the zeroed name field untouched, so the name ends in the zero
    // that ParseAppearance looks for. A longer name is cut. The numbers after it are written
    // unchecked.
    const size_t length = std::min(appearance.name.size(), kAppearanceNameSize - 1);
    std::memcpy(out.data(), appearance.name.data(), length);
    PutInt16(out, appearance.angle);
    PutInt16(out, appearance.imageId);
    PutInt16(out, appearance.rows);
    PutInt16(out, appearance.width);
    PutInt16(out, appearance.height);
    PutInt16(out, static_cast<int16_t>(appearance.connectors.size()));
    for (const SConnectorEntry& leg : appearance.connectors) {
        PutInt16(out, leg.id);
        PutInt16(out, leg.terminal);
        PutInt16(out, leg.x);
        PutInt16(out, leg.y);
    }
    return out;
}

// Needs only the head to be present, so a whole definition can be passed in. The group must lie
// from 0 to kInventoryGroupCount - 1; on BadGroup the fields read are still in out.
RecordError ParseDescriptionHead(const uint8_t* data, size_t size, SDescriptionHead& out)
{
    out = SDescriptionHead{};
    if (!data || size < kDescriptionHeadSize)
        return RecordError::Short;
    out.orderKey = RecordField(data, 0);
    out.group = RecordField(data, 2);
    out.appearanceId = RecordField(data, 4);
    if (out.group < 0 || out.group >= kInventoryGroupCount)
        return RecordError::BadGroup;
    return RecordError::None;
}

// Width and height are those of the upright picture, whatever the two angles are. Going by way of
// 0 degrees lets six formulas serve every pair of angles; an angle other than 90, 180 or 270
// counts as 0. In a 40 x 20 picture (0, 0) turned from 0 to 90 becomes (20 - 1 - 0, 0) = (19, 0),
// and turning that back gives (0, 20 - 1 - 19) = (0, 0).
CPoint16 TurnPoint(CPoint16 point, int16_t fromAngle, int16_t toAngle, int16_t width, int16_t height)
{
    const int w = width;
    const int h = height;
    int x = point.x;
    int y = point.y;
    // Back to 0 degrees.
    switch (fromAngle) {
    // The pair holds copies of both new values, so x is not overwritten before y has been worked
    // out from it.
    case 90: std::tie(x, y) = std::pair(y, h - 1 - x); break;
    case 180: std::tie(x, y) = std::pair(w - 1 - x, h - 1 - y); break;
    case 270: std::tie(x, y) = std::pair(w - 1 - y, x); break;
    default: break;
    }
    // Then to the new angle.
    switch (toAngle) {
    case 90: std::tie(x, y) = std::pair(h - 1 - y, x); break;
    case 180: std::tie(x, y) = std::pair(w - 1 - x, h - 1 - y); break;
    case 270: std::tie(x, y) = std::pair(y, w - 1 - x); break;
    default: break;
    }
    return CPoint16(x, y);
}

// Rounds the longer side up to a multiple of 20: 20 gives (19 / 20 + 1) * 20 = 20, and 21 gives
// 40. As the longer side decides, the result is the same when a quarter turn swaps the two.
int16_t BinWidth(int16_t width, int16_t height)
{
    const int larger = std::max<int>(width, height);
    return static_cast<int16_t>(((larger - 1) / 20 + 1) * 20);
}

// Must name the same codes as the switch in OperatedSwitchFields: DefinitionFields hands over on
// this test, and a code missing there would get an empty list and count as unknown.
bool IsOperatedSwitch(int32_t partCode)
{
    return partCode == code::kSWT || partCode == code::kBRK || partCode == code::kTWO || partCode == code::kRTY ||
           partCode == code::kDST;
}

// The lists give the order of the fields in the record. OperatedSwitchFault reads some of them
// through the switchdef offsets instead, so a field that is moved or inserted here needs those
// changed with it.
const std::vector<SDefinitionField>& OperatedSwitchFields(int32_t partCode)
{
    static const std::vector<SDefinitionField> onOff = {
        {"contact", kResistorTag}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"kind", 0}, {"normally-open", 0}, {"closing-sound", 0}, {"opening-sound", 0}};
    static const std::vector<SDefinitionField> breaker = {
        {"contact", kResistorTag}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"rating", 0}, {"rating-exponent", 0}, {"closing-sound", 0}, {"opening-sound", 0}};
    static const std::vector<SDefinitionField> twoWay = {
        {"contact", kResistorTag}, {"kind", 0}, {"side-sound", 0}, {"middle-sound", 0}};
    static const std::vector<SDefinitionField> rotary = {
        {"resistance", kResistorTag}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"centre-x", 0}, {"centre-y", 0}, {"start", 0}, {"sweep", 0}, {"step-sound", 0}, {"kind", 0}};
    // Sweep is the ninth field here and in the rotary's list, which lets OperatedSwitchFault read
    // both kinds through the one kSweep offset.
    static const std::vector<SDefinitionField> distributor = {
        {"contact", kResistorTag}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"centre-x", 0}, {"centre-y", 0}, {"start", 0}, {"sweep", 0}, {"step-sound", 0},
        {"button-left", 0}, {"button-top", 0}, {"button-right", 0}, {"button-bottom", 0},
        {"speed-sound", 0}, {"periods", 0}};
    static const std::vector<SDefinitionField> none;
    switch (partCode) {
    case code::kSWT: return onOff;
    case code::kBRK: return breaker;
    case code::kTWO: return twoWay;
    case code::kRTY: return rotary;
    case code::kDST: return distributor;
    default: return none;
    }
}

// Gives 0 for a code that is no operated switch and, for a distributor, when the data is missing
// or cut short or its period count is negative. The other kinds have a fixed size and do not look
// at the data. A distributor with 3 periods takes its fixed size plus 6 bytes.
size_t OperatedSwitchSize(int32_t partCode, const uint8_t* data, size_t size)
{
    if (!IsOperatedSwitch(partCode))
        return 0;
    const size_t fixed = DefinitionSize(partCode);
    if (partCode != code::kDST)
        return fixed;
    if (!data || size < fixed)
        return 0;
    const int16_t count = RecordField(data, switchdef::kPeriodCount);
    return count < 0 ? 0 : fixed + 2 * static_cast<size_t>(count);
}

const char* OperatedSwitchFault(int32_t partCode, const uint8_t* data, size_t size, const SPartAppearance& appearance)
{
    const size_t whole = OperatedSwitchSize(partCode, data, size);
    // This test has to come first, since RecordField checks no bounds and the reads below rely on
    // the size being exact.
    if (!data || whole == 0 || size != whole)
        return "the definition's size is not its kind's";
    if (partCode == code::kSWT) {
        const int16_t kind = RecordField(data, switchdef::kSwitchKind);
        if (kind < 1 || kind > kOnOffKinds)
            return "an on/off switch's kind must be 1 to 3";
    }
    if (partCode == code::kTWO) {
        const int16_t kind = RecordField(data, switchdef::kTwoWayKind);
        if (kind < 1 || kind > kTwoWayKinds)
            return "a two-way switch's kind must be 1 to 3";
        if (std::max(appearance.width, appearance.height) < kTwoWayMinimumSide)
            return "a two-way switch's picture must be at least 3 pixels along its longer side";
    }
    // The remaining tests are about knobs, which only these two kinds have; the others are done
    // here.
    if (partCode != code::kRTY && partCode != code::kDST)
        return nullptr;
    if (partCode == code::kRTY) {
        const int16_t kind = RecordField(data, switchdef::kRotaryKind);
        if (kind < 1 || kind > kRotaryKinds)
            return "a rotary control's kind must be 1 or 2";
    }
    // Each position needs a step of at least a degree, and a knob turns
    // at most once round.
    const int sweep = std::abs(static_cast<int>(RecordField(data, switchdef::kSweep)));
    // The sign of the sweep is dropped, after widening to int so that even -32768 has a positive
    // counterpart. 12 positions over a sweep of -330 pass, while 12 over a sweep of 10 do not.
    if (appearance.rows < 1 || appearance.rows > sweep || sweep > 360)
        return "a knob needs 1 <= positions (rows) <= |sweep| <= 360";
    // The code is tested first because only the rotary's layout has a kind field; a distributor
    // holds something else there.
    const bool rotarySwitch =
        partCode == code::kDST || RecordField(data, switchdef::kRotaryKind) == kRotarySwitchKind;
    if (rotarySwitch) {
        // One slot for the common leg and one for each row. With the common terminal at -1,
        // terminal -1 takes slot 0 and terminal 2 takes slot 3, so 3 rows need 4 slots.
        std::vector<bool> seen(static_cast<size_t>(appearance.rows) + 1, false);
        for (const SConnectorEntry& leg : appearance.connectors) {
            const int at = leg.terminal - kRotaryCommonTerminal;
            if (at < 0 || at >= static_cast<int>(seen.size()) || seen[at])
                return "a rotary switch's legs must be -1 (common) and 0 to rows - 1, each once";
            seen[at] = true;
        }
        // No slot was taken twice, so equal numbers mean that every slot is filled; fewer legs
        // would leave a terminal missing.
        if (appearance.connectors.size() != seen.size())
            return "a rotary switch's legs must be -1 (common) and 0 to rows - 1, each once";
    }
    if (partCode == code::kDST) {
        // The count cannot be negative here, as OperatedSwitchSize would have given 0, and the
        // exact size test has shown that all the periods are there. They start right after the
        // fixed fields.
        const int16_t count = RecordField(data, switchdef::kPeriodCount);
        for (int16_t i = 0; i < count; ++i)
            if (RecordField(data, DefinitionSize(partCode) + 2 * static_cast<size_t>(i)) < 1)
                return "a distributor's periods must be at least 1 solution";
    }
    return nullptr;
}

// Has to agree with the cases in SelfActingFields, for the same reason as IsOperatedSwitch with
// its lists.
bool IsSelfActingPart(int32_t partCode)
{
    return partCode == code::kRLY || partCode == code::kTHR || partCode == code::kTIM || partCode == code::kSRC ||
           partCode == code::kMSR || partCode == code::kDIO || partCode == code::kDPR;
}

// The thermal, box and diode lists end in a field with a row size, so a table follows their fixed
// fields; the others are of fixed length. SelfActingFault reads single fields through the selfdef
// offsets, which must keep to the order given here.
const std::vector<SDefinitionField>& SelfActingFields(int32_t partCode)
{
    static const std::vector<SDefinitionField> relay = {
        {"contact", kResistorTag}, {"coil", kResistorTag}, {"threshold", 0}, {"threshold-exponent", 0},
        {"delay", 0}, {"delay-exponent", 0}, {"sound", kSoundTag}};
    static const std::vector<SDefinitionField> thermal = {
        {"contact", kResistorTag}, {"cooling", 0}, {"cooling-exponent", 0}, {"warm-up", 0, kWarmUpRowEntrySize}};
    static const std::vector<SDefinitionField> timer = {
        {"contact", kResistorTag}, {"drive", kResistorTag}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"reserved", 0}, {"step-sound", kSoundTag}, {"threshold", 0}, {"threshold-exponent", 0}, {"largest", 0}};
    static const std::vector<SDefinitionField> source = {
        {"resistance", kResistorTag}, {"threshold", 0}, {"threshold-exponent", 0}, {"burn-sound", kSoundTag},
        {"interval", 0}, {"repeat", 0}, {"sound", kSoundTag}};
    static const std::vector<SDefinitionField> box = {
        {"resistance", kResistorTag}, {"threshold", 0}, {"threshold-exponent", 0}, {"burn-sound", kSoundTag},
        {"interval", 0}, {"repeat", 0}, {"left", 0}, {"top", 0}, {"right", 0}, {"bottom", 0},
        {"reserved", 0}, {"change-sound", kSoundTag}, {"sounds", 0, kSoundListEntrySize}};
    static const std::vector<SDefinitionField> diode = {
        {"diode", kDiodeTag}, {"across", kResistorTag}, {"series", kResistorTag}, {"sound", kSoundTag},
        {"thresholds", 0, kThresholdEntrySize}};
    static const std::vector<SDefinitionField> pair = {
        {"diode", kDiodeTag}, {"sound", kSoundTag}, {"threshold", 0}, {"threshold-exponent", 0}};
    static const std::vector<SDefinitionField> none;
    switch (partCode) {
    case code::kRLY: return relay;
    case code::kTHR: return thermal;
    case code::kTIM: return timer;
    case code::kSRC: return source;
    case code::kMSR: return box;
    case code::kDIO: return diode;
    case code::kDPR: return pair;
    default: return none;
    }
}

size_t SelfActingSize(int32_t partCode, const uint8_t* data, size_t size)
{
    if (!IsSelfActingPart(partCode))
        return 0;
    const size_t fixed = DefinitionSize(partCode);
    const size_t entry = DefinitionTableEntrySize(partCode);
    // Without a table the size does not depend on the data, which may then be null.
    if (entry == 0)
        return fixed;
    if (!data || size < fixed)
        return 0;
    // The count is the last fixed field, so it lies 2 bytes before the end of the fixed part. A
    // diode with 3 thresholds takes its fixed size plus 3 * kThresholdEntrySize.
    const int16_t count = RecordField(data, fixed - 2);
    return count < 0 ? 0 : fixed + entry * static_cast<size_t>(count);
}

// Compares the definition with the part's appearance, as the rows must cover the states the part
// can show. The variant matters only for kSRC, where the horn has a row count of its own. Null
// means that no fault was found.
const char* SelfActingFault(int32_t partCode, int16_t variant, const uint8_t* data, size_t size,
                            const SPartAppearance& appearance, HasImage hasImage, const void* context)
{
    const size_t whole = SelfActingSize(partCode, data, size);
    if (!data || whole == 0 || size != whole)
        return "the definition's size is not its kind's";
    // Pictures are looked for in pairs, at the offset from the appearance's image id and one after
    // it. Without a hasImage function every pair counts as present, so the picture tests are
    // passed over.
    auto imagePair = [&](int32_t offset) {
        return !hasImage ||
               (hasImage(context, appearance.imageId + offset) && hasImage(context, appearance.imageId + offset + 1));
    };
    switch (partCode) {
    case code::kRLY:
    case code::kTHR:
        // At rest or closed, and actuated or open.
        if (appearance.rows < 2)
            return "a relay or thermal switch needs two rows (rest and actuated, closed and open)";
        if (partCode == code::kTHR && RecordField(data, selfdef::kCooling) <= 0)
            return "a thermal switch's cooling rate must be above 0, or it never closes again";
        return nullptr;
    case code::kTIM: {
        const int16_t largest = RecordField(data, selfdef::kLargestSetting);
        if (largest < 1)
            return "a timer's largest setting must be at least 1 second";
        // Setting 0 has its pair too: a largest setting of 10 asks for 11 pairs, at offsets 0 to
        // 21. The counter is wider than the setting because a 16-bit one could not get past 32767
        // to end the loop.
        for (int32_t n = 0; n <= largest; ++n)
            if (!imagePair(2 * n))
                return "a timer needs its 2 x (largest + 1) dial pictures";
        return nullptr;
    }
    case code::kSRC:
    case code::kMSR: {
        if (partCode == code::kSRC && variant == kHornVariant && appearance.rows != kHornRows)
            return "the horn needs 6 rows (0 to 2 on, 3 and 4 off, 5 burnt)";
        // An animation row and the burnt one.
        if (appearance.rows < 2)
            return "a sound source needs an animation row and its burnt row";
        if (partCode == code::kMSR) {
            const int16_t count = RecordField(data, selfdef::kSoundCount);
            if (count < 1)
                return "a multi-sound source needs at least one sound";
            // Sound i has its pictures at offsets 2 * i and 2 * i + 1, so 3 sounds need offsets 0
            // to 5.
            for (int32_t i = 0; i < count; ++i)
                if (!imagePair(2 * i))
                    return "a multi-sound source needs a picture for each of its sounds";
        }
        return nullptr;
    }
    // With 6 rows up to 4 thresholds are taken, leaving one row for dark and one for burnt; with 2
    // rows only a count of 0 passes. SelfActingSize has already ruled out a negative count.
    case code::kDIO:
        // Dark, n glow steps, burnt: a glow row on the last would read as burnt.
        if (RecordField(data, selfdef::kGlowCount) > appearance.rows - 2)
            return "a diode's glow thresholds need n + 2 rows (n <= rows - 2)";
        return nullptr;
    case code::kDPR:
        // With no current a threshold of 0 or less is already reached.
        if (RecordField(data, selfdef::kLightThreshold) <= 0)
            return "a diode pair's light threshold must be above 0, or it lights unfed";
        if (appearance.rows != kDiodePairRows)
            return "a diode pair needs 8 rows";
        return nullptr;
    default: return nullptr;
    }
}

} // namespace partrec

