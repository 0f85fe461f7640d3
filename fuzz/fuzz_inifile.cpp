// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as an INI file (BRIVEL.INI, students.ini and the
// other profile files), looks everything up, then changes it through the
// writer: each change must read back as written and leave every value it
// did not touch as it was.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Settings.h"

#include "SettingsCheck.h"

namespace fs = std::filesystem;
using namespace fuzzsupport;

namespace {

const std::vector<std::string> kSections = {"Zaravi", "COMMON", "Students", "General", "windows", "devices"};
const std::vector<std::string> kKeys = {"Resource Path", "Network Installation", "AUTORESIZE", "Num",
                                        "Pupil001", "User List", "device"};

// Every read the program makes of a profile file, with small buffers.
void ReadEverything(const platform::IniFile& file)
{
    for (const std::string& section : file.Sections()) {
        for (const std::string& key : file.Keys(section)) {
            file.GetInt(section, key, -7);
            for (uint32_t size : {1u, 2u, 9u}) {
                char out[16];
                std::memset(out, '#', sizeof out);
                const uint32_t n = file.GetString(section.c_str(), key.c_str(), "fallback", out, size);
                if (n > size - 1 || out[n] != '\0' || out[size] != '#')
                    Fail("a string read overran its buffer", section, key);
            }
        }
    }
    char out[4] = {'#', '#', '#', '#'};
    if (file.GetString("no such section", "key", "  default  ", out, 3) != 2 || out[3] != '#')
        Fail("a missing value did not give the default", "no such section", "key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path path = SettingsFile("ini", "test.ini");
    const std::vector<SettingsOp> ops = TakeInput(path, data, size);

    platform::IniFile file(path);
    ReadEverything(file);

    for (const SettingsOp& op : ops) {
        const Snapshot before = TakeSnapshot(file);
        const std::string section = Pick(file.Sections(), op.section, kSections);
        const std::string key = Pick(file.Keys(section), op.key, kKeys);
        switch (op.kind % 4) {
        case 0:
        case 1: { // set a value
            if (!file.WriteString(section.c_str(), key.c_str(), op.value.c_str()))
                continue;
            const auto now = file.Lookup(section, key);
            if (!now || *now != ReadBack(op.value))
                Fail("a written value does not read back", section, key);
            CheckUnchanged(file, before, OnlyValue(section, key));
            break;
        }
        case 2: { // delete a value
            if (!file.WriteString(section.c_str(), key.c_str(), nullptr))
                continue;
            if (file.Lookup(section, key))
                Fail("a deleted value is still there", section, key);
            CheckUnchanged(file, before, OnlyValue(section, key));
            break;
        }
        default: { // delete a section
            if (!file.WriteString(section.c_str(), nullptr, nullptr))
                continue;
            for (const std::string& s : file.Sections())
                if (SameName(s, section))
                    Fail("a deleted section is still there", section, "");
            CheckUnchanged(file, before,
                           [&](const std::string& s, const std::string&) { return SameName(s, section); });
            break;
        }
        }
        CheckFolderHoldsOnly(path);
        ReadEverything(file);
    }
    return 0;
}
