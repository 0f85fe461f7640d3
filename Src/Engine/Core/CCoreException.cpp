// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/CCoreException.h"

#include <string>

#include "Platform/MessageBox.h"

const char* const kOutOfMemoryText =
    "Out of Memory Error.\nPlease quit other applications or \nincrease virtual memory setting.";

namespace {

AppStringLookup gLookup = nullptr;

} // namespace

void SetAppStringLookup(AppStringLookup lookup) { gLookup = lookup; }

const char* LoadAppString(unsigned id, const char* fallback)
{
    // With no lookup installed the text stays null, so the fallback decides the result.
    const char* text = gLookup ? gLookup(id) : nullptr;
    // A null and an empty table text both give way to the fallback, and a null fallback becomes
    // "", so the result is never null and Report can build a std::string from it.
    return (text && *text) ? text : (fallback ? fallback : "");
}

void CCorExceptionMemory::Report()
{
    std::string text = LoadAppString(kMsgOutOfMemory, "");
    if (text.empty())
        text = std::string("Out of Memory Error.\nPlease quit other applications or \n") +
               "increase virtual memory setting.";
    platform::ShowMessageBox(text, LoadAppString(kStrAppTitle, ""));
}
