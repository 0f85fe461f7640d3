// SPDX-License-Identifier: GPL-3.0-or-later
#include "Engine/Core/ResFileIo.h"

#include "Platform/Files.h"
#include "Platform/MessageBox.h"
#include "Platform/Trace.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace resio {
namespace {

bool gPromptEnabled = true;
bool gPromptCancelled = false;
CancelAction gCancelAction;
MessageLookup gMessageLookup;
PromptHooks gPromptHooks;

std::string DefaultMessage(int id)
{
    switch (id) {
    case kInsertDiscMessage:
        return "The lab could not read one of its files.\n\nPress OK to try again, or Cancel to end the lab.";
    case kTitleString:
        return "Zaravi";
    default:
        return {};
    }
}

// Errors that say the file is not there or not ours to read: asking for a
// disc will not change them.
bool IsNotThereError(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
        return true;
    default:
        return false;
    }
}

} // namespace

void SetPromptEnabled(bool enabled)
{
    gPromptEnabled = enabled;
}

bool IsPromptEnabled()
{
    return gPromptEnabled;
}

bool WasPromptCancelled()
{
    return gPromptCancelled;
}

void ResetPromptCancelled()
{
    gPromptCancelled = false;
}

CancelAction SetCancelAction(CancelAction action)
{
    CancelAction old = std::move(gCancelAction);
    gCancelAction = std::move(action);
    return old;
}

MessageLookup SetMessageLookup(MessageLookup lookup)
{
    MessageLookup old = std::move(gMessageLookup);
    gMessageLookup = std::move(lookup);
    return old;
}

std::string LookupMessage(int id)
{
    if (gMessageLookup) {
        std::string text = gMessageLookup(id);
        if (!text.empty()) {
            return text;
        }
    }
    return DefaultMessage(id);
}

void SetPromptHooks(PromptHooks hooks)
{
    gPromptHooks = std::move(hooks);
}

bool IsWin32sHost()
{
    return false; // no Win32s here: the small-resource read cache is never used
}

bool IsWin95Host()
{
    return false; // no Windows 95 family here: the drive root is never checked
}

int InsertCDPrompt()
{
    if (!gPromptEnabled || gPromptCancelled) {
        return 1;
    }
    const bool wasSuspended = gPromptHooks.suspendScreen ? gPromptHooks.suspendScreen() : false;
    // Cancel is the default: where no one can answer (no display), taking
    // OK would repeat a read that keeps failing for ever.
    const platform::MessageAnswer answer = platform::ShowMessageBox(
        LookupMessage(kInsertDiscMessage), LookupMessage(kTitleString),
        platform::MessageButtons::OkCancel, platform::MessageIcon::Error, 1);
    if (answer != platform::MessageAnswer::Ok) {
        gPromptCancelled = true;
        if (gCancelAction) {
            gCancelAction();
        }
        throw CResourcePromptCancelled();
    }
    if (gPromptHooks.restoreScreen) {
        gPromptHooks.restoreScreen(wasSuspended);
    }
    return 0;
}

int IsCDPresent()
{
    // Only Windows 95-family hosts checked the resource path's drive root
    // before touching a module file. IsWin95Host answers no here (and drive
    // letters do not exist), so the drive always counts as present.
    return 1;
}

int GetDriveKind(int /*drive*/)
{
    return 0;
}

std::FILE* FopenRetry(const char* name, const char* mode)
{
    if (!IsCDPresent()) {
        return nullptr;
    }
    // Module files are only ever read.
    if (!name || !mode || mode[0] != 'r' || std::strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    for (;;) {
        errno = 0;
        // Through the one open of files we read: a pipe or device in the
        // module file's place is refused at once instead of blocking.
        const int fd = platform::OpenFileForReading(name);
        if (fd >= 0) {
            if (std::FILE* stream = fdopen(fd, "rb")) {
                return stream;
            }
            const int error = errno;
            close(fd);
            errno = error;
        }
        if (IsNotThereError(errno) || InsertCDPrompt() != 0) {
            return nullptr;
        }
    }
}

int FcloseRetry(std::FILE* stream)
{
    if (!IsCDPresent()) {
        return 0;
    }
    return std::fclose(stream);
}

size_t FreadRetry(void* buffer, size_t itemSize, size_t itemCount, std::FILE* stream)
{
    const int64_t start = ftello(stream);
    for (;;) {
        const size_t got = std::fread(buffer, itemSize, itemCount, stream);
        if (got == itemCount || !std::ferror(stream)) {
            return got; // whole, or cut short by the end of the file
        }
        std::clearerr(stream);
        if (start < 0 || InsertCDPrompt() != 0) {
            return got;
        }
        if (fseeko(stream, start, SEEK_SET) != 0) {
            return 0;
        }
    }
}

int FseekRetry(std::FILE* stream, int64_t offset, int origin)
{
    for (;;) {
        const int rc = fseeko(stream, static_cast<off_t>(offset), origin);
        if (rc == 0 || InsertCDPrompt() != 0) {
            return rc;
        }
    }
}

int FgetposRetry(std::FILE* stream, int64_t* position)
{
    for (;;) {
        const int64_t at = ftello(stream);
        if (at >= 0) {
            *position = at;
            return 0;
        }
        if (InsertCDPrompt() != 0) {
            return -1;
        }
    }
}

bool ReadExactlyAt(std::FILE* stream, int64_t offset, void* buffer, size_t length)
{
    for (;;) {
        if (FseekRetry(stream, offset, SEEK_SET) != 0) {
            return false;
        }
        if (length == 0) {
            return true;
        }
        if (std::fread(buffer, length, 1, stream) == 1) {
            return true;
        }
        if (!std::ferror(stream)) {
            platform::Trace("Resource file ends inside a resource (%zu bytes at %lld)\n", length,
                            static_cast<long long>(offset));
            std::clearerr(stream);
            return false;
        }
        std::clearerr(stream);
        if (InsertCDPrompt() != 0) {
            return false;
        }
    }
}

} // namespace resio
