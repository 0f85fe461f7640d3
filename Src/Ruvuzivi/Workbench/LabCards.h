// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The cards of a lab that ask the child to work a part: "Click!" and
// "Turn!". Those parts only answer the palette's use mode (the hand), so
// a ready-made lab or an idea with such a card opens in that mode, and a
// click on the card picks it; the help line then says what to do with the
// part the card points at. The child's own labs keep the mode the child
// chose.
#include <cstdint>

class CircuitBoard;
class CircuitBoardPart;
class CircuitFloater;

// The floater ids of the two cards (FLT 2 and FLT 4).
inline constexpr int16_t kClickCard = 2;
inline constexpr int16_t kTurnCard = 4;
// The help line's texts for them, one a line (Content/Strings/card-help.txt).
inline constexpr int16_t kCardHelpList = 926;

// What the help line says for a card: an entry of kCardHelpList.
enum ECardHelp : int16_t {
    kCardHelpSwitch = 1,     // an on/off switch, a stair switch
    kCardHelpButton = 2,     // a push button
    kCardHelpEnds = 3,       // a two-way switch with its lever's middle
    kCardHelpKnob = 4,       // a rotary switch, a potentiometer
    kCardHelpMotor = 5,      // a motor turned by the switches
    kCardHelpClickPart = 6,  // "Click!" beside any other part
    kCardHelpTurnPart = 7,   // "Turn!" beside any other part
};

bool AsksForTheHand(int16_t floaterId);
// The part on the board the card points at: the one whose picture comes
// nearest the point of the card's pointer (the content check keeps every
// card within a few pixels of its part); null for none.
CircuitBoardPart* PartOfCard(CircuitBoard* board, CircuitFloater* card);
// The help entry for the card beside the part (null: no part).
int16_t CardHelpFor(int16_t floaterId, const CircuitBoardPart* part);
// The card's help text onto the help line.
void ShowCardHelp(CircuitBoard* board, CircuitFloater* card);
// A ready-made lab or an idea is on the board: when one of its cards asks
// for the hand, the palette's use mode is picked, as the child's press
// would, and the help line says what to do. Answers whether it was.
bool PickTheHandForCards(CircuitBoard* board);
// A click on a card: a card asking for the hand picks it and says what to
// do. Answers whether the card is one of those.
bool CardClicked(CircuitBoard* board, CircuitFloater* card);
// The pointer onto a card: a card asking for the hand shows the hand and
// says what to do. Answers whether it did.
bool CardEntered(CircuitBoard* board, CircuitFloater* card);
