// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Simulator/ValueText.h"

#include "Engine/Core/LittleEndian.h"
#include "Engine/Core/ResourceCalls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

ValueTextResources* gResources = nullptr;

// The value as "%.3g" would show it, read back: a value a hair below a power
// of ten that prints as that power belongs with it.
double RoundedAsPrinted(double m)
{
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.2e", m);
    return std::strtod(buffer, nullptr);
}

void PrintWithPrefix(char* text, double number, const CString2& prefix)
{
    std::snprintf(text, kEngineeringTextSize, "%.3g %s", number, prefix.GetChars());
}

} // namespace

double DecodePartValue(const SPartValue* value)
{
    if (value->exponent == 0)
        return static_cast<double>(value->mantissa);
    return std::pow(10.0, static_cast<double>(value->exponent)) * static_cast<double>(value->mantissa);
}

int16_t RecordInt16(const uint8_t* bytes) { return static_cast<int16_t>(littleendian::Get16(bytes)); }

double DecodePartValue(const uint8_t* record)
{
    SPartValue value{RecordInt16(record), RecordInt16(record + 2)};
    return DecodePartValue(&value);
}

std::vector<SEngineeringPrefix> ParsePrefixTable(const uint8_t* data, size_t size)
{
    std::vector<SEngineeringPrefix> rows;
    if (data == nullptr || size < 2)
        return rows;
    int count = RecordInt16(data);
    size_t available = (size - 2) / 12;
    if (count <= 0)
        return rows;
    if (static_cast<size_t>(count) > available)
        count = static_cast<int>(available);
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const uint8_t* row = data + 2 + 12 * static_cast<size_t>(i);
        const char* chars = reinterpret_cast<const char*>(row + 2);
        // The text is meant to end with a zero byte; a full row without one
        // is taken as its 10 bytes and no further.
        size_t length = 0;
        while (length < 10 && chars[length] != '\0')
            ++length;
        rows.push_back({RecordInt16(row), CString2(chars, static_cast<int16_t>(length))});
    }
    return rows;
}

ValueTextResources* SetValueTextResources(ValueTextResources* resources)
{
    ValueTextResources* previous = gResources;
    gResources = resources;
    return previous;
}

ValueTextResources* GetValueTextResources()
{
    static ModuleValueTextResources sModule;
    return gResources != nullptr ? gResources : &sModule;
}

bool ModuleValueTextResources::LoadPrefixTable(std::vector<uint8_t>& bytes)
{
    uint32_t size = GetResourceSize(kPrefixTableTag, kPrefixTableId);
    void* copy = size != 0 ? LoadResourceCopy(kPrefixTableTag, kPrefixTableId) : nullptr;
    if (copy == nullptr)
        return false;
    const auto* data = static_cast<const uint8_t*>(copy);
    bytes.assign(data, data + size);
    FreeResourceCopy(copy);
    return true;
}

CString2 ModuleValueTextResources::GetUnitName(int16_t unit)
{
    // Empty for an index outside the list.
    return CString2(kUnitNameListId, unit);
}

bool FixedValueTextResources::LoadPrefixTable(std::vector<uint8_t>& bytes)
{
    if (mPrefixTable.empty())
        return false;
    bytes = mPrefixTable;
    return true;
}

CString2 FixedValueTextResources::GetUnitName(int16_t unit)
{
    if (unit < 1 || static_cast<size_t>(unit) > mUnitNames.size())
        return CString2();
    return mUnitNames[static_cast<size_t>(unit) - 1];
}

std::vector<uint8_t> FixedValueTextResources::BuildPrefixTable(const std::vector<SEngineeringPrefix>& rows)
{
    std::vector<uint8_t> bytes(2 + 12 * rows.size(), 0);
    littleendian::Put16(bytes.data(), static_cast<uint16_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        size_t at = 2 + 12 * i;
        littleendian::Put16(&bytes[at], static_cast<uint16_t>(rows[i].power));
        size_t length = std::min<size_t>(static_cast<size_t>(rows[i].text.GetLength()), 9);
        std::memcpy(&bytes[at + 2], rows[i].text.GetChars(), length);
    }
    return bytes;
}

void FormatEngineeringValue(double value, double* scaled, char* text)
{
    double sign = value < 0 ? -1.0 : 1.0;
    double m = std::fabs(value);
    *scaled = value;

    // The table is read afresh for every value: callers format a handful
    // per update, and the module may have changed in between.
    std::vector<SEngineeringPrefix> table;
    std::vector<uint8_t> bytes;
    if (GetValueTextResources()->LoadPrefixTable(bytes))
        table = ParsePrefixTable(bytes.data(), bytes.size());

    double rounded = RoundedAsPrinted(m);
    for (const SEngineeringPrefix& entry : table) {
        double p = std::pow(10.0, static_cast<double>(entry.power));
        if (m >= p) {
            *scaled = m / p * sign;
            PrintWithPrefix(text, *scaled, entry.text);
            return;
        }
        // Just below the power: within one part in a million, or close enough
        // that three digits would show the power itself (999.7 with the prefix
        // below would read "1e+03"); either way it is one of this prefix.
        if ((1 + 1e-6) * m >= p || (1 + 1e-9) * rounded >= p) {
            *scaled = sign;
            PrintWithPrefix(text, sign, entry.text);
            return;
        }
    }

    // No prefix fits. Very large values (only possible without a table) would
    // not fit the buffer in the plain form, so they keep the short one.
    int length = std::snprintf(text, kEngineeringTextSize, "%f", value);
    if (length < 0 || static_cast<size_t>(length) >= kEngineeringTextSize)
        std::snprintf(text, kEngineeringTextSize, "%.3g", value);
}

void DescribeQuantity(double value, int16_t unit, CString2* text)
{
    char buffer[kEngineeringTextSize];
    double scaled = 0;
    FormatEngineeringValue(value, &scaled, buffer);
    text->Assign(buffer);
    // A name is what its 32-byte buffer holds.
    const CString2 name = GetValueTextResources()->GetUnitName(unit);
    text->Append(name.GetChars(), std::min<int16_t>(name.GetLength(), kUnitNameSize - 1));
    if (std::fabs(scaled) != 1.0)
        text->Append("s");
}
