// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the save screen shows and writes, without the screen: the child's
// labs in their slots (each known by the picture the screen shows for it),
// the trash, the new lab, and OK's writing into the lab container. The
// writing is one batch of the container: after OK the file holds every
// change or, when anything failed, is as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CRscFile;
struct SLabSlot;

class SaveSlotShelf {
public:
    struct SSlot {
        int16_t picture = 0; // 0: empty
        std::string name;    // as edited, in the font's characters
        std::string stored;  // the bytes read from the container
        std::string shown;   // how the stored bytes were shown
        // The new lab's "untitled", which the first key typed replaces.
        bool placeholder = false;
    };
    // What went wrong: the error code and the alert's two entries.
    struct SFailure {
        int16_t code = 0;
        int16_t what = 0;
        int16_t where = 0;
    };

    // `slots` of the container's 250 are shown (at most 250).
    SaveSlotShelf(CRscFile& container, int16_t number, int16_t slots);
    ~SaveSlotShelf();

    // Reads the slot table and the names of the shown slots; `picture`
    // gives each lab its picture (a number above 0 of its own, or 0 when
    // it has none, and the lab is left out). The stored picture words are
    // replaced by these.
    void Load(const std::function<int16_t(int16_t labId)>& picture);

    // The id for a new lab: the container number plus the smallest offset
    // with no picture, name, board or table entry.
    int16_t NewLabId() const;
    bool NewLabPlaced() const;

    // OK: the trash emptied, the table in the slots' order, the new lab's
    // picture (`thumbnail`, the 'sprt' record) and board saved, the table
    // and every name written; `keepOnly` (the third button) saves no new
    // lab but still removes the trashed labs' boards. 0 when all of it was
    // written; otherwise nothing was, and `failure` says why.
    int16_t Save(const std::vector<uint8_t>& thumbnail, bool keepOnly, SFailure* failure);

    // The steps inside Save's batch.
    void ApplyChanges(const std::vector<uint8_t>& thumbnail);
    int16_t CommitRecords();
    int16_t WriteSlotTable();

    std::vector<SSlot> slots;
    std::vector<SSlot> trash;
    int16_t newLab = 0;       // the new lab's picture
    std::vector<uint8_t> board; // the new lab's board record

private:
    void Fail(int16_t code, int16_t what, int16_t where);

    CRscFile& mContainer;
    int16_t mNumber;
    std::vector<SLabSlot> mTable;
    struct SOperation {
        int16_t id;
        int16_t kind; // 1 add the board data, 2 remove it
    };
    std::vector<SOperation> mOperations;
    int16_t mThumbnailResult = 1;
    SFailure mFailure;
    bool mFailed = false;
};
