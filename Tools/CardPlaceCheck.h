// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card on a board (a floater: the labels "Look!", "Click!", "Listen!",
// "Turn!", the arrow and the star) that names the part it points at
// ('beside ROW,COLUMN' on its board line: the hole of that part's first
// leg, as on the part's own line) must stand beside that part, so a child
// reads it as that part's:
//   - the gap between the card's rectangle and the part's picture is at
//     most kCardReach pixels (touching counts);
//   - the point of its pointer (a card's, the arrow's) is at that part:
//     within kCardReach pixels of its picture, no other part's picture is
//     nearer (the part the program's help line speaks of), and no wire is
//     nearer than what the picture draws (inside its clear margin);
//   - it covers no wire, no hole a leg stands in, and no part's picture
//     deeper than kPictureMargin pixels from its edge (the pictures have a
//     clear margin round what they draw).
// Every card lies wholly on the board picture, named part or not (the
// board kind checks that as it places it). Rectangles are board-picture
// pixels, right and bottom edges excluded.
#include <optional>
#include <string>
#include <vector>

namespace content {

inline constexpr int kCardReach = 12;
inline constexpr int kPictureMargin = 4;
// How far either side of the line between its holes a wire is drawn, and
// the half size of a hole.
inline constexpr int kWireHalfWidth = 2;

struct SBoardRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct SBoardPoint {
    int x = 0;
    int y = 0;
};

struct SBoardHole {
    int row = 0;
    int column = 0;
};

struct SPlacedPart {
    std::string name; // say "SWT 3 at 9 9"
    SBoardHole firstHole; // where its first leg stands
    SBoardRect picture;
    std::vector<SBoardPoint> legs; // the middles of the holes its legs stand in
};

struct SPlacedWire {
    SBoardPoint from;
    SBoardPoint to;
};

struct SPlacedCard {
    std::string where; // the board line, for the error
    SBoardRect rect;
    bool namesPart = false;
    SBoardHole beside; // where the named part's first leg stands
    std::optional<SBoardPoint> tip; // the point of its pointer; none for the star
};

struct SBoardLayout {
    std::vector<SPlacedPart> parts;
    std::vector<SPlacedWire> wires;
};

// The point of the pointer of the floater `id` whose picture, turned by
// `angle` degrees, stands at `rect`: the middle of the side it points out
// of, as the program reads it (boardrec::PointerSideOf); none for the star
// and any other floater that stands beside its part and points nowhere.
std::optional<SBoardPoint> PointerTip(int id, int angle, const SBoardRect& rect);

// Throws ContentError, starting with the card's line, for the first card
// that names a part and does not stand beside it, or names no part of the
// board.
void CheckCardsBesideTheirParts(const std::vector<SPlacedCard>& cards, const SBoardLayout& board);

} // namespace content
