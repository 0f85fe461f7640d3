// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/BoardKind.h"

#include "Tools/CardPlaceCheck.h"

#include "Engine/Display/SpriteFormat.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Records/BoardRecords.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

namespace content {

namespace {

using namespace boardrec;

// The lab board's grid: holes 15 pixels apart, hole (0, 0) at (14, 16)
// from the board picture's top-left corner, as many as the picture holds
// with the same margin on the far sides.
constexpr int kBoardPicture = 51;
constexpr int kCell = partrec::kHolePitch;
constexpr int kInsetX = 14;
constexpr int kInsetY = 16;

// One source line cut into words, with its "name:line" for error messages. TextLines drops lines
// without words, so users of an SLine may read words[0] unchecked.
struct SLine {
    std::string where;
    std::vector<std::string> words;
};

// The file is collected byte by byte and cut at '\n'. '\r' is dropped, so both line ending styles
// give the same words.
std::vector<SLine> TextLines(const SKindInput& in, const std::string& name)
{
    const std::vector<uint8_t> bytes = in.ReadSource(name);
    std::vector<SLine> lines;
    std::string line;
    int number = 0;
    auto flush = [&]() {
        // Blank lines count too, though they give no SLine, so the numbers match what an editor
        // shows: in "a", "", "b" the last line is reported as 3.
        ++number;
        const std::string where = name + ":" + std::to_string(number);
        std::vector<std::string> words = SplitManifestLine(line, where);
        if (!words.empty())
            lines.push_back({where, std::move(words)});
        // The lambda shares this buffer with the loop below. Without the reset, the next line
        // would start with the text of this one.
        line.clear();
    };
    for (const uint8_t b : bytes) {
        if (b == '\n')
            flush();
        else if (b != '\r')
            line.push_back(static_cast<char>(b));
    }
    // A last line with no '\n' still has to be handed on. When the file ends in '\n' the buffer is
    // already empty and no extra line is counted.
    if (!line.empty())
        flush();
    return lines;
}

// Parses a whole word as a decimal number and checks it against an inclusive range. The widest
// range is that of int16_t by default, which is why callers can cast the result without losing
// bits.
int Int16Of(const std::string& where, const std::string& word, const std::string& what, int lowest = -32768,
            int highest = 32767)
{
    int value = 0;
    const char* end = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), end, value);
    // The end pointer test refuses trailing text such as "12x", and from_chars itself takes no
    // leading '+' or blank. A number too large for int also ends here, while 40000 parses and
    // fails the range test below.
    if (word.empty() || ec != std::errc() || ptr != end)
        throw ContentError(where + ": " + what + " '" + word + "' is not a number");
    if (value < lowest || value > highest)
        throw ContentError(where + ": " + what + " " + word + " is out of range " + std::to_string(lowest) + " to " +
                           std::to_string(highest));
    return value;
}

// strtod needs a terminated string, hence c_str(). The end test refuses words that are read only
// in part. The isfinite test refuses "inf" and "nan", which strtod accepts, and values that
// overflow to infinity.
double DoubleOf(const std::string& where, const std::string& word, const std::string& what)
{
    char* end = nullptr;
    const double value = std::strtod(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size() || !std::isfinite(value))
        throw ContentError(where + ": " + what + " '" + word + "' is not a finite number");
    return value;
}

int AngleOf(const std::string& where, const std::string& word)
{
    const int angle = Int16Of(where, word, "angle");
    if (!partrec::IsQuarterTurn(angle))
        throw ContentError(where + ": angle " + word + " is not 0, 90, 180 or 270");
    return angle;
}

// NAME VALUE pairs after the fixed words of a line; each name once.
std::map<std::string, std::string> Options(const SLine& line, size_t first)
{
    // The subtraction is unsigned, so the caller must first make sure that the line has at least
    // `first` words, and `first` must be at least 1 for the message. With first = 6, a line of 8
    // words holds one pair and a line of 7 is refused.
    if ((line.words.size() - first) % 2 != 0)
        throw ContentError(line.where + ": expected NAME VALUE pairs after '" + line.words[first - 1] + "'");
    std::map<std::string, std::string> options;
    for (size_t i = first; i < line.words.size(); i += 2)
        if (!options.emplace(line.words[i], line.words[i + 1]).second)
            throw ContentError(line.where + ": '" + line.words[i] + "' is given twice");
    return options;
}

// Hands out an option and removes it from the map. What remains after the known names are taken is
// unknown to the line's kind, and NoOptionsLeft reports it.
std::optional<std::string> TakeOption(std::map<std::string, std::string>& options, const std::string& name)
{
    const auto found = options.find(name);
    if (found == options.end())
        return std::nullopt;
    // Copied before the erase, which destroys the string in the map.
    std::string value = found->second;
    options.erase(found);
    return value;
}

// Call this after the last TakeOption, or valid fields are reported as unknown. With several left
// over, the message names the first in the map's sorted order, not the first on the line.
void NoOptionsLeft(const SLine& line, const std::map<std::string, std::string>& options)
{
    if (!options.empty())
        throw ContentError(line.where + ": unknown field '" + options.begin()->first + "'");
}

// Checks one fixed word and that the line reaches it. Words after it are not covered, so callers
// test the line's length again before they read further.
void Expect(const SLine& line, size_t index, const char* word, const char* usage)
{
    if (line.words.size() <= index || line.words[index] != word)
        throw ContentError(line.where + ": expected '" + usage + "'");
}

std::string CodeText(int32_t code) { return ResTagText(static_cast<ResTag>(code)); }

// Rows and columns count holes, width and height are the picture's pixels. Parts and wires are
// checked against the holes, floaters against the pixels.
struct SGrid {
    int rows = 0;
    int columns = 0;
    int width = 0;
    int height = 0;
    bool Holds(int row, int column) const { return row >= 0 && column >= 0 && row < rows && column < columns; }
};

std::optional<SGrid> BoardGrid(const SModuleContent& content)
{
    // An empty result means that the module has no readable board picture. Callers then skip the
    // placement checks but still write the record.
    const SBuiltResource* picture = content.Find(restag::kSPR, kBoardPicture);
    if (!picture)
        return std::nullopt;
    spriteres::SSpriteInfo info;
    if (spriteres::ParseSpriteHeader(picture->data.data(), picture->data.size(), info) != spriteres::SpriteError::None)
        return std::nullopt;
    SGrid grid;
    grid.width = info.width;
    grid.height = info.height;
    // The last hole keeps the inset from the far edges, one pixel inside.
    grid.columns = (info.width - 2 * kInsetX - 1) / kCell + 1;
    // A picture 333 pixels high with holes 15 apart gives (333 - 32 - 1) / 15 + 1 = 21 rows. The
    // last hole is at y = 16 + 20 * 15 = 316, which is 333 - 16 - 1.
    grid.rows = (info.height - 2 * kInsetY - 1) / kCell + 1;
    return grid;
}

// What the module says about the part kinds: the part-type table and each
// definition's resistor model.
class PartKnowledge {
public:
    // Reads the table and the grid once, so that the line writers and ParseBoard share one view of
    // the module. A module without the table leaves the list empty, which HasTypes reports.
    explicit PartKnowledge(const SModuleContent& module) : mModule(module)
    {
        if (const SBuiltResource* table = module.Find(partrec::kPartTypeTag, partrec::kPartTypeTableId))
            partrec::ParsePartTypes(table->data.data(), table->data.size(), mTypes);
        mGrid = BoardGrid(module);
    }

    const std::optional<SGrid>& Grid() const { return mGrid; }

    bool HasTypes() const { return !mTypes.empty(); }
    // The position in the table is what a board record stores for a part, and CodeAt turns it
    // back. Reordering the table therefore changes what existing records mean. If a code is listed
    // twice, the first entry wins.
    int IndexOf(int32_t code) const
    {
        for (size_t i = 0; i < mTypes.size(); ++i)
            if (mTypes[i].code == code)
                return static_cast<int>(i);
        return -1;
    }
    int32_t CodeAt(int index) const
    {
        // ParseBoard passes indexes straight from a record, so negative and too large ones must
        // give 0 instead of reading outside the table. The sign is tested before the cast, which
        // would turn -1 into a huge number.
        return index >= 0 && static_cast<size_t>(index) < mTypes.size() ? mTypes[index].code : 0;
    }
    int16_t KindAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < mTypes.size() ? mTypes[index].kind : 0;
    }

    const SBuiltResource* Definition(int32_t code, int16_t variant) const
    {
        // A definition is filed under a tag made from the part code, with the variant as its id.
        return mModule.Find(partrec::PartCodeTag(code), variant);
    }

    // Whether the kind's first resistor model can fail; nullopt when the
    // definition or its record is missing.
    std::optional<bool> ModelCanFail(int32_t code, int16_t variant) const
    {
        // For kinds whose saved fields are the same with each model, the answer does not matter,
        // so no definition or model is needed here.
        if (!ExtrasDependOnModel(code))
            return false;
        const SBuiltResource* definition = Definition(code, variant);
        // The model's id is the 16-bit number right behind the description head, so the data must
        // reach two bytes past it.
        if (!definition || definition->data.size() < partrec::kDescriptionHeadSize + 2)
            return std::nullopt;
        const int16_t modelId = partrec::RecordField(definition->data.data(), partrec::kDescriptionHeadSize);
        const SBuiltResource* model = mModule.Find(partrec::kResistorTag, modelId);
        // Only a model of exactly the expected size is read, which also keeps the field at offset
        // 4 below inside the data.
        if (!model || model->data.size() != partrec::ModelRecordSize(partrec::kResistorTag))
            return std::nullopt;
        // {resistance mantissa, exponent}, then the failure mode.
        return partrec::RecordField(model->data.data(), 4) != 0;
    }

    const SModuleContent& Module() const { return mModule; }

private:
    // A reference, not a copy: the module must outlive this object.
    const SModuleContent& mModule;
    std::vector<partrec::SPartTypeEntry> mTypes;
    std::optional<SGrid> mGrid;
};

void CheckWireOnGrid(const std::string& where, const SWireRecord& wire, const SGrid& grid)
{
    // Testing the two ends is enough. WriteWireLine has already refused slanting wires, so the
    // holes between the ends lie on the same row or column.
    if (!grid.Holds(wire.fromRow, wire.fromColumn) || !grid.Holds(wire.toRow, wire.toColumn))
        throw ContentError(where + ": the wire leaves the board of " + std::to_string(grid.rows) + " rows and " +
                           std::to_string(grid.columns) + " columns");
}

// Columns run along x and rows along y. Row 2, column 3 is at x = 14 + 3 * 15 = 59 and y = 16 + 2
// * 15 = 46.
SBoardPoint HoleMiddle(int row, int column) { return {kInsetX + column * kCell, kInsetY + row * kCell}; }

// Where the part stands on the board picture: its picture and its legs'
// holes, the legs checked to be on the board.
SPlacedPart PlacePartOnGrid(const std::string& where, int32_t code, int16_t variant, const SPlacementRecord& placement,
                            const SGrid& grid, const SModuleContent& content)
{
    const SBuiltResource* definition = content.Find(partrec::PartCodeTag(code), variant);
    partrec::SDescriptionHead head;
    partrec::SPartAppearance appearance;
    // Stays null if the definition is missing, its head is unreadable or the appearance it names
    // is absent, so the one test below covers these cases.
    const SBuiltResource* look = nullptr;
    if (definition && partrec::ParseDescriptionHead(definition->data.data(), definition->data.size(), head) ==
                          partrec::RecordError::None)
        look = content.Find(partrec::kAppearanceTag, head.appearanceId);
    if (!look ||
        partrec::ParseAppearance(look->data.data(), look->data.size(), appearance) != partrec::RecordError::None ||
        appearance.connectors.empty())
        throw ContentError(where + ": " + CodeText(code) + " " + std::to_string(variant) +
                           " has no appearance with legs");
    const int16_t angle = placement.angle;
    // The placement names the hole of the first leg, not a corner of the picture. The leg's point
    // is turned with the part first, because the picture's position and the other legs are
    // measured from it. The check above guarantees that connectors[0] exists.
    const CPoint16 first = partrec::TurnPoint(CPoint16(appearance.connectors[0].x, appearance.connectors[0].y), 0,
                                              angle, appearance.width, appearance.height);
    SPlacedPart part;
    part.name = CodeText(code) + " " + std::to_string(variant) + " at " + std::to_string(placement.row) + " " +
                std::to_string(placement.column);
    part.firstHole = {placement.row, placement.column};
    const SBoardPoint firstHole = HoleMiddle(placement.row, placement.column);
    // At 90 and 270 degrees the picture lies on its side and its width and height change places.
    const bool turned = angle % 180 != 0;
    // Shifts the picture so that its first leg falls on the hole. If the turned leg is at (5, 7)
    // and the hole is 0,0 at (14, 16), the corner is at (9, 9).
    part.picture.left = firstHole.x - first.x;
    part.picture.top = firstHole.y - first.y;
    part.picture.right = part.picture.left + (turned ? appearance.height : appearance.width);
    part.picture.bottom = part.picture.top + (turned ? appearance.width : appearance.height);
    for (const partrec::SConnectorEntry& leg : appearance.connectors) {
        const CPoint16 turnedLeg = partrec::TurnPoint(CPoint16(leg.x, leg.y), 0, angle, appearance.width,
                                                      appearance.height);
        // Pixel distance from the first leg, converted to holes. The division cuts toward zero, so
        // with a pitch of 15 an offset of 44 gives 2 and one of -44 gives -2. Legs above or left
        // of the first one give negative steps, which Holds catches if they leave the board.
        const int row = placement.row + (turnedLeg.y - first.y) / kCell;
        const int column = placement.column + (turnedLeg.x - first.x) / kCell;
        if (!grid.Holds(row, column))
            throw ContentError(where + ": " + CodeText(code) + " " + std::to_string(variant) +
                               " has a leg off the board, at hole " + std::to_string(row) + "," +
                               std::to_string(column));
        part.legs.push_back(HoleMiddle(row, column));
    }
    return part;
}

// The card's rectangle on the board picture, checked to lie on it.
SPlacedCard PlaceFloaterOnGrid(const std::string& where, const SFloaterRecord& floater, const SGrid& grid,
                               const SModuleContent& content)
{
    const SBuiltResource* data = content.Find(kFloaterTag, floater.id);
    SFloaterDefinition definition;
    if (!data || !ParseFloaterDefinition(data->data.data(), data->data.size(), definition))
        throw ContentError(where + ": floater " + std::to_string(floater.id) + " has no FLT definition");
    // The definition gives the upright size. A card of 100 x 60 at 90 degrees covers 60 x 100
    // pixels.
    const bool turned = floater.angle % 180 != 0;
    const int width = turned ? definition.height : definition.width;
    const int height = turned ? definition.width : definition.height;
    // Only the far edges need a test, since WriteFloaterLine refuses negative x and y. A card may
    // end exactly at the picture's edge.
    if (floater.x + width > grid.width || floater.y + height > grid.height)
        throw ContentError(where + ": the floater does not lie on the board picture of " + std::to_string(grid.width) +
                           " x " + std::to_string(grid.height));
    SPlacedCard card;
    card.where = where;
    card.rect = {floater.x, floater.y, floater.x + width, floater.y + height};
    card.tip = PointerTip(floater.id, floater.angle, card.rect);
    return card;
}

// Checks the whole line before it writes the wire, then returns the record so that
// BuildBoardRecord can add the wire to the layout for the card check.
SWireRecord WriteWireLine(DataWriter& writer, const SLine& line, const std::optional<SGrid>& grid)
{
    // wire ROW COLUMN to ROW COLUMN [colour N] [width N] [state N]
    Expect(line, 3, "to", "wire ROW COLUMN to ROW COLUMN [colour N] [width N] [state N]");
    if (line.words.size() < 6)
        throw ContentError(line.where + ": expected 'wire ROW COLUMN to ROW COLUMN'");
    SWireRecord wire;
    wire.fromRow = static_cast<int16_t>(Int16Of(line.where, line.words[1], "row", 0));
    wire.fromColumn = static_cast<int16_t>(Int16Of(line.where, line.words[2], "column", 0));
    wire.toRow = static_cast<int16_t>(Int16Of(line.where, line.words[4], "row", 0));
    wire.toColumn = static_cast<int16_t>(Int16Of(line.where, line.words[5], "column", 0));
    if (wire.fromRow == wire.toRow && wire.fromColumn == wire.toColumn)
        throw ContentError(line.where + ": a wire joins two different holes");
    // The test above has refused equal ends, so after this one exactly one of row and column
    // differs.
    if (wire.fromRow != wire.toRow && wire.fromColumn != wire.toColumn)
        throw ContentError(line.where + ": a wire runs along a row or a column");
    std::map<std::string, std::string> options = Options(line, 6);
    // The source words map to differently named record fields: colour to type, width to variant,
    // state to selection. Colour and width must not be negative, while state may be. An option
    // left out keeps the record's default.
    if (const auto colour = TakeOption(options, "colour"))
        wire.type = static_cast<int16_t>(Int16Of(line.where, *colour, "colour", 0));
    if (const auto width = TakeOption(options, "width"))
        wire.variant = static_cast<int16_t>(Int16Of(line.where, *width, "width", 0));
    if (const auto state = TakeOption(options, "state"))
        wire.selection = static_cast<int16_t>(Int16Of(line.where, *state, "state"));
    NoOptionsLeft(line, options);
    if (grid)
        CheckWireOnGrid(line.where, wire, *grid);
    WriteWire(writer, wire);
    return wire;
}

// Returns where the part stands when the module has the board picture.
std::optional<SPlacedPart> WritePartLine(DataWriter& writer, const SLine& line, const PartKnowledge& parts)
{
    // part CODE VARIANT at ROW COLUMN [angle A] [state S] [FIELD VALUE]...
    const char* usage = "part CODE VARIANT at ROW COLUMN [angle A] [state S] [FIELD VALUE]...";
    Expect(line, 3, "at", usage);
    if (line.words.size() < 6)
        throw ContentError(line.where + ": expected '" + usage + "'");
    const std::string& codeText = line.words[1];
    // The three characters are indexed directly below, so the length has to be checked first.
    if (codeText.size() != 3)
        throw ContentError(line.where + ": '" + codeText + "' is not a part code of three letters");
    const int32_t code = MakePartCode(codeText[0], codeText[1], codeText[2]);
    const int index = parts.IndexOf(code);
    if (index < 0)
        throw ContentError(line.where + ": " + codeText + " is not in BTP 101");
    // The kind's saved fields must be known to write the record, and ParseBoard needs the same
    // knowledge to find where the next part starts.
    if (parts.KindAt(index) != partrec::kKindSupplied || !KnowsPartExtras(code))
        throw ContentError(line.where + ": " + codeText + " parts cannot be written into a board record here");
    const int16_t variant = static_cast<int16_t>(Int16Of(line.where, line.words[2], "variant"));
    if (!parts.Definition(code, variant))
        throw ContentError(line.where + ": " + codeText + " " + line.words[2] + " has no definition");
    // Decides which saved fields the part has. ParseBoard asks the same question of the same
    // module, so both sides agree on the size of the part's data.
    const std::optional<bool> canFail = parts.ModelCanFail(code, variant);
    if (!canFail)
        throw ContentError(line.where + ": the resistor model of " + codeText + " " + line.words[2] +
                           " is missing or damaged");

    SPlacementRecord placement;
    placement.row = static_cast<int16_t>(Int16Of(line.where, line.words[4], "row", 0));
    placement.column = static_cast<int16_t>(Int16Of(line.where, line.words[5], "column", 0));
    // One map serves the placement options and the kind's own fields. "angle" and "state" are
    // taken out first, and the loop over the saved fields takes the rest.
    std::map<std::string, std::string> options = Options(line, 6);
    if (const auto angle = TakeOption(options, "angle"))
        placement.angle = static_cast<int16_t>(AngleOf(line.where, *angle));
    if (const auto state = TakeOption(options, "state"))
        placement.selection = static_cast<int16_t>(Int16Of(line.where, *state, "state"));
    std::optional<SPlacedPart> placed;
    // Runs before anything of this part is written, and throws if a leg is off the board. Without
    // a grid the part is written unchecked and the result stays empty.
    if (parts.Grid())
        placed = PlacePartOnGrid(line.where, code, variant, placement, *parts.Grid(), parts.Module());

    // Table index, variant, placement and then the saved fields: ParseBoard reads them in this
    // order, so a change here needs the same change there.
    writer.WriteValue<int16_t>(static_cast<int16_t>(index));
    writer.WriteValue<int16_t>(variant);
    WritePlacement(writer, placement);
    // The kind's saved fields in their order; a field not given is 0.
    for (const SExtraField& field : PartExtraFields(code, *canFail)) {
        const std::optional<std::string> value = TakeOption(options, field.name);
        if (field.type == FieldType::Double)
            writer.WriteValue<double>(value ? DoubleOf(line.where, *value, field.name) : 0.0);
        else
            writer.WriteValue<int16_t>(value ? static_cast<int16_t>(Int16Of(line.where, *value, field.name)) : 0);
    }
    // Has to wait until the loop above has taken the kind's fields, as their names are not known
    // before.
    NoOptionsLeft(line, options);
    return placed;
}

// Returns the card's rectangle when the module has the board picture.
std::optional<SPlacedCard> WriteFloaterLine(DataWriter& writer, const SLine& line, const PartKnowledge& parts)
{
    // floater ID at X Y [angle A] beside ROW,COLUMN
    Expect(line, 2, "at", "floater ID at X Y [angle A] beside ROW,COLUMN");
    if (line.words.size() < 5)
        throw ContentError(line.where + ": expected 'floater ID at X Y [angle A] beside ROW,COLUMN'");
    SFloaterRecord floater;
    floater.id = static_cast<int16_t>(Int16Of(line.where, line.words[1], "floater id", 0));
    floater.x = static_cast<int16_t>(Int16Of(line.where, line.words[3], "x", 0));
    floater.y = static_cast<int16_t>(Int16Of(line.where, line.words[4], "y", 0));
    std::map<std::string, std::string> options = Options(line, 5);
    if (const auto angle = TakeOption(options, "angle"))
        floater.angle = static_cast<int16_t>(AngleOf(line.where, *angle));
    // Kept outside the floater record: the hole serves the check of the card's place and is not
    // written to the board.
    std::optional<SBoardHole> beside;
    if (const auto hole = TakeOption(options, "beside")) {
        // "3,4" means row 3, column 4. A second comma stays in the column's text and is refused
        // there as not a number.
        const size_t comma = hole->find(',');
        if (comma == std::string::npos)
            throw ContentError(line.where + ": expected 'beside ROW,COLUMN' (the first leg of the part it points at)");
        beside = SBoardHole{Int16Of(line.where, hole->substr(0, comma), "row", 0),
                            Int16Of(line.where, hole->substr(comma + 1), "column", 0)};
    }
    NoOptionsLeft(line, options);
    // Tested here as well because PlaceFloaterOnGrid, which looks up the definition too, runs only
    // when the module has the board picture.
    if (!parts.Module().Find(kFloaterTag, floater.id))
        throw ContentError(line.where + ": floater " + line.words[1] + " has no FLT definition");
    std::optional<SPlacedCard> card;
    if (parts.Grid())
        card = PlaceFloaterOnGrid(line.where, floater, *parts.Grid(), parts.Module());
    // Every floater is a pointer (the cards, the arrow, the star): one that
    // names no part could stand anywhere, so it must say which it means.
    if (!beside)
        throw ContentError(line.where + ": the floater names no part: add 'beside ROW,COLUMN' (the first leg of the "
                                        "part it points at)");
    // Without a grid there is no card to check. The hole must still be given in the source but is
    // then not used.
    if (card) {
        card->namesPart = true;
        card->beside = *beside;
    }
    WriteFloater(writer, floater);
    return card;
}

// A board record read back with the module's knowledge of the kinds.
struct SParsedPart {
    int32_t code = 0;
    int16_t variant = 0;
    SPlacementRecord placement;
};
struct SParsedBoard {
    std::vector<SWireRecord> wires;
    std::vector<SParsedPart> parts;
    std::vector<SFloaterRecord> floaters;
};

// Reads a record the way BuildBoardRecord lays it out: header, then counted wires, parts and
// floaters. It gives up on the whole board at the first thing it cannot follow.
std::optional<SParsedBoard> ParseBoard(const std::vector<uint8_t>& data, const PartKnowledge& parts)
{
    bool swap = false;
    SBoardHeader header;
    if (CheckBoardHeader(data.data(), data.size(), &swap, &header) != HeaderError::None)
        return std::nullopt;
    // The header check finds out whether the numbers are in the other byte order, and the reader
    // then swaps them as it goes.
    DataReader reader = DataReader::OverCopy(data.data(), static_cast<int32_t>(data.size()), swap ? 1 : 0);
    SkipBoardHeader(reader, header);
    SParsedBoard board;
    const int16_t wires = reader.ReadValue<int16_t>();
    for (int16_t i = 0; i < wires && !reader.Failed(); ++i) {
        SWireRecord wire;
        if (ReadWire(reader, wire))
            board.wires.push_back(wire);
    }
    const int16_t count = reader.ReadValue<int16_t>();
    for (int16_t i = 0; i < count && !reader.Failed(); ++i) {
        SParsedPart part;
        const int16_t index = reader.ReadValue<int16_t>();
        part.variant = reader.ReadValue<int16_t>();
        part.code = parts.CodeAt(index);
        const std::optional<bool> canFail = parts.ModelCanFail(part.code, part.variant);
        // Parts carry no size of their own. If the kind's fields are unknown, the start of the
        // next part cannot be found, so the rest of the record is unreadable.
        if (!KnowsPartExtras(part.code) || !canFail)
            return std::nullopt;
        part.placement.row = reader.ReadValue<int16_t>();
        part.placement.column = reader.ReadValue<int16_t>();
        part.placement.angle = reader.ReadValue<int16_t>();
        part.placement.selection = reader.ReadValue<int16_t>();
        // Read just to move past the saved fields, whose total size follows from the kind and the
        // model.
        std::vector<uint8_t> extras(ExtraSize(PartExtraFields(part.code, *canFail)));
        reader.Read(extras.data(), static_cast<int32_t>(extras.size()));
        board.parts.push_back(part);
    }
    // Records of earlier versions end after the parts, so reading a count here would run past
    // their end.
    if (header.version >= kFloaterVersion) {
        const int16_t floaters = reader.ReadValue<int16_t>();
        for (int16_t i = 0; i < floaters && !reader.Failed(); ++i) {
            SFloaterRecord floater;
            floater.id = reader.ReadValue<int16_t>();
            if (ReadFloaterPlace(reader, floater))
                board.floaters.push_back(floater);
        }
    }
    // Bytes left over are as bad as missing ones: both show that a count or a part's size was not
    // what the reader took it for.
    if (reader.Failed() || reader.Remaining() != 0)
        return std::nullopt;
    return board;
}

} // namespace

// Sorts the source lines by kind, writes them as three counted blocks and then checks the cards
// against the finished layout. Lines of different kinds may be mixed in the source, and their
// order within a kind is kept.
std::vector<uint8_t> BuildBoardRecord(const SKindInput& in, const SModuleContent& module)
{
    if (in.args.size() != 1)
        in.Fail("expected 'board SOURCE'");
    const PartKnowledge parts(module);
    const std::vector<SLine> lines = TextLines(in, in.args[0]);
    // These lists point into `lines`, which must stay unchanged while they are in use.
    std::vector<const SLine*> wires;
    std::vector<const SLine*> partLines;
    std::vector<const SLine*> floaters;
    for (const SLine& line : lines) {
        if (line.words[0] == "wire")
            wires.push_back(&line);
        else if (line.words[0] == "part")
            partLines.push_back(&line);
        else if (line.words[0] == "floater")
            floaters.push_back(&line);
        else
            throw ContentError(line.where + ": expected a 'wire', 'part' or 'floater' line");
    }
    // Part codes are stored as positions in this table. A board of wires and floaters alone can be
    // built without it.
    if (!partLines.empty() && !parts.HasTypes())
        in.Fail("the module has no BTP 101 to name its parts by");
    // The counts are written as int16_t, so a longer list would turn into a wrong or negative
    // count.
    if (wires.size() > 0x7FFF || partLines.size() > 0x7FFF || floaters.size() > 0x7FFF)
        in.Fail("a board holds at most 32767 of each");
    DataWriter writer(8);
    WriteBoardHeader(writer);
    SBoardLayout layout;
    std::vector<SPlacedCard> cards;
    writer.WriteValue<int16_t>(static_cast<int16_t>(wires.size()));
    for (const SLine* line : wires) {
        const SWireRecord wire = WriteWireLine(writer, *line, parts.Grid());
        layout.wires.push_back({HoleMiddle(wire.fromRow, wire.fromColumn), HoleMiddle(wire.toRow, wire.toColumn)});
    }
    writer.WriteValue<int16_t>(static_cast<int16_t>(partLines.size()));
    // Parts come back empty when the module has no board picture. The floaters below do the same,
    // so the final check then gets no cards.
    for (const SLine* line : partLines)
        if (std::optional<SPlacedPart> part = WritePartLine(writer, *line, parts))
            layout.parts.push_back(std::move(*part));
    writer.WriteValue<int16_t>(static_cast<int16_t>(floaters.size()));
    for (const SLine* line : floaters)
        if (std::optional<SPlacedCard> card = WriteFloaterLine(writer, *line, parts))
            cards.push_back(std::move(*card));
    // Each card beside the part it points at, as a child reads it.
    CheckCardsBesideTheirParts(cards, layout);
    return std::vector<uint8_t>(writer.Data(), writer.Data() + writer.Size());
}

std::vector<uint8_t> BuildFloaterDefinition(const SKindInput& in)
{
    if (in.args.size() % 2 != 0)
        in.Fail("expected 'floater picture P rows N width W height H [group G] [order K]'");
    std::map<std::string, std::string> fields;
    for (size_t i = 0; i < in.args.size(); i += 2)
        if (!fields.emplace(in.args[i], in.args[i + 1]).second)
            in.Fail("'" + in.args[i] + "' is given twice");
    // Takes a field out of the map and checks its range. A missing field gives the fallback, or an
    // error if there is none. This relies on in.Fail not returning, since the fallback is read
    // right after it.
    auto take = [&](const char* name, int lowest, int highest, std::optional<int> fallback) {
        const auto found = fields.find(name);
        if (found == fields.end()) {
            if (!fallback)
                in.Fail(std::string("'") + name + "' is missing");
            return *fallback;
        }
        const int value = Int16Of(in.where, found->second, name, lowest, highest);
        fields.erase(found);
        return value;
    };
    SFloaterDefinition definition;
    // The upper limit is 32766 and not 32767 because the turned picture has the next id, as
    // CheckBoardResources expects, and that one must fit as well.
    definition.picture = static_cast<int16_t>(take("picture", 0, 32766, std::nullopt));
    definition.rows = static_cast<int16_t>(take("rows", 1, 32767, std::nullopt));
    definition.width = static_cast<int16_t>(take("width", 1, 640, std::nullopt));
    definition.height = static_cast<int16_t>(take("height", 1, 480, std::nullopt));
    definition.group = static_cast<int16_t>(take("group", 0, partrec::kInventoryGroupCount - 1, 0));
    definition.orderKey = static_cast<int16_t>(take("order", -32768, 32767, 0));
    // What the calls above have not taken out is a name this form does not know.
    if (!fields.empty())
        in.Fail("unknown field '" + fields.begin()->first + "'");
    return EncodeFloaterDefinition(definition);
}

// Looks at the module's built resources together, so it can follow references between them:
// floaters to their pictures, the idea list to its ideas, and boards to the part table and models.
void CheckBoardResources(const SModuleContent& content)
{
    const PartKnowledge parts(content);
    for (const auto& [key, resource] : content.resources) {
        const auto [tag, id] = key;
        if (tag == kFloaterTag) {
            SFloaterDefinition definition;
            if (!ParseFloaterDefinition(resource.data.data(), resource.data.size(), definition))
                throw ContentError(resource.where + ": the floater definition is damaged");
            // A floater has two pictures: the upright one under the id it names and the one turned
            // on its side under the next id.
            for (int turned = 0; turned < 2; ++turned) {
                const int32_t pictureId = content.FullId(definition.picture) + turned;
                const SBuiltResource* picture = content.Find(restag::kSPR, pictureId);
                if (!picture)
                    throw ContentError(resource.where + ": the picture SPR " + std::to_string(pictureId) +
                                       " is missing");
                spriteres::SSpriteInfo info;
                if (spriteres::ParseSpriteHeader(picture->data.data(), picture->data.size(), info) !=
                    spriteres::SpriteError::None)
                    throw ContentError(picture->where + ": SPR " + std::to_string(pictureId) +
                                       " cannot be read back");
                // The sheet is two cells wide and `rows` cells high. For a card of 100 x 60 with 3
                // rows, the upright sheet must be 200 x 180 and the turned one 120 x 300.
                const int cellWidth = turned ? definition.height : definition.width;
                const int cellHeight = turned ? definition.width : definition.height;
                if (info.width != 2 * cellWidth || info.height != definition.rows * cellHeight)
                    throw ContentError(resource.where + ": SPR " + std::to_string(pictureId) + " is " +
                                       std::to_string(info.width) + " x " + std::to_string(info.height) +
                                       ", not 2 cells of " + std::to_string(cellWidth) + " x " +
                                       std::to_string(cellHeight) + " in " + std::to_string(definition.rows) +
                                       " rows");
            }
        } else if (tag == kIdeaListTag && content.module == 2 && id == content.FullId(kIdeaListId)) {
            // The lab's idea list; other modules keep other lists under
            // this tag.
            const std::vector<int16_t> ids = ParseIdeaList(resource.data.data(), resource.data.size());
            // Reads the stored count itself, low byte first, to compare it with what ParseIdeaList
            // returned. Data too short for a count gives -1, which the test below refuses.
            const int16_t count = resource.data.size() >= kCountSize
                                      ? static_cast<int16_t>(resource.data[0] | (resource.data[1] << 8))
                                      : int16_t{-1};
            // The size must match exactly too, so neither a cut list nor extra bytes behind the
            // last id pass.
            if (count < 0 || static_cast<size_t>(count) != ids.size() ||
                resource.data.size() != kCountSize + 2 * ids.size())
                throw ContentError(resource.where + ": the idea list's count is not the number of its ids");
            for (const int16_t idea : ids)
                if (!content.Find(kIdeaTag, idea))
                    throw ContentError(resource.where + ": the idea list names IDA " + std::to_string(idea) +
                                       ", which the module does not have");
        } else if (tag == kIdeaTag) {
            // Reads the board back with this module's own part table and models, so a record that
            // no longer fits them is found here.
            const std::optional<SParsedBoard> board = ParseBoard(resource.data, parts);
            if (!board)
                throw ContentError(resource.where + ": the board record cannot be read back");
        }
    }
}

} // namespace content
