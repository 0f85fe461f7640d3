// SPDX-License-Identifier: GPL-3.0-or-later
// Opens arbitrary bytes as a module resource file and reads every resource
// the way the content readers do: whole, in pieces, expanded, and as string
// lists.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileIo.h"
#include "Engine/Core/ResourceCalls.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Setup {
    int fd = -1;
    std::string folder;
    std::string fileName;
    Setup()
    {
        resio::SetPromptEnabled(false); // no one to answer a prompt here
        fd = memfd_create("Zaravi0.res", 0);
        fileName = "/proc/self/fd/" + std::to_string(fd);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    if (ftruncate(setup.fd, 0) != 0 || pwrite(setup.fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    CResourceHost host;
    CResMgr* reader = host.GetModuleResMgr(0);
    if (!reader->Open(setup.fileName.c_str())) {
        return 0;
    }
    std::vector<uint8_t> buffer;
    const uint32_t count = reader->GetEntryCount();
    for (uint32_t i = 0; i < count && i < 256; ++i) {
        SResDirEntry entry = reader->GetEntries()[i];
        if (entry.size > size) {
            __builtin_trap(); // an entry larger than the file passed the open checks
        }
        buffer.assign(entry.size, 0);
        reader->ReadEntry(buffer.data(), &entry);
        uint8_t piece[16];
        if (reader->ReadAt(piece, &entry, sizeof piece, entry.size / 2)) {
            reader->ReadNext(piece, &entry, 1);
        }
        uint32_t length = 0;
        if (uint8_t* expanded = reader->ReadCompressed(&entry, &length)) {
            std::free(expanded);
        }
        if (reader->FindEntry(entry.tag, entry.id) == nullptr) {
            // An unsorted directory makes some entries unreachable; that is
            // allowed, but the search must not misbehave.
        }
        if (entry.tag == restag::kIST && entry.id < 1000) {
            char text[kIndStringBufferSize];
            const int16_t id = static_cast<int16_t>(entry.id);
            const int16_t n = CountIndStrings(id);
            for (int16_t k = -1; k <= 3 && k <= n + 1; ++k) {
                GetIndString(text, id, k, sizeof text);
            }
            GetIndString(text, id, n, 4);
        }
    }
    return 0;
}
