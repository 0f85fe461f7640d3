// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/SaveSlotShelf.h"

#include <algorithm>

#include "Engine/Core/CRscFile.h"
#include "Platform/BinaryFile.h"
#include "Ruvuzivi/Workbench/LabContainer.h"

namespace {

// Every (type, id) record goes. A damaged table may name negative ids,
// which the range removal does not take: those go one by one.
int16_t RemoveAll(CRscFile& rsc, ResTag type, int16_t id)
{
    if (id >= 0)
        return rsc.RemoveResourceRange(type, id, id);
    // GetResource hands over a handle on the record, so it is disposed on every pass, whether or
    // not the removal worked. The guard ends the loop even if HasResource goes on answering yes.
    for (int guard = 0; guard < 1000 && rsc.HasResource(type, id); ++guard) {
        Handle h = rsc.GetResource(type, id);
        if (!h)
            return rsc::kBadFile;
        const int16_t r = rsc.RemoveResource(h);
        DisposeHandle(h);
        if (r != 0)
            return r;
    }
    return rsc::kOk;
}

} // namespace

// slots may be shorter than mTable but not longer: the count is clamped to 0..kLabSlotCount, while
// mTable has kLabSlotCount entries from the start. So a slot's index is also a valid index into
// mTable, which ApplyChanges and WriteSlotTable rely on.
SaveSlotShelf::SaveSlotShelf(CRscFile& container, int16_t number, int16_t count)
    : slots(static_cast<size_t>(std::clamp<int16_t>(count, 0, kLabSlotCount))), mContainer(container),
      mNumber(number), mTable(static_cast<size_t>(kLabSlotCount))
{
}

SaveSlotShelf::~SaveSlotShelf() = default;

void SaveSlotShelf::Load(const std::function<int16_t(int16_t labId)>& picture)
{
    LabSlotTable table{};
    ReadLabSlotTable(mContainer, mNumber, ELabSlotOrder::kNative, &table);
    mTable.assign(table.begin(), table.end());
    for (size_t i = 0; i < mTable.size(); ++i) {
        // The word ties a table entry to the slot showing its lab. Entries past the shown slots
        // keep word 0, which no picture matches, so they go back into the written table as they
        // were read.
        SLabSlot& entry = mTable[i];
        // The picture words on the disk are of another run: this run's.
        entry.word = 0;
        if (entry.labId == 0 || i >= slots.size())
            continue;
        const int16_t shown = picture ? picture(entry.labId) : int16_t{0};
        if (shown <= 0)
            continue;
        entry.word = static_cast<uint16_t>(shown);
        SSlot& slot = slots[i];
        slot.picture = shown;
        // name starts out equal to shown, and WriteSlotTable later takes a difference between the
        // two as an edit.
        slot.stored = ReadLabName(mContainer, entry.labId);
        slot.shown = ShownLabName(slot.stored);
        slot.name = slot.shown;
    }
}

bool SaveSlotShelf::NewLabPlaced() const
{
    // Without the test for newLab > 0, a shelf with no new lab would match every empty slot, as
    // both hold 0.
    return newLab > 0 && std::any_of(slots.begin(), slots.end(), [&](const SSlot& s) { return s.picture == newLab; });
}

int16_t SaveSlotShelf::NewLabId() const
{
    static constexpr ResTag kinds[] = {kLabThumbnailType, kLabNameType, kLabDataType};
    // With number 1000, a table entry for 1000 and a lone name record 1001, the answer is 1002. A
    // lab trashed in the same save still has its board record here, since CommitRecords removes it
    // later, so its id is not handed out again. 0 means that no id is free.
    for (int32_t offset = 0; offset < kLabSlotCount; ++offset) {
        const int16_t id = static_cast<int16_t>(mNumber + offset);
        bool used = std::any_of(mTable.begin(), mTable.end(), [&](const SLabSlot& s) { return s.labId == id; });
        for (ResTag kind : kinds)
            used = used || mContainer.HasResource(kind, id);
        if (!used)
            return id;
    }
    return 0;
}

void SaveSlotShelf::Fail(int16_t code, int16_t what, int16_t where)
{
    // The first failure is the one reported; later ones do not overwrite it.
    if (!mFailed)
        mFailure = SFailure{code, what, where};
    mFailed = true;
}

// The order matters: trashed labs leave the table first, then the remaining entries move to their
// slots, then empty slots are cleared, and the new lab comes last. Board records are not touched
// here but queued in mOperations for CommitRecords.
void SaveSlotShelf::ApplyChanges(const std::vector<uint8_t>& thumbnail)
{
    // The trash is emptied: its labs go from the container.
    for (const SSlot& t : trash) {
        // A new lab dropped in the trash was never stored, so there is nothing to remove.
        if (t.picture <= 0 || t.picture == newLab)
            continue;
        for (SLabSlot& entry : mTable) {
            if (entry.labId == 0 || entry.word != static_cast<uint16_t>(t.picture))
                continue;
            mOperations.push_back({entry.labId, 2});
            for (ResTag kind : {kLabThumbnailType, kLabNameType}) {
                const int16_t r = RemoveAll(mContainer, kind, entry.labId);
                if (r != 0)
                    Fail(r, 7, 3);
            }
            // The id is needed for the removals above, so the entry is cleared only after them.
            entry = SLabSlot{};
            break;
        }
    }
    // The table in the slots' order: each slot's lab changes place with
    // the entry there.
    for (size_t i = 0; i < slots.size(); ++i) {
        const int16_t picture = slots[i].picture;
        if (picture <= 0 || picture == newLab)
            continue;
        // If the table holds pictures 11, 12 and the slots show 12, 11, slot 0 finds 12 at entry 1
        // and swaps, and slot 1 then finds 11 already in place. Swapping rather than copying keeps
        // the displaced entry findable for its own slot.
        for (size_t j = 0; j < mTable.size(); ++j) {
            if (mTable[j].labId != 0 && mTable[j].word == static_cast<uint16_t>(picture)) {
                std::swap(mTable[i], mTable[j]);
                break;
            }
        }
    }
    // A shown slot the screen shows empty holds no lab (the labs that
    // moved took their entries along).
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].picture <= 0 && mTable[i].labId != 0)
            mTable[i] = SLabSlot{};
    // The new lab.
    for (size_t i = 0; i < slots.size(); ++i) {
        if (newLab <= 0 || slots[i].picture != newLab)
            continue;
        const int16_t id = NewLabId();
        if (id == 0) {
            // Every id of the container is taken.
            mThumbnailResult = 0;
            Fail(rsc::kNotFound, 8, 3);
            break;
        }
        int16_t r = thumbnail.empty() ? rsc::kBadThumbnailSize : int16_t{0};
        if (r == 0)
            r = mContainer.RemoveResourceRange(kLabThumbnailType, id, id);
        if (r == 0)
            r = mContainer.AddResourceData(thumbnail.data(), static_cast<int32_t>(thumbnail.size()),
                                           kLabThumbnailType, id);
        mThumbnailResult = r == 0 ? 1 : 0;
        if (r != 0) {
            Fail(r, 3, 2);
            break;
        }
        // The entry is made only once the thumbnail is stored, so the table does not name a lab
        // without a picture.
        mTable[i] = SLabSlot{static_cast<uint16_t>(newLab), id};
        mOperations.push_back({id, 1});
        break;
    }
}

// Returns 1 for success and 0 for failure, the reverse of Save; the error itself goes through
// Fail.
int16_t SaveSlotShelf::CommitRecords()
{
    if (!mThumbnailResult)
        return 0;
    for (const SOperation& op : mOperations) {
        // The old board goes in both cases: kind 2 ends there, kind 1 then adds the new one under
        // the same id.
        int16_t r = RemoveAll(mContainer, kLabDataType, op.id);
        if (r == 0 && op.kind == 1)
            r = mContainer.AddResourceData(board.data(), static_cast<int32_t>(board.size()), kLabDataType, op.id);
        if (r != 0) {
            Fail(r, 9, 4);
            return 0;
        }
    }
    return 1;
}

int16_t SaveSlotShelf::WriteSlotTable()
{
    const std::vector<uint8_t> bytes = EncodeLabSlotTable(mTable.data(), kLabSlotCount, ELabSlotOrder::kNative);
    int16_t r = mContainer.RemoveResourceRange(kLabSlotType, mNumber, mNumber);
    if (r == 0)
        r = mContainer.AddResourceData(bytes.data(), static_cast<int32_t>(bytes.size()), kLabSlotType, mNumber);
    if (r != 0) {
        Fail(r, 5, 2);
        return 0;
    }
    // After ApplyChanges entry i belongs to slot i, so the id comes from the table and the name
    // from the slot.
    for (size_t i = 0; i < mTable.size() && i < slots.size(); ++i) {
        const int16_t id = mTable[i].labId;
        if (id == 0)
            continue;
        const SSlot& slot = slots[i];
        // A lab whose name the child left as it was shown keeps its name
        // record as it is: its bytes, an empty name, or none at all.
        const bool isNew = newLab > 0 && slot.picture == newLab;
        if (!isNew && slot.name == slot.shown)
            continue;
        std::string name = slot.name;
        if (name.empty())
            name = kUntitledLabName;
        r = RemoveAll(mContainer, kLabNameType, id);
        if (r == 0)
            r = mContainer.AddResourceData(name.data(), static_cast<int32_t>(name.size()), kLabNameType, id);
        if (r != 0) {
            Fail(r, 5, 2);
            return 0;
        }
    }
    return 1;
}

int16_t SaveSlotShelf::Save(const std::vector<uint8_t>& thumbnail, bool keepOnly, SFailure* failure)
{
    mFailed = false;
    mFailure = SFailure{};
    mOperations.clear();
    mThumbnailResult = 1;
    // AbandonBatch undoes the container but not mTable, so the table is copied here and put back
    // on failure.
    const std::vector<SLabSlot> before = mTable;
    int16_t r = mContainer.BeginBatch();
    if (r != 0) {
        Fail(r, 9, 4);
    } else {
        if (keepOnly) {
            // The new lab stays out: it goes nowhere.
            for (SSlot& s : slots)
                if (s.picture > 0 && s.picture == newLab)
                    s = SSlot{};
        }
        ApplyChanges(thumbnail);
        // WriteSlotTable's answer can be ignored because it also sets mFailed, which decides
        // between abandoning and committing.
        if (!mFailed && CommitRecords())
            WriteSlotTable();
        if (mFailed) {
            mContainer.AbandonBatch();
        } else if ((r = mContainer.CommitBatch()) != 0) {
            Fail(r, 9, 4);
        }
    }
    if (mFailed) {
        mTable = before;
        if (failure)
            *failure = mFailure;
        // A failure recorded with code 0 would look like success to the caller, so it becomes
        // kBadFile.
        return mFailure.code != 0 ? mFailure.code : rsc::kBadFile;
    }
    return 0;
}
