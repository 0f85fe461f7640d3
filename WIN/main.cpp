// The lab's entry point: the framework application and the engine
// application exist before anything else runs, as the program expects.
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
    if (!theFramework.InitInstance())
        return 0;
    return theFramework.Run();
}
