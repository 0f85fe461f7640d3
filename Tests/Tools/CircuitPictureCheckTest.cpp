// SPDX-License-Identifier: GPL-3.0-or-later
// The circuit pictures are traced wire by wire against the netlists beside
// them: every shipped one must pass, the old pictures that were wired wrong
// must fail, and each way of drawing a circuit wrong is caught.
#include "Platform/Files.h"
#include "Tools/CircuitPictureCheck.h"
#include "Tools/ContentCompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives small drawings and netlists to the picture check and compares the fault it reports, then
// runs the same check on picture files from the source folder. Loop supplies a drawing with four
// marked terminals, Wire and Drawn supply the runs between them, and kLoopNetlist says which
// terminals belong together. Fault turns the check's exception into text, empty for a pass. Most
// cases start from a loop that is right and add, leave out or redraw one run, so that the verdict
// can be laid to that run.
std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A file that cannot be read fails the test here, but the caller gets an empty vector and can go
// on to the other pictures.
std::vector<uint8_t> Read(const fs::path& path)
{
    auto bytes = platform::ReadWholeFile(path, 1u << 22);
    EXPECT_TRUE(bytes) << path;
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// The error of checking, or "" when the picture passes.
std::string Fault(const std::vector<uint8_t>& svg, const std::vector<uint8_t>& netlist)
{
    // Only a ContentError counts as a verdict. Another exception passes through and fails the
    // test, so a breakdown inside the check is not mistaken for a fault it found.
    try {
        content::CheckCircuitPicture(svg, netlist, "picture.svg");
    } catch (const content::ContentError& error) {
        return error.what();
    }
    return "";
}

// A cell and a bulb, the wires given: cell.minus at (20, 100), cell.plus at
// (80, 100), bulb.1 at (40, 20), bulb.2 at (60, 20).
std::string Loop(const std::string& wires)
{
    // The cell's marks are 4 x 4 squares, so x 18 and y 98 put the centre at (20, 100). The ids
    // carry a "t." in front of the name the netlist uses. The wires go in just before the closing
    // tag, so the argument can also hold groups, definitions or a style sheet.
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="120">)"
           R"(<rect id="t.cell.minus" x="18" y="98" width="4" height="4" fill="#C82828"/>)"
           R"(<rect id="t.cell.plus" x="78" y="98" width="4" height="4" fill="#C82828"/>)"
           R"(<circle id="t.bulb.1" cx="40" cy="20" r="2" fill="none"/>)"
           R"(<circle id="t.bulb.2" cx="60" cy="20" r="2" fill="none"/>)" +
           wires + "</svg>";
}

std::string Wire(const std::string& d)
{
    // The same path is drawn twice, first 7 wide in a dark colour and then 4 wide in the wire's
    // colour on top, which leaves a dark edge. The netlist names the upper stroke, so the edge is
    // not a second wire to the check.
    return R"(<path d=")" + d + R"(" fill="none" stroke="#1A1622" stroke-width="7"/>)" + R"(<path d=")" + d +
           R"(" fill="none" stroke="#DA281E" stroke-width="4"/>)";
}

// The wire line gives the colour and width that make a stroke a wire, and a net line lists
// terminals that must be joined. Terminals in different nets must stay apart, which is how a short
// across the cell shows up.
const char* kLoopNetlist = "# the cell lights the bulb\nwire #DA281E 4\nnet cell.minus bulb.1\nnet bulb.2 cell.plus\n";

// Right pictures are mixed with wrong ones on purpose: a check that refused everything would
// satisfy the wrong ones alone.
TEST(CircuitPictureCheck, TracesWiresToTerminalsAndRefusesEveryWayOfDrawingThemWrong)
{
    struct SCase {
        const char* what;
        std::string svg;
        std::string netlist;
        const char* fault; // "" when the picture is right
    };
    // The crossing cases share their routes. One wire climbs from (60, 60) to (60, 20), the other
    // runs along y 40 from x 40 to 80, so they meet at (60, 40). An arc of radius 5 from (60, 45)
    // to (60, 35) carries the first over the second and keeps the nets apart; drawn flat, the
    // crossing is refused. In the probe case the tip begins at x 82, where the square of cell.plus
    // ends at 78 + 4, so the two touch and count as joined without a wire.
    const SCase cases[] = {
        {"a plain loop", Loop(Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V100 H80")), kLoopNetlist, ""},
        {"a loop in relative commands, a T joint and a curve",
         Loop(Wire("m20,100 h-10 v-80 h30") + Wire("M60,20 C75,20 90,30 90,60") + Wire("M90,60 V100 H80")),
         kLoopNetlist, ""},
        {"the bulb across the cell and the wires crossing with a hop",
         Loop(Wire("M20,100 V60 H60 V45 A5,5 0 0 1 60,35 V20") + Wire("M40,20 V40 H80 V100")),
         "wire #DA281E 4\nnet cell.minus bulb.2\nnet bulb.1 cell.plus\n", ""},
        {"a meter's black lead in a stroke of its own, and a probe's tip touching the cell's end",
         Loop(Wire("M20,100 H10 V20 H40") + R"(<path d="M60,20 H90 V60" fill="none" stroke="#3A3440" stroke-width="4"/>)" +
              R"(<rect id="t.probe.handle" x="88" y="60" width="4" height="30" fill="none"/>)" +
              R"(<rect id="t.probe.tip" x="82" y="98" width="3" height="4" fill="none"/>)"),
         "wire #DA281E 4\nwire #3A3440 4\nnet cell.minus bulb.1\nnet bulb.2 probe.handle\nnet probe.tip cell.plus\n", ""},
        {"the same crossing drawn flat",
         Loop(Wire("M20,100 V60 H60 V20") + Wire("M40,20 V40 H80 V100")),
         "wire #DA281E 4\nnet cell.minus bulb.2\nnet bulb.1 cell.plus\n", "two wires cross at (60, 40) with no hop"},
        {"a wire to the wrong end of the bulb", Loop(Wire("M20,100 H10 V20 H40") + Wire("M40,20 V5 H90 V100 H80")),
         kLoopNetlist, "bulb.2 and cell.plus must be joined"},
        {"a short across the cell",
         Loop(Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V100 H80") + Wire("M20,100 V110 H80 V100")),
         kLoopNetlist, "must be apart, but the wires join them"},
        {"a wire ending in the air", Loop(Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V90")), kLoopNetlist,
         "a wire ends at (90, 90) touching no terminal and no wire"},
        {"a netlist naming a terminal the picture does not mark",
         Loop(Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V100 H80")),
         "wire #DA281E 4\nnet cell.minus bulb.1 switch.1\nnet bulb.2 cell.plus\n",
         "the terminal switch.1 has no mark"},
        {"a marked terminal the netlist leaves out", Loop(Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V100 H80")),
         "wire #DA281E 4\nnet cell.minus bulb.1\n", "the terminal cell.plus is in no net"},
        {"a wire under a transform",
         Loop("<g transform=\"translate(5 0)\">" + Wire("M20,100 H10 V20 H40") + "</g>" +
              Wire("M60,20 H90 V100 H80")),
         kLoopNetlist, "is drawn under a transform"},
        {"a netlist without its wires' stroke", Loop(Wire("M20,100 H10 V20 H40")), "net cell.minus bulb.1\n",
         "the netlist gives its wires' stroke"},
        {"no wire in the netlist's stroke", Loop(Wire("M20,100 H10 V20 H40")), "wire #00FF00 4\nnet cell.minus bulb.1\n",
         "no wire is drawn with the netlist's stroke"},
        {"a terminal in two nets", Loop(Wire("M20,100 H10 V20 H40")),
         "wire #DA281E 4\nnet cell.minus bulb.1\nnet bulb.1 cell.plus\n", "the terminal bulb.1 is in two nets"},
        {"a path command wires do not take", Loop(Wire("M20,100 S10,20 40,20")), kLoopNetlist,
         "wires are drawn with M, L, H, V, C, Q, A and Z"},
    };
    for (const SCase& c : cases) {
        const std::string fault = Fault(Bytes(c.svg), Bytes(c.netlist));
        // An empty expected text means a right picture, and then the whole answer has to be empty,
        // not just contain nothing unexpected.
        if (*c.fault == 0) {
            EXPECT_EQ(fault, "") << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
            // Searching backwards from position 0 can match only at the very start. Some faults
            // here lie in the netlist, so the test asks just for the stem that both file names
            // share.
            EXPECT_EQ(fault.rfind("picture.", 0), 0u) << c.what << ": the fault names the picture or its netlist: " << fault;
        }
    }
}

// A run of wire through the points, drawn in the wires' stroke the way the
// kind says: the check must follow every way SVG can draw it.
enum class DrawnAs { Path, Lines, Polyline, Polygon, Style, Group };

// Turns the same points into markup in each notation, so the cases differ in how SVG states the
// line and not in where it runs. The polygon is the exception, as SVG adds a side from the last
// point back to the first.
std::string Drawn(DrawnAs kind, const std::vector<std::pair<int, int>>& points)
{
    auto xy = [](std::pair<int, int> p) { return std::to_string(p.first) + "," + std::to_string(p.second); };
    std::string list;
    std::string d;
    // Builds both notations side by side: (20, 100) and (10, 100) give the list "20,100 10,100"
    // and the path data "M20,100 L10,100".
    for (size_t i = 0; i < points.size(); ++i) {
        list += (i ? " " : "") + xy(points[i]);
        d += (i ? " L" : "M") + xy(points[i]);
    }
    const std::string stroke = R"(stroke="#DA281E" stroke-width="4")";
    switch (kind) {
    case DrawnAs::Path:
        return Wire(d);
    case DrawnAs::Lines: {
        std::string lines;
        // Starts at 1 because a line runs from the point before it, so four points give three
        // lines. They are separate elements that meet only at their ends, and the check has to
        // join them there.
        for (size_t i = 1; i < points.size(); ++i) {
            lines += "<line x1=\"" + std::to_string(points[i - 1].first) + "\" y1=\"" +
                     std::to_string(points[i - 1].second) + "\" x2=\"" + std::to_string(points[i].first) +
                     "\" y2=\"" + std::to_string(points[i].second) + "\" " + stroke + "/>";
        }
        return lines;
    }
    case DrawnAs::Polyline:
        return "<polyline points=\"" + list + "\" fill=\"none\" " + stroke + "/>";
    case DrawnAs::Polygon:
        return "<polygon points=\"" + list + "\" fill=\"none\" " + stroke + "/>";
    case DrawnAs::Style:
        // The colour is in lower case here and in upper case in the netlist, so the comparison
        // must not depend on the case of the digits.
        return "<path d=\"" + d + "\" style=\"fill: none; stroke: #da281e; stroke-width: 4\"/>";
    case DrawnAs::Group:
        // The path has no stroke of its own; colour, width and fill are inherited from the group.
        return "<g fill=\"none\" " + stroke + "><path d=\"" + d + "\"/></g>";
    }
    // The kinds listed above have all returned by now; this gives a result for a value outside the
    // enumeration.
    return "";
}

// Each way of drawing a wire: the lamp's loop with one run drawn that way
// passes, and a short across the cell drawn that way beside a right loop
// drawn as paths is caught.
TEST(CircuitPictureCheck, FollowsWiresDrawnAsLinesPolylinesPolygonsThroughStyleAndThroughAGroup)
{
    struct SKind {
        DrawnAs kind;
        const char* what;
        std::vector<std::pair<int, int>> minusToBulb; // a run from cell.minus to bulb.1
        std::vector<std::pair<int, int>> shortRun;    // a run from cell.minus to cell.plus
    };
    // Left from cell.minus, up, and across to bulb.1: the route of the first wire in the plain
    // loop.
    const std::vector<std::pair<int, int>> around = {{20, 100}, {10, 100}, {10, 20}, {40, 20}};
    // Passes below the cell from one end to the other and so joins the two nets of the netlist.
    const std::vector<std::pair<int, int>> under = {{20, 100}, {20, 110}, {80, 110}, {80, 100}};
    const SKind kinds[] = {
        {DrawnAs::Path, "<path>", around, under},
        {DrawnAs::Lines, "<line>s", around, under},
        {DrawnAs::Polyline, "<polyline>", around, under},
        // Closed, the polygon's last side runs back along the first point.
        {DrawnAs::Polygon, "<polygon>", around, under},
        {DrawnAs::Style, "stroke in style=", around, under},
        {DrawnAs::Group, "stroke from the group", around, under},
    };
    // The other half of the loop stays a plain path, so a wrong verdict points at the kind being
    // tried.
    const std::string rightOfBulb = Wire("M60,20 H90 V100 H80");
    for (const SKind& k : kinds) {
        EXPECT_EQ(Fault(Bytes(Loop(Drawn(k.kind, k.minusToBulb) + rightOfBulb)), Bytes(kLoopNetlist)), "") << k.what;
        // The loop is complete and right without the added run, so that run alone brings the two
        // nets together.
        const std::string shorted =
            Fault(Bytes(Loop(Wire("M20,100 H10 V20 H40") + rightOfBulb + Drawn(k.kind, k.shortRun))), Bytes(kLoopNetlist));
        EXPECT_NE(shorted.find("must be apart, but the wires join them"), std::string::npos) << k.what << ": " << shorted;
        // The run passes over the bulb and comes down at (60, 20), which is bulb.2, while the
        // second wire leaves from bulb.1. The bulb's ends are swapped against the netlist, so
        // terminals that belong together are left without a wire between them.
        const std::string wrongEnd = Fault(
            Bytes(Loop(Drawn(k.kind, {{20, 100}, {10, 100}, {10, 5}, {60, 5}, {60, 20}}) + Wire("M40,20 V40 H80 V100"))),
            Bytes(kLoopNetlist));
        EXPECT_NE(wrongEnd.find("must be joined, but no wire joins them"), std::string::npos) << k.what << ": " << wrongEnd;
    }
}

// A drawing the check cannot trace for certain has to be refused, because passing over the part it
// does not understand could hide a short or a gap.
TEST(CircuitPictureCheck, RefusesWhatItCannotFollow)
{
    const std::string loop = Wire("M20,100 H10 V20 H40") + Wire("M60,20 H90 V100 H80");
    struct SCase {
        const char* what;
        std::string svg;
        const char* fault;
    };
    // The style sheet, the rectangle and the entity are added to a loop that is right by itself,
    // so the refusal comes from the addition. In the polyline, "60,20 90" is three numbers and
    // leaves the last x without a y.
    const SCase cases[] = {
        {"a style sheet", Loop("<style>.w { stroke: #DA281E; stroke-width: 4 }</style>" + loop),
         "without a <style> sheet"},
        {"a rectangle in a wire's stroke", Loop(loop + R"(<rect x="5" y="5" width="10" height="10" fill="none" stroke="#DA281E" stroke-width="4"/>)"),
         "is no path, line, polyline or polygon"},
        {"a line under a transform",
         Loop(Wire("M20,100 H10 V20 H40") + R"x(<g transform="translate(1 0)"><line x1="60" y1="20" x2="90" y2="20" stroke="#DA281E" stroke-width="4"/></g>)x" +
              Wire("M90,20 V100 H80")),
         "is drawn under a transform"},
        {"a polyline's odd points", Loop(Wire("M20,100 H10 V20 H40") + R"(<polyline points="60,20 90" stroke="#DA281E" stroke-width="4"/>)"),
         "an x without its y"},
        {"an entity declared",
         "<!DOCTYPE svg [<!ENTITY w \"#DA281E\">]>" + Loop(loop + R"(<line x1="5" y1="5" x2="9" y2="5" stroke="&w;" stroke-width="4"/>)"),
         "declares entities"},
        {"a drawing that is not XML", "<svg><path d=\"M0,0\"></svg>", "not well-formed XML"},
    };
    for (const SCase& c : cases) {
        const std::string fault = Fault(Bytes(c.svg), Bytes(kLoopNetlist));
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
        // The netlist is the same right one throughout, so the fault has to name the picture.
        EXPECT_EQ(fault.rfind("picture.svg: ", 0), 0u) << c.what << ": " << fault;
    }
}

// What SVG draws through a <use>, in an rgb() colour, or hides: a short
// across the cell drawn each way is caught, a run that is not seen joins
// nothing (the loop it should close is open), the same drawn right passes,
// and what the check cannot follow is refused.
TEST(CircuitPictureCheck, FollowsUseAndRgbColoursAndCountsNoHiddenWire)
{
    // Joins cell.minus to bulb.1. The cases with a hidden run keep it, so that the other net is
    // the one left open.
    const std::string leftRun = Wire("M20,100 H10 V20 H40");
    const std::string rightRun = Wire("M60,20 H90 V100 H80");
    const std::string loop = leftRun + rightRun;
    // The case that moves a short by x and y draws M0,0 V10 H60 V0 at (20, 100), which lands on
    // these same points: (20, 110), (80, 110) and (80, 100).
    const char* kShort = "M20,100 V110 H80 V100";
    // The stroke exactly as the netlist names it. Cases that give the stroke in another form leave
    // this out, since an attribute written twice in one element is not well-formed XML.
    const std::string red = R"(fill="none" stroke="#DA281E" stroke-width="4")";
    // Unlike Wire, this draws no dark edge and adds no stroke, so the attributes passed in decide
    // whether the path counts as a wire.
    auto path = [&](const std::string& d, const std::string& more) {
        return "<path d=\"" + d + "\" " + more + "/>";
    };
    // The right-hand run in the wires' stroke, with more attributes.
    auto right = [&](const std::string& more) { return path("M60,20 H90 V100 H80", more); };
    // Expected where the short is seen: cell.minus and cell.plus are in different nets.
    const char* apart = "must be apart, but the wires join them";
    // Expected where the right-hand run is not counted, since nothing else joins these two
    // terminals.
    const char* joined = "bulb.2 and cell.plus must be joined";
    struct SCase {
        const char* what;
        std::string drawing;
        const char* fault; // "" when the picture is right
    };
    // #DA281E is 218, 40, 30, and the percentages come to the same after rounding: 85.49% of 255
    // is 218, 15.69% is 40 and 11.76% is 30. A group hidden by display or opacity hides what is in
    // it for good, but visibility is merely inherited, so a child set to visible is seen again and
    // counts. The half-seen run has opacity 0.5 and stroke-opacity 0.4; together they leave 0.2,
    // which is more than nothing, so it still joins its terminals.
    const SCase cases[] = {
        // A short drawn through <use>.
        {"a <use> of a short in <defs>", loop + "<defs>" + path(kShort, red + " id=\"s\"") + "</defs><use href=\"#s\"/>",
         apart},
        {"a <use> moving a short by its x and y",
         loop + "<defs>" + path("M0,0 V10 H60 V0", red + " id=\"s\"") + "</defs><use href=\"#s\" x=\"20\" y=\"100\"/>",
         apart},
        {"a <use> through xlink:href giving the stroke",
         loop + "<defs>" + path(kShort, "id=\"s\" fill=\"none\"") +
             R"(</defs><use xmlns:xlink="http://www.w3.org/1999/xlink" xlink:href="#s" stroke="#DA281E" stroke-width="4"/>)",
         apart},
        {"a <use> of a group holding the short",
         loop + "<defs><g id=\"s\">" + path(kShort, red) + "</g></defs><use href=\"#s\"/>", apart},
        // A short in rgb().
        {"a short in rgb()", loop + path(kShort, R"x(fill="none" stroke="rgb(218, 40, 30)" stroke-width="4")x"), apart},
        {"a short in rgb() of percentages",
         loop + path(kShort, R"x(fill="none" stroke="rgb(85.49%, 15.69%, 11.76%)" stroke-width="4")x"), apart},
        {"a short in rgb() in style=",
         loop + path(kShort, R"(style="fill:none; stroke:RGB(218,40,30); stroke-width:4")"), apart},
        {"a short in #rrggbbaa", loop + path(kShort, R"(fill="none" stroke="#da281eff" stroke-width="4")"), apart},
        // The run that closes the loop, not seen.
        {"display=\"none\"", leftRun + right(red + " display=\"none\""), joined},
        {"display: none in style=", leftRun + right("style=\"fill:none; stroke:#DA281E; stroke-width:4; display: none\""),
         joined},
        {"stroke-opacity=\"0\"", leftRun + right(red + " stroke-opacity=\"0\""), joined},
        {"stroke-opacity: 0% in style=", leftRun + right(red + " style=\"stroke-opacity: 0%\""), joined},
        {"visibility=\"hidden\"", leftRun + right(red + " visibility=\"hidden\""), joined},
        {"opacity=\"0\"", leftRun + right(red + " opacity=\"0\""), joined},
        {"stroke-width=\"0\" from a group",
         leftRun + R"(<g stroke-width="0">)" + right(R"(fill="none" stroke="#DA281E")") + "</g>", joined},
        {"a group with display=\"none\"", leftRun + "<g display=\"none\">" + rightRun + "</g>", joined},
        {"a group with visibility: hidden", leftRun + "<g style=\"visibility: hidden\">" + rightRun + "</g>", joined},
        {"a group with opacity=\"0\"", leftRun + "<g opacity=\"0\">" + rightRun + "</g>", joined},
        {"a group with stroke-opacity=\"0\"", leftRun + "<g stroke-opacity=\"0\">" + right(red) + "</g>", joined},
        {"a <use> with display=\"none\"",
         leftRun + "<defs>" + path("M60,20 H90 V100 H80", red + " id=\"r\"") + "</defs><use href=\"#r\" display=\"none\"/>",
         joined},
        {"an rgba() of no alpha", leftRun + right(R"x(fill="none" stroke="rgba(218, 40, 30, 0)" stroke-width="4")x"),
         joined},
        // The same drawn right.
        {"the loop's runs through <use>",
         "<defs>" + path("M0,0 H-10 V-80 H20", red + " id=\"l\"") + "</defs><use href=\"#l\" x=\"20\" y=\"100\"/>" +
             rightRun,
         ""},
        {"the loop in rgb()", leftRun + right(R"x(fill="none" stroke="rgb(218,40,30)" stroke-width="4")x"), ""},
        {"a run seen again inside a hidden group",
         leftRun + "<g visibility=\"hidden\">" + right(red + " visibility=\"visible\"") + "</g>", ""},
        {"a run half seen", leftRun + right(red + " opacity=\"0.5\" stroke-opacity=\"0.4\""), ""},
        // What the check cannot follow.
        {"a <use> of another file", loop + "<use href=\"parts.svg#s\"/>", "outside the drawing"},
        {"a <use> of nothing", loop + "<use href=\"#nothing\"/>", "which the drawing does not have"},
        {"a <use> of a <symbol>",
         loop + "<symbol id=\"s\" viewBox=\"0 0 10 10\">" + path(kShort, red) + "</symbol><use href=\"#s\"/>",
         "whose view box the check does not follow"},
        {"a <use> that draws itself", loop + "<g id=\"g\"><use href=\"#g\"/></g>", "draws itself"},
        {"<use>s drawing <use>s 40 deep", loop + [] {
             // The group u0 is empty, and u1 to u40 each draw the one before, so following u40
             // leads 40 levels down, past the 32 the check allows. With nothing at the bottom, the
             // depth alone is what gets refused.
             std::string chain = "<defs><g id=\"u0\"/>";
             for (int i = 1; i <= 40; ++i)
                 chain += "<use id=\"u" + std::to_string(i) + "\" href=\"#u" + std::to_string(i - 1) + "\"/>";
             return chain + "</defs><use href=\"#u40\"/>";
         }(),
         "more than 32 deep"},
        {"a <use> of a group drawn ten times a hundred thousand times", loop + [] {
             // Each group draws the one below it ten times, so six levels turn a single path into
             // a million, from no more than 60 use elements. The nesting stays well under 32, so
             // the limit on depth would not stop it; the amount drawn has to be limited too.
             std::string bomb = "<defs><path id=\"a0\" d=\"M0,0 H1\"/>";
             for (int i = 1; i <= 6; ++i) {
                 bomb += "<g id=\"a" + std::to_string(i) + "\">";
                 for (int k = 0; k < 10; ++k)
                     bomb += "<use href=\"#a" + std::to_string(i - 1) + "\"/>";
                 bomb += "</g>";
             }
             return bomb + "</defs><use href=\"#a6\"/>";
         }(),
         "the check does not follow so many"},
        {"a <use> under a transform",
         loop + "<defs>" + path(kShort, red + " id=\"s\"") + "</defs><use href=\"#s\" transform=\"translate(1 0)\"/>",
         "is drawn under a transform"},
        {"a stroke given by its colour's name", loop + path(kShort, R"(fill="none" stroke="crimson" stroke-width="4")"),
         "which the check cannot compare with a wire's colour"},
        {"a stroke in hsl()", loop + path(kShort, R"x(fill="none" stroke="hsl(3, 76%, 49%)" stroke-width="4")x"),
         "which the check cannot compare with a wire's colour"},
    };
    for (const SCase& c : cases) {
        // Loop adds the terminal marks around the case's drawing, and the netlist stays the same,
        // so a fault can come only from how the runs are drawn.
        const std::string fault = Fault(Bytes(Loop(c.drawing)), Bytes(kLoopNetlist));
        if (*c.fault == 0) {
            EXPECT_EQ(fault, "") << c.what;
        } else {
            EXPECT_NE(fault.find(c.fault), std::string::npos) << c.what << ": " << fault;
            EXPECT_EQ(fault.rfind("picture.svg: ", 0), 0u) << c.what << ": " << fault;
        }
    }
    // A netlist's own colour in another form names the same stroke.
    EXPECT_EQ(Fault(Bytes(Loop(loop)), Bytes("wire #da281e 4\nnet cell.minus bulb.1\nnet bulb.2 cell.plus\n")), "");
    // The drawing holds one run and no complete circuit. DrawsStroke does not trace anything; it
    // asks whether a stroke of this colour and width is seen, and the colour may be written in
    // another form.
    EXPECT_TRUE(content::DrawsStroke(Bytes(Loop(right(R"x(fill="none" stroke="rgb(218,40,30)" stroke-width="4")x"))),
                                     "#DA281E", 4));
    // A run that is not displayed does not count as drawn. The test of the shipped pictures sorts
    // them by this answer, so a hidden wire alone does not make a picture a circuit.
    EXPECT_FALSE(content::DrawsStroke(Bytes(Loop(right(red + " display=\"none\""))), "#DA281E", 4));
}

// The pictures as they shipped before they were mended, marked as they were
// drawn: page 10's bulb straight across the cell with the two switches a
// second path across it, page 9's test gap across the cell beside the bulb,
// page 20's two wires crossing flat over one another.
TEST(CircuitPictureCheck, FailsOnTheOldPicturesOfPagesNineTenAndTwenty)
{
    // Each name below stands for a pair of files in this folder, the drawing with .svg and its
    // netlist with .net.
    const fs::path folder = fs::path(ZARAVI_TEST_SOURCE_DIR) / "Tests/Tools/CircuitPictures";
    struct SOld {
        const char* name;
        const char* fault;
    };
    const SOld pictures[] = {
        {"p10-3-before", "must be apart, but the wires join them"},
        {"p09-copper-before", "must be apart, but the wires join them"},
        {"page-20-before", "with no hop"},
    };
    for (const SOld& old : pictures) {
        const std::string fault =
            Fault(Read(folder / (std::string(old.name) + ".svg")), Read(folder / (std::string(old.name) + ".net")));
        // Asks for the particular fault, because a picture refused for some other reason, such as
        // a terminal without a mark, would not show that its wrong wiring was caught.
        EXPECT_NE(fault.find(old.fault), std::string::npos) << old.name << ": " << fault;
    }
}

// Every drawing of the fact book and the quick reference that draws a wire
// has its netlist beside it and is wired as it says (the build checks each
// one it compiles; this also finds a circuit picture left without one).
TEST(CircuitPictureCheck, EveryShippedCircuitPictureHasItsNetlistAndMatchesIt)
{
    const fs::path content = fs::path(ZARAVI_TEST_SOURCE_DIR) / "Content";
    int circuits = 0;
    for (const char* folder : {"FactBook", "QuickReference"}) {
        for (const auto& entry : fs::recursive_directory_iterator(content / folder)) {
            if (entry.path().extension() != ".svg") {
                continue;
            }
            const std::vector<uint8_t> svg = Read(entry.path());
            // The fact book's wires, and the quick reference's drawn as the lab's.
            const bool drawsWires =
                content::DrawsStroke(svg, "#DA281E", 4) || content::DrawsStroke(svg, "#FF6854", 3);
            // The netlist's name is worked out from the picture's own path, so the two are tied by
            // name and no list of pairs has to be kept.
            const fs::path netlist = content::NetlistNameFor(entry.path().string());
            // Either sign makes a picture a circuit: a wire in one of the two strokes, or a marked
            // terminal. One that has marks but draws its wires in some other stroke is therefore
            // still checked and not passed over.
            if (!drawsWires && !content::HasTerminalMarks(svg)) {
                continue;
            }
            ++circuits;
            if (!fs::exists(netlist)) {
                // Records the failure and goes on, so that one run names every picture that lacks
                // its netlist.
                ADD_FAILURE() << entry.path() << " draws a circuit but has no netlist beside it";
                continue;
            }
            EXPECT_EQ(Fault(svg, Read(netlist)), "") << entry.path();
        }
    }
    // Guards against a pass that checked nothing, for instance when the strokes asked for above no
    // longer match those in the drawings and no terminal is marked.
    EXPECT_GT(circuits, 0);
}

} // namespace
