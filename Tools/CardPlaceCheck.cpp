// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/CardPlaceCheck.h"

#include "Tools/ContentCompiler.h"

#include <algorithm>
#include <cmath>

namespace content {
namespace {

bool Overlap(const SBoardRect& a, const SBoardRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The gap between two rectangles the straightest way, 0 when they touch or
// overlap.
double Gap(const SBoardRect& a, const SBoardRect& b)
{
    const int dx = std::max({b.left - a.right, a.left - b.right, 0});
    const int dy = std::max({b.top - a.bottom, a.top - b.bottom, 0});
    return std::hypot(dx, dy);
}

std::string Text(SBoardPoint p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

SBoardRect Around(SBoardPoint p) { return {p.x - kWireHalfWidth, p.y - kWireHalfWidth, p.x + kWireHalfWidth + 1, p.y + kWireHalfWidth + 1}; }

// A wire as drawn: the line between its hole middles, widened.
SBoardRect Drawn(const SPlacedWire& wire)
{
    return {std::min(wire.from.x, wire.to.x) - kWireHalfWidth, std::min(wire.from.y, wire.to.y) - kWireHalfWidth,
            std::max(wire.from.x, wire.to.x) + kWireHalfWidth + 1,
            std::max(wire.from.y, wire.to.y) + kWireHalfWidth + 1};
}

SBoardRect Inside(const SBoardRect& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

void CheckCard(const SPlacedCard& card, const SBoardLayout& board)
{
    const std::string where = card.where + ": the card at " + Text({card.rect.left, card.rect.top});
    const std::string at = std::to_string(card.beside.row) + "," + std::to_string(card.beside.column);
    const auto named = std::find_if(board.parts.begin(), board.parts.end(), [&](const SPlacedPart& part) {
        return part.firstHole.row == card.beside.row && part.firstHole.column == card.beside.column;
    });
    if (named == board.parts.end())
        throw ContentError(where + " is beside " + at + ", where no part of the board has its first leg");
    const double gap = Gap(card.rect, named->picture);
    if (gap > kCardReach)
        throw ContentError(where + " stands " + std::to_string(std::lround(gap)) + " pixels from " + named->name +
                           ", which it points at: a card stands within " + std::to_string(kCardReach) +
                           " pixels of its part");
    for (const SPlacedPart& part : board.parts) {
        if (Overlap(card.rect, Inside(part.picture, kPictureMargin)))
            throw ContentError(where + " covers " + part.name + ": put it beside it");
        for (const SBoardPoint& leg : part.legs)
            if (Overlap(card.rect, Around(leg)))
                throw ContentError(where + " covers the hole of a leg of " + part.name + " at " + Text(leg));
    }
    for (const SPlacedWire& wire : board.wires)
        if (Overlap(card.rect, Drawn(wire)))
            throw ContentError(where + " covers the wire from " + Text(wire.from) + " to " + Text(wire.to));
}

} // namespace

void CheckCardsBesideTheirParts(const std::vector<SPlacedCard>& cards, const SBoardLayout& board)
{
    for (const SPlacedCard& card : cards)
        if (card.namesPart)
            CheckCard(card, board);
}

} // namespace content
