// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
//
// The lab's entry point: the framework application and the engine
// application exist before anything else runs, as the program expects.
#include <iostream>

#include "Platform/CommandLine.h"
#include "WIN/COrvanApp.h"
#include "WIN/CTlxApp.h"

#ifndef ZARAVI_VERSION
#error "ZARAVI_VERSION comes from the version in the top-level CMakeLists.txt"
#endif

namespace {

CTlxApp theFramework;
COrvanApp theEngine;

} // namespace

int main(int argc, char** argv)
{
    // --help, --version and unknown options are answered before the lab
    // starts: no window, no display, no lock.
    if (const auto status = platform::AnswerCommandLine(argc, argv, ZARAVI_VERSION, std::cout, std::cerr))
        return *status;
    platform::SetCommandLine(argc, argv);
    // A start that fails says why on standard error and ends with status 1,
    // so that scripts and desktop launchers can tell.
    return RunProgram(theFramework, std::cerr);
}
