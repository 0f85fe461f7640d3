// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The cards of a lab that ask the child to work a part: "Click!" and
// "Turn!". Those parts only answer the palette's use mode (the hand), so
// a ready-made lab or an idea with such a card opens in that mode, and a
// click on the card picks it; the help line then says what to do with the
// part the card points at. The child's own labs keep the mode the child
// chose.
//
// The rules read the board as plain values (SBoardCards: its cards and
// its parts, with their places and kinds), so they know nothing of the
// board; BoardCards.h reads a board into them.
#include <cstdint>
#include <vector>

#include "Engine/Core/CPoint16.h"
#include "Engine/Core/CRect16.h"

// The floater ids of the two cards (FLT 2 and FLT 4).
inline constexpr int16_t kClickCard = 2;
inline constexpr int16_t kTurnCard = 4;
// The help line's texts for them, one a line (Content/Strings/card-help.txt).
inline constexpr int16_t kCardHelpList = 926;

// What the help line says for a card: an entry of kCardHelpList.
enum ECardHelp : int16_t {
    kCardHelpNone = 0,       // no card asks for the hand: the line is empty
    kCardHelpSwitch = 1,     // an on/off switch, a stair switch
    kCardHelpButton = 2,     // a push button
    kCardHelpEnds = 3,       // a two-way switch with its lever's middle
    kCardHelpKnob = 4,       // a rotary switch, a potentiometer
    kCardHelpMotor = 5,      // a motor turned by the switches
    kCardHelpClickPart = 6,  // "Click!" beside any other part
    kCardHelpTurnPart = 7,   // "Turn!" beside any other part
};

// What a card's words can say of the part it points at.
enum class ECardPart : uint8_t {
    kOther,
    kKnob,          // a rotary switch, a potentiometer
    kMotor,         // a motor
    kPushButton,    // an on/off switch that springs back
    kSwitch,        // an on/off switch, a stair switch: a click throws it
    kTwoWaySwitch,  // a two-way switch that goes to the end clicked
};

// A card (a floater) as it stands on the board: its id, its picture's
// rectangle on the screen and how far it is turned.
struct SCardView {
    int16_t id = 0;
    CRect16 frame;
    int16_t angle = 0;
};

// A part of the bin on the board: its picture's rectangle and its kind.
struct SPartView {
    CRect16 frame;
    ECardPart kind = ECardPart::kOther;
};

// What the rules read of a board: its cards in the lab's order (the first
// the lab lists first) and its parts.
struct SBoardCards {
    std::vector<SCardView> cards;
    std::vector<SPartView> parts;
};

bool AsksForTheHand(int16_t floaterId);
// The point of the card's pointer: the middle of the side of its picture
// it points out of (boardrec::PointerSideOf; the left side for a floater
// that points nowhere).
CPoint16 TipOf(const SCardView& card);
// The part the card points at: the one whose picture comes nearest the
// point of its pointer (the content check keeps every card's point at its
// part); its index in `parts`, -1 for none.
int PartOfCard(const std::vector<SPartView>& parts, const SCardView& card);
// The help entry for the card beside a part of the kind (null: no part).
int16_t CardHelpFor(int16_t floaterId, const SPartView* part);
// The help entry of the board's help line: its first card that asks for
// the hand's, kCardHelpNone when none does.
int16_t LabHelpFor(const SBoardCards& board);

// A lab or an idea is on the board: the help line says what its first card
// that asks for the hand asks, or is cleared, so no word is left of the
// lab before it.
void SayWhatTheCardsAsk(const SBoardCards& board);
// A ready-made lab or an idea is on the board: its help line as above, and
// when one of its cards asks for the hand, the palette's use mode is
// picked, as the child's press would. Answers whether it was.
bool PickTheHandForCards(const SBoardCards& board);
// A click on a card: a card asking for the hand picks it and says what to
// do. Answers whether the card is one of those.
bool CardClicked(const SBoardCards& board, const SCardView& card);
// The pointer onto a card: a card asking for the hand shows the hand and
// says what to do. Answers whether it did.
bool CardEntered(const SBoardCards& board, const SCardView& card);
