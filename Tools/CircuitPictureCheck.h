// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A circuit picture (the fact book's pages and demonstrations, the quick
// reference) is checked against a short netlist kept beside it
// (NAME.net beside NAME.svg): the wires the picture draws are traced to
// the parts' terminals, and the nets they make must be the netlist's.
// A picture wired wrong fails the build instead of teaching a child a
// circuit that could not work.
//
// The netlist, one statement a line (a line starting with '#' is a comment):
//   wire COLOUR WIDTH      a stroke of the picture's wires: every <path>,
//                          <line>, <polyline> or <polygon> drawn with
//                          exactly this stroke and stroke-width is a wire
//                          (its outline may be drawn under it in another
//                          colour); one line or more (a meter's red and
//                          black leads). The stroke counts wherever SVG
//                          takes it from: the element's style=, its
//                          stroke attributes, or a group around it, in hex
//                          or as rgb() of numbers or percentages; any
//                          other shape in a wire's stroke is refused, and
//                          so is a <style> sheet, whose rules the check
//                          does not follow, and a stroke in a colour's
//                          name or another form the check does not read.
//                          What is not seen is no wire: display="none",
//                          visibility="hidden", opacity="0",
//                          stroke-opacity="0", a stroke of none or of no
//                          width, on the element or a group around it.
//   net TERMINAL...        terminals the wires must join, and no others
//
// A terminal is a mark in the drawing, an element with id "t.NAME" (say
// id="t.cell.plus" on the cell's + cap or an invisible circle over it); the
// mark's box is the terminal's place. Every mark must be in one net and
// every terminal of the netlist must be marked.
//
// The tracing: a wire joins a terminal when its stroke touches the mark's
// box, and two terminals whose boxes touch are joined (a probe's tip on a
// cell's end); the end of a wire joins another wire when it lies on that wire's
// stroke; a wire end touching neither is refused (it hangs in the air), and
// so are two wires crossing with no hop, since a crossing drawn flat looks
// like a joint. A hop is an arc ('A' or 'a' in the path data) where one
// wire jumps the other. A path takes M, L, H, V, A and Z (absolute and
// relative), C and Q curves (followed along their length); a polygon is a
// closed run, with no loose end. No wire may sit under a transform.
// A <use> of one of the drawing's own elements draws it once more, moved by
// the <use>'s x and y and with the <use>'s stroke; a <use> of anything
// outside the drawing, of a missing element, or of a <symbol> or <svg>
// (whose view box would scale it) is refused.
//
// The drawing is read with libxml2: entities are not expanded and nothing
// is fetched from outside the file.
#include <cstdint>
#include <string>
#include <vector>

namespace content {

// Throws ContentError starting with NAME when the picture's wiring is not
// the netlist's, or the netlist or the marks cannot be read.
void CheckCircuitPicture(const std::vector<uint8_t>& svg, const std::vector<uint8_t>& netlist,
                         const std::string& name);

// The netlist's name beside a drawing: "Demos/p10-0.svg" -> "Demos/p10-0.net".
std::string NetlistNameFor(const std::string& drawing);

// Whether the drawing holds any terminal mark (an id starting "t."): such a
// picture must have its netlist. False for a drawing that is not XML.
bool HasTerminalMarks(const std::vector<uint8_t>& svg);

// Whether a drawn element strokes with COLOUR ("#RRGGBB", any case) at
// WIDTH, wherever it takes the stroke from: a picture that draws in a
// wire's stroke is a circuit picture.
bool DrawsStroke(const std::vector<uint8_t>& svg, const std::string& colour, double width);

} // namespace content
