// SPDX-License-Identifier: GPL-3.0-or-later
// 'FIL' file-type lists and the remembered filter: the list read as the
// chooser reads it, every type's extension looked up, every signature
// tested against the bytes, and the 'pup ' value repaired.
#include <cstddef>
#include <cstdint>

#include "Engine/Core/FileTypeList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (std::optional<SFileTypeList> list = filetypes::Decode(data, size)) {
        for (int i = -1; i <= static_cast<int>(list->types.size()); ++i)
            (void)filetypes::ExtensionOf(*list, i);
        (void)filetypes::MatchType(*list, data, size);
        for (const SFileFilter& f : filetypes::SplitFilters(filetypes::WithAllFiles(list->filterText)))
            (void)filetypes::NameMatchesPattern(f.description, f.pattern);
        const std::vector<uint8_t> again = filetypes::Encode(*list);
        if (!filetypes::Decode(again.data(), again.size()))
            __builtin_trap();
    }
    (void)filetypes::RepairedFilter(data, size, nullptr);
    return 0;
}
