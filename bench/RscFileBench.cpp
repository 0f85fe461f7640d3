// SPDX-License-Identifier: GPL-3.0-or-later
// What one change of a resource container costs: every change writes the
// container whole beside its place, flushes it and renames it over the old
// one. A container of `range` kilobytes in 20 labs (board data and
// thumbnail each) gets one lab's board data changed per iteration, in the
// temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/Core/CRscFile.h"
#include "Platform/BinaryFile.h"

namespace fs = std::filesystem;

namespace {

void ChangeOneLab(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "zaravi-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path path = fs::path(pattern) / "labs.rsc";
    const size_t perLab = static_cast<size_t>(state.range(0)) * 1024 / 20;
    {
        platform::BinaryFile file;
        file.Open(path, platform::BinaryFile::Access::ReadWrite, true, true);
        CRscFile rsc;
        rsc.OpenOnFile(2000, &file);
        const std::vector<uint8_t> lab(perLab / 2, 0x5A);
        for (int16_t id = 2000; id < 2020; ++id) {
            rsc.AddResourceData(lab.data(), static_cast<int32_t>(lab.size()), MakeResTag("data"), id);
            rsc.AddResourceData(lab.data(), static_cast<int32_t>(lab.size()), MakeResTag("sprt"), id);
        }
    }
    platform::BinaryFile file;
    file.Open(path, platform::BinaryFile::Access::ReadWrite, false, true);
    CRscFile rsc;
    rsc.OpenOnFile(2000, &file);
    Handle board = rsc.GetResource(MakeResTag("data"), 2007);
    uint8_t value = 0;
    for (auto _ : state) {
        DerefHandle(board)[0] = ++value;
        if (rsc.ChangedResource(board) != 0)
            state.SkipWithError("change failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 1024);
    rsc.Close();
    file.Close();
    fs::remove_all(pattern);
}

} // namespace

BENCHMARK(ChangeOneLab)->Arg(64)->Arg(1024)->Arg(8192)->Unit(benchmark::kMillisecond);
