// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FQuick.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Foundation/EWeakRef.h"
#include "Visual/EAnimation.h"
#include "Visual/ECursorManager.h"
#include "Visual/EFontRegistry.h"
#include "Visual/OvMouseOverHelp.h"

namespace {

// Runs a panel of picture pages as a module object of its own. The open functions refuse an
// unknown variant; the module object then makes the panel, queues it as director and slides it in.
// One table entry gives a variant its pictures, geometry and motion. The buttons and the module's
// click handlers look the panel up through the instance pointer, which the panel's constructor
// sets and its destructor clears. The close tab and a click outside both end in Close, which
// slides the panel out before it asks for the module to be closed.
FQuickDlg* gQuickDlg = nullptr;

constexpr int16_t kHelpList = 925;
constexpr int16_t kHelpFont = 951;
constexpr int16_t kHelpBubbles = 901;

// These index mOffsets and mPositions, so they must keep the order of SVariant's offsets; strips
// follows the first three.
enum { kItemClose = 0, kItemPrev = 1, kItemNext = 2, kItemPage = 3 };

struct SVariant {
    int16_t variant;
    CPoint16 origin;
    int16_t frame;
    CPoint16 offsets[4]; // close, previous, next, page picture
    SFilmStripDescriptor strips[3];
    int16_t firstPage; // index into kPageTable
    int16_t pages;
    // Read by StepDelta for the slide in: 0 adds to y, 1 takes from y, 2 adds to x, 3 takes from
    // x.
    int32_t direction;
    int16_t steps;
    int16_t stepSize;
    int16_t stepWait;
};

// The pages' pictures by page index, light, sound, electricity.
constexpr int16_t kPageTable[23] = {4774, 4775, 4776, 4777, 4778, 4779, 3045, 3043, 3042, 3044, 3910, 3911,
                                    2886, 2887, 2892, 2890, 2893, 2895, 2885, 2888, 2891, 2894, 2889};

// Steps times step size is the whole travel: electricity starts at x -306 and moves 17 * 18 = 306
// to rest at 0, light goes from 640 back by 31 * 10 to 330. Changing either number moves the
// resting place too. firstPage plus pages must stay within kPageTable; electricity's 12 + 11 uses
// it up to its 23rd entry.
const SVariant kVariants[] = {
    {kQuickElectricity, CPoint16(-306, 248), 2880,
     {CPoint16(306, 169), CPoint16(29, 172), CPoint16(259, 172), CPoint16(43, 18)},
     {{2882, 2, 1, 37, 26}, {2883, 3, 1, 14, 21}, {2884, 3, 1, 14, 21}}, 12, 11, 2, 17, 18, 2},
    {kQuickSound, CPoint16(-310, 0), 3046,
     {CPoint16(310, 0), CPoint16(7, 173), CPoint16(272, 173), CPoint16(51, 28)},
     {{3048, 2, 1, 32, 35}, {3049, 3, 1, 34, 34}, {3050, 3, 1, 34, 34}}, 6, 6, 2, 31, 10, 1},
    {kQuickLight, CPoint16(640, 258), 4769,
     {CPoint16(-32, 0), CPoint16(7, 173), CPoint16(272, 173), CPoint16(51, 28)},
     {{4771, 2, 1, 32, 35}, {4772, 3, 1, 34, 34}, {4773, 3, 1, 34, 34}}, 0, 6, 3, 31, 10, 0},
};

// The result points into the constant table, so it stays valid for the whole run.
const SVariant* FindVariant(int16_t variant)
{
    for (const SVariant& v : kVariants)
        if (v.variant == variant)
            return &v;
    return nullptr;
}

CPoint16 Add(CPoint16 a, CPoint16 b) { return CPoint16(a.x + b.x, a.y + b.y); }

} // namespace

// ---------------------------------------------------------------- buttons

FQuickBtn::FQuickBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip)
    : EFilmStripUpDownButton(owner, position, strip, kQuickLayer, 1, -1)
{
    SetHelpIndex(kQuickCloseHelp);
}

void FQuickBtn::Execute(int16_t)
{
    // Nothing of the button is touched after Close, because its slide may return with the panel
    // and its buttons already deleted.
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        dlg->Close();
}

FQuickPrevBtn::FQuickPrevBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip)
    : EFilmStripUpDownButton(owner, position, strip, kQuickLayer, 1, -1)
{
}

void FQuickPrevBtn::Execute(int16_t)
{
    // The panel's destructor deletes this button, so the weak reference tells whether it still
    // exists after the page turn.
    const EWeakRef<FQuickPrevBtn> self(this);
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        dlg->TurnPage(-1);
    if (self.Get())
        Release(0);
    // The panel is looked up again in case it has gone. TurnPage leaves the arrows alone, so they
    // are set here, after Release: on reaching the first page this very button is disabled.
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        dlg->UpdateButtons();
    ShowWorkPage(0);
}

FQuickNextBtn::FQuickNextBtn(FQuickDlg* owner, CPoint16 position, const SFilmStripDescriptor& strip)
    : EFilmStripUpDownButton(owner, position, strip, kQuickLayer, 1, -1)
{
}

void FQuickNextBtn::Execute(int16_t)
{
    // Same guard and order as in the previous arrow; here it is the last page that disables the
    // button itself.
    const EWeakRef<FQuickNextBtn> self(this);
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        dlg->TurnPage(1);
    if (self.Get())
        Release(0);
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        dlg->UpdateButtons();
    ShowWorkPage(0);
}

// ---------------------------------------------------------------- panel

bool FQuickDlg::IsKnownVariant(int16_t variant) { return FindVariant(variant) != nullptr; }

FQuickDlg* FQuickDlg::Create(EDirector* owner, int16_t variant, int16_t page)
{
    // Must come before the constructor, which dereferences FindVariant's result without a test.
    if (!IsKnownVariant(variant))
        return nullptr;
    return new FQuickDlg(owner, variant, page);
}

FQuickDlg* FQuickDlg::GetInstance() { return gQuickDlg; }

FQuickDlg::FQuickDlg(EDirector* owner, int16_t variant, int16_t page) : EDirector(owner), mVariant(variant)
{
    const SVariant& v = *FindVariant(variant);
    mOrigin = v.origin;
    // Items start at their hidden places: electricity's close tab is at (-306 + 306, 248 + 169) =
    // (0, 417).
    for (int i = 0; i < 4; ++i) {
        mOffsets[i] = v.offsets[i];
        mPositions[i] = Add(mOrigin, mOffsets[i]);
    }
    mFrame = new EAnimation(this, mOrigin, kQuickLayer, v.frame, 0, 1);
    // Made with the variant's first picture; SetResource below puts in the requested page once it
    // has been clamped.
    mPageItem = new EAnimation(this, mPositions[kItemPage], kQuickLayer, kPageTable[v.firstPage], 0, 1);
    mClose = new FQuickBtn(this, mPositions[kItemClose], v.strips[0]);
    mPrev = new FQuickPrevBtn(this, mPositions[kItemPrev], v.strips[1]);
    mNext = new FQuickNextBtn(this, mPositions[kItemNext], v.strips[2]);
    // Pages are counted from 1 by callers; anything outside opens the
    // nearest end.
    if (page < 1)
        page = 1;
    if (page > v.pages)
        page = v.pages;
    // Pages count from 0 inside the panel: sound's page 3 is kept as 2 and shows entry 6 + 2 of
    // kPageTable, picture 3042.
    mPage = int16_t(page - 1);
    mLastPage = int16_t(v.pages - 1);
    mPagePicture = kPageTable[v.firstPage + mPage];
    mDirection = v.direction;
    mSteps = v.steps;
    mStepSize = v.stepSize;
    mStepWait = v.stepWait;
    mPageItem->SetResource(mPagePicture, 0);
    gQuickDlg = this;
}

FQuickDlg::~FQuickDlg()
{
    // A newer panel may have taken over the pointer, so it is cleared only by the panel it names.
    if (gQuickDlg == this)
        gQuickDlg = nullptr;
    delete mClose;
    delete mPrev;
    delete mNext;
    delete mPageItem;
    delete mFrame;
}

CPoint16 FQuickDlg::StepDelta() const
{
    const int step = mStepSize;
    switch (mDirection) {
    case 0:
        return CPoint16(0, step);
    case 1:
        return CPoint16(0, -step);
    case 2:
        return CPoint16(step, 0);
    case 3:
        return CPoint16(-step, 0);
    // Any other direction gives a zero step: a slide would still run its waits, but the items
    // would stay put.
    default:
        return CPoint16(0, 0);
    }
}

// Places are absolute, origin plus offset, so the result is right however many steps were made
// before.
void FQuickDlg::PlaceAt(CPoint16 origin)
{
    mFrame->SetPosition(origin);
    mClose->SetPosition(Add(origin, mOffsets[kItemClose]));
    mPrev->SetPosition(Add(origin, mOffsets[kItemPrev]));
    mNext->SetPosition(Add(origin, mOffsets[kItemNext]));
    mPageItem->SetPosition(Add(origin, mOffsets[kItemPage]));
}

void FQuickDlg::Slide(int16_t in)
{
    UpdateButtons();
    // Flushed first, so that a click made before the slide is not found by IsClickPending and
    // taken as a wish to skip it.
    FlushEvents(0xFFFF);
    CPoint16 delta = StepDelta();
    if (!in)
        delta = CPoint16(-delta.x, -delta.y);
    // Counted from mOrigin, which keeps the hidden place throughout: sound slides in to -310 + 31
    // * 10 = 0 and out to -310.
    const CPoint16 final = in ? CPoint16(mOrigin.x + mSteps * delta.x, mOrigin.y + mSteps * delta.y) : mOrigin;
    const EWeakRef<FQuickDlg> self(this);
    // The steps are relative moves, so a slide out ends at mOrigin only when it begins at the
    // resting place.
    for (int16_t i = 0; i < mSteps; ++i) {
        mFrame->MoveBy(delta);
        mClose->MoveBy(delta);
        mPrev->MoveBy(delta);
        mNext->MoveBy(delta);
        mPageItem->MoveBy(delta);
        Wait(uint32_t(mStepWait));
        // The panel can be deleted during the wait; after that no member may be touched, not even
        // mShown.
        if (!self.Get())
            return;
        if (IsClickPending(1)) {
            PlaceAt(final);
            break;
        }
    }
    // Turns 1 only when the slide in has ended; until then OnClick swallows a click outside
    // without closing.
    mShown = in ? 1 : 0;
}

void FQuickDlg::UpdateButtons()
{
    if (mPage > 0)
        mPrev->EnableButton();
    else
        mPrev->DisableButton();
    if (mPage < mLastPage)
        mNext->EnableButton();
    else
        mNext->DisableButton();
}

void FQuickDlg::TurnPage(int16_t delta)
{
    // Played before the range check, so it is heard even when there is no page to turn to.
    PlayConsecutiveSound(mPageSound, 1, 0);
    const int next = mPage + delta;
    // Tested before anything is stored, so a refused turn leaves page and picture as they were.
    if (next < 0 || next > mLastPage)
        return;
    mPage = int16_t(next);
    mPagePicture = kPageTable[FindVariant(mVariant)->firstPage + mPage];
    mPageItem->SetResource(mPagePicture, 0);
}

void FQuickDlg::Close()
{
    PlayConsecutiveSound(mCloseSound, 1, 0);
    Slide(0);
    RequestCloseModule();
}

int16_t FQuickDlg::OnClick(CPoint16 point)
{
    // The close tab is tested apart from the frame, as it can lie at its edge. The arrows and the
    // page picture have no test: a click on them counts as inside only where the frame or tab
    // takes it.
    if (mFrame->IsClickableAt(point, 0))
        return 0;
    if (mClose->IsClickableAt(point, 0))
        return 0;
    if (mShown)
        Close();
    return 1;
}

// ---------------------------------------------------------------- module

FQuick::FQuick(ModuleJumpTable* descriptor, ReturnFunction returnFunction, int16_t variant, int16_t page)
    : EObjectCORE(descriptor, returnFunction, 0)
{
    mHelp = std::make_unique<OvMouseOverHelp>(kHelpList, kHelpFont, kHelpBubbles, kQuickLayer);
    mHelp->SetEnabled(1);
    RegisterFont(kHelpFont, 12, 1);
    FQuickDlg* dlg = FQuickDlg::Create(nullptr, variant, page);
    // Without a panel the start would find no director and close the
    // module while it is still being made.
    if (!dlg)
        return;
    QueueDirector(dlg);
    RunDeferredAction();
    // The panel may be deleted during the slide, so dlg is not used after this call.
    dlg->Slide(1);
    ShowWorkPage(0);
    if (descriptor && descriptor->started) {
        descriptor->started();
        EndWatchCursor();
    }
}

FQuick::~FQuick()
{
    // The bubble goes while the module's layers still stand.
    mHelp.reset();
}

int16_t FQuick::MouseClick(CPoint16 point)
{
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        if (dlg->OnClick(point))
            return 1;
    return EObjectCORE::MouseClick(point);
}

int16_t FQuick::SpriteClick(CCorAnim* animation, int16_t value)
{
    // This call brings no point of its own, so the panel is tested with the cursor manager's
    // current click point.
    if (FQuickDlg* dlg = FQuickDlg::GetInstance())
        if (dlg->OnClick(ECursorManager::CurrentClickPoint()))
            return 1;
    return EObjectCORE::SpriteClick(animation, value);
}

FQuick* OpenQuickReferenceVariant(int16_t variant, int16_t page, EObjectCORE::ReturnFunction returnFunction)
{
    if (!FQuickDlg::IsKnownVariant(variant) || !GetCurrentModule())
        return nullptr;
    return new FQuick(GetModuleDescriptor(), returnFunction, variant, page);
}

FQuick* OpenQuickReference(int16_t page, EObjectCORE::ReturnFunction returnFunction)
{
    return OpenQuickReferenceVariant(kQuickElectricity, page, returnFunction);
}
