// SPDX-License-Identifier: GPL-3.0-or-later
// Copyright (C) 2026 The zaravi developers
#include "Platform/DesktopBoxText.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace platform {
namespace {

// What a character and a line of the box take at most. The box's font is
// a 12-point X font: 12 to 17 pixels high, and at 100 dots an inch the
// widest of them (the monospaced ones) take 10 pixels a character. The box
// leaves one line's height beside its text on either side, two lines above
// it, and four more below it for its row of buttons.
constexpr int kCharWidth = 12;
constexpr int kLineHeight = 24;
constexpr int kRowsBesideText = 6;
// A window manager's frame: its two sides, and its title bar with the
// bottom edge.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 32;
// Lines are no longer than this on any screen, so that they stay easy to
// read, nor shorter on a tiny one.
constexpr int kLongestLine = 64;
constexpr int kShortestLine = 16;
// SDL's buttons: at least 64 pixels wide, with a line's height around the
// label and between two buttons.
constexpr int kButtonWidth = 64 + kLineHeight;

constexpr std::string_view kMore = "...";

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

size_t CharCount(std::string_view text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The number of bytes the first `chars` characters of the text take.
size_t BytesOfChars(std::string_view text, size_t chars)
{
    size_t at = 0;
    for (size_t n = 0; at < text.size() && n < chars; ++n)
        for (++at; at < text.size() && IsContinuationByte(text[at]); ++at) {
        }
    return at;
}

// Where a word too long for a line is cut: after its last '/' in the last
// two thirds of the line, else where the line is full.
size_t CutOfLongWord(std::string_view word, size_t length)
{
    const size_t full = BytesOfChars(word, length);
    const size_t slash = word.substr(0, full).find_last_of('/');
    return slash != std::string_view::npos && slash >= BytesOfChars(word, length / 3) ? slash + 1 : full;
}

// One paragraph (no line break in it) as lines of at most `length`
// characters, broken at spaces: the space at a break goes.
void WrapParagraph(std::string_view paragraph, size_t length, std::vector<std::string>& lines)
{
    std::string line;
    size_t lineChars = 0;
    bool started = false;
    size_t at = 0;
    do {
        size_t end = std::min(paragraph.find(' ', at), paragraph.size());
        std::string_view word = paragraph.substr(at, end - at);
        at = end + 1;
        const size_t chars = CharCount(word);
        if (started && lineChars + 1 + chars <= length) {
            line.append(1, ' ').append(word);
            lineChars += 1 + chars;
            continue;
        }
        if (started)
            lines.push_back(std::move(line));
        for (size_t n = CharCount(word); n > length; n = CharCount(word)) {
            const size_t cut = CutOfLongWord(word, length);
            lines.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        line.assign(word);
        lineChars = CharCount(word);
        started = true;
    } while (at <= paragraph.size());
    lines.push_back(std::move(line));
}

std::vector<std::string> WrapToLength(std::string_view text, size_t length)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        WrapParagraph(paragraph, length, lines);
        start = end + 1;
    }
    return lines;
}

// Keeps the first `count` lines, the last of them marked as cut.
void CutToLines(std::vector<std::string>& lines, size_t count, size_t length)
{
    if (lines.size() <= count)
        return;
    lines.resize(count);
    std::string& last = lines.back();
    last.resize(BytesOfChars(last, length - kMore.size()));
    last += kMore;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text.append(i ? "\n" : "").append(lines[i]);
    return text;
}

} // namespace

int DesktopBoxLineLength(int screenWidth)
{
    return std::clamp((screenWidth - kFrameWidth - 2 * kLineHeight) / kCharWidth, kShortestLine, kLongestLine);
}

int DesktopBoxLineCount(int screenHeight)
{
    return std::max((screenHeight - kFrameHeight) / kLineHeight - kRowsBesideText, 1);
}

std::string WrapForDesktopBox(std::string_view text, int screenWidth, int screenHeight)
{
    const auto length = static_cast<size_t>(DesktopBoxLineLength(screenWidth));
    std::vector<std::string> lines = WrapToLength(text, length);
    CutToLines(lines, static_cast<size_t>(DesktopBoxLineCount(screenHeight)), length);
    return Joined(lines);
}

DesktopBoxSize DesktopBoxSizeOf(std::string_view wrapped, int buttons)
{
    int count = 0;
    size_t longest = 0;
    for (size_t start = 0; start <= wrapped.size(); ++count) {
        const size_t end = std::min(wrapped.find('\n', start), wrapped.size());
        longest = std::max(longest, CharCount(wrapped.substr(start, end - start)));
        start = end + 1;
    }
    const int text = static_cast<int>(longest) * kCharWidth + 2 * kLineHeight;
    const int row = buttons * kButtonWidth + (buttons + 1) * kLineHeight;
    return {std::max(text, row) + kFrameWidth, (count + kRowsBesideText) * kLineHeight + kFrameHeight};
}

} // namespace platform
