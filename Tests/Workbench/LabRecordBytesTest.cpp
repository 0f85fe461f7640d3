// SPDX-License-Identifier: GPL-3.0-or-later
// Every byte change that the lab's reader has refused stays refused, and
// refusing builds nothing. The verdicts were taken once from the reader as
// it stood and kept in Data/lab-record-refusals.txt: a few saved records
// (each shipped lab, and one board with every kind of part of the bin, the
// meters' probes, wires and floaters), and for each byte of them the
// offsets at which each of four changes (the lowest bit flipped, the
// highest bit flipped, the byte set to 00, the byte set to FF) was refused.
//
// With ZARAVI_WRITE_LAB_REFUSALS set to a file, the test writes the
// verdicts of the reader as it is now there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/HandleTable.h"
#include "Foundation/DataWriter.h"
#include "LabEngine.h"
#include "Platform/BinaryFile.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace code = partrec::code;

// One number serves twice in ShippedLabs: it opens the container and is the id of the slot table
// inside it.
constexpr int16_t kReadyMadeNumber = 2000;
const ResTag kSlot = MakeResTag("slot");
const ResTag kBoard = MakeResTag("data");

// The four changes of one byte.
struct SChange {
    // Also the word in the fixture's "refused" lines and the key into SRecordVerdicts::refused, so
    // a name changed here no longer finds the verdicts already kept.
    const char* name;
    uint8_t (*apply)(uint8_t);
};
// The two flips change any byte, but the two sets leave a byte alone that already holds 00 or FF;
// the writing loop skips those.
const SChange kChanges[] = {
    {"x01", [](uint8_t b) { return static_cast<uint8_t>(b ^ 0x01); }},
    {"x80", [](uint8_t b) { return static_cast<uint8_t>(b ^ 0x80); }},
    {"=00", [](uint8_t) { return uint8_t{0x00}; }},
    {"=ff", [](uint8_t) { return uint8_t{0xFF}; }},
};

// High half first, two digits a byte: 0x1a gives "1a". FromHex reads the same order back.
std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Bytes FromHex(const std::string& text)
{
    Bytes out;
    // Comparing i + 1 keeps the empty text out of the loop and drops a last digit that has no
    // partner.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return out;
}

// Offsets as runs: "3 5-9 12".
std::string Runs(const std::vector<size_t>& offsets)
{
    // The offsets must ascend, as the writing loop collects them. For 3 5 6 7 8 9 12 the first run
    // ends where it starts, the second grows from 5 to 9, and the third is 12 alone. No offsets
    // give an empty text.
    std::ostringstream out;
    for (size_t i = 0; i < offsets.size();) {
        size_t j = i;
        while (j + 1 < offsets.size() && offsets[j + 1] == offsets[j] + 1)
            ++j;
        out << (i ? " " : "") << offsets[i];
        if (j > i)
            out << '-' << offsets[j];
        i = j + 1;
    }
    return out.str();
}

// The inverse of Runs, reading to the end of the stream: "5-9" becomes 5, 6, 7, 8, 9. A line with
// nothing left gives an empty list, which means no change of that sort was refused.
std::vector<size_t> FromRuns(std::istream& in)
{
    std::vector<size_t> offsets;
    std::string run;
    while (in >> run) {
        const size_t dash = run.find('-');
        // Without a dash the position is npos, and substr then takes the whole word.
        const size_t first = std::stoul(run.substr(0, dash));
        const size_t last = dash == std::string::npos ? first : std::stoul(run.substr(dash + 1));
        for (size_t k = first; k <= last; ++k)
            offsets.push_back(k);
    }
    return offsets;
}

struct SRecordVerdicts {
    std::string name;
    Bytes record;
    // By the name of the change, the offsets whose changed byte made the record one the lab
    // refuses.
    std::map<std::string, std::vector<size_t>> refused;
};

std::filesystem::path FixturePath()
{
    return std::filesystem::path(ZARAVI_TEST_SOURCE_DIR) / "Tests" / "Workbench" / "Data" / "lab-record-refusals.txt";
}

// Lines whose first word is neither "record" nor "refused" are passed over, which is how the "#"
// heading is skipped. A file that cannot be opened gives an empty list, which the test must check
// for.
std::vector<SRecordVerdicts> ReadFixture()
{
    std::vector<SRecordVerdicts> records;
    std::ifstream file(FixturePath());
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "record") {
            SRecordVerdicts record;
            std::string hex;
            in >> record.name >> hex;
            record.record = FromHex(hex);
            records.push_back(record);
        } else if (word == "refused" && !records.empty()) {
            std::string name;
            std::string change;
            in >> name >> change;
            // The verdicts go to the record line read last, so each record must stand before its
            // own "refused" lines.
            records.back().refused[change] = FromRuns(in);
        }
    }
    return records;
}

class LabRecordBytes : public wbtest::LabEngine {
protected:
    bool Load(const Bytes& record)
    {
        const bool taken = board->Load(record.data(), static_cast<int32_t>(record.size()), 1, 0, 0);
        // The tests load again and again in one loop; what a load has put off disposing of is
        // cleared here, before the next one.
        GetCurrentModule()->RunDeferredDisposals();
        return taken;
    }
    Bytes Saved()
    {
        std::unique_ptr<DataWriter> slot;
        board->SaveState(slot);
        // Copied out, because the writer and its bytes go when this method returns.
        return Bytes(slot->Data(), slot->Data() + slot->Size());
    }

    // The ready-made labs, as the data folder holds them.
    std::vector<std::pair<int16_t, Bytes>> ShippedLabs()
    {
        std::vector<std::pair<int16_t, Bytes>> labs;
        platform::BinaryFile file;
        CRscFile container;
        const std::filesystem::path path = std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "lab2000.rsc";
        // The container is opened only once the file is. If either fails the list is empty, and
        // the caller goes on without any ready-made labs.
        if (file.Open(path, platform::BinaryFile::Access::Read, false, false) != 0 ||
            container.OpenOnFile(kReadyMadeNumber, &file) != 0)
            return labs;
        // Copies the bytes before the handle is released; a resource that is not there gives empty
        // bytes.
        auto resource = [&](ResTag type, int16_t id) {
            Bytes out;
            if (Handle handle = container.GetResource(type, id)) {
                const uint8_t* bytes = DerefHandle(handle);
                out.assign(bytes, bytes + container.GetResourceSize(handle));
                container.ReleaseResource(handle);
            }
            return out;
        };
        const Bytes table = resource(kSlot, kReadyMadeNumber);
        for (size_t i = 0; i + 4 <= table.size(); i += 4) {
            // An entry is four bytes, and the board's id is the last two, high byte first: 07 D1
            // is 2001. The loop's bound leaves out an incomplete entry at the end.
            const auto id = static_cast<int16_t>((table[i + 2] << 8) | table[i + 3]);
            labs.emplace_back(id, resource(kBoard, id));
        }
        // The container works on the file, so it is closed first.
        container.Close();
        file.Close();
        return labs;
    }

    // A board with one part of every kind the bin has, the meters' probes,
    // wires and floaters, as the board saves it. Each item is kept only if
    // the record with it loads, so the board is one the lab takes whole.
    Bytes EveryKindRecord()
    {
        struct SEntry {
            Bytes bytes;
        };
        // Low byte first, negatives in two's complement: 260 is written 04 01, and -1 is FF FF.
        auto field = [](Bytes& out, int16_t value) {
            out.push_back(static_cast<uint8_t>(value & 0xFF));
            out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        };
        std::vector<Bytes> wires;
        std::vector<Bytes> parts;
        std::vector<Bytes> floaters;
        // Builds the whole record from the lists as they are now: the header, then wires, parts
        // and floaters, each section led by its count. The reader expects this order.
        auto assemble = [&] {
            Bytes out;
            field(out, boardrec::kMagic);
            field(out, boardrec::kVersion);
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>((boardrec::kTag >> shift) & 0xFF));
            for (const auto* section : {&wires, &parts, &floaters}) {
                field(out, static_cast<int16_t>(section->size()));
                for (const Bytes& entry : *section)
                    out.insert(out.end(), entry.begin(), entry.end());
            }
            return out;
        };
        // Tries the entry in the whole record and takes it out again if the load is refused. So
        // after each call the lists still make a record that loads, and a later refusal is due to
        // the newest entry.
        auto keepIf = [&](std::vector<Bytes>& section, Bytes entry) {
            section.push_back(std::move(entry));
            if (!Load(assemble())) {
                section.pop_back();
                return false;
            }
            return true;
        };
        struct SKind {
            int32_t code;
            int16_t variant;
        };
        const SKind kinds[] = {
            {code::kBTY, 2},  {code::kBTY, 103}, {code::kRES, 1}, {code::kSTP, 1}, {code::kCND, 1}, {code::kINS, 1},
            {code::kLIT, 1},  {code::kFUZ, 1},   {code::kHET, 1}, {code::kSPN, 1}, {code::kCAP, 1}, {code::kIND, 1},
            {code::kTRN, 1},  {code::kSWT, 1},   {code::kSWT, 3}, {code::kBRK, 1}, {code::kTWO, 1}, {code::kTWO, 2},
            {code::kRTY, 1},  {code::kRTY, 2},   {code::kDST, 1}, {code::kRLY, 1}, {code::kTHR, 1}, {code::kTIM, 1},
            {code::kSRC, 1},  {code::kMSR, 1},   {code::kDIO, 1}, {code::kDPR, 1},
        };
        // Runs on through the kinds and the probes, so that a new item does not start again from
        // the first, filled places.
        int spot = 0;
        for (size_t k = 0; k < std::size(kinds); ++k) {
            const SKind& kind = kinds[k];
            // The kinds take the quarter turns in order: 0, 90, 180, 270, then 0 again.
            const auto angle = static_cast<int16_t>(90 * (k % 4));
            bool kept = false;
            for (int tries = 0; tries < 12 && !kept; ++tries, ++spot) {
                // A grid of five rows by six columns, five holes apart: spot 7 is row 11, column
                // 6. After 30 spots the places repeat.
                const auto row = static_cast<int16_t>(1 + 5 * (spot % 5));
                const auto column = static_cast<int16_t>(1 + 5 * ((spot / 5) % 6));
                // The flag can change which extra fields a kind has, and a record must have
                // exactly the size its fields need, so both layouts are tried at each place.
                for (const bool canFail : {true, false}) {
                    Bytes entry;
                    field(entry, PartTypeIndexOf(kind.code));
                    field(entry, kind.variant);
                    for (const int16_t value : {row, column, angle, int16_t{0}})
                        field(entry, value);
                    // The added bytes are zero, so every extra field of the part starts as 0.
                    entry.resize(entry.size() + boardrec::ExtraSize(boardrec::PartExtraFields(kind.code, canFail)));
                    if (keepIf(parts, entry)) {
                        kept = true;
                        break;
                    }
                }
            }
        }
        // The voltmeter's two tips and the ammeter's gauge.
        for (const auto& [probeCode, variant, flag] :
             {std::tuple{code::kVPB, int16_t{701}, kRedTip}, std::tuple{code::kVPB, int16_t{701}, kBlackTip},
              std::tuple{code::kIPB, int16_t{723}, int16_t{-1}}})
            for (int tries = 0; tries < 12; ++tries, ++spot) {
                Bytes entry;
                field(entry, PartTypeIndexOf(probeCode));
                field(entry, variant);
                // The probes' grid is shifted from the parts' by one row and two columns, so they
                // do not aim at the very same holes.
                field(entry, static_cast<int16_t>(2 + 5 * (spot % 5)));
                field(entry, static_cast<int16_t>(3 + 5 * ((spot / 5) % 6)));
                field(entry, 0);
                // The gauge has no tip flag: its -1 is only a mark in the table above and is
                // stored as 0.
                field(entry, flag < 0 ? int16_t{0} : flag);
                if (keepIf(parts, entry))
                    break;
            }
        // Wires along the top and down the left, and a floater at each angle.
        for (const auto& [r1, c1, r2, c2] : {std::tuple{0, 0, 0, 6}, std::tuple{0, 6, 4, 6}, std::tuple{3, 0, 3, 2},
                                             std::tuple{24, 0, 24, 9}, std::tuple{20, 29, 24, 29}}) {
            Bytes entry;
            for (const int value : {0, 0, r1, c1, r2, c2, 0})
                field(entry, static_cast<int16_t>(value));
            // The answer is not used: a wire the board refuses beside these parts is simply left
            // out.
            keepIf(wires, entry);
        }
        for (const auto& [id, x, y, angle] : {std::tuple{1, 10, 10, 0}, std::tuple{5, 300, 20, 90},
                                              std::tuple{6, 200, 300, 180}, std::tuple{2, 60, 250, 270}}) {
            Bytes entry;
            for (const int value : {id, x, y, angle})
                field(entry, static_cast<int16_t>(value));
            keepIf(floaters, entry);
        }
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return
        // one. The result is the board's own saved form, not the bytes put together here.
        EXPECT_TRUE(Load(assemble()));
        return Saved();
    }
};

TEST_F(LabRecordBytes, EveryByteChangeOnceRefusedIsStillRefusedAndBuildsNothing)
{
    const char* out = std::getenv("ZARAVI_WRITE_LAB_REFUSALS");
    // Unset and empty both mean the normal check against the fixture.
    if (out && *out) {
        std::vector<std::pair<std::string, Bytes>> records;
        records.emplace_back("every-kind", EveryKindRecord());
        for (const auto& [id, lab] : ShippedLabs())
            records.emplace_back("lab-" + std::to_string(id), lab);
        std::ofstream file(out);
        file << "# Byte changes of saved board records that the lab refused (see LabRecordBytesTest.cpp).\n"
             << "# record NAME HEX; refused NAME CHANGE OFFSETS (x01, x80: that bit flipped; =00, =ff: set).\n";
        for (const auto& [name, record] : records) {
            // The unchanged record must load first; otherwise a refusal would say nothing about
            // the changed byte.
            ASSERT_TRUE(Load(record)) << name << ": " << board->GetLoadError();
            file << "record " << name << ' ' << Hex(record) << '\n';
            for (const SChange& change : kChanges) {
                std::vector<size_t> refused;
                for (size_t at = 0; at < record.size(); ++at) {
                    Bytes changed = record;
                    changed[at] = change.apply(record[at]);
                    // An unchanged byte would only load the good record again, so it is no
                    // verdict. A change that is taken replaces the board, which does no harm here,
                    // as only the answer is kept.
                    if (changed[at] != record[at] && !Load(changed))
                        refused.push_back(at);
                }
                // Written even when nothing was refused, because the check demands a line for each
                // of the four changes.
                file << "refused " << name << ' ' << change.name << ' ' << Runs(refused) << '\n';
            }
        }
        return;
    }

    const std::vector<SRecordVerdicts> records = ReadFixture();
    // With no records the loops below would not run and the test would pass without checking
    // anything.
    ASSERT_FALSE(records.empty()) << FixturePath();
    for (const SRecordVerdicts& verdicts : records) {
        SCOPED_TRACE(verdicts.name);
        ASSERT_TRUE(Load(verdicts.record)) << board->GetLoadError();
        // The comparison is with what the board saves after loading, not with the record's bytes,
        // since the board may write a record it read in another form.
        const Bytes before = Saved();
        for (const SChange& change : kChanges) {
            const auto found = verdicts.refused.find(change.name);
            ASSERT_NE(found, verdicts.refused.end()) << change.name;
            for (const size_t at : found->second) {
                ASSERT_LT(at, verdicts.record.size());
                Bytes changed = verdicts.record;
                changed[at] = change.apply(changed[at]);
                // Only the offsets in the fixture are tried: a byte change that is newly refused
                // does not fail this test.
                EXPECT_FALSE(Load(changed)) << change.name << " at " << at;
                EXPECT_NE(std::string(board->GetLoadError()), "") << change.name << " at " << at;
                // Stops at the first difference: once a refused record has altered the board, the
                // comparisons after it would fail as well and hide which byte did it.
                ASSERT_EQ(Saved(), before) << change.name << " at " << at;
            }
        }
    }
}

} // namespace
