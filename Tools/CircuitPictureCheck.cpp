// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/CircuitPictureCheck.h"

#include "Tools/ContentCompiler.h"

#include <librsvg/rsvg.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <optional>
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

std::string Trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Lower(std::string s)
{
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

// ---- the drawing, read as XML ----

// An element as it is drawn: its own attributes, and the stroke it draws
// with, wherever that is given (its style=, its stroke attributes, or a
// group's around it, as SVG passes them down). An element a <use> draws is
// there once more at the <use>'s place, moved by its x and y.
struct SDrawnElement {
    std::string name; // the tag, without a namespace prefix
    std::map<std::string, std::string> attributes;
    std::string stroke;      // "#rrggbb", or as written when it is no colour (a paint server); "" for none
    std::string strokeWidth; // as written; "" for the renderer's default
    bool underTransform = false;
    bool notDrawn = false; // in <defs>, a clip path, a mask, a pattern, a marker or a symbol
    bool hidden = false;   // drawn without a stroke to see: display, visibility, opacity or stroke-opacity
    SPoint offset;         // where the <use>s it is drawn through put it
    std::string refused;   // why the check cannot follow what this element draws; "" when it can
};

struct SDrawing {
    std::vector<SDrawnElement> elements; // in document order
};

struct SDocumentDeleter {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// The properties style="a: b; c: d" sets.
std::map<std::string, std::string> StyleProperties(const std::string& style)
{
    std::map<std::string, std::string> properties;
    std::istringstream in(style);
    std::string declaration;
    while (std::getline(in, declaration, ';')) {
        const size_t colon = declaration.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        std::string value = Trimmed(declaration.substr(colon + 1));
        const size_t important = value.find("!important");
        if (important != std::string::npos) {
            value = Trimmed(value.substr(0, important));
        }
        properties[Lower(Trimmed(declaration.substr(0, colon)))] = value;
    }
    return properties;
}

// A number of 0 to 1, or a percentage: what an opacity says. An unreadable
// one is ignored, as SVG ignores it.
double Opacity(const std::string& text)
{
    const std::string t = Trimmed(text);
    char* end = nullptr;
    double value = std::strtod(t.c_str(), &end);
    if (t.empty() || end == t.c_str() || !std::isfinite(value)) {
        return 1;
    }
    if (*end == '%') {
        value /= 100;
        ++end;
    }
    if (*end != 0) {
        return 1;
    }
    return std::clamp(value, 0.0, 1.0);
}

// Two hex digits of a channel of 0 to 255.
std::string HexByte(int v)
{
    static const char* digits = "0123456789abcdef";
    return std::string{digits[v / 16], digits[v % 16]};
}

// A colour written in hex (#rgb, #rgba, #rrggbb, #rrggbbaa, lower case) as
// "#rrggbb", "" when its alpha is 0; nothing when it is no such colour.
std::optional<std::string> HexPaint(const std::string& value)
{
    const std::string digits = value.substr(1);
    if (digits.find_first_not_of("0123456789abcdef") != std::string::npos ||
        !(digits.size() == 3 || digits.size() == 4 || digits.size() == 6 || digits.size() == 8)) {
        return std::nullopt;
    }
    const bool shortForm = digits.size() <= 4;
    std::string rgb;
    for (size_t i = 0; i < 3; ++i) {
        rgb += shortForm ? std::string(2, digits[i]) : digits.substr(2 * i, 2);
    }
    const bool alpha = digits.size() == 4 || digits.size() == 8;
    if (alpha) {
        const std::string a = shortForm ? std::string(2, digits[3]) : digits.substr(6, 2);
        if (std::strtol(a.c_str(), nullptr, 16) == 0) {
            return "";
        }
    }
    return "#" + rgb;
}

// rgb()/rgba() of numbers or percentages as "#rrggbb", "" when its alpha
// is 0; nothing when it is not read.
std::optional<std::string> RgbPaint(const std::string& value)
{
    const bool rgba = value.rfind("rgba(", 0) == 0;
    if (!(rgba || value.rfind("rgb(", 0) == 0) || value.back() != ')') {
        return std::nullopt;
    }
    std::string inside = value.substr(rgba ? 5 : 4);
    inside.pop_back();
    std::replace(inside.begin(), inside.end(), ',', ' ');
    std::replace(inside.begin(), inside.end(), '/', ' ');
    std::istringstream in(inside);
    std::vector<std::string> parts;
    for (std::string part; in >> part;) {
        parts.push_back(part);
    }
    if (parts.size() != 3 && parts.size() != 4) {
        return std::nullopt;
    }
    std::string rgb = "#";
    bool ok = true;
    for (size_t i = 0; i < 3 && ok; ++i) {
        char* end = nullptr;
        double v = std::strtod(parts[i].c_str(), &end);
        const bool percent = *end == '%';
        ok = end != parts[i].c_str() && std::isfinite(v) && *(end + (percent ? 1 : 0)) == 0;
        v = percent ? v * 255 / 100 : v;
        rgb += HexByte(static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))));
    }
    if (ok && parts.size() == 4 && Opacity(parts[3]) <= 0) {
        return "";
    }
    if (ok) {
        return rgb;
    }
    return std::nullopt;
}

// A paint as the check compares it: "#rrggbb" for a colour written in hex
// (#rgb, #rgba, #rrggbb, #rrggbbaa) or as rgb()/rgba() of numbers or
// percentages; "" for none or a colour with no alpha; `readable` false for a
// colour the check does not read (a colour's name, currentColor, hsl(), a
// paint server with a fallback colour). A paint server alone is kept as
// written: it is no wire's flat colour.
std::string Paint(const std::string& written, bool* readable)
{
    *readable = true;
    const std::string value = Lower(Trimmed(written));
    if (value.empty() || value == "none" || value == "transparent") {
        return "";
    }
    if (value[0] == '#') {
        if (std::optional<std::string> hex = HexPaint(value)) {
            return *hex;
        }
        *readable = false;
        return value;
    }
    if (value.rfind("url(", 0) == 0) {
        const size_t close = value.find(')');
        *readable = close != std::string::npos && Trimmed(value.substr(close + 1)).empty();
        return value;
    }
    if (std::optional<std::string> rgb = RgbPaint(value)) {
        return *rgb;
    }
    *readable = false;
    return value;
}

struct SInherited {
    std::string stroke;
    std::string strokeWidth;
    bool strokeUnreadable = false;
    double strokeOpacity = 1;
    bool invisible = false; // visibility: hidden, which a child may undo
    bool hidden = false;    // display: none or opacity: 0 on the element or a group around it
    bool underTransform = false;
    bool notDrawn = false;
    SPoint offset;
};

struct SCollector {
    const std::string& picture;
    std::map<std::string, xmlNode*> byId;
    std::set<std::string> following; // the <use>s being followed, against one that draws itself
    SDrawing& drawing;
};

// Far more than any picture draws: a chain of <use>s that multiplies its
// elements is refused before it eats the build's memory.
constexpr size_t kMostDrawnElements = 100000;
// And a <use> drawing a <use> drawing a <use> ... is followed this deep.
constexpr size_t kDeepestUse = 32;

void CollectChildren(xmlNode* first, const SInherited& from, SCollector& collector);
double Coordinate(const SDrawnElement& element, const char* name, const std::string& where);

// Refused before one more element is read: see kMostDrawnElements.
void CheckDrawingSize(const SCollector& collector)
{
    if (collector.drawing.elements.size() >= kMostDrawnElements) {
        throw ContentError(collector.picture + ": the drawing draws more than " + std::to_string(kMostDrawnElements) +
                           " elements (through <use>s): the check does not follow so many");
    }
}

// The element's tag and attributes as written; what a <use> draws has no id
// of its own: the marks are the originals.
SDrawnElement ReadElement(xmlNode* child, bool instance)
{
    SDrawnElement element;
    element.name = reinterpret_cast<const char*>(child->name);
    for (xmlAttr* attribute = child->properties; attribute; attribute = attribute->next) {
        xmlChar* value = xmlNodeListGetString(child->doc, attribute->children, 1);
        element.attributes[reinterpret_cast<const char*>(attribute->name)] =
            value ? reinterpret_cast<const char*>(value) : "";
        xmlFree(value);
    }
    if (instance) {
        element.attributes.erase("id");
    }
    return element;
}

// A property as the element sets it (style= before the attribute), or
// nothing; "inherit" is as nothing, since the group's value comes down.
std::optional<std::string> OwnProperty(const SDrawnElement& element, const std::map<std::string, std::string>& style,
                                       const char* name)
{
    std::optional<std::string> value;
    if (auto s = style.find(name); s != style.end()) {
        value = s->second;
    } else if (auto a = element.attributes.find(name); a != element.attributes.end()) {
        value = Trimmed(a->second);
    }
    if (value && Lower(*value) == "inherit") {
        value.reset();
    }
    return value;
}

// What the element draws with: the group's stroke, visibility and place as
// they come down to it, changed by what the element sets itself.
SInherited InheritedBy(const SDrawnElement& element, const SInherited& from)
{
    static const std::set<std::string> kNotDrawn = {"defs", "clipPath", "mask", "pattern", "marker", "symbol"};
    SInherited here = from;
    const auto styleAttribute = element.attributes.find("style");
    const std::map<std::string, std::string> style = styleAttribute != element.attributes.end()
                                                         ? StyleProperties(styleAttribute->second)
                                                         : std::map<std::string, std::string>{};
    auto property = [&](const char* name) { return OwnProperty(element, style, name); };
    if (auto stroke = property("stroke")) {
        bool readable = true;
        here.stroke = Paint(*stroke, &readable);
        here.strokeUnreadable = !readable;
    }
    if (auto width = property("stroke-width")) {
        here.strokeWidth = *width;
    }
    if (auto opacity = property("stroke-opacity")) {
        here.strokeOpacity = Opacity(*opacity);
    }
    if (auto visibility = property("visibility")) {
        const std::string v = Lower(*visibility);
        here.invisible = v == "hidden" || v == "collapse";
    }
    if (auto display = property("display"); display && Lower(*display) == "none") {
        here.hidden = true;
    }
    if (auto opacity = property("opacity"); opacity && Opacity(*opacity) <= 0) {
        here.hidden = true;
    }
    here.underTransform |= element.attributes.count("transform") != 0 || style.count("transform") != 0;
    here.notDrawn |= kNotDrawn.count(element.name) != 0;
    return here;
}

// The element drawn as `here` says: its stroke, whether it is seen, and why
// the check cannot follow its stroke where it cannot.
void DrawWith(SDrawnElement& element, const SInherited& here)
{
    element.stroke = here.stroke;
    element.strokeWidth = here.strokeWidth;
    element.underTransform = here.underTransform;
    element.notDrawn = here.notDrawn;
    element.offset = here.offset;
    const double width = here.strokeWidth.empty() ? 1.0 : std::strtod(here.strokeWidth.c_str(), nullptr);
    element.hidden = here.hidden || here.invisible || here.strokeOpacity <= 0 || !(width > 0);
    if (here.strokeUnreadable && !here.stroke.empty()) {
        element.refused = "strokes with '" + here.stroke +
                          "', which the check cannot compare with a wire's colour: write it as #RRGGBB or rgb()";
    }
}

// The element a <use> draws, or null with `why` saying why the check does
// not follow it ("" for a <use> of nothing, which draws nothing).
xmlNode* UseTarget(const std::string& target, const SCollector& collector, std::string& why)
{
    if (target.empty()) {
        why = "";
        return nullptr;
    }
    if (target[0] != '#') {
        why = "uses " + target + ", outside the drawing: the check follows only the drawing's own elements";
        return nullptr;
    }
    const auto found = collector.byId.find(target.substr(1));
    if (found == collector.byId.end()) {
        why = "uses " + target + ", which the drawing does not have";
        return nullptr;
    }
    const std::string targetName = reinterpret_cast<const char*>(found->second->name);
    if (targetName == "symbol" || targetName == "svg") {
        why = "uses the <" + targetName + "> " + target +
              ", whose view box the check does not follow: use its elements or a group";
        return nullptr;
    }
    return found->second;
}

void CollectElement(xmlNode* child, const SInherited& from, SCollector& collector, bool instance);

// A <use> draws what it refers to, moved by its x and y, taking its stroke
// from the <use> (not from the original's groups).
void CollectUse(SDrawnElement element, SInherited here, SCollector& collector)
{
    const std::string& picture = collector.picture;
    const auto href = element.attributes.find("href"); // xlink:href too
    const std::string target = href == element.attributes.end() ? std::string() : Trimmed(href->second);
    std::string why;
    xmlNode* drawn = UseTarget(target, collector, why);
    if (!drawn) {
        element.refused = why;
        collector.drawing.elements.push_back(std::move(element));
        return;
    }
    if (!collector.following.insert(target).second) {
        throw ContentError(picture + ": the <use> of " + target + " draws itself");
    }
    if (collector.following.size() > kDeepestUse) {
        throw ContentError(picture + ": <use>s draw <use>s more than " + std::to_string(kDeepestUse) +
                           " deep: the check does not follow them so far");
    }
    const std::string where = picture + ": the <use> of " + target;
    here.offset.x += Coordinate(element, "x", where);
    here.offset.y += Coordinate(element, "y", where);
    collector.drawing.elements.push_back(std::move(element));
    CollectElement(drawn, here, collector, true);
    collector.following.erase(target);
}

void CollectElement(xmlNode* child, const SInherited& from, SCollector& collector, bool instance)
{
    CheckDrawingSize(collector);
    SDrawnElement element = ReadElement(child, instance);
    if (element.name == "style") {
        // Rules of a sheet could give any element the wires' stroke.
        throw ContentError(collector.picture + ": a circuit picture draws without a <style> sheet: give each wire "
                                               "its stroke on the element itself");
    }
    const SInherited here = InheritedBy(element, from);
    DrawWith(element, here);
    if (element.name == "use") {
        CollectUse(std::move(element), here, collector);
        return;
    }
    collector.drawing.elements.push_back(std::move(element));
    CollectChildren(child->children, here, collector);
}

void CollectChildren(xmlNode* first, const SInherited& from, SCollector& collector)
{
    for (xmlNode* child = first; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            CollectElement(child, from, collector, false);
        }
    }
}

void CollectIds(xmlNode* first, std::map<std::string, xmlNode*>& byId)
{
    for (xmlNode* node = first; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (xmlChar* id = xmlGetProp(node, reinterpret_cast<const xmlChar*>("id"))) {
            byId.emplace(reinterpret_cast<const char*>(id), node); // the first of an id, as a renderer takes it
            xmlFree(id);
        }
        CollectIds(node->children, byId);
    }
}

// The drawing's elements, read by the XML parser: no entity of the file is
// expanded and nothing is fetched from outside it.
SDrawing ReadDrawing(const std::vector<uint8_t>& svg, const std::string& picture)
{
    if (svg.size() > size_t(1) << 30) {
        throw ContentError(picture + ": the drawing is too large to read");
    }
    xmlResetLastError();
    std::unique_ptr<xmlDoc, SDocumentDeleter> document(
        xmlReadMemory(reinterpret_cast<const char*>(svg.data()), static_cast<int>(svg.size()), picture.c_str(), nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!document) {
        const xmlError* error = xmlGetLastError();
        std::string message = error && error->message ? Trimmed(error->message) : "unknown error";
        if (error) {
            message += " (line " + std::to_string(error->line) + ")";
        }
        throw ContentError(picture + ": the drawing is not well-formed XML: " + message);
    }
    if (document->intSubset && document->intSubset->entities) {
        // An entity could stand for a stroke or a path the check would then
        // have to expand; a drawing has no need of one.
        throw ContentError(picture + ": the drawing declares entities: write its attributes out");
    }
    xmlNode* root = xmlDocGetRootElement(document.get());
    if (!root || std::string(reinterpret_cast<const char*>(root->name)) != "svg") {
        throw ContentError(picture + ": the drawing is not an <svg> drawing");
    }
    SDrawing drawing;
    SCollector collector{picture, {}, {}, drawing};
    CollectIds(root, collector.byId);
    CollectElement(root, {}, collector, false);
    return drawing;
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
            bool readable = true;
            stroke.colour = Paint(stroke.colour, &readable);
            if (!readable || stroke.colour.empty() || stroke.colour[0] != '#') {
                throw ContentError(where + "the wire's colour must be #RRGGBB");
            }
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


// ---- the wires and the terminal marks ----

// The numbers of a points="x,y x,y ..." list, as points.
std::vector<SPoint> PointList(const std::string& text, const std::string& where)
{
    std::vector<double> numbers;
    const char* at = text.c_str();
    for (;;) {
        while (*at != 0 && (std::isspace(static_cast<unsigned char>(*at)) || *at == ',')) {
            ++at;
        }
        if (*at == 0) {
            break;
        }
        char* end = nullptr;
        const double value = std::strtod(at, &end);
        if (end == at || !std::isfinite(value)) {
            throw ContentError(where + ": the points list holds something other than numbers");
        }
        numbers.push_back(value);
        at = end;
    }
    if (numbers.size() % 2 != 0) {
        throw ContentError(where + ": the points list has an x without its y");
    }
    std::vector<SPoint> points;
    for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
        points.push_back({numbers[i], numbers[i + 1]});
    }
    return points;
}

double Coordinate(const SDrawnElement& element, const char* name, const std::string& where)
{
    const auto found = element.attributes.find(name);
    if (found == element.attributes.end()) {
        return 0; // as SVG reads a missing one
    }
    const std::string text = Trimmed(found->second);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value)) {
        throw ContentError(where + ": " + name + "=\"" + found->second + "\" is not a number of the picture's units");
    }
    return value;
}

SWire ShapeOf(const SDrawnElement& element, const std::string& where);

// The wire an element draws, in the picture's coordinates: where its
// <use>s put it.
SWire WireOf(const SDrawnElement& element, const std::string& where)
{
    SWire wire = ShapeOf(element, where);
    auto move = [&](SPoint& p) {
        p.x += element.offset.x;
        p.y += element.offset.y;
    };
    for (SSegment& segment : wire.segments) {
        move(segment.a);
        move(segment.b);
    }
    for (SPoint& end : wire.ends) {
        move(end);
    }
    return wire;
}

// The wire an element draws, in its own coordinates.
SWire ShapeOf(const SDrawnElement& element, const std::string& where)
{
    if (element.name == "path") {
        const auto d = element.attributes.find("d");
        if (d == element.attributes.end()) {
            throw ContentError(where + " has no path data");
        }
        return CPathReader(d->second, where).Read();
    }
    SWire wire;
    if (element.name == "line") {
        const SPoint a{Coordinate(element, "x1", where), Coordinate(element, "y1", where)};
        const SPoint b{Coordinate(element, "x2", where), Coordinate(element, "y2", where)};
        wire.segments.push_back({a, b, false});
        wire.ends = {a, b};
        return wire;
    }
    // A polyline, or a polygon: the same run closed.
    const auto points = element.attributes.find("points");
    const std::vector<SPoint> corners =
        PointList(points == element.attributes.end() ? std::string() : points->second, where);
    for (size_t i = 1; i < corners.size(); ++i) {
        wire.segments.push_back({corners[i - 1], corners[i], false});
    }
    if (corners.size() >= 2) {
        if (element.name == "polygon") {
            wire.segments.push_back({corners.back(), corners.front(), false});
        } else {
            wire.ends = {corners.front(), corners.back()};
        }
    }
    return wire;
}

// Every drawn element with one of the netlist's wire strokes, as wires.
std::vector<SWire> FindWires(const SDrawing& drawing, const std::vector<SWireStroke>& strokes, const std::string& picture)
{
    static const std::set<std::string> kWireShapes = {"path", "line", "polyline", "polygon"};
    static const std::set<std::string> kOtherShapes = {"rect", "circle", "ellipse", "text", "image"};
    std::vector<SWire> wires;
    for (const SDrawnElement& element : drawing.elements) {
        if (element.notDrawn || element.hidden) {
            continue; // nothing of it is seen, so it joins nothing
        }
        if (!element.refused.empty()) {
            throw ContentError(picture + ": the <" + element.name + "> " + element.refused);
        }
        if (element.stroke.empty() || (!kWireShapes.count(element.name) && !kOtherShapes.count(element.name))) {
            continue;
        }
        const double drawnWidth = element.strokeWidth.empty() ? 1.0 : std::strtod(element.strokeWidth.c_str(), nullptr);
        const auto stroke = std::find_if(strokes.begin(), strokes.end(), [&](const SWireStroke& w) {
            return element.stroke == w.colour && drawnWidth == w.width;
        });
        if (stroke == strokes.end()) {
            continue;
        }
        const std::string where = picture + ": the wire " + std::to_string(wires.size() + 1) + " (<" + element.name + ">)";
        if (!kWireShapes.count(element.name)) {
            throw ContentError(where + " is drawn in a wire's stroke but is no path, line, polyline or polygon: the "
                                       "check cannot follow it");
        }
        if (element.underTransform) {
            throw ContentError(where + " is drawn under a transform: draw wires in the picture's own coordinates");
        }
        SWire wire = WireOf(element, where);
        wire.width = stroke->width;
        if (wire.segments.empty()) {
            throw ContentError(where + " draws nothing");
        }
        wires.push_back(std::move(wire));
    }
    if (wires.empty()) {
        throw ContentError(picture + ": no wire is drawn with the netlist's strokes");
    }
    return wires;
}

struct SHandleDeleter {
    void operator()(RsvgHandle* h) const { g_object_unref(h); }
};

// The terminal marks (ids "t.NAME") and their boxes, as the renderer lays
// them out.
std::vector<STerminal> FindTerminals(const SDrawing& drawing, const std::vector<uint8_t>& svg, const std::string& picture)
{
    std::vector<std::string> markIds;
    for (const SDrawnElement& element : drawing.elements) {
        const auto id = element.attributes.find("id");
        if (id == element.attributes.end() || id->second.rfind("t.", 0) != 0) {
            continue;
        }
        if (element.notDrawn) {
            throw ContentError(picture + ": the terminal mark " + id->second + " is not drawn (it is in <defs>)");
        }
        markIds.push_back(id->second);
    }
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, SHandleDeleter> handle(rsvg_handle_new_from_data(svg.data(), svg.size(), &error));
    if (!handle) {
        const std::string message = error && error->message ? error->message : "unknown error";
        g_clear_error(&error);
        throw ContentError(picture + ": not a usable SVG drawing: " + message);
    }
    rsvg_handle_set_dpi(handle.get(), 96.0);
    double pictureWidth = 0;
    double pictureHeight = 0;
    rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &pictureWidth, &pictureHeight);
    const RsvgRectangle viewport{0, 0, pictureWidth, pictureHeight};
    std::vector<STerminal> terminals;
    std::set<std::string> seen;
    for (const std::string& id : markIds) {
        const std::string terminalName = id.substr(2);
        if (!seen.insert(terminalName).second) {
            throw ContentError(picture + ": the terminal " + terminalName + " is marked twice");
        }
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        if (!rsvg_handle_get_geometry_for_layer(handle.get(), ("#" + id).c_str(), &viewport, &ink, &logical,
                                                &error)) {
            const std::string message = error && error->message ? error->message : "unknown error";
            g_clear_error(&error);
            throw ContentError(picture + ": the terminal mark " + id + " cannot be placed: " + message);
        }
        terminals.push_back({terminalName,
                             {logical.x, logical.y, logical.x + logical.width, logical.y + logical.height}});
    }
    return terminals;
}

// ---- joining them into nets ----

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

// What the wires make of the terminals: which terminals one net holds, and
// the faults of the drawing itself (a wire hanging in the air, wires
// crossing flat).
struct SDrawnNets {
    std::map<std::string, size_t> netOfTerminal; // any number naming one net
    std::vector<std::string> faults;
};

// How near a wire's centre line another thing counts as touching it.
double ReachOf(const SWire& wire) { return wire.width / 2 + 0.5; }

// Wires 0..w-1, then the terminals. Parts whose terminals touch (a probe's
// tip on a cell's end, cells in a row) are joined by touching.
void JoinTouchingTerminals(const std::vector<STerminal>& terminals, size_t wireCount, CJoins& joins)
{
    for (size_t t = 0; t < terminals.size(); ++t) {
        for (size_t u = t + 1; u < terminals.size(); ++u) {
            const SBox& a = terminals[t].box;
            const SBox& b = terminals[u].box;
            if (a.left <= b.right + 0.5 && b.left <= a.right + 0.5 && a.top <= b.bottom + 0.5 && b.top <= a.bottom + 0.5) {
                joins.Join(wireCount + t, wireCount + u);
            }
        }
    }
}

// Each wire to the terminals one of its segments (not a hop) touches.
void JoinWiresToTerminals(const std::vector<SWire>& wires, const std::vector<STerminal>& terminals, CJoins& joins)
{
    for (size_t w = 0; w < wires.size(); ++w) {
        const double reach = ReachOf(wires[w]);
        for (size_t t = 0; t < terminals.size(); ++t) {
            for (const SSegment& s : wires[w].segments) {
                if (!s.hop && Distance(s, terminals[t].box) <= reach) {
                    joins.Join(w, wires.size() + t);
                    break;
                }
            }
        }
    }
}

// Each wire to the wires its loose ends lie on; an end that touches no
// terminal and no wire is a fault.
void JoinWireEnds(const std::vector<SWire>& wires, const std::vector<STerminal>& terminals, CJoins& joins,
                  std::vector<std::string>& faults)
{
    for (size_t w = 0; w < wires.size(); ++w) {
        const double reach = ReachOf(wires[w]);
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
                    if (!s.hop && Distance(end, s) <= std::max(reach, ReachOf(wires[o]))) {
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
}

bool NearAnEnd(SPoint p, const SWire& wire)
{
    for (const SPoint& end : wire.ends) {
        if (std::hypot(p.x - end.x, p.y - end.y) <= wire.width) {
            return true;
        }
    }
    return false;
}

// A flat crossing looks like a joint: a fault unless one of the two hops
// there, or the crossing is where one wire ends on the other.
void FindFlatCrossings(const std::vector<SWire>& wires, std::vector<std::string>& faults)
{
    std::set<std::string> crossings;
    for (size_t w = 0; w < wires.size(); ++w) {
        for (size_t o = w + 1; o < wires.size(); ++o) {
            for (const SSegment& s : wires[w].segments) {
                for (const SSegment& t : wires[o].segments) {
                    SPoint at;
                    if (s.hop || t.hop || !Intersect(s, t, at) || NearAnEnd(at, wires[w]) || NearAnEnd(at, wires[o])) {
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
}

SDrawnNets JoinIntoNets(const std::vector<SWire>& wires, const std::vector<STerminal>& terminals)
{
    SDrawnNets nets;
    CJoins joins(wires.size() + terminals.size());
    JoinTouchingTerminals(terminals, wires.size(), joins);
    JoinWiresToTerminals(wires, terminals, joins);
    JoinWireEnds(wires, terminals, joins, nets.faults);
    FindFlatCrossings(wires, nets.faults);
    for (size_t t = 0; t < terminals.size(); ++t) {
        nets.netOfTerminal[terminals[t].name] = joins.Find(wires.size() + t);
    }
    return nets;
}

// ---- comparing them with the netlist ----

std::vector<std::string> CompareWithNetlist(const SDrawnNets& drawn, const SNetlist& netlist)
{
    std::vector<std::string> faults;
    std::set<std::string> listed;
    for (const auto& net : netlist.nets) {
        for (const std::string& terminal : net) {
            listed.insert(terminal);
            if (drawn.netOfTerminal.count(terminal) == 0) {
                faults.push_back("the terminal " + terminal + " has no mark (id=\"t." + terminal + "\")");
            }
        }
    }
    for (const auto& [terminal, net] : drawn.netOfTerminal) {
        if (listed.count(terminal) == 0) {
            faults.push_back("the terminal " + terminal + " is in no net of the netlist");
        }
    }
    std::map<size_t, size_t> listedNetOfDrawnNet;
    for (size_t n = 0; n < netlist.nets.size(); ++n) {
        std::string first;
        for (const std::string& terminal : netlist.nets[n]) {
            const auto drawnNet = drawn.netOfTerminal.find(terminal);
            if (drawnNet == drawn.netOfTerminal.end()) {
                continue;
            }
            if (first.empty()) {
                first = terminal;
            } else if (drawnNet->second != drawn.netOfTerminal.at(first)) {
                faults.push_back(first + " and " + terminal + " must be joined, but no wire joins them");
            }
        }
        if (first.empty()) {
            continue;
        }
        const auto [place, added] = listedNetOfDrawnNet.emplace(drawn.netOfTerminal.at(first), n);
        if (!added) {
            faults.push_back(netlist.nets[place->second].front() + " and " + first +
                             " must be apart, but the wires join them");
        }
    }
    return faults;
}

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
    try {
        for (const SDrawnElement& element : ReadDrawing(svg, "").elements) {
            const auto id = element.attributes.find("id");
            if (id != element.attributes.end() && id->second.rfind("t.", 0) == 0) {
                return true;
            }
        }
    } catch (const ContentError&) {
        // Not a drawing the check could read; the renderer says what is wrong with it.
    }
    return false;
}

bool DrawsStroke(const std::vector<uint8_t>& svg, const std::string& colour, double width)
{
    try {
        for (const SDrawnElement& element : ReadDrawing(svg, "").elements) {
            const double drawnWidth = element.strokeWidth.empty() ? 1.0 : std::strtod(element.strokeWidth.c_str(), nullptr);
            bool readable = true;
            if (!element.notDrawn && !element.hidden && element.stroke == Paint(colour, &readable) &&
                drawnWidth == width) {
                return true;
            }
        }
    } catch (const ContentError&) {
        // As above: the renderer reports a drawing that is not XML.
    }
    return false;
}

void CheckCircuitPicture(const std::vector<uint8_t>& svg, const std::vector<uint8_t>& netlistBytes,
                         const std::string& name)
{
    const SNetlist netlist = ReadNetlist(netlistBytes, NetlistNameFor(name));
    const SDrawing drawing = ReadDrawing(svg, name);
    const std::vector<SWire> wires = FindWires(drawing, netlist.strokes, name);
    const std::vector<STerminal> terminals = FindTerminals(drawing, svg, name);
    const SDrawnNets drawn = JoinIntoNets(wires, terminals);
    std::vector<std::string> faults = CompareWithNetlist(drawn, netlist);
    // The drawing's own faults after the netlist's, as a reader fixes them.
    faults.insert(faults.end(), drawn.faults.begin(), drawn.faults.end());
    if (!faults.empty()) {
        std::string message = name + ": the picture is not wired as its netlist says:";
        for (const std::string& fault : faults) {
            message += "\n  " + fault;
        }
        throw ContentError(message);
    }
}

} // namespace content
