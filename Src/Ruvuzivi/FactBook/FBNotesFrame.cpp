// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBNotesFrame.h"

#include <algorithm>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/Toolbox.h"
#include "Engine/Display/BitmapRoutines.h"
#include "Engine/Media/SoundInterface.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/FBScrollTOCList.h"
#include "Ruvuzivi/FactBook/FBTextScrollbar.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/CTextBox.h"
#include "Visual/EAnimation.h"
#include "Visual/EFontRegistry.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"
#include "Visual/ESoundPlayer.h"

namespace {

constexpr int16_t kBarLayer = 4;
constexpr int16_t kTextLayer = 6;
constexpr int16_t kRuleLayer = 2;
constexpr int16_t kPageFont = 70;
constexpr int16_t kTitleFont = 71;
constexpr uint8_t kCentredMiddle = 0x44;
constexpr uint8_t kLeft = 0x01;
constexpr int16_t kContentsHelp = 12;
constexpr int16_t kBodyBoxHeight = 1500;
constexpr int16_t kSeeAlsoHeight = 28;
// A link picture lower than this, from the top of the text window, lies
// out of sight.
constexpr int16_t kVisibleDepth = 260;
constexpr char kSeeAlso[] = "See Also:";

// The contents list: its place and rows, its arrows' cells.
constexpr CPoint16 kListPosition{63, 85};
constexpr int16_t kListWidth = 186;
constexpr int16_t kListRows = 23;
constexpr CPoint16 kListArrowMargins{6, 0};
constexpr int16_t kArrowRows = 3;
constexpr int16_t kArrowWidth = 21;
constexpr int16_t kArrowHeight = 15;

SFilmStripDescriptor Arrow(int16_t id)
{
    SFilmStripDescriptor d;
    d.Set(id, kArrowRows, 1, kArrowWidth, kArrowHeight);
    return d;
}

// The text box's caret point of a byte offset, as a screen point of a text
// whose box is at home.
CPoint16 PointOf(EGraphicText* text, int32_t offset, CPoint16 home)
{
    if (offset < 0 || offset > INT16_MAX)
        return CPoint16(-1, -1) + home;
    return text->GetTextBox().CharPositionToPoint(int16_t(offset), true) + home;
}

// The text box keeps a picture on a line when it ends at the text's right
// edge or before.
bool Wraps(CPoint16 point, const CRect16& picture)
{
    return point.x + (picture.right - picture.left) >
           FBNotesFrame::kBodyHome.x + FBNotesFrame::kTextWidth - FBNotesFrame::kTextMargin;
}

bool InSight(CPoint16 point, int16_t raisedLines)
{
    const int depth = point.y - FBNotesFrame::kBodyHome.y;
    return depth >= 0 && depth < kVisibleDepth - raisedLines * FBNotesFrame::kLineHeight;
}

// Lines a text box holds while "See Also:" is laid out: more than any
// list of entries takes.
constexpr int16_t kSeeAlsoLayoutLines = 40;

} // namespace

std::array<int16_t, 4> FBNotesFrame::SectionColours(int16_t section)
{
    switch (section) {
    case kSectionLight: return {25, 76, 155, 187};
    case kSectionSound: return {7, 58, 171, 207};
    default: return {31, 34, 161, 190};
    }
}

FBNotesFrame::FBNotesFrame(EDirector* owner) : EDirector(owner)
{
    // A resource read may end the run with the engine's exit exception:
    // what was made so far goes with it.
    try {
        FBModule* director = GetFactBookDirector();
        const std::array<int16_t, 4> colours = SectionColours(FBCurrentSection);
        mScrollbar = new FBTextScrollbar(this, kScrollVertical, kBarLayer, CPoint16(255, 100), 9, 269,
                                         uint8_t(ColorToPaletteIndex(colours[0])),
                                         uint8_t(ColorToPaletteIndex(colours[1])),
                                         uint8_t(ColorToPaletteIndex(colours[2])),
                                         uint8_t(ColorToPaletteIndex(colours[3])), CPoint16(249, 85), Arrow(117),
                                         CPoint16(249, 369), Arrow(118));
        // The thumb keeps its bevelled face in the section's colours and the
        // track its colour: the section's pictures 17 and 18 are the contents
        // list's arrows.
        mScrollbar->Enable(0);

        mContents = new FBTOCBtn(this);
        if (director)
            mContents->SetResource(director->SectionResourceId(20), 0);
        mContents->SetHelpIndex(kContentsHelp);
        mUpperRule = new EAnimation(this, CPoint16(60, 81), kRuleLayer, kRulePicture, 0, 1);
        mLowerRule = new EAnimation(this, kLowerRuleHome, kRuleLayer, kRulePicture, 0, 1);

        mTitle = new EGraphicText(this, CPoint16(60, 53), kTextLayer, 210, 28, kTitleFont, kCentredMiddle, 0,
                                  CPoint16(0, 0), -1, -1);
        mTitle->SetKeepLeadingBlanks(0);
        mBody = new EGraphicText(this, kBodyHome, kTextLayer, kTextWidth, kBodyBoxHeight, kPageFont, kLeft, 0,
                                 CPoint16(int16_t(kTextMargin), int16_t(0)), -1, -1);
        mBody->SetBounds(kBodyShown);
        mBody->SetKeepLeadingBlanks(1);
        mSeeAlso = new EGraphicText(this, kSeeAlsoHome, kTextLayer, kTextWidth, kSeeAlsoHeight, kPageFont, kLeft, 0,
                                    CPoint16(int16_t(kTextMargin), int16_t(0)), -1, -1);
        mSeeAlso->SetKeepLeadingBlanks(0);
    } catch (...) {
        Dismantle();
        throw;
    }
}

FBNotesFrame::~FBNotesFrame() { Dismantle(); }

void FBNotesFrame::Dismantle()
{
    delete mContentsList;
    for (const EWeakRef<FBScrollTOCList>& list : mRetiredLists)
        delete list.Get();
    delete mScrollbar;
    delete mContents;
    delete mLowerRule;
    delete mUpperRule;
    delete mTitle;
    delete mBody;
    delete mSeeAlso;
    mContentsList = nullptr;
    mRetiredLists.clear();
    mScrollbar = nullptr;
    mContents = nullptr;
    mLowerRule = nullptr;
    mUpperRule = nullptr;
    mTitle = nullptr;
    mBody = nullptr;
    mSeeAlso = nullptr;
}

void FBNotesFrame::LoadPageText(int16_t textId)
{
    EObjectCORE* module = GetCurrentModule();
    void* text = module ? module->GetResources().Load(fbrec::kPageTextTag, textId) : nullptr;
    // The text is read no further than the resource goes; a page without
    // its text shows no title and no body.
    ShowPageText(static_cast<const uint8_t*>(text), text ? GetResourceSize(fbrec::kPageTextTag, textId) : 0);
    if (text)
        module->GetResources().Release(text);
}

void FBNotesFrame::ShowPageText(const uint8_t* bytes, size_t size)
{
    mTitle->ClearText();
    mBody->ClearText();
    mSeeAlso->ClearText();
    ClearLinks();
    mTitleField.fill(0);
    mBodyField.clear();
    mSeeAlso->SetText(kSeeAlso);

    const fbtext::SPageText page = fbtext::ParsePageText(bytes, size);
    std::copy(page.title.begin(), page.title.end(), mTitleField.begin());
    mTitle->SetText(mTitleField.data());

    if (!IsContentsPage()) {
        mBodyField = page.body;
        for (const fbtext::SPageLink& link : page.links)
            AddLink(link.picture, link.target, link.position);
        mBody->SetText(mBodyField.c_str());
        BuildSeeAlso();
    }

    mTitle->Refresh();
    mBody->Refresh();
    // "See Also:" is as tall as its lines; the page makes room for them.
    mSeeAlso->SetBoxHeight(int16_t(kSeeAlsoLayoutLines * kLineHeight));
    mSeeAlso->Refresh();
    mSeeAlsoLines = IsContentsPage() ? int16_t(1) : std::max<int16_t>(1, mSeeAlso->GetTextBox().GetLineCount());
    mSeeAlso->SetBoxHeight(int16_t(mSeeAlsoLines * kLineHeight));
    ApplyLayout();
    mSeeAlso->Invalidate();
    mSeeAlso->Refresh();
    mBody->MoveTo(kBodyHome);
    mScrollbar->SetFirstLine(0);
    if (!IsContentsPage())
        LayoutLinks();

    // The box is as tall as its lines, so the scroll bar and the print
    // run see the text's own height.
    const int16_t lines = mBody->GetTextBox().GetLineCount();
    mBody->SetBoxHeight(int16_t(std::max(1, lines * kLineHeight)));
    mBody->Invalidate();
    mBody->Refresh();
    // Rebuilt for every page, so that a short page's thumb fills the track
    // and Home and End keep its text in place.
    mScrollbar->Rebuild();
    mScrollbar->Enable(lines > GetWindowLines() ? 1 : 0);
}

int16_t FBNotesFrame::GetRaisedLines() const { return int16_t(std::max(0, mSeeAlsoLines - kSeeAlsoFreeLines)); }

int16_t FBNotesFrame::GetWindowLines() const { return int16_t(kWindowLines - GetRaisedLines()); }

CRect16 FBNotesFrame::GetBodyShown() const
{
    return CRect16(int{kBodyShown.left}, int{kBodyShown.top}, int{kBodyShown.right},
                   kBodyShown.bottom - GetRaisedLines() * kLineHeight);
}

CRect16 FBNotesFrame::GetBodyWindow() const
{
    return CRect16(int{kBodyWindow.left}, int{kBodyWindow.top}, int{kBodyWindow.right},
                   kBodyWindow.bottom - GetRaisedLines() * kLineHeight);
}

CPoint16 FBNotesFrame::GetSeeAlsoHome() const
{
    return CPoint16(kSeeAlsoHome.x, int16_t(kSeeAlsoHome.y - GetRaisedLines() * kLineHeight));
}

int16_t FBNotesFrame::GetPrintRaisedLines() const
{
    return int16_t(std::max(0, mSeeAlsoLines - kPrintSeeAlsoFreeLines));
}

int16_t FBNotesFrame::GetLinesPerSheet() const { return int16_t(FBPrintBtn::kLinesPerSheet - GetPrintRaisedLines()); }

CRect16 FBNotesFrame::GetPrintBodyWindow() const
{
    return CRect16(12, 32, 291, int{kPrintBodyBottom} - GetPrintRaisedLines() * kLineHeight);
}

CPoint16 FBNotesFrame::GetPrintSeeAlsoHome() const
{
    return CPoint16(kPrintSeeAlsoHome.x, int16_t(kPrintSeeAlsoHome.y - GetPrintRaisedLines() * kLineHeight));
}

void FBNotesFrame::ApplyLayout()
{
    const int16_t raised = int16_t(GetRaisedLines() * kLineHeight);
    mLowerRule->SetPosition(CPoint16(kLowerRuleHome.x, int16_t(kLowerRuleHome.y - raised)));
    mSeeAlso->MoveTo(GetSeeAlsoHome());
    mBody->SetBounds(GetBodyShown());
    mBody->Invalidate();
}

CRect16 FBNotesFrame::GetSeeAlsoEntryRect(int i) const
{
    const SLink& link = mLinks[size_t(i)];
    const CPoint16 home = GetSeeAlsoHome();
    return CRect16(int{home.x}, int{link.seeAlsoTop}, home.x + kTextWidth, int{link.seeAlsoBottom});
}

void FBNotesFrame::ClearLinks()
{
    mLinkCount = 0;
    mLinks.fill(SLink{});
}

void FBNotesFrame::AddLink(int16_t picture, int16_t target, int32_t position)
{
    if (mLinkCount >= kMaxLinks)
        return;
    SLink& link = mLinks[size_t(mLinkCount)];
    link = SLink{};
    link.picture = picture;
    link.target = target;
    // Each earlier link's picture, put in later, stands before this one.
    link.bodyPosition = position + mLinkCount;
    link.sound = fbtext::IsSoundTarget(target);
    for (int i = 0; i < mLinkCount; ++i)
        link.duplicate = link.duplicate || mLinks[size_t(i)].picture == picture;
    ++mLinkCount;
}

void FBNotesFrame::BuildSeeAlso()
{
    FBModule* director = GetFactBookDirector();
    for (int i = 0; i < mLinkCount; ++i) {
        SLink& link = mLinks[size_t(i)];
        mBody->InsertPicture(int16_t(link.bodyPosition), link.picture, kLinkDrop, 0);
        if (!link.duplicate && !link.sound) {
            // A line of its own: the picture, and the title of the page it
            // leads to, so that the child can tell where it goes.
            CEmbedableString& line = mSeeAlso->GetText();
            line.Append("\n");
            link.seeAlsoPosition = line.CountVisibleChars();
            mSeeAlso->InsertPicture(int16_t(link.seeAlsoPosition), link.picture, kLinkDrop, 0);
            const std::string title = director ? director->PageTitle(link.target) : std::string();
            if (!title.empty())
                mSeeAlso->GetText().Append((" " + title).c_str());
        }
        GetBitmapRect(&link.rect, link.picture);
    }
}

void FBNotesFrame::FindLinkCodes()
{
    // The codes are found by walking the texts: a picture id or drop may
    // hold a byte that looks like the start of a code.
    const CEmbedableString& body = mBody->GetText();
    const std::vector<int32_t> inBody = fbtext::FindPictureCodes(body.GetChars(), body.GetLength());
    const CEmbedableString& seeAlso = mSeeAlso->GetText();
    const std::vector<int32_t> inSeeAlso = fbtext::FindPictureCodes(seeAlso.GetChars(), seeAlso.GetLength());
    size_t entry = 0;
    for (int i = 0; i < mLinkCount; ++i) {
        SLink& link = mLinks[size_t(i)];
        link.bodyPosition = size_t(i) < inBody.size() ? inBody[size_t(i)] : -1;
        if (!link.duplicate && !link.sound) {
            link.seeAlsoPosition = entry < inSeeAlso.size() ? inSeeAlso[entry] : -1;
            ++entry;
        }
    }
}

void FBNotesFrame::LayoutLinks()
{
    FindLinkCodes();
    for (int i = 0; i < mLinkCount; ++i) {
        SLink& link = mLinks[size_t(i)];
        // The caret point of the picture's code is the picture's left edge,
        // also right after another picture (a point taken inside the other
        // picture's code would measure a part of a code).
        link.bodyPoint = PointOf(mBody, link.bodyPosition, kBodyHome);
        // A picture reported past the right edge goes on at the start of the
        // next line, as the text box lays it out.
        if (Wraps(link.bodyPoint, link.rect))
            link.bodyPoint = CPoint16(kBodyHome.x + kTextMargin, link.bodyPoint.y + kLineHeight);
        link.enabled = link.bodyPosition >= 0 && link.bodyPoint.y - kBodyHome.y != -1 &&
                       InSight(link.bodyPoint, GetRaisedLines());

        if (link.duplicate || link.sound)
            continue;
        const CPoint16 home = GetSeeAlsoHome();
        link.seeAlsoPoint = PointOf(mSeeAlso, link.seeAlsoPosition, home);
        if (Wraps(link.seeAlsoPoint, link.rect))
            link.seeAlsoPoint = CPoint16(home.x + kTextMargin, link.seeAlsoPoint.y + kLineHeight);
    }
    // Each entry answers on its lines, down to the next entry's (a title
    // carried over to another line included).
    const int16_t end = int16_t(GetSeeAlsoHome().y + mSeeAlsoLines * kLineHeight);
    SLink* previous = nullptr;
    for (int i = 0; i < mLinkCount; ++i) {
        SLink& link = mLinks[size_t(i)];
        if (link.duplicate || link.sound)
            continue;
        link.seeAlsoTop = link.seeAlsoPoint.y;
        link.seeAlsoBottom = end;
        if (previous)
            previous->seeAlsoBottom = std::max(previous->seeAlsoTop, link.seeAlsoTop);
        previous = &link;
    }
}

void FBNotesFrame::ScrollLinks(CPoint16 offset)
{
    for (int i = 0; i < mLinkCount; ++i) {
        SLink& link = mLinks[size_t(i)];
        link.bodyPoint += offset;
        link.enabled = link.bodyPosition >= 0 && InSight(link.bodyPoint, GetRaisedLines());
    }
}

int16_t FBNotesFrame::OnClick(CPoint16 point)
{
    FBModule* director = GetFactBookDirector();
    if (!director || director->GetPageFrame() != this)
        return 0;
    const CRect16 seeAlso = mSeeAlso->GetFrameRect();
    const CRect16 window = GetBodyWindow();
    if (!PtInShortRect(point.x, point.y, &window) && !PtInShortRect(point.x, point.y, &seeAlso))
        return 0;
    if (IsContentsPage())
        return 0;
    for (int i = 0; i < mLinkCount; ++i) {
        // Copied: turning the page replaces the table.
        const SLink link = mLinks[size_t(i)];
        const CRect16 inBody = link.rect + link.bodyPoint;
        if (PtInShortRect(point.x, point.y, &inBody) && link.enabled) {
            if (link.sound) {
                PlayLinkSound(link.target);
                continue;
            }
            TurnToLinkPage(link.target);
            return 1;
        }
        // The entry's title answers as its picture does.
        const CRect16 inSeeAlso = GetSeeAlsoEntryRect(i);
        if (!link.duplicate && !link.sound && point.x >= inSeeAlso.left && point.x < inSeeAlso.right &&
            point.y >= inSeeAlso.top && point.y < inSeeAlso.bottom) {
            TurnToLinkPage(link.target);
            return 1;
        }
    }
    return 1;
}

void FBNotesFrame::PlayLinkSound(int16_t sound)
{
    const int16_t channel = PlaySound(sound, 0, 0);
    // The same bounded wait as the exit's: a click, a close or the bound
    // ends it.
    if (channel > 0)
        WaitWhileChannelPlays(channel, 1);
    DumpSounds();
}

void FBNotesFrame::TurnToLinkPage(int16_t page)
{
    FBModule* director = GetFactBookDirector();
    if (!director || !director->IsPageInSection(page))
        return;
    PlaySound(kPageTurnSound, 0, 0);
    Wait(0);
    const EWeakRef<FBNotesFrame> self(this);
    director->FollowPage(page);
    if (self.Get())
        UpdateContentsButton();
    director->UpdatePageButtons();
    director->UpdateBackButton();
    FlushEvents(0xFFFF);
}

void FBNotesFrame::UpdateContentsButton()
{
    if (IsContentsPage())
        mContents->DisableButton();
    else
        mContents->EnableButton();
}

void FBNotesFrame::ShowContentsList(int16_t section)
{
    FBModule* director = GetFactBookDirector();
    if (!director)
        return;
    HideContentsList();
    const std::array<int16_t, 4> logical = SectionColours(section);
    SetDefaultTextColour(logical[1], 1);
    uint8_t colours[4];
    for (size_t i = 0; i < 4; ++i)
        colours[i] = uint8_t(ColorToPaletteIndex(logical[i]));
    mContentsList = new FBScrollTOCList(this, kListPosition, kListWidth, kListRows, kPageFont, kBarLayer, colours,
                                        Arrow(director->SectionResourceId(17)),
                                        Arrow(director->SectionResourceId(18)), kListArrowMargins, 0);
    mContentsList->LoadStrings(director->SectionResourceId(1), 0);
    mContentsPage = 1;
}

void FBNotesFrame::HideContentsList()
{
    if (FBScrollTOCList* list = mContentsList) {
        mContentsList = nullptr;
        list->HideAll();
        std::erase_if(mRetiredLists, [](const EWeakRef<FBScrollTOCList>& l) { return !l.Get(); });
        mRetiredLists.emplace_back(list);
        DeferDisposal(list, [list] { delete list; });
    }
    mContentsPage = 0;
}

void FBNotesFrame::SetScrollbarThumbImage(int16_t picture)
{
    if (EThumb* thumb = mScrollbar->GetThumb())
        thumb->SetResource(picture, 0);
}

void FBNotesFrame::SetScrollbarTrackImage(int16_t picture)
{
    if (EScrollbarAnim* track = mScrollbar->GetTrack())
        track->SetResource(picture, 0);
}
