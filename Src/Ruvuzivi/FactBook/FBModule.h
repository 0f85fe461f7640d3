// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The fact book's one director: the fixed controls of the screen, the
// three text sections and the title screen, the page record of the current
// page, the back history of the pages visited and the keyboard.
#include <array>
#include <cstdint>
#include <string>

#include "Engine/Core/EResourceHolder.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/Base/EDirector.h"

class EAnimation;
class EFilmStrip;
class FBBackBtn;
class FBDemoFrame;
class FBElecSectionBtn;
class FBExitBtn;
class FBLightSectionBtn;
class FBNextPgBtn;
class FBNotesFrame;
class FBPrevPgBtn;
class FBPrintBtn;
class FBSoundSectionBtn;
class FBTitleSectionBtn;

class FBModule : public EDirector {
public:
    explicit FBModule(EDirector* owner);
    ~FBModule() override;

    void GoToSection(int16_t section, int16_t withPageFrame, int16_t withPanel);
    void GoToPage(int16_t page);
    void UpdateSectionButtons(int16_t section);
    void ShowPageButtons(int16_t mode);
    void HidePageButtons(int16_t mode);
    void UpdatePageButtons();
    void UpdateBackButton();
    void PushHistory();
    // One step back through the history (Back and the Backspace key).
    void GoBack();
    // Following a page of the section: the place left goes on the history
    // and the page is shown. A page outside 1 to the section's last page is
    // not followed: false, and nothing changes.
    bool FollowPage(int16_t page);
    bool IsPageInSection(int16_t page) const;
    void SetNotesFrame(int16_t flag);
    void SetDemoFrame(int16_t flag);
    void BuildTitleScreen();
    void HideTitleScreen();

    const fbrec::SFBPageRecord& GetPageRecord() const { return mRecord; }
    FBNotesFrame* GetPageFrame() const { return mPageFrame; }
    FBDemoFrame* GetDemoFrame() const { return mDemoFrame; }
    // base + n in a text section, n itself otherwise.
    int16_t SectionResourceId(int16_t n) const;

    // Turning and scrolling keys: Backspace, the arrows, Page Up and Down,
    // Home and End, as keys: a typed character that shares a key's number
    // (the apostrophe and Right, % and Left, & and Up) is no such key.
    int16_t Key(int16_t key, int16_t modifiers) override;

    // Printing: the page's texts laid out over the whole sheet and back,
    // and the controls that do not print hidden and shown again.
    void SetPrintLayout();
    void RestoreLayout();
    void HidePrintControls();
    void ShowPrintControls();

    // The controls, for the buttons' own use and the tests.
    FBExitBtn* GetExitButton() const { return mExit; }
    FBBackBtn* GetBackButton() const { return mBack; }
    FBPrevPgBtn* GetPreviousButton() const { return mPrevious; }
    FBNextPgBtn* GetNextButton() const { return mNext; }
    FBPrintBtn* GetPrintButton() const { return mPrint; }
    FBLightSectionBtn* GetLightButton() const { return mLight; }
    FBElecSectionBtn* GetElectricityButton() const { return mElectricity; }
    FBSoundSectionBtn* GetSoundButton() const { return mSound; }
    FBTitleSectionBtn* GetTitleButton() const { return mTitle; }
    int16_t GetHistoryCount() const { return mHistoryCount; }
    // The history's pair at an index (0 the oldest).
    int16_t GetHistorySection(int i) const { return mHistorySections[i]; }
    int16_t GetHistoryPage(int i) const { return mHistoryPages[i]; }
    // A title-screen row (0 top: light, 1 middle: electricity, 2 bottom:
    // sound): its pictures and lights, null until built.
    EAnimation* GetTitlePicture(int row, int i) const { return mTitlePictures[row][i]; }
    EFilmStrip* GetTitleLight(int row, int i) const { return mTitleLights[row][i]; }

    // The exit, the child's way back, shows its whole picture on the
    // screen: false when a damaged picture or module origin has taken it
    // away.
    bool CanBeLeft() const;
    // The page the book was to open on could not be shown (and the book
    // has said so): the book gives the lab back at once.
    bool IsEntryRefused() const { return mEntryRefused; }
    // The title of a page of the current section, as its text gives it;
    // empty for a page the section does not have.
    std::string PageTitle(int16_t page) const;

    // The last page of a section; 0 for the title screen.
    static int16_t LastPage(int16_t section);
    // Whether the page can be shown (see FBPageCheck.h); when it cannot,
    // the book says so and the caller leaves the book where it is.
    static bool ConfirmPage(int16_t section, int16_t page);
    // What the book says of a page whose pictures, sounds or text it does
    // not have.
    static constexpr const char* kPageCannotBeShownText =
        "This page cannot be shown: some of its pictures or words are damaged.\n"
        "Installing the program again mends them.";
    static constexpr int kHistorySize = 80;
    // A page text this long takes no keys.
    static constexpr int16_t kMaxVisibleText = 2000;
    static constexpr int kTitleRows = 3;
    static constexpr int kTitleColumns = 8;

private:
    // Deletes everything the director made; the destructor's work, and the
    // constructor's when it cannot finish.
    void Dismantle();

    FBNotesFrame* mPageFrame = nullptr;
    FBDemoFrame* mDemoFrame = nullptr;
    FBExitBtn* mExit = nullptr;
    FBLightSectionBtn* mLight = nullptr;
    FBElecSectionBtn* mElectricity = nullptr;
    FBSoundSectionBtn* mSound = nullptr;
    FBTitleSectionBtn* mTitle = nullptr;
    FBBackBtn* mBack = nullptr;
    FBPrevPgBtn* mPrevious = nullptr;
    FBNextPgBtn* mNext = nullptr;
    FBPrintBtn* mPrint = nullptr;
    std::array<std::array<EAnimation*, kTitleColumns>, kTitleRows> mTitlePictures{};
    std::array<std::array<EFilmStrip*, kTitleColumns>, kTitleRows> mTitleLights{};
    EResourceHolder* mRecordHolder = nullptr;
    fbrec::SFBPageRecord mRecord;
    int16_t mEntrySection = 0;
    bool mHasEntrySection = false;
    bool mEntryRefused = false;
    int16_t mHistoryCount = 0;
    std::array<int16_t, kHistorySize> mHistorySections{};
    std::array<int16_t, kHistorySize> mHistoryPages{};
};
