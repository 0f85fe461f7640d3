// The lab's entry point: the framework application and the engine
// application exist before anything else runs, as the program expects.
#include <iostream>

#include "Platform/CommandLine.h"
#include "WIN/COrvanApp.h"
#include "WIN/CTlxApp.h"

namespace {

CTlxApp theFramework;
COrvanApp theEngine;

} // namespace

int main(int argc, char** argv)
{
    platform::SetCommandLine(argc, argv);
    // A start that fails says why on standard error and ends with status 1,
    // so that scripts and desktop launchers can tell.
    return RunProgram(theFramework, std::cerr);
}
