// SPDX-License-Identifier: GPL-3.0-or-later
#include "Ruvuzivi/Workbench/BoardCommandButtons.h"

#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/EResourceHolder.h"
#include "Engine/Core/ResourceCalls.h"
#include "Foundation/EWeakRef.h"
#include "Platform/Trace.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/SRotationImages.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/CircuitExploration.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Visual/EDirectorRouting.h"

namespace {

constexpr CPoint16 kUndoPlace{285, 364};
constexpr CPoint16 kClearAllPlace{167, 364};
constexpr CPoint16 kIdeasPlace{5, 388};
// Pending mouse and key input a command discards once it is done.
constexpr int32_t kFlushInput = 6;

// Each constructor stores its own button here and the matching destructor takes it out, so
// GetInstance gives null while there is no button.
ClearAllButton* gClearAll = nullptr;
IdeasButton* gIdeas = nullptr;

CircuitBoard* CurrentBoard()
{
    // Null without a builder or without a current board; the commands below test for it and then
    // leave the board alone.
    CircuitBuilder* builder = CircuitBuilder::GetInstance();
    return builder ? builder->GetCurrentBoardOrNull() : nullptr;
}

// The button comes up and what was clicked meanwhile is dropped; the
// command may have deleted the button (a quit during its wait).
void Finish(EFilmStripUpDownButton* button)
{
    const EWeakRef<EAnimation> alive(button);
    if (alive.Get())
        button->Release(0);
    FlushEvents(kFlushInput);
}

} // namespace

UndoButton::UndoButton(EDirector* owner)
    : EFilmStripUpDownButton(owner, kUndoPlace, kUndoButtonPicture, 111, 24, 0, 0, 1, kSoundUndo)
{
    SetHelpIndex(kHelpUndo);
}

// The cards are read again only when Undo reports that it did something. Without a board, or with
// nothing undone, the button just comes up.
void UndoButton::Execute(int16_t)
{
    // The board that comes back brings its cards' words, and on a
    // ready-made lab or an idea the hand its card asks for, as when it
    // was opened.
    if (CircuitBoard* board = CurrentBoard(); board && board->Undo())
        FollowTheLabsCards(*board);
    Finish(this);
}

ClearAllButton::ClearAllButton(EDirector* owner)
    : EFilmStripUpDownButton(owner, kClearAllPlace, kClearAllButtonPicture, 111, 24, 0, 0, 1, kSoundClearAll)
{
    SetHelpIndex(kHelpClearAll);
    gClearAll = this;
}

ClearAllButton::~ClearAllButton()
{
    // Only the button's own entry is cleared. If a newer button has registered in the meantime,
    // the older one's end must not wipe it out.
    if (gClearAll == this)
        gClearAll = nullptr;
}

ClearAllButton* ClearAllButton::GetInstance() { return gClearAll; }

void ClearAllButton::Execute(int16_t)
{
    // The clearing itself is left to the current director, which gets a command. Without a
    // director nothing is cleared, but the button still comes up.
    if (EDirector* director = GetCurrentDirector())
        director->Command(kCmdClearAll, 0);
    Finish(this);
}

IdeasButton::IdeasButton()
    : EFilmStripUpDownButton(nullptr, kIdeasPlace, kIdeasButtonPicture, 75, 25, 0, 1, 1, kSoundToolbarClick)
{
    SetHelpIndex(kHelpIdeas);
    EResourceRef list;
    // If the list can't be loaded, mIdeas stays empty and OnClick returns before it touches the
    // board.
    if (list.Load(boardrec::kIdeaListTag, boardrec::kIdeaListId))
        mIdeas = boardrec::ParseIdeaList(static_cast<const uint8_t*>(list.mData),
                                         GetResourceSize(boardrec::kIdeaListTag, boardrec::kIdeaListId));
    gIdeas = this;
}

IdeasButton::~IdeasButton()
{
    if (gIdeas == this)
        gIdeas = nullptr;
}

IdeasButton* IdeasButton::GetInstance() { return gIdeas; }

int16_t IdeasButton::NextIndex(int16_t index, int16_t count, bool backwards)
{
    // An empty list has no index to give, and the wrap-around below would otherwise produce one.
    if (count <= 0)
        return -1;
    // Covers the -1 of a fresh button and an index past the end. In a list of 5, -1 leads to 0
    // going forwards and to 4 going backwards.
    if (index < 0 || index >= count)
        return backwards ? static_cast<int16_t>(count - 1) : int16_t{0};
    if (backwards)
        return index == 0 ? static_cast<int16_t>(count - 1) : static_cast<int16_t>(index - 1);
    // In a list of 5, 4 is followed by 0; going backwards, 0 is followed by 4.
    return index + 1 == count ? int16_t{0} : static_cast<int16_t>(index + 1);
}

void IdeasButton::OnClick(int16_t modifiers)
{
    const int16_t count = static_cast<int16_t>(mIdeas.size());
    if (count <= 0)
        return;
    // The index moves on before the board is looked up or the idea loaded, so after an idea that
    // fails to load the next click tries the following one instead of the same one again.
    mIndex = NextIndex(mIndex, count, (modifiers & kModifierControl) != 0);
    CircuitBoard* board = CurrentBoard();
    if (!board)
        return;
    // This has to exist before LoadResource runs, since the alert is handed it once the load has
    // failed.
    const PartFileDamageWatch damage;
    if (!board->LoadResource(boardrec::kIdeaTag, mIdeas[mIndex], 1, 0, 1)) {
        platform::Trace("%s(%d): idea %d not loaded: %s\n", __FILE__, __LINE__, mIdeas[mIndex],
                        board->GetLoadError());
        ShowLabUnreadableAlert(damage);
        return;
    }
    // An idea whose card says "Click!" or "Turn!" comes with the hand.
    board->SetReadyMadeLab(true);
    // The ready-made mark must already be set here, because FollowTheLabsCards chooses by it
    // whether the card may pick the hand.
    FollowTheLabsCards(*board);
}

void IdeasButton::Execute(int16_t modifiers)
{
    // The reference is taken while the button surely exists. OnClick loads a lab and may show an
    // alert, and the button can be gone afterwards; then only the pending input is dropped and no
    // member is touched.
    const EWeakRef<EAnimation> alive(this);
    OnClick(modifiers);
    if (alive.Get())
        Finish(this);
    else
        FlushEvents(kFlushInput);
}
