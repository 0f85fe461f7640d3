// SPDX-License-Identifier: GPL-3.0-or-later
#include "Tools/AnimKind.h"

#include "Engine/Display/CAnimInstr.h"

#include <charconv>
#include <map>
#include <sstream>

namespace content {
namespace {

// One row of the instruction table. The form drives AssembleScript twice: it fixes how many words
// must follow the name and how they are packed into the instruction's argument.
struct SOpcode {
    int16_t opcode;
    // What follows the name: n number, p point (two numbers), l label,
    // c count (a number or "forever") and label, t ticks and label.
    const char* form;
};

// Built on the first call and shared afterwards. Returning a reference matters: AssembleScript
// compares an iterator from one call with end() from another, which only works on the same map.
const std::map<std::string, SOpcode>& Opcodes()
{
    static const std::map<std::string, SOpcode> table = {
        {"nop", {CAnimInstr::kNoOp, ""}},
        {"sprite", {CAnimInstr::kSetSprite, "n"}},
        {"move", {CAnimInstr::kMoveBy, "p"}},
        {"wait", {CAnimInstr::kWait, "n"}},
        {"play", {CAnimInstr::kPlaySound, "n"}},
        {"queue", {CAnimInstr::kQueueSound, "n"}},
        {"stop", {CAnimInstr::kStopSound, "n"}},
        {"restart", {CAnimInstr::kRestart, ""}},
        {"moveto", {CAnimInstr::kMoveTo, "p"}},
        {"waitsound", {CAnimInstr::kWaitForSound, "n"}},
        {"loop", {CAnimInstr::kLoop, "c"}},
        {"waitcue", {CAnimInstr::kWaitForCue, "n"}},
        {"signal", {CAnimInstr::kSignalCue, "n"}},
        {"whilesound", {CAnimInstr::kJumpWhileSound, "l"}},
        {"callback", {CAnimInstr::kModuleCallback, "n"}},
        {"yield", {CAnimInstr::kYield, ""}},
        {"restartclock", {CAnimInstr::kRestartClock, ""}},
        {"branch", {CAnimInstr::kTimedBranch, "t"}},
        {"offsetsprite", {CAnimInstr::kRelativeSprite, "n"}},
        {"swapsprite", {CAnimInstr::kSetSpriteDelete, "n"}},
    };
    return table;
}

// Everything from '#' on is dropped, even in the middle of a word. A line without one is kept
// whole, since find then gives npos. Blank and comment lines give an empty list, which callers
// skip.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Both limits are allowed values. The where text opens the error message, so callers pass the
// source name and line.
int32_t Number(const std::string& word, int32_t lowest, int32_t highest, const std::string& where)
{
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    // The whole word has to be used up, so "12x" fails, and so does "+5", as from_chars takes no
    // plus sign. A value too big for int32_t is also reported here, not as out of range.
    if (word.empty() || ec != std::errc() || ptr != word.data() + word.size())
        throw ContentError(where + ": '" + word + "' is not a number");
    if (value < lowest || value > highest)
        throw ContentError(where + ": " + word + " is out of range " + std::to_string(lowest) + " to " +
                           std::to_string(highest));
    return value;
}

// A label stands alone on its line. A lone ":" or "top: wait 5" is no label and ends up reported
// as an unknown instruction.
bool IsLabel(const std::vector<std::string>& words)
{
    return words.size() == 1 && words[0].size() > 1 && words[0].back() == ':';
}

} // namespace

// Works in two passes, so that a jump may name a label further down. Both passes must skip the
// same lines, or the label positions would no longer match the instructions put out.
std::vector<animres::SRecord> AssembleScript(const std::string& text, const std::string& name)
{
    std::vector<std::string> lines;
    {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            lines.push_back(l);
    }
    // First pass: where each label stands.
    std::map<std::string, int32_t> labels;
    // Counts instructions, not lines: a label gets the index of the instruction after it. A label
    // at the end gets the index one past the last.
    int32_t count = 0;
    for (size_t n = 0; n < lines.size(); ++n) {
        const auto words = Words(lines[n]);
        if (words.empty())
            continue;
        if (IsLabel(words)) {
            const std::string label = words[0].substr(0, words[0].size() - 1);
            if (!labels.emplace(label, count).second)
                throw ContentError(name + ":" + std::to_string(n + 1) + ": label '" + label + "' given twice");
            continue;
        }
        ++count;
    }
    std::vector<animres::SRecord> out;
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string where = name + ":" + std::to_string(n + 1);
        const auto words = Words(lines[n]);
        if (words.empty() || IsLabel(words))
            continue;
        // Checked before the table lookup, so that the writer gets this reason and not "unknown
        // instruction".
        if (words[0] == "call")
            throw ContentError(where + ": a script cannot call a function; the program adds its calls itself");
        const auto op = Opcodes().find(words[0]);
        if (op == Opcodes().end())
            throw ContentError(where + ": unknown instruction '" + words[0] + "'");
        const std::string form = op->second.form;
        // No form takes no words, n and l take one, and p, c and t take two. The size check that
        // follows also makes words[1] and words[2] safe to read below.
        const size_t wanted = form.empty() ? 0 : form == "n" || form == "l" ? 1 : 2;
        if (words.size() != wanted + 1)
            throw ContentError(where + ": '" + words[0] + "' takes " + std::to_string(wanted) + " argument" +
                               (wanted == 1 ? "" : "s"));
        const int32_t index = static_cast<int32_t>(out.size());
        const auto target = [&](const std::string& label) {
            const auto found = labels.find(label);
            if (found == labels.end())
                throw ContentError(where + ": no label '" + label + "'");
            // The step's usual advance comes after the jump.
            return found->second - index - 1;
        };
        // An instruction without a form keeps this argument of 0.
        CAnimInstr instr(op->second.opcode, 0);
        if (form == "n") {
            instr.SetArgument(Number(words[1], -32768, 32767, where));
        } else if (form == "p") {
            instr.SetXY(static_cast<int16_t>(Number(words[1], -32768, 32767, where)),
                        static_cast<int16_t>(Number(words[2], -32768, 32767, where)));
        } else if (form == "l") {
            instr.SetArgument(target(words[1]));
        } else if (form == "c") {
            // A written count stops one below kForever, so a number can never turn into an endless
            // loop by accident.
            const int32_t times = words[1] == "forever" ? CAnimInstr::kForever : Number(words[1], 1, CAnimInstr::kForever - 1, where);
            const int32_t jump = target(words[2]);
            // A loop packs count and jump into one argument, and the jump must fit a signed byte.
            // From index 127 back to label 0 it is 0 - 127 - 1 = -128, the furthest allowed.
            if (jump < -128 || jump > 127)
                throw ContentError(where + ": the loop reaches too far (at most 128 instructions back)");
            instr.SetArgument(CAnimInstr::MakeLoop(times, jump));
        } else if (form == "t") {
            const int32_t jump = target(words[2]);
            instr.SetXY(static_cast<int16_t>(Number(words[1], -32768, 32767, where)), static_cast<int16_t>(jump));
        }
        out.push_back({instr.GetOpcode(), instr.GetArgument()});
    }
    return out;
}

// Each line gives a time and a sprite, in that order. Times may repeat but not fall, so the cues
// come out sorted by time.
std::vector<animres::SCue> ParseCueSource(const std::string& text, const std::string& name)
{
    std::vector<animres::SCue> cues;
    std::istringstream in(text);
    size_t n = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so that errors name the line as an editor shows
        // it.
        ++n;
        const auto words = Words(line);
        if (words.empty())
            continue;
        const std::string where = name + ":" + std::to_string(n);
        if (words.size() != 2)
            throw ContentError(where + ": expected MILLISECONDS SPRITE");
        const int32_t ms = Number(words[0], 0, 3600000, where);
        if (!cues.empty() && ms < cues.back().milliseconds)
            throw ContentError(where + ": cue times may not go back");
        cues.push_back({ms, static_cast<int16_t>(Number(words[1], 0, 32767, where))});
    }
    // The most a signed 16-bit number can hold. It concerns the whole source, so the message names
    // no line.
    if (cues.size() > 32767)
        throw ContentError(name + ": too many cues");
    return cues;
}

std::vector<uint8_t> BuildScript(const SKindInput& in)
{
    // The lines below read args[0] at once, so they rely on Fail not returning.
    if (in.args.size() != 1)
        in.Fail("expected script SOURCE.ani");
    // The argument serves both as the file to read and as the name in front of the assembler's
    // errors.
    const std::vector<uint8_t> text = in.ReadSource(in.args[0]);
    return animres::EncodeRecords(AssembleScript(std::string(text.begin(), text.end()), in.args[0]));
}

std::vector<uint8_t> BuildCues(const SKindInput& in)
{
    if (in.args.size() != 1)
        in.Fail("expected cues SOURCE.cue");
    const std::vector<uint8_t> text = in.ReadSource(in.args[0]);
    return animres::EncodeCues(ParseCueSource(std::string(text.begin(), text.end()), in.args[0]));
}

std::vector<uint8_t> BuildPreload(const SKindInput& in)
{
    // The even count is what lets the loop read args[i + 1] without a check of its own.
    if (in.args.empty() || in.args.size() % 2 != 0)
        in.Fail("expected preload followed by pairs 'sprite N' or 'sound N'");
    std::vector<animres::SPreload> records;
    for (size_t i = 0; i < in.args.size(); i += 2) {
        // Numbers start at 1 because a 0 in a record marks the unused half: "sprite 5" becomes {5,
        // 0} and "sound 5" becomes {0, 5}.
        const int16_t id = static_cast<int16_t>(Number(in.args[i + 1], 1, 32767, in.where));
        if (in.args[i] == "sprite")
            records.push_back({id, 0});
        else if (in.args[i] == "sound")
            records.push_back({0, id});
        else
            in.Fail("'" + in.args[i] + "' is neither sprite nor sound");
    }
    return animres::EncodePreload(records);
}

} // namespace content
