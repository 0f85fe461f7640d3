// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/COpenScrollLab.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/ErrorAlert.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/AnimCalls.h"
#include "Engine/Display/DialogFrame.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Display/ScanCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/CTextBox.h"
#include "Visual/CTxtFont.h"
#include "Visual/EGraphicText.h"
#include "Visual/PressLoop.h"

namespace {

constexpr int16_t kKeyEnter = 13;
constexpr int16_t kKeyEscape = 27;
// Tested as a bit, so Alt held together with other modifiers still counts.
constexpr int16_t kAltModifier = 2;
// A held scroll button moves a row every this many ticks at first, then
// faster by 2 a row down to the quickest.
constexpr uint32_t kFirstScrollTicks = 12;
constexpr uint32_t kFastestScrollTicks = 4;
// The tallest the panel's fixed and visible rows may be.
constexpr int16_t kPanelHeightLimit = 487;

// Both sides start at 0, so a sprite whose size is not filled in measures 0 by 0 and the layout
// sums still have a number to work with.
CPoint16 SpriteSize(int16_t id)
{
    int16_t w = 0;
    int16_t h = 0;
    GetSpriteSize(id, &w, &h);
    return {w, h};
}

// The picker's changes show at once, not at the animations' next step: a
// click or key that changes a picture and then waits or is asked about it
// finds it changed.
void ShowPicture(CCorAnim* anim, int16_t spriteId)
{
    if (!anim)
        return;
    // Invalidated before and after the change: the old picture and the new one may differ in size,
    // and both areas have to be repainted.
    anim->Invalidate();
    anim->SetSprite(ResolveResourceId(spriteId, restag::kSPR));
    anim->Invalidate();
}

// A shift from where the animation stands now; the place it leaves and the place it reaches are
// both marked for repainting.
void MoveAnimBy(CCorAnim* anim, int16_t dx, int16_t dy)
{
    if (!anim)
        return;
    anim->Invalidate();
    anim->SetPosition(anim->GetX() + dx, anim->GetY() + dy);
    anim->Invalidate();
}

// The target is given relative to the module, while the animation's own position includes the
// module's origin. With x 100, an origin of 80 and the animation at 30, the shift is 100 + 80 - 30
// = 150 and it ends at 180. Without an application the origin counts as 0.
void MoveAnimTo(CCorAnim* anim, int16_t x, int16_t y)
{
    if (!anim)
        return;
    CCoreApp* app = GetCoreApp();
    const int16_t ox = app ? app->GetModuleOriginX() : int16_t{0};
    const int16_t oy = app ? app->GetModuleOriginY() : int16_t{0};
    MoveAnimBy(anim, static_cast<int16_t>(x + ox - anim->GetX()), static_cast<int16_t>(y + oy - anim->GetY()));
}

// An animation that is already gone is passed over, and the reference is emptied, so a second call
// does nothing.
void Delete(EWeakRef<CCorAnim>& anim)
{
    if (CCorAnim* a = anim.Get())
        DeleteAnim(a);
    anim = EWeakRef<CCorAnim>();
}

} // namespace

COpenScroll::~COpenScroll() = default;

// Opens or borrows a container, reads its slot table, settles the number of rows and builds the
// panel. Each failure on the way leaves mDone set and mActive clear, which makes OnEvent and
// HandleKey ignore whatever still arrives; the caller has to look at that state before using the
// picker.
COpenScrollLab::COpenScrollLab(int16_t entriesPerRow, int16_t baseSprite, int16_t containerNumber,
                               const uint8_t* frameColours, Handle* outHandle, int16_t* resultFlag, int16_t fontId,
                               int16_t fontSize, EGraphicText* nameOut, LabContainer::EKind kind,
                               LabContainer* container)
    : mPerRow(std::clamp<int16_t>(entriesPerRow, 1, kMaxPerRow)), mBase(baseSprite), mNumber(containerNumber),
      mResult(resultFlag), mOutHandle(outHandle), mNameOut(nameOut), mKind(kind), mContainer(container)
{
    mActive = 1;
    // A caller that passes colours must pass at least as many bytes as mColours holds, since that
    // many are copied whatever the array's length.
    if (frameColours)
        std::memcpy(mColours, frameColours, sizeof mColours);
    // Written before anything can fail: a cancel, a failed open or a failed load then needs no
    // result of its own, because "nothing" already stands there.
    if (mResult)
        *mResult = kPickerNothing;
    // Paired with EndWatchCursor on the early return as well as at the end; a new way out of the
    // constructor needs it too.
    BeginWatchCursor();
    // A container opened here belongs to the picker and is closed by the destructor. One handed in
    // stays the caller's and stays open.
    if (!mContainer) {
        mOwned = std::make_unique<LabContainer>();
        const int16_t opened = kind == LabContainer::EKind::kUser ? mOwned->OpenUser(true) : mOwned->OpenReadyMade();
        if (opened != 0) {
            mOpenError = opened;
            mOwned.reset();
        } else {
            mContainer = mOwned.get();
        }
    }
    // The child's labs behind a lost slot table cannot be shown: the
    // container is not read, and the child is told.
    if (mKind == LabContainer::EKind::kUser && mContainer && mContainer->IsOpen() && mContainer->IsSlotTableLost()) {
        mOpenError = rsc::kBadFile;
        mOwned.reset();
        // Also drops a container that was handed in, so nothing later in the picker reads from it
        // or releases its resources.
        mContainer = nullptr;
    }
    const bool readable = mContainer && mContainer->IsOpen();
    const int used = readable ? ReadLabSlotTable(mContainer->File(), mNumber, mContainer->GetSlotOrder(), &mSlots) : 0;
    // The ready-made labs are never none: a container of its own that
    // holds none cannot be read.
    if (mKind == LabContainer::EKind::kReadyMade && mOwned && readable && used == 0)
        mOpenError = rsc::kBadFile;
    // Rounded up to whole rows: 9 used slots at 4 a row give (9 + 3) / 4 = 3 rows, the last one
    // partly empty. More rows than kMaxRows are cut off.
    mRows = static_cast<int16_t>(std::min((used + mPerRow - 1) / mPerRow, kMaxRows));
    // A panel of one empty row shows there is nothing yet, rather than
    // nothing at all.
    if (mRows == 0)
        mRows = 1;
    // The way to the other labs is open when they are there to be seen.
    // A container that is there but cannot be read leads there too: the
    // child is told so rather than finding the way shut.
    if (mKind == LabContainer::EKind::kReadyMade) {
        // Opened just to learn whether there is anything to go to; the picker itself goes on
        // showing the container chosen above.
        LabContainer mine;
        LabSlotTable slots{};
        const std::string path = LabContainer::UserContainerPath();
        std::error_code ec;
        mThirdEnabled = mine.OpenUser(true) == 0 ? mine.ReadSlots(&slots) > 0 || mine.IsSlotTableLost()
                                                 : !path.empty() && std::filesystem::exists(path, ec);
    }
    // Ready-made labs that cannot be read still show their empty panel
    // when it leads on to the child's own; otherwise there is nothing to
    // show.
    if (!readable && !(mKind == LabContainer::EKind::kReadyMade && mThirdEnabled)) {
        // Build has not run at this point, so there are no entries and no animations, and the
        // destructor finds nothing of the panel to take down.
        mDone = 1;
        mActive = 0;
        EndWatchCursor();
        return;
    }
    // Set before Build, which makes the names' font from them.
    mFontId = fontId;
    mFontSize = fontSize;
    Build();
    // Build stops at once when the dialog frame cannot be made; the picker then counts as
    // finished.
    if (!mFrame.Get()) {
        mDone = 1;
        mActive = 0;
    }
    // The watch shows while the panel is built; choosing is done with the
    // pointer.
    EndWatchCursor();
}

// Measures the pictures, sizes the panel from them, then makes the frame, entries, buttons and
// list lines. The order matters around mClip: it is first the whole list box with the scroll
// column, which the lines and scroll buttons are placed by, and is narrowed to the entries only
// afterwards.
void COpenScrollLab::Build()
{
    for (int16_t n = 0; n <= kPickerScrollDownOff; ++n)
        PreLoadSprite(Pic(n));
    for (int16_t n = kPickerMyLabsUp; n <= kPickerBackOff; ++n)
        PreLoadSprite(Pic(n));

    const CPoint16 entry = SpriteSize(Pic(kPickerEmptyEntry));
    mEntryWidth = entry.x;
    mEntryHeight = entry.y;
    const int16_t titleHeight = SpriteSize(Pic(kPickerTitle)).y;
    const int16_t scrollWidth = SpriteSize(Pic(kPickerScrollUpUp)).x;
    const int16_t scrollHeight = SpriteSize(Pic(kPickerScrollUpUp)).y;
    const CPoint16 cancelSize = SpriteSize(Pic(kPickerCancelUp));
    const CPoint16 openSize = SpriteSize(Pic(kPickerOpenUp));
    const int16_t buttonRow = std::max(cancelSize.y, openSize.y);
    // With 4 entries of 100 and a scroll button of 20 this is 4 * 108 + 20 + 42 = 494. The list
    // box then runs from 20 to 474, the entries from 25 to 449 and the scroll button from 454, so
    // the last entry stays clear of the scroll column.
    const int16_t width = static_cast<int16_t>(mPerRow * (mEntryWidth + 8) + scrollWidth + 42);
    const int16_t fixedHeight = static_cast<int16_t>(titleHeight + buttonRow + 40);
    // The 25 holds the name under the picture: 1 of gap, a box 15 high and 9 left free before the
    // next row.
    mRowHeight = static_cast<int16_t>(mEntryHeight + 25);
    // Whole rows only, and at least one even if the panel then exceeds the limit. A title of 30
    // and buttons of 25 make the fixed part 95; with rows of 100, (487 - 95) / 100 gives 3 rows.
    // The inner maximum keeps the division from ever being by zero.
    mVisibleRows = static_cast<int16_t>(std::max(1, (kPanelHeightLimit - fixedHeight) / std::max<int>(1, mRowHeight)));
    // With the numbers above, 95 + 300 - 7 = 388. The list box comes out 3 taller than its visible
    // rows, while the rows start 5 below its top, so the row after the last visible one begins
    // just outside it.
    const int16_t height = static_cast<int16_t>(fixedHeight + mVisibleRows * mRowHeight - 7);

    CRect16 panel;
    SetShortRect(&panel, 0, 0, width, height);
    CenterRectOnScreen(&panel);
    mFrame = NewDialogFrameSprite(&panel, mColours);
    if (!mFrame.Get())
        return;
    mPanel = panel;
    const int16_t left = panel.left;
    const int16_t top = panel.top;
    // The centred corner; DrawListLines subtracts it to get from panel places to the frame
    // sprite's own pixels.
    mCorner = {left, top};

    mTitle = NewAnim(static_cast<int16_t>(left + 24), static_cast<int16_t>(top + 10),
                     Pic(mKind == LabContainer::EKind::kUser ? kPickerMyTitle : kPickerTitle));

    SetShortRect(&mClip, static_cast<int16_t>(left + 20), static_cast<int16_t>(top + titleHeight + 15),
                 static_cast<int16_t>(left + width - 20), static_cast<int16_t>(top + height - buttonRow - 15));

    mFont = std::make_unique<CTxtFont>(mFontId, mFontSize, 1);

    // Filled up to whole rows, so there can be more entries than labs. Entry i stands for slot i
    // throughout, and all rows get their place now, those below the visible part included;
    // scrolling moves them and the clip hides the rest.
    mEntries.resize(static_cast<size_t>(mRows) * mPerRow);
    for (int16_t r = 0; r < mRows; ++r) {
        for (int16_t c = 0; c < mPerRow; ++c) {
            SEntry& e = mEntries[static_cast<size_t>(r) * mPerRow + c];
            e.place = {static_cast<int16_t>(left + 25 + c * (mEntryWidth + 8)),
                       static_cast<int16_t>(top + titleHeight + 20 + r * mRowHeight)};
            e.anim = NewAnim(e.place.x, e.place.y, Pic(kPickerEmptyEntry));
            e.name = std::make_unique<CEmbedableString>();
            CRect16 box;
            SetShortRect(&box, 0, 0, static_cast<int16_t>(mEntryWidth - 4), 15);
            // The box is given plain pointers to the name and the font, so both must outlive it;
            // the destructor takes them down in that order.
            e.box = std::make_unique<CTextBox>(
                e.name.get(), mFont.get(),
                CPoint16(static_cast<int16_t>(e.place.x + 2), static_cast<int16_t>(e.place.y + mEntryHeight + 1)), box,
                static_cast<uint8_t>(kTextAlignCentre | kTextAlignTop));
        }
    }

    // Cancel at the right, Open beside it, the third button at the left.
    const int16_t clipBottom = mClip.bottom;
    const int16_t cancelLeft = static_cast<int16_t>(left + width - 27 - cancelSize.x);
    mCancel = NewAnim(cancelLeft, static_cast<int16_t>(clipBottom + (buttonRow - cancelSize.y + 10) / 2),
                      Pic(kPickerCancelUp));
    // Shown off because nothing is selected yet; SelectEntry lights it.
    mOpen = NewAnim(static_cast<int16_t>(cancelLeft - 7 - openSize.x),
                    static_cast<int16_t>(clipBottom + (buttonRow - openSize.y + 10) / 2), Pic(kPickerOpenOff));
    const bool mine = mKind == LabContainer::EKind::kUser;
    const int16_t thirdPicture =
        Pic(mine ? (mThirdEnabled ? kPickerBackUp : kPickerBackOff) : (mThirdEnabled ? kPickerMyLabsUp : kPickerMyLabsOff));
    const CPoint16 thirdSize = SpriteSize(thirdPicture);
    mThird = NewAnim(static_cast<int16_t>(left + 27), static_cast<int16_t>(clipBottom + (buttonRow - thirdSize.y + 10) / 2),
                     thirdPicture);
    // Made now without a picture, so that selecting an entry later only has to give it one and
    // move it.
    mSelectionFrame = NewAnim(0, 0, kNoPictureSprite);

    // Has to come before mClip is narrowed below, as it draws around the whole list box.
    DrawListLines();

    const int16_t scrollX = static_cast<int16_t>(mClip.right - scrollWidth);
    mScrollUp = NewAnim(scrollX, static_cast<int16_t>(mClip.top + 1), Pic(kPickerScrollUpOff));
    mScrollDown = NewAnim(scrollX, static_cast<int16_t>(mClip.bottom - scrollHeight),
                          Pic(mRows > mVisibleRows ? kPickerScrollDownUp : kPickerScrollDownOff));
    // From here on mClip covers the entries alone: inside the drawn border and short of the
    // divider.
    SetShortRect(&mClip, static_cast<int16_t>(mClip.left + 1), static_cast<int16_t>(mClip.top + 2),
                 static_cast<int16_t>(mClip.right - scrollWidth - 1), static_cast<int16_t>(mClip.bottom - 1));
    for (SEntry& e : mEntries) {
        SetAnimClipRect(e.anim.Get(), &mClip);
        e.box->SetClipRect(&mClip);
    }
    SetAnimClipRect(mSelectionFrame.Get(), &mClip);
    // The names stay readable over the selection frame.
    for (SEntry& e : mEntries)
        BringAnimToFront(e.box->GetAnim());

    LoadSlots();
    ShowWorkPage(0);
    RegisterScanItems();
}

// Draws the list's border and the scroll column's divider straight into the frame sprite's pixels,
// so they belong to the panel's picture and need no animations of their own.
void COpenScrollLab::DrawListLines()
{
    CCorAnim* frame = mFrame.Get();
    if (!frame)
        return;
    const auto sprite = static_cast<int16_t>(frame->GetSpriteId());
    uint8_t greys[5] = {};
    GetGreyPaletteIndices(greys, 1);
    const uint8_t light = greys[4];
    const uint8_t dark = greys[1];
    int16_t w = 0;
    int16_t h = 0;
    GetSpriteSize(sprite, &w, &h);
    uint8_t* bits = GetSpriteBits(sprite);
    const int32_t rowBytes = GetSpriteRowBytes(sprite);
    // The pixel offset is built from the row length, so a row shorter than the width would put
    // points into the wrong row. Bits that were obtained are given back on this way out too.
    if (!bits || rowBytes < w) {
        if (bits)
            ReleaseSpriteBits(sprite);
        return;
    }
    // Points outside the sprite are dropped, which keeps a list box larger than the frame from
    // writing past its pixels.
    auto plot = [&](int x, int y, uint8_t colour) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[static_cast<size_t>(y) * rowBytes + x] = colour;
    };
    // From panel places to sprite pixels. Right and bottom of the clip lie one past the last
    // pixel, hence the - 1: a box from 20 to 474 is drawn from 20 to 473.
    const int l = mClip.left - mCorner.x;
    const int t = mClip.top - mCorner.y;
    const int r = mClip.right - mCorner.x - 1;
    const int b = mClip.bottom - mCorner.y - 1;
    const int divider = mClip.right - SpriteSize(Pic(kPickerScrollUpUp)).x - 1 - mCorner.x;
    for (int x = l; x <= r; ++x) {
        plot(x, t, light);
        plot(x, b, dark);
    }
    // Drawn after the horizontal lines, so the vertical colours win at the corners and at the
    // divider's ends.
    for (int y = t; y <= b; ++y) {
        plot(l, y, light);
        plot(r, y, dark);
        plot(divider, y, light);
    }
    ReleaseSpriteBits(sprite);
    // Only the pixels changed, not the animation, so it has to be told to repaint.
    InvalidateAnim(frame);
}

// Fills the entries from their slots and leaves the thumbnail's sprite id in the slot's word, 0
// when there is none. Without an open container the entries simply stay empty, as for the
// ready-made panel that only leads on to the child's own labs.
void COpenScrollLab::LoadSlots()
{
    if (!mContainer || !mContainer->IsOpen())
        return;
    CRscFile& file = mContainer->File();
    const int count = std::min<int>(static_cast<int>(mEntries.size()), kLabSlotCount);
    for (int i = 0; i < count; ++i) {
        SEntry& e = mEntries[static_cast<size_t>(i)];
        SLabSlot& slot = mSlots[static_cast<size_t>(i)];
        slot.word = 0;
        // An empty slot keeps its empty entry and its place; closing the gap would break the match
        // between entry and slot numbers.
        if (slot.labId == 0)
            continue;
        e.thumbnail = LoadLabThumbnail(file, slot.labId);
        slot.word = static_cast<uint16_t>(e.thumbnail >= 0 ? e.thumbnail : 0);
        // A lab whose picture is missing or damaged still shows, on the
        // empty picture, so it can be opened.
        ShowPicture(e.anim.Get(), e.thumbnail >= 0 ? e.thumbnail : Pic(kPickerEmptyEntry));
        e.name->Assign(ShownLabName(ReadLabName(file, slot.labId)).c_str());
        e.box->Refresh(true);
    }
    // What was read stays the container's: only the picker's copies live on.
    file.ReleaseAllResources();
}

// Boxes go before the names and the font they point to, animations before the thumbnail sprites
// they show, and the screen is redrawn between the last two, while no sprite has been deleted yet.
COpenScrollLab::~COpenScrollLab()
{
    for (SEntry& e : mEntries) {
        e.box.reset();
        e.name.reset();
        Delete(e.anim);
    }
    mFont.reset();
    Delete(mTitle);
    Delete(mScrollUp);
    Delete(mScrollDown);
    Delete(mOpen);
    Delete(mCancel);
    Delete(mThird);
    Delete(mSelectionFrame);
    if (CCorAnim* frame = mFrame.Get())
        DisposeDialogFrame(frame);
    mFrame = EWeakRef<CCorAnim>();
    // Skipped when the constructor gave up, since no panel was ever shown.
    if (mActive)
        ShowWorkPage(0);
    for (SEntry& e : mEntries)
        if (e.thumbnail >= 0)
            DeleteSprite(e.thumbnail);
    mEntries.clear();
    // An own container is closed; a borrowed one only lets go of its loaded resources and stays
    // open for its owner.
    if (mOwned) {
        mOwned->Close();
        mOwned.reset();
    } else if (mContainer && mContainer->IsOpen()) {
        mContainer->File().ReleaseAllResources();
    }
    if (IsScanning())
        ClearScanItems();
}

CCorAnim* COpenScrollLab::GetEntry(int index) const
{
    return index >= 0 && index < EntryCount() ? mEntries[static_cast<size_t>(index)].anim.Get() : nullptr;
}

// The last row's filling can reach past the slot table; such an entry answers 0, the same as an
// empty slot.
int16_t COpenScrollLab::GetEntryLab(int index) const
{
    return index >= 0 && index < EntryCount() && index < kLabSlotCount ? mSlots[static_cast<size_t>(index)].labId
                                                                       : int16_t{0};
}

std::string COpenScrollLab::GetEntryName(int index) const
{
    if (index < 0 || index >= EntryCount())
        return {};
    const CEmbedableString* name = mEntries[static_cast<size_t>(index)].name.get();
    return name && name->GetChars() ? std::string(name->GetChars(), static_cast<size_t>(name->GetLength()))
                                    : std::string();
}

CTextBox* COpenScrollLab::GetNameBox(int index) const
{
    return index >= 0 && index < EntryCount() ? mEntries[static_cast<size_t>(index)].box.get() : nullptr;
}

// A click on the name counts as a click on its picture; -1 means the animation is no entry's.
int COpenScrollLab::EntryOf(CCorAnim* animation) const
{
    if (!animation)
        return -1;
    for (int i = 0; i < EntryCount(); ++i) {
        const SEntry& e = mEntries[static_cast<size_t>(i)];
        if (e.anim.Get() == animation || (e.box && e.box->OwnsSprite(animation)))
            return i;
    }
    return -1;
}

bool COpenScrollLab::OpenEnabled() const { return mSelection >= 0; }

// Ends the picker through the third button. Open and Cancel set mDone themselves: AcceptChoice
// writes the result for the one, and for the other the constructor's "nothing" stands.
void COpenScrollLab::Finish(int16_t result)
{
    mDone = 1;
    if (result == kPickerOtherLabs && mResult)
        *mResult = kPickerOtherLabs;
}

// Answers 1 when the click was the picker's, even if it changed nothing (a button that is off, an
// empty entry), and 0 when it belongs to someone else.
int16_t COpenScrollLab::OnEvent(CCorAnim* animation, int16_t)
{
    if (!mActive || mDone || !animation)
        return 0;
    // The picker may be deleted while a button is being tracked, so this reference is asked before
    // any member is used again.
    const EWeakRef<ETrackable> alive(this);
    if (animation == mOpen.Get()) {
        if (!OpenEnabled())
            return 1;
        if (TrackAnimButton(animation, Pic(kPickerOpenDown), Pic(kPickerOpenUp)) && alive.Get()) {
            ShowPicture(mOpen.Get(), Pic(kPickerOpenUp));
            // Set before the choice is loaded, so an event arriving during AcceptChoice or its
            // error alert is ignored. A lab that fails to load therefore still ends the picker,
            // with "nothing" as its result.
            mDone = 1;
            AcceptChoice();
        }
        return 1;
    }
    if (animation == mCancel.Get()) {
        if (TrackAnimButton(animation, Pic(kPickerCancelDown), Pic(kPickerCancelUp)) && alive.Get())
            mDone = 1;
        return 1;
    }
    if (animation == mThird.Get()) {
        if (!mThirdEnabled)
            return 1;
        const bool mine = mKind == LabContainer::EKind::kUser;
        if (TrackAnimButton(animation, Pic(mine ? kPickerBackDown : kPickerMyLabsDown),
                            Pic(mine ? kPickerBackUp : kPickerMyLabsUp)) &&
            alive.Get())
            Finish(kPickerOtherLabs);
        return 1;
    }
    if (animation == mScrollUp.Get()) {
        if (mFirstRow > 0)
            HoldScroll(-1);
        return 1;
    }
    if (animation == mScrollDown.Get()) {
        if (mFirstRow < mRows - mVisibleRows)
            HoldScroll(1);
        return 1;
    }
    const int index = EntryOf(animation);
    if (index < 0)
        return 0;
    // An empty entry takes the click but leaves the present selection alone.
    if (GetEntryLab(index) == 0)
        return 1;
    const uint32_t now = TickCount();
    // A second click counts only on the entry that is both selected and last clicked. The unsigned
    // difference stays right when the tick count wraps: from 0xFFFFFFFE to 3 is 5 ticks.
    const bool again = index == mSelection && mLastClickEntry == index && now - mLastClickTime <= kPickerDoubleClickTicks;
    // Comes before AcceptChoice, which loads whatever lab mSelectedLab names.
    SelectEntry(index);
    if (again) {
        mLastClickEntry = -1;
        mDone = 1;
        AcceptChoice();
        return 1;
    }
    mLastClickEntry = index;
    mLastClickTime = now;
    // With something selected, Open joins the scan items and their order changes.
    RegisterScanItems();
    return 1;
}

// Expects an entry that holds a lab, as OnEvent has checked; the number is not tested here.
void COpenScrollLab::SelectEntry(int index)
{
    mSelection = static_cast<int16_t>(index);
    mSelectedLab = GetEntryLab(index);
    // Half the extra width goes to each side: a frame of 112 around an entry of 100 gives 6, so an
    // entry at 25 gets its frame at 19.
    const CPoint16 frame = SpriteSize(Pic(kPickerSelectionFrame));
    // Up and left by the same amount: the frame ends at the picture's foot
    // and leaves the name under it clear.
    const int16_t dx = static_cast<int16_t>((frame.x - mEntryWidth) / 2);
    const int16_t dy = dx;
    const int16_t x = GetAnimX(GetEntry(index));
    const int16_t y = GetAnimY(GetEntry(index));
    ShowPicture(mSelectionFrame.Get(), Pic(kPickerSelectionFrame));
    MoveAnimTo(mSelectionFrame.Get(), static_cast<int16_t>(x - dx), static_cast<int16_t>(y - dy));
    ShowPicture(mOpen.Get(), Pic(kPickerOpenUp));
}

// Pictures, names and selection frame must move by the same amount, or the frame would end up
// around another lab.
void COpenScrollLab::MoveRows(int16_t dy)
{
    for (SEntry& e : mEntries) {
        MoveAnimBy(e.anim.Get(), 0, dy);
        e.box->MoveSprite(0, dy);
    }
    MoveAnimBy(mSelectionFrame.Get(), 0, dy);
}

// With 5 rows and 3 visible the first row runs from 0 to 2: at 0 only down is lit, at 2 only up.
// When all rows fit, both stay off.
void COpenScrollLab::UpdateScrollButtons()
{
    ShowPicture(mScrollUp.Get(), Pic(mFirstRow > 0 ? kPickerScrollUpUp : kPickerScrollUpOff));
    ShowPicture(mScrollDown.Get(),
                  Pic(mFirstRow < mRows - mVisibleRows ? kPickerScrollDownUp : kPickerScrollDownOff));
}

// Scrolls while the button is held: the first row moves at once, so even a short click moves one,
// and each further row waits out a shrinking interval.
void COpenScrollLab::HoldScroll(int direction)
{
    const EWeakRef<ETrackable> alive(this);
    CCorAnim* button = direction < 0 ? mScrollUp.Get() : mScrollDown.Get();
    ShowPicture(button, Pic(direction < 0 ? kPickerScrollUpDown : kPickerScrollDownDown));
    mScrollSteps.clear();
    auto canMove = [&] { return direction < 0 ? mFirstRow > 0 : mFirstRow < mRows - mVisibleRows; };
    uint32_t interval = kFirstScrollTicks;
    PressLoop loop(this);
    uint32_t stepStart = TickCount();
    bool first = true;
    while (canMove()) {
        if (!first) {
            // Each row takes at least the interval; the button may come up
            // meanwhile.
            bool held = true;
            while (TickCount() - stepStart < interval) {
                if (!(held = loop.Held()))
                    break;
                loop.Pass();
            }
            // Asked before the loop returns to canMove, which reads members: once the picker is
            // gone none may be touched.
            if (!held || loop.Gone() || !loop.Held())
                break;
            // Holds the ticks each repeated row really took; the first row has no entry, so three
            // rows leave two.
            mScrollSteps.push_back(TickCount() - stepStart);
            // The waits run 12, 10, 8, 6, 4 and then stay at 4. The floor also keeps this unsigned
            // subtraction from wrapping.
            interval = std::max(kFastestScrollTicks, interval - 2);
        }
        first = false;
        stepStart = TickCount();
        // Scrolling down moves the rows up, hence the sign: direction 1 with rows of 100 shifts
        // them by -100.
        MoveRows(static_cast<int16_t>(-direction * mRowHeight));
        mFirstRow = static_cast<int16_t>(mFirstRow + direction);
        ShowWorkPage(0);
    }
    if (!alive.Get())
        return;
    // The row the pointer stopped on stays until the button comes up.
    while (loop.Held())
        loop.Pass();
    if (!alive.Get())
        return;
    // Left until the button is up, so that it keeps its pressed picture for the whole hold.
    UpdateScrollButtons();
    ShowWorkPage(0);
    RegisterScanItems();
}

// Enter and Escape play the press of their button before acting. Each Wait may see the picker
// deleted, so the reference is asked after every one, and mDone is set only once both are over.
void COpenScrollLab::HandleKey(int16_t key, int16_t modifiers)
{
    if (!mActive || mDone)
        return;
    const EWeakRef<ETrackable> alive(this);
    if (key == kKeyEnter) {
        // Enter with nothing selected is ignored and the picker stays open.
        if (!OpenEnabled())
            return;
        ShowPicture(mOpen.Get(), Pic(kPickerOpenDown));
        Wait(10);
        if (!alive.Get())
            return;
        ShowPicture(mOpen.Get(), Pic(kPickerOpenUp));
        Wait(3);
        if (!alive.Get())
            return;
        mDone = 1;
        AcceptChoice();
        return;
    }
    if (key == kKeyEscape || IsAltCancelPeriodKey(key, (modifiers & kAltModifier) != 0)) {
        ShowPicture(mCancel.Get(), Pic(kPickerCancelDown));
        Wait(10);
        if (!alive.Get())
            return;
        ShowPicture(mCancel.Get(), Pic(kPickerCancelUp));
        Wait(3);
        if (!alive.Get())
            return;
        mDone = 1;
    }
}

// Loads the selected lab's data and hands it to the caller. The result turns to accepted only at
// the very end, so any earlier return leaves it at "nothing".
void COpenScrollLab::AcceptChoice()
{
    if (!mContainer || !mContainer->IsOpen() || mSelectedLab == 0)
        return;
    CRscFile& file = mContainer->File();
    int16_t error = 0;
    if (!file.HasResource(kLabDataType, mSelectedLab)) {
        error = rsc::kNotFound;
    } else if (Handle data = file.GetResource(kLabDataType, mSelectedLab)) {
        // Detached so that the handle no longer belongs to the file and outlives the container's
        // closing.
        error = file.DetachResource(data);
        // The caller's variable must hold null or a handle that may be disposed of, because an
        // earlier one is replaced here; the new one is then the caller's to free. Without such a
        // variable the data is dropped, yet the choice still counts as accepted.
        if (error == 0 && mOutHandle) {
            if (*mOutHandle)
                DisposeHandle(*mOutHandle);
            *mOutHandle = data;
        } else {
            DisposeHandle(data);
        }
    } else {
        // When the file reports no error of its own a general one stands in, so a failed load can
        // never pass for 0.
        error = file.GetLastError() != 0 ? file.GetLastError() : rsc::kBadFile;
    }
    if (error != 0) {
        ShowErrorAlert(error, kSlotErrorWhatList, 1, kSlotErrorWhereList, 1, 0);
        return;
    }
    if (mNameOut)
        mNameOut->SetText(GetEntryName(mSelection).c_str());
    if (mResult)
        *mResult = kPickerAccepted;
}

// Rebuilds the scan list from nothing. Before a selection the labs come first and Cancel after
// them; afterwards Cancel and Open lead, so Open is reached without passing through all the labs
// again. The third button comes last, and only when it leads somewhere.
void COpenScrollLab::RegisterScanItems()
{
    if (!IsScanning())
        return;
    ClearScanItems();
    SetScanHighlightSprite(Pic(kPickerScanHighlight), 0, 0);
    auto addThumbnails = [&] {
        for (int i = 0; i < EntryCount(); ++i)
            if (GetEntryLab(i) != 0)
                AddScanAnimItem(-1, GetEntry(i), 0, 0, 0, 1);
    };
    if (mSelection >= 0) {
        AddScanAnimItem(-1, mCancel.Get(), 0, 0, 0, 1);
        AddScanAnimItem(-1, mOpen.Get(), 0, 0, 0, 1);
        addThumbnails();
    } else {
        addThumbnails();
        AddScanAnimItem(-1, mCancel.Get(), 0, 0, 0, 1);
    }
    if (mThirdEnabled)
        AddScanAnimItem(-1, mThird.Get(), 0, 0, 0, 1);
}
