// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lab picker: the labs of a lab container as a scrolling grid of
// pictures with their names, in a framed panel in the middle of the
// screen. A child selects a lab and opens it (Open, a double click, Enter)
// or leaves (Cancel, Escape, Alt+"."); the chosen lab's board data is
// detached from the container and handed back to the caller. A third
// button changes between the ready-made labs and the child's own.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/CRect16.h"
#include "Engine/Core/HandleTable.h"
#include "Engine/Display/CCorAnim.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/Workbench/LabContainer.h"

class CEmbedableString;
class CTextBox;
class CTxtFont;
class EGraphicText;

// The picker's pictures: base + n.
enum ELabPickerPicture : int16_t {
    kPickerSelectionFrame = 1,
    kPickerEmptyEntry = 2,
    kPickerCancelUp = 4,
    kPickerCancelDown = 5,
    kPickerOpenUp = 6,
    kPickerOpenDown = 7,
    kPickerOpenOff = 8,
    kPickerTitle = 9,
    kPickerScanHighlight = 15,
    kPickerScrollUpUp = 16,
    kPickerScrollUpDown = 17,
    kPickerScrollUpOff = 18,
    kPickerScrollDownUp = 19,
    kPickerScrollDownDown = 20,
    kPickerScrollDownOff = 21,
    // The third button of the ready-made labs: "My labs".
    kPickerMyLabsUp = 25,
    kPickerMyLabsDown = 26,
    kPickerMyLabsOff = 27,
    // The child's own labs: their title, and the way back.
    kPickerMyTitle = 28,
    kPickerBackUp = 29,
    kPickerBackDown = 30,
    kPickerBackOff = 31,
};

// What the result flag says when the picker is done.
enum ELabPickerResult : int16_t {
    kPickerNothing = 0,
    kPickerAccepted = 1,
    kPickerOtherLabs = 2,
};

// The sprite id of no picture.
inline constexpr int16_t kNoPictureSprite = 2;
// The longest a double click may take, in ticks.
inline constexpr uint32_t kPickerDoubleClickTicks = 30;

class COpenScroll : public ETrackable {
public:
    COpenScroll() = default;
    virtual ~COpenScroll();
    COpenScroll(const COpenScroll&) = delete;
    COpenScroll& operator=(const COpenScroll&) = delete;

    // A click on one of the picker's pictures; 1 when it took it.
    virtual int16_t OnEvent(CCorAnim* animation, int16_t value) = 0;
    // Enter, Escape and Alt+"." while the picker is up.
    virtual void HandleKey(int16_t key, int16_t modifiers) = 0;
    // Hands the selected lab back.
    virtual void AcceptChoice() = 0;
    bool IsDone() const { return mDone != 0; }

protected:
    int16_t mDone = 0;
};

class COpenScrollLab : public COpenScroll {
public:
    static constexpr int kMaxRows = 50;
    static constexpr int kMaxPerRow = 5;

    // Builds the whole panel on the ready-made labs or the user's own.
    // `container`, when given, is used instead of opening one and stays
    // the caller's. Done at once (showing nothing) when no container opens.
    COpenScrollLab(int16_t entriesPerRow, int16_t baseSprite, int16_t containerNumber, const uint8_t* frameColours,
                   Handle* outHandle, int16_t* resultFlag, int16_t fontId, int16_t fontSize, EGraphicText* nameOut,
                   LabContainer::EKind kind = LabContainer::EKind::kReadyMade, LabContainer* container = nullptr);
    ~COpenScrollLab() override;

    int16_t OnEvent(CCorAnim* animation, int16_t value) override;
    void HandleKey(int16_t key, int16_t modifiers) override;
    void AcceptChoice() override;

    LabContainer::EKind GetKind() const { return mKind; }
    // Why the container did not open (0: it did, or it was given).
    int16_t GetOpenError() const { return mOpenError; }
    // The panel as it stands, for the module and its tests.
    bool IsActive() const { return mActive != 0; }
    int16_t GetRows() const { return mRows; }
    int16_t GetEntriesPerRow() const { return mPerRow; }
    int16_t GetVisibleRows() const { return mVisibleRows; }
    int16_t GetFirstVisibleRow() const { return mFirstRow; }
    int16_t GetRowHeight() const { return mRowHeight; }
    int16_t GetSelection() const { return mSelection; }
    int16_t GetSelectedLabId() const { return mSelectedLab; }
    int EntryCount() const { return static_cast<int>(mEntries.size()); }
    CCorAnim* GetEntry(int index) const;
    // The lab id of an entry (0: empty) and its shown name.
    int16_t GetEntryLab(int index) const;
    std::string GetEntryName(int index) const;
    CTextBox* GetNameBox(int index) const;
    CCorAnim* GetFrame() const { return mFrame.Get(); }
    CCorAnim* GetTitle() const { return mTitle.Get(); }
    CCorAnim* GetOpenButton() const { return mOpen.Get(); }
    CCorAnim* GetCancelButton() const { return mCancel.Get(); }
    CCorAnim* GetThirdButton() const { return mThird.Get(); }
    CCorAnim* GetSelectionFrame() const { return mSelectionFrame.Get(); }
    CCorAnim* GetScrollUp() const { return mScrollUp.Get(); }
    CCorAnim* GetScrollDown() const { return mScrollDown.Get(); }
    CRect16 GetPanelRect() const { return mPanel; }
    CRect16 GetListClip() const { return mClip; }
    // The steps of the last held scroll, in ticks between row moves.
    const std::vector<uint32_t>& GetScrollSteps() const { return mScrollSteps; }

private:
    int16_t Pic(int16_t n) const { return static_cast<int16_t>(mBase + n); }
    void Build();
    void LoadSlots();
    void DrawListLines();
    void RegisterScanItems();
    void SelectEntry(int index);
    bool OpenEnabled() const;
    // Holds a scroll button: rows move while it stays down.
    void HoldScroll(int direction);
    void MoveRows(int16_t dy);
    void UpdateScrollButtons();
    void Finish(int16_t result);
    int EntryOf(CCorAnim* animation) const;

    struct SEntry {
        EWeakRef<CCorAnim> anim;
        CPoint16 place{0, 0};
        std::unique_ptr<CEmbedableString> name;
        std::unique_ptr<CTextBox> box;
        int16_t thumbnail = -1;
    };

    int16_t mActive = 0;
    int16_t mRows = 0;
    int16_t mPerRow = 3;
    int16_t mBase = 700;
    int16_t mNumber = kLabContainerNumber;
    int16_t mSelection = -1;
    int16_t mSelectedLab = 0;
    EWeakRef<CCorAnim> mFrame;
    EWeakRef<CCorAnim> mTitle;
    std::vector<SEntry> mEntries;
    std::unique_ptr<CTxtFont> mFont;
    EWeakRef<CCorAnim> mOpen;
    EWeakRef<CCorAnim> mCancel;
    EWeakRef<CCorAnim> mThird;
    EWeakRef<CCorAnim> mSelectionFrame;
    EWeakRef<CCorAnim> mScrollUp;
    EWeakRef<CCorAnim> mScrollDown;
    int16_t* mResult = nullptr;
    Handle* mOutHandle = nullptr;
    EGraphicText* mNameOut = nullptr;
    LabContainer::EKind mKind = LabContainer::EKind::kReadyMade;
    std::unique_ptr<LabContainer> mOwned;
    LabContainer* mContainer = nullptr;
    CPoint16 mCorner{0, 0};
    CRect16 mPanel;
    CRect16 mClip;
    int16_t mFirstRow = 0;
    int16_t mRowHeight = 0;
    int16_t mVisibleRows = 1;
    int16_t mEntryWidth = 0;
    int16_t mEntryHeight = 0;
    LabSlotTable mSlots{};
    uint8_t mColours[5] = {};
    int16_t mOpenError = 0;
    int16_t mFontId = 0;
    int16_t mFontSize = 0;
    bool mThirdEnabled = true;
    int mLastClickEntry = -1;
    uint32_t mLastClickTime = 0;
    std::vector<uint32_t> mScrollSteps;
};
