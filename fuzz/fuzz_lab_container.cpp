// SPDX-License-Identifier: GPL-3.0-or-later
// A lab container as the lab picker reads it: the slot table in either
// order, every lab's name as it is shown, its picture and its board data
// taken out for loading. Whatever the bytes, a read-only open changes
// nothing, the table never names more than its 250 slots, a shown name
// holds no control character and no byte 0xFD to 0xFF, a picture is taken
// only when it is exactly its pixels long, and a record taken out is the
// size the container said.
//
// Then as the save screen reads and writes the child's own container: its
// labs read into the slots, a new lab put into the first free slot, and
// OK. A container that opened for writing opens again afterwards with the
// same labs in the same slots, with their names (as stored), pictures and
// boards, and the new lab beside them; one that did not open, or whose
// slot table is lost while it holds labs, is left as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Engine/Core/HandleTable.h"
#include "Platform/BinaryFile.h"
#include "Ruvuzivi/Workbench/LabContainer.h"
#include "Ruvuzivi/Workbench/LabThumbnail.h"
#include "Ruvuzivi/Workbench/SaveSlotShelf.h"

#include "FuzzFolders.h"

namespace fs = std::filesystem;

namespace {

void ReadAsThePickerDoes(CRscFile& rsc, ELabSlotOrder order)
{
    LabSlotTable slots{};
    const int used = ReadLabSlotTable(rsc, kLabContainerNumber, order, &slots);
    if (used < 0 || used > kLabSlotCount)
        std::abort();
    for (int i = 0; i < used; ++i) {
        const int16_t id = slots[static_cast<size_t>(i)].labId;
        if (id == 0)
            continue;
        const std::string shown = ShownLabName(ReadLabName(rsc, id));
        for (const char c : shown) {
            const auto b = static_cast<uint8_t>(c);
            if (b < 32 || b == 127 || b >= 0xFD)
                std::abort();
        }
        if (Handle picture = rsc.GetResource(kLabThumbnailType, id)) {
            const size_t size = static_cast<size_t>(GetHandleSize(picture));
            const std::vector<uint8_t> bytes(DerefHandle(picture), DerefHandle(picture) + size);
            labthumb::SPixels pixels;
            for (const bool ownOrder : {true, false})
                if (labthumb::Decode(bytes.data(), bytes.size(), ownOrder, 10, &pixels) &&
                    size != 4 + static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height))
                    std::abort();
            rsc.ReleaseResource(picture);
        }
        const bool has = rsc.HasResource(kLabDataType, id);
        if (Handle data = rsc.GetResource(kLabDataType, id)) {
            if (!has)
                std::abort();
            const int32_t size = GetHandleSize(data);
            if (rsc.DetachResource(data) != 0 || size < 0)
                std::abort();
            // Taken out, it is the caller's: the container forgets it.
            DisposeHandle(data);
        }
    }
    rsc.ReleaseAllResources();
}

std::vector<uint8_t> Bytes(CRscFile& rsc, ResTag type, int16_t id)
{
    Handle h = rsc.GetResource(type, id);
    std::vector<uint8_t> bytes;
    if (h)
        bytes.assign(DerefHandle(h), DerefHandle(h) + GetHandleSize(h));
    rsc.ReleaseAllResources();
    return bytes;
}

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct SKept {
    int16_t slot, id;
    std::string name;
    std::vector<uint8_t> picture, board;
};

void SaveAsTheSaveScreenDoes(const fs::path& path, const uint8_t* data, size_t size)
{
    fuzzsupport::WriteBytes(path, data, size);
    constexpr int16_t kShown = 150;
    constexpr int16_t kNewLab = 30000;
    const std::vector<uint8_t> board{1, 2, 3, 4};
    const std::vector<uint8_t> thumbnail{2, 0, 1, 0, 40, 41};
    std::vector<SKept> kept;
    int16_t placed = -1;
    {
        platform::BinaryFile file;
        if (file.Open(path, platform::BinaryFile::Access::ReadWrite, false, true) != 0)
            std::abort();
        CRscFile rsc;
        if (rsc.OpenOnFile(kLabContainerNumber, &file) != 0) {
            rsc.Close();
            file.Close();
            // Refused, and kept as it was.
            const std::vector<uint8_t> after = ReadFile(path);
            if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
                std::abort();
            return;
        }
        // Labs behind a lost slot table: the save screen refuses, and
        // the container is kept as it was.
        if (IsLabSlotTableLost(rsc, kLabContainerNumber, ELabSlotOrder::kNative)) {
            rsc.Close();
            file.Close();
            const std::vector<uint8_t> after = ReadFile(path);
            if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
                std::abort();
            return;
        }
        SaveSlotShelf shelf(rsc, kLabContainerNumber, kShown);
        int16_t next = 0;
        shelf.Load([&](int16_t) { return ++next; });
        for (int16_t i = 0; i < kShown; ++i) {
            const SaveSlotShelf::SSlot& s = shelf.slots[static_cast<size_t>(i)];
            if (s.picture == 0) {
                if (placed < 0)
                    placed = i;
                continue;
            }
            LabSlotTable table{};
            ReadLabSlotTable(rsc, kLabContainerNumber, ELabSlotOrder::kNative, &table);
            const int16_t id = table[static_cast<size_t>(i)].labId;
            kept.push_back({i, id, ReadLabName(rsc, id), Bytes(rsc, kLabThumbnailType, id), Bytes(rsc, kLabDataType, id)});
        }
        shelf.newLab = kNewLab;
        shelf.board = board;
        if (placed >= 0) {
            SaveSlotShelf::SSlot& s = shelf.slots[static_cast<size_t>(placed)];
            s.picture = kNewLab;
            s.name = "new";
        }
        SaveSlotShelf::SFailure failure;
        if (shelf.Save(thumbnail, false, &failure) != 0) {
            // No id left for the new lab: nothing was written.
            rsc.Close();
            file.Close();
            const std::vector<uint8_t> after = ReadFile(path);
            if (failure.what != 8 || after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
                std::abort();
            return;
        }
    }
    platform::BinaryFile file;
    if (file.Open(path, platform::BinaryFile::Access::Read, false, false) != 0)
        std::abort();
    CRscFile rsc;
    if (rsc.OpenOnFile(kLabContainerNumber, &file) != 0)
        std::abort();
    LabSlotTable table{};
    ReadLabSlotTable(rsc, kLabContainerNumber, ELabSlotOrder::kNative, &table);
    if (GetHandleSize(rsc.GetResource(kLabSlotType, kLabContainerNumber)) != 1000)
        std::abort();
    for (const SKept& k : kept) {
        if (table[static_cast<size_t>(k.slot)].labId != k.id)
            std::abort();
        // The labs the child did not rename keep their name records as
        // they were: an empty name, or none ("untitled").
        if (ReadLabName(rsc, k.id) != k.name || Bytes(rsc, kLabThumbnailType, k.id) != k.picture ||
            Bytes(rsc, kLabDataType, k.id) != k.board)
            std::abort();
    }
    if (placed >= 0) {
        const int16_t id = table[static_cast<size_t>(placed)].labId;
        if (id == 0 || ReadLabName(rsc, id) != "new" || Bytes(rsc, kLabDataType, id) != board ||
            Bytes(rsc, kLabThumbnailType, id) != thumbnail)
            std::abort();
        for (const SKept& k : kept)
            if (k.id == id)
                std::abort(); // the new lab took a saved lab's id
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fuzzsupport::UserFolders() / "lab2000.rsc";
    fuzzsupport::WriteBytes(path, data, size);
    for (const auto kind : {LabContainer::EKind::kReadyMade, LabContainer::EKind::kUser}) {
        LabContainer container;
        if (container.OpenFile(path.string(), kind) != 0)
            continue;
        // The child's labs behind a lost table are not read at all.
        if (kind == LabContainer::EKind::kUser && container.IsSlotTableLost())
            continue;
        ReadAsThePickerDoes(container.File(), container.GetSlotOrder());
    }
    const std::vector<uint8_t> after = ReadFile(path);
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
        std::abort();
    SaveAsTheSaveScreenDoes(fuzzsupport::UserFolders() / "Mod2000.rsc", data, size);
    return 0;
}
