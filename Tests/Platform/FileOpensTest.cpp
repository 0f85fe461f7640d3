// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the program reads is opened through OpenFileForReading, which
// never waits on a pipe or device in a file's place. This reads the
// program's own sources and finds any other way of opening a file for
// reading: a plain open call of the C or C++ library, a stream, or a
// library's own open by name.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Files.h"

namespace fs = std::filesystem;

namespace {

// The one place allowed to open a file for reading with the system call.
const fs::path kTheOneOpen = fs::path("Src") / "Platform" / "Files.cpp";

struct SFinding {
    std::string where;
    std::string line;
};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Where `token` starts a name in `code` (not the tail of a longer one).
size_t FindName(const std::string& code, const std::string& token)
{
    for (size_t at = code.find(token); at != std::string::npos; at = code.find(token, at + 1))
        if (at == 0 || !IsNameChar(code[at - 1]))
            return at;
    return std::string::npos;
}

// A line of code that opens a file for reading by other means than
// OpenFileForReading.
bool OpensForReading(const std::string& code, bool theOneOpen)
{
    // Opens that read by their nature, whatever their arguments.
    for (const char* reader : {"fopen(", "freopen(", "ifstream", "fstream", "SDL_RWFromFile(", "SDL_LoadBMP(",
                               "SDL_LoadWAV(", "FT_New_Face(", "avio_open("})
        if (FindName(code, reader) != std::string::npos)
            return true;
    // The movie library opens a file itself when it is given a name.
    if (size_t at = FindName(code, "avformat_open_input("); at != std::string::npos) {
        const size_t comma = code.find(',', at);
        const size_t name = comma == std::string::npos ? comma : code.find_first_not_of(' ', comma + 1);
        if (name == std::string::npos || code.compare(name, 3, "\"\",") != 0)
            return true;
    }
    // A system open, allowed only for writing or for a folder.
    const bool systemOpen = code.find("::open(") != std::string::npos || FindName(code, "open(") != std::string::npos ||
                            FindName(code, "openat(") != std::string::npos;
    const bool notARead = code.find("O_RDWR") != std::string::npos || code.find("O_WRONLY") != std::string::npos ||
                          code.find("O_DIRECTORY") != std::string::npos;
    return systemOpen && !notARead && !theOneOpen;
}

std::vector<SFinding> FindOpensForReading()
{
    std::vector<SFinding> found;
    const fs::path root = ZARAVI_TEST_SOURCE_DIR;
    for (const char* folder : {"Src", "WIN"}) {
        for (const auto& item : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = item.path().extension().string();
            if (!item.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            const fs::path relative = fs::relative(item.path(), root);
            const auto bytes = platform::ReadWholeFile(item.path(), 4u << 20);
            if (!bytes)
                continue;
            const std::string text(bytes->begin(), bytes->end());
            size_t start = 0;
            int number = 0;
            while (start < text.size()) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos)
                    end = text.size();
                const std::string line = text.substr(start, end - start);
                start = end + 1;
                ++number;
                const size_t comment = line.find("//");
                const std::string code = comment == std::string::npos ? line : line.substr(0, comment);
                if (OpensForReading(code, relative == kTheOneOpen))
                    found.push_back({relative.string() + ":" + std::to_string(number), line});
            }
        }
    }
    return found;
}

} // namespace

TEST(FileOpens, EveryFileTheProgramReadsIsOpenedThroughOpenFileForReading)
{
    const std::vector<SFinding> found = FindOpensForReading();
    for (const SFinding& f : found)
        ADD_FAILURE() << f.where << " opens a file for reading without OpenFileForReading:\n" << f.line;
}
