// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file calls behind every read of a module resource file. When a read,
// seek or open fails with an I/O error (a disc taken out, a network share
// gone), they say that a file of the lab could not be read (message 40000):
// OK repeats the call, Cancel ends the program. A file that is simply shorter than it
// claims is damaged content, not a missing disc: those calls fail at once.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

// Thrown when the user cancels the insert-the-disc prompt and no cancel
// action is installed (or the installed one returns). The engine's entry
// points treat it as the request to end the program.
class CResourcePromptCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "resource prompt cancelled"; }
};

namespace resio {

inline constexpr int kInsertDiscMessage = 40000;
inline constexpr int kTitleString = 57344;

// Prompting is on at start; the engine turns it off while it searches for
// its files so that a failed probe fails at once.
void SetPromptEnabled(bool enabled);
bool IsPromptEnabled();
// After one Cancel the prompt never shows again; tests reset it.
bool WasPromptCancelled();
void ResetPromptCancelled();

// Called after the user chose Cancel. It is meant to end the program (the
// engine throws its exit exception from it); should it return, the prompt
// throws CResourcePromptCancelled. An empty function restores that default.
using CancelAction = std::function<void()>;
CancelAction SetCancelAction(CancelAction action);

// Where the prompt's texts come from (the program's string table): the text
// of a string number, or an empty string for "not there". The default knows
// the prompt's own texts. An empty function restores the default.
using MessageLookup = std::function<std::string(int id)>;
MessageLookup SetMessageLookup(MessageLookup lookup);
std::string LookupMessage(int id);

// Around the message box the engine suspends its screen updates and
// repaints afterwards; these hooks let it do so (both optional).
struct PromptHooks {
    std::function<bool()> suspendScreen;      // returns the previous flag
    std::function<void(bool)> restoreScreen;  // given that flag, after OK
};
void SetPromptHooks(PromptHooks hooks);

// The host tests of the original platform. Neither a Win32s host nor a
// Windows 95-family host exists here, so both answer false: the
// whole-resource read cache and the drive-root check are never used.
bool IsWin32sHost();
bool IsWin95Host();

// 0 after the user chose OK (try again); 1 when prompting is off or was
// cancelled before. Does not return after Cancel.
int InsertCDPrompt();
// 1 when the resource path's drive is reachable or need not be checked.
int IsCDPresent();
// Drive letters do not exist on this platform: every drive is "no drive" (0).
int GetDriveKind(int drive);

// Stream, or null. Opens for reading only (mode "r" or "rb"), through
// platform::OpenFileForReading, so that a pipe or device in the file's
// place never blocks. A file that does not exist, may not be read or is
// not a regular file fails without a prompt: the caller's own message
// covers that.
std::FILE* FopenRetry(const char* name, const char* mode);
// 0 on success.
int FcloseRetry(std::FILE* stream);
// Number of whole items read. A short read at the end of the file returns
// at once; a read error prompts, and a repeated read starts again from the
// position the first attempt started at.
size_t FreadRetry(void* buffer, size_t itemSize, size_t itemCount, std::FILE* stream);
// 0 on success.
int FseekRetry(std::FILE* stream, int64_t offset, int origin);
// 0 on success; the stream's position in *position.
int FgetposRetry(std::FILE* stream, int64_t* position);

// Seeks to `offset` and reads exactly `length` bytes, seeking again before
// every repeated attempt. False for a short file (traced) or a given-up
// prompt.
bool ReadExactlyAt(std::FILE* stream, int64_t offset, void* buffer, size_t length);

} // namespace resio
