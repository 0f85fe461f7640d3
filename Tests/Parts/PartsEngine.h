// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running engine of the part tests: module 2 is the shipped lab module
// file of the data folder, run by a module object with a help line, the
// lab port of a test board and a mode the test sets. Parts are made from
// the shipped definitions through the supply factory.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Core/CoreCalls.h"
#include "Engine/Display/MouseCalls.h"
#include "Ruvuzivi/Parts/Battery.h"
#include "Ruvuzivi/Parts/CircuitLabPort.h"
#include "Ruvuzivi/Parts/CircuitPartInventory.h"
#include "Ruvuzivi/Parts/CircuitPartSupply.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Display/SpriteFormat.h"
#include "Ruvuzivi/Parts/Records/PartRecords.h"
#include "Support/EngineFixture.h"
#include "Support/LabModuleApp.h"
#include "Support/TestBoard.h"
#include "Tests/VisualItems/ScreenFixture.h"
#include "Visual/ECursorManager.h"
#include "Visual/EGraphicText.h"
#include "Visual/EHelpMessageDisplay.h"
#include "Visual/EObjectCORE.h"

namespace partstest {

// A blank raw picture of w x h pixels.
inline std::vector<uint8_t> BlankPicture(int32_t w, int32_t h)
{
    std::vector<uint8_t> bytes;
    const int32_t pixelBytes = spriteres::RowBytes(w) * h;
    for (const int32_t field : {w, h, pixelBytes})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(field >> shift));
    bytes.resize(bytes.size() + static_cast<size_t>(pixelBytes), 0);
    return bytes;
}

// The two sheets a part of the appearance shows, blank, as the module's
// pictures image id and image id + 1: four columns (real and schematic,
// each upright and turned) of its rows, upright and then turned. A lab
// module without them is damaged, and the part is left out of it.
inline void AddPartPictures(resfile::CResFileWriter& writer, const partrec::SPartAppearance& look, int module = 2)
{
    const auto id = static_cast<uint16_t>(module * 1000 + look.imageId);
    writer.Add(restag::kSPR, id, BlankPicture(4 * look.width, look.rows * look.height));
    writer.Add(restag::kSPR, static_cast<uint16_t>(id + 1), BlankPicture(4 * look.height, look.rows * look.width));
}
// The same into a test's map of resources by (tag, full id).
inline void AddPartPictures(std::map<std::pair<ResTag, int>, std::vector<uint8_t>>& resources,
                            const partrec::SPartAppearance& look, int module = 2)
{
    const int id = module * 1000 + look.imageId;
    resources[{restag::kSPR, id}] = BlankPicture(4 * look.width, look.rows * look.height);
    resources[{restag::kSPR, id + 1}] = BlankPicture(4 * look.height, look.rows * look.width);
}

// The lab's root director: it takes the scripted pointer's next step at
// its first pump of each tick (the drag and turn loops pump it too) and
// records the commands that reach it.
class LabRoot : public EDirector {
public:
    LabRoot() : EDirector(nullptr) {}
    void Pump() override
    {
        screentest::ApplyNextStep();
        EDirector::Pump();
    }
    void Command(int16_t code, intptr_t parameter) override
    {
        commands.push_back(code);
        EDirector::Command(code, parameter);
    }
    std::vector<int16_t> commands;
};

class LabModule : public EObjectCORE {
public:
    LabModule(ModuleJumpTable* descriptor, int16_t subModule)
        : EObjectCORE(descriptor, nullptr, subModule), root(new LabRoot)
    {
        QueueDirector(root);
        // The lab's help line: font 954 on the message plaque.
        help = new EHelpMessageDisplay(
            root, new EGraphicText(nullptr, CPoint16(160, 440), 0, 320, 20, 954, 0x44, -1, CPoint16(0, 0), 0, -1));
    }
    // The help line is the module's; its root director goes with the stack.
    ~LabModule() override { delete help; }
    LabRoot* root;
    EHelpMessageDisplay* help;
};

inline LabModule* gLab = nullptr;

inline void CreateLab()
{
    gLab = new LabModule(GetCoreApp()->GetModuleDescriptor(), InSubModule());
    EndWatchCursor();
}

inline ModuleJumpTable gTable = testsupport::LabTable(&CreateLab);

using App = testsupport::LabModuleApp<gTable>;

class TestLab : public CircuitLabPort {
public:
    int16_t GetEditMode() override { return mode; }
    void SetEditMode(int16_t m) override { mode = m; }
    CircuitBoardPort* GetCurrentBoard() override { return board; }
    int16_t mode = kEditModeMove;
    CircuitBoardPort* board = nullptr;
};

// A bin part with the pictures of a supply and no models: it logs what the
// board does to it. It does not take itself off the board when deleted, so
// the base's own cleanup is what a test of deletion sees.
class PicturePart : public CircuitBinPart {
public:
    PicturePart(const CircuitPartSupply& supply, CPoint16 position, int16_t angle = 0)
        : CircuitBinPart(position, 103, angle, 0, CString2("Test part"), supply.GetSignature(),
                         supply.GetRotationImages())
    {
    }
    void Attach(CircuitBoardPort* board) override
    {
        log.push_back("attach");
        CircuitBinPart::Attach(board);
    }
    void Detach() override
    {
        log.push_back("detach");
        CircuitBinPart::Detach();
    }
    void OnRemovedFromBoard() override { log.push_back("removed"); }
    void ConnectTerminal(CircuitNode* node, int16_t terminal) override
    {
        log.push_back("connect " + std::to_string(terminal) + (node ? "" : " to nothing"));
    }
    void DisconnectTerminal(CircuitNode*, int16_t terminal) override
    {
        log.push_back("disconnect " + std::to_string(terminal));
    }
    void DescribeHelp() override {}
    std::vector<std::string> log;
};

class PartsEngine : public testsupport::EngineFixture<App> {
protected:
    void SetUp() override
    {
        gLab = nullptr;
        screentest::Script() = screentest::SScript{};
        SetPartSoundRecorder([this](int16_t id) { sounds.push_back(id); });
        const std::filesystem::path local = PrepareEngine();
        WriteLabModule(local);
        app.SetLocalResourceFolder(local.string() + "/");
        app.SetDisplayPort(&display);
        app.SetSoundPort(&sound);
        app.Init();
        ASSERT_TRUE(app.IsInitComplete());
        app.SafePaint();
        ASSERT_EQ(app.GetCurrentModule(), 2);
        ASSERT_NE(gLab, nullptr);
        board = std::make_unique<testsupport::TestBoard>(CPoint16(20, 40), CPoint16(450, 300), gLab->root);
        lab.board = board.get();
        mOldLab = GetCircuitLabPort();
        SetCircuitLabPort(&lab);
    }
    // The lab's module file: the shipped one unless a test writes its own.
    virtual void WriteLabModule(const std::filesystem::path& local)
    {
        std::filesystem::copy_file(std::filesystem::path(ZARAVI_TEST_DATA_DIR) / "Zaravi2.res", local / "Zaravi2.res",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    void TearDown() override
    {
        SetCircuitLabPort(mOldLab);
        SetPartSoundRecorder(nullptr);
        screentest::Script() = screentest::SScript{};
        supplies.clear();
        board.reset();
        StopEngine();
    }

    // The shipped supply of the kind; null when it has none.
    CircuitPartSupply* SupplyOf(int32_t code, int16_t variant, int16_t quantity = 4)
    {
        supplies.emplace_back(CreateSupply({code, variant, quantity}, 0));
        return supplies.back().get();
    }
    // The shipped supply of battery variant 1 to 3.
    CircuitPartSupply* BatterySupplyOf(int16_t variant) { return SupplyOf(partrec::code::kBTY, variant); }
    // A new part of the supply on the board's parts layer at the angle, its
    // first leg over the hole; not yet dropped on the board.
    CircuitBinPart* CreateOverHole(CircuitPartSupply* supply, CircuitBoardPosition hole, int16_t angle)
    {
        const partrec::SConnectorEntry& leg = supply->GetAppearance().connectors.front();
        const CPoint16 offset = partrec::TurnPoint(CPoint16(leg.x, leg.y), 0, angle, supply->GetAppearance().width,
                                                   supply->GetAppearance().height);
        return supply->CreatePartAt(board->GetLayer(kBoardLayerParts), board->HoleToPoint(hole) - offset, angle);
    }
    // A battery of the variant on the board at the angle, its first leg
    // on the hole; null when it does not go on.
    Battery* PlaceBattery(int16_t variant, CircuitBoardPosition hole, int16_t angle = 0)
    {
        CircuitPartSupply* supply = BatterySupplyOf(variant);
        if (!supply)
            return nullptr;
        auto* battery = static_cast<Battery*>(CreateOverHole(supply, hole, angle));
        if (!battery->PrepareDrop(board.get()) || !battery->SetOnBoard(1)) {
            delete battery;
            return nullptr;
        }
        return battery;
    }
    std::string HelpText()
    {
        EGraphicText* item = GetHelpMessageItem();
        return item ? std::string(item->GetText().GetChars(), item->GetText().GetLength()) : std::string();
    }

    // The button goes down at the point; each step then holds for `hold`
    // ticks of whatever loop runs.
    void PressAt(CPoint16 at, std::initializer_list<screentest::SMouseStep> then, int hold = 3)
    {
        testsupport::PressAt(app, at, then, hold);
    }
    // A press at the point carried by the delta (through its half way) and
    // let go there.
    void PressAndCarry(CPoint16 at, CPoint16 delta)
    {
        const CPoint16 half(at.x + delta.x / 2, at.y + delta.y / 2);
        const CPoint16 to = at + delta;
        PressAt(at, {{half.x, half.y, true}, {to.x, to.y, true}, {to.x, to.y, false}});
    }
    // What the module does with a click on the item: the click, then the
    // disposals of the event.
    int16_t ClickItem(EVisualItem* item, CPoint16 at, int16_t modifiers = 0)
    {
        const int16_t handled = item->Click(at, modifiers);
        GetCurrentModule()->RunDeferredDisposals();
        platform::SetKeyDown(platform::kVkLButton, false);
        return handled;
    }
    int16_t Cursor() const { return testsupport::ShownCursor(); }

    std::unique_ptr<testsupport::TestBoard> board;
    TestLab lab;
    std::vector<int16_t> sounds;
    std::vector<std::unique_ptr<CircuitPartSupply>> supplies;

private:
    CircuitLabPort* mOldLab = nullptr;
};

// A bin of the lab with the board to its right, as in the lab; the fixture
// deletes the bin unless a test has.
class PartsBin : public PartsEngine {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PartsEngine::SetUp());
        board = std::make_unique<testsupport::TestBoard>(CPoint16(180, 40), CPoint16(450, 300), gLab->root);
        lab.board = board.get();
        bin = new CircuitPartInventory(gLab->root, 0);
    }
    void TearDown() override
    {
        delete bin;
        PartsEngine::TearDown();
    }
    CircuitPartInventory* bin = nullptr;
};

} // namespace partstest
