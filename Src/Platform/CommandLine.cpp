#include "Platform/CommandLine.h"

namespace platform {
namespace {

std::string& Line()
{
    static std::string line;
    return line;
}

} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i] ? argv[i] : "";
    }
    Line() = line;
}

void SetCommandLine(const std::string& line) { Line() = line; }

const std::string& CommandLine() { return Line(); }

bool CommandLineHas(const char* text) { return text && Line().find(text) != std::string::npos; }

} // namespace platform
