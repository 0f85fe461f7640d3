// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#pragma once
// The board as the card rules (LabCards.h) read it: its floaters and the
// bin's parts on it, with their places and kinds. The board knows nothing
// of the cards and the rules nothing of the board; this is where the lab
// joins them.
#include "Ruvuzivi/Workbench/LabCards.h"

class CircuitBoard;
class CircuitBoardPart;
class CircuitFloater;

// The board's floaters in the lab's order (the board lists them newest
// first) and the bin's parts on it (not the meters' probes).
SBoardCards ReadCards(const CircuitBoard& board);
SCardView CardOf(const CircuitFloater& card);
// The part on the board the card points at (null: none).
CircuitBoardPart* PartOfCard(const CircuitBoard& board, const CircuitFloater& card);
// A lab is on the board: opened, or come back with Undo or at the tour's
// end. The help line says what its own first card that asks for the hand
// asks, or nothing; on one of our ready-made labs or ideas
// (CircuitBoard::IsReadyMadeLab) such a card also picks the hand, while
// the child's own labs keep the child's mode.
void FollowTheLabsCards(const CircuitBoard& board);
// A click on one of the board's floaters, and the pointer onto one, go to
// the card rules.
void ConnectCardRules(CircuitBoard& board);
