#include "Ruvuzivi/FactBook/FBNotesFrame.h"

#include <algorithm>
#include <span>

#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/FactBook/FBButtons.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/EAnimation.h"
#include "Visual/EGraphicText.h"
#include "Visual/EObjectCORE.h"

namespace {

constexpr int16_t kTextLayer = 6;
constexpr int16_t kRuleLayer = 2;
constexpr int16_t kTitleFont = 71;
constexpr uint8_t kCentredMiddle = 0x44;
constexpr int16_t kContentsHelp = 12;

} // namespace

FBNotesFrame::FBNotesFrame(EDirector* owner) : EDirector(owner)
{
    mContents = new FBTOCBtn(this);
    if (FBModule* director = GetFactBookDirector())
        mContents->SetResource(director->SectionResourceId(20), 0);
    mContents->SetHelpIndex(kContentsHelp);
    mUpperRule = new EAnimation(this, CPoint16(60, 81), kRuleLayer, kRulePicture, 0, 1);
    mLowerRule = new EAnimation(this, CPoint16(60, 352), kRuleLayer, kRulePicture, 0, 1);
    mTitle = new EGraphicText(this, CPoint16(60, 53), kTextLayer, 210, 28, kTitleFont, kCentredMiddle, 0,
                              CPoint16(0, 0), -1, -1);
    mTitle->SetKeepLeadingBlanks(0);
}

FBNotesFrame::~FBNotesFrame()
{
    delete mContents;
    delete mLowerRule;
    delete mUpperRule;
    delete mTitle;
}

void FBNotesFrame::LoadPageText(int16_t textId)
{
    mTitle->ClearText();
    mTitleField.fill(0);
    EObjectCORE* module = GetCurrentModule();
    if (module) {
        EResources& resources = module->GetResources();
        // A page without its text shows no title; the text is read no
        // further than the resource goes.
        if (void* text = resources.Load(fbrec::kPageTextTag, textId)) {
            const uint32_t size = GetResourceSize(fbrec::kPageTextTag, textId);
            const fbrec::SPageText page =
                fbrec::DecodePageText(std::span<const uint8_t>(static_cast<const uint8_t*>(text), size));
            std::copy(page.title.begin(), page.title.end(), mTitleField.begin());
            resources.Release(text);
        }
    }
    mTitle->SetText(mTitleField.data());
    mTitle->Refresh();
}

int16_t FBNotesFrame::OnClick(CPoint16) { return 0; }

void FBNotesFrame::UpdateContentsButton()
{
    if (IsContentsPage())
        mContents->DisableButton();
    else
        mContents->EnableButton();
}
