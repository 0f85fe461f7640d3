// SPDX-License-Identifier: GPL-3.0-or-later
// PCX pictures: the reader, its decoding into rows of every stride, and
// the bitmap loader that takes a PCX file's bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Display/CDibG.h"
#include "Engine/Display/CPalId.h"
#include "Engine/Display/CPcxFile.h"
#include "Engine/Display/DisplayFaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CPcxFile pcx;
    if (pcx.ReadBytes(data, size, "fuzz")) {
        std::vector<uint8_t> rows(pcx.Decode(nullptr, false));
        pcx.Decode(rows.data(), false);
        pcx.Decode(rows.data(), true);
        std::vector<uint8_t> narrow(static_cast<size_t>(pcx.GetWidth()) * pcx.GetHeight());
        pcx.DecodeInto(narrow.data(), pcx.GetWidth(), false);
    }
    InitDIBSystem("", true, 0);
    try {
        CPalId palette;
        CDibG dib;
        dib.CreateFromData(data, size, nullptr, &palette);
    } catch (const CResourceFailure&) {
    }
    return 0;
}
