// SPDX-License-Identifier: GPL-3.0-or-later
// The card rules on boards made of plain values, with no board: the part a
// card speaks of is the one at the point of its pointer, whichever way the
// card is turned, and the help line speaks of the lab's first card that
// asks for the hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ruvuzivi/Workbench/LabCards.h"

namespace {

constexpr int16_t kLookCard = 1;

// A card at (100, 100): 56 x 20 flat, 20 x 56 turned by 90 or 270.
SCardView CardAt(int16_t id, int16_t angle)
{
    const bool turned = ((angle % 180) + 180) % 180 != 0;
    return {id, turned ? CRect16(100, 100, 120, 156) : CRect16(100, 100, 156, 120), angle};
}

// One part a few pixels off each side of the card, nearer the card's
// point than any other part whichever way it points.
const std::vector<SPartView> kAround = {
    {CRect16(40, 95, 95, 125), ECardPart::kOther},   // left
    {CRect16(95, 40, 125, 95), ECardPart::kOther},   // above
    {CRect16(165, 95, 220, 125), ECardPart::kOther}, // right
    {CRect16(95, 165, 125, 220), ECardPart::kOther}, // below
};

TEST(LabCards, ACardSpeaksOfThePartAtThePointOfItsPointerWhicheverWayItIsTurned)
{
    struct SCase {
        int16_t angle;
        int part;
        const char* where;
    };
    for (const SCase& c : {SCase{0, 0, "left"}, SCase{90, 1, "above"}, SCase{180, 2, "right"}, SCase{270, 3, "below"},
                           SCase{-90, 3, "below"}, SCase{450, 1, "above"}}) {
        SCOPED_TRACE(testing::Message() << "angle " << c.angle);
        EXPECT_EQ(PartOfCard(kAround, CardAt(kClickCard, c.angle)), c.part) << c.where;
    }
    EXPECT_EQ(PartOfCard({}, CardAt(kClickCard, 0)), -1) << "no part";
}

TEST(LabCards, TheHelpLineSpeaksOfTheLabsFirstCardThatAsksForTheHand)
{
    // The card points left, at the part just left of it.
    auto at = [](ECardPart kind) { return SPartView{CRect16(40, 95, 95, 125), kind}; };
    const SPartView farAway{CRect16(400, 300, 450, 330), ECardPart::kKnob};
    struct SCase {
        const char* what;
        SBoardCards board;
        int16_t help;
    };
    const SCase cases[] = {
        {"no card", {{}, {at(ECardPart::kSwitch)}}, kCardHelpNone},
        {"a Look! card alone", {{CardAt(kLookCard, 0)}, {at(ECardPart::kSwitch)}}, kCardHelpNone},
        {"Click! at a switch", {{CardAt(kClickCard, 0)}, {at(ECardPart::kSwitch)}}, kCardHelpSwitch},
        {"Click! at a push button", {{CardAt(kClickCard, 0)}, {at(ECardPart::kPushButton)}}, kCardHelpButton},
        {"Click! at a two-way switch", {{CardAt(kClickCard, 0)}, {at(ECardPart::kTwoWaySwitch)}}, kCardHelpEnds},
        {"Click! at a knob", {{CardAt(kClickCard, 0)}, {at(ECardPart::kKnob)}}, kCardHelpKnob},
        {"Turn! at a knob", {{CardAt(kTurnCard, 0)}, {at(ECardPart::kKnob)}}, kCardHelpKnob},
        {"Turn! at a motor", {{CardAt(kTurnCard, 0)}, {at(ECardPart::kMotor)}}, kCardHelpMotor},
        {"Click! at a motor", {{CardAt(kClickCard, 0)}, {at(ECardPart::kMotor)}}, kCardHelpClickPart},
        {"Turn! at a switch", {{CardAt(kTurnCard, 0)}, {at(ECardPart::kSwitch)}}, kCardHelpTurnPart},
        {"Click! with no part", {{CardAt(kClickCard, 0)}, {}}, kCardHelpClickPart},
        // The part at its point, not the knob across the board.
        {"Click! at a switch, a knob far away", {{CardAt(kClickCard, 0)}, {farAway, at(ECardPart::kSwitch)}},
         kCardHelpSwitch},
        // The lab's first card asking for the hand speaks, not its last.
        {"Look!, then Click!", {{CardAt(kLookCard, 0), CardAt(kClickCard, 0)}, {at(ECardPart::kSwitch)}},
         kCardHelpSwitch},
        {"Turn!, then Click!", {{CardAt(kTurnCard, 0), CardAt(kClickCard, 0)}, {at(ECardPart::kMotor)}},
         kCardHelpMotor},
        {"Click!, then Turn!", {{CardAt(kClickCard, 0), CardAt(kTurnCard, 0)}, {at(ECardPart::kMotor)}},
         kCardHelpClickPart},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(LabHelpFor(c.board), c.help) << c.what;
}

} // namespace
