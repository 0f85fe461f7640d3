// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/CardPlaceCheck.h"

#include "Tools/ContentCompiler.h"

#include "Ruvuzivi/Parts/Records/BoardRecords.h"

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

// How far a point is from a rectangle, 0 within it.
double Distance(SBoardPoint p, const SBoardRect& r)
{
    const int dx = std::max({r.left - p.x, p.x - (r.right - 1), 0});
    const int dy = std::max({r.top - p.y, p.y - (r.bottom - 1), 0});
    return std::hypot(dx, dy);
}

// The part whose picture comes nearest the point (the program's choice of
// the part a card speaks of); null on a board without parts.
const SPlacedPart* NearestTo(SBoardPoint p, const SBoardLayout& board)
{
    const SPlacedPart* nearest = nullptr;
    for (const SPlacedPart& part : board.parts)
        if (!nearest || Distance(p, part.picture) < Distance(p, nearest->picture))
            nearest = &part;
    return nearest;
}

// The card's pointer ends at its part: not at empty holes, nor nearer
// another part.
void CheckTip(const std::string& where, SBoardPoint tip, const SPlacedPart& named, const SBoardLayout& board)
{
    const SPlacedPart* nearest = NearestTo(tip, board);
    if (nearest != &named && Distance(tip, nearest->picture) < Distance(tip, named.picture))
        throw ContentError(where + " points at " + nearest->name + ", not at " + named.name +
                           ": turn it or move it so its point is at its part");
    const double gap = Distance(tip, named.picture);
    if (gap > kCardReach)
        throw ContentError(where + " points at the empty holes at " + Text(tip) + ", " +
                           std::to_string(std::lround(gap)) + " pixels from " + named.name +
                           ": its point is within " + std::to_string(kCardReach) + " pixels of its part");
    // Within reach of the picture's clear margin is not yet at the part: a
    // wire running past there, nearer than what the picture draws, is what
    // the child sees the card point at.
    const double drawn = Distance(tip, Inside(named.picture, kPictureMargin));
    for (const SPlacedWire& wire : board.wires)
        if (Distance(tip, Drawn(wire)) < drawn)
            throw ContentError(where + " points at the wire from " + Text(wire.from) + " to " + Text(wire.to) +
                               ", not at " + named.name + ": turn it or move it so its point is at its part");
}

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
    // Where it points, once it lies clear of everything.
    if (card.tip)
        CheckTip(where, *card.tip, *named, board);
}

} // namespace

std::optional<SBoardPoint> PointerTip(int id, int angle, const SBoardRect& rect)
{
    const int midX = (rect.left + rect.right) / 2;
    const int midY = (rect.top + rect.bottom) / 2;
    switch (boardrec::PointerSideOf(static_cast<int16_t>(id), static_cast<int16_t>(angle))) {
    case boardrec::EPointerSide::kNone:
        return std::nullopt;
    case boardrec::EPointerSide::kTop:
        return SBoardPoint{midX, rect.top};
    case boardrec::EPointerSide::kRight:
        return SBoardPoint{rect.right - 1, midY};
    case boardrec::EPointerSide::kBottom:
        return SBoardPoint{midX, rect.bottom - 1};
    default:
        return SBoardPoint{rect.left, midY};
    }
}

void CheckCardsBesideTheirParts(const std::vector<SPlacedCard>& cards, const SBoardLayout& board)
{
    for (const SPlacedCard& card : cards)
        if (card.namesPart)
            CheckCard(card, board);
}

} // namespace content
