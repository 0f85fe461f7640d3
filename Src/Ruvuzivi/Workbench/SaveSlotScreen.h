// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The save screen: the child's own labs in slots with pictures and names,
// the board now as a new lab to drag into a free slot, and a trash can.
// Labs move between free slots, go into the trash and come back out, and
// their names are edited in place; OK writes the result into the lab
// container in one step, so the container holds every change or none.
//
// The slots are a model of rows x columns; the screen shows a window of
// two rows of it, whose cells (picture, frame and name field) show the
// slots of the rows scrolled to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"
#include "Platform/PaletteDevice.h"
#include "Ruvuzivi/Workbench/SaveSlotShelf.h"

class CCorAnim;
class CRscFile;
class CTextEntryField;
class CTextEntryGroup;
class CTxtFont;

// The screen's pictures, from this base.
inline constexpr int16_t kSaveScreenBase = 800;
inline constexpr int16_t kSaveSlotColumns = 3;
inline constexpr int16_t kSaveSlotRows = 50;
inline constexpr int16_t kSaveVisibleRows = 2;
inline constexpr int16_t kSaveNameFont = 951;
inline constexpr int16_t kSoundTrash = 8988;
inline constexpr int16_t kSoundLandsInSlot = 8989;

class SaveSlotScreen {
public:
    // `newLabPicture` is the board's thumbnail (the screen deletes it);
    // `boardData` its board record. The screen works on `container` (open
    // for writing, slot table in the machine's order), deleting it at the
    // end when it `owns` it. `result` (may be null) becomes 1 when OK saved,
    // 2 when the third button kept the names and moves.
    SaveSlotScreen(CRscFile* container, bool owns, int16_t containerNumber, int16_t newLabPicture,
                   std::vector<uint8_t> boardData, int16_t* result);
    // On the child's own container ("Mod2000.rsc"); IsOpen() says whether
    // it could be opened (the alert was shown when not).
    SaveSlotScreen(int16_t newLabPicture, std::vector<uint8_t> boardData, int16_t* result);
    virtual ~SaveSlotScreen();
    SaveSlotScreen(const SaveSlotScreen&) = delete;
    SaveSlotScreen& operator=(const SaveSlotScreen&) = delete;

    bool IsOpen() const { return mFrame != nullptr; }

    // A click on one of the screen's pictures; 1 when it took it.
    int16_t OnEvent(CCorAnim* animation, int16_t value);
    // Enter saves, Escape and Alt + "." cancel; every key also goes to the
    // name fields.
    void HandleKey(int16_t key, int16_t modifiers);
    // Once per engine tick: the name fields' caret.
    void Idle();
    bool IsDone() const { return mDone != 0; }

    // What OK and Enter do: every change written in one batch of the
    // container (SaveSlotShelf); done.
    void Save();

    // ---- what tests and the tour look at ----
    int16_t SlotCount() const;
    // The picture a slot shows (0: empty), its name as shown.
    int16_t SlotPicture(int16_t slot) const;
    std::string SlotName(int16_t slot) const;
    int16_t NewLabPicture() const { return mNewLab; }
    bool NewLabPlaced() const;
    bool NewLabInTrash() const;
    int16_t TrashCount() const;
    int16_t FirstRow() const { return mFirstRow; }
    // Screen places: a slot's picture (it must be in a visible row), the
    // new lab's start, the trash, the buttons.
    CRect16 SlotRect(int16_t slot) const;
    CRect16 NewLabRect() const;
    CRect16 TrashRect() const { return mTrashRect; }
    CCorAnim* GetOkButton() const { return mOk; }
    CCorAnim* GetCancelButton() const { return mCancel; }
    CCorAnim* GetThirdButton() const { return mThird; }
    CCorAnim* GetScrollUp() const { return mUp; }
    CCorAnim* GetScrollDown() const { return mDown; }
    CCorAnim* GetNewLabAnim() const { return mNewLabAnim; }
    CCorAnim* GetTrashAnim() const { return mTrashAnim; }
    // The cell anim showing the slot (null when scrolled away).
    CCorAnim* GetSlotAnim(int16_t slot) const;
    CTextEntryField* GetSlotField(int16_t slot) const;
    bool IsOkEnabled() const { return mOkEnabled; }

private:
    struct SCell {
        CCorAnim* frame = nullptr;
        CCorAnim* thumb = nullptr;
        CTextEntryField* field = nullptr;
        CPoint16 at{0, 0}; // the picture's top-left
        // The name as the field took it (cut to the field's length): only
        // a text that differs from it is the child's edit.
        std::string given;
    };
    enum class EFrom { kNewLab, kTrash, kSlot };

    void Build();
    int16_t HandleClick(CCorAnim* animation, int16_t value);
    void RegisterScanItems();
    void Load();
    // A lost slot table (LabContainer.h): said, and the screen is done.
    bool RefuseLostTable();
    void Refresh();
    void SyncNames();
    int16_t CellOf(int16_t slot) const;
    int16_t SlotAt(CPoint16 point) const;
    bool InList(CPoint16 point) const;
    void EnableOk();
    void ShowThird();
    void ShowScrollButtons();
    void Scroll(int16_t rows, CCorAnim* button, int16_t pressed);
    // The drag loop; where the pointer let go.
    CPoint16 Drag(CCorAnim* anim, int16_t picture, bool trashable);
    void DropNewLab(CPoint16 at);
    void DropSlot(int16_t from, CPoint16 at);
    void DropTrashed(SaveSlotShelf::SSlot item, CPoint16 at);
    void SetHover(int16_t hover, bool trashable);
    void PressButton(CCorAnim* button, int16_t pressed, int16_t up);
    void Fail(int16_t code, int16_t what, int16_t where);
    void Close();

    // The model.
    CRscFile* mContainer;
    bool mOwnsContainer;
    int16_t mNumber;
    std::vector<uint8_t> mBoardData;
    int16_t* mResult;
    int16_t mDone = 0;
    int16_t mNewLab;
    std::unique_ptr<SaveSlotShelf> mShelf;
    std::vector<int16_t> mOwnedSprites;

    // The screen.
    CRect16 mPanel;
    CCorAnim* mFrame = nullptr;
    CCorAnim* mTitle = nullptr;
    std::vector<SCell> mCells;
    std::unique_ptr<CTxtFont> mFont;
    std::unique_ptr<CTextEntryGroup> mGroup;
    CCorAnim* mOk = nullptr;
    CCorAnim* mCancel = nullptr;
    CCorAnim* mThird = nullptr;
    CCorAnim* mUp = nullptr;
    CCorAnim* mDown = nullptr;
    CCorAnim* mNewLabAnim = nullptr;
    CCorAnim* mNewLabFrame = nullptr;
    CCorAnim* mTrashAnim = nullptr;
    CRect16 mTrashRect;
    int16_t mFirstRow = 0;
    int16_t mHover = -1;
    bool mOkEnabled = false;
    bool mWatch = false;
    // A press made while scanning picks a lab up; the next press drops it.
    bool mScanHolding = false;
    EFrom mScanFrom = EFrom::kNewLab;
    int16_t mScanSlot = -1;
    SaveSlotShelf::SSlot mScanTrashed;
    platform::PaletteEntry mPalette[256]{};
    bool mPaletteSaved = false;
};
