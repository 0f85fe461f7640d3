// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBModule.h"

#include <algorithm>
#include <span>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CCoreException.h"
#include "Engine/Core/CUserPrefs.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/KeyboardState.h"
#include "Platform/MessageBox.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBDemoFrame.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBPageCheck.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Visual/EAnimation.h"
#include "Visual/EFilmStrip.h"
#include "Visual/CTextBox.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"

namespace {

// Runs the fact book around two globals, FBCurrentSection and FBCurrentPage, which the
// constructor, the history and the picture numbers all read. GoToSection swaps the backdrop, the
// buttons and the two frames but loads no page, so a text section needs a GoToPage after it.
// GoToPage decodes the page record into mRecord, passes its text to the notes frame, has the
// demonstration panel set itself up, then brings the page buttons up to date. FollowPage and
// GoBack confirm a page before they change the place or the history. Printing lays the same text
// objects out anew and afterwards puts them back.
constexpr int16_t kTitleBackdrop = 5000;
constexpr int16_t kTitleLayer = 2;
constexpr int16_t kLightPicture = 5022;

// The first number of a section's block. Page records, backdrop, palette and button pictures are
// counted from it, so light's page 4 is record 5104. The title screen and unknown sections give 0.
int16_t SectionBase(int16_t section)
{
    switch (section) {
    case kSectionElectricity: return 5700;
    case kSectionSound: return 5400;
    case kSectionLight: return 5100;
    default: return 0;
    }
}

// True for the three sections that have pages. The title screen and any stray value give false,
// which callers use as the guard before they work with a page.
bool IsTextSection(int16_t section)
{
    return section == kSectionElectricity || section == kSectionSound || section == kSectionLight;
}

// A resource number and the place on the title screen where its picture stands.
struct STitlePicture {
    int16_t id;
    int16_t x, y;
};

// Per row (top: light, middle: electricity, bottom: sound) the pictures
// left to right; the lights stand below them.
constexpr STitlePicture kTitlePictures[FBModule::kTitleRows][FBModule::kTitleColumns] = {
    {{5042, 61, 125}, {5037, 127, 130}, {5043, 210, 125}, {5040, 273, 122},
     {5038, 356, 131}, {5048, 427, 126}, {5039, 507, 130}, {5041, 577, 124}},
    {{5025, 62, 238}, {5029, 139, 239}, {5026, 209, 234}, {5030, 291, 240},
     {5027, 351, 237}, {5031, 446, 233}, {5028, 511, 236}, {5032, 596, 233}},
    {{5033, 52, 331}, {5047, 122, 338}, {5034, 204, 330}, {5046, 275, 338},
     {5036, 357, 331}, {5045, 427, 337}, {5035, 508, 331}, {5044, 580, 336}},
};
// One x for each column and one y for each row: the lights form a regular grid, while every
// picture above has a place of its own.
constexpr int16_t kLightX[FBModule::kTitleColumns] = {65, 141, 217, 294, 370, 446, 522, 599};
constexpr int16_t kLightY[FBModule::kTitleRows] = {188, 294, 399};
// The help index of each row's first picture. The column is added to it, so the rows cover 15 to
// 22, 23 to 30 and 31 to 38 without overlapping.
constexpr int16_t kFirstTitleHelp[FBModule::kTitleRows] = {15, 23, 31};

} // namespace

FBModule::FBModule(EDirector* owner) : EDirector(owner)
{
    // Any resource read may end the run with the engine's exit exception
    // (Cancel at a prompt): what was made so far goes with it, and no
    // pointer to this half-made director is left behind.
    try {
        // Run on its own, the book starts at the title screen. As a submodule it takes the section
        // and page already in the globals as the place to open on, and remembers that section for
        // Dismantle.
        const bool sub = InSubModule() != 0;
        if (!sub) {
            FBCurrentSection = kSectionTitle;
            FBCurrentPage = 1;
        } else if (FBCurrentSection != kSectionTitle) {
            mEntrySection = FBCurrentSection;
            mHasEntrySection = true;
        } else {
            FBCurrentPage = 1;
        }
        // Registered before any control is made. Dismantle takes the registration back, also when
        // a later step here throws.
        SetFactBookDirector(this);

        mExit = new FBExitBtn(this);
        // -1 means no choice: for a section outside the four the exit button keeps the cell and
        // help index it was made with.
        int16_t column = -1;
        int16_t help = -1;
        switch (FBCurrentSection) {
        case kSectionElectricity: column = 4, help = 3; break;
        case kSectionSound: column = 3, help = 4; break;
        case kSectionLight: column = 2, help = 2; break;
        case kSectionTitle: column = 1, help = sub ? 5 : 1; break;
        default: break;
        }
        if (column >= 0) {
            mExit->SetCell(mExit->GetRow(), column);
            mExit->SetHelpIndex(help);
        }

        mLight = new FBLightSectionBtn(this);
        mElectricity = new FBElecSectionBtn(this);
        mSound = new FBSoundSectionBtn(this);
        mTitle = new FBTitleSectionBtn(this);

        RegisterFont(70, 13, 1);
        RegisterFont(71, 13, 1);
        RegisterFont(72, 12, 1);

        mBack = new FBBackBtn(this);
        mBack->SetHelpIndex(9);
        mPrevious = new FBPrevPgBtn(this);
        mPrevious->SetHelpIndex(11);
        mNext = new FBNextPgBtn(this);
        mNext->SetHelpIndex(10);
        mPrint = new FBPrintBtn(this);
        mPrint->SetHelpIndex(6);
        // There is no page and no history yet. GoToPage later enables what applies, through
        // UpdatePageButtons and UpdateBackButton.
        mBack->DisableButton();
        mPrevious->DisableButton();
        mNext->DisableButton();
        if (GetPrefAllowPrinting() == 0)
            mPrint->DisableButton();

        // This builds the section's frames and buttons but turns to no page; the page itself
        // follows below, and only for a submodule opened on a text section.
        GoToSection(FBCurrentSection, 1, 1);
        // A page to open on that the book cannot show: the book says so and
        // shows nothing of it; the module gives the lab back.
        if (sub && FBCurrentSection != kSectionTitle) {
            // A refused page skips GoToPage, so the frames stay without a page and IsEntryRefused
            // tells the owner to close the book.
            if (IsTextSection(FBCurrentSection) && !ConfirmPage(FBCurrentSection, FBCurrentPage))
                mEntryRefused = true;
            else
                GoToPage(FBCurrentPage);
        }
    } catch (...) {
        // A constructor that throws never reaches its own destructor, so the clean-up has to be
        // called here before the exception goes on.
        Dismantle();
        throw;
    }
}

FBModule::~FBModule() { Dismantle(); }

// Works on a half-built director too: pointers not yet set are null, and deleting null does
// nothing. The pointers are cleared afterwards so that none is left dangling.
void FBModule::Dismantle()
{
    // The section is a global shared with the program around the book. If the reader moved from
    // light to sound, light is put back on leaving; the page number is not restored.
    if (InSubModule() && mHasEntrySection && FBCurrentSection != mEntrySection)
        FBCurrentSection = mEntrySection;
    delete mLight;
    delete mElectricity;
    delete mSound;
    delete mTitle;
    delete mExit;
    delete mBack;
    delete mPrevious;
    delete mNext;
    delete mPrint;
    for (int row = 0; row < kTitleRows; ++row) {
        for (int i = 0; i < kTitleColumns; ++i) {
            delete mTitlePictures[row][i];
            delete mTitleLights[row][i];
        }
    }
    delete mRecordHolder;
    mRecordHolder = nullptr;
    // A flag of 0 only deletes the frame and clears its pointer; nothing new is made.
    SetDemoFrame(0);
    SetNotesFrame(0);
    // Clears the registration only if it is still this director's, so another director's entry
    // would survive.
    if (GetFactBookDirector() == this)
        SetFactBookDirector(nullptr);
    mLight = nullptr;
    mElectricity = nullptr;
    mSound = nullptr;
    mTitle = nullptr;
    mExit = nullptr;
    mBack = nullptr;
    mPrevious = nullptr;
    mNext = nullptr;
    mPrint = nullptr;
    mTitlePictures = {};
    mTitleLights = {};
}

// Finds the title in two steps, page record and then page text, without touching mRecord or the
// page on show. Each failed step ends in an empty string.
std::string FBModule::PageTitle(int16_t page) const
{
    if (!IsPageInSection(page))
        return {};
    EObjectCORE* module = GetCurrentModule();
    if (!module)
        return {};
    // The page's record names its text; the text begins with the title.
    const int16_t recordId = SectionResourceId(page);
    fbrec::SFBPageRecord record;
    if (void* bytes = module->GetResources().Load(fbrec::kPageRecordTag, recordId)) {
        // The record is decoded into a local copy before the bytes are released, so its text id
        // can still be used below.
        record = fbrec::DecodePageRecord(std::span<const uint8_t>(
            static_cast<const uint8_t*>(bytes), GetResourceSize(fbrec::kPageRecordTag, recordId)));
        module->GetResources().Release(bytes);
    }
    // The text id is the book's data: looked up without the prompt for a
    // module file, and a text the program does not have, or one that is
    // not a page text, gives no title.
    std::string title;
    if (!OwnResourceExists(fbrec::kPageTextTag, record.textId))
        return title;
    if (void* text = module->GetResources().Load(fbrec::kPageTextTag, record.textId)) {
        const auto* bytes = static_cast<const uint8_t*>(text);
        const uint32_t size = GetResourceSize(fbrec::kPageTextTag, record.textId);
        // The check comes before the parse, so bytes that are not a page text never reach the
        // parser. The title is copied out before the release.
        if (fbtext::IsPageText(bytes, size))
            title = fbtext::ParsePageText(bytes, size).title;
        module->GetResources().Release(text);
    }
    return title;
}

// Tests in turn that the exit is visible, that its bitmap has exactly the size its grid of cells
// needs, that the shown cell has drawn pixels, and that its frame lies on the screen. The first
// failure gives false.
bool FBModule::CanBeLeft() const
{
    if (!mExit || !mExit->IsVisible())
        return false;
    // Starting from 0 by 0, a bitmap whose size is not filled in fails the comparison with the
    // cell grid.
    int16_t width = 0;
    int16_t height = 0;
    GetBitmapSize(mExit->GetResourceId(), &width, &height);
    if (width != mExit->GetColumnCount() * mExit->GetCellWidth() ||
        height != mExit->GetRowCount() * mExit->GetCellHeight())
        return false;
    // A picture of the right size with nothing in the shown cell would be
    // as good as none: the button takes clicks only on its drawn pixels.
    CRect16 drawn;
    TrimBitmapRect(&drawn, mExit->GetResourceId(), mExit->GetCellRect(mExit->GetRow(), mExit->GetColumn()));
    if (drawn.IsEmpty())
        return false;
    const CCoreApp* app = GetCoreApp();
    const int origin[2] = {app ? app->GetModuleOriginX() : 0, app ? app->GetModuleOriginY() : 0};
    int16_t screenWidth = 0;
    int16_t screenHeight = 0;
    GetScreenSize(&screenWidth, &screenHeight);
    const CRect16 r = mExit->GetFrameRect();
    // The frame is shifted by the module's origin before it is compared with the screen. On a
    // screen 640 wide, a right edge of 630 passes with an origin of 10 and fails with 11.
    return r.left + origin[0] >= 0 && r.top + origin[1] >= 0 && r.right + origin[0] <= screenWidth &&
           r.bottom + origin[1] <= screenHeight && !r.IsEmpty();
}

int16_t FBModule::LastPage(int16_t section)
{
    switch (section) {
    case kSectionLight: return 21;
    case kSectionElectricity: return 23;
    case kSectionSound: return 15;
    default: return 0;
    }
}

// Takes the section as an argument instead of the global, because GoBack must test a page of
// another section before it switches to it.
bool FBModule::ConfirmPage(int16_t section, int16_t page)
{
    if (fbcheck::CanShowPage(static_cast<int16_t>(SectionBase(section) + page)))
        return true;
    platform::ShowMessageBox(kPageCannotBeShownText, LoadAppString(kStrAppTitle, ""), platform::MessageButtons::Ok,
                             platform::MessageIcon::Warning);
    return false;
}

// Depends on the current section, so FBCurrentSection must be set before any picture or record
// number is asked for.
int16_t FBModule::SectionResourceId(int16_t n) const
{
    const int16_t base = SectionBase(FBCurrentSection);
    return static_cast<int16_t>(base + n);
}

bool FBModule::IsPageInSection(int16_t page) const
{
    return IsTextSection(FBCurrentSection) && page >= 1 && page <= LastPage(FBCurrentSection);
}

void FBModule::SetNotesFrame(int16_t flag)
{
    // The pointer is cleared between the delete and the new. If the new frame's constructor
    // throws, Dismantle finds null and does not delete the old frame twice.
    delete mPageFrame;
    mPageFrame = nullptr;
    if (flag)
        mPageFrame = new FBNotesFrame(this);
}

void FBModule::SetDemoFrame(int16_t flag)
{
    // Same order as in SetNotesFrame, for the same reason.
    delete mDemoFrame;
    mDemoFrame = nullptr;
    if (flag)
        mDemoFrame = new FBDemoFrame(this);
}

void FBModule::GoToSection(int16_t section, int16_t withPageFrame, int16_t withPanel)
{
    if (!IsTextSection(FBCurrentSection) && FBCurrentSection != kSectionTitle)
        FBCurrentSection = kSectionTitle;
    if (FBCurrentPage < 1)
        FBCurrentPage = 1;
    // The old frames go before the new backdrop is set, and on the way to the title screen nothing
    // replaces them. A flag of 0 leaves that frame as it is.
    if (withPageFrame)
        SetNotesFrame(0);
    if (withPanel)
        SetDemoFrame(0);
    HideTitleScreen();
    if (section == kSectionTitle) {
        FBCurrentSection = kSectionTitle;
        SetBackgroundSprite(kTitleBackdrop);
        RequestPaletteChange(kTitleBackdrop);
        UpdateSectionButtons(kSectionTitle);
        HidePageButtons(0);
        BuildTitleScreen();
    } else if (IsTextSection(section)) {
        // Must come before the button updates, which number their pictures through
        // SectionResourceId: in the sound section the exit's picture becomes 5421.
        FBCurrentSection = section;
        SetBackgroundSprite(SectionBase(section));
        RequestPaletteChange(SectionBase(section));
        UpdateSectionButtons(section);
        if (withPageFrame)
            SetNotesFrame(1);
        if (withPanel)
            SetDemoFrame(1);
        ShowPageButtons(0);
    }
}

void FBModule::UpdateSectionButtons(int16_t section)
{
    const bool title = section == kSectionTitle;
    // On the title screen the base is 0, so this gives picture 21 itself. The section buttons name
    // their title pictures outright, as they are not at the same offsets.
    mExit->SetResource(SectionResourceId(21), 0);
    mExit->SetPosition(title ? CPoint16(14, 435) : CPoint16(8, 428));
    mTitle->SetResource(title ? int16_t{18} : SectionResourceId(8), 0);
    mLight->SetResource(title ? int16_t{15} : SectionResourceId(5), 0);
    mSound->SetResource(title ? int16_t{16} : SectionResourceId(6), 0);
    mElectricity->SetResource(title ? int16_t{17} : SectionResourceId(7), 0);
    FBSectionButton* const buttons[] = {mTitle, mLight, mSound, mElectricity};
    if (section == kSectionElectricity) {
        for (FBSectionButton* b : buttons)
            b->Hide(0);
        return;
    }
    // The casts give the branches one common pointer type, which the conditional operator needs.
    const FBSectionButton* own = section == kSectionSound   ? static_cast<FBSectionButton*>(mSound)
                                 : section == kSectionLight ? static_cast<FBSectionButton*>(mLight)
                                 : section == kSectionTitle ? static_cast<FBSectionButton*>(mTitle)
                                                            : nullptr;
    if (!own)
        return;
    for (FBSectionButton* b : buttons) {
        b->Show(0);
        // The button of the section on show is disabled, since pressing it would lead nowhere new.
        if (b == own)
            b->DisableButton();
        else
            b->EnableButton();
    }
}

void FBModule::ShowPageButtons(int16_t mode)
{
    mBack->SetResource(SectionResourceId(10), 0);
    mPrevious->SetResource(SectionResourceId(12), 0);
    mNext->SetResource(SectionResourceId(13), 0);
    mPrint->SetResource(SectionResourceId(16), 0);
    mBack->Show(mode);
    mPrevious->Show(mode);
    mNext->Show(mode);
    mPrint->Show(mode);
}

void FBModule::HidePageButtons(int16_t mode)
{
    mBack->Hide(mode);
    mPrevious->Hide(mode);
    mNext->Hide(mode);
    mPrint->Hide(mode);
}

// Shows a page but does not set FBCurrentPage. Callers set it first, because UpdatePageButtons
// judges first and last page by the global and not by the argument.
void FBModule::GoToPage(int16_t page)
{
    // A record that is missing reads as an empty text page (the book
    // confirms a page before it turns to it: see ConfirmPage).
    delete mRecordHolder;
    mRecordHolder = new EResourceHolder;
    const int16_t id = SectionResourceId(page);
    // Reset first, so a failed load leaves the defaults and not the record of the page before.
    mRecord = {};
    if (mRecordHolder->Load(fbrec::kPageRecordTag, id) && mRecordHolder->mData) {
        const uint32_t size = GetResourceSize(fbrec::kPageRecordTag, id);
        mRecord = fbrec::DecodePageRecord(
            std::span<const uint8_t>(static_cast<const uint8_t*>(mRecordHolder->mData), size));
    }
    if (mPageFrame) {
        // A contents page shows the list in place of the body, the see-also text and the lower
        // rule. The other branch undoes exactly this, so pages can follow in any order.
        if (mRecord.IsContentsPage()) {
            mPageFrame->GetBody()->GetTextBox().SetFirstVisibleLine(0);
            mPageFrame->GetBody()->Hide(0);
            mPageFrame->GetSeeAlso()->Hide(0);
            mPageFrame->GetLowerRule()->Hide(0);
            mPageFrame->ShowContentsList(FBCurrentSection);
        } else {
            mPageFrame->HideContentsList();
            mPageFrame->GetLowerRule()->Show(0);
            mPageFrame->GetSeeAlso()->Show(0);
            mPageFrame->GetBody()->Show(0);
        }
        mPageFrame->LoadPageText(mRecord.textId);
    }
    if (mDemoFrame)
        mDemoFrame->LoadDemo();
    if (FBCurrentSection != kSectionTitle) {
        if (mPageFrame)
            mPageFrame->UpdateContentsButton();
        UpdatePageButtons();
        UpdateBackButton();
    }
}

void FBModule::UpdatePageButtons()
{
    const int16_t last = LastPage(FBCurrentSection);
    if (FBCurrentSection != kSectionTitle) {
        // At or past the last page there is no next one, and at page 1 no previous one: light's
        // page 21 disables Next and leaves Previous enabled.
        if (FBCurrentPage >= last)
            mNext->DisableButton();
        else
            mNext->EnableButton();
        if (FBCurrentPage <= 1)
            mPrevious->DisableButton();
        else
            mPrevious->EnableButton();
    }
    // Printing needs both an ordinary page and the user's permission, so the preference is tested
    // again on each turn of the page.
    if ((mPageFrame && mPageFrame->IsContentsPage()) || GetPrefAllowPrinting() == 0)
        mPrint->DisableButton();
    else
        mPrint->EnableButton();
}

void FBModule::UpdateBackButton()
{
    if (mHistoryCount == 0)
        mBack->DisableButton();
    else
        mBack->EnableButton();
}

// Stores the place on show, so it must run before the globals change.
void FBModule::PushHistory()
{
    // When full, the oldest entry is dropped: entries 1 to 79 move to 0 to 78, the count falls to
    // 79, and the new place goes into slot 79, which makes the count 80 again.
    if (mHistoryCount >= kHistorySize) {
        for (int i = 1; i < kHistorySize; ++i) {
            mHistorySections[i - 1] = mHistorySections[i];
            mHistoryPages[i - 1] = mHistoryPages[i];
        }
        mHistoryCount = kHistorySize - 1;
        mHistorySections[kHistorySize - 1] = 0;
        mHistoryPages[kHistorySize - 1] = 0;
    }
    mHistorySections[mHistoryCount] = FBCurrentSection;
    mHistoryPages[mHistoryCount] = FBCurrentPage;
    ++mHistoryCount;
}

// Both checks come before any change. Going from page 3 to page 7 stores 3, then sets the global,
// then shows 7.
bool FBModule::FollowPage(int16_t page)
{
    if (!IsPageInSection(page) || !ConfirmPage(FBCurrentSection, page))
        return false;
    PushHistory();
    FBCurrentPage = page;
    GoToPage(page);
    return true;
}

void FBModule::GoBack()
{
    if (mHistoryCount <= 0)
        return;
    const int16_t section = mHistorySections[mHistoryCount - 1];
    const int16_t page = mHistoryPages[mHistoryCount - 1];
    // The entry is only looked at so far. If its page cannot be shown, the history and the current
    // place stay as they were.
    if (IsTextSection(section) && !ConfirmPage(section, page))
        return;
    // Lowered before GoToPage, whose UpdateBackButton reads the count: after the last entry is
    // taken, Back is disabled.
    --mHistoryCount;
    if (section != FBCurrentSection) {
        FBCurrentSection = section;
        FBCurrentPage = page;
        // Another section needs its own backdrop, buttons and frames before its page can be
        // loaded; within one section GoToPage is enough.
        GoToSection(section, 1, 1);
        GoToPage(page);
    } else if (page != FBCurrentPage) {
        FBCurrentPage = page;
        GoToPage(page);
    }
    // The count now points at the slot just used, which is cleared.
    mHistorySections[mHistoryCount] = 0;
    mHistoryPages[mHistoryCount] = 0;
}

namespace {

// The key being handled, or the key given when none is.
int16_t NavigationKey(int16_t key)
{
    // The module hands its screens the character a key typed: the
    // apostrophe and % arrive as 39 and 37, the numbers of Right and Left.
    // The book turns and scrolls by the key that was pressed; the keypad's
    // arrows with Num Lock off are the arrows.
    const int32_t pressed = HandledMessageKey();
    // A negative value means no key message is being handled, as when Key is called directly, so
    // the caller's number is taken.
    if (pressed < 0)
        return key;
    bool extended = false;
    return static_cast<int16_t>(platform::KeyAsReported(pressed, platform::IsNumLockOn(), &extended));
}

} // namespace

// Returns 1 on every path, whether or not the key did anything. The title screen and very long
// texts ignore all keys.
int16_t FBModule::Key(int16_t typed, int16_t)
{
    if (FBCurrentSection == kSectionTitle)
        return 1;
    if (mPageFrame && mPageFrame->GetBody()->GetText().CountVisibleChars() >= kMaxVisibleText)
        return 1;
    const int16_t key = NavigationKey(typed);
    // 8 is Backspace, 37 Left and 39 Right. The keys press the buttons themselves, so a disabled
    // button blocks its key as well.
    EFilmStripUpDownButton* button = key == 8    ? static_cast<EFilmStripUpDownButton*>(mBack)
                                     : key == 37 ? static_cast<EFilmStripUpDownButton*>(mPrevious)
                                     : key == 39 ? static_cast<EFilmStripUpDownButton*>(mNext)
                                                 : nullptr;
    if (button && !button->IsDisabled())
        button->Press(0);
    // The scroll bar is fetched only after the press, because going back to another section
    // deletes the notes frame and makes a new one.
    if (FBTextScrollbar* bar = mPageFrame ? mPageFrame->GetScrollbar() : nullptr) {
        switch (key) {
        case 38: bar->ClickBackArrow(); break;
        case 40: bar->ClickForwardArrow(); break;
        case 33: bar->PageBack(); break;
        case 34: bar->PageForward(); break;
        case 36: bar->ScrollToStart(); break;
        case 35: bar->ScrollToEnd(); break;
        default: break;
        }
    }
    Wait(0);
    return 1;
}

// ---------------------------------------------------------------- printing

namespace {

struct STextLayout {
    CPoint16 position;
    int16_t width;
    int16_t height;
};

// Sets position and box only. Callers must still invalidate and refresh the text to redraw it.
void Lay(EGraphicText* text, const STextLayout& layout)
{
    text->MoveTo(layout.position);
    text->SetBoxWidth(layout.width);
    text->SetBoxHeight(layout.height);
}

constexpr STextLayout kPrintTitle{{12, 12}, 279, 28};
constexpr STextLayout kPrintBody{{12, 44}, 275, 1500};
constexpr int16_t kPrintSeeAlsoWidth = 279;
constexpr STextLayout kTitle{{60, 53}, 210, 28};
constexpr STextLayout kBody{FBNotesFrame::kBodyHome, FBNotesFrame::kTextWidth, 1500};

} // namespace

// Changes the objects shown on the screen, not copies, so RestoreLayout has to follow once
// printing is done.
void FBModule::SetPrintLayout()
{
    if (!mPageFrame)
        return;
    EGraphicText* title = mPageFrame->GetTitle();
    Lay(title, kPrintTitle);
    title->Invalidate();
    title->Refresh();
    EGraphicText* body = mPageFrame->GetBody();
    Lay(body, kPrintBody);
    body->SetBounds(mPageFrame->GetPrintBodyWindow());
    body->Invalidate();
    body->Refresh();
    EGraphicText* seeAlso = mPageFrame->GetSeeAlso();
    // The see-also text's place comes from the notes frame, and its height is its line count times
    // the line height.
    Lay(seeAlso, {mPageFrame->GetPrintSeeAlsoHome(), kPrintSeeAlsoWidth,
                  int16_t(mPageFrame->GetSeeAlsoLines() * FBNotesFrame::kLineHeight)});
    seeAlso->Invalidate();
    seeAlso->Refresh();
}

void FBModule::RestoreLayout()
{
    if (!mPageFrame)
        return;
    EGraphicText* title = mPageFrame->GetTitle();
    Lay(title, kTitle);
    title->Invalidate();
    title->Refresh();
    // The page comes back as a page just turned to: from its first line,
    // with the scroll bar at its start and the links where they show.
    EGraphicText* body = mPageFrame->GetBody();
    // The body starts in a tall box of 1500. Once its lines are counted, the box is cut to their
    // height, and to at least 1 when there are none.
    Lay(body, kBody);
    body->SetBounds(mPageFrame->GetBodyShown());
    body->GetTextBox().SetFirstVisibleLine(0);
    body->Invalidate();
    body->Refresh();
    const int16_t lines = body->GetTextBox().GetLineCount();
    body->SetBoxHeight(int16_t(std::max(1, lines * FBNotesFrame::kLineHeight)));
    body->Refresh();
    FBTextScrollbar* bar = mPageFrame->GetScrollbar();
    bar->SetFirstLine(0);
    bar->Rebuild();
    // The bar is of use only when the text has more lines than the window holds; a text that just
    // fits leaves it disabled.
    bar->Enable(lines > mPageFrame->GetWindowLines() ? 1 : 0);
    EGraphicText* seeAlso = mPageFrame->GetSeeAlso();
    Lay(seeAlso, {mPageFrame->GetSeeAlsoHome(), FBNotesFrame::kTextWidth,
                  int16_t(mPageFrame->GetSeeAlsoLines() * FBNotesFrame::kLineHeight)});
    seeAlso->Invalidate();
    seeAlso->Refresh();
    // Comes last, after the body and the see-also text are back in their places.
    mPageFrame->LayoutLinks();
}

void FBModule::HidePrintControls()
{
    mExit->Hide(0);
    mBack->Hide(0);
    mPrevious->Hide(0);
    mNext->Hide(0);
    mPrint->Hide(0);
    if (mPageFrame)
        mPageFrame->GetContentsButton()->Hide(0);
}

// The counterpart of HidePrintControls, over the same controls; without a notes frame both leave
// out the contents button.
void FBModule::ShowPrintControls()
{
    mExit->Show(0);
    mBack->Show(0);
    mPrevious->Show(0);
    mNext->Show(0);
    mPrint->Show(0);
    if (mPageFrame)
        mPageFrame->GetContentsButton()->Show(0);
}

void FBModule::BuildTitleScreen()
{
    LoadCurrentUserPrefs();
    for (int row = 0; row < kTitleRows; ++row) {
        // The first picture stands for its whole row: null means not built yet. Later visits reuse
        // the objects, which HideTitleScreen hides but does not delete.
        if (!mTitlePictures[row][0]) {
            SFilmStripDescriptor light;
            light.Set(kLightPicture, 2, 1, 10, 10);
            for (int i = 0; i < kTitleColumns; ++i) {
                const STitlePicture& p = kTitlePictures[row][i];
                mTitlePictures[row][i] = new EAnimation(this, CPoint16(p.x, p.y), kTitleLayer, p.id, 1, 0);
                mTitlePictures[row][i]->SetHelpIndex(static_cast<int16_t>(kFirstTitleHelp[row] + i));
                mTitleLights[row][i] =
                    new EFilmStrip(this, CPoint16(kLightX[i], kLightY[row]), light, kTitleLayer, 0, 0, 1, 0);
            }
        }
        const int level = row == 0 ? GetSettingsLevelC() : row == 1 ? GetSettingsLevelA() : GetSettingsLevelB();
        // The level says how many pictures of the row show, from the left. At level 3 the first
        // three appear and their lights go to cell (1, 0); a level above 8 stops at the row's end,
        // and 0 shows none.
        for (int i = 0; i < kTitleColumns && i < level; ++i) {
            mTitlePictures[row][i]->Show(0);
            mTitleLights[row][i]->SetCell(1, 0);
        }
        // All eight lights are shown whatever the level, so the row's full length can be seen.
        for (int i = 0; i < kTitleColumns; ++i)
            mTitleLights[row][i]->Show(0);
    }
}

void FBModule::HideTitleScreen()
{
    for (int row = 0; row < kTitleRows; ++row) {
        // GoToSection calls this on every change of section, also before the title screen was ever
        // built, so rows without objects are passed over.
        if (!mTitlePictures[row][0])
            continue;
        for (int i = 0; i < kTitleColumns; ++i) {
            mTitlePictures[row][i]->Hide(0);
            mTitleLights[row][i]->Hide(0);
        }
    }
}
