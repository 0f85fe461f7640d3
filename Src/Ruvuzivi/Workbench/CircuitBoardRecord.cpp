// SPDX-License-Identifier: GPL-3.0-or-later
// The board data record of a board (written for undo, lab files, ideas and
// the tour) and the two undo snapshots every board keeps.
#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Ruvuzivi/Parts/PartTypes.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBoardContents.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/CircuitWire.h"
#include "Ruvuzivi/Workbench/CircuitWireLayout.h"

namespace {

// A writer grows by what each write needs, from a small start.
constexpr int32_t kSnapshotCapacity = 8;

// Makes one part from its record entry, with the reader standing just after the signature. The bin
// does it when there is one. Otherwise a supply made for this one call does, and it is destroyed
// on return; fromBin plays no role on that path. The result is null when no supply can be made for
// the signature.
CircuitBinPart* PartFromRecord(CircuitBoard* board, DataReader& reader, const SCircuitPartSignature& signature,
                               int16_t fromBin, int16_t keepOutOfBin)
{
    if (CircuitPartInventory* bin = CircuitPartInventory::GetInstance())
        return bin->CreatePartFromRecord(board, &reader, signature, fromBin, keepOutOfBin);
    // Without a bin (a board on its own) the kind's supply makes it.
    const std::unique_ptr<CircuitPartSupply> supply(
        CreateSupply(partrec::SInventoryEntry{signature.mCode, signature.mVariant, 1}, 0));
    return supply ? supply->PlacePartFromRecord(board, &reader, 0, keepOutOfBin) : nullptr;
}

// The reader must stand at the floater's id. With a bin the whole entry is left to it; without one
// the id is read here to choose the supply, which then reads on from the place.
bool FloaterFromRecord(CircuitBoard* board, DataReader& reader, int16_t fromBin)
{
    if (CircuitPartInventory* bin = CircuitPartInventory::GetInstance())
        return bin->CreateFloaterFromRecord(board, &reader, fromBin);
    const int16_t id = reader.ReadValue<int16_t>();
    if (reader.Failed())
        return false;
    const std::unique_ptr<CircuitFloaterSupply> supply(CreateFloaterSupply(id));
    // An id with no supply is skipped, not refused: its place is still read so that the reader
    // ends after the entry, and the result is true if that read worked.
    if (!supply) {
        boardrec::SFloaterRecord skipped;
        return boardrec::ReadFloaterPlace(reader, skipped);
    }
    return supply->CreateFloaterFromRecord(board, &reader, 0) != nullptr;
}

// A floater's definition, when the program's own files hold it whole.
bool HasFloaterDefinition(int16_t id)
{
    // Existence is asked first, so an id from a record that names nothing never reaches the load
    // or the parser.
    if (!OwnResourceExists(boardrec::kFloaterTag, id))
        return false;
    EResourceRef data;
    boardrec::SFloaterDefinition definition;
    return data.Load(boardrec::kFloaterTag, id) &&
           boardrec::ParseFloaterDefinition(static_cast<const uint8_t*>(data.mData),
                                            GetResourceSize(boardrec::kFloaterTag, id), definition);
}

} // namespace

// Writes the same layout as SaveState with nothing in it: the header, then a zero count each for
// wires, parts and floaters.
void CircuitBoard::SaveEmptyState(std::unique_ptr<DataWriter>& slot)
{
    slot = std::make_unique<DataWriter>(kSnapshotCapacity);
    boardrec::WriteBoardHeader(*slot);
    for (int section = 0; section < 3; ++section)
        slot->WriteValue<int16_t>(0);
}

// Replaces whatever the slot held with a fresh record. The order of header, wires, parts and
// floaters must stay the same as the order in which ReadContents takes them, since no section
// carries a name or an offset.
void CircuitBoard::SaveState(std::unique_ptr<DataWriter>& slot)
{
    slot = std::make_unique<DataWriter>(kSnapshotCapacity);
    DataWriter& writer = *slot;
    boardrec::WriteBoardHeader(writer);
    WriteWires(writer);
    // Oldest first: the order the items joined the board, so a board read
    // back lists them as before.
    std::vector<CircuitBoardPart*> parts;
    for (auto it = mParts.rbegin(); it != mParts.rend(); ++it)
        if (auto* part = dynamic_cast<CircuitBoardPart*>(*it))
            parts.push_back(part);
    // The count is that of the filtered list, not of mParts, so it agrees with the number of
    // entries written after it. A count that was too high would make the reader take floater data
    // for a part.
    writer.WriteValue<int16_t>(static_cast<int16_t>(parts.size()));
    for (CircuitBoardPart* part : parts)
        part->WriteWithSignature(&writer);
    writer.WriteValue<int16_t>(static_cast<int16_t>(mFloaters.size()));
    for (auto it = mFloaters.rbegin(); it != mFloaters.rend(); ++it)
        (*it)->Write(&writer);
}

// A board with no wire layout still writes a zero count, because the reader expects a wire section
// in every record.
void CircuitBoard::WriteWires(DataWriter& writer)
{
    if (CircuitWireLayout* wires = GetWireLayout())
        wires->Write(&writer);
    else
        writer.WriteValue<int16_t>(0);
}

// The counterpart of WriteWires: without a layout, only a section with a count of zero is
// accepted.
bool CircuitBoard::ReadWires(DataReader& reader)
{
    if (CircuitWireLayout* wires = GetWireLayout())
        return wires->Read(&reader);
    const int16_t count = reader.ReadValue<int16_t>();
    return !reader.Failed() && count == 0;
}

bool CircuitBoard::ReadProbe(DataReader& reader, const SCircuitPartSignature& signature, int16_t fromBin)
{
    CircuitMultiTester* meters = CircuitMultiTester::GetInstance();
    return meters && meters->ReadProbe(this, &reader, signature, fromBin);
}

// Walks down column 0 and along row 0 from the corner and multiplies the two lengths, so it takes
// the holes to form a full rectangle starting at (0, 0). With 10 rows and 30 columns it gives 300.
// Stopping at INT16_MAX keeps the casts in range and lets the product fit in 32 bits.
int32_t CircuitBoard::CountHoles()
{
    int32_t rows = 0;
    int32_t columns = 0;
    while (rows < INT16_MAX && HasHole(CircuitBoardPosition(static_cast<int16_t>(rows), 0)))
        ++rows;
    while (columns < INT16_MAX && HasHole(CircuitBoardPosition(0, static_cast<int16_t>(columns))))
        ++columns;
    return rows * columns;
}

// Reads the wire count and the wires into contents without laying any of them. The layout is asked
// only whether it would take each one.
bool CircuitBoard::ReadWireSection(DataReader& reader, SBoardContents& contents)
{
    const int16_t count = reader.ReadValue<int16_t>();
    // The count is held against the bytes left before anything is reserved, so a short record
    // cannot ask for a large allocation. The product is taken in 64 bits to rule out overflow.
    if (reader.Failed() || count < 0 || int64_t{count} * int64_t{boardrec::kWireRecordSize} > reader.Remaining()) {
        mLoadError = count < 0 ? "a negative number of wires" : "the wire section is cut short";
        return false;
    }
    CircuitWireLayout* wires = GetWireLayout();
    // A count of zero is fine on a board without a layout. Past this test the loop can use the
    // layout without a null check, since it runs only when the count is above zero.
    if (count > 0 && !wires) {
        mLoadError = "wires on a board that has none";
        return false;
    }
    contents.wires.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        boardrec::SWireRecord wire;
        if (!boardrec::ReadWire(reader, wire) ||
            !wires->TakesWireRecord(CircuitBoardPosition(wire.fromRow, wire.fromColumn),
                                    CircuitBoardPosition(wire.toRow, wire.toColumn), wire.type, wire.variant)) {
            mLoadError = "a wire that cannot be laid";
            return false;
        }
        contents.wires.push_back(wire);
    }
    return true;
}

// Checks each part or probe and keeps its raw bytes for Build. The data and size must be those the
// reader was made over, because the bytes are cut out of data at offsets worked out from what the
// reader has left.
bool CircuitBoard::ReadPartSection(DataReader& reader, const uint8_t* data, int32_t size, SBoardContents& contents)
{
    const int16_t count = reader.ReadValue<int16_t>();
    if (reader.Failed() || count < 0) {
        mLoadError = reader.Failed() ? "the part section is cut short" : "a negative number of parts";
        return false;
    }
    // Every part's first leg has a hole of its own.
    if (count > CountHoles()) {
        mLoadError = "more parts than the board has holes";
        return false;
    }
    CircuitPartInventory* bin = CircuitPartInventory::GetInstance();
    CircuitMultiTester* meters = CircuitMultiTester::GetInstance();
    // The kinds the bin does not hold are made once for the whole record.
    std::vector<std::unique_ptr<CircuitPartSupply>> made;
    // Where each part stands: two of one kind on one hole at one angle are
    // one picture over another, which no board shows.
    std::set<std::tuple<int32_t, int16_t, int16_t, int16_t, int16_t>> places;
    contents.parts.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        SBoardPartEntry entry;
        if (!ReadPartSignature(&reader, &entry.signature, &entry.kind)) {
            mLoadError = "a part of a type this program does not know";
            return false;
        }
        const SCircuitPartSignature& signature = entry.signature;
        // Offset of the first byte after the signature. With a size of 200 and 150 bytes
        // remaining, the entry's own fields start at 50.
        const int32_t start = size - reader.Remaining();
        if (entry.kind == partrec::kKindMeterProbe) {
            // The check also has to move the reader past the probe's fields, as the end of the
            // entry is taken from where the reader stops.
            if (!meters || !meters->CheckProbe(this, &reader, signature, &entry.legs)) {
                mLoadError = "a meter probe no meter reads";
                return false;
            }
        } else if (entry.kind != partrec::kKindSupplied) {
            // Its record's length is unknown: nothing after it can be read.
            mLoadError = "a part of a kind this program does not know";
            return false;
        } else {
            // The variant names the part's definition: only one the
            // program's own files hold is looked at any further.
            if (!OwnResourceExists(partrec::PartCodeTag(signature.mCode), signature.mVariant)) {
                mLoadError = "a part this program does not have";
                return false;
            }
            // The supply is looked for in the bin, then among those made earlier for this record,
            // and only then made new. So a record with many parts of one kind builds that supply
            // once.
            CircuitPartSupply* supply = bin ? bin->FindSupply(signature, 0) : nullptr;
            for (size_t k = 0; !supply && k < made.size(); ++k)
                if (made[k]->GetSignature() == signature)
                    supply = made[k].get();
            if (!supply) {
                std::unique_ptr<CircuitPartSupply> fresh(
                    CreateSupply(partrec::SInventoryEntry{signature.mCode, signature.mVariant, 1}, 0));
                if (!fresh) {
                    mLoadError = "a part this program cannot make";
                    return false;
                }
                supply = fresh.get();
                // The raw pointer taken just before stays good: the vector owns the supplies
                // through unique_ptr, so when it grows it moves the pointers and not the supplies.
                made.push_back(std::move(fresh));
            }
            CircuitPartSupply::SCheckedPlacement placement;
            if (!supply->CheckRecord(this, &reader, &placement)) {
                mLoadError = "a part that cannot be placed as the record says";
                return false;
            }
            // The insert fails when the same code, variant, hole and angle are already in the set.
            // The same kind in the same hole at another angle passes this test. Probes are not
            // entered in the set.
            if (!places.emplace(signature.mCode, signature.mVariant, placement.hole.mRow, placement.hole.mColumn,
                                placement.angle)
                     .second) {
                mLoadError = "two parts of one kind in one place";
                return false;
            }
            entry.legs = std::move(placement.legs);
        }
        // Must come before the bytes are cut out: after a failed read the reader's position no
        // longer marks the end of a whole entry.
        if (reader.Failed()) {
            mLoadError = "the part section is cut short";
            return false;
        }
        const int32_t end = size - reader.Remaining();
        // Copies the range from start up to, but not including, end. If the entry started at 50 in
        // a record of 200 and 130 bytes remain now, bytes 50 to 69 are kept, 20 in all. They stay
        // in the record's byte order.
        entry.bytes.assign(data + start, data + end);
        contents.parts.push_back(std::move(entry));
    }
    return true;
}

// Reads the last section, which ReadContents asks for only in records new enough to have one. Each
// floater needs a definition, a quarter-turn angle and a corner within the frame.
bool CircuitBoard::ReadFloaterSection(DataReader& reader, SBoardContents& contents)
{
    const int16_t count = reader.ReadValue<int16_t>();
    // As with the wires, the fixed entry size lets the count be checked against the remaining
    // bytes before memory is reserved.
    if (reader.Failed() || count < 0 ||
        int64_t{count} * int64_t{boardrec::kFloaterRecordSize} > reader.Remaining()) {
        mLoadError = count < 0 ? "a negative number of floaters" : "the floater section is cut short";
        return false;
    }
    // Decorations on the board picture: a board shows no more of them than
    // it has holes, far more than any lab holds.
    if (count > CountHoles()) {
        mLoadError = "more floaters than the board has holes";
        return false;
    }
    // Only the frame's width and height are used, as the limits for x and y counted from 0. With a
    // width of 500, an x of 499 is accepted and 500 is refused.
    const CRect16 frame = GetFrameRect();
    contents.floaters.reserve(static_cast<size_t>(count));
    for (int16_t i = 0; i < count; ++i) {
        boardrec::SFloaterRecord floater;
        floater.id = reader.ReadValue<int16_t>();
        if (!boardrec::ReadFloaterPlace(reader, floater)) {
            mLoadError = "the floater section is cut short";
            return false;
        }
        if (!HasFloaterDefinition(floater.id)) {
            mLoadError = "a floater this program does not have";
            return false;
        }
        // Its corner on the board picture, where a child can see it.
        if (!partrec::IsQuarterTurn(floater.angle) || floater.x < 0 || floater.y < 0 ||
            floater.x >= frame.Width() || floater.y >= frame.Height()) {
            mLoadError = "a floater that cannot be placed as the record says";
            return false;
        }
        contents.floaters.push_back(floater);
    }
    return true;
}

// Needs both the wires and the legs of every entry, so it can run only after all sections are
// read. It compares positions alone and changes nothing on the board.
bool CircuitBoard::CheckLegsAgainstWires(const SBoardContents& contents)
{
    // The wires go on first; then a leg that comes into a hole no wire ends
    // in cuts the wire passing through it, and a part takes away a wire
    // between two of its own legs (or, a selected one, does not go on).
    // A board never holds such a wire: the board read would not be the
    // record's.
    std::set<CircuitBoardPosition> legs;
    // Probe legs are gathered with those of the parts, so both are held to the same rule.
    for (const SBoardPartEntry& part : contents.parts)
        legs.insert(part.legs.begin(), part.legs.end());
    if (legs.empty())
        return true;
    std::set<CircuitBoardPosition> ends;
    std::set<std::pair<CircuitBoardPosition, CircuitBoardPosition>> joined;
    for (const boardrec::SWireRecord& wire : contents.wires) {
        const CircuitBoardPosition from(wire.fromRow, wire.fromColumn);
        const CircuitBoardPosition to(wire.toRow, wire.toColumn);
        ends.insert(from);
        ends.insert(to);
        // The two ends are stored in sorted order, so a wire recorded from B to A is found when a
        // part's legs are looked up as A and B.
        joined.insert(std::minmax(from, to));
    }
    std::set<CircuitBoardPosition> passed;
    for (const boardrec::SWireRecord& wire : contents.wires) {
        // Only a wire whose corners hold a leg hole between them can pass
        // through one.
        const int16_t top = std::min(wire.fromRow, wire.toRow);
        const int16_t bottom = std::max(wire.fromRow, wire.toRow);
        const int16_t left = std::min(wire.fromColumn, wire.toColumn);
        const int16_t right = std::max(wire.fromColumn, wire.toColumn);
        const bool near = std::any_of(legs.begin(), legs.end(), [&](const CircuitBoardPosition& leg) {
            return leg.mRow >= top && leg.mRow <= bottom && leg.mColumn >= left && leg.mColumn <= right;
        });
        if (!near)
            continue;
        // The full path is worked out only for wires that passed the cheap rectangle test above.
        // That test may let through a wire that misses every leg, but the exact holes settle it.
        const std::vector<CircuitBoardPosition> path = ListWireHoles(CircuitBoardPosition(wire.fromRow, wire.fromColumn),
                                                                     CircuitBoardPosition(wire.toRow, wire.toColumn));
        // Leaves out the first and last hole, which are the wire's ends. A path of five holes adds
        // those at index 1, 2 and 3. Writing the test as k + 1 avoids the unsigned wrap that
        // size() - 1 would give on an empty path.
        for (size_t k = 1; k + 1 < path.size(); ++k)
            passed.insert(path[k]);
    }
    for (const SBoardPartEntry& part : contents.parts) {
        for (size_t i = 0; i < part.legs.size(); ++i) {
            // A wire whose path runs through (0, 2) is refused when a leg stands there, unless
            // some wire in the record also ends in (0, 2).
            if (passed.count(part.legs[i]) && !ends.count(part.legs[i])) {
                mLoadError = "a wire that a part's legs cut or take away";
                return false;
            }
            // Tries each pair of the part's legs once, and skips two legs that share a hole.
            for (size_t j = i + 1; j < part.legs.size(); ++j)
                if (part.legs[i] != part.legs[j] && joined.count(std::minmax(part.legs[i], part.legs[j]))) {
                    mLoadError = "a wire that a part's legs cut or take away";
                    return false;
                }
        }
    }
    return true;
}

// Turns the bytes into checked contents and leaves the board's items alone. On failure mLoadError
// says why, and contents may be partly filled, so the caller must not build from it.
bool CircuitBoard::ReadContents(const uint8_t* data, int32_t size, SBoardContents& contents)
{
    contents = SBoardContents{};
    bool swap = false;
    boardrec::SBoardHeader header;
    // A negative size is passed on as zero, since a plain cast to size_t would turn it into a huge
    // length.
    const boardrec::HeaderError refused =
        boardrec::CheckBoardHeader(data, size > 0 ? static_cast<size_t>(size) : 0, &swap, &header);
    if (refused != boardrec::HeaderError::None) {
        mLoadError = boardrec::HeaderErrorText(refused);
        return false;
    }
    contents.version = header.version;
    contents.swap = swap;
    DataReader reader = DataReader::OverCopy(data, size, swap ? 1 : 0);
    boardrec::SkipBoardHeader(reader, header);
    if (!ReadWireSection(reader, contents) || !ReadPartSection(reader, data, size, contents))
        return false;
    // Records older than kFloaterVersion end after the parts, so their floater list stays empty.
    if (contents.version >= boardrec::kFloaterVersion && !ReadFloaterSection(reader, contents))
        return false;
    if (reader.Failed()) {
        mLoadError = "the record is cut short";
        return false;
    }
    // The sections must use up the record exactly; bytes left over mean that a count and the data
    // disagree.
    if (reader.Remaining() != 0) {
        mLoadError = "the record holds more than its sections";
        return false;
    }
    return CheckLegsAgainstWires(contents);
}

// Puts the checked contents on the board: wires, then parts and probes, then floaters. It stops at
// the first failure and leaves what it has already placed, so Load has to clean up after a false.
bool CircuitBoard::Build(const SBoardContents& contents, int16_t fromBin, int16_t keepOutOfBin)
{
    {
        // The wires were decoded into fields while being checked, so they are written out again as
        // a section for ReadWires. That section is in the program's own byte order, which is why
        // its reader gets 0 for the swap.
        DataWriter section(static_cast<int32_t>(boardrec::kCountSize + contents.wires.size() * boardrec::kWireRecordSize));
        section.WriteValue<int16_t>(static_cast<int16_t>(contents.wires.size()));
        for (const boardrec::SWireRecord& wire : contents.wires)
            boardrec::WriteWire(section, wire);
        DataReader reader = DataReader::OverCopy(section.Data(), section.Size(), 0);
        if (!ReadWires(reader)) {
            mLoadError = "a wire section that cannot be read";
            return false;
        }
    }
    for (const SBoardPartEntry& entry : contents.parts) {
        // These are bytes straight from the record, so here the reader needs the record's swap
        // setting.
        DataReader reader =
            DataReader::OverCopy(entry.bytes.data(), static_cast<int32_t>(entry.bytes.size()), contents.swap ? 1 : 0);
        // The entry's bytes do not include the header, so the version has to be handed to the
        // reader separately.
        reader.SetVersion(contents.version);
        if (entry.kind == partrec::kKindMeterProbe) {
            if (!ReadProbe(reader, entry.signature, fromBin)) {
                mLoadError = "a meter probe no meter reads";
                return false;
            }
        } else if (!PartFromRecord(this, reader, entry.signature, fromBin, keepOutOfBin)) {
            mLoadError = "a part that cannot be placed";
            return false;
        }
    }
    for (const boardrec::SFloaterRecord& floater : contents.floaters) {
        // Like the wires, a floater is written out from its decoded fields and read back without a
        // swap.
        DataWriter record(static_cast<int32_t>(boardrec::kFloaterRecordSize));
        boardrec::WriteFloater(record, floater);
        DataReader reader = DataReader::OverCopy(record.Data(), record.Size(), 0);
        reader.SetVersion(contents.version);
        if (!FloaterFromRecord(this, reader, fromBin)) {
            mLoadError = "a floater that cannot be placed";
            return false;
        }
    }
    return true;
}

// Replaces the board with the record, or leaves it as it was. A record that fails the check
// touches nothing; one that fails while being built is undone from a snapshot taken just before.
// The result is true only when the new contents were built whole.
bool CircuitBoard::Load(const uint8_t* data, int32_t size, int16_t fromBin, int16_t keepOutOfBin, int16_t solve)
{
    mLoadError = "";
    // The whole record is read and checked first: one that fails anywhere
    // builds nothing.
    SBoardContents contents;
    if (!ReadContents(data, size, contents)) {
        platform::Trace("%s(%d): board data refused: %s\n", __FILE__, __LINE__, mLoadError);
        return false;
    }
    // The board as it is, should building what was checked still fail.
    std::unique_ptr<DataWriter> before;
    SaveState(before);
    // Kept so that a failed load can put the flag back, whatever clearing and rebuilding the board
    // does to it in between.
    const int16_t modified = mModified;

    CallRefresh();
    if (Build(contents, fromBin, keepOutOfBin)) {
        if (solve)
            SolveNow();
        return true;
    }
    // Putting the old board back goes through the same functions, which may set mLoadError
    // themselves. The first reason is kept here and restored afterwards, so the caller learns why
    // the load failed.
    const char* why = mLoadError;
    platform::Trace("%s(%d): board data checked but not built: %s\n", __FILE__, __LINE__, why);
    CallRefresh();
    SBoardContents back;
    // The snapshot is read and checked like any other record, because Build takes only contents.
    // It is built with the same fromBin and keepOutOfBin values that Undo uses.
    if (!ReadContents(before->Data(), before->Size(), back) || !Build(back, 1, 0))
        platform::Trace("%s(%d): the board could not be put back whole: %s\n", __FILE__, __LINE__, mLoadError);
    mLoadError = why;
    mModified = modified;
    if (solve)
        SolveNow();
    return false;
}

bool CircuitBoard::LoadResource(ResTag type, int16_t id, int16_t fromBin, int16_t keepOutOfBin, int16_t solve)
{
    EResourceRef resource;
    if (!resource.Load(type, id) || !resource.mData) {
        mLoadError = "the record is missing";
        platform::Trace("%s(%d): board data %d is missing\n", __FILE__, __LINE__, id);
        return false;
    }
    const uint32_t size = GetResourceSize(type, id);
    // The size is capped at the largest int32_t before the cast, as a larger value would turn
    // negative. The resource reference lives until Load has returned, so the data stays valid
    // throughout.
    return Load(static_cast<const uint8_t*>(resource.mData), static_cast<int32_t>(std::min<uint32_t>(size, 0x7FFFFFFF)),
                fromBin, keepOutOfBin, solve);
}

// Moves the snapshots on by one step after a change. If they hold A and B and the board now shows
// C, they become B and C, and Undo leads to B.
void CircuitBoard::CommitUndoPoint()
{
    // Without a change nothing moves. Otherwise a commit on an untouched board would make both
    // snapshots equal and lose the state to go back to.
    if (!mModified)
        return;
    // The move has to come before SaveState, which overwrites the current slot.
    mPreviousSnapshot = std::move(mCurrentSnapshot);
    mPreviousSnapshotReadyMade = mCurrentSnapshotReadyMade;
    SaveState(mCurrentSnapshot);
    mCurrentSnapshotReadyMade = mReadyMadeLab;
    mModified = 0;
}

// Loads the previous snapshot and solves the circuit. If a commit follows with the board marked as
// modified, the state just undone becomes the previous snapshot, so a second undo brings it back.
bool CircuitBoard::Undo()
{
    if (!mPreviousSnapshot)
        return false;
    // The snapshot is replaced by the commit after the click, not during
    // the load.
    if (!Load(mPreviousSnapshot->Data(), mPreviousSnapshot->Size(), 1, 0, 1))
        return false;
    // Set only after a successful load, so a failed undo leaves the flag matching the board that
    // is still there.
    mReadyMadeLab = mPreviousSnapshotReadyMade;
    return true;
}

// Makes both snapshots the board as it stands, so an undo straight afterwards leads back to this
// same state and not to one from before the reset.
void CircuitBoard::ResetUndo()
{
    SaveState(mPreviousSnapshot);
    SaveState(mCurrentSnapshot);
    mPreviousSnapshotReadyMade = mCurrentSnapshotReadyMade = mReadyMadeLab;
    mModified = 0;
}
