// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/PartKinds.h"

#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/Parts/Records/MeterRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Tools/PictureKind.h"

#include <librsvg/rsvg.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace content {

namespace {

using partrec::PutInt16;

// A signed number of the line, in range.
int Number(const SKindInput& in, const std::string& word, int lowest, int highest, const std::string& what)
{
    // Callers cast the result to int16_t, so the range they pass must lie within 16 bits for the
    // cast to keep the value.
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // The whole word must be used up, so "12x" fails here. A number too large for an int also ends
    // here, as "not a number", and not at the range test.
    if (word.empty() || ec != std::errc() || ptr != end)
        in.Fail(what + " '" + word + "' is not a number");
    if (value < lowest || value > highest)
        in.Fail(what + " " + word + " is out of range " + std::to_string(lowest) + " to " + std::to_string(highest));
    return value;
}

// Compares with 'A' and 'Z' directly, so the answer does not depend on the locale.
bool IsPartCodeText(const std::string& text)
{
    if (text.size() != 3)
        return false;
    for (const char c : text)
        if (c < 'A' || c > 'Z')
            return false;
    return true;
}

// For codes read out of a source or an argument list: the error names the place passed in, which
// can be a single row of a file.
int32_t PartCode(const SKindInput& in, const std::string& text, const std::string& where)
{
    if (!IsPartCodeText(text))
        throw ContentError(where + ": '" + text + "' is not a part code of three capital letters");
    (void)in;
    return MakePartCode(text[0], text[1], text[2]);
}

// Works because a part code and a resource tag are the same number; CheckPartResources uses this
// in the other direction too.
std::string CodeText(int32_t code) { return ResTagText(static_cast<ResTag>(code)); }

// The words of the source's lines, blank lines and '#' comments left out.
std::vector<std::pair<std::string, std::vector<std::string>>> SourceRows(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("expected one SOURCE file");
    const std::vector<uint8_t> bytes = in.ReadSource(in.args[0]);
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
    std::string line;
    int number = 0;
    // Runs once for each line of the file and counts blank and comment lines as well, so the place
    // kept with a row is its true line number.
    auto flush = [&]() {
        ++number;
        const std::string where = in.args[0] + ":" + std::to_string(number);
        std::vector<std::string> words = SplitManifestLine(line, where);
        // A line without words leaves no row, so callers can test the word count of a row without
        // allowing for 0.
        if (!words.empty())
            rows.emplace_back(where, std::move(words));
        line.clear();
    };
    for (const uint8_t b : bytes) {
        if (b == '\n')
            flush();
        else
            line.push_back(static_cast<char>(b));
    }
    // Catches a last line without a newline. After a final newline the line is empty and nothing
    // is added.
    if (!line.empty())
        flush();
    return rows;
}

// NAME VALUE pairs of a line; every name once.
std::map<std::string, std::string> NamedFields(const SKindInput& in, const std::vector<std::string>& words)
{
    // An even count is what makes words[i + 1] below valid.
    if (words.size() % 2 != 0)
        in.Fail("expected NAME VALUE pairs");
    std::map<std::string, std::string> fields;
    // emplace refuses a name that is already there, which is how a repeated field shows.
    for (size_t i = 0; i < words.size(); i += 2)
        if (!fields.emplace(words[i], words[i + 1]).second)
            in.Fail("'" + words[i] + "' is given twice");
    return fields;
}

// Takes a field out of the set; a missing one fails.
std::string Take(const SKindInput& in, std::map<std::string, std::string>& fields, const std::string& name)
{
    const auto found = fields.find(name);
    if (found == fields.end())
        in.Fail("'" + name + "' is missing");
    // Copied out before the erase, which ends the life of the entry. Taking the field away is what
    // lets NoneLeft find leftovers.
    std::string value = found->second;
    fields.erase(found);
    return value;
}

// Must be called after the last Take, when a name still in the map is one that no code asked for.
// The message names the first in alphabetical order.
void NoneLeft(const SKindInput& in, const std::map<std::string, std::string>& fields)
{
    if (!fields.empty())
        in.Fail("unknown field '" + fields.begin()->first + "'");
}

// Writes a value as two numbers, mantissa then exponent: "4.7k" becomes 47 and 2. With positive
// set, zero is refused as well as values below it.
void PutValue(const SKindInput& in, std::vector<uint8_t>& out, const std::string& name, const std::string& text,
              bool positive)
{
    int16_t mantissa = 0;
    int16_t exponent = 0;
    if (!ParsePartValue(text, mantissa, exponent))
        in.Fail(name + " '" + text + "' is not a finite value exact as a 16-bit mantissa and a power of ten");
    // The sign of the value is that of the mantissa, so the exponent need not be looked at.
    if (positive && mantissa <= 0)
        in.Fail(name + " " + text + " must be above 0");
    PutInt16(out, mantissa);
    PutInt16(out, exponent);
}

// The three fields every definition starts with: its order in the bin,
// its group and its appearance.
void PutDefinitionHead(const SKindInput& in, std::map<std::string, std::string>& fields, std::vector<uint8_t>& out)
{
    // The order of these three calls is the layout of the record; the order of the fields in the
    // manifest line does not matter.
    PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, "order"), -32768, 32767, "order")));
    // Groups count from 0, so the highest one allowed is one below their number.
    PutInt16(out, static_cast<int16_t>(
                      Number(in, Take(in, fields, "group"), 0, partrec::kInventoryGroupCount - 1, "group")));
    PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, "appearance"), 0, 32767, "appearance")));
}

// A handle is a reference-counted GObject, so it has to be given back with g_object_unref and not
// with delete.
struct HandleDeleter {
    void operator()(RsvgHandle* handle) const { g_object_unref(handle); }
};

// Takes over the error and frees it, so the caller must not use it afterwards. The text is copied
// before that, and a null error gives a stock message.
std::string TakeMessage(GError* error)
{
    std::string text = error && error->message ? error->message : "unknown error";
    if (error)
        g_error_free(error);
    return text;
}

// The pixel under the centre of each mark "leg-1", "leg-2"... of a drawing,
// until the first number that has none.
std::vector<CPoint16> LegMarks(const SKindInput& in, const std::vector<uint8_t>& svg, const std::string& name,
                               int width, int height)
{
    // GLib wants the error pointer to be null before a call that may set it; a failure leaves
    // through in.Fail, so it is still null for the next call.
    GError* error = nullptr;
    std::unique_ptr<RsvgHandle, HandleDeleter> handle(rsvg_handle_new_from_data(svg.data(), svg.size(), &error));
    if (!handle)
        in.Fail(name + ": not a usable SVG drawing: " + TakeMessage(error));
    rsvg_handle_set_dpi(handle.get(), 96.0);
    // The same size as the rendered picture, so the marks come back in the pixels of that picture.
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    std::vector<CPoint16> legs;
    for (int n = 1; n <= partrec::kMaxConnectors; ++n) {
        const std::string id = "#leg-" + std::to_string(n);
        // Numbering must have no gap: a drawing with leg-1, leg-2 and leg-4 gives two legs.
        if (!rsvg_handle_has_sub(handle.get(), id.c_str()))
            break;
        RsvgRectangle ink{};
        RsvgRectangle logical{};
        if (!rsvg_handle_get_geometry_for_layer(handle.get(), id.c_str(), &viewport, &ink, &logical, &error))
            in.Fail(name + ": the mark leg-" + std::to_string(n) + " cannot be placed: " + TakeMessage(error));
        // Rounded down and not towards zero: a centre at -0.5 becomes -1, which BuildAppearance
        // then refuses as outside the cell, where a plain cast would move it to 0.
        legs.emplace_back(static_cast<int>(std::floor(logical.x + logical.width / 2)),
                          static_cast<int>(std::floor(logical.y + logical.height / 2)));
    }
    return legs;
}

// Turns the renderer's exception into a failure of this input, the form the kind's other errors
// take. There is no return after the catch because in.Fail does not come back.
SRgbaPicture Render(const SKindInput& in, const std::string& source)
{
    const std::vector<uint8_t> drawing = in.ReadSource(source);
    try {
        return RenderSvg(drawing, source);
    } catch (const ContentError& error) {
        in.Fail(error.what());
    }
}

// A part's drawing turned half round for the board would show its
// lettering upside down. Lettering is marked data-label="cx cy" (its centre)
// or data-label="cx cy turn" (lettering already drawn turned by 90, 180 or
// 270 degrees); for a board angle at which a label would read upside down
// the drawing is rendered with that label turned half round about its
// centre, so it reads upright there.
std::vector<uint8_t> LabelsUprightAt(const SKindInput& in, const std::string& source, std::vector<uint8_t> drawing,
                                     int16_t angle, bool* changed)
{
    *changed = false;
    // The drawing is edited as plain text and not parsed, so the checks below insist on a simple
    // form of the label.
    std::string text(drawing.begin(), drawing.end());
    const std::string mark = "data-label=";
    // The search goes on from just after this mark. The text inserted below holds no mark itself,
    // so it cannot make the loop find more.
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        const size_t open = at + mark.size();
        const char quote = open < text.size() ? text[open] : '\0';
        // Either kind of quote will do, but the closing one must match the opening one.
        const size_t close = (quote == '"' || quote == '\'') ? text.find(quote, open + 1) : std::string::npos;
        if (close == std::string::npos)
            in.Fail(source + ": a data-label is not a quoted \"cx cy\" or \"cx cy turn\"");
        double cx = 0, cy = 0;
        int turn = 0;
        const std::string value = text.substr(open + 1, close - open - 1);
        // With two numbers the turn keeps its 0, meaning lettering that is drawn upright.
        const int count = std::sscanf(value.c_str(), "%lf %lf %d", &cx, &cy, &turn);
        if (count < 2 || !partrec::IsQuarterTurn(static_cast<int16_t>(turn)))
            in.Fail(source + ": data-label \"" + value + "\" is not \"cx cy\" or \"cx cy turn\" with a quarter turn");
        // The bounds of the element holding the label: the nearest '<' before the mark and the
        // nearest '>' after it.
        const size_t tagStart = text.rfind('<', at);
        const size_t tagEnd = text.find('>', at);
        if (tagStart == std::string::npos || tagEnd == std::string::npos ||
            text.substr(tagStart, tagEnd - tagStart).find("transform=") != std::string::npos)
            in.Fail(source + ": a data-label element must not carry a transform of its own (wrap it in a group)");
        // The label's own turn and the board's add up. Upright lettering is upside down at 180
        // only; lettering drawn at 90 is so at board angle 90 (90 + 90 = 180) but not at 270 (360
        // leaves 0).
        if ((turn + angle) % 360 != 180)
            continue;
        char attribute[96];
        // A label centred at "12 8" gets rotate(180 12 8), which turns it on the spot without
        // moving it.
        std::snprintf(attribute, sizeof attribute, " transform=\"rotate(180 %g %g)\"", cx, cy);
        // Goes in straight after the closing quote, so it becomes an attribute of the same
        // element. This is why an element with a transform of its own was refused above: XML does
        // not allow the attribute twice.
        text.insert(close + 1, attribute);
        *changed = true;
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The picture turned by a quarter-turn angle, each pixel where TurnPoint
// puts it.
SRgbaPicture Turned(const SRgbaPicture& picture, int16_t angle)
{
    SRgbaPicture turned;
    // At 90 and 270 degrees width and height change places; the number of pixels stays the same,
    // so the buffer can have the size of the old one.
    const bool sideways = angle == 90 || angle == 270;
    turned.width = sideways ? picture.height : picture.width;
    turned.height = sideways ? picture.width : picture.height;
    turned.rgba.assign(picture.rgba.size(), 0);
    const auto w = static_cast<int16_t>(picture.width);
    const auto h = static_cast<int16_t>(picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const CPoint16 to = partrec::TurnPoint(CPoint16(x, y), 0, angle, w, h);
            const size_t from = (size_t(y) * picture.width + x) * 4;
            // The row length here is that of the turned picture, while the source offset above
            // uses the old one. Mixing them up would shear pictures that are not square.
            const size_t at = (size_t(to.y) * turned.width + to.x) * 4;
            for (int k = 0; k < 4; ++k)
                turned.rgba[at + k] = picture.rgba[from + k];
        }
    return turned;
}

// Copies the four channels as they are, with no blending. Nothing is clipped, so the cell must lie
// wholly within the sheet; BuildPartStrip sees to that by letting through drawings of one size
// only.
void Paste(SRgbaPicture& sheet, const SRgbaPicture& cell, int left, int top)
{
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            for (int k = 0; k < 4; ++k)
                sheet.rgba[((size_t(top + y) * sheet.width) + left + x) * 4 + k] =
                    cell.rgba[(size_t(y) * cell.width + x) * 4 + k];
}

// Names a resource in messages the way the manifest does, by tag and number.
std::string Named(ResTag tag, int32_t id) { return ResTagText(tag) + " " + std::to_string(id); }

// The value of a part value pair, for comparing thresholds.
double PairValue(int16_t mantissa, int16_t exponent) { return mantissa * std::pow(10.0, exponent); }

// A definition's table from its one word: "none", or entries separated by
// commas, each a threshold in watts (bulbs and heaters: "100m,500m,1") or a
// frame interval in ticks and its threshold (spinners: "12:50m,6:300m").
// Thresholds rise and lie above 0; intervals are at least a tick.
int16_t BuildTable(const SKindInput& in, const partrec::SDefinitionField& field, const std::string& text,
                   std::vector<uint8_t>& out)
{
    // The entry size of the field tells the two forms apart: rows with an interval in front, or
    // bare thresholds.
    const bool withIntervals = field.tableEntrySize == partrec::kSpinnerRowEntrySize;
    // The count 0 is returned and no bytes are added. "none" must be the whole word, not one entry
    // among others.
    if (text == "none")
        return 0;
    std::vector<std::string> entries;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // Empty pieces are kept, so "1,,2" or a comma at the end fails further down, where an
        // empty threshold cannot be parsed.
        entries.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // The count has to fit the signed 16-bit field the caller writes it to.
    if (entries.size() > 0x7FFF)
        in.Fail(std::string("too many ") + field.name);
    // Starting from 0 with a strict comparison covers both rules at once: the first threshold must
    // be above 0 and the later ones must rise. "100m,500m,1" is compared as 0.1, 0.5 and 1.
    double last = 0.0;
    for (const std::string& entry : entries) {
        std::string threshold = entry;
        const std::string what = std::string(field.name) + " '" + entry + "'";
        if (withIntervals) {
            const size_t colon = entry.find(':');
            if (colon == std::string::npos)
                in.Fail(what + " is not INTERVAL:THRESHOLD");
            // The interval is the first number of a row, before the two of the threshold: "12:50m"
            // is stored as 12, 5, -2. CheckKindRules reads it back from that place.
            PutInt16(out, static_cast<int16_t>(Number(in, entry.substr(0, colon), 1, 32767, "frame interval")));
            threshold = entry.substr(colon + 1);
        }
        int16_t mantissa = 0;
        int16_t exponent = 0;
        if (!ParsePartValue(threshold, mantissa, exponent))
            in.Fail(what + ": the threshold is not a finite value exact as a 16-bit mantissa and a power of ten");
        const double value = PairValue(mantissa, exponent);
        if (value <= last)
            in.Fail(what + ": thresholds must lie above 0 and rise");
        last = value;
        PutInt16(out, mantissa);
        PutInt16(out, exponent);
    }
    // The caller puts this count into the fixed fields, while the entries themselves wait in out
    // until those are complete.
    return static_cast<int16_t>(entries.size());
}

} // namespace

// The switches a child works.
namespace {

// A list word "a,b,c" of numbers in range.
std::vector<int> NumberList(const SKindInput& in, const std::string& text, int lowest, int highest,
                            const std::string& what)
{
    std::vector<int> numbers;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // An empty piece, as in "8,,2", is refused by Number, so each comma needs a number on both
        // sides.
        numbers.push_back(Number(in, text.substr(from, comma == std::string::npos ? std::string::npos : comma - from),
                                 lowest, highest, what));
        // The last piece is the one without a comma after it. It has been added by now, so a
        // returned list holds at least one number.
        if (comma == std::string::npos)
            return numbers;
        from = comma + 1;
    }
}

// The definition of an operated switch: its int16 fields, a breaker's
// rating as one part value and a distributor's periods as a list
// ("8,4,2") after their count.
std::vector<uint8_t> BuildOperatedSwitchDefinition(const SKindInput& in, int32_t code)
{
    // Fields are taken in the order of the layout table, which is the order they are stored in;
    // NamedFields has already settled duplicates.
    std::map<std::string, std::string> fields = NamedFields(in, in.args);
    std::vector<uint8_t> out;
    PutDefinitionHead(in, fields, out);
    // Kept back until the end: the count belongs among the fixed fields, the periods themselves
    // behind them.
    std::vector<int> periods;
    for (const partrec::SDefinitionField& field : partrec::DefinitionFields(code)) {
        const std::string name = field.name;
        // PutValue writes mantissa and exponent together, so writing this field by itself would
        // put every later one two bytes off. In a manifest line the name ends up as an unknown
        // field.
        if (name == "rating-exponent")
            continue; // written with the rating
        if (name == "rating") {
            // The rating must be above 0; the true at the end asks for that.
            PutValue(in, out, name, Take(in, fields, name), true);
        } else if (name == "periods") {
            periods = NumberList(in, Take(in, fields, name), 1, 32767, "period");
            if (periods.size() > 0x7FFF)
                in.Fail("too many periods");
            PutInt16(out, static_cast<int16_t>(periods.size()));
        } else {
            PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, name), -32768, 32767, name)));
        }
    }
    // Placed after the loop, since the fields in the map are taken out there one by one.
    NoneLeft(in, fields);
    for (const int period : periods)
        PutInt16(out, static_cast<int16_t>(period));
    return out;
}

// An appearance's terminal indexes in the order of its legs ("-1,0,1,2"):
// a rotary switch's common is -1 and its positions count from 0.
void RenumberTerminals(const SKindInput& in, const std::string& text, partrec::SPartAppearance& appearance)
{
    const std::vector<int> terminals = NumberList(in, text, -32768, 32767, "terminal");
    // Without equal lengths the loop below would run past the connectors or leave some with their
    // old terminal.
    if (terminals.size() != appearance.connectors.size())
        in.Fail("terminals lists " + std::to_string(terminals.size()) + " terminals for " +
                std::to_string(appearance.connectors.size()) + " legs");
    // Changes the terminal alone; the connector's number and place stay. With "-1,0,1,2", leg-1
    // becomes the common and leg-2 position 0.
    for (size_t i = 0; i < terminals.size(); ++i)
        appearance.connectors[i].terminal = static_cast<int16_t>(terminals[i]);
}

// Blames the resource passed in, which need not be the one being checked: a damaged appearance or
// contact record is reported at its own place in the manifest.
[[noreturn]] void FailSwitch(const SBuiltResource& at, const std::string& message)
{
    throw ContentError(at.where + ": " + message);
}

// An operated switch's definition: the supplies' own refusals, its
// records and sounds present, and the rows its states show.
void CheckOperatedSwitch(const SModuleContent& content, const SBuiltResource& resource, int32_t code)
{
    using namespace partrec;
    const uint8_t* data = resource.data.data();
    const size_t size = resource.data.size();
    SDescriptionHead head;
    // The size is tested before the parse, so a definition cut short ends here and the fields of
    // the head are not used.
    if (size < kDescriptionHeadSize || ParseDescriptionHead(data, size, head) != RecordError::None)
        FailSwitch(resource, "the definition's head is damaged");
    const SBuiltResource* appearanceResource = content.Find(kAppearanceTag, head.appearanceId);
    if (!appearanceResource)
        FailSwitch(resource, "the appearance CGO " + std::to_string(head.appearanceId) + " is missing");
    SPartAppearance appearance;
    if (ParseAppearance(appearanceResource->data.data(), appearanceResource->data.size(), appearance) !=
        RecordError::None)
        FailSwitch(*appearanceResource, "the appearance is damaged");
    // A null pointer means no fault; otherwise the text it returns becomes the message. The
    // appearance is handed over too, so it has to be parsed before this.
    if (const char* fault = OperatedSwitchFault(code, data, size, appearance))
        FailSwitch(resource, fault);
    const int16_t contactId = RecordField(data, switchdef::kContact);
    const SBuiltResource* contact = content.Find(kResistorTag, contactId);
    if (!contact)
        FailSwitch(resource, "its contact record " + Named(kResistorTag, contactId) + " is missing");
    // A record of another size could not be a resistor record of the known layout, so it is
    // refused at its own place.
    if (contact->data.size() != ModelRecordSize(kResistorTag))
        FailSwitch(*contact, Named(kResistorTag, contactId) + " has the wrong size");
    // Holds the offsets of the sound fields, not sound ids; the ids are read from the definition
    // in the loop at the end.
    std::vector<size_t> sounds;
    int16_t rows = 1;
    // Chooses, by kind, which fields are sounds and how many picture rows the states need. A kind
    // that reaches the last branch keeps the 1 row set above.
    if (code == code::kSWT || code == code::kBRK) {
        sounds = {switchdef::kClosingSound, switchdef::kOpeningSound};
        rows = 2; // normal and operated
    } else if (code == code::kTWO) {
        sounds = {switchdef::kSideSound, switchdef::kMiddleSound};
        rows = 3; // middle and the two sides
    } else {
        sounds = {switchdef::kStepSound};
        if (code == code::kDST)
            sounds.push_back(switchdef::kSpeedSound);
    }
    // A lower limit and not an exact count, so a picture may have more rows than the states need.
    if (appearance.rows < rows)
        FailSwitch(resource, "its picture has " + std::to_string(appearance.rows) + " rows, and its states need " +
                                 std::to_string(rows));
    for (const size_t at : sounds) {
        const int16_t sound = RecordField(data, at);
        if (!content.Find(restag::kSND, sound))
            FailSwitch(resource, "its sound " + Named(restag::kSND, sound) + " is missing");
    }
}

} // namespace

// Parts that act by themselves.
namespace {

// A thermal switch's warm-up rows "RATE:CURRENT,..." (heat per second from
// a current in amperes), the currents rising from 0 up.
int16_t BuildWarmUpRows(const SKindInput& in, const std::string& text, std::vector<uint8_t>& out)
{
    // As in BuildTable, no rows give the count 0 and add nothing to the list.
    if (text == "none")
        return 0;
    int16_t count = 0;
    // Below 0, so that a first row at a current of exactly 0 passes the comparison; BuildTable
    // starts from 0 because its thresholds must lie above it.
    double last = -1.0;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        const std::string entry = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        const size_t colon = entry.find(':');
        if (colon == std::string::npos)
            in.Fail("warm-up row '" + entry + "' is not RATE:CURRENT");
        // A row is stored as four numbers, the rate's mantissa and exponent and then the
        // current's, in the order it is written. The rate is not held to be positive.
        PutValue(in, out, "heating rate", entry.substr(0, colon), false);
        int16_t mantissa = 0;
        int16_t exponent = 0;
        if (!ParsePartValue(entry.substr(colon + 1), mantissa, exponent))
            in.Fail("warm-up row '" + entry +
                    "': the current is not a finite value exact as a 16-bit mantissa and a power of ten");
        const double current = PairValue(mantissa, exponent);
        // Equal currents are refused too, so two rows cannot start at the same one.
        if (current <= last)
            in.Fail("warm-up row '" + entry + "': currents must rise from 0 up");
        last = current;
        PutInt16(out, mantissa);
        PutInt16(out, exponent);
        // Stops as the count reaches 32767, so the 16-bit counter cannot go past its largest
        // value; at most 32766 rows get through.
        if (++count == 0x7FFF)
            in.Fail("too many warm-up rows");
        if (comma == std::string::npos)
            return count;
        from = comma + 1;
    }
}

// The definition of a part that acts by itself: int16 fields, part values
// as one word each ("threshold 10m"), and its list after its count.
std::vector<uint8_t> BuildSelfActingDefinition(const SKindInput& in, int32_t code)
{
    std::map<std::string, std::string> fields = NamedFields(in, in.args);
    std::vector<uint8_t> out;
    PutDefinitionHead(in, fields, out);
    const std::vector<partrec::SDefinitionField>& layout = partrec::DefinitionFields(code);
    // Collects the entries of a list while the fixed fields go to out; it is appended behind them
    // once the loop is done.
    std::vector<uint8_t> list;
    for (size_t i = 0; i < layout.size(); ++i) {
        const partrec::SDefinitionField& field = layout[i];
        const std::string name = field.name;
        // A value shows in the layout as two fields, NAME and NAME-exponent, such as "threshold"
        // and "threshold-exponent". The manifest gives them as one word, so the pair is recognised
        // by the name of the field that follows.
        if (i + 1 < layout.size() && std::string(layout[i + 1].name) == name + "-exponent") {
            PutValue(in, out, name, Take(in, fields, name), false);
            // Steps over the exponent field, which PutValue has just written.
            ++i;
        } else if (field.tableEntrySize == partrec::kWarmUpRowEntrySize) {
            // The call adds the rows to the list and returns their count, which takes the field's
            // place among the fixed ones.
            PutInt16(out, BuildWarmUpRows(in, Take(in, fields, name), list));
        } else if (field.tableEntrySize == partrec::kSoundListEntrySize) {
            // Read into a variable because Take removes the field: it can be asked for once, and
            // the word is needed twice.
            const std::string text = Take(in, fields, name);
            const std::vector<int> sounds =
                text == "none" ? std::vector<int>{} : NumberList(in, text, -32768, 32767, "sound");
            if (sounds.size() > 0x7FFF)
                in.Fail("too many sounds");
            for (const int sound : sounds)
                PutInt16(list, static_cast<int16_t>(sound));
            PutInt16(out, static_cast<int16_t>(sounds.size()));
        } else if (field.tableEntrySize) {
            // Lists with another entry size share the builder of the bulbs, heaters and spinners.
            PutInt16(out, BuildTable(in, field, Take(in, fields, name), list));
        } else {
            PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, name), -32768, 32767, name)));
        }
    }
    NoneLeft(in, fields);
    // The entries carry no marker of their own; a reader finds them by the size of the fixed part,
    // as CheckSelfActing does for the sounds.
    out.insert(out.end(), list.begin(), list.end());
    return out;
}

} // namespace

// Reads a sign, digits with an optional point, an optional power of ten and an optional unit
// prefix into mantissa * 10^exponent, without going through a double. "4.7k" gives the digits 47
// and the power -1, the prefix adds 3, and the result is 47 and 2. On failure both results are 0.
bool ParsePartValue(const std::string& text, int16_t& mantissa, int16_t& exponent)
{
    mantissa = 0;
    exponent = 0;
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    std::string digits;
    int power = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
            // At least one digit must have been seen, so ".", "-" and a bare "k" are refused.
            any = true;
            // A digit behind the point makes the collected number ten times too large, which the
            // power takes back: "0.25" ends with -2.
            if (point)
                --power;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Leaves i at the first character that does not belong to the number, where the power
            // or the prefix has to start. A second point ends up here too and is then refused.
            break;
        }
    }
    if (!any)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        int value = 0;
        const char* begin = text.data() + i;
        // Collects digits and signs alike; from_chars must then use up the whole stretch, so
        // "1e3-2" is refused and not half read.
        const char* stop = begin;
        while (stop < text.data() + text.size() && (std::isdigit(static_cast<unsigned char>(*stop)) || *stop == '-' ||
                                                    *stop == '+'))
            ++stop;
        // from_chars takes a minus but no plus, so the plus is skipped by hand.
        if (begin < stop && *begin == '+')
            ++begin;
        const auto [ptr, ec] = std::from_chars(begin, stop, value);
        // The limit of 1000 either way keeps the sum with power small; the real limit is applied
        // at the end, after the prefix and the zeros have been counted in.
        if (begin == stop || ec != std::errc() || ptr != stop || value < -1000 || value > 1000)
            return false;
        power += value;
        i = static_cast<size_t>(stop - text.data());
    }
    if (i < text.size()) {
        static const std::map<char, int> prefixes = {{'p', -12}, {'n', -9}, {'u', -6}, {'m', -3},
                                                     {'k', 3},   {'M', 6},  {'G', 9}};
        const auto found = prefixes.find(text[i]);
        // One prefix at most, and it must be the last character: "5mA" fails. Capitals matter, 'm'
        // being -3 and 'M' 6.
        if (found == prefixes.end() || i + 1 != text.size())
            return false;
        power += found->second;
    }
    // Leading zeros mean nothing, trailing ones move into the power.
    const size_t first = digits.find_first_not_of('0');
    // Zero leaves as mantissa 0 and exponent 0, whatever power or prefix was written, so "0k" and
    // "0.00" are stored alike.
    if (first == std::string::npos)
        return true; // zero
    digits.erase(0, first);
    // Makes round numbers fit and gives equal values one form: "1500" and "1.5k" both become 15
    // and 2.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++power;
    }
    // More than five digits cannot fit 16 bits, and testing it here keeps stoi from overflowing.
    if (digits.size() > 5)
        return false;
    const int value = std::stoi(digits);
    // The limit applies to the digits left over: 32768 is refused, 40000 passes as 4 and 4. The
    // sign is added later, so -32768 is refused as well.
    if (value > 32767)
        return false;
    // Past this a double is no longer finite (or no longer exact).
    if (power < -300 || power > 300)
        return false;
    mantissa = static_cast<int16_t>(negative ? -value : value);
    exponent = static_cast<int16_t>(power);
    return true;
}

// Keeps the entries in the order of the source. Errors in a row name that row; only the limit on
// the whole table goes through in.Fail.
std::vector<uint8_t> BuildPartTypes(const SKindInput& in)
{
    std::vector<partrec::SPartTypeEntry> entries;
    std::set<int32_t> seen;
    for (const auto& [where, words] : SourceRows(in)) {
        if (words.size() != 2)
            throw ContentError(where + ": expected CODE KIND (1 a supplied part, 2 a meter probe)");
        const int32_t code = PartCode(in, words[0], where);
        // The set is there for the duplicate test alone; the vector keeps the order.
        if (!seen.insert(code).second)
            throw ContentError(where + ": " + words[0] + " is listed twice");
        // Compared as text, so "01" is refused and the subtraction below can give nothing but 1 or
        // 2.
        if (words[1] != "1" && words[1] != "2")
            throw ContentError(where + ": kind '" + words[1] + "' is not 1 or 2");
        entries.push_back({code, static_cast<int16_t>(words[1][0] - '0')});
    }
    if (entries.size() > 0x7FFF)
        in.Fail("too many part types");
    return partrec::EncodePartTypes(entries);
}

// Rows are neither sorted nor merged. Whether a code and variant exist cannot be known here, where
// one source is seen by itself; CheckPartResources looks at that later.
std::vector<uint8_t> BuildInventory(const SKindInput& in)
{
    std::vector<partrec::SInventoryEntry> entries;
    for (const auto& [where, words] : SourceRows(in)) {
        if (words.size() != 3)
            throw ContentError(where + ": expected CODE VARIANT QUANTITY (QUANTITY a number or 'unlimited')");
        partrec::SInventoryEntry entry;
        entry.code = PartCode(in, words[0], where);
        // A copy of the input whose place is this row, so that a failure in Number points to the
        // row and not to the manifest line.
        SKindInput at = in;
        at.where = where;
        entry.variant = static_cast<int16_t>(Number(at, words[1], 0, 32767, "variant"));
        // Unlimited is stored as -1. Written numbers start at 0, so a quantity cannot be mistaken
        // for it.
        entry.quantity = words[2] == "unlimited" ? static_cast<int16_t>(-1)
                                                 : static_cast<int16_t>(Number(at, words[2], 0, 32767, "quantity"));
        entries.push_back(entry);
    }
    if (entries.size() > 0x7FFF)
        in.Fail("too many inventory entries");
    return partrec::EncodeInventory(entries);
}

// Sends operated switches and self-acting parts to their own builders; the rest need whole numbers
// and at most the simple tables of BuildTable.
std::vector<uint8_t> BuildPartDefinition(const SKindInput& in)
{
    // Must come first, because the next step reads three characters of the tag.
    if (!IsPartCodeText(in.tag))
        in.Fail("a part definition's tag is its part code (three capital letters)");
    const int32_t code = MakePartCode(in.tag[0], in.tag[1], in.tag[2]);
    if (!partrec::KnowsDefinition(code))
        in.Fail("the layout of a " + in.tag + " definition is not known");
    if (partrec::IsOperatedSwitch(code))
        return BuildOperatedSwitchDefinition(in, code);
    if (partrec::IsSelfActingPart(code))
        return BuildSelfActingDefinition(in, code);
    std::map<std::string, std::string> fields = NamedFields(in, in.args);
    std::vector<uint8_t> out;
    PutDefinitionHead(in, fields, out);
    // Filled by BuildTable while out takes the fixed fields, and joined on after the loop so the
    // entries lie behind them.
    std::vector<uint8_t> table;
    for (const partrec::SDefinitionField& field : partrec::DefinitionFields(code)) {
        if (field.tableEntrySize) {
            // The call has two results: the entries go into table, and the count is written where
            // the field stands.
            const int16_t count = BuildTable(in, field, Take(in, fields, field.name), table);
            PutInt16(out, count);
        } else {
            PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, field.name), -32768, 32767, field.name)));
        }
    }
    NoneLeft(in, fields);
    out.insert(out.end(), table.begin(), table.end());
    return out;
}

// The order of the calls in each case is the layout of that record, and CheckDefinition later
// compares its size. Exchanging two lines would leave the size right and the meaning wrong.
std::vector<uint8_t> BuildModelRecord(const SKindInput& in)
{
    const ResTag type = MakeResTag(in.tag.c_str());
    std::map<std::string, std::string> fields = NamedFields(in, in.args);
    std::vector<uint8_t> out;
    // Takes a field and writes it in one go, so what is left in the map at the end was not part of
    // the record.
    auto value = [&](const char* name, bool positive) { PutValue(in, out, name, Take(in, fields, name), positive); };
    auto integer = [&](const char* name, int lowest, int highest) {
        PutInt16(out, static_cast<int16_t>(Number(in, Take(in, fields, name), lowest, highest, name)));
    };
    switch (type) {
    case partrec::kResistorTag: {
        value("resistance", true);
        const std::string mode = Take(in, fields, "failure");
        // Stored as 0, 1 or 2; the -1 marks an unknown word and is refused before it can be
        // written.
        const int16_t failure = mode == "none" ? 0 : mode == "current" ? 1 : mode == "power" ? 2 : -1;
        if (failure < 0)
            in.Fail("failure '" + mode + "' is not none, current or power");
        PutInt16(out, failure);
        // A resistor that does not fail may leave out limit and delay, and four zeros stand for
        // the two values, so the record keeps its size. If one of them is given, the other is
        // needed as well, since the other branch takes both.
        if (failure == 0 && !fields.count("limit") && !fields.count("delay")) {
            PutInt16(out, 0), PutInt16(out, 0), PutInt16(out, 0), PutInt16(out, 0);
        } else {
            // A limit of 0 is allowed where there is no failure, but a part that can fail needs
            // one above 0.
            value("limit", failure != 0);
            value("delay", false);
        }
        break;
    }
    case partrec::kVoltageSourceTag: value("voltage", false); break;
    case partrec::kCapacitorTag:
        value("capacitance", true);
        // Stored as it is given, with no check beyond 16 bits.
        integer("kind", -32768, 32767);
        value("rating", false);
        value("delay", false);
        break;
    case partrec::kInductorTag: value("inductance", true); break;
    case partrec::kJfetTag:
        integer("channel", -32768, 32767);
        // 0 is no series resistance at all.
        value("drain", false);
        value("source", false);
        break;
    case partrec::kCurrentSourceTag: value("current", false); break;
    case partrec::kDiodeTag:
        value("series", false);
        value("reverse", false);
        value("current", false);
        value("time", false);
        break;
    // Ends the build here, so the checks below run for known records only.
    default: in.Fail("'" + in.tag + "' is not a model record (RSM, VSR, CPM, INP, JFT, ISR or DIM)");
    }
    NoneLeft(in, fields);
    return out;
}

// Builds the record from the manifest fields and from the drawing itself: the cell size is that of
// the rendered picture, and the connectors are where the leg marks lie.
std::vector<uint8_t> BuildAppearance(const SKindInput& in)
{
    std::map<std::string, std::string> fields = NamedFields(in, in.args);
    partrec::SPartAppearance appearance;
    appearance.name = Take(in, fields, "name");
    // Must be shorter than the field that holds it, by one byte at least.
    if (appearance.name.empty() || appearance.name.size() >= partrec::kAppearanceNameSize)
        in.Fail("the name must have 1 to 31 bytes");
    // A zero byte inside would end the name early for code that reads it up to the first zero.
    if (appearance.name.find('\0') != std::string::npos)
        in.Fail("the name may not contain a zero byte");
    appearance.imageId = static_cast<int16_t>(Number(in, Take(in, fields, "image"), 0, 32767, "image"));
    // Optional fields are looked up with count first, since Take fails on one that is missing.
    appearance.rows = fields.count("rows") ? static_cast<int16_t>(Number(in, Take(in, fields, "rows"), 1, 64, "rows"))
                                           : int16_t{1};
    appearance.angle = fields.count("angle") ? static_cast<int16_t>(Number(in, Take(in, fields, "angle"), 0, 270, "angle"))
                                             : int16_t{0};
    // The range above lets 45 through; this leaves the four quarter turns.
    if (!partrec::IsQuarterTurn(appearance.angle))
        in.Fail("angle " + std::to_string(appearance.angle) + " is not 0, 90, 180 or 270");
    // A strip's taps count from 0; every other part's terminals from 1.
    const int firstTerminal =
        fields.count("first-terminal") ? Number(in, Take(in, fields, "first-terminal"), 0, 1, "first-terminal") : 1;
    const std::string source = Take(in, fields, "drawing");
    const std::string terminals = fields.count("terminals") ? Take(in, fields, "terminals") : std::string();
    // Comes before the rendering, so a misspelt field is reported without drawing anything.
    NoneLeft(in, fields);
    const SRgbaPicture picture = Render(in, source);
    appearance.width = static_cast<int16_t>(picture.width);
    appearance.height = static_cast<int16_t>(picture.height);
    // Uses the size of the finished picture as the viewport, which ties the marks to its pixels;
    // hence the order of the two calls.
    const std::vector<CPoint16> legs = LegMarks(in, in.ReadSource(source), source, picture.width, picture.height);
    if (legs.empty())
        in.Fail(source + ": the drawing marks no legs (elements with id=\"leg-1\", \"leg-2\"...)");
    for (size_t n = 0; n < legs.size(); ++n) {
        const CPoint16 leg = legs[n];
        const std::string what = source + ": leg-" + std::to_string(n + 1) + " at (" + std::to_string(leg.x) + ", " +
                                 std::to_string(leg.y) + ")";
        // The right and lower edges are outside: in a cell 40 wide, x may be 0 to 39.
        if (leg.x < 0 || leg.y < 0 || leg.x >= picture.width || leg.y >= picture.height)
            in.Fail(what + " lies outside the " + std::to_string(picture.width) + " x " +
                    std::to_string(picture.height) + " cell");
        // Measured from leg-1 and not from the corner of the cell, so a drawing may have a margin
        // of its own. The remainder of a negative multiple is 0 too, so legs may lie to the left
        // of leg-1 or above it.
        if ((leg.x - legs[0].x) % partrec::kHolePitch != 0 || (leg.y - legs[0].y) % partrec::kHolePitch != 0)
            in.Fail(what + " is off the " + std::to_string(partrec::kHolePitch) +
                    "-pixel hole grid of leg-1 at (" + std::to_string(legs[0].x) + ", " + std::to_string(legs[0].y) +
                    ")");
        // The connector number counts from 1 in each case; the terminal is what first-terminal
        // shifts. Normally leg-1 gets terminal 1, with 0 it gets terminal 0.
        const auto number = static_cast<int16_t>(n + 1);
        appearance.connectors.push_back({number, static_cast<int16_t>(n + firstTerminal), leg.x, leg.y});
    }
    // Needs the finished connectors, and overrides what first-terminal has given them.
    if (!terminals.empty())
        RenumberTerminals(in, terminals, appearance);
    return partrec::EncodeAppearance(appearance);
}

// Renders the drawings of a part, turns them to the four board angles and pastes them into two
// sheets. The sheet for 0 and 180 degrees is the return value; the one for 90 and 270 is added
// under the next id.
std::vector<uint8_t> BuildPartStrip(const SKindInput& in)
{
    const char* usage = "expected part-strip palette PALETTE.txt real ROW.svg... [schematic ROW.svg...]";
    std::string paletteName;
    std::vector<std::string> real;
    std::vector<std::string> schematic;
    // Points to the list the next file names go to. While it is null, a plain word is an error.
    std::vector<std::string>* list = nullptr;
    for (size_t i = 0; i < in.args.size(); ++i) {
        const std::string& word = in.args[i];
        if (word == "palette" && i + 1 < in.args.size()) {
            paletteName = in.args[++i];
            // The palette takes exactly one name, so a further word without "real" or "schematic"
            // in front is refused.
            list = nullptr;
        } else if (word == "real") {
            list = &real;
        } else if (word == "schematic") {
            list = &schematic;
        } else if (list) {
            list->push_back(word);
        } else {
            in.Fail(usage);
        }
    }
    // A part without schematic pictures (a meter's gauge) has the two real
    // columns only.
    if (paletteName.empty() || real.empty() || (!schematic.empty() && real.size() != schematic.size()))
        in.Fail(std::string(usage) + " (as many schematic rows as real ones)");
    const int views = schematic.empty() ? 1 : 2;
    // Two columns for each view: as drawn, and turned half round.
    const int columns = 2 * views;
    // A module's ids come in blocks of a thousand, and id + 1 must stay within the block: 998
    // still has a next one, 999 has not.
    if (in.id % 1000 >= 999)
        in.Fail("the turned sheet takes the next id, which this one has not");
    SPaletteSource palette;
    try {
        palette = ParsePaletteSource(in.ReadSource(paletteName), paletteName);
    } catch (const ContentError& error) {
        in.Fail(error.what());
    }
    // Each row's picture for each of the four board angles, before turning:
    // the drawing itself, or the drawing with its lettering turned upright
    // for that angle.
    constexpr int16_t kAngles[4] = {0, 90, 180, 270};
    // Indexed by view, row and angle / 90. The pictures in here are not turned yet; only their
    // lettering may differ.
    std::vector<std::array<SRgbaPicture, 4>> rows[2];
    // A width of 0 means that no drawing has been seen; the first one sets the size for both
    // views.
    int width = 0;
    int height = 0;
    for (int view = 0; view < views; ++view)
        for (const std::string& source : view == 0 ? real : schematic) {
            const std::vector<uint8_t> drawing = in.ReadSource(source);
            std::array<SRgbaPicture, 4> atAngles;
            try {
                // Rendered once and shared by the angles at which no label has to be changed, so a
                // drawing without labels is rendered a single time.
                const SRgbaPicture asDrawn = RenderSvg(drawing, source);
                for (int a = 0; a < 4; ++a) {
                    bool changed = false;
                    // Starts from the untouched drawing for each angle, so the turned labels of
                    // one angle do not carry over to the next.
                    const std::vector<uint8_t> upright = LabelsUprightAt(in, source, drawing, kAngles[a], &changed);
                    atAngles[a] = changed ? RenderSvg(upright, source) : asDrawn;
                }
            } catch (const ContentError& error) {
                in.Fail(error.what());
            }
            rows[view].push_back(std::move(atAngles));
            // The picture for angle 0 stands for the size of the row.
            const SRgbaPicture& picture = rows[view].back()[0];
            if (width == 0) {
                width = picture.width;
                height = picture.height;
            } else if (picture.width != width || picture.height != height) {
                in.Fail(source + ": " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                        ", not the " + std::to_string(width) + " x " + std::to_string(height) + " of the first drawing");
            }
        }
    const int rowCount = static_cast<int>(real.size());
    // Sheet 0 holds 0 and 180 degrees, sheet 1 (the next id) 90 and 270;
    // columns: real, real turned half, schematic, schematic turned half.
    std::vector<uint8_t> sheets[2];
    for (int sheet = 0; sheet < 2; ++sheet) {
        // On the second sheet the pictures lie on their side, so a cell of 40 x 20 becomes 20 x
        // 40.
        const int cellWidth = sheet == 0 ? width : height;
        const int cellHeight = sheet == 0 ? height : width;
        SRgbaPicture out;
        out.width = cellWidth * columns;
        out.height = cellHeight * rowCount;
        // Four zero bytes a pixel: the sheet starts out fully transparent.
        out.rgba.assign(size_t(out.width) * out.height * 4, 0);
        for (int row = 0; row < rowCount; ++row)
            for (int column = 0; column < columns; ++column) {
                // The sheet gives the 0 or 90 and an odd column adds the half turn: column 3 of
                // sheet 1 is 90 + 180 = 270 degrees, and column / 2 picks view 1, the schematic.
                const auto angle = static_cast<int16_t>((sheet == 0 ? 0 : 90) + (column % 2) * 180);
                // The lettering was made upright for this very angle, so the picture must be taken
                // at the same angle it is then turned by.
                Paste(out, Turned(rows[column / 2][row][angle / 90], angle), column * cellWidth, row * cellHeight);
            }
        sheets[sheet] = spriteres::EncodeSprite(out.width, out.height, MapToPalette(out, palette, false), in.compress);
        // An empty result is how the encoder reports failure, so it must not be passed on as a
        // sheet.
        if (sheets[sheet].empty())
            in.Fail("the part's pictures cannot be encoded");
    }
    // The sheets keep the default origin (0, 0) and note none: a hot-spot
    // record for each would cost every module entry a step per part.
    in.addResource(in.id + 1, std::move(sheets[1]));
    // An element of an array is not moved by a plain return, so without std::move the whole sheet
    // would be copied.
    return std::move(sheets[0]);
}

// Takes its entries straight from the manifest line as pairs. Six words make the three pairs
// allowed, and as a code may not come twice, three entries are the three probe codes.
std::vector<uint8_t> BuildProbeList(const SKindInput& in)
{
    const char* usage = "expected probe-list CODE ID... (VPB, IPB or RPB and a probe record id, at most 3)";
    if (in.args.empty() || in.args.size() % 2 != 0 || in.args.size() > 6)
        in.Fail(usage);
    std::vector<partrec::SProbeListEntry> entries;
    for (size_t i = 0; i < in.args.size(); i += 2) {
        const int32_t code = PartCode(in, in.args[i], in.where);
        if (!partrec::IsProbeCode(code))
            in.Fail("'" + in.args[i] + "' is no probe code (VPB, IPB or RPB)");
        const auto id = static_cast<int16_t>(Number(in, in.args[i + 1], 0, 32767, "probe record id"));
        // A list of at most three needs no set; comparing with the earlier entries is enough.
        for (const partrec::SProbeListEntry& entry : entries)
            if (entry.code == code)
                in.Fail("a channel has each function once: " + in.args[i] + " is listed twice");
        entries.push_back({code, id});
    }
    return partrec::EncodeProbeList(entries);
}

namespace {

using namespace partrec;

// Like FailSwitch, this names the resource handed in, so a caller can point to the record at fault
// and not to the definition that uses it.
[[noreturn]] void FailAt(const SBuiltResource& at, const std::string& message)
{
    throw ContentError(at.where + ": " + message);
}

// What a kind needs of its picture rows and its definition's constants,
// so that no live part can show its broken row or a row its strip lacks.
void CheckKindRules(const SBuiltResource& resource, int32_t code, const SPartAppearance& appearance)
{
    const uint8_t* data = resource.data.data();
    // Looks the offset up by name in the layout of this kind, so a name must belong to the kind
    // being checked; the tests on code around the uses see to that.
    auto field = [&](const char* name) { return RecordField(data, DefinitionFieldOffset(code, name)); };
    const std::string rows = std::to_string(appearance.rows);
    // Resistor, strip, fuse and capacitor show their last row when broken.
    if ((code == code::kRES || code == code::kSTP || code == code::kFUZ || code == code::kCAP) &&
        appearance.rows < 2)
        FailAt(resource, "its picture has " + rows + " row, and the part needs a whole and a broken row");
    // A bulb's level and a heater's target reach n; the burnt row comes
    // after the n + 1 rows of dark to brightest.
    if (code == code::kLIT || code == code::kHET) {
        // With 3 thresholds the levels are 0 to 3, which takes four rows, and the burnt row makes
        // five: 3 <= 5 - 2 just passes.
        const int16_t count = field("thresholds");
        if (count > appearance.rows - 2)
            FailAt(resource, std::to_string(count) + " thresholds need " + std::to_string(count + 2) +
                                 " picture rows (n <= rows - 2), the picture has " + rows);
    }
    if (code == code::kSPN && appearance.rows < 3)
        FailAt(resource, "a spinner needs at least two turning frames and the burnt row (3 rows), the picture has " +
                             rows);
    // Runs for heaters alone, whose layout has these two fields.
    if (code == code::kHET)
        for (const char* name : {"cooling", "heating"})
            if (field(name) < 1)
                FailAt(resource, std::string("the ") + name + " interval " + std::to_string(field(name)) +
                                     " must be at least 1 tick");
    if (code == code::kSPN) {
        // Without a count this is the size of the fixed part, which is where the first table row
        // begins. The interval is the first number of each row.
        const size_t first = DefinitionSize(code);
        for (int16_t row = 0; row < field("rows"); ++row)
            if (const int16_t interval = RecordField(data, first + row * kSpinnerRowEntrySize); interval < 1)
                FailAt(resource, "the frame interval " + std::to_string(interval) + " of row " + std::to_string(row) +
                                     " must be at least 1 tick");
    }
    // A strip joins tap t to segments t - 1 and t: its taps are 0 to k - 1,
    // each once.
    if (code == code::kSTP) {
        // One counter for each leg; with k legs the taps allowed are 0 to k - 1.
        std::vector<int> seen(appearance.connectors.size(), 0);
        for (const SConnectorEntry& leg : appearance.connectors) {
            // The range is tested before the counter is touched, so the index is valid. The
            // counter is raised after its old value is read, so the second use of a tap fails.
            // With k legs, none out of range and none repeated, no tap can be missing.
            if (leg.terminal < 0 || static_cast<size_t>(leg.terminal) >= seen.size() || seen[leg.terminal]++)
                FailAt(resource, "a strip's taps must be 0 to " + std::to_string(seen.size() - 1) +
                                     ", each once (tap " + std::to_string(leg.terminal) + ")");
        }
        if (seen.size() < 2)
            FailAt(resource, "a strip needs at least two taps");
    }
}

// A definition: its size with its table, its records and sounds present,
// and its kind's rules.
void CheckDefinition(const SModuleContent& content, const SBuiltResource& resource, int32_t code)
{
    const uint8_t* data = resource.data.data();
    const size_t size = resource.data.size();
    const size_t fixed = DefinitionSize(code);
    // The count is the last number of the fixed part, hence the offset fixed - 2. The size is
    // tested first so that a short definition is not read past its end; it then fails the
    // comparison below with a count of 0.
    const int16_t tableCount =
        DefinitionTableEntrySize(code) && size >= fixed ? RecordField(data, fixed - 2) : int16_t{0};
    // The size must match exactly, so both missing and extra table bytes are found. In the message
    // a negative count is taken as 0.
    if (tableCount < 0 || size != DefinitionSize(code, tableCount))
        FailAt(resource, "the definition has " + std::to_string(size) + " bytes, not " +
                             std::to_string(DefinitionSize(code, std::max<int16_t>(tableCount, 0))));
    SDescriptionHead head;
    if (ParseDescriptionHead(data, size, head) != RecordError::None)
        FailAt(resource, "the definition's head is damaged");
    const SBuiltResource* appearanceResource = content.Find(kAppearanceTag, head.appearanceId);
    if (!appearanceResource)
        FailAt(resource, "the appearance CGO " + std::to_string(head.appearanceId) + " is missing");
    // Follows the layout table in step with the data, two bytes a field from the end of the head.
    size_t offset = kDescriptionHeadSize;
    for (const SDefinitionField& field : DefinitionFields(code)) {
        const int16_t recordId = RecordField(data, offset);
        // Moved on before the test for a record type, as skipped fields take up their two bytes
        // too.
        offset += 2;
        if (!field.recordType)
            continue;
        const SBuiltResource* record = content.Find(field.recordType, recordId);
        if (!record)
            FailAt(resource, "its " + std::string(field.name) + " " + Named(field.recordType, recordId) + " is missing");
        // For a sound it is enough to be present; the size test below is for model records, which
        // have one fixed size.
        if (field.recordType == kSoundTag)
            continue;
        if (record->data.size() != ModelRecordSize(field.recordType))
            FailAt(*record, Named(field.recordType, recordId) + " has the wrong size");
        // A battery's cell never burns out: nothing would show it and a
        // lab could not keep it.
        if (code == code::kBTY && field.recordType == kResistorTag && RecordField(record->data.data(), 4) != 0)
            FailAt(resource, "a battery's internal resistance " + Named(field.recordType, recordId) + " must not fail");
    }
    // A damaged appearance is passed over here without an error, because CheckPartResources comes
    // to that resource itself and reports it there with the reason.
    SPartAppearance appearance;
    if (ParseAppearance(appearanceResource->data.data(), appearanceResource->data.size(), appearance) ==
        RecordError::None)
        CheckKindRules(resource, code, appearance);
}

// The refusals the supplies of the parts that act by themselves share,
// with the module's pictures to look for, and every sound of a
// multi-sound source's list present.
void CheckSelfActing(const SModuleContent& content, const SBuiltResource& resource, int32_t code, int16_t variant)
{
    const uint8_t* data = resource.data.data();
    const size_t size = resource.data.size();
    SDescriptionHead head;
    // The result is not looked at, and the appearance is used below without a null test: both were
    // settled by CheckDefinition, which must have run on this resource first.
    ParseDescriptionHead(data, size, head);
    const SBuiltResource* appearanceResource = content.Find(kAppearanceTag, head.appearanceId);
    SPartAppearance appearance;
    if (ParseAppearance(appearanceResource->data.data(), appearanceResource->data.size(), appearance) !=
        RecordError::None)
        FailAt(*appearanceResource, "the appearance is damaged");
    // Captures nothing, so it can serve as a plain callback; the module reaches it through the
    // context pointer, which is the &content passed below.
    const HasImage hasImage = [](const void* context, int32_t imageId) {
        // Only the module's own ids: past 999 a picture would be another module's.
        const auto* module = static_cast<const SModuleContent*>(context);
        // The bounds must come first: with an id of 1000 or more, FullId would lead out of this
        // module's block.
        return imageId >= 0 && imageId < 1000 && module->Find(restag::kSPR, module->FullId(imageId)) != nullptr;
    };
    // As with the switches, a null pointer means that nothing was found wrong.
    if (const char* fault = SelfActingFault(code, variant, data, size, appearance, hasImage, &content))
        FailAt(resource, fault);
    // The horn plays sounds of its own in place of its record's.
    if (code == code::kSRC && variant == kHornVariant)
        for (const int16_t sound : {kHornOnSound, kHornOffSound})
            if (!content.Find(restag::kSND, sound))
                FailAt(resource, "the horn's sound " + Named(restag::kSND, sound) + " is missing");
    if (code == code::kMSR)
        for (int16_t i = 0; i < RecordField(data, selfdef::kSoundCount); ++i) {
            // The list follows the fixed part, two bytes a sound, in the order
            // BuildSelfActingDefinition wrote it.
            const int16_t sound = RecordField(data, DefinitionSize(code) + 2 * static_cast<size_t>(i));
            if (!content.Find(restag::kSND, sound))
                FailAt(resource, "its sound " + Named(restag::kSND, sound) + " is missing");
        }
}

// A meter's probe record: its size, its appearance and its model records
// present and of their size.
void CheckProbeRecord(const SModuleContent& content, const SBuiltResource& resource, int32_t code)
{
    SProbeRecord record;
    // The size is compared before the parse and fails with the same message, so the record is
    // filled in whenever the code gets past this.
    if (resource.data.size() != ProbeRecordSize(code) ||
        !ParseProbeRecord(code, resource.data.data(), resource.data.size(), record))
        FailAt(resource, "the probe record has " + std::to_string(resource.data.size()) + " bytes, not " +
                             std::to_string(ProbeRecordSize(code)));
    if (!content.Find(kAppearanceTag, record.appearanceId))
        FailAt(resource, "its appearance CGO " + std::to_string(record.appearanceId) + " is missing");
    // Checks one model record of a probe: a missing one is the probe's fault, one of the wrong
    // size is reported at the model itself.
    auto model = [&](ResTag type, int16_t id) {
        const SBuiltResource* found = content.Find(type, id);
        if (!found)
            FailAt(resource, "its " + Named(type, id) + " is missing");
        if (found->data.size() != ModelRecordSize(type))
            FailAt(*found, Named(type, id) + " has the wrong size");
    };
    // What firstModelId refers to depends on the probe: a resistor here, a current source for the
    // kind below, which has a resistor as its second model.
    if (code == code::kIPB)
        model(kResistorTag, record.firstModelId);
    if (code == code::kRPB) {
        model(kCurrentSourceTag, record.firstModelId);
        model(kResistorTag, record.secondModelId);
    }
}

} // namespace

// Looks at the finished module as a whole, since a builder sees one resource and cannot tell
// whether the ids it names exist. The probes are gone through first, then each resource by its
// tag. The first fault throws.
void CheckPartResources(const SModuleContent& content)
{
    using namespace partrec;
    auto fail = [](const SBuiltResource& at, const std::string& message) { throw ContentError(at.where + ": " + message); };

    // Stays empty if the module has no type table. An inventory entry then fails as unknown,
    // except for the one code let through below, and no definition is checked, because those tests
    // ask isType first.
    std::vector<SPartTypeEntry> types;
    const SBuiltResource* table = content.Find(kPartTypeTag, kPartTypeTableId);
    if (table && ParsePartTypes(table->data.data(), table->data.size(), types) != RecordError::None)
        fail(*table, "BTP 101 cannot be read back");
    auto isType = [&](int32_t code) {
        for (const SPartTypeEntry& entry : types)
            if (entry.code == code)
                return true;
        return false;
    };

    // The appearances of the meters: a voltmeter's two tips are one column
    // each (the red tip's picture and the black one's, the next id), a
    // gauge has the real columns only.
    std::map<const SBuiltResource*, int> meterColumns;
    // Marks the appearances whose second picture is another tip and not a turned sheet. Keyed by
    // the address of the resource, as the map above is, so the resources must stay where they are
    // during the check.
    std::map<const SBuiltResource*, bool> tipPictures;
    // A pass of its own before the main one: an appearance may come up there before the probe that
    // uses it, and its column count must be known by then.
    for (const auto& [key, resource] : content.resources) {
        const int32_t code = static_cast<int32_t>(key.first);
        if (!IsProbeCode(code))
            continue;
        // Throws if the appearance is missing, so the pointer found below is not null, and the
        // second parse needs no test.
        CheckProbeRecord(content, resource, code);
        SProbeRecord record;
        ParseProbeRecord(code, resource.data.data(), resource.data.size(), record);
        const SBuiltResource* appearance = content.Find(kAppearanceTag, record.appearanceId);
        // One column for a voltmeter's tip, two for the other probes; an appearance not entered
        // here is held to four.
        meterColumns[appearance] = code == code::kVPB ? 1 : 2;
        tipPictures[appearance] = code == code::kVPB;
    }

    for (const auto& [key, resource] : content.resources) {
        const auto [tag, id] = key;
        if (tag == kProbeListTag) {
            // Each entry must lead to a probe record in this module; the tag of the record is the
            // probe code itself.
            for (const SProbeListEntry& entry : ParseProbeList(resource.data.data(), resource.data.size()))
                if (!content.Find(PartCodeTag(entry.code), entry.id))
                    fail(resource, "the probe list names " + CodeText(entry.code) + " " + std::to_string(entry.id) +
                                       ", which has no probe record");
        } else if (tag == kInventoryTag) {
            std::vector<SInventoryEntry> entries;
            if (ParseInventory(resource.data.data(), resource.data.size(), entries) != RecordError::None)
                fail(resource, "the inventory cannot be read back");
            for (const SInventoryEntry& entry : entries) {
                // This code is let through without being in the type table and without a
                // definition.
                if (entry.code == code::kFLT)
                    continue;
                if (!isType(entry.code))
                    fail(resource, "the inventory names " + CodeText(entry.code) + ", which is not in BTP 101");
                // The variant of an inventory row is the id of the part's definition, so both must
                // have been built.
                if (!content.Find(PartCodeTag(entry.code), entry.variant))
                    fail(resource, "the inventory names " + CodeText(entry.code) + " " + std::to_string(entry.variant) +
                                       ", which has no definition");
            }
        } else if (tag == kAppearanceTag) {
            SPartAppearance appearance;
            if (const RecordError error = ParseAppearance(resource.data.data(), resource.data.size(), appearance);
                error != RecordError::None)
                fail(resource, std::string("the appearance is damaged: ") + RecordErrorText(error));
            // Twice for each appearance: its own picture id, then the next one, where
            // BuildPartStrip has put the second sheet.
            for (int turned = 0; turned < 2; ++turned) {
                const int32_t imageId = content.FullId(appearance.imageId) + turned;
                const SBuiltResource* picture = content.Find(restag::kSPR, imageId);
                if (!picture)
                    fail(resource, "the picture SPR " + std::to_string(imageId) + " is missing");
                spriteres::SSpriteInfo info;
                if (spriteres::ParseSpriteHeader(picture->data.data(), picture->data.size(), info) !=
                    spriteres::SpriteError::None)
                    fail(*picture, "SPR " + std::to_string(imageId) + " cannot be read back");
                const auto meter = meterColumns.find(&resource);
                // Four is the full strip, real and schematic with their half turns, so a part that
                // is no meter cannot leave out its schematic rows.
                const int columns = meter == meterColumns.end() ? 4 : meter->second;
                // The black tip is the red one's colour twin, not a turned picture.
                const bool swap = turned && !tipPictures[&resource];
                // On the turned sheet the cell lies on its side. A 40 x 20 cell with 2 rows needs
                // a first sheet of 160 x 40 and a second of 4 * 20 by 2 * 40, which is 80 x 80.
                const int cellWidth = swap ? appearance.height : appearance.width;
                const int cellHeight = swap ? appearance.width : appearance.height;
                // Both sides must match exactly, so a sheet drawn for another cell size or row
                // count is found here and does not show shifted pictures later.
                if (info.width != columns * cellWidth || info.height != appearance.rows * cellHeight)
                    fail(resource, "SPR " + std::to_string(imageId) + " is " + std::to_string(info.width) + " x " +
                                       std::to_string(info.height) + ", not " + std::to_string(columns) +
                                       " cells of " + std::to_string(cellWidth) +
                                       " x " + std::to_string(cellHeight) + " in " + std::to_string(appearance.rows) +
                                       " rows");
            }
        } else if (isType(static_cast<int32_t>(tag)) && IsOperatedSwitch(static_cast<int32_t>(tag))) {
            CheckOperatedSwitch(content, resource, static_cast<int32_t>(tag));
        } else if (isType(static_cast<int32_t>(tag)) && IsSelfActingPart(static_cast<int32_t>(tag))) {
            // The order matters: the next call uses the head and the appearance without testing
            // them again.
            CheckDefinition(content, resource, static_cast<int32_t>(tag));
            // The variant is the id counted from the start of the module's block.
            CheckSelfActing(content, resource, static_cast<int32_t>(tag), static_cast<int16_t>(id - content.FullId(0)));
        } else if (isType(static_cast<int32_t>(tag)) && KnowsDefinition(static_cast<int32_t>(tag))) {
            // Parts with a known layout that are neither switches nor self-acting end here. A tag
            // that is not in the type table reaches none of these checks.
            CheckDefinition(content, resource, static_cast<int32_t>(tag));
        }
    }
}

} // namespace content
