// Every file the program reads is opened through OpenFileForReading, which
// never waits on a pipe or device in a file's place. This reads the
// program's own sources and finds any other way of opening a file for
// reading: a plain open call of the C or C++ library, a stream, or a
// library's own open by name.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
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

std::vector<SFinding> OpensForReading()
{
    // Opens that read by their nature, whatever their arguments.
    static const std::regex readers(
        R"((\bfopen|\bfreopen|\bifstream\b|\bstd::fstream\b|\bSDL_RWFromFile|\bSDL_LoadBMP\b|\bSDL_LoadWAV\b|\bFT_New_Face|\bavio_open|\bavformat_open_input\s*\([^,]*,\s*"[^"]))");
    // A system open call; allowed only for writing or for a folder.
    static const std::regex systemOpen(R"((::open|\bopenat)\s*\()");
    static const std::regex notAReadOpen(R"(O_RDWR|O_WRONLY|O_DIRECTORY)");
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
                // Only lines that name an open or a stream are looked at closely.
                if (code.find("open") == std::string::npos && code.find("stream") == std::string::npos &&
                    code.find("SDL_") == std::string::npos && code.find("FT_") == std::string::npos)
                    continue;
                const bool reads = std::regex_search(code, readers) ||
                                   (std::regex_search(code, systemOpen) && !std::regex_search(code, notAReadOpen) &&
                                    relative != kTheOneOpen);
                if (reads)
                    found.push_back({relative.string() + ":" + std::to_string(number), line});
            }
        }
    }
    return found;
}

} // namespace

TEST(FileOpens, EveryFileTheProgramReadsIsOpenedThroughOpenFileForReading)
{
    const std::vector<SFinding> found = OpensForReading();
    for (const SFinding& f : found)
        ADD_FAILURE() << f.where << " opens a file for reading without OpenFileForReading:\n" << f.line;
}
