// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Parts/ModelRecordLoad.h"

#include <cmath>

#include "Platform/Trace.h"
#include "Ruvuzivi/Simulator/ValueText.h"

namespace partload {

// Finds the record's id in the definition, loads that record and test-decodes its resistance, so
// that a caller who gets true can build a model from it. After false the content of out must not
// be used: it may hold a record whose value is not finite.
bool LoadResistorRecord(int32_t partCode, const partrec::SInventoryEntry& entry, const uint8_t* definition,
                        ResistorRecord& out)
{
    const int16_t id = partrec::RecordField(definition, partrec::DefinitionFieldOffset(partCode, "resistance"));
    if (!LoadRecord(partrec::kResistorTag, id, out)) {
        platform::Trace("%s(%d): part %s %d: its RSM %d is missing or short\n", __FILE__, __LINE__,
                        ResTagText(partrec::PartCodeTag(partCode)).c_str(), entry.variant, id);
        return false;
    }
    const double resistance = DecodePartValue(out.data());
    if (!std::isfinite(resistance)) {
        platform::Trace("%s(%d): part %s %d: RSM %d has no finite resistance\n", __FILE__, __LINE__,
                        ResTagText(partrec::PartCodeTag(partCode)).c_str(), entry.variant, id);
        return false;
    }
    return true;
}

// The count is the last 16-bit field of the fixed part, so the definition must hold at least that
// part. The size is then checked against the fixed part plus all the entries counted; -1 stands
// for a negative count or a table cut short, while 0 is a valid empty table.
int16_t TableCount(int32_t partCode, const uint8_t* definition, size_t size)
{
    const int16_t count = partrec::RecordField(definition, partrec::DefinitionSize(partCode) - 2);
    if (count < 0 || size < partrec::DefinitionSize(partCode, count))
        return -1;
    return count;
}

namespace {

// Each threshold finite and above the one before, the first above 0.
bool Rising(double threshold, double previous) { return std::isfinite(threshold) && threshold > previous; }

} // namespace

bool DecodeThresholds(const uint8_t* entries, int16_t count, NArray<double>& out)
{
    // Starting from 0 makes the same test cover the first threshold. The values 1, 2, 2 fail at
    // the third, as equal ones do not rise. The array must already have count elements, and after
    // a failure it is only partly filled.
    double previous = 0;
    for (int16_t i = 0; i < count; ++i) {
        const double threshold = DecodePartValue(entries + i * partrec::kThresholdEntrySize);
        if (!Rising(threshold, previous))
            return false;
        out.ElementAt(i) = threshold;
        previous = threshold;
    }
    return true;
}

std::optional<NArray<double>> LoadThresholds(const char* kind, const partrec::SInventoryEntry& entry,
                                             const partrec::SPartAppearance& appearance, const uint8_t* definition,
                                             size_t size)
{
    const int16_t count = TableCount(entry.code, definition, size);
    // A level past the rows before the burnt one would show the burnt row
    // on a live part, or no row at all.
    if (count < 0 || count > appearance.rows - 2) {
        platform::Trace("%s(%d): %s %d: %d thresholds for %d rows\n", __FILE__, __LINE__, kind, entry.variant, count,
                        appearance.rows);
        return std::nullopt;
    }
    // Sized in advance, since DecodeThresholds writes to existing elements and does not add any.
    NArray<double> thresholds(count, ChunkFor(count));
    if (!DecodeThresholds(definition + partrec::DefinitionSize(entry.code), count, thresholds)) {
        platform::Trace("%s(%d): %s %d: its thresholds do not rise above 0\n", __FILE__, __LINE__, kind, entry.variant);
        return std::nullopt;
    }
    return thresholds;
}

bool DecodeSpinnerRows(const uint8_t* entries, int16_t count, NArray<SPowerRunTimeFrameRate>& out)
{
    double previous = 0;
    for (int16_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + i * partrec::kSpinnerRowEntrySize;
        SPowerRunTimeFrameRate row;
        // An entry is a 16-bit frame interval followed at offset 2 by the encoded power threshold.
        // The interval must be at least 1, and the thresholds must rise as in DecodeThresholds.
        row.mFrameInterval = partrec::RecordField(entry, 0);
        row.mPowerThreshold = DecodePartValue(entry + 2);
        if (row.mFrameInterval < 1 || !Rising(row.mPowerThreshold, previous))
            return false;
        out.ElementAt(i) = row;
        previous = row.mPowerThreshold;
    }
    return true;
}

int16_t CountReached(const NArray<double>& thresholds, double power)
{
    int16_t count = 0;
    // Stops at the first threshold above the power, which is right only because the table rises. A
    // threshold counts as reached when the power equals it: for 1, 2 and 4 a power of 2 gives 2. A
    // power that is not a number fails the first comparison and gives 0.
    while (count < thresholds.GetSize() && thresholds.GetAt(count) <= power)
        ++count;
    return count;
}

int16_t CountReached(const NArray<SPowerRunTimeFrameRate>& rows, double power)
{
    int16_t count = 0;
    // The same search by each row's threshold. For a result n above 0 the last row reached is the
    // one at n - 1; 0 means that the power is too low for the first row.
    while (count < rows.GetSize() && rows.GetAt(count).mPowerThreshold <= power)
        ++count;
    return count;
}

} // namespace partload
