// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Ruvuzivi/Workbench/BoardCards.h"

#include <vector>

#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/Spinner.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"

namespace {

// The parts of the bin on the board, newest first.
std::vector<CircuitBinPart*> BinPartsOn(const CircuitBoard& board)
{
    std::vector<CircuitBinPart*> placed;
    // A part that is not a bin part fails the cast and is left out, as is a bin part that is not
    // on the board. The survivors keep the order in which the board lists them.
    for (CircuitPart* part : board.GetParts())
        if (auto* binPart = dynamic_cast<CircuitBinPart*>(part); binPart && binPart->IsOnBoard())
            placed.push_back(binPart);
    return placed;
}

// The derived kinds before their bases: the push button is an on/off
// switch, the stair switch a two-way one.
ECardPart KindOf(const CircuitBinPart* part)
{
    if (dynamic_cast<const RotaryControl*>(part))
        return ECardPart::kKnob;
    if (dynamic_cast<const Spinner*>(part))
        return ECardPart::kMotor;
    if (dynamic_cast<const SpringLoadedOnOffSwitch*>(part))
        return ECardPart::kPushButton;
    // The first match decides, so a ToggleTwoWaySwitch has to be caught here. After the
    // TwoWaySwitch test below it would be reported as kTwoWaySwitch instead of kSwitch.
    if (dynamic_cast<const OnOffSwitch*>(part) || dynamic_cast<const ToggleTwoWaySwitch*>(part))
        return ECardPart::kSwitch;
    if (dynamic_cast<const TwoWaySwitch*>(part))
        return ECardPart::kTwoWaySwitch;
    return ECardPart::kOther;
}

// View i describes parts[i]. PartOfCard relies on this to turn the index the card rules return
// back into a part, so no entry may be skipped or reordered here.
std::vector<SPartView> ViewsOf(const std::vector<CircuitBinPart*>& parts)
{
    std::vector<SPartView> views;
    views.reserve(parts.size());
    for (const CircuitBinPart* part : parts)
        views.push_back({part->GetFrameRect(), KindOf(part)});
    return views;
}

} // namespace

SCardView CardOf(const CircuitFloater& card) { return {card.GetId(), card.GetFrameRect(), card.GetAngle()}; }

SBoardCards ReadCards(const CircuitBoard& board)
{
    SBoardCards cards;
    const std::vector<CircuitFloater*>& floaters = board.GetFloaters();
    // Walking backwards turns a board list of C, B, A, with C the newest, into A, B, C. The parts
    // below stay in the board's own order.
    for (auto floater = floaters.rbegin(); floater != floaters.rend(); ++floater)
        cards.cards.push_back(CardOf(**floater));
    cards.parts = ViewsOf(BinPartsOn(board));
    return cards;
}

CircuitBoardPart* PartOfCard(const CircuitBoard& board, const CircuitFloater& card)
{
    // The list is kept in a local so that the index found in its views refers to this same list.
    const std::vector<CircuitBinPart*> parts = BinPartsOn(board);
    const int nearest = PartOfCard(ViewsOf(parts), CardOf(card));
    // The sign is tested before the cast, because -1 as a size_t would be a huge index.
    return nearest < 0 ? nullptr : parts[static_cast<size_t>(nearest)];
}

void FollowTheLabsCards(const CircuitBoard& board)
{
    if (board.IsReadyMadeLab())
        PickTheHandForCards(ReadCards(board));
    else
        SayWhatTheCardsAsk(ReadCards(board));
}

void ConnectCardRules(CircuitBoard& board)
{
    // The handlers copy this pointer and read the cards afresh at each call, so they answer for
    // the board as it then stands. A null floater gives false.
    CircuitBoard* on = &board;
    board.SetFloaterAnswers(
        [on](CircuitFloater* floater) { return floater && CardClicked(ReadCards(*on), CardOf(*floater)); },
        [on](CircuitFloater* floater) { return floater && CardEntered(ReadCards(*on), CardOf(*floater)); });
}
