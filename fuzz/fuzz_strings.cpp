// SPDX-License-Identifier: GPL-3.0-or-later
// Strings made from outside bytes: the entries of a string list resource
// (the fonts' character lists) and arbitrary bytes with damaged codes, put
// through every walk and change. Each result must stay a well-formed string.
#include "Engine/Core/CResMgr.h"
#include "Engine/Core/CResourceHost.h"
#include "Engine/Core/ResFileFormat.h"
#include "Engine/Core/ResFileIo.h"
#include "Visual/Base/CEmbedableString.h"
#include "Visual/Base/CString2.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Setup {
    int fd = -1;
    std::string fileName;
    Setup()
    {
        resio::SetPromptEnabled(false);
        fd = memfd_create("Zaravi0.res", 0);
        fileName = "/proc/self/fd/" + std::to_string(fd);
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void CheckWellFormed(const CString2& s)
{
    Check(s.GetChars() != nullptr);
    Check(s.GetLength() >= 0 && s.GetLength() <= s.GetCapacity());
    Check(s.GetChars()[s.GetLength()] == '\0');
    const int16_t visible = s.CountVisibleChars();
    Check(visible >= 0 && visible <= s.GetLength());
    Check(s.VisibleToByteOffset(visible) <= s.GetLength());
}

// Every walk and change over one string, steered by the input's bytes.
void Exercise(CEmbedableString s, const uint8_t* data, size_t size)
{
    CheckWellFormed(s);
    const CString2& base = s;
    for (size_t i = 0; i < size && i < 8; ++i) {
        const char ch = static_cast<char>(data[i]);
        const int16_t found = base.Find(ch);
        Check(found >= -1 && found <= s.CountVisibleChars() + s.GetLength());
        Check(base.CountChar(ch, s.GetChars(), s.GetLength()) <= s.GetLength());
        CString2 plain(s);
        Check(plain.Find(ch) < plain.GetLength());
    }
    const int16_t length = s.GetLength();
    const int16_t a = size > 0 ? static_cast<int16_t>(data[0] % (length + 2)) : 0;
    const int16_t b = size > 1 ? static_cast<int16_t>(data[1] % (length + 2)) : 1;
    Check(s.VisibleToByteOffset(a) <= length);

    CEmbedableString inserted(s);
    inserted.Insert(s.GetChars(), s.GetLength(), a);
    CheckWellFormed(inserted);
    inserted.InsertPictureCode(b, a, b, a & 1);
    CheckWellFormed(inserted);
    inserted.Delete(b, a);
    CheckWellFormed(inserted);

    CEmbedableString grown(s);
    for (int i = 0; i < 12; ++i)
        grown.Append(grown);
    Check(grown.GetLength() <= CString2::kMaxLength);
    CheckWellFormed(grown);
    grown.Delete(a, static_cast<int16_t>(CString2::kMaxLength - b));
    CheckWellFormed(grown);

    s.Assign(s.GetChars() + a / 2, b);
    CheckWellFormed(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The bytes as they stand, cut to what a string holds.
    const int16_t n = static_cast<int16_t>(size < CString2::kMaxLength ? size : CString2::kMaxLength);
    CString2 raw(reinterpret_cast<const char*>(data), n);
    Exercise(CEmbedableString(raw), data, size);

    // The bytes as string list 950 of module 0, each entry read as a string.
    Setup& setup = TheSetup();
    resfile::CResFileWriter writer;
    writer.Add(restag::kIST, 950, std::vector<uint8_t>(data, data + size));
    const std::vector<uint8_t> file = writer.Build();
    if (ftruncate(setup.fd, 0) != 0 ||
        pwrite(setup.fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
        return 0;
    CResourceHost host;
    host.SetCurrentModule(0);
    if (!host.GetModuleResMgr(0)->Open(setup.fileName.c_str()))
        return 0;
    for (int16_t index = -1; index <= 4; ++index) {
        CString2 entry(950, index);
        CheckWellFormed(entry);
        Check(entry.GetLength() < 256);
        Exercise(CEmbedableString(entry), data, size);
    }
    return 0;
}
