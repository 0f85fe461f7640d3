// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as registry.ini and runs the registry store's
// read-modify-write on it: strings and numbers set, values deleted, keys
// tested. Each change must read back as written, and every other value of
// the file, the user's own included, must stay as it was.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Settings.h"

#include "SettingsCheck.h"

namespace fs = std::filesystem;
using namespace fuzzsupport;

namespace {

const std::vector<std::string> kKeys = {"Software\\Brivel\\Zaravi\\1.01", "Software\\Brivel\\Zaravi\\General",
                                        "Software\\Brivel\\Network Launcher", "Software\\Brivel\\Zaravi\\Zaravi\\1.0"};
const std::vector<std::string> kValues = {"Install Path", "Resource Path", "ResourceDirectory", "Current User",
                                          "Network Installation", "User Name", "Prefs Directory"};

uint32_t Number(const std::string& bytes)
{
    uint32_t n = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i)
        n |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << (8 * i);
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const fs::path path = SettingsFile("registry", "registry.ini");
    const std::vector<SettingsOp> ops = TakeInput(path, data, size);

    platform::Registry registry(path);
    platform::IniFile file(path); // the same file, to list what it holds

    // Every stored value can be asked for as a number without harm.
    for (const std::string& key : file.Sections()) {
        if (!registry.KeyExists(key))
            Fail("a key of the file does not exist", key, "");
        for (const std::string& value : file.Keys(key))
            registry.GetDword(key, value);
    }

    for (const SettingsOp& op : ops) {
        const Snapshot before = TakeSnapshot(file);
        const std::string key = Pick(file.Sections(), op.section, kKeys);
        const std::string value = Pick(file.Keys(key), op.key, kValues);
        switch (op.kind % 3) {
        case 0: {
            if (!registry.SetString(key, value, op.value))
                continue;
            const auto now = registry.GetString(key, value);
            if (!now || *now != ReadBack(op.value))
                Fail("a string set does not read back", key, value);
            break;
        }
        case 1: {
            const uint32_t n = Number(op.value);
            if (!registry.SetDword(key, value, n))
                continue;
            const auto now = registry.GetDword(key, value);
            if (!now || *now != n)
                Fail("a number set does not read back", key, value);
            break;
        }
        default: {
            const bool existed = registry.KeyExists(key);
            if (!registry.DeleteValue(key, value))
                continue;
            if (registry.GetString(key, value))
                Fail("a deleted value is still there", key, value);
            if (registry.KeyExists(key) != existed)
                Fail("deleting a value changed whether its key exists", key, value);
            break;
        }
        }
        if (op.kind % 3 != 2 && !registry.KeyExists(key))
            Fail("a key written to does not exist", key, value);
        CheckUnchanged(file, before, OnlyValue(key, value));
        CheckFolderHoldsOnly(path);
    }
    return 0;
}
