// A lab container as the lab picker reads it: the slot table in either
// order, every lab's name as it is shown, its picture and its board data
// taken out for loading. Whatever the bytes, a read-only open changes
// nothing, the table never names more than its 250 slots, a shown name
// holds no control character and no byte 0xFD to 0xFF, a picture is taken
// only when it is exactly its pixels long, and a record taken out is the
// size the container said.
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path path = fuzzsupport::UserFolders() / "lab2000.rsc";
    fuzzsupport::WriteBytes(path, data, size);
    for (const auto kind : {LabContainer::EKind::kReadyMade, LabContainer::EKind::kUser}) {
        LabContainer container;
        if (container.OpenFile(path.string(), kind) != 0)
            continue;
        ReadAsThePickerDoes(container.File(), container.GetSlotOrder());
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (after.size() != size || (size > 0 && std::memcmp(after.data(), data, size) != 0))
        std::abort();
    return 0;
}
