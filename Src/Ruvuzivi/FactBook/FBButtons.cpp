// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBButtons.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Visual/CTextBox.h"
#include "Visual/EAnimation.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"
#include "Visual/EVisualItem.h"
#include "Visual/ESoundPlayer.h"

namespace {

// Turns presses on the fact book's buttons into a change of page or section, a printout, or the
// closing of the module. The buttons keep almost no state: they read FBCurrentSection and
// FBCurrentPage and ask the director found by GetFactBookDirector to move. A page handler changes
// the page under the watch cursor, refreshes the page controls through UpdatePageControls, then
// calls ShowWorkPage. Several handlers run engine waits in which the button itself may be deleted,
// so they hold a weak reference and test it before going on.
constexpr int16_t kLayer = 8;
constexpr int16_t kHitMask = 1;
constexpr int16_t kNoSound = -1;

SFilmStripDescriptor Strip(int16_t id, int16_t rows, int16_t columns, int16_t width, int16_t height)
{
    SFilmStripDescriptor d;
    d.Set(id, rows, columns, width, height);
    return d;
}

// After a page changed: the contents button, the page buttons and Back
// show what the new page allows.
void UpdatePageControls(FBModule* director)
{
    // The page frame is optional, the director is not: callers test it for null before they come
    // here.
    if (FBNotesFrame* frame = director->GetPageFrame())
        frame->UpdateContentsButton();
    director->UpdatePageButtons();
    director->UpdateBackButton();
}

} // namespace

// ---------------------------------------------------------------- exit

FBExitBtn::FBExitBtn(EDirector* owner)
    : EFilmStripUpDownButton(owner, CPoint16(8, 428), Strip(21, 2, 5, 70, 38), kLayer, kHitMask, kNoSound)
{
}

void FBExitBtn::Execute(int16_t)
{
    const EWeakRef<FBExitBtn> self(this);
    BeginWatchCursor();
    // The constructor passes kNoSound where the other buttons pass kSound, so the sound is started
    // here, on a channel the wait below can name.
    PlayConsecutiveSound(kSound, kChannel, 0);
    // The wait runs engine ticks: it has a bound, ends on a close and on a
    // click, which is taken so that it does not also reach the lab.
    WaitWhileChannelPlays(kChannel, 1);
    DumpSounds();
    if (self.Get())
        Release(1);
    EndWatchCursor();
    RequestCloseModule();
}

// ---------------------------------------------------------------- sections

FBSectionButton::FBSectionButton(EDirector* owner, CPoint16 position, int16_t pictureId, int16_t section)
    : EFilmStripUpDownButton(owner, position, Strip(pictureId, 3, 1, 26, 80), kLayer, kHitMask, kSound),
      mSection(section)
{
}

void FBSectionButton::Execute(int16_t)
{
    FBModule* director = GetFactBookDirector();
    if (!director)
        return;
    // A section whose first page cannot be shown is not opened.
    if (mSection != kSectionTitle && !FBModule::ConfirmPage(mSection, 1)) {
        // The button comes up again and queued input is dropped; section, page and history stay as
        // they were.
        Release(0);
        FlushEvents(0xFFFF);
        return;
    }
    BeginWatchCursor();
    Release(0);
    // Pushed before the page number and section change, so the history can still take the page
    // being left. Leaving the title screen adds nothing.
    if (FBCurrentSection != kSectionTitle)
        director->PushHistory();
    // Set before GoToSection, so the new section is not entered with the old one's page number:
    // leaving page 7 of one section must not ask for page 7 of the next.
    FBCurrentPage = 1;
    director->GoToSection(mSection, 1, 1);
    if (mSection != kSectionTitle) {
        director->GoToPage(1);
        EndWatchCursor();
        UpdatePageControls(director);
    } else {
        EndWatchCursor();
    }
    FlushEvents(0xFFFF);
    DumpSounds();
    PurgeAllMemory();
    // The new page is already composed at this point; the old one fades out over 20 ticks before
    // ShowWorkPage brings the new one up.
    FadeScreenToBlack(kFadeTicks);
    ShowWorkPage(0);
}

// The four section buttons stand in one column at x 3, 104 or 105 pixels apart. They differ only
// in place, picture and section; all behaviour is in FBSectionButton.
FBTitleSectionBtn::FBTitleSectionBtn(EDirector* owner)
    : FBSectionButton(owner, CPoint16(3, 11), 18, kSectionTitle)
{
}
FBLightSectionBtn::FBLightSectionBtn(EDirector* owner)
    : FBSectionButton(owner, CPoint16(3, 116), 15, kSectionLight)
{
}
FBElecSectionBtn::FBElecSectionBtn(EDirector* owner)
    : FBSectionButton(owner, CPoint16(3, 221), 17, kSectionElectricity)
{
}
FBSoundSectionBtn::FBSoundSectionBtn(EDirector* owner)
    : FBSectionButton(owner, CPoint16(3, 325), 16, kSectionSound)
{
}

// ---------------------------------------------------------------- back

FBBackBtn::FBBackBtn(EDirector* owner)
    : ERepeatFilmStripButton(owner, CPoint16(145, 427), Strip(110, 3, 1, 40, 38), kLayer, kPageRepeatTicks,
                             kPageRepeatTicks)
{
}

void FBBackBtn::Execute(int16_t)
{
    const EWeakRef<FBBackBtn> self(this);
    ::PlaySound(kSound, 0, 0);
    Wait(0);
    // Looked up after the wait and not before it, because the module may have gone while the
    // engine ran.
    FBModule* director = GetFactBookDirector();
    if (!self.Get() || !director)
        return;
    BeginWatchCursor();
    director->GoBack();
    Release(0);
    EndWatchCursor();
    // Going back can end on the title screen, where the page controls are not refreshed.
    if (FBCurrentSection != kSectionTitle)
        UpdatePageControls(director);
    ShowWorkPage(0);
    FlushEvents(0xFFFF);
}

// The held button's step: unlike Execute it plays no sound, does not wait (so needs no weak
// reference) and leaves the event queue alone.
void FBBackBtn::Repeat(int16_t)
{
    FBModule* director = GetFactBookDirector();
    if (!director)
        return;
    BeginWatchCursor();
    director->GoBack();
    Release(0);
    EndWatchCursor();
    if (FBCurrentSection != kSectionTitle)
        UpdatePageControls(director);
    ShowWorkPage(0);
}

// ---------------------------------------------------------------- previous, next

FBPageStepButton::FBPageStepButton(EDirector* owner, CPoint16 position, const SFilmStripDescriptor& descriptor,
                                   int16_t step)
    : ERepeatFilmStripButton(owner, position, descriptor, kLayer, kPageRepeatTicks, kPageRepeatTicks), mStep(step)
{
}

bool FBPageStepButton::Turn()
{
    FBModule* director = GetFactBookDirector();
    // On page 5, Previous asks for page 4 and Next for page 6; FollowPage decides whether the page
    // can be had. Both callers ignore the answer and refresh the controls either way.
    return director && director->FollowPage(static_cast<int16_t>(FBCurrentPage + mStep));
}

void FBPageStepButton::Execute(int16_t)
{
    FBModule* director = GetFactBookDirector();
    // No page there: the press changes nothing and makes no sound.
    if (!director || !director->IsPageInSection(static_cast<int16_t>(FBCurrentPage + mStep))) {
        Release(0);
        return;
    }
    const EWeakRef<FBPageStepButton> self(this);
    ::PlaySound(kSound, 0, 0);
    Wait(0);
    // Fetched again: the pointer tested above may be stale after the wait.
    director = GetFactBookDirector();
    if (!self.Get() || !director)
        return;
    BeginWatchCursor();
    Turn();
    Release(0);
    EndWatchCursor();
    UpdatePageControls(director);
    ShowWorkPage(0);
    FlushEvents(0xFFFF);
}

// Does not ask IsPageInSection first as Execute does; held at the end of a section, it relies on
// FollowPage to refuse the turn.
void FBPageStepButton::Repeat(int16_t)
{
    FBModule* director = GetFactBookDirector();
    if (!director)
        return;
    BeginWatchCursor();
    Turn();
    EndWatchCursor();
    Release(0);
    UpdatePageControls(director);
    ShowWorkPage(0);
}

FBPrevPgBtn::FBPrevPgBtn(EDirector* owner) : FBPageStepButton(owner, CPoint16(211, 442), Strip(112, 3, 1, 23, 19), -1)
{
}
FBNextPgBtn::FBNextPgBtn(EDirector* owner) : FBPageStepButton(owner, CPoint16(253, 443), Strip(113, 3, 1, 22, 19), 1)
{
}

// ---------------------------------------------------------------- print, contents

FBPrintBtn::FBPrintBtn(EDirector* owner)
    : EFilmStripUpDownButton(owner, CPoint16(144, 8), Strip(116, 3, 1, 48, 37), kLayer, kHitMask, kSound)
{
}

// Covers an overlay left behind when an exception ends Execute early; otherwise the pointer is
// null and the delete does nothing.
FBPrintBtn::~FBPrintBtn() { delete mOverlay; }

void FBPrintBtn::Execute(int16_t)
{
    Release(1);
    FBModule* director = GetFactBookDirector();
    FBNotesFrame* frame = director ? director->GetPageFrame() : nullptr;
    if (!frame)
        return;
    BeginWatchCursor();
    director->HidePrintControls();
    director->SetPrintLayout();
    delete mOverlay;
    mOverlay = new EAnimation(director, CPoint16(0, 0), 4, kOverlayPicture, 0, 1);
    CTextBox& box = frame->GetBody()->GetTextBox();
    box.SetFirstVisibleLine(0);
    // Read after SetPrintLayout, so that the lines are counted as laid out for the sheet and not
    // for the screen.
    const int16_t lines = box.GetLineCount();
    // A long "See Also:" list takes lines from every sheet.
    const int16_t perSheet = frame->GetLinesPerSheet();
    for (int16_t first = 0;;) {
        // Composed into the work page only: the print layout never shows.
        ShowWorkPage(5);
        // A sheet that could not start has been reported once; the rest
        // would only fail the same way.
        if (!PrintScreenRect(kPrintSpot, CRect16(0, 0, 640, 480)))
            break;
        // Tested after printing, so even an empty text gives one sheet. With 27 lines a sheet, 60
        // lines print at first = 0, 27 and 54; 54 lines stop after two sheets, with no blank
        // third. The loop needs perSheet above zero to end.
        if (lines <= first + perSheet)
            break;
        box.ScrollLines(perSheet);
        first = int16_t(first + perSheet);
    }
    delete mOverlay;
    mOverlay = nullptr;
    // Layout and controls come back in the reverse order of their change, also when a sheet
    // failed.
    director->RestoreLayout();
    director->ShowPrintControls();
    EndWatchCursor();
    Wait(0);
}

FBTOCBtn::FBTOCBtn(EDirector* owner)
    : EFilmStripUpDownButton(owner, CPoint16(196, 8), Strip(120, 3, 1, 48, 37), 4, kHitMask, kSound)
{
}

void FBTOCBtn::Execute(int16_t)
{
    // The page frame makes this button, so following a page may delete it; Release is called only
    // if it is still there.
    const EWeakRef<FBTOCBtn> self(this);
    FBModule* director = GetFactBookDirector();
    BeginWatchCursor();
    if (director) {
        director->FollowPage(1);
        UpdatePageControls(director);
    }
    FlushEvents(0xFFFF);
    if (self.Get())
        Release(1);
    EndWatchCursor();
}
