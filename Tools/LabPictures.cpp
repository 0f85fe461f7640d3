// SPDX-License-Identifier: GPL-3.0-or-later
// zaravi-labpictures: gives the labs of a lab container their pictures.
//
//   zaravi-labpictures --data FOLDER --in CONTAINER --out CONTAINER
//
// The content compiler writes a lab container with each lab's name, board
// and the slot table; the pictures can only be made once the module files
// are there. This tool starts the lab on those files (the data folder),
// headless, on a stepped clock, loads each slot's lab onto the lab's board
// as the lab picker does, and stores the board's thumbnail as the program
// itself makes it for Save (MakeLabThumbnail, EncodeThumbnail) as the
// lab's 'sprt'. The build fails when a slot's lab has no name or board,
// when its board does not load, or when the container already has a
// picture for it.
//
// Run with SDL's dummy drivers and per-user folders of its own (the build
// does), so nothing is shown and nothing of the user's is touched.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/CCoreApp.h"
#include "Engine/Core/CoreCalls.h"
#include "Engine/Core/ModuleJumpTable.h"
#include "Engine/Core/RscFileFormat.h"
#include "Engine/Display/CDisplayEngine.h"
#include "Engine/Display/SpriteCalls.h"
#include "Platform/Clock.h"
#include "Platform/CommandLine.h"
#include "Platform/EventLoop.h"
#include "Platform/Files.h"
#include "Ruvuzivi/Workbench/CircuitBoard.h"
#include "Ruvuzivi/Workbench/CircuitBuilder.h"
#include "Ruvuzivi/Workbench/ElectricityModule.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Visual/EObjectCORE.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxContainerBytes = 64u << 20;
const ResTag kSlotType = MakeResTag("slot");
const ResTag kNameType = MakeResTag("text");
const ResTag kBoardType = MakeResTag("data");

struct SEntry {
    ResTag type;
    int16_t id;
    std::vector<uint8_t> data;
};

std::vector<SEntry> ReadContainer(const fs::path& path)
{
    const std::optional<std::vector<uint8_t>> bytes = platform::ReadWholeFile(path, kMaxContainerBytes);
    if (!bytes)
        throw std::runtime_error("cannot read " + path.string());
    rscfile::SHeader header;
    bool otherOrder = false;
    if (bytes->size() < rscfile::kHeaderSize || !rscfile::DecodeHeader(bytes->data(), &header, &otherOrder) ||
        otherOrder || !rscfile::IsHeaderSound(header, static_cast<int64_t>(bytes->size())))
        throw std::runtime_error(path.string() + " is not a container this program wrote");
    std::vector<SEntry> entries;
    for (int32_t i = 0; i < header.count; ++i) {
        const rscfile::SEntry entry =
            rscfile::DecodeEntry(bytes->data() + header.mapOffset + static_cast<size_t>(i) * rscfile::kEntrySize, false);
        if (!rscfile::IsEntrySound(entry, header))
            throw std::runtime_error(path.string() + ": entry " + std::to_string(i) + " lies outside its data");
        const auto* from = bytes->data() + entry.offset;
        entries.push_back({entry.type, entry.id, std::vector<uint8_t>(from, from + entry.size)});
    }
    return entries;
}

const SEntry* Find(const std::vector<SEntry>& entries, ResTag type, int16_t id)
{
    for (const SEntry& entry : entries)
        if (entry.type == type && entry.id == id)
            return &entry;
    return nullptr;
}

// The lab on the module files of the data folder: module 2 is the
// electricity lab, and nothing else runs.
ModuleJumpTable LabTable()
{
    ModuleJumpTable table;
    table.create = &CreateElectricityModule;
    return table;
}
ModuleJumpTable gLabTable = LabTable();

class LabOnly : public CCoreApp {
public:
    ~LabOnly() override { Exit(); }
    const char* GetShortName() override { return "Zaravi"; }
    const char* GetTitle() override { return "Lab pictures"; }
    const char* GetVersion() override { return "1.0"; }
    void AfterInit() override {}
    void BeforeExit() override {}
    ModuleJumpTable* ApplicationJumpTable(unsigned module) override { return module == 2 ? &gLabTable : nullptr; }
    int32_t GetHomeModule() override { return 2; }
    void Quit() override {}
    int16_t RunAdultSection() override { return 1; }
    bool GetUserNameAndPath(char*, int, char*, int) override { return false; }
    void GetScreenSize(int32_t* w, int32_t* h) override
    {
        *w = 640;
        *h = 480;
    }
};

int Usage()
{
    std::cerr << "usage: zaravi-labpictures --data FOLDER --in CONTAINER --out CONTAINER\n";
    return 2;
}

std::string LabName(int16_t lab) { return "lab " + std::to_string(lab); }

} // namespace

int main(int argc, char** argv)
{
    std::string data, in, out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--data" || arg == "--in" || arg == "--out") && i + 1 < argc)
            (arg == "--data" ? data : arg == "--in" ? in : out) = argv[++i];
        else
            return Usage();
    }
    if (data.empty() || in.empty() || out.empty())
        return Usage();
    // Nothing is shown or played, whatever the caller's surroundings.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    try {
        std::vector<SEntry> entries = ReadContainer(in);
        std::vector<int16_t> labs;
        int tables = 0;
        for (const SEntry& entry : entries) {
            if (entry.type != kSlotType)
                continue;
            ++tables;
            // Big-endian {word, lab id}, as the ready-made labs keep it.
            for (size_t i = 0; i + 4 <= entry.data.size(); i += 4) {
                const auto lab = static_cast<int16_t>((entry.data[i + 2] << 8) | entry.data[i + 3]);
                if (lab != 0)
                    labs.push_back(lab);
            }
        }
        if (tables > 1)
            throw std::runtime_error(in + " has " + std::to_string(tables) + " slot tables, not one");
        for (const int16_t lab : labs) {
            if (!Find(entries, kNameType, lab) || !Find(entries, kBoardType, lab))
                throw std::runtime_error(LabName(lab) + " has no name or no board");
            if (Find(entries, rscfile::kThumbnailType, lab))
                throw std::runtime_error(LabName(lab) + " has a picture already: the pictures are made here");
        }

        // The lab, running on a clock of its own: the same labs make the
        // same pictures on every build.
        platform::SteppedClock clock{100000};
        platform::ScopedClock scoped{clock};
        platform::ClearEvents();
        platform::SetQuitPending(false);
        platform::SetCommandLine("/LM");
        CDisplayEngine display;
        LabOnly app;
        app.SetLocalResourceFolder((fs::absolute(data) / "").string());
        app.SetDisplayPort(&display);
        app.Init();
        // The first paint starts the home module (and uses up the start).
        const bool started = app.IsInitComplete();
        if (started)
            app.SafePaint();
        if (!started || app.GetCurrentModule() != 2)
            throw std::runtime_error("the lab does not start on the module files of " + data + " " + app.GetFailure());
        ElectricityModule* module = ElectricityModule::GetInstance();
        CircuitBoard* board = module && module->GetBuilder() ? module->GetBuilder()->GetCurrentBoardOrNull() : nullptr;
        if (!board)
            throw std::runtime_error("the lab has no board");

        std::map<int16_t, std::vector<uint8_t>> pictures;
        for (const int16_t lab : labs) {
            const SEntry* record = Find(entries, kBoardType, lab);
            if (!board->Load(record->data.data(), static_cast<int32_t>(record->data.size()), 1, 0, 1))
                throw std::runtime_error(LabName(lab) + " does not load onto the board: " +
                                         (board->GetLoadError() ? board->GetLoadError() : "refused"));
            GetCurrentModule()->RunDeferredDisposals();
            const int16_t thumbnail = MakeLabThumbnail(*board);
            if (thumbnail < 0)
                throw std::runtime_error(LabName(lab) + ": the board gives no picture");
            std::vector<uint8_t> picture = EncodeThumbnail(thumbnail);
            DeleteSprite(thumbnail);
            if (picture.empty())
                throw std::runtime_error(LabName(lab) + ": the picture cannot be stored");
            pictures[lab] = std::move(picture);
        }
        app.Exit();

        // Each picture right after its lab's name, the order the picker
        // reads them in.
        rscfile::CRscFileWriter writer;
        for (SEntry& entry : entries) {
            const ResTag type = entry.type;
            const int16_t id = entry.id;
            writer.Add(type, id, std::move(entry.data));
            if (type == kNameType)
                if (const auto picture = pictures.find(id); picture != pictures.end())
                    writer.Add(rscfile::kThumbnailType, id, std::move(picture->second));
        }
        const std::vector<uint8_t> bytes = writer.Build();
        if (bytes.empty())
            throw std::runtime_error(out + " is too large for its format");
        if (platform::WriteFileAtomically(out, bytes.data(), bytes.size()) != platform::WriteResult::Ok)
            throw std::runtime_error("cannot write " + out);
    } catch (const std::exception& error) {
        std::cerr << "zaravi-labpictures: " << in << ": " << error.what() << "\n";
        return 1;
    }
    return 0;
}
