// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers as parts and meters show them, and part-record constants as the
// models use them.
//
// Every electrical constant of a part record is a 16-bit mantissa and a
// 16-bit power-of-ten exponent (little-endian, as in the resource files).
// Value texts take their SI prefixes from the module's EXP 101 table and
// their unit names from string list 921 of the current module. Both come
// through a ValueTextResources source: by default the module resource files,
// or one that a test installs with a table of its own. The texts are the
// program's own strings (CString2), as every help line and read-out is.
#include "Visual/Base/CString2.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The in-memory form of a part value.
struct SPartValue {
    int16_t mantissa;
    int16_t exponent;
};

// Unit indexes of string list 921.
inline constexpr int16_t kUnitVoltage = 1;
inline constexpr int16_t kUnitResistance = 2;
inline constexpr int16_t kUnitCapacitance = 3;
inline constexpr int16_t kUnitInductance = 4;
inline constexpr int16_t kUnitPower = 5;
inline constexpr int16_t kUnitCurrent = 6;

// Resource tag and id of the prefix table, and the id of the unit names.
inline constexpr uint32_t kPrefixTableTag = 0x455850; // 'EXP'
inline constexpr int16_t kPrefixTableId = 101;
inline constexpr int16_t kUnitNameListId = 921;

// Size of the text buffer FormatEngineeringValue writes.
inline constexpr size_t kEngineeringTextSize = 32;
// Unit names are cut to fit a buffer of this size with their zero byte.
inline constexpr size_t kUnitNameSize = 32;

// mantissa x 10^exponent; an exponent of 0 gives the mantissa exactly.
double DecodePartValue(const SPartValue* value);
// The same from the 4 record bytes (mantissa, exponent; little-endian).
double DecodePartValue(const uint8_t* record);
// The 16-bit integer field at the record bytes (little-endian).
int16_t RecordInt16(const uint8_t* bytes);

// One row of the prefix table.
struct SEngineeringPrefix {
    int16_t power;
    CString2 text; // may be empty (the unit itself)
};

// Parses an EXP resource: int16 count, then 12-byte rows {int16 power,
// char[10] text}. A count larger than the data holds is cut to the rows
// present; a negative count gives no rows. Never reads past size.
std::vector<SEngineeringPrefix> ParsePrefixTable(const uint8_t* data, size_t size);

// Where value texts find their prefix table and unit names.
class ValueTextResources {
public:
    virtual ~ValueTextResources() = default;
    // The raw bytes of EXP 101; false when the current module has none.
    virtual bool LoadPrefixTable(std::vector<uint8_t>& bytes) = 0;
    // Entry unit (1-based) of string list 921; empty when absent.
    virtual CString2 GetUnitName(int16_t unit) = 0;
};

// Installs the source the value texts read (nullptr: the module resource
// files again). Returns the previous one.
ValueTextResources* SetValueTextResources(ValueTextResources* resources);
// The installed source, or the module resource files.
ValueTextResources* GetValueTextResources();

// The current module's EXP 101 and IST 921, through the resource calls.
// Without them (no resource files open, or a module lacking them) texts
// take the plain "%f" form and no unit name.
class ModuleValueTextResources : public ValueTextResources {
public:
    bool LoadPrefixTable(std::vector<uint8_t>& bytes) override;
    CString2 GetUnitName(int16_t unit) override;
};

// A source over fixed data, for the content compiler's checks and tests.
class FixedValueTextResources : public ValueTextResources {
public:
    FixedValueTextResources(std::vector<uint8_t> prefixTable, std::vector<CString2> unitNames)
        : mPrefixTable(std::move(prefixTable)), mUnitNames(std::move(unitNames)) {}
    bool LoadPrefixTable(std::vector<uint8_t>& bytes) override;
    CString2 GetUnitName(int16_t unit) override;

    // Builds EXP resource bytes from rows (texts longer than 9 are cut).
    static std::vector<uint8_t> BuildPrefixTable(const std::vector<SEngineeringPrefix>& rows);

private:
    std::vector<uint8_t> mPrefixTable;
    std::vector<CString2> mUnitNames; // entry 1 first
};

// Installs a source for the lifetime of the object.
class ScopedValueTextResources {
public:
    explicit ScopedValueTextResources(ValueTextResources& resources)
        : mPrevious(SetValueTextResources(&resources)) {}
    ~ScopedValueTextResources() { SetValueTextResources(mPrevious); }
    ScopedValueTextResources(const ScopedValueTextResources&) = delete;
    ScopedValueTextResources& operator=(const ScopedValueTextResources&) = delete;

private:
    ValueTextResources* mPrevious;
};

// Writes value with the first prefix of the table that fits, as
// "<number> <prefix>" ("%.3g %s"), into text (kEngineeringTextSize bytes,
// always zero-terminated). *scaled receives the number that was printed.
// Without a fitting prefix (below the smallest power, zero, no table) the
// value is printed with "%f" and *scaled is the value itself.
void FormatEngineeringValue(double value, double* scaled, char* text);

// Replaces *text with the formatted value followed directly by the unit
// name, plus "s" unless the printed number is exactly 1 in magnitude.
void DescribeQuantity(double value, int16_t unit, CString2* text);
