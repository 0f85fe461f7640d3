// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The animation kinds of the content compiler: 'ANI' scripts assembled
// from a text form, 'CUE' lip-sync tracks and 'AN_' preload lists
// (Engine/Display/AnimFormat.h). Content/README.md describes the forms.
#include "Engine/Display/AnimFormat.h"
#include "Tools/ContentCompiler.h"

#include <string>
#include <vector>

namespace content {

// One instruction a line, opcodes by name, arguments in module terms,
// "name:" lines as jump targets. Throws ContentError naming name:line.
std::vector<animres::SRecord> AssembleScript(const std::string& text, const std::string& name);
// Lines "MILLISECONDS SPRITE", times not decreasing.
std::vector<animres::SCue> ParseCueSource(const std::string& text, const std::string& name);

// TAG ID script SOURCE.ani
std::vector<uint8_t> BuildScript(const SKindInput& in);
// TAG ID cues SOURCE.cue
std::vector<uint8_t> BuildCues(const SKindInput& in);
// TAG ID preload (sprite N | sound N)...
std::vector<uint8_t> BuildPreload(const SKindInput& in);

} // namespace content
