// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The engine's exceptions. They are used only at the top: a failure inside
// an engine entry point that the program cannot recover from is shown to
// the user once and then ends the program through CCorExceptionExit, which
// the shell's message loop receives.

class CCorExceptionBase {
public:
    virtual ~CCorExceptionBase() = default;
    // Kept for the shape of the framework's objects; stores nothing.
    virtual void Serialize() {}
    // Tells the user about the failure; the base says nothing.
    virtual void Report() {}
};

// Ends the program; whatever went wrong has been reported already.
class CCorExceptionExit : public CCorExceptionBase {
public:
    void Report() override {}
};

// Out of memory, reported with message 40001 when it reaches the top.
class CCorExceptionMemory : public CCorExceptionBase {
public:
    void Report() override;
};

// The program's message texts by number (the shell's string table): the
// text, or an empty string when the table has none.
using AppStringLookup = const char* (*)(unsigned id);
void SetAppStringLookup(AppStringLookup lookup);
// The text of string `id`; `fallback` when the table has none.
const char* LoadAppString(unsigned id, const char* fallback = "");

// The message numbers the engine shows.
enum : unsigned {
    kMsgInsertCD = 40000,
    kMsgOutOfMemory = 40001,
    kMsgCannotOpenResFile = 40010,
    kMsgUnhandledException = 40011,
    kMsgModuleFileMissing = 40034,
    kMsgDataFolderMissing = 40035,
    kMsgModuleFileDamaged = 40036,
    kMsgModuleFileLacked = 40037,
    kStrAppTitle = 57344,
};

// The out-of-memory message as the engine words it when the table lacks it.
extern const char* const kOutOfMemoryText;
