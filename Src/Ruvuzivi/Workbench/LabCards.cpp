// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Ruvuzivi/Workbench/LabCards.h"

#include <algorithm>
#include <limits>

#include "Engine/Core/ResourceCalls.h"
#include "Ruvuzivi/Parts/CircuitBinPart.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/Spinner.h"
#include "Ruvuzivi/Parts/SwitchSupport.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Visual/ECursorManager.h"
#include "Visual/EHelpMessageDisplay.h"

namespace {

// The point of the card's pointer: the middle of its left side as drawn,
// of its right side turned by 180 degrees, of its top at 90 and of its
// bottom at 270.
CPoint16 TipOf(CircuitFloater* card)
{
    const CRect16 r = card->GetFrameRect();
    const int16_t midX = static_cast<int16_t>((r.left + r.right) / 2);
    const int16_t midY = static_cast<int16_t>((r.top + r.bottom) / 2);
    switch (((card->GetAngle() % 360) + 360) % 360) {
    case 90:
        return CPoint16(midX, r.top);
    case 180:
        return CPoint16(static_cast<int16_t>(r.right - 1), midY);
    case 270:
        return CPoint16(midX, static_cast<int16_t>(r.bottom - 1));
    default:
        return CPoint16(r.left, midY);
    }
}

// How far a point is from a rectangle (right and bottom edges excluded);
// 0 within it.
int DistanceTo(CPoint16 p, const CRect16& r)
{
    const int dx = std::max({0, r.left - p.x, p.x - (r.right - 1)});
    const int dy = std::max({0, r.top - p.y, p.y - (r.bottom - 1)});
    return dx * dx + dy * dy;
}

} // namespace

bool AsksForTheHand(int16_t floaterId) { return floaterId == kClickCard || floaterId == kTurnCard; }

CircuitBoardPart* PartOfCard(CircuitBoard* board, CircuitFloater* card)
{
    if (!board || !card)
        return nullptr;
    const CPoint16 tip = TipOf(card);
    CircuitBoardPart* nearest = nullptr;
    int best = std::numeric_limits<int>::max();
    for (CircuitPart* part : board->GetParts()) {
        // The parts of the bin, not the meters' probes.
        auto* placed = dynamic_cast<CircuitBinPart*>(part);
        if (!placed || !placed->IsOnBoard())
            continue;
        const int gap = DistanceTo(tip, placed->GetFrameRect());
        if (gap < best) {
            best = gap;
            nearest = placed;
        }
    }
    return nearest;
}

int16_t CardHelpFor(int16_t floaterId, const CircuitBoardPart* part)
{
    const bool turn = floaterId == kTurnCard;
    if (dynamic_cast<const RotaryControl*>(part))
        return kCardHelpKnob;
    if (turn && dynamic_cast<const Spinner*>(part))
        return kCardHelpMotor;
    if (!turn && dynamic_cast<const SpringLoadedOnOffSwitch*>(part))
        return kCardHelpButton;
    if (!turn && dynamic_cast<const OnOffSwitch*>(part))
        return kCardHelpSwitch;
    // The stair switch throws its lever over at every click; the others
    // go to the end clicked, or stand up in the middle.
    if (!turn && dynamic_cast<const ToggleTwoWaySwitch*>(part))
        return kCardHelpSwitch;
    if (!turn && dynamic_cast<const TwoWaySwitch*>(part))
        return kCardHelpEnds;
    return turn ? kCardHelpTurnPart : kCardHelpClickPart;
}

void ShowCardHelp(CircuitBoard* board, CircuitFloater* card)
{
    char text[kIndStringBufferSize] = {};
    GetIndString(text, kCardHelpList, CardHelpFor(card->GetId(), PartOfCard(board, card)), sizeof text);
    SetHelpMessage(text);
    RefreshHelpMessage();
}

bool PickTheHandForCards(CircuitBoard* board)
{
    if (!board)
        return false;
    // Newest first: the card read first is the lab's first.
    const std::vector<CircuitFloater*>& floaters = board->GetFloaters();
    const auto card = std::find_if(floaters.rbegin(), floaters.rend(),
                                   [](CircuitFloater* f) { return AsksForTheHand(f->GetId()); });
    if (card == floaters.rend())
        return false;
    ::SetEditMode(kEditModeOperate);
    ShowCardHelp(board, *card);
    return true;
}

bool CardClicked(CircuitBoard* board, CircuitFloater* card)
{
    if (!board || !card || !AsksForTheHand(card->GetId()))
        return false;
    ::SetEditMode(kEditModeOperate);
    ShowCardHelp(board, card);
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return true;
}

bool CardEntered(CircuitBoard* board, CircuitFloater* card)
{
    if (!board || !card || !AsksForTheHand(card->GetId()))
        return false;
    ShowCardHelp(board, card);
    ECursorManager::SetCurrentCursor(kCursorOperate);
    return true;
}
