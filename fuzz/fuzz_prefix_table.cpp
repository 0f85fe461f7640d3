// SPDX-License-Identifier: GPL-3.0-or-later
// The prefix table and the formatter over it, from arbitrary resource bytes.
#include "Ruvuzivi/Simulator/ValueText.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<SEngineeringPrefix> rows = ParsePrefixTable(data, size);
    for (const SEngineeringPrefix& row : rows)
        if (row.text.GetLength() > 10)
            __builtin_trap();

    // Format a few values through the table as the meters would.
    FixedValueTextResources resources(std::vector<uint8_t>(data, data + size), {"unit"});
    ScopedValueTextResources scope(resources);
    double value = 1234.5;
    if (size >= sizeof(double))
        std::memcpy(&value, data + size - sizeof(double), sizeof(double));
    for (double v : {value, -value, 999.7, 0.0, 1e-300}) {
        char text[kEngineeringTextSize];
        double scaled = 0;
        FormatEngineeringValue(v, &scaled, text);
        if (std::strlen(text) >= kEngineeringTextSize)
            __builtin_trap();
        CString2 described;
        DescribeQuantity(v, 1, &described);
        if (static_cast<size_t>(described.GetLength()) >= kEngineeringTextSize + kUnitNameSize)
            __builtin_trap();
    }
    return 0;
}
