// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Ruvuzivi/Workbench/LabCards.h"

#include <algorithm>
#include <limits>

#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"
#include "Visual/ECursorManager.h"
#include "Visual/EHelpMessageDisplay.h"

namespace {

// How far a point is from a rectangle (right and bottom edges excluded);
// 0 within it.
int DistanceTo(CPoint16 p, const CRect16& r)
{
    // The last column inside is right - 1. With left 10 and right 20, x = 25 gives max(0, -15, 6)
    // = 6, and x = 19 gives 0.
    const int dx = std::max({0, r.left - p.x, p.x - (r.right - 1)});
    const int dy = std::max({0, r.top - p.y, p.y - (r.bottom - 1)});
    // The squared distance is enough, since callers only compare distances: dx 6 and dy 8 give
    // 100.
    return dx * dx + dy * dy;
}

const SCardView* FirstHandCard(const SBoardCards& board)
{
    // The result points into board.cards, so it holds only while that vector stays unchanged.
    const auto card = std::find_if(board.cards.begin(), board.cards.end(),
                                   [](const SCardView& c) { return AsksForTheHand(c.id); });
    return card == board.cards.end() ? nullptr : &*card;
}

int16_t HelpOfCard(const SBoardCards& board, const SCardView& card)
{
    // A board without parts gives -1, passed on as null; CardHelpFor then falls back to the
    // wording for any other part.
    const int part = PartOfCard(board.parts, card);
    return CardHelpFor(card.id, part < 0 ? nullptr : &board.parts[static_cast<size_t>(part)]);
}

void ShowHelpEntry(int16_t entry)
{
    // Entry 0 stands for no text, so it clears the line and is never looked up in the list.
    if (entry == kCardHelpNone) {
        ClearHelpMessage();
        return;
    }
    char text[kIndStringBufferSize] = {};
    GetIndString(text, kCardHelpList, entry, sizeof text);
    SetHelpMessage(text);
    RefreshHelpMessage();
}

} // namespace

bool AsksForTheHand(int16_t floaterId) { return floaterId == kClickCard || floaterId == kTurnCard; }

CPoint16 TipOf(const SCardView& card)
{
    const CRect16& r = card.frame;
    const int16_t midX = static_cast<int16_t>((r.left + r.right) / 2);
    const int16_t midY = static_cast<int16_t>((r.top + r.bottom) / 2);
    // One is taken off the right and bottom edges because they lie just outside the picture; the
    // tip thus stays on its border pixels.
    switch (boardrec::PointerSideOf(card.id, card.angle)) {
    case boardrec::EPointerSide::kTop:
        return CPoint16(midX, r.top);
    case boardrec::EPointerSide::kRight:
        return CPoint16(static_cast<int16_t>(r.right - 1), midY);
    case boardrec::EPointerSide::kBottom:
        return CPoint16(midX, static_cast<int16_t>(r.bottom - 1));
    default:
        return CPoint16(r.left, midY);
    }
}

int PartOfCard(const std::vector<SPartView>& parts, const SCardView& card)
{
    const CPoint16 tip = TipOf(card);
    int nearest = -1;
    int best = std::numeric_limits<int>::max();
    for (size_t i = 0; i < parts.size(); ++i) {
        const int gap = DistanceTo(tip, parts[i].frame);
        // Strictly less, so on a tie the earlier part wins: where two overlapping pictures both
        // hold the tip, both gaps are 0 and the first in the list is kept.
        if (gap < best) {
            best = gap;
            nearest = static_cast<int>(i);
        }
    }
    return nearest;
}

int16_t CardHelpFor(int16_t floaterId, const SPartView* part)
{
    const bool turn = floaterId == kTurnCard;
    const ECardPart kind = part ? part->kind : ECardPart::kOther;
    // A knob has one text for both cards, so it is settled before the card matters. The later
    // cases need the right card: "Click!" beside a motor falls through to kCardHelpClickPart,
    // "Turn!" beside a push button to kCardHelpTurnPart.
    if (kind == ECardPart::kKnob)
        return kCardHelpKnob;
    if (turn && kind == ECardPart::kMotor)
        return kCardHelpMotor;
    if (!turn && kind == ECardPart::kPushButton)
        return kCardHelpButton;
    // The stair switch throws its lever over at every click, as the on/off
    // switch does; the others go to the end clicked, or stand up in the
    // middle.
    if (!turn && kind == ECardPart::kSwitch)
        return kCardHelpSwitch;
    if (!turn && kind == ECardPart::kTwoWaySwitch)
        return kCardHelpEnds;
    return turn ? kCardHelpTurnPart : kCardHelpClickPart;
}

int16_t LabHelpFor(const SBoardCards& board)
{
    const SCardView* card = FirstHandCard(board);
    return card ? HelpOfCard(board, *card) : int16_t{kCardHelpNone};
}

void SayWhatTheCardsAsk(const SBoardCards& board) { ShowHelpEntry(LabHelpFor(board)); }

bool PickTheHandForCards(const SBoardCards& board)
{
    const bool asks = FirstHandCard(board) != nullptr;
    if (asks)
        ::SetEditMode(kEditModeOperate);
    // Runs whether or not the hand was picked, so a board without such cards still clears the
    // previous text.
    SayWhatTheCardsAsk(board);
    return asks;
}

bool CardClicked(const SBoardCards& board, const SCardView& card)
{
    if (!AsksForTheHand(card.id))
        return false;
    ::SetEditMode(kEditModeOperate);
    ShowHelpEntry(HelpOfCard(board, card));
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return true;
}

bool CardEntered(const SBoardCards& board, const SCardView& card)
{
    if (!AsksForTheHand(card.id))
        return false;
    // Unlike CardClicked, this leaves the edit mode alone: merely passing over a card changes the
    // text and the pointer, not the mode.
    ShowHelpEntry(HelpOfCard(board, card));
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return true;
}
