// SPDX-License-Identifier: GPL-3.0-or-later
// The ready-made labs of the data folder (lab2000.rsc): every lab of the
// slot table has its name, its board and the picture the lab itself makes
// of that board, and once loaded it does what its name promises: bulbs
// light, buttons ring, the fuse blows when a second bulb is switched on.
//
// With ZARAVI_LAB_SHOTS set to a folder, the screen after each lab loads
// is written there as a PNG, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/HandleTable.h"
#include "Engine/Core/ResourceCalls.h"
#include "Engine/Display/SpriteCalls.h"
#include "Engine/Display/ToolboxDrawing.h"
#include "LabEngine.h"
#include "Platform/BinaryFile.h"
#include "Ruvuzivi/Parts/Fuse.h"
#include "Ruvuzivi/Simulator/CircuitAnalyzer.h"
#include "Ruvuzivi/Parts/LightBulb.h"
#include "Ruvuzivi/Parts/OnOffSwitch.h"
#include "Ruvuzivi/Parts/PoweredPart.h"
#include "Ruvuzivi/Parts/RotaryControl.h"
#include "Ruvuzivi/Parts/TwoWaySwitch.h"
#include "Ruvuzivi/Parts/CircuitFloater.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Workbench/CircuitPartEditModeButtonGroup.h"
#include "Ruvuzivi/Workbench/BoardCards.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Support/PngFile.h"
#include "Tools/CardPlaceCheck.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace code = partrec::code;

constexpr int16_t kReadyMadeNumber = 2000;
const ResTag kSlot = MakeResTag("slot");
const ResTag kName = MakeResTag("text");
const ResTag kBoard = MakeResTag("data");

struct SCardLine;

class LabFilesShipped : public wbtest::LabEngine {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LabEngine::SetUp());
        const std::filesystem::path path = std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "lab2000.rsc";
        ASSERT_EQ(file.Open(path, platform::BinaryFile::Access::Read, false, false), 0) << path;
        ASSERT_EQ(container.OpenOnFile(kReadyMadeNumber, &file), 0);
    }
    void TearDown() override
    {
        container.Close();
        file.Close();
        LabEngine::TearDown();
    }

    Bytes Resource(ResTag type, int16_t id)
    {
        Handle handle = container.GetResource(type, id);
        if (!handle)
            return {};
        const uint8_t* bytes = DerefHandle(handle);
        Bytes out(bytes, bytes + container.GetResourceSize(handle));
        container.ReleaseResource(handle);
        return out;
    }
    // The labs of the slot table in slot order (big-endian {word, id}).
    std::vector<int16_t> Slots()
    {
        const Bytes table = Resource(kSlot, kReadyMadeNumber);
        std::vector<int16_t> labs;
        for (size_t i = 0; i + 4 <= table.size(); i += 4)
            labs.push_back(static_cast<int16_t>((table[i + 2] << 8) | table[i + 3]));
        return labs;
    }
    // As the lab loads a lab the picker hands back.
    bool LoadLab(int16_t id)
    {
        const Bytes record = Resource(kBoard, id);
        const bool taken = board->Load(record.data(), static_cast<int32_t>(record.size()), 1, 0, 1);
        GetCurrentModule()->RunDeferredDisposals();
        return taken;
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i) {
            AdvanceToNextTick();
            app.Tick();
        }
    }
    int Powered()
    {
        int powered = 0;
        for (CircuitPart* part : board->GetParts())
            if (auto* shows = dynamic_cast<PoweredPart*>(part))
                powered += shows->IsPowered() ? 1 : 0;
        return powered;
    }
public:
    // The nth part of the kind on the board, oldest first.
    template <class T>
    T* Nth(int n)
    {
        std::vector<T*> found;
        for (CircuitPart* part : board->GetParts())
            if (auto* p = dynamic_cast<T*>(part))
                found.insert(found.begin(), p); // the board keeps the newest first
        return n < static_cast<int>(found.size()) ? found[static_cast<size_t>(n)] : nullptr;
    }
    // The hand picked on the palette, then a press and release on the
    // part's picture at a place across it (0 its left or top end, 1 its
    // middle, 2 its right or bottom end), clear of its legs.
    void ClickWithTheHand(CircuitBoardPart* part, int place)
    {
        SetEditMode(kEditModeOperate);
        const CRect16 frame = part->GetFrameRect();
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        const bool wide = w > h;
        const CPoint16 at = wide ? CPoint16(static_cast<int16_t>(frame.left + w * (2 * place + 1) / 6),
                                            static_cast<int16_t>(frame.top + h / 4))
                                 : CPoint16(static_cast<int16_t>(frame.left + w / 4),
                                            static_cast<int16_t>(frame.top + h * (2 * place + 1) / 6));
        PressAt(at, {{at.x, at.y, false}});
        EXPECT_EQ(ClickItem(part, at), 1) << "the click is the part's";
        SetEditMode(kEditModeMove);
    }
protected:
    bool FuseBlown()
    {
        Fuse* fuse = Nth<Fuse>(0);
        return fuse && fuse->IsModelBroken();
    }
    void Shoot(int16_t id)
    {
        const char* folder = std::getenv("ZARAVI_LAB_SHOTS");
        if (!folder || !*folder)
            return;
        Step(2);
        app.SafePaint();
        std::vector<uint8_t> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[static_cast<size_t>(y * 640 + x)] = Work(x, y);
        uint8_t rgb[768];
        int16_t count = 0;
        GetScreenPaletteRGB(rgb, &count);
        std::array<std::array<uint8_t, 3>, 256> palette{};
        for (size_t i = 0; i < 256; ++i)
            palette[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
        const auto path = std::filesystem::path(folder) / ("lab-" + std::to_string(id) + ".png");
        EXPECT_TRUE(testsupport::WritePalettedPng(path, 640, 480, pixels, palette)) << path;
    }

    // Every floater of the labs' and the ideas' boards, each board loaded
    // as the lab loads it, with the floater's line of the board text.
    void ForEachShippedFloater(const std::function<void(CircuitFloater*, const SCardLine&)>& check);

    platform::BinaryFile file;
    CRscFile container;
};

TEST_F(LabFilesShipped, EverySlotsLabLoadsWithItsNameAndThePictureTheLabMakesOfIt)
{
    const std::vector<int16_t> labs = Slots();
    ASSERT_GE(labs.size(), 10u);
    std::vector<std::string> names;
    for (size_t slot = 0; slot < labs.size(); ++slot) {
        const int16_t id = labs[slot];
        SCOPED_TRACE("lab " + std::to_string(id));
        EXPECT_EQ(id, static_cast<int16_t>(slot + 1)) << "the labs fill the slots in order, none empty";
        const Bytes name = Resource(kName, id);
        ASSERT_FALSE(name.empty());
        EXPECT_LE(name.size(), 20u) << "a name fits under its picture";
        for (const uint8_t c : name)
            EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "plain letters only";
        names.emplace_back(name.begin(), name.end());

        ASSERT_TRUE(LoadLab(id)) << board->GetLoadError();
        EXPECT_FALSE(board->GetParts().empty());
        board->SolveNow();
        EXPECT_FALSE(board->GetWireLayout() == nullptr);

        // Loading again gives the same board, so its picture is the one the
        // build stored.
        ASSERT_TRUE(LoadLab(id)) << board->GetLoadError();
        const int16_t thumbnail = MakeLabThumbnail(*board);
        ASSERT_GE(thumbnail, 0);
        const Bytes fresh = EncodeThumbnail(thumbnail);
        DeleteSprite(thumbnail);
        const Bytes stored = Resource(rscfile::kThumbnailType, id);
        ASSERT_EQ(stored.size(), 4u + kLabThumbnailWidth * kLabThumbnailHeight);
        EXPECT_TRUE(stored == fresh) << "the stored picture is the lab's own drawing of the loaded board";
        const int16_t shown = DecodeThumbnail(stored.data(), stored.size());
        EXPECT_GE(shown, 0);
        DeleteSprite(shown);
        Shoot(id);
    }
    // Every name is its own.
    std::map<std::string, int> count;
    for (const std::string& name : names)
        EXPECT_EQ(++count[name], 1) << name;
}

// What a child does with each lab, and what the lab then shows: the
// parts that show power (bulbs, LEDs, motors, buzzers and bells) and the
// fuse.
TEST_F(LabFilesShipped, EachLabDoesWhatItsNameSays)
{
    struct SStep {
        const char* what;
        std::function<void(LabFilesShipped&)> act;
        int ticks;
        int powered;
        bool blown;
    };
    struct SLab {
        int16_t id;
        int poweredAtStart;
        std::vector<SStep> steps;
    };
    auto close = [](int n) { return [n](LabFilesShipped& t) { t.Nth<OnOffSwitch>(n)->Close(0); }; };
    auto open = [](int n) { return [n](LabFilesShipped& t) { t.Nth<OnOffSwitch>(n)->Open(0); }; };
    auto knob = [](int16_t position) {
        return [position](LabFilesShipped& t) { t.Nth<RotaryControl>(0)->SetPosition(position, 0); };
    };
    // The child's click on the nth switch of the kind, with the palette's
    // hand, at a place across its picture (0 its left or top end, 1 its
    // middle, 2 its right or bottom end), as the lab takes a click.
    auto click = [](auto kind, int n, int place = 1) {
        return [n, place](LabFilesShipped& t) {
            using Kind = std::remove_pointer_t<decltype(kind)>;
            Kind* part = t.Nth<Kind>(n);
            ASSERT_NE(part, nullptr);
            t.ClickWithTheHand(part, place);
        };
    };
    OnOffSwitch* const onOff = nullptr;
    TwoWaySwitch* const twoWay = nullptr;
    const SLab labs[] = {
        {1, 1, {}},                                      // a bulb lights
        {2, 2, {}},                                      // two bulbs in a row both glow
        {3, 2, {}},                                      // side by side both glow
        {4, 0, {{"switch on", click(onOff, 0), 4, 1, false}, {"and off", click(onOff, 0), 4, 0, false}}},
        {5, 0, {{"press", close(0), 4, 1, false}, {"let go", open(0), 4, 0, false}}},
        {6, 0, {{"switch on: the motor turns", click(onOff, 0), 4, 1, false}, {"and off", click(onOff, 0), 4, 0, false}}},
        {7,
         0,
         {{"front door", close(0), 4, 1, false},
          {"let go", open(0), 4, 0, false},
          {"back door", close(1), 4, 1, false}}},
        {8, 1, {{"turn down", knob(4), 4, 0, false}, {"and up", knob(0), 4, 1, false}}},
        {9, 1, {}}, // the LED glows and does not burn
        {10, 1, {{"the second bulb", close(0), 30, 0, true}}},
        // Every click on either switch, wherever on it, turns the light
        // on or off.
        {11,
         1,
         {{"upstairs, in the middle", click(twoWay, 0), 4, 0, false},
          {"downstairs, in the middle", click(twoWay, 1), 4, 1, false},
          {"upstairs, at the left", click(twoWay, 0, 0), 4, 0, false},
          {"upstairs, at the right", click(twoWay, 0, 2), 4, 1, false},
          {"downstairs, at the left", click(twoWay, 1, 0), 4, 0, false},
          {"downstairs, at the right", click(twoWay, 1, 2), 4, 1, false},
          {"downstairs, in the middle again", click(twoWay, 1), 4, 0, false}}},
        // Every click on its switch throws the lever over: to the bulb,
        // which flashes, and back to the battery, which fills the
        // capacitor again.
        {12,
         0,
         {{"charged, then clicked over", click(twoWay, 0), 0, 1, false},
          {"still glowing a second later", nullptr, 60, 1, false},
          {"the flash is over", nullptr, 180, 0, false},
          {"clicked back at its left end: filling up", click(twoWay, 0, 0), 180, 0, false},
          {"clicked over at its right end: another flash", click(twoWay, 0, 2), 4, 1, false},
          {"and over", nullptr, 240, 0, false},
          {"clicked back in the middle", click(twoWay, 0), 180, 0, false},
          {"clicked over in the middle: another flash", click(twoWay, 0), 4, 1, false}}},
        {13, 1, {{"the cell on the middle leg", close(0), 4, 0, false}, {"and off", open(0), 4, 1, false}}},
    };
    const std::vector<int16_t> slots = Slots();
    ASSERT_EQ(slots.size(), std::size(labs)) << "every shipped lab is in this table";
    for (const SLab& lab : labs) {
        SCOPED_TRACE("lab " + std::to_string(lab.id));
        ASSERT_TRUE(LoadLab(lab.id)) << board->GetLoadError();
        Step(30);
        EXPECT_EQ(Powered(), lab.poweredAtStart);
        EXPECT_FALSE(FuseBlown());
        for (const SStep& step : lab.steps) {
            SCOPED_TRACE(step.what);
            if (step.act) {
                step.act(*this);
                board->SolveNow();
            }
            Step(step.ticks);
            EXPECT_EQ(Powered(), step.powered);
            EXPECT_EQ(FuseBlown(), step.blown);
        }
    }
}

// A card that asks for a click or a turn works only with the palette's
// hand (a click in the move mode drags, as it does everywhere): each such
// card of the labs and the ideas shows that hand as the palette's button
// does, pixel for pixel, beside its word. Lab 4 shows what the card is
// for: its switch does not work in the move mode, and with the hand it
// lights the bulb.
TEST_F(LabFilesShipped, EveryCardThatAsksForAClickOrATurnShowsThePalettesHand)
{
    constexpr int16_t kClickCard = 2;
    constexpr int16_t kTurnCard = 4;
    constexpr uint8_t kWhite = 24;
    constexpr uint8_t kInk = 25;
    EFilmStrip* hand = CircuitPartEditModeButtonGroup::GetInstance()->GetModeButton(kEditModeOperate);
    ASSERT_NE(hand, nullptr);
    // Where the card draws the hand, from its top-left: the card pointing
    // left (as drawn), and pointing right (turned by 180 degrees).
    const CPoint16 handOnCard[2] = {{6, -2}, {3, -2}};
    int cards = 0;
    auto checkCards = [&](const std::string& what) {
        Step(2);
        app.SafePaint();
        const CPoint16 button = hand->GetLocation();
        for (CircuitFloater* floater : board->GetFloaters()) {
            if (floater->GetId() != kClickCard && floater->GetId() != kTurnCard)
                continue;
            SCOPED_TRACE(what + ", card " + std::to_string(floater->GetId()));
            ASSERT_EQ(floater->GetAngle() % 180, 0) << "the shipped cards lie flat";
            const CPoint16 card = floater->GetLocation() + handOnCard[floater->GetAngle() >= 180 ? 1 : 0];
            // The hand's own pixels on the button, below its shine: its
            // white and its outline.
            int same = 0, checked = 0;
            for (int y = 6; y < 20; ++y)
                for (int x = 4; x < 19; ++x) {
                    const uint8_t there = Work(button.x + x, button.y + y);
                    if (there != kWhite && there != kInk)
                        continue;
                    ++checked;
                    same += Work(card.x + x, card.y + y) == there ? 1 : 0;
                }
            EXPECT_GT(checked, 40) << "the button's hand is there to compare with";
            EXPECT_EQ(same, checked) << "the card shows the palette's hand";
            ++cards;
        }
    };
    for (const int16_t id : Slots()) {
        ASSERT_TRUE(LoadLab(id)) << board->GetLoadError();
        checkCards("lab " + std::to_string(id));
    }
    for (int16_t id = 1; board->LoadResource(MakeResTag("IDA"), id, 1, 0, 1); ++id)
        checkCards("idea " + std::to_string(id));
    EXPECT_GE(cards, 10);

    ASSERT_TRUE(LoadLab(4)) << board->GetLoadError();
    Step(4);
    OnOffSwitch* lever = Nth<OnOffSwitch>(0);
    ASSERT_EQ(GetEditMode(), kEditModeMove);
    const CRect16 frame = lever->GetFrameRect();
    const CPoint16 middle((frame.left + frame.right) / 2, frame.top + (frame.bottom - frame.top) / 4);
    PressAt(middle, {{middle.x, middle.y, false}});
    ClickItem(lever, middle);
    board->SolveNow();
    Step(4);
    EXPECT_FALSE(lever->IsClosed()) << "in the move mode a click is a drag that goes nowhere";
    EXPECT_EQ(Powered(), 0);
    ClickWithTheHand(lever, 1);
    board->SolveNow();
    Step(4);
    EXPECT_TRUE(lever->IsClosed());
    EXPECT_EQ(Powered(), 1);
}

// A child must see what the dimmer and the capacitor do: the bulb goes
// through its glow levels (rows 3 bright to 0 dark) a knob step at a time,
// and fades through them as the capacitor empties, over more than a second.
TEST_F(LabFilesShipped, TheDimmerAndTheFlashTakeTheBulbThroughEveryGlowLevel)
{
    ASSERT_TRUE(LoadLab(8)) << board->GetLoadError();
    Step(4);
    std::vector<int16_t> rows;
    for (int16_t position = 0; position < 5; ++position) {
        Nth<RotaryControl>(0)->SetPosition(position, 0);
        board->SolveNow();
        Step(4);
        rows.push_back(Nth<LightBulb>(0)->GetRow());
    }
    EXPECT_EQ(rows, (std::vector<int16_t>{3, 2, 1, 1, 0}));

    // Three seconds to fill up from the battery (0.22 s a time constant).
    ASSERT_TRUE(LoadLab(12)) << board->GetLoadError();
    Step(180);
    Nth<TwoWaySwitch>(0)->SetPosition(2, 0);
    board->SolveNow();
    const double start = board->GetAnalyzer()->GetCircuitState()->wallClockSeconds;
    std::vector<int16_t> seen;
    std::map<int16_t, double> firstAt;
    for (int tick = 0; tick < 600 && board->GetAnalyzer()->GetCircuitState()->wallClockSeconds - start < 5; ++tick) {
        Step(1);
        const int16_t row = Nth<LightBulb>(0)->GetRow();
        if (seen.empty() || seen.back() != row) {
            seen.push_back(row);
            firstAt[row] = board->GetAnalyzer()->GetCircuitState()->wallClockSeconds - start;
        }
    }
    EXPECT_EQ(seen, (std::vector<int16_t>{3, 2, 1, 0}));
    // Bright for most of a second, dark after three: 4.5 V through 10 ohm
    // at 2.2 s a time constant, the glow levels at 1, 0.5 and 0.1 W.
    EXPECT_NEAR(firstAt[2], 0.78, 0.15);
    EXPECT_NEAR(firstAt[0], 3.3, 0.3);
}

// The boards of a manifest's lines "KEY ID board FILE" (the labs' "data",
// the ideas' "IDA"): id and the board text's file, beside the manifest.
std::vector<std::pair<int16_t, std::filesystem::path>> BoardsOf(const std::filesystem::path& manifest,
                                                                 const std::string& key)
{
    std::ifstream in(manifest);
    std::vector<std::pair<int16_t, std::filesystem::path>> boards;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first, kind, file;
        int id = 0;
        if (words >> first >> id >> kind >> file && first == key && kind == "board")
            boards.emplace_back(static_cast<int16_t>(id), manifest.parent_path() / file);
    }
    return boards;
}

struct SCardLine {
    int id = 0;
    CircuitBoardPosition beside;
};

// The floater lines of a board text, in their order: "floater ID at X Y
// [angle A] beside ROW,COLUMN".
std::vector<SCardLine> CardsOf(const std::filesystem::path& board)
{
    std::ifstream in(board);
    std::vector<SCardLine> cards;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string first;
        SCardLine card;
        if (!(words >> first >> card.id) || first != "floater")
            continue;
        const size_t beside = line.find("beside ");
        if (beside == std::string::npos)
            continue;
        int row = 0, column = 0;
        if (std::sscanf(line.c_str() + beside, "beside %d,%d", &row, &column) != 2)
            continue;
        card.beside = CircuitBoardPosition(static_cast<int16_t>(row), static_cast<int16_t>(column));
        cards.push_back(card);
    }
    return cards;
}

void LabFilesShipped::ForEachShippedFloater(const std::function<void(CircuitFloater*, const SCardLine&)>& check)
{
    const std::filesystem::path content = std::filesystem::path(ZARAVI_TEST_SOURCE_DIR) / "Content";
    struct SSource {
        const char* what;
        std::filesystem::path manifest;
        const char* key;
        bool lab;
    };
    for (const SSource& source : {SSource{"lab", content / "Labs" / "labs.manifest", "data", true},
                                  SSource{"idea", content / "Ideas" / "ideas.manifest", "IDA", false}}) {
        const auto boards = BoardsOf(source.manifest, source.key);
        ASSERT_FALSE(boards.empty()) << source.manifest;
        for (const auto& [id, text] : boards) {
            SCOPED_TRACE(testing::Message() << source.what << " " << id << " (" << text.filename().string() << ")");
            if (source.lab)
                ASSERT_TRUE(LoadLab(id)) << board->GetLoadError();
            else
                ASSERT_TRUE(board->LoadResource(boardrec::kIdeaTag, id, 1, 0, 1)) << board->GetLoadError();
            const std::vector<SCardLine> lines = CardsOf(text);
            // The board lists its floaters newest first.
            const std::vector<CircuitFloater*> floaters(board->GetFloaters().rbegin(), board->GetFloaters().rend());
            ASSERT_EQ(floaters.size(), lines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "floater " << i);
                ASSERT_EQ(floaters[i]->GetId(), lines[i].id);
                check(floaters[i], lines[i]);
            }
        }
    }
}

std::string NameOf(CircuitBoardPart* part) { return std::string(part->GetName().GetChars(), part->GetName().GetLength()); }

// The part the lab finds for a card is the one its board line names (its
// first leg in the hole the line gives).
void ExpectTheNamedPart(CircuitBoardPart* part, const SCardLine& line)
{
    ASSERT_NE(part, nullptr);
    ASSERT_FALSE(part->ConnectorList().empty());
    EXPECT_EQ(part->ConnectorList().front()->GetHolePosition(), line.beside) << "finds " << NameOf(part);
}

// Every "Click!" and "Turn!" card of the labs and the ideas: the lab finds
// the part the card names and has words of that part's own for the help
// line, never the words for any part.
TEST_F(LabFilesShipped, EveryCardThatAsksForTheHandFindsItsPartAndSaysWhatToDoWithIt)
{
    int cards = 0;
    ForEachShippedFloater([&](CircuitFloater* floater, const SCardLine& line) {
        if (!AsksForTheHand(floater->GetId()))
            return;
        ++cards;
        ExpectTheNamedPart(PartOfCard(*board, *floater), line);
        const SBoardCards view = ReadCards(*board);
        const int found = PartOfCard(view.parts, CardOf(*floater));
        ASSERT_GE(found, 0);
        const int16_t entry = CardHelpFor(floater->GetId(), &view.parts[static_cast<size_t>(found)]);
        EXPECT_NE(entry, kCardHelpClickPart);
        EXPECT_NE(entry, kCardHelpTurnPart);
        char words[kIndStringBufferSize] = {};
        GetIndString(words, kCardHelpList, entry, sizeof words);
        EXPECT_NE(words[0], '\0') << "entry " << entry;
    });
    EXPECT_GT(cards, 0) << "the boards have such cards";
}

// Every card of the labs and the ideas ("Look!", "Click!", "Listen!",
// "Turn!": they all point left as drawn) points at the part its line names,
// as the lab reads the board on the screen: the part nearest the point of
// its pointer is that part, and the point is at its picture, not at empty
// holes a row away.
TEST_F(LabFilesShipped, EveryCardPointsAtThePartItNames)
{
    constexpr int16_t kFirstCard = 1, kLastCard = 4;
    int cards = 0;
    ForEachShippedFloater([&](CircuitFloater* floater, const SCardLine& line) {
        if (floater->GetId() < kFirstCard || floater->GetId() > kLastCard)
            return;
        ++cards;
        CircuitBoardPart* part = PartOfCard(*board, *floater);
        ExpectTheNamedPart(part, line);
        const CPoint16 tip = TipOf(CardOf(*floater));
        const CRect16 picture = part->GetFrameRect();
        const int dx = std::max({0, picture.left - tip.x, tip.x - (picture.right - 1)});
        const int dy = std::max({0, picture.top - tip.y, tip.y - (picture.bottom - 1)});
        EXPECT_LE(std::hypot(dx, dy), content::kCardReach)
            << "the point at (" << tip.x << ", " << tip.y << ") is " << dx << " and " << dy << " pixels from "
            << NameOf(part);
    });
    EXPECT_GT(cards, 10) << "the boards have cards";
}

} // namespace
