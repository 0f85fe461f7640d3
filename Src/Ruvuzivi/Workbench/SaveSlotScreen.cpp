// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/SaveSlotScreen.h"

#include <algorithm>
#include <cstring>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ErrorAlert.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Platform/BinaryFile.h"
#include "Platform/Input.h"
#include "Platform/VirtualKeys.h"
#include "Ruvuzivi/Parts/CircuitBoardPart.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Ruvuzivi/Workbench/SaveSlotShelf.h"
#include "Ruvuzivi/Workbench/UserLabContainer.h"
#include "Visual/CTextEntryField.h"
#include "Visual/CTextEntryGroup.h"
#include "Visual/CTxtFont.h"
#include "Visual/Base/EDirector.h"
#include "Visual/ECursorManager.h"
#include "Visual/PressLoop.h"

namespace {

// Runs the screen on which a child files the new lab among the stored ones. A constructor opens or
// takes a container, loads its labs into mShelf and builds the animations; if that fails it sets
// mDone and shows an alert. Clicks and keys then change the shelf in memory, by drags, by scanning
// or by typing, and Refresh redraws the visible cells from it. The container is written in two
// places: Save, and the third button, which leaves the new board out. SyncNames has to run before
// anything that redraws or scrolls, or typed names are lost.
constexpr int16_t kSlotPictureWidth = kLabThumbnailWidth, kSlotPictureHeight = kLabThumbnailHeight;
constexpr int16_t kNoPicture = 2;
// Pictures: base + n.
constexpr int16_t kFrameNormal = 2, kFrameTarget = 3;
constexpr int16_t kCancelUp = 4, kCancelDown = 5;
constexpr int16_t kOkUp = 6, kOkDown = 7, kOkOff = 8;
constexpr int16_t kTrashEmpty = 11, kTrashEmptyOpen = 12, kTrashFull = 13, kTrashFullOpen = 14;
constexpr int16_t kUpUp = 16, kUpDown = 17, kUpOff = 18;
constexpr int16_t kDownUp = 19, kDownDown = 20, kDownOff = 21;
constexpr int16_t kThirdUp = 25, kThirdDown = 26, kThirdOff = 27;
constexpr int16_t kCaret = 28, kNameFrame = 29; // 29, 30, 31: enabled, focused, disabled
constexpr int16_t kTitle = 32;
constexpr int16_t kScanHighlight = 15;
constexpr int16_t kBusyLookTicks = 10, kUpLookTicks = 3;

// The picture constants above are offsets; this adds the base that makes them sprite numbers.
// kNoPicture is the exception and is passed as it stands.
int16_t Pic(int16_t n) { return static_cast<int16_t>(kSaveScreenBase + n); }

// The layout, in screen pixels.
const CRect16 kPanelRect(12, 8, 628, 472);
// Top left of the first cell and the step to the next: the second cell of the second row is at 28
// + 164 = 192, 52 + 142 = 194.
constexpr int16_t kCellLeft = 28, kCellTop = 52, kCellPitchX = 164, kCellPitchY = 142;
constexpr int16_t kNameDrop = 118, kNameHeight = 18;
constexpr CPoint16 kNewLabAt{40, 348};
constexpr CPoint16 kTrashAt{236, 356};
constexpr int16_t kTrashWidth = 88, kTrashHeight = 100;
constexpr CPoint16 kUpAt{532, 60}, kDownAt{532, 272};
constexpr CPoint16 kThirdAt{348, 424}, kCancelAt{484, 424}, kOkAt{484, 374};
constexpr CPoint16 kTitleAt{28, 16};
constexpr int16_t kSmallWidth = 40, kSmallHeight = 30;
// The list's vertical limits: where slots take drops.
constexpr int16_t kListTop = kCellTop - 8;
// The first y below the list; InList leaves it out. Two visible rows, for example, would give 52 +
// 2 * 142 - 8 = 328.
constexpr int16_t kListBottom = kCellTop + kSaveVisibleRows * kCellPitchY - 8;
constexpr int16_t kMaxNameLength = 31;
// The slot screen's alert texts (lists 986 and 987).
constexpr int16_t kWhatListUnreadable = 2, kWhatCannotBeSavedHere = 10;
constexpr int16_t kWhereSaving = 2;

CRect16 RectAt(CPoint16 at, int16_t w, int16_t h)
{
    return CRect16(at.x, at.y, static_cast<int16_t>(at.x + w), static_cast<int16_t>(at.y + h));
}

bool Inside(const CRect16& r, CPoint16 p) { return PtInShortRect(p.x, p.y, &r) != 0; }

CCorAnim* Show(CPoint16 at, int16_t picture, bool clickable)
{
    CCorAnim* anim = NewAnim(at.x, at.y, picture);
    if (anim)
        SetAnimClickable(anim, clickable ? 1 : 0);
    return anim;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing
// and Close can be repeated.
void Gone(CCorAnim*& anim)
{
    if (anim)
        DeleteAnim(anim);
    anim = nullptr;
}

} // namespace

// Works on a container the caller supplies, which Close deletes if owns is set. The picture
// becomes the screen's own. After a failure mDone is already 1, so the caller has to look at that
// before showing anything.
SaveSlotScreen::SaveSlotScreen(CRscFile* container, bool owns, int16_t containerNumber, int16_t newLabPicture,
                               std::vector<uint8_t> boardData, int16_t* result)
    : mContainer(container), mOwnsContainer(owns), mNumber(containerNumber), mBoardData(std::move(boardData)),
      mResult(result), mNewLab(newLabPicture)
{
    // Zero stands for cancelled or failed. A successful Save makes it 1, and a successful save
    // through the third button makes it 2.
    if (mResult)
        *mResult = 0;
    if (!mContainer || !mContainer->IsOpen()) {
        Fail(mContainer ? mContainer->GetLastError() : rsc::kNotOpen, kWhatListUnreadable, kWhereSaving);
        mDone = 1;
        return;
    }
    if (!mContainer->IsWritable()) {
        Fail(rsc::kNotWritable, kWhatCannotBeSavedHere, kWhereSaving);
        mDone = 1;
        return;
    }
    if (RefuseLostTable())
        return;
    // Load comes first because Build ends by drawing the shelf's slots.
    Load();
    Build();
}

namespace {
// Whether the child's container failed to open for want of writing: the
// file or its folder could not be made, or may not be written.
bool CannotWrite(int16_t code)
{
    // Zero counts too: the caller asks with code 0 when the container did open but is not
    // writable.
    return code == 0 || code == platform::kFileNotFound || code == platform::kFileBadPath ||
           code == platform::kFileAccessDenied || code == platform::kFileDiskFull;
}

// Returns the object even when opening failed, with the reason in code. The caller takes it over,
// so Close deletes it in both cases.
CRscFile* OpenUserContainer(int16_t* code)
{
    auto* file = new CRscFile;
    *code = OpenUserLabContainer(*file, false);
    return file;
}
} // namespace

SaveSlotScreen::SaveSlotScreen(int16_t newLabPicture, std::vector<uint8_t> boardData, int16_t* result)
    : mContainer(nullptr), mOwnsContainer(true), mNumber(kUserLabContainer), mBoardData(std::move(boardData)),
      mResult(result), mNewLab(newLabPicture)
{
    if (mResult)
        *mResult = 0;
    int16_t code = 0;
    mContainer = OpenUserContainer(&code);
    // The code is tested first, so writability is asked just of a container that opened.
    if (code != 0 || !mContainer->IsWritable()) {
        // A damaged or locked container is left as it is. One that cannot
        // be made or written (a home the program may not write) is not
        // unreadable: the alert says the labs cannot be saved here.
        Fail(code != 0 ? code : rsc::kNotWritable, CannotWrite(code) ? kWhatCannotBeSavedHere : kWhatListUnreadable,
             kWhereSaving);
        mDone = 1;
        return;
    }
    if (RefuseLostTable())
        return;
    Load();
    Build();
}

SaveSlotScreen::~SaveSlotScreen() { Close(); }

// Takes the screen down and may run more than once: what it releases is nulled, emptied or flagged
// off. The order matters, since users go before what they use: fields before the font, animations
// before their sprites.
void SaveSlotScreen::Close()
{
    if (mFrame && IsScanning())
        ClearScanItems();
    // The fields hold a bare pointer to mFont, so the group that has them goes first.
    mGroup.reset();
    mFont.reset();
    for (SCell& c : mCells) {
        Gone(c.frame);
        Gone(c.thumb);
    }
    mCells.clear();
    Gone(mNewLabAnim);
    Gone(mNewLabFrame);
    Gone(mUp);
    Gone(mDown);
    Gone(mOk);
    Gone(mCancel);
    Gone(mThird);
    Gone(mTrashAnim);
    Gone(mTitle);
    if (mFrame)
        DisposeDialogFrame(mFrame);
    mFrame = nullptr;
    // Restored after the frame is gone, and just if Build got as far as saving it.
    if (mPaletteSaved)
        SetScreenPaletteEntries(0, 256, mPalette);
    mPaletteSaved = false;
    // These are the slot pictures that Load made. No animation shows them any more at this point.
    for (int16_t sprite : mOwnedSprites)
        DeleteSprite(sprite);
    mOwnedSprites.clear();
    // Deleted once, here. A slot or trash entry with the new lab holds the same sprite number, not
    // a copy, and the number is not in mOwnedSprites.
    if (mNewLab > 0)
        DeleteSprite(mNewLab);
    mNewLab = 0;
    // A container lent by the caller stays open and is merely forgotten.
    if (mOwnsContainer && mContainer) {
        mContainer->Close();
        delete mContainer;
    }
    mContainer = nullptr;
    // Begin and end of the watch cursor must pair up; mWatch records that one begin is
    // outstanding.
    if (mWatch)
        EndWatchCursor();
    mWatch = false;
}

// ---- the model ----

bool SaveSlotScreen::RefuseLostTable()
{
    // Labs whose table is lost would be written over by a table without
    // them: the container is left as it is, and the child is told.
    if (!IsLabSlotTableLost(*mContainer, mNumber, ELabSlotOrder::kNative))
        return false;
    Fail(rsc::kBadFile, kWhatListUnreadable, kWhereSaving);
    mDone = 1;
    return true;
}

// Builds the shelf and lets it fetch a picture for a lab through the callback. mBoardData is moved
// into the shelf and is not to be used afterwards.
void SaveSlotScreen::Load()
{
    mShelf = std::make_unique<SaveSlotShelf>(*mContainer, mNumber, static_cast<int16_t>(kSaveSlotRows * kSaveSlotColumns));
    mShelf->newLab = mNewLab;
    mShelf->board = std::move(mBoardData);
    mShelf->Load([this](int16_t labId) {
        int16_t picture = LoadLabThumbnail(*mContainer, labId);
        if (picture <= 0) {
            // A lab without a (readable) picture still moves and keeps its
            // name: it shows a blank picture of its own.
            picture = CreateSprite(kSlotPictureWidth, kSlotPictureHeight, false);
            // The blank sprite has a reason beyond looks: this screen takes a slot whose picture
            // is 0 or less for a free one.
            if (picture > 0) {
                CRect16 all(0, 0, int{kSlotPictureWidth}, int{kSlotPictureHeight});
                FillSpriteRect(picture, &all, 0x1E1E1E1Eu);
            }
        }
        if (picture <= 0)
            return int16_t{0};
        // Noted here so that Close deletes the sprite, wherever its lab has been moved in the
        // meantime.
        mOwnedSprites.push_back(picture);
        return picture;
    });
}

// Writes names, moves and the new lab, and ends the screen whether or not that works. On failure
// an alert is shown and the result stays 0.
void SaveSlotScreen::Save()
{
    if (!mWatch)
        BeginWatchCursor();
    mWatch = true;
    mDone = 1;
    // The last typing may still be in a field; the shelf must have it before it is written.
    SyncNames();
    // A picture is encoded just when the new lab sits in a slot. Otherwise the shelf gets an empty
    // list.
    const std::vector<uint8_t> thumbnail = mShelf->NewLabPlaced() ? EncodeThumbnail(mNewLab) : std::vector<uint8_t>();
    SaveSlotShelf::SFailure failure;
    if (mShelf->Save(thumbnail, false, &failure) == 0) {
        if (mResult)
            *mResult = 1;
    } else {
        Fail(failure.code, failure.what, failure.where);
    }
}

int16_t SaveSlotScreen::SlotCount() const { return mShelf ? static_cast<int16_t>(mShelf->slots.size()) : int16_t{0}; }

int16_t SaveSlotScreen::SlotPicture(int16_t slot) const { return mShelf->slots[static_cast<size_t>(slot)].picture; }

int16_t SaveSlotScreen::TrashCount() const { return mShelf ? static_cast<int16_t>(mShelf->trash.size()) : int16_t{0}; }

// A slot in view answers from its field, which may be ahead of the shelf while the child types.
// One scrolled out of view answers from the shelf. The slot number must be valid.
std::string SaveSlotScreen::SlotName(int16_t slot) const
{
    const int16_t cell = CellOf(slot);
    if (cell >= 0 && mCells[static_cast<size_t>(cell)].field)
        return mCells[static_cast<size_t>(cell)].field->GetText().GetChars();
    return mShelf->slots[static_cast<size_t>(slot)].name;
}

bool SaveSlotScreen::NewLabPlaced() const { return mShelf && mShelf->NewLabPlaced(); }

// Recognises the new lab by its sprite number, which stays the same wherever the lab is put.
bool SaveSlotScreen::NewLabInTrash() const
{
    return mShelf && std::any_of(mShelf->trash.begin(), mShelf->trash.end(),
                                 [&](const SaveSlotShelf::SSlot& s) { return s.picture == mNewLab; });
}

void SaveSlotScreen::Fail(int16_t code, int16_t what, int16_t where)
{
    ShowErrorAlert(code, kSlotErrorWhatList, what, kSlotErrorWhereList, where, 0);
}

// ---- the screen ----

void SaveSlotScreen::Build()
{
    // Taken before the dialog frame is made, so that Close can put back the colours that were
    // there before.
    GetScreenPaletteEntries(0, 256, mPalette);
    mPaletteSaved = true;
    mPanel = kPanelRect;
    mFrame = NewDialogFrameSprite(&mPanel, nullptr);
    // With mFrame null the click and key handlers return at once, and the screen is already marked
    // done.
    if (!mFrame) {
        mDone = 1;
        return;
    }
    mTitle = Show(kTitleAt, Pic(kTitle), false);
    mFont = std::make_unique<CTxtFont>(kSaveNameFont, 12, 1);
    mGroup = std::make_unique<CTextEntryGroup>();
    // Cells are stored row by row. CellOf, SlotAt and Refresh count on this when they turn a cell
    // index into a slot number by adding the slots above the first visible row.
    for (int16_t row = 0; row < kSaveVisibleRows; ++row) {
        for (int16_t col = 0; col < kSaveSlotColumns; ++col) {
            SCell cell;
            cell.at = CPoint16(static_cast<int16_t>(kCellLeft + col * kCellPitchX),
                               static_cast<int16_t>(kCellTop + row * kCellPitchY));
            // The frame starts 4 pixels up and left of the picture and is not clickable, so a
            // click belongs to the thumbnail.
            cell.frame = Show(CPoint16(static_cast<int16_t>(cell.at.x - 4), static_cast<int16_t>(cell.at.y - 4)),
                              Pic(kFrameNormal), false);
            cell.thumb = Show(cell.at, kNoPicture, true);
            STextEntryFieldSetup s;
            s.font = mFont.get();
            // In the top row the name starts at y = 52 + 118 = 170, the caret at 172, and the name
            // frame is centred at 170 + 9 = 179.
            s.position = CPoint16(cell.at.x, static_cast<int16_t>(cell.at.y + kNameDrop));
            s.width = kSlotPictureWidth;
            s.height = kNameHeight;
            s.caretSprite = Pic(kCaret);
            s.caretTop = static_cast<int16_t>(s.position.y + 2);
            s.frameSprite = Pic(kNameFrame);
            s.frameCentre = CPoint16(static_cast<int16_t>(cell.at.x + kSlotPictureWidth / 2),
                                     static_cast<int16_t>(s.position.y + kNameHeight / 2));
            s.maxLength = kMaxNameLength;
            cell.field = new CTextEntryField(s);
            // The group has the field from here on; the cell keeps a plain pointer to it, and
            // Close does not delete it itself.
            mGroup->AddField(cell.field);
            mCells.push_back(cell);
        }
    }
    mNewLabFrame = Show(CPoint16(kNewLabAt.x - 4, kNewLabAt.y - 4), Pic(kFrameNormal), false);
    mNewLabAnim = Show(kNewLabAt, mNewLab > 0 ? mNewLab : kNoPicture, true);
    mTrashRect = RectAt(kTrashAt, kTrashWidth, kTrashHeight);
    mTrashAnim = Show(kTrashAt, Pic(kTrashEmpty), true);
    mUp = Show(kUpAt, Pic(kUpOff), true);
    mDown = Show(kDownAt, Pic(kDownOff), true);
    mOk = Show(kOkAt, Pic(kOkOff), true);
    mCancel = Show(kCancelAt, Pic(kCancelUp), true);
    mThird = Show(kThirdAt, Pic(kThirdUp), true);
    // Needs cells, group and shelf in place. The scan items come last because they depend on what
    // is shown and enabled.
    Refresh();
    ShowScrollButtons();
    ShowThird();
    RegisterScanItems();
}

// Turns a slot number into an index into mCells, or -1 when it is scrolled out of view. With three
// columns and mFirstRow 1, slot 4 is cell 4 - 3 = 1 and slot 2 gives -1.
int16_t SaveSlotScreen::CellOf(int16_t slot) const
{
    const int16_t first = static_cast<int16_t>(mFirstRow * kSaveSlotColumns);
    const int16_t cell = static_cast<int16_t>(slot - first);
    return cell >= 0 && cell < static_cast<int16_t>(mCells.size()) ? cell : int16_t{-1};
}

CCorAnim* SaveSlotScreen::GetSlotAnim(int16_t slot) const
{
    const int16_t cell = CellOf(slot);
    return cell >= 0 ? mCells[static_cast<size_t>(cell)].thumb : nullptr;
}

CTextEntryField* SaveSlotScreen::GetSlotField(int16_t slot) const
{
    const int16_t cell = CellOf(slot);
    return cell >= 0 ? mCells[static_cast<size_t>(cell)].field : nullptr;
}

// A slot out of view has an empty rectangle, so callers need not ask about scrolling first.
CRect16 SaveSlotScreen::SlotRect(int16_t slot) const
{
    const int16_t cell = CellOf(slot);
    if (cell < 0)
        return CRect16(0, 0, 0, 0);
    return RectAt(mCells[static_cast<size_t>(cell)].at, kSlotPictureWidth, kSlotPictureHeight);
}

CRect16 SaveSlotScreen::NewLabRect() const { return RectAt(kNewLabAt, kSlotPictureWidth, kSlotPictureHeight); }

// Carries edits from the visible fields into the shelf. It must run before mFirstRow changes or
// Refresh refills the fields, since both would part the typed text from its slot.
void SaveSlotScreen::SyncNames()
{
    for (size_t c = 0; c < mCells.size(); ++c) {
        const size_t slot = static_cast<size_t>(mFirstRow * kSaveSlotColumns) + c;
        // Free slots are passed over: their fields are blank and have no lab to name.
        if (slot >= mShelf->slots.size() || mShelf->slots[slot].picture <= 0 || !mCells[c].field)
            continue;
        // A name longer than the field holds shows cut; unless the child
        // edited it, the lab keeps its whole name.
        const std::string text = mCells[c].field->GetText().GetChars();
        if (text != mCells[c].given) {
            mShelf->slots[slot].name = text;
            mCells[c].given = text;
        }
    }
}

// Makes the visible cells match the shelf: picture, frame, name and whether the name can be
// edited. It overwrites the fields, so callers with edits to keep call SyncNames beforehand.
void SaveSlotScreen::Refresh()
{
    for (size_t c = 0; c < mCells.size(); ++c) {
        SCell& cell = mCells[c];
        const size_t slot = static_cast<size_t>(mFirstRow * kSaveSlotColumns) + c;
        const bool used = slot < mShelf->slots.size() && mShelf->slots[slot].picture > 0;
        if (cell.thumb) {
            // A drag moves the cell's own thumbnail, so it is sent home here even if nothing
            // changed hands.
            AnimMoveTo(cell.thumb, cell.at.x, cell.at.y);
            AnimSetSprite(cell.thumb, used ? mShelf->slots[slot].picture : kNoPicture);
        }
        if (cell.frame)
            AnimSetSprite(cell.frame, Pic(static_cast<int16_t>(slot) == mHover ? kFrameTarget : kFrameNormal));
        if (cell.field) {
            // Focus is taken away before the field of a free slot is emptied and disabled, so that
            // keys do not go to it.
            if (!used && mGroup->GetFocus() == cell.field)
                mGroup->SetFocus(nullptr);
            cell.field->SetText(used ? mShelf->slots[slot].name.c_str() : "");
            // Read back from the field instead of taken from the shelf, because the field may have
            // cut the name. SyncNames then compares like with like, and an untouched long name
            // counts as unedited.
            cell.given = cell.field->GetText().GetChars();
            cell.field->SetEnabled(used ? 1 : 0);
        }
    }
}

// Rebuilds the whole list of things a scanning user can choose. The list depends on whether a lab
// is held, so OnEvent calls this after a click that leaves the screen open.
void SaveSlotScreen::RegisterScanItems()
{
    if (!IsScanning() || !mFrame)
        return;
    ClearScanItems();
    SetScanHighlightSprite(Pic(kScanHighlight), -4, -4);
    const int16_t first = static_cast<int16_t>(mFirstRow * kSaveSlotColumns);
    bool anyFree = false;
    for (size_t c = 0; c < mCells.size(); ++c) {
        const size_t slot = static_cast<size_t>(first) + c;
        const bool used = slot < mShelf->slots.size() && mShelf->slots[slot].picture > 0;
        // Counts the cells in view, not the whole shelf. Without a free one in view the new lab is
        // not offered, as there would be nowhere to put it.
        anyFree = anyFree || !used;
        // While a lab is held the free slots (and its own) take it; else
        // the labs are what can be picked up.
        const bool item = mScanHolding ? (!used || (mScanFrom == EFrom::kSlot && static_cast<int16_t>(slot) == mScanSlot))
                                       : used;
        if (item && mCells[c].thumb)
            AddScanAnimItem(-1, mCells[c].thumb, 0, 0, 0, 1);
    }
    if (mScanHolding) {
        // The trash takes a lab from a slot or back from the trash, but not the new lab. For that
        // one, its own place is offered as the way to give up the move.
        if (mScanFrom != EFrom::kNewLab && mTrashAnim)
            AddScanAnimItem(-1, mTrashAnim, 0, 0, 0, 1);
        if (mScanFrom == EFrom::kNewLab && mNewLabAnim)
            AddScanAnimItem(-1, mNewLabAnim, 0, 0, 0, 1);
        // While a lab is held, the buttons are left out: the next choice has to be a place for it.
        return;
    }
    if (mNewLabAnim && mNewLab > 0 && !NewLabPlaced() && !NewLabInTrash() && anyFree)
        AddScanAnimItem(-1, mNewLabAnim, 0, 0, 0, 1);
    if (mTrashAnim && !mShelf->trash.empty())
        AddScanAnimItem(-1, mTrashAnim, 0, 0, 0, 1);
    if (mCancel)
        AddScanAnimItem(-1, mCancel, 0, 0, 0, 1);
    if (mOk && mOkEnabled)
        AddScanAnimItem(-1, mOk, 0, 0, 0, 1);
    if (mThird && !NewLabPlaced())
        AddScanAnimItem(-1, mThird, 0, 0, 0, 1);
    if (mUp && mFirstRow > 0)
        AddScanAnimItem(-1, mUp, 0, 0, 0, 1);
    // The last first row is the one that still fills the view: with 10 rows and 2 visible it would
    // be 8, and scrolling down stops there.
    if (mDown && mFirstRow < kSaveSlotRows - kSaveVisibleRows)
        AddScanAnimItem(-1, mDown, 0, 0, 0, 1);
}

void SaveSlotScreen::ShowScrollButtons()
{
    const int16_t last = static_cast<int16_t>(kSaveSlotRows - kSaveVisibleRows);
    if (mUp)
        AnimSetSprite(mUp, Pic(mFirstRow > 0 ? kUpUp : kUpOff));
    if (mDown)
        AnimSetSprite(mDown, Pic(mFirstRow < last ? kDownUp : kDownOff));
}

// The third button saves without the new board, so it shows as off while that board sits in a
// slot.
void SaveSlotScreen::ShowThird()
{
    if (mThird)
        AnimSetSprite(mThird, Pic(NewLabPlaced() ? kThirdOff : kThirdUp));
}

// Called after a change worth saving. Nothing here turns OK off again, even if the change is
// undone.
void SaveSlotScreen::EnableOk()
{
    mOkEnabled = true;
    if (mOk)
        AnimSetSprite(mOk, Pic(kOkUp));
}

bool SaveSlotScreen::InList(CPoint16 p) const { return p.y >= kListTop && p.y < kListBottom; }

// Gives the slot whose picture is under the point, or -1 for the gaps, the names and the rest of
// the screen. The slot may be free or taken; callers check that themselves.
int16_t SaveSlotScreen::SlotAt(CPoint16 p) const
{
    if (!InList(p))
        return -1;
    for (size_t c = 0; c < mCells.size(); ++c) {
        const CRect16 r = RectAt(mCells[c].at, kSlotPictureWidth, kSlotPictureHeight);
        if (Inside(r, p))
            return static_cast<int16_t>(mFirstRow * kSaveSlotColumns + static_cast<int16_t>(c));
    }
    return -1;
}

// Marks where a drop would land: a slot number, -1 for nowhere or -2 for the trash. Going from
// slot 3 to the trash redraws the frame of slot 3 as normal and opens the trash.
void SaveSlotScreen::SetHover(int16_t hover, bool trashable)
{
    if (hover == mHover)
        return;
    const int16_t before = mHover;
    mHover = hover;
    // mHover is already the new value, so the old slot gets the normal frame and the new one the
    // target frame.
    for (int16_t h : {before, hover}) {
        if (h >= 0) {
            const int16_t cell = CellOf(h);
            if (cell >= 0 && mCells[static_cast<size_t>(cell)].frame)
                AnimSetSprite(mCells[static_cast<size_t>(cell)].frame, Pic(h == mHover ? kFrameTarget : kFrameNormal));
        }
    }
    if (trashable && mTrashAnim) {
        const bool full = !mShelf->trash.empty();
        const bool open = hover == -2;
        AnimSetSprite(mTrashAnim,
                      Pic(full ? (open ? kTrashFullOpen : kTrashFull) : (open ? kTrashEmptyOpen : kTrashEmpty)));
    }
}

// Follows the pointer until the button is let go and returns the last point seen. It moves no lab:
// the Drop methods decide what the point means. Since it passes time in its own loop, callers
// check afterwards that their animation still exists.
CPoint16 SaveSlotScreen::Drag(CCorAnim* anim, int16_t picture, bool trashable)
{
    CPoint16 pointer = ECursorManager::CurrentMousePosition();
    int16_t px = pointer.x, py = pointer.y;
    int16_t ax = 0, ay = 0;
    GetAnimPosition(anim, &ax, &ay);
    int16_t w = 0, h = 0;
    GetSpriteSize(picture, &w, &h);
    // Where inside the picture it was grabbed. Keeping this distance stops the picture from
    // jumping to the pointer.
    const CPoint16 grab(static_cast<int16_t>(px - ax), static_cast<int16_t>(py - ay));
    BringAnimToFront(anim);
    int16_t small = 0;
    bool isSmall = false;
    CPoint16 at(px, py);
    PressLoop loop;
    while (loop.Held()) {
        pointer = ECursorManager::CurrentMousePosition();
        px = pointer.x;
        py = pointer.y;
        at = pointer;
        const bool overTrash = trashable && Inside(mTrashRect, at);
        if (overTrash && !isSmall && w > 0 && h > 0) {
            // The small picture is made on the first visit to the trash and used again on later
            // ones. If it cannot be made, the full picture stays.
            if (small == 0) {
                small = FillRectPolygon(picture, kSmallHeight, kSmallWidth);
                if (small > 0) {
                    const CRect16 edge(0, 0, int{kSmallWidth}, int{kSmallHeight});
                    FrameSpriteRect(small, &edge, static_cast<uint8_t>(FindDarkestPaletteIndex()));
                }
            }
            if (small > 0) {
                AnimSetSprite(anim, small);
                isSmall = true;
            }
        } else if (!overTrash && isSmall) {
            AnimSetSprite(anim, picture);
            isSmall = false;
        }
        // The grab point shrinks with the picture: held at 80 in a picture 160 wide, it becomes 80
        // * 40 / 160 = 20. The lower limit of 1 prevents a division by zero.
        const int16_t gx = isSmall ? static_cast<int16_t>(grab.x * kSmallWidth / std::max<int16_t>(w, 1)) : grab.x;
        const int16_t gy = isSmall ? static_cast<int16_t>(grab.y * kSmallHeight / std::max<int16_t>(h, 1)) : grab.y;
        const int16_t cw = isSmall ? kSmallWidth : w;
        const int16_t ch = isSmall ? kSmallHeight : h;
        // The picture stays inside the panel.
        const int16_t x = std::clamp<int16_t>(static_cast<int16_t>(px - gx), mPanel.left,
                                              static_cast<int16_t>(std::max<int16_t>(mPanel.left, mPanel.right - cw)));
        const int16_t y = std::clamp<int16_t>(static_cast<int16_t>(py - gy), mPanel.top,
                                              static_cast<int16_t>(std::max<int16_t>(mPanel.top, mPanel.bottom - ch)));
        AnimMoveTo(anim, x, y);
        int16_t hover = -1;
        // The trash goes before the slots, and a taken slot is not marked, because it would not
        // accept the drop.
        if (overTrash)
            hover = -2;
        else if (const int16_t slot = SlotAt(at); slot >= 0 && mShelf->slots[static_cast<size_t>(slot)].picture <= 0)
            hover = slot;
        SetHover(hover, trashable);
        loop.Pass();
    }
    // The animation gets its full picture back before the small sprite is deleted, so it is not
    // left showing a sprite that is gone.
    if (isSmall)
        AnimSetSprite(anim, picture);
    if (small > 0)
        DeleteSprite(small);
    SetHover(-1, trashable);
    return at;
}

// Places the new lab in a free slot. On the trash, a taken slot or elsewhere, it goes back to its
// own place and the shelf is unchanged.
void SaveSlotScreen::DropNewLab(CPoint16 at)
{
    const int16_t slot = Inside(mTrashRect, at) ? int16_t{-1} : SlotAt(at);
    if (slot >= 0 && mShelf->slots[static_cast<size_t>(slot)].picture <= 0) {
        // Refresh below refills the fields, so names typed in other cells are saved first.
        SyncNames();
        SaveSlotShelf::SSlot& s = mShelf->slots[static_cast<size_t>(slot)];
        s = SaveSlotShelf::SSlot{};
        s.picture = mNewLab;
        s.name = kUntitledLabName;
        s.placeholder = true;
        // The slot now shows the picture, so the place it came from goes blank but keeps its
        // animation.
        AnimSetSprite(mNewLabAnim, kNoPicture);
        AnimMoveTo(mNewLabAnim, kNewLabAt.x, kNewLabAt.y);
        Refresh();
        if (CTextEntryField* field = GetSlotField(slot)) {
            mGroup->SetFocus(field);
            field->SelectAll();
        }
        EnableOk();
        PlayPartSound(kSoundLandsInSlot);
    } else {
        AnimMoveTo(mNewLabAnim, kNewLabAt.x, kNewLabAt.y);
    }
    ShowThird();
}

// Moves a stored or placed lab to the trash or to a free slot. Names are synced first, so a lab
// takes its latest name along.
void SaveSlotScreen::DropSlot(int16_t from, CPoint16 at)
{
    SyncNames();
    if (Inside(mTrashRect, at)) {
        SaveSlotShelf::SSlot& s = mShelf->slots[static_cast<size_t>(from)];
        // The entry is copied to the trash before the slot is emptied. It is not gone yet: a click
        // on the trash brings it back.
        mShelf->trash.push_back(s);
        s = SaveSlotShelf::SSlot{};
        Refresh();
        if (mTrashAnim)
            AnimSetSprite(mTrashAnim, Pic(kTrashFull));
        PlayPartSound(kSoundTrash);
        EnableOk();
    } else if (const int16_t to = SlotAt(at); to >= 0 && to != from && mShelf->slots[static_cast<size_t>(to)].picture <= 0) {
        // The target is free, so the swap moves the lab and leaves its old slot free.
        std::swap(mShelf->slots[static_cast<size_t>(to)], mShelf->slots[static_cast<size_t>(from)]);
        Refresh();
        if (CTextEntryField* field = GetSlotField(to))
            mGroup->SetFocus(field);
        EnableOk();
        PlayPartSound(kSoundLandsInSlot);
    } else {
        // No valid target: Refresh sends the dragged thumbnail back to its cell.
        Refresh();
    }
    ShowThird();
}

// Puts down a lab that has already been taken off the trash list. It must end in a slot or on the
// list again, or it would be lost.
void SaveSlotScreen::DropTrashed(SaveSlotShelf::SSlot item, CPoint16 at)
{
    // A point on the trash counts as no slot, so the lab goes back in.
    const int16_t to = Inside(mTrashRect, at) ? int16_t{-1} : SlotAt(at);
    if (to >= 0 && mShelf->slots[static_cast<size_t>(to)].picture <= 0) {
        SyncNames();
        SaveSlotShelf::SSlot& s = mShelf->slots[static_cast<size_t>(to)];
        s.picture = item.picture;
        s.name = item.name;
        s.stored = item.stored;
        s.shown = item.shown;
        s.placeholder = item.placeholder;
        Refresh();
        if (CTextEntryField* field = GetSlotField(to))
            mGroup->SetFocus(field);
        PlayPartSound(kSoundLandsInSlot);
        EnableOk();
    } else {
        if (Inside(mTrashRect, at))
            PlayPartSound(kSoundTrash);
        mShelf->trash.push_back(std::move(item));
    }
    if (mTrashAnim)
        AnimSetSprite(mTrashAnim, Pic(mShelf->trash.empty() ? kTrashEmpty : kTrashFull));
    ShowThird();
}

// Moves the view while the button is held, and by one row even for a short click. The caller has
// checked that there is a row to move to.
void SaveSlotScreen::Scroll(int16_t rows, CCorAnim* button, int16_t pressed)
{
    const int16_t last = static_cast<int16_t>(kSaveSlotRows - kSaveVisibleRows);
    // Both steps belong before the move: afterwards the same fields stand for other slots, and
    // typed text or focus would pass to the wrong lab.
    SyncNames();
    mGroup->SetFocus(nullptr);
    AnimSetSprite(button, Pic(pressed));
    // Row by row while the button is held, faster the longer it is.
    int16_t delay = 12;
    PressLoop loop;
    do {
        const int16_t next = static_cast<int16_t>(mFirstRow + rows);
        if (next < 0 || next > last)
            break;
        mFirstRow = next;
        Refresh();
        // Waits between rows but stops as soon as the button is let go. The waits are 12, 10, 8, 6
        // and then 4 passes.
        for (int16_t t = 0; t < delay && loop.Held(); ++t)
            loop.Pass();
        delay = std::max<int16_t>(4, static_cast<int16_t>(delay - 2));
    } while (loop.Held());
    ShowScrollButtons();
}

// Shows a key press as a push of the button on screen: down, a short wait, up again. It also
// starts the watch cursor, which stays until Close.
void SaveSlotScreen::PressButton(CCorAnim* button, int16_t pressed, int16_t up)
{
    if (!mWatch)
        BeginWatchCursor();
    mWatch = true;
    AnimSetSprite(button, Pic(pressed));
    Wait(kBusyLookTicks);
    AnimSetSprite(button, Pic(up));
    Wait(kUpLookTicks);
}

int16_t SaveSlotScreen::OnEvent(CCorAnim* animation, int16_t value)
{
    const int16_t taken = HandleClick(animation, value);
    // What can be scanned follows what the click changed.
    if (!mDone)
        RegisterScanItems();
    return taken;
}

// Returns 1 when the click was meant for something here, even if it had no effect, and 0
// otherwise. Text fields come first, then the three buttons, then a held lab's destination, and
// last the things that can be picked up.
int16_t SaveSlotScreen::HandleClick(CCorAnim* animation, int16_t)
{
    if (mDone || !mFrame || !animation)
        return 0;
    if (mGroup->ClickAt(animation, 1))
        return 1;
    const bool scanning = IsScanning() != 0;
    if (animation == mOk) {
        if (!mOkEnabled)
            return 1;
        if (TrackAnimButton(mOk, Pic(kOkDown), Pic(kOkUp))) {
            AnimSetSprite(mOk, Pic(kOkUp));
            Save();
        }
        return 1;
    }
    // Nothing is written, and the result keeps the 0 set by the constructor.
    if (animation == mCancel) {
        if (TrackAnimButton(mCancel, Pic(kCancelDown), Pic(kCancelUp))) {
            if (!mWatch)
                BeginWatchCursor();
            mWatch = true;
            mDone = 1;
        }
        return 1;
    }
    if (animation == mThird) {
        // With the new lab in a slot this button is off; the click is taken but does nothing.
        if (NewLabPlaced())
            return 1;
        if (TrackAnimButton(mThird, Pic(kThirdDown), Pic(kThirdUp))) {
            // The names and moves are kept; the board is not saved.
            if (!mWatch)
                BeginWatchCursor();
            mWatch = true;
            mDone = 1;
            SyncNames();
            SaveSlotShelf::SFailure failure;
            if (mShelf->Save({}, true, &failure) == 0) {
                if (mResult)
                    *mResult = 2;
            } else {
                Fail(failure.code, failure.what, failure.where);
            }
        }
        return 1;
    }
    // Must come before the tests for picking up: with a lab in hand, a press on a slot or the
    // trash means putting it down.
    if (scanning && mScanHolding) {
        // The second press of a scanned drag: where the lab goes.
        mScanHolding = false;
        int16_t x = 0, y = 0;
        GetAnimPosition(animation, &x, &y);
        // Two pixels in from the corner lies inside the chosen picture, so the drop methods find
        // it as they would a pointer.
        const CPoint16 at(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 2));
        // DropNewLab turns the trash down in any case; a point off the screen sends the new lab
        // home.
        if (mScanFrom == EFrom::kNewLab)
            DropNewLab(animation == mTrashAnim ? CPoint16(-1, -1) : at);
        else if (mScanFrom == EFrom::kSlot)
            DropSlot(mScanSlot, animation == mTrashAnim ? CPoint16(mTrashRect.left + 2, mTrashRect.top + 2) : at);
        else
            DropTrashed(std::move(mScanTrashed), at);
        return 1;
    }
    if (animation == mNewLabAnim) {
        if (mNewLab <= 0 || NewLabPlaced() || NewLabInTrash())
            return 1;
        // When scanning, the first press just notes what is held and from where. Nothing moves
        // until the second.
        if (scanning) {
            mScanHolding = true;
            mScanFrom = EFrom::kNewLab;
            return 1;
        }
        const EWeakRef<const ETrackable> held = GetToolboxAnimPort()->Hold(mNewLabAnim);
        const CPoint16 at = Drag(mNewLabAnim, mNewLab, false);
        // The drop is skipped if the animation went away while the drag was running.
        if (held.Get())
            DropNewLab(at);
        return 1;
    }
    if (animation == mTrashAnim) {
        if (mShelf->trash.empty())
            return 1;
        // The lab thrown away last comes out first. It leaves the list before the drag, so the
        // trash already looks empty if this was the last one.
        SaveSlotShelf::SSlot item = std::move(mShelf->trash.back());
        mShelf->trash.pop_back();
        if (mShelf->trash.empty())
            AnimSetSprite(mTrashAnim, Pic(kTrashEmpty));
        if (scanning) {
            mScanHolding = true;
            mScanFrom = EFrom::kTrash;
            mScanTrashed = std::move(item);
            return 1;
        }
        // The trash itself stays put; a temporary animation carries the picture and is deleted
        // after the drag.
        CCorAnim* temp = Show(kTrashAt, item.picture, false);
        CPoint16 at(kTrashAt.x, kTrashAt.y);
        if (temp) {
            at = Drag(temp, item.picture, true);
            DeleteAnim(temp);
        }
        // Let go over neither trash nor slot, the new lab returns to its own place and is not put
        // on the trash list again. NewLabInTrash is then false, so it can be picked up once more.
        if (item.picture == mNewLab && !Inside(mTrashRect, at) && SlotAt(at) < 0) {
            // The new lab back out of the trash, to its place.
            AnimSetSprite(mNewLabAnim, mNewLab);
            if (mTrashAnim)
                AnimSetSprite(mTrashAnim, Pic(mShelf->trash.empty() ? kTrashEmpty : kTrashFull));
            ShowThird();
            return 1;
        }
        DropTrashed(std::move(item), at);
        return 1;
    }
    if (animation == mUp) {
        if (mFirstRow > 0)
            Scroll(-1, mUp, kUpDown);
        return 1;
    }
    if (animation == mDown) {
        if (mFirstRow < kSaveSlotRows - kSaveVisibleRows)
            Scroll(1, mDown, kDownDown);
        return 1;
    }
    for (size_t c = 0; c < mCells.size(); ++c) {
        if (animation != mCells[c].thumb)
            continue;
        const int16_t slot = static_cast<int16_t>(mFirstRow * kSaveSlotColumns + static_cast<int16_t>(c));
        // A free cell takes the click but has nothing to pick up.
        if (mShelf->slots[static_cast<size_t>(slot)].picture <= 0)
            return 1;
        if (scanning) {
            mScanHolding = true;
            mScanFrom = EFrom::kSlot;
            // Holds the slot number, not the cell index, which is what DropSlot expects.
            mScanSlot = slot;
            return 1;
        }
        const EWeakRef<const ETrackable> held = GetToolboxAnimPort()->Hold(mCells[c].thumb);
        const CPoint16 at = Drag(mCells[c].thumb, mShelf->slots[static_cast<size_t>(slot)].picture, true);
        if (held.Get())
            DropSlot(slot, at);
        return 1;
    }
    return 0;
}

// Return saves, Escape or the Alt shortcut cancels, and other keys go to the focused name. Return
// is swallowed while OK is off, so it does not reach the field.
void SaveSlotScreen::HandleKey(int16_t key, int16_t modifiers)
{
    if (mDone || !mFrame)
        return;
    const int32_t pressed = HandledMessageKey() >= 0 ? HandledMessageKey() : key;
    if (pressed == platform::kVkReturn) {
        if (!mOkEnabled)
            return;
        PressButton(mOk, kOkDown, kOkUp);
        Save();
        return;
    }
    const bool alt = (modifiers & kModifierAlt) != 0 || platform::IsAltDown();
    if (pressed == platform::kVkEscape || IsAltCancelPeriodKey(key, alt)) {
        PressButton(mCancel, kCancelDown, kCancelUp);
        mDone = 1;
        return;
    }
    CTextEntryField* focus = mGroup->GetFocus();
    // Kept to find out below whether the key really changed the name.
    const std::string before = focus ? focus->GetText().GetChars() : std::string();
    SaveSlotShelf::SSlot* named = nullptr;
    for (size_t c = 0; c < mCells.size() && focus; ++c) {
        const size_t slot = static_cast<size_t>(mFirstRow * kSaveSlotColumns) + c;
        if (mCells[c].field == focus && slot < mShelf->slots.size())
            named = &mShelf->slots[slot];
    }
    // "untitled" only holds the place of a name: the first key typed
    // replaces it, wherever the caret was put.
    if (named && named->placeholder && key != platform::kVkTab)
        focus->SelectAll();
    mGroup->Key(key);
    // A key that moves the focus, or leaves the text as it was, does not count as a change and
    // does not enable OK.
    if (focus && focus == mGroup->GetFocus() && before != focus->GetText().GetChars()) {
        // From now on it is a real name, so the next key adds to it instead of replacing it.
        if (named)
            named->placeholder = false;
        // A name changed: that is a change to save.
        SyncNames();
        EnableOk();
    }
}

void SaveSlotScreen::Idle()
{
    // There is no group if the screen failed before it was built or has been closed.
    if (mGroup)
        mGroup->Idle();
}
