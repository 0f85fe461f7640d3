// SPDX-License-Identifier: GPL-3.0-or-later
// The batteries in the whole program: a test module object nested on the
// lab's descriptor holds a test board on the lab's mat and puts the three
// batteries on it at different angles, real and then schematic. Each
// composed frame is checked against its golden hash; when one differs the
// frame is written beside the build as a PNG and the new hash shown, and
// ZARAVI_UPDATE_GOLDEN=1 rewrites the golden file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/CPalResItem.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/MultiSoundSource.h"
#include "Ruvuzivi/Parts/TimerSwitch.h"
#include "Visual/InventoryItem.h"
#include "Support/PngFile.h"
#include "Support/TestBoard.h"
#include "Visual/EObjectCORE.h"
#include "WholeProgram.h"

namespace {

// A module object on the current descriptor, as the quick reference is:
// it takes the lab's events until it goes.
class SceneModule : public EObjectCORE {
public:
    SceneModule() : EObjectCORE(GetCoreApp()->GetModuleDescriptor(), nullptr, 0), root(new EDirector(nullptr))
    {
        QueueDirector(root);
    }
    EDirector* root;
};

class SceneLab : public CircuitLabPort {
public:
    int16_t GetEditMode() override { return kEditModeMove; }
    void SetEditMode(int16_t) override {}
    CircuitBoardPort* GetCurrentBoard() override { return board; }
    CircuitBoardPort* board = nullptr;
};

std::string GoldenPath(const std::string& name = "parts-scene")
{
    return std::string(ZARAVI_TEST_SOURCE_DIR) + "/Tests/WIN/golden/" + name + ".txt";
}

// The hashes against the golden file, or the file rewritten when
// ZARAVI_UPDATE_GOLDEN=1.
void CheckGolden(const std::string& name, const std::map<std::string, uint64_t>& hashes)
{
    std::ostringstream text;
    for (const auto& [frame, hash] : hashes)
        text << frame << " " << std::hex << hash << "\n";
    if (const char* update = std::getenv("ZARAVI_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::ofstream(GoldenPath(name)) << text.str();
        return;
    }
    std::ifstream in(GoldenPath(name));
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(golden.str(), text.str()) << "the frames are " << name << "-*.png beside the build's data folder; "
                                           "ZARAVI_UPDATE_GOLDEN=1 rewrites " << GoldenPath(name);
}

void WriteFrame(CDisplayEngine* display, const std::string& name)
{
    const auto& page = display->GetWorkPage();
    std::array<std::array<uint8_t, 3>, 256> palette{};
    std::array<PaletteEntry, 256> entries{};
    display->GetScreenPalette()->GetEntries(0, 256, entries.data());
    for (size_t i = 0; i < 256; ++i)
        palette[i] = {entries[i].red, entries[i].green, entries[i].blue};
    std::vector<uint8_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame[static_cast<size_t>(y) * 640 + x] = page.GetPixelXY(x, y);
    testsupport::WritePalettedPng(std::string(ZARAVI_TEST_DATA_DIR) + "/../" + name + ".png", 640, 480, frame,
                                  palette);
}

// FNV-1a over the indexes of the mat's rectangle.
uint64_t HashOf(const COffScreen& page, const CRect16& rect)
{
    uint64_t hash = 1469598103934665603ull;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            hash ^= page.GetPixelXY(x, y);
            hash *= 1099511628211ull;
        }
    return hash;
}

// The program on the lab, a test board on its mat under a scene module;
// each test puts its parts on it and ends by taking the scene down.
class PartsScene : public wintest::WholeProgram {
protected:
    void StartScene()
    {
        engine.SafeInit();
        ASSERT_TRUE(engine.IsInitComplete());
        engine.SafePaint();
        ASSERT_EQ(engine.GetCurrentModule(), 2);
        display = dynamic_cast<CDisplayEngine*>(&engine.GetDisplay());
        ASSERT_NE(display, nullptr);

        // The lab's own pictures (its board, bin and buttons) are put away:
        // the scene stands on the bare backdrop.
        display->DeleteAllAnimations();
        scene = new SceneModule;
        board = std::make_unique<testsupport::TestBoard>(CPoint16(mat.left, mat.top),
                                                         CPoint16(mat.Width(), mat.Height()), scene->root);
        lab.board = board.get();
        oldLab = GetCircuitLabPort();
        SetCircuitLabPort(&lab);
    }

    // A part of KIND dropped with its first leg on HOLE, turned to ANGLE.
    void Place(const partrec::SInventoryEntry& kind, CircuitBoardPosition hole, int16_t angle)
    {
        supplies.emplace_back(CreateSupply(kind, 0));
        EXPECT_NE(supplies.back(), nullptr) << kind.code << " " << kind.variant;
        if (!supplies.back())
            return;
        const partrec::SPartAppearance& look = supplies.back()->GetAppearance();
        const CPoint16 offset = partrec::TurnPoint(CPoint16(look.connectors[0].x, look.connectors[0].y), 0, angle,
                                                   look.width, look.height);
        CircuitBinPart* part =
            supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts), board->HoleToPoint(hole) - offset, angle);
        // (Expectations only from here on: the scene is taken down by the test.)
        EXPECT_TRUE(part->PrepareDrop(board.get()) && part->SetOnBoard(1))
            << kind.code << " " << kind.variant << " at " << angle;
        parts.push_back(part);
    }

    // Every part on ROW of its strip; a part without that row keeps its last.
    void ShowRow(int16_t row)
    {
        for (CircuitBinPart* part : parts)
            part->SetCell(std::min<int16_t>(row, static_cast<int16_t>(part->GetRowCount() - 1)), part->GetColumn());
    }

    // The parts taken off first: the board must then hold no node.
    void EndScene()
    {
        for (CircuitBinPart* part : parts)
            delete part;
        EXPECT_EQ(board->HoleNodeCount(), 0);
        supplies.clear();
        board.reset();
        SetCircuitLabPort(oldLab);
        delete scene;
    }

    const CRect16 mat{180, 106, 624, 344};
    CDisplayEngine* display = nullptr;
    SceneModule* scene = nullptr;
    std::unique_ptr<testsupport::TestBoard> board;
    SceneLab lab;
    CircuitLabPort* oldLab = nullptr;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
    std::vector<CircuitBinPart*> parts;
};

TEST_F(PartsScene, Batteries)
{
    ASSERT_NO_FATAL_FAILURE(StartScene());

    // The three batteries in a circuit: each leg's hole, its angle.
    struct Placing {
        int16_t variant;
        CircuitBoardPosition hole;
        int16_t angle;
    };
    const Placing placings[] = {{1, {2, 6}, 0}, {2, {3, 14}, 90}, {3, {9, 20}, 180}, {1, {8, 4}, 270}};
    for (const Placing& p : placings)
        Place({partrec::code::kBTY, p.variant, 4}, p.hole, p.angle);
    board->SolveNow();
    EXPECT_GT(board->Solutions(), 0);

    std::map<std::string, uint64_t> hashes;
    const auto& page = display->GetWorkPage();
    for (const std::string view : {"real", "schematic"}) {
        if (view == "schematic")
            for (CircuitBinPart* part : parts)
                part->ShowSchematic();
        Wait(2);
        engine.SafePaint();
        hashes[view] = HashOf(page, mat);
        // Every part drew over the mat.
        for (CircuitBinPart* part : parts) {
            const CRect16 cell = part->GetCellSizeRect() + part->GetLocation();
            int own = 0;
            for (int y = cell.top; y < cell.bottom; ++y)
                for (int x = cell.left; x < cell.right; ++x)
                    own += page.GetPixelXY(x, y) != page.GetPixelXY(mat.right - 20, mat.bottom - 20) ? 1 : 0;
            EXPECT_GT(own, 150) << view;
        }
        WriteFrame(display, "parts-scene-" + view);
    }
    EXPECT_NE(hashes["real"], hashes["schematic"]);

    CheckGolden("parts-scene", hashes);

    EndScene();
}

// The bulb, the heater and the motor on the mat, each at its own angle,
// stepped through every row of their strips together (a part without that
// row keeps its last), real and then schematic.
TEST_F(PartsScene, Resistive)
{
    ASSERT_NO_FATAL_FAILURE(StartScene());

    struct Placing {
        int32_t code;
        CircuitBoardPosition hole;
        int16_t angle;
    };
    const Placing placings[] = {{partrec::code::kLIT, {3, 4}, 0},
                                {partrec::code::kHET, {3, 14}, 90},
                                {partrec::code::kSPN, {10, 22}, 180}};
    for (const Placing& p : placings)
        Place({p.code, 1, 4}, p.hole, p.angle);
    int16_t rows = 0;
    for (CircuitBinPart* part : parts)
        rows = std::max(rows, part->GetRowCount());

    std::map<std::string, uint64_t> hashes;
    const auto& page = display->GetWorkPage();
    for (const std::string view : {"real", "schematic"}) {
        if (view == "schematic")
            for (CircuitBinPart* part : parts)
                part->ShowSchematic();
        for (int16_t row = 0; row < rows; ++row) {
            ShowRow(row);
            Wait(2);
            engine.SafePaint();
            const std::string frame = view + "-" + std::to_string(row);
            hashes[frame] = HashOf(page, mat);
            if (row > 0) {
                EXPECT_NE(hashes[frame], hashes[view + "-" + std::to_string(row - 1)]) << frame;
            }
            WriteFrame(display, "parts-scene-resistive-" + frame);
        }
    }
    CheckGolden("parts-scene-resistive", hashes);

    EndScene();
}

TEST_F(PartsScene, Bin)
{
    ASSERT_NO_FATAL_FAILURE(StartScene());
    const CRect16 binArea(0, 50, 180, 270);
    board->PaintHoleMarks();
    auto* bin = new CircuitPartInventory(scene->root, 0);
    EXPECT_TRUE(bin->LoadList(100, 1));

    std::map<std::string, uint64_t> hashes;
    const auto& page = display->GetWorkPage();
    for (const std::string view : {"real", "schematic"}) {
        if (view == "schematic")
            bin->ShowSchematic();
        Wait(2);
        engine.SafePaint();
        hashes["bin-" + view] = HashOf(page, binArea);
        WriteFrame(display, "parts-bin-" + view);
    }
    EXPECT_NE(hashes["bin-real"], hashes["bin-schematic"]);
    bin->ShowReal();

    // The first cell carried over the holes: the holes under its legs are
    // marked while it is carried.
    CircuitPartSupply* cells = bin->FindSupply({partrec::code::kBTY, 1}, 0);
    ASSERT_NE(cells, nullptr);
    CircuitBinPart* part = GetBinPart(cells->GetTopItem());
    ASSERT_NE(part, nullptr);
    part->SetBounds(kScreenRect);
    part->SetLayerOnBoard(board.get());
    part->MoveBy(board->HoleToPoint({4, 8}) - part->FirstConnector()->GetBoardPoint() + CPoint16(2, -1));
    part->CanDrag();
    part->DragStepQuick();
    EXPECT_EQ(board->MarkedHoles().size(), 2u);
    Wait(2);
    engine.SafePaint();
    hashes["carried"] = HashOf(page, CRect16(0, 50, 640, 344));
    WriteFrame(display, "parts-bin-carried");
    // Let go: it settles on the marked holes, and the bin's next cell shows.
    EXPECT_EQ(part->AcceptDrop(), 1);
    EXPECT_TRUE(part->IsOnBoard());
    EXPECT_TRUE(board->MarkedHoles().empty());
    Wait(2);
    engine.SafePaint();
    hashes["placed"] = HashOf(page, CRect16(0, 50, 640, 344));
    WriteFrame(display, "parts-bin-placed");
    CheckGolden("parts-bin", hashes);

    delete bin;
    EndScene();
}

// Every switch a child works on the mat, each of their rows (a switch
// with fewer rows than the frame's shows its last) in both views: one
// golden hash a frame, the frames written beside the build.
TEST_F(PartsScene, Switches)
{
    ASSERT_NO_FATAL_FAILURE(StartScene());

    const partrec::SInventoryEntry kinds[] = {
        {partrec::code::kSWT, 1, 1}, {partrec::code::kSWT, 2, 1}, {partrec::code::kSWT, 3, 1},
        {partrec::code::kSWT, 4, 1}, {partrec::code::kBRK, 1, 1}, {partrec::code::kTWO, 1, 1},
        {partrec::code::kTWO, 2, 1}, {partrec::code::kRTY, 1, 1}, {partrec::code::kRTY, 2, 1},
        {partrec::code::kDST, 1, 1}};
    int16_t mostRows = 1;
    for (size_t i = 0; i < std::size(kinds); ++i) {
        supplies.emplace_back(CreateSupply(kinds[i], 0));
        EXPECT_NE(supplies.back(), nullptr) << i;
        if (!supplies.back())
            continue;
        const partrec::SPartAppearance& look = supplies.back()->GetAppearance();
        mostRows = std::max(mostRows, look.rows);
        // Five to a row of the mat, the first leg on the hole nearest the
        // cell's corner.
        const CPoint16 corner(mat.left + 4 + static_cast<int>(i % 5) * 88, mat.top + 6 + static_cast<int>(i / 5) * 118);
        const CPoint16 offset(look.connectors[0].x, look.connectors[0].y);
        CircuitBoardPosition hole;
        EXPECT_TRUE(board->SnapToHole(corner + offset, &hole)) << i;
        CircuitBinPart* part =
            supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts), board->HoleToPoint(hole) - offset, 0);
        EXPECT_TRUE(part->PrepareDrop(board.get()) && part->SetOnBoard(1)) << i;
        parts.push_back(part);
    }

    std::map<std::string, uint64_t> hashes;
    const auto& page = display->GetWorkPage();
    for (const std::string view : {"real", "schematic"}) {
        for (int16_t row = 0; row < mostRows; ++row) {
            if (view == "schematic")
                for (CircuitBinPart* part : parts)
                    part->ShowSchematic();
            ShowRow(row);
            Wait(2);
            engine.SafePaint();
            const std::string name = view + "-" + std::to_string(row);
            hashes[name] = HashOf(page, mat);
            WriteFrame(display, "parts-scene-switches-" + name);
        }
    }
    // Every row shows something else.
    EXPECT_NE(hashes["real-0"], hashes["real-1"]);
    EXPECT_NE(hashes["real-0"], hashes["schematic-0"]);

    CheckGolden("parts-scene-switches", hashes);

    EndScene();
}

// The scene as the lab runs it in the operate mode: after every click
// the board solves again, which is how a switch's change reaches the
// simulator.
class SolvingSceneModule : public SceneModule {
public:
    int16_t MouseClick(CPoint16 point) override
    {
        const int16_t handled = SceneModule::MouseClick(point);
        if (board)
            board->SolveNow();
        return handled;
    }
    int16_t SpriteClick(CCorAnim* animation, int16_t value) override
    {
        const int16_t handled = SceneModule::SpriteClick(animation, value);
        if (board)
            board->SolveNow();
        return handled;
    }
    CircuitBoardPort* board = nullptr;
};

class OperatingSceneLab : public SceneLab {
public:
    int16_t GetEditMode() override { return kEditModeOperate; }
};

TEST_F(PartsScene, AClickedLeverSwitchLetsTheCurrentFlowWithoutASolveByHand)
{
    engine.SafeInit();
    ASSERT_TRUE(engine.IsInitComplete());
    engine.SafePaint();
    ASSERT_EQ(engine.GetCurrentModule(), 2);

    auto* scene = new SolvingSceneModule;
    // Its director becomes the top one, which the clicks go to.
    scene->RunDeferredAction();
    const CRect16 mat(180, 106, 624, 344);
    auto board = std::make_unique<testsupport::TestBoard>(CPoint16(mat.left, mat.top),
                                                          CPoint16(mat.Width(), mat.Height()), scene->root);
    scene->board = board.get();
    OperatingSceneLab lab;
    lab.board = board.get();
    CircuitLabPort* oldLab = GetCircuitLabPort();
    SetCircuitLabPort(&lab);

    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;
    auto place = [&](const partrec::SInventoryEntry& kind, CircuitBoardPosition hole) -> CircuitBinPart* {
        supplies.emplace_back(CreateSupply(kind, 0));
        if (!supplies.back())
            return nullptr;
        const partrec::SPartAppearance& look = supplies.back()->GetAppearance();
        const CPoint16 offset(look.connectors[0].x, look.connectors[0].y);
        CircuitBinPart* part =
            supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts), board->HoleToPoint(hole) - offset, 0);
        if (!part->PrepareDrop(board.get()) || !part->SetOnBoard(1)) {
            delete part;
            return nullptr;
        }
        return part;
    };
    auto legs = [](CircuitPart* part) {
        std::vector<CircuitBoardPosition> holes;
        for (Connector* connector : part->ConnectorList())
            holes.push_back(connector->GetHolePosition());
        return holes;
    };
    // A cell, a lever switch and a 10 ohm test resistor in a ring.
    CircuitBinPart* cell = place({partrec::code::kBTY, 1, 1}, {2, 4});
    // Its row 1 shows it operated: closed, as it is normally open.
    CircuitBinPart* lever = place({partrec::code::kSWT, 1, 1}, {2, 14});
    EXPECT_NE(cell, nullptr);
    EXPECT_NE(lever, nullptr);
    testsupport::TestResistorPart feed{testsupport::kJumperOhms};
    testsupport::TestResistorPart load{10};
    if (cell && lever && legs(cell).size() == 2 && legs(lever).size() == 2) {
        EXPECT_TRUE(feed.PlaceOn(board.get(), legs(cell)[0], legs(lever)[0]));
        EXPECT_TRUE(load.PlaceOn(board.get(), legs(lever)[1], legs(cell)[1]));
        board->SolveNow();
        EXPECT_EQ(lever->GetRow(), 0);
        EXPECT_NEAR(std::abs(load.model.GetCurrent()), 0, 1e-9);

        // A click in the middle of the lever, as the shell hands it to the
        // program: the button went down there and is up again by the time
        // the lever follows it.
        const int32_t solutions = board->Solutions();
        const CPoint16 middle =
            lever->GetLocation() + CPoint16(lever->GetCellWidth() / 2, lever->GetCellHeight() / 2);
        platform::InjectLeftButton(middle.x, middle.y, true);
        platform::InjectLeftButton(middle.x, middle.y, false);
        platform::ClearEvents();
        engine.SafeMouseDownAt(middle);
        Wait(2);
        EXPECT_EQ(lever->GetRow(), 1);
        EXPECT_GT(board->Solutions(), solutions);
        EXPECT_NEAR(std::abs(load.model.GetCurrent()), 1.5 / 10.5, 1e-3);
    }

    feed.SetOnBoard(0);
    load.SetOnBoard(0);
    delete lever;
    delete cell;
    EXPECT_EQ(board->HoleNodeCount(), 0);
    supplies.clear();
    board.reset();
    SetCircuitLabPort(oldLab);
    delete scene;
}

// The timer at each of its dials, the sound box at each choice and every
// row of the LEDs, in both views: one golden hash a frame.
TEST_F(PartsScene, SelfActing)
{
    StartScene();

    const partrec::SInventoryEntry kinds[] = {{partrec::code::kTIM, 1, 1}, {partrec::code::kMSR, 1, 1},
                                              {partrec::code::kDIO, 1, 1}, {partrec::code::kDIO, 2, 1},
                                              {partrec::code::kDIO, 3, 1}, {partrec::code::kDPR, 1, 1}};
    for (size_t i = 0; i < std::size(kinds); ++i) {
        supplies.emplace_back(CreateSupply(kinds[i], 0));
        EXPECT_NE(supplies.back(), nullptr) << i;
        if (!supplies.back())
            continue;
        const partrec::SPartAppearance& look = supplies.back()->GetAppearance();
        const CPoint16 corner(mat.left + 4 + static_cast<int>(i % 5) * 88, mat.top + 6 + static_cast<int>(i / 5) * 118);
        const CPoint16 offset(look.connectors[0].x, look.connectors[0].y);
        CircuitBoardPosition hole;
        EXPECT_TRUE(board->SnapToHole(corner + offset, &hole)) << i;
        CircuitBinPart* part =
            supplies.back()->CreatePartAt(board->GetLayer(kBoardLayerParts), board->HoleToPoint(hole) - offset, 0);
        EXPECT_TRUE(part->PrepareDrop(board.get()) && part->SetOnBoard(1)) << i;
        parts.push_back(part);
    }
    ASSERT_EQ(parts.size(), std::size(kinds));
    auto* timer = dynamic_cast<TimerSwitch*>(parts[0]);
    auto* box = dynamic_cast<MultiSoundSource*>(parts[1]);
    ASSERT_NE(timer, nullptr);
    ASSERT_NE(box, nullptr);

    std::map<std::string, uint64_t> hashes;
    const auto& page = display->GetWorkPage();
    for (const std::string view : {"real", "schematic"}) {
        while (!timer->IsAtZero())
            timer->StepDown();
        for (int16_t step = 0; step < partrec::kDiodePairRows; ++step) {
            if (view == "schematic")
                for (CircuitBinPart* part : parts)
                    part->ShowSchematic();
            if (step > 0)
                timer->StepUp();
            box->SelectSound(std::min<int16_t>(step, static_cast<int16_t>(box->GetSoundCount() - 1)));
            for (size_t i = 2; i < parts.size(); ++i)
                parts[i]->SetCell(std::min<int16_t>(step, static_cast<int16_t>(parts[i]->GetRowCount() - 1)),
                                  parts[i]->GetColumn());
            Wait(2);
            engine.SafePaint();
            const std::string name = view + "-" + std::to_string(step);
            hashes[name] = HashOf(page, mat);
            WriteFrame(display, "parts-scene-self-acting-" + name);
        }
    }
    EXPECT_NE(hashes["real-0"], hashes["real-1"]);
    EXPECT_NE(hashes["real-0"], hashes["schematic-0"]);

    CheckGolden("parts-scene-self-acting", hashes);

    EndScene();
}

} // namespace
