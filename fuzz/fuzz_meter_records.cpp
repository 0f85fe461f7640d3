// SPDX-License-Identifier: GPL-3.0-or-later
// The meter panel's resources and a meter entry of lab data. The input's
// first part gives the channels' probe lists (TIV 105 to 107) and the probe
// and model records (VPB 701, IPB 723, RPB 712, RSM 723, ISR 712, RSM 713),
// each as a length byte and that many bytes; the appearances are fixed. The
// three channels are built from them: a damaged function is left out, the
// rest works. Then a meter entry goes through ReadProbe onto a test board
// with a cell and a load: a byte choosing the signature, then the entry's
// bytes, read in the order that byte's top bit gives. A refused entry puts
// nothing on the board; an accepted one lies on the hole it names and
// writes back the very bytes it was read from. Solutions follow, and every
// read-out is rewritten.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Foundation/DataReader.h"
#include "Foundation/DataWriter.h"
#include "Ruvuzivi/Parts/Connector.h"
#include "Ruvuzivi/Parts/Records/MeterRecords.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirer.h"
#include "Ruvuzivi/Workbench/CircuitDataAcquirerInventory.h"
#include "Ruvuzivi/Workbench/CircuitMultiTester.h"
#include "Ruvuzivi/Workbench/VoltageProbe.h"
#include "Support/TestBoard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

partrec::SPartAppearance Look(const char* name, int16_t imageId, int16_t width, int16_t height,
                              std::vector<partrec::SConnectorEntry> legs)
{
    partrec::SPartAppearance look;
    look.name = name;
    look.imageId = imageId;
    look.rows = 3;
    look.width = width;
    look.height = height;
    look.connectors = std::move(legs);
    return look;
}

struct SInputResource {
    ResTag tag;
    uint16_t id;
};
const SInputResource kInputResources[] = {
    {partrec::kProbeListTag, 105},
    {partrec::kProbeListTag, 106},
    {partrec::kProbeListTag, 107},
    {partrec::PartCodeTag(partrec::code::kVPB), 701},
    {partrec::PartCodeTag(partrec::code::kIPB), 723},
    {partrec::PartCodeTag(partrec::code::kRPB), 712},
    {partrec::kResistorTag, 723},
    {partrec::kCurrentSourceTag, 712},
    {partrec::kResistorTag, 713},
};

const SCircuitPartSignature kSignatures[] = {
    {partrec::code::kVPB, 701}, {partrec::code::kIPB, 723}, {partrec::code::kRPB, 712}, {partrec::code::kVPB, 9}};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = [] {
        resio::SetPromptEnabled(false);
        return memfd_create("Zaravi0.res", 0);
    }();
    const std::string fileName = "/proc/self/fd/" + std::to_string(fd);
    resfile::CResFileWriter writer;
    writer.Add(partrec::kAppearanceTag, 701, partrec::EncodeAppearance(Look("Voltmeter", 700, 14, 36, {{1, 1, 7, 34}})));
    writer.Add(partrec::kAppearanceTag, 723,
               partrec::EncodeAppearance(Look("Ammeter", 702, 37, 30, {{1, 1, 3, 15}, {2, 2, 33, 15}})));
    writer.Add(partrec::kAppearanceTag, 712,
               partrec::EncodeAppearance(Look("Ohmmeter", 704, 37, 30, {{1, 1, 3, 15}, {2, 2, 33, 15}})));
    size_t at = 0;
    for (const SInputResource& resource : kInputResources) {
        if (at >= size)
            break;
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        writer.Add(resource.tag, resource.id, std::vector<uint8_t>(data + at + 1, data + at + 1 + length));
        at += 1 + length;
    }
    const std::vector<uint8_t> file = writer.Build();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        std::abort();

    CResourceHost host;
    host.SetCurrentModule(0);
    if (!host.GetModuleResMgr(0)->Open(fileName.c_str()))
        return 0;
    testsupport::TestBoard board;
    // A cell's worth of load across two holes the meters may touch.
    testsupport::TestResistorPart load(100);
    Check(load.PlaceOn(&board, {3, 3}, {3, 5}));
    {
        CircuitMultiTester tester(nullptr);
        for (int16_t c = 0; c < kMeterChannels; ++c)
            Check(tester.GetChannel(c)->GetAcquirerCount() <= kMeterFunctions);
        tester.UpdateAllReadouts();
        if (at < size) {
            const uint8_t choice = data[at++];
            const int16_t swap = (choice & 0x80) ? 1 : 0;
            const SCircuitPartSignature signature = kSignatures[choice % std::size(kSignatures)];
            const size_t partsBefore = board.Parts().size();
            DataReader reader = DataReader::OverCopy(data + at, static_cast<int32_t>(size - at), swap);
            const bool accepted = tester.ReadProbe(&board, &reader, signature, 1);
            if (!accepted) {
                Check(board.Parts().size() == partsBefore);
            } else {
                Check(board.Parts().size() == partsBefore + 1);
                auto* part = dynamic_cast<CircuitBoardPart*>(board.Parts().back());
                Check(part != nullptr && part->IsOnBoard());
                std::vector<uint8_t> entry(data + at, data + at + std::min<size_t>(8, size - at));
                Check(entry.size() == 8);
                if (swap)
                    for (size_t i = 0; i + 1 < entry.size(); i += 2)
                        std::swap(entry[i], entry[i + 1]);
                DataWriter written;
                part->Write(&written);
                Check(written.Size() == 8 && std::memcmp(written.Data(), entry.data(), 8) == 0);
                for (Connector* leg : part->ConnectorList())
                    Check(board.CountConnectorsAt(leg->GetHolePosition()) >= 1);
            }
            for (int i = 0; i < 3; ++i)
                board.SolveNow();
            tester.UpdateAllReadouts();
        }
    }
    Check(board.Parts().size() == 1);
    return 0;
}
