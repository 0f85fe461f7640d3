#include "Tools/CircuitPictureCheck.h"

#include "Tools/ContentCompiler.h"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <set>
#include <sstream>

namespace content {
namespace {

struct SPoint {
    double x = 0;
    double y = 0;
};

struct SSegment {
    SPoint a;
    SPoint b;
    bool hop = false; // an arc: the wire jumps whatever it passes over here
};

struct SWire {
    std::vector<SSegment> segments;
    std::vector<SPoint> ends; // the loose ends of its open subpaths
    double width = 0;
};

struct SBox {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

struct STerminal {
    std::string name;
    SBox box;
};

struct SElement {
    std::string name;
    std::map<std::string, std::string> attributes;
};

// ---- the drawing's elements, as far as the check needs them ----

// Calls visit(element, underTransform, inDefinitions) for every start tag.
template <typename Visit>
void ScanElements(const std::string& text, const std::string& picture, Visit visit)
{
    struct SOpen {
        std::string name;
        bool transform = false;
        bool definitions = false;
    };
    std::vector<SOpen> open;
    size_t i = 0;
    auto fail = [&](const std::string& what) { throw ContentError(picture + ": " + what); };
    while ((i = text.find('<', i)) != std::string::npos) {
        if (text.compare(i, 4, "<!--") == 0) {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string::npos) {
                fail("a comment is not closed");
            }
            i = end + 3;
            continue;
        }
        if (text.compare(i, 2, "<?") == 0 || text.compare(i, 2, "<!") == 0) {
            const size_t end = text.find('>', i);
            if (end == std::string::npos) {
                fail("a declaration is not closed");
            }
            i = end + 1;
            continue;
        }
        if (text.compare(i, 2, "</") == 0) {
            const size_t end = text.find('>', i);
            if (end == std::string::npos || open.empty()) {
                fail("an end tag has no start");
            }
            open.pop_back();
            i = end + 1;
            continue;
        }
        ++i;
        SElement element;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>' &&
               text[i] != '/') {
            element.name.push_back(text[i++]);
        }
        bool selfClosing = false;
        for (;;) {
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            if (i >= text.size()) {
                fail("the tag <" + element.name + "> is not closed");
            }
            if (text[i] == '>') {
                ++i;
                break;
            }
            if (text[i] == '/') {
                selfClosing = true;
                ++i;
                continue;
            }
            std::string key;
            while (i < text.size() && text[i] != '=' && text[i] != '>' &&
                   !std::isspace(static_cast<unsigned char>(text[i]))) {
                key.push_back(text[i++]);
            }
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            if (i >= text.size() || text[i] != '=') {
                fail("the attribute " + key + " of <" + element.name + "> has no value");
            }
            ++i;
            while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) {
                ++i;
            }
            if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) {
                fail("the attribute " + key + " of <" + element.name + "> is not quoted");
            }
            const char quote = text[i++];
            const size_t end = text.find(quote, i);
            if (end == std::string::npos) {
                fail("the attribute " + key + " of <" + element.name + "> is not closed");
            }
            element.attributes[key] = text.substr(i, end - i);
            i = end + 1;
        }
        bool underTransform = element.attributes.count("transform") != 0;
        bool inDefinitions = false;
        for (const SOpen& o : open) {
            underTransform |= o.transform;
            inDefinitions |= o.definitions;
        }
        static const std::set<std::string> kNotDrawn = {"defs", "clipPath", "mask", "pattern", "marker", "symbol"};
        visit(element, underTransform, inDefinitions || kNotDrawn.count(element.name) != 0);
        if (!selfClosing) {
            open.push_back({element.name, element.attributes.count("transform") != 0,
                            kNotDrawn.count(element.name) != 0});
        }
    }
}

// ---- path data ----

class CPathReader {
public:
    CPathReader(const std::string& d, std::string where) : d_(d), where_(std::move(where)) {}

    SWire Read()
    {
        SWire wire;
        SPoint current;
        SPoint start;
        bool open = false;
        char command = 0;
        auto closeSubpath = [&](bool closed) {
            if (open && !closed) {
                wire.ends.push_back(start);
                wire.ends.push_back(current);
            }
            open = false;
        };
        auto lineTo = [&](SPoint to, bool hop) {
            wire.segments.push_back({current, to, hop});
            current = to;
        };
        for (;;) {
            Skip();
            if (pos_ >= d_.size()) {
                break;
            }
            if (std::isalpha(static_cast<unsigned char>(d_[pos_]))) {
                command = d_[pos_++];
            } else if (command == 0) {
                Fail("the path data does not start with a command");
            }
            const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
            const SPoint base = relative ? current : SPoint{};
            switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M': {
                closeSubpath(false);
                const double x = Number();
                const double y = Number();
                current = start = {base.x + x, base.y + y};
                open = true;
                command = relative ? 'l' : 'L'; // more pairs are lines
                break;
            }
            case 'L': {
                const double x = Number();
                const double y = Number();
                lineTo({base.x + x, base.y + y}, false);
                break;
            }
            case 'H':
                lineTo({(relative ? current.x : 0) + Number(), current.y}, false);
                break;
            case 'V':
                lineTo({current.x, (relative ? current.y : 0) + Number()}, false);
                break;
            case 'A': {
                Number();
                Number();
                Number();
                Flag();
                Flag();
                const double x = Number();
                const double y = Number();
                lineTo({base.x + x, base.y + y}, true);
                break;
            }
            case 'C': {
                SPoint p[3];
                for (SPoint& q : p) {
                    const double x = Number();
                    const double y = Number();
                    q = {base.x + x, base.y + y};
                }
                const SPoint from = current;
                for (int k = 1; k <= 8; ++k) {
                    const double t = k / 8.0;
                    const double u = 1 - t;
                    lineTo({u * u * u * from.x + 3 * u * u * t * p[0].x + 3 * u * t * t * p[1].x + t * t * t * p[2].x,
                            u * u * u * from.y + 3 * u * u * t * p[0].y + 3 * u * t * t * p[1].y + t * t * t * p[2].y},
                           false);
                }
                break;
            }
            case 'Q': {
                SPoint p[2];
                for (SPoint& q : p) {
                    const double x = Number();
                    const double y = Number();
                    q = {base.x + x, base.y + y};
                }
                const SPoint from = current;
                for (int k = 1; k <= 8; ++k) {
                    const double t = k / 8.0;
                    const double u = 1 - t;
                    lineTo({u * u * from.x + 2 * u * t * p[0].x + t * t * p[1].x,
                            u * u * from.y + 2 * u * t * p[0].y + t * t * p[1].y},
                           false);
                }
                break;
            }
            case 'Z':
                if (open) {
                    lineTo(start, false);
                }
                closeSubpath(true);
                current = start;
                command = 0;
                break;
            default:
                Fail(std::string("a wire's path data uses '") + command +
                     "': wires are drawn with M, L, H, V, C, Q, A and Z");
            }
        }
        closeSubpath(false);
        return wire;
    }

private:
    void Skip()
    {
        while (pos_ < d_.size() && (std::isspace(static_cast<unsigned char>(d_[pos_])) || d_[pos_] == ',')) {
            ++pos_;
        }
    }
    double Number()
    {
        Skip();
        const char* begin = d_.c_str() + pos_;
        char* end = nullptr;
        const double value = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(value)) {
            Fail("a number is missing in the path data");
        }
        pos_ += size_t(end - begin);
        return value;
    }
    void Flag()
    {
        Skip();
        if (pos_ >= d_.size() || (d_[pos_] != '0' && d_[pos_] != '1')) {
            Fail("an arc's flag is missing in the path data");
        }
        ++pos_;
    }
    [[noreturn]] void Fail(const std::string& what) const { throw ContentError(where_ + ": " + what); }

    const std::string& d_;
    std::string where_;
    size_t pos_ = 0;
};

// ---- geometry ----

double Distance(SPoint p, const SSegment& s)
{
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

double Distance(SPoint p, const SBox& b)
{
    const double dx = std::max({b.left - p.x, 0.0, p.x - b.right});
    const double dy = std::max({b.top - p.y, 0.0, p.y - b.bottom});
    return std::hypot(dx, dy);
}

double Cross(SPoint o, SPoint a, SPoint b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Where two segments meet (ends included); false when they miss or lie
// along one another.
bool Intersect(const SSegment& s, const SSegment& t, SPoint& at)
{
    const double d1 = Cross(t.a, t.b, s.a);
    const double d2 = Cross(t.a, t.b, s.b);
    const double d3 = Cross(s.a, s.b, t.a);
    const double d4 = Cross(s.a, s.b, t.b);
    const double denominator = d1 - d2;
    if (std::fabs(denominator) < 1e-9) {
        return false;
    }
    if ((d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0) || (d3 > 0 && d4 > 0) || (d3 < 0 && d4 < 0)) {
        return false;
    }
    const double u = d1 / denominator;
    at = {s.a.x + u * (s.b.x - s.a.x), s.a.y + u * (s.b.y - s.a.y)};
    return true;
}

double Distance(const SSegment& s, const SBox& b)
{
    const SPoint corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
    double best = std::min(Distance(s.a, b), Distance(s.b, b));
    for (int k = 0; k < 4; ++k) {
        best = std::min(best, Distance(corners[k], s));
        SPoint at;
        if (Intersect(s, {corners[k], corners[(k + 1) % 4], false}, at)) {
            return 0;
        }
    }
    return best;
}

std::string Place(SPoint p)
{
    std::ostringstream out;
    out << "(" << std::lround(p.x) << ", " << std::lround(p.y) << ")";
    return out.str();
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// ---- the netlist ----

struct SWireStroke {
    std::string colour;
    double width = 0;
};

struct SNetlist {
    std::vector<SWireStroke> strokes;
    std::vector<std::vector<std::string>> nets;
};

SNetlist ReadNetlist(const std::vector<uint8_t>& bytes, const std::string& name)
{
    SNetlist netlist;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    int number = 0;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        ++number;
        const std::string where = name + ":" + std::to_string(number) + ": ";
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') {
            continue; // blank, or a comment line (a colour starts with '#' too)
        }
        if (keyword == "wire") {
            SWireStroke stroke;
            std::string width;
            if (!(words >> stroke.colour >> width) || stroke.colour.empty() || stroke.colour[0] != '#') {
                throw ContentError(where + "expected wire #COLOUR WIDTH");
            }
            stroke.colour = Lower(stroke.colour);
            char* end = nullptr;
            stroke.width = std::strtod(width.c_str(), &end);
            if (*end != 0 || !(stroke.width > 0 && stroke.width < 100)) {
                throw ContentError(where + "the wire's width must be a number above 0");
            }
            netlist.strokes.push_back(stroke);
        } else if (keyword == "net") {
            std::vector<std::string> net;
            std::string terminal;
            while (words >> terminal) {
                if (!seen.insert(terminal).second) {
                    throw ContentError(where + "the terminal " + terminal + " is in two nets");
                }
                net.push_back(terminal);
            }
            if (net.empty()) {
                throw ContentError(where + "a net names its terminals");
            }
            netlist.nets.push_back(std::move(net));
        } else {
            throw ContentError(where + "unknown statement '" + keyword + "' (expected wire or net)");
        }
    }
    if (netlist.strokes.empty()) {
        throw ContentError(name + ": the netlist gives its wires' stroke: wire #COLOUR WIDTH");
    }
    if (netlist.nets.empty()) {
        throw ContentError(name + ": the netlist has no net");
    }
    return netlist;
}

struct SHandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};

class CJoins {
public:
    explicit CJoins(size_t n) : parent_(n) { std::iota(parent_.begin(), parent_.end(), size_t(0)); }
    size_t Find(size_t i)
    {
        while (parent_[i] != i) {
            i = parent_[i] = parent_[parent_[i]];
        }
        return i;
    }
    void Join(size_t a, size_t b) { parent_[Find(a)] = Find(b); }

private:
    std::vector<size_t> parent_;
};

} // namespace

std::string NetlistNameFor(const std::string& drawing)
{
    const size_t dot = drawing.find_last_of('.');
    const size_t slash = drawing.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return drawing + ".net";
    }
    return drawing.substr(0, dot) + ".net";
}

bool HasTerminalMarks(const std::vector<uint8_t>& svg)
{
    const std::string text(svg.begin(), svg.end());
    return text.find("id=\"t.") != std::string::npos || text.find("id='t.") != std::string::npos;
}

void CheckCircuitPicture(const std::vector<uint8_t>& svg, const std::vector<uint8_t>& netlistBytes,
                         const std::string& name)
{
    const SNetlist netlist = ReadNetlist(netlistBytes, NetlistNameFor(name));
    const std::string text(svg.begin(), svg.end());

    std::vector<SWire> wires;
    std::vector<std::string> markIds;
    ScanElements(text, name, [&](const SElement& element, bool underTransform, bool inDefinitions) {
        if (auto id = element.attributes.find("id");
            id != element.attributes.end() && id->second.rfind("t.", 0) == 0) {
            if (inDefinitions) {
                throw ContentError(name + ": the terminal mark " + id->second + " is not drawn (it is in <defs>)");
            }
            markIds.push_back(id->second);
        }
        if (element.name != "path" || inDefinitions) {
            return;
        }
        const auto stroke = element.attributes.find("stroke");
        const auto width = element.attributes.find("stroke-width");
        if (stroke == element.attributes.end() || width == element.attributes.end()) {
            return;
        }
        const double drawnWidth = std::strtod(width->second.c_str(), nullptr);
        const auto style = std::find_if(netlist.strokes.begin(), netlist.strokes.end(), [&](const SWireStroke& w) {
            return Lower(stroke->second) == w.colour && drawnWidth == w.width;
        });
        if (style == netlist.strokes.end()) {
            return;
        }
        const std::string where = name + ": the wire " + std::to_string(wires.size() + 1);
        if (underTransform) {
            throw ContentError(where + " is drawn under a transform: draw wires in the picture's own coordinates");
        }
        const auto d = element.attributes.find("d");
        if (d == element.attributes.end()) {
            throw ContentError(where + " has no path data");
        }
        SWire wire = CPathReader(d->second, where).Read();
        wire.width = style->width;
        if (wire.segments.empty()) {
            throw ContentError(where + " draws nothing");
        }
        wires.push_back(std::move(wire));
    });
    if (wires.empty()) {
        throw ContentError(name + ": no wire is drawn with the netlist's strokes");
    }

    // The marks' places, as the renderer lays them out.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, SHandleDeleter> handle(rsvg_handle_new_from_data(svg.data(), svg.size(), &error));
    if (!handle) {
        const std::string message = error && error->message ? error->message : "unknown error";
        g_clear_error(&error);
        throw ContentError(name + ": not a usable SVG drawing: " + message);
    }
    rsvg_handle_set_dpi(handle.get(), 96.0);
    double pictureWidth = 0;
    double pictureHeight = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pictureWidth, &pictureHeight);
    const RsvgRectangle viewport{0, 0, pictureWidth, pictureHeight};
    std::vector<STerminal> terminals;
    std::map<std::string, size_t> terminalIndex;
    for (const std::string& id : markIds) {
        const std::string terminalName = id.substr(2);
        if (terminalIndex.count(terminalName) != 0) {
            throw ContentError(name + ": the terminal " + terminalName + " is marked twice");
        }
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        if (!rsvg_handle_get_geometry_for_layer(handle.get(), ("#" + id).c_str(), &viewport, &ink, &logical,
                                                &error)) {
            const std::string message = error && error->message ? error->message : "unknown error";
            g_clear_error(&error);
            throw ContentError(name + ": the terminal mark " + id + " cannot be placed: " + message);
        }
        terminalIndex[terminalName] = terminals.size();
        terminals.push_back({terminalName,
                             {logical.x, logical.y, logical.x + logical.width, logical.y + logical.height}});
    }

    std::vector<std::string> faults;
    for (const auto& net : netlist.nets) {
        for (const std::string& terminal : net) {
            if (terminalIndex.count(terminal) == 0) {
                faults.push_back("the terminal " + terminal + " has no mark (id=\"t." + terminal + "\")");
            }
        }
    }
    std::set<std::string> listed;
    for (const auto& net : netlist.nets) {
        listed.insert(net.begin(), net.end());
    }
    for (const STerminal& terminal : terminals) {
        if (listed.count(terminal.name) == 0) {
            faults.push_back("the terminal " + terminal.name + " is in no net of the netlist");
        }
    }

    // Wires 0..w-1, then the terminals. Parts whose terminals touch (a
    // probe's tip on a cell's end, cells in a row) are joined by touching.
    auto reachOf = [](const SWire& wire) { return wire.width / 2 + 0.5; };
    CJoins joins(wires.size() + terminals.size());
    for (size_t t = 0; t < terminals.size(); ++t) {
        for (size_t u = t + 1; u < terminals.size(); ++u) {
            const SBox& a = terminals[t].box;
            const SBox& b = terminals[u].box;
            if (a.left <= b.right + 0.5 && b.left <= a.right + 0.5 && a.top <= b.bottom + 0.5 && b.top <= a.bottom + 0.5) {
                joins.Join(wires.size() + t, wires.size() + u);
            }
        }
    }
    for (size_t w = 0; w < wires.size(); ++w) {
        const double reach = reachOf(wires[w]);
        for (size_t t = 0; t < terminals.size(); ++t) {
            for (const SSegment& s : wires[w].segments) {
                if (!s.hop && Distance(s, terminals[t].box) <= reach) {
                    joins.Join(w, wires.size() + t);
                    break;
                }
            }
        }
    }
    for (size_t w = 0; w < wires.size(); ++w) {
        const double reach = reachOf(wires[w]);
        for (const SPoint& end : wires[w].ends) {
            bool touches = false;
            for (const STerminal& terminal : terminals) {
                touches |= Distance(end, terminal.box) <= reach;
            }
            for (size_t o = 0; o < wires.size(); ++o) {
                if (o == w) {
                    continue;
                }
                for (const SSegment& s : wires[o].segments) {
                    if (!s.hop && Distance(end, s) <= std::max(reach, reachOf(wires[o]))) {
                        joins.Join(w, o);
                        touches = true;
                        break;
                    }
                }
            }
            if (!touches) {
                faults.push_back("a wire ends at " + Place(end) + " touching no terminal and no wire");
            }
        }
    }
    // A flat crossing looks like a joint: refused unless one of the two
    // hops there, or the crossing is where one wire ends on the other.
    auto nearEnd = [&](SPoint p, const SWire& wire) {
        for (const SPoint& end : wire.ends) {
            if (std::hypot(p.x - end.x, p.y - end.y) <= wire.width) {
                return true;
            }
        }
        return false;
    };
    std::set<std::string> crossings;
    for (size_t w = 0; w < wires.size(); ++w) {
        for (size_t o = w + 1; o < wires.size(); ++o) {
            for (const SSegment& s : wires[w].segments) {
                for (const SSegment& t : wires[o].segments) {
                    SPoint at;
                    if (s.hop || t.hop || !Intersect(s, t, at) || nearEnd(at, wires[w]) || nearEnd(at, wires[o])) {
                        continue;
                    }
                    if (crossings.insert(Place(at)).second) {
                        faults.push_back("two wires cross at " + Place(at) +
                                         " with no hop: drawn flat they look joined");
                    }
                }
            }
        }
    }

    // The nets the wires make against the netlist's.
    auto group = [&](const std::string& terminal) { return joins.Find(wires.size() + terminalIndex[terminal]); };
    std::map<size_t, size_t> netOfGroup;
    for (size_t n = 0; n < netlist.nets.size(); ++n) {
        const auto& net = netlist.nets[n];
        std::string first;
        for (const std::string& terminal : net) {
            if (terminalIndex.count(terminal) == 0) {
                continue;
            }
            if (first.empty()) {
                first = terminal;
            } else if (group(terminal) != group(first)) {
                faults.push_back(first + " and " + terminal + " must be joined, but no wire joins them");
            }
        }
        if (first.empty()) {
            continue;
        }
        const auto [place, added] = netOfGroup.emplace(group(first), n);
        if (!added) {
            faults.push_back(netlist.nets[place->second].front() + " and " + first +
                             " must be apart, but the wires join them");
        }
    }
    if (!faults.empty()) {
        std::string message = name + ": the picture is not wired as its netlist says:";
        for (const std::string& fault : faults) {
            message += "\n  " + fault;
        }
        throw ContentError(message);
    }
}

} // namespace content
