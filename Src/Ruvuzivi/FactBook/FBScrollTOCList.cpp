// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/FactBook/FBScrollTOCList.h"

#include <span>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Core/ResourceId.h"
#include "Engine/Display/MouseCalls.h"
#include "Engine/Media/SoundInterface.h"
#include "Ruvuzivi/FactBook/FBModule.h"
#include "Ruvuzivi/FactBook/FBNotesFrame.h"
#include "Ruvuzivi/FactBook/FBPageText.h"
#include "Ruvuzivi/FactBook/FactBookPlace.h"
#include "Ruvuzivi/FactBook/Records/FBPageRecord.h"
#include "Visual/EObjectCORE.h"

namespace {

constexpr ResTag kIndexTag = MakeResTag("IN#");

// The bytes of a module resource, held while read.
class SHeldResource {
public:
    SHeldResource(ResTag tag, int16_t id) : mModule(GetCurrentModule())
    {
        mData = mModule ? mModule->GetResources().Load(tag, id) : nullptr;
        mSize = mData ? GetResourceSize(tag, id) : 0;
    }
    ~SHeldResource()
    {
        if (mData)
            mModule->GetResources().Release(mData);
    }
    SHeldResource(const SHeldResource&) = delete;
    SHeldResource& operator=(const SHeldResource&) = delete;
    const uint8_t* Bytes() const { return static_cast<const uint8_t*>(mData); }
    size_t Size() const { return mSize; }

private:
    EObjectCORE* mModule;
    void* mData = nullptr;
    size_t mSize = 0;
};

} // namespace

int16_t FBScrollTOCList::PageForLine(int16_t line)
{
    FBModule* director = GetFactBookDirector();
    if (!director)
        return 0;
    int16_t page = 0;
    {
        const SHeldResource index(kIndexTag, director->SectionResourceId(1));
        page = fbtext::ContentsIndexPage(index.Bytes(), index.Size(), line);
    }
    if (!director->IsPageInSection(page))
        return 0;
    // Only a whole record can say its page is the contents page itself; a
    // cut one is followed, and refused there with the book's word.
    const SHeldResource record(fbrec::kPageRecordTag, director->SectionResourceId(page));
    if (record.Size() >= fbrec::kPageRecordSize &&
        fbrec::DecodePageRecord(std::span<const uint8_t>(record.Bytes(), record.Size())).IsContentsPage())
        return 0;
    return page;
}

void FBScrollTOCList::OnSelect(int16_t line)
{
    const int16_t page = PageForLine(line);
    if (page == 0) {
        Deselect();
        return;
    }
    PlaySound(FBNotesFrame::kPageTurnSound, 0, 0);
    Wait(0);
    FBModule* director = GetFactBookDirector();
    if (!director)
        return;
    BeginWatchCursor();
    // The page shown takes this list from the screen; it is deleted after
    // the event.
    // A page that cannot be shown (the book has said so) leaves the list
    // as it was, its line not chosen.
    if (!director->FollowPage(page)) {
        Deselect();
        EndWatchCursor();
        FlushEvents(0xFFFF);
        return;
    }
    if (FBNotesFrame* frame = director->GetPageFrame())
        frame->UpdateContentsButton();
    director->UpdatePageButtons();
    director->UpdateBackButton();
    EndWatchCursor();
    FlushEvents(0xFFFF);
}

void FBScrollTOCList::HideAll()
{
    for (int16_t i = 0; i < GetRowCount(); ++i)
        GetRow(i)->Hide(0);
    if (ETextListScrollBar* bar = GetScrollBar()) {
        bar->Enable(0);
        bar->GetThumb()->Hide(0);
        bar->GetTrack()->Hide(0);
        bar->GetBackArrow()->Hide(0);
        bar->GetForwardArrow()->Hide(0);
    }
    if (EAnimation* frame = GetFrame())
        frame->Hide(0);
}
