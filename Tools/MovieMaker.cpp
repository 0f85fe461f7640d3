// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the program's intro movie: a light bulb in the night that a current
// lights up, and the lab's name popping in beneath it, with its own music.
// Every frame is an SVG drawing rendered with librsvg and mapped into the
// palette the screen has while the intro plays, so the player finds every
// colour exactly; the sound is synthesised here. Both are encoded with
// FFmpeg's libraries: FFV1 pictures (lossless) and 16-bit PCM sound in an
// AVI file. Deterministic: the same palette gives the same movie.
//
//   zaravi-moviemaker --palette PALETTE.txt --out INTRO.AVI [--png-dir DIR]
#include "Tools/PictureKind.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Draws a short movie frame by frame as SVG, synthesises its sound and writes both into one AVI
// file. For each frame, main renders the drawing, maps it to the palette and turns the indexes
// back into BGR0 pixels; Encode then interleaves these pictures with the samples from Music. Frame
// and Music share no data but only a timetable in seconds, written as plain numbers in both, so
// moving an event means changing it in both places. Failures end the process through Fail, and the
// finished file takes its final name only after Encode has closed it.
constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kFps = 15;
constexpr double kSeconds = 5.6;
// 5.6 seconds at 15 frames a second make 84 frames, drawn at t = 0 to 83/15, about 5.53 seconds.
constexpr int kFrames = int(kSeconds * kFps);
// Divides evenly by kFps: 22050 / 15 = 1470 samples a picture. With a remainder, the whole-number
// share in Encode would let the sound fall behind the pictures.
constexpr int kSampleRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Exits at once without unwinding the stack, so nothing after a failed check runs and the callers
// need no return path.
[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "zaravi-moviemaker: %s\n", message.c_str());
    std::exit(1);
}

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
// 0 before a, 1 after b, smooth in between.
double Ease(double t, double a, double b)
{
    // b has to be greater than a, or this divides by zero. A quarter of the way, x = 0.25 gives
    // 0.0625 * 2.5 = 0.16; halfway gives 0.5; the slope is flat at both ends.
    const double x = Clamp01((t - a) / (b - a));
    return x * x * (3 - 2 * x);
}

struct Rgb {
    double r, g, b;
};

Rgb Mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

std::string Hex(Rgb c)
{
    // Room for the hash sign, six digits and the closing zero; the clamps below keep each channel
    // to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(std::lround(std::clamp(c.r, 0.0, 255.0))),
                  int(std::lround(std::clamp(c.g, 0.0, 255.0))), int(std::lround(std::clamp(c.b, 0.0, 255.0))));
    return text;
}

// A point along a polyline, by the fraction of its length.
struct Point {
    double x, y;
};

// Measures the whole line first, then walks it, taking off each segment it passes. On kLeftWire,
// about 205.3 long, a fraction of 0.8 wants 164.2; the first segment takes 130, and the remaining
// 34.2 of the second's 41.2 lead to about (153, 228). The line must have at least one point.
Point Along(const std::vector<Point>& line, double fraction)
{
    double total = 0;
    for (size_t i = 1; i < line.size(); ++i)
        total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    double want = Clamp01(fraction) * total;
    for (size_t i = 1; i < line.size(); ++i) {
        const double len = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
        // The last segment takes whatever is left, so a rounding error in the subtractions cannot
        // carry the walk past the end.
        if (want <= len || i + 1 == line.size()) {
            // Two equal points make a segment of length 0, which must not be divided by.
            const double f = len > 0 ? want / len : 0;
            return {line[i - 1].x + (line[i].x - line[i - 1].x) * f, line[i - 1].y + (line[i].y - line[i - 1].y) * f};
        }
        want -= len;
    }
    return line.back();
}

// Both run from outside the picture to the bulb, the direction in which the electrons travel, and
// mirror each other about x = 200. WirePath reads exactly four points of each.
const std::vector<Point> kLeftWire = {{-10, 236}, {120, 236}, {160, 226}, {186, 204}};
const std::vector<Point> kRightWire = {{410, 236}, {280, 236}, {240, 226}, {214, 204}};

// A straight piece, then a curve with the third point as its control point. Lowering that by 8
// keeps the curve close to the straight segments Along follows: halfway, the left curve is at
// (156.5, 227), where the segments pass at 226.9. Without this the electrons would leave the wire.
std::string WirePath(const std::vector<Point>& line)
{
    std::ostringstream s;
    s << "M" << line[0].x << "," << line[0].y << " L" << line[1].x << "," << line[1].y << " Q" << line[2].x << ","
      << line[2].y + 8 << " " << line[3].x << "," << line[3].y;
    return s.str();
}

// The drawing of the frame at time t (seconds).
std::string Frame(double t)
{
    const double light = Ease(t, 1.7, 2.4);         // the bulb lights
    // For the first 0.3 seconds the factor swings between 0.2 and 1.0.
    const double flicker = t > 1.7 && t < 2.0 ? 0.6 + 0.4 * std::sin(t * 90) : 1.0;
    // The glow, the glass and the filament follow this flickering value; the sky, hills, stars and
    // sparkles follow the steady light, so the landscape does not flash.
    const double lit = light * flicker;
    const double fadeIn = Ease(t, 0.0, 0.6);
    const double fadeOut = Ease(t, kSeconds - 0.5, kSeconds);

    const Rgb skyTopNight{18, 32, 78}, skyBottomNight{58, 40, 110};
    const Rgb skyTopDay{92, 166, 234}, skyBottomDay{255, 222, 150};
    const Rgb top = Mix(skyTopNight, skyTopDay, light);
    const Rgb bottom = Mix(skyBottomNight, skyBottomDay, light);

    std::ostringstream s;
    s << "<svg xmlns='http://www.w3.org/2000/svg' width='" << kWidth << "' height='" << kHeight << "'>\n";
    s << "<defs>\n"
      << " <linearGradient id='sky' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='" << Hex(top)
      << "'/><stop offset='1' stop-color='" << Hex(bottom) << "'/></linearGradient>\n"
      << " <radialGradient id='glow' cx='0.5' cy='0.5' r='0.5'><stop offset='0' stop-color='#fff6c0' "
         "stop-opacity='0.95'/><stop offset='0.45' stop-color='#ffd84a' stop-opacity='0.55'/><stop offset='1' "
         "stop-color='#ffb020' stop-opacity='0'/></radialGradient>\n"
      << " <radialGradient id='glassLit' cx='0.45' cy='0.4' r='0.6'><stop offset='0' stop-color='#ffffff'/>"
         "<stop offset='0.5' stop-color='#fff08a'/><stop offset='1' stop-color='#ffc23a'/></radialGradient>\n"
      << " <radialGradient id='glassDark' cx='0.4' cy='0.35' r='0.7'><stop offset='0' stop-color='#dfe8f4'/>"
         "<stop offset='1' stop-color='#8d9fbe'/></radialGradient>\n"
      << " <linearGradient id='metal' x1='0' y1='0' x2='1' y2='0'><stop offset='0' stop-color='#7a7a7a'/>"
         "<stop offset='0.45' stop-color='#e9e9e9'/><stop offset='1' stop-color='#6a6a6a'/></linearGradient>\n"
      << "</defs>\n";
    // The drawing's coordinates are plain numbers for a 400 by 300 picture, so they do not follow
    // a change of kWidth or kHeight.
    s << "<rect width='400' height='300' fill='url(#sky)'/>\n";

    // Stars twinkle in the night and go as the light comes.
    const double starLevel = 1.0 - light;
    if (starLevel > 0.02) {
        for (int i = 0; i < 34; ++i) {
            // Worked out from the index alone, so a star has the same place in each frame. Star 12
            // gets 444 + 26 = 470, which wraps to 70. The height wraps at 200, above the hills.
            const double x = std::fmod(37.0 * i + 13.0 * (i % 5), 400.0);
            const double y = std::fmod(23.0 * i * 1.7 + 11.0 * (i % 3), 200.0);
            // Stays between 0.1 and 1.0, so no star goes out fully; the index varies both speed
            // and phase so that they do not blink together.
            const double tw = 0.55 + 0.45 * std::sin(t * (3.0 + i % 4) + i);
            const double r = 0.8 + (i % 3) * 0.6;
            s << "<circle cx='" << x << "' cy='" << y << "' r='" << r << "' fill='#fff8d8' opacity='"
              << Clamp01(starLevel * tw) << "'/>\n";
        }
    }
    // Soft hills at the bottom.
    s << "<path d='M0,250 C80,225 150,238 210,246 C280,256 340,232 400,240 L400,300 L0,300 Z' fill='"
      << Hex(Mix({30, 60, 70}, {120, 200, 110}, light)) << "'/>\n";
    s << "<path d='M0,270 C90,255 170,268 240,272 C310,276 360,262 400,266 L400,300 L0,300 Z' fill='"
      << Hex(Mix({22, 48, 52}, {84, 170, 80}, light)) << "'/>\n";

    // The glow and its rays.
    if (lit > 0.01) {
        // Breathes by 5 either way: between 115 and 125 once the bulb is fully lit.
        const double radius = 60 + 60 * lit + 5 * std::sin(t * 5);
        s << "<circle cx='200' cy='110' r='" << radius << "' fill='url(#glow)' opacity='" << Clamp01(lit) << "'/>\n";
        s << "<g transform='translate(200,110) rotate(" << t * 24 << ")' opacity='" << Clamp01(lit) * 0.85 << "'>\n";
        for (int i = 0; i < 12; ++i) {
            // Each ray is a narrow wedge with its point 70 from the centre and its wide end 75 to
            // 115 out; twelve copies at 30 degree steps close the circle.
            const double len = 95 + 20 * std::sin(t * 4 + i * 1.3);
            s << " <path d='M0,-70 L7," << -len << " L-7," << -len << " Z' fill='#fff2a0' transform='rotate(" << i * 30
              << ")'/>\n";
        }
        s << "</g>\n";
    }

    // The wires, and the electrons running along them to the bulb.
    for (const auto* wire : {&kLeftWire, &kRightWire}) {
        // The same path twice: the 9 wide dark stroke shows 2 on either side of the 5 wide red
        // one, as an outline.
        s << "<path d='" << WirePath(*wire) << "' fill='none' stroke='#2a1a10' stroke-width='9' "
          << "stroke-linecap='round'/>\n";
        s << "<path d='" << WirePath(*wire) << "' fill='none' stroke='#d8452e' stroke-width='5' "
          << "stroke-linecap='round'/>\n";
    }
    if (t > 0.5 && t < 2.6) {
        // Reaches 1 at t = 1.7, just when the bulb starts to light, so the first electron arrives
        // at that moment. The others follow 0.16 apart, which is 0.192 seconds each.
        const double flow = (t - 0.5) / 1.2;
        const double fade = 1.0 - Ease(t, 2.2, 2.6);
        for (const auto* wire : {&kLeftWire, &kRightWire}) {
            for (int k = 0; k < 6; ++k) {
                const double f = flow - k * 0.16;
                // Along clamps its fraction, so without this the waiting electrons would pile up
                // at the wire's start and the arrived ones at the bulb.
                if (f < 0 || f > 1)
                    continue;
                const Point p = Along(*wire, f);
                s << "<circle cx='" << p.x << "' cy='" << p.y << "' r='5' fill='#ffe14a' stroke='#fff8c8' "
                  << "stroke-width='1.5' opacity='" << fade << "'/>\n";
            }
        }
    }

    // The bulb: its glass, filament and screw base.
    const double bob = std::sin(t * 2.2) * 2.0;
    // Everything up to the closing tag sways by 2 up and down together. The wires are drawn
    // outside this group and stay still, with the screw base painted over their ends.
    s << "<g transform='translate(0," << bob << ")'>\n";
    const std::string glass =
        "M200,50 C236,50 258,76 258,106 C258,130 240,144 230,160 C226,166 224,172 224,178 L176,178 "
        "C176,172 174,166 170,160 C160,144 142,130 142,106 C142,76 164,50 200,50 Z";
    // The dark glass is painted at full strength in each frame and the lit glass laid over it with
    // lit as its opacity, which blends one into the other.
    s << "<path d='" << glass << "' fill='url(#glassDark)' stroke='#2b3550' stroke-width='3'/>\n";
    if (lit > 0.01)
        s << "<path d='" << glass << "' fill='url(#glassLit)' opacity='" << Clamp01(lit) << "'/>\n";
    s << "<path d='M176,104 C170,92 186,86 188,100 C190,114 176,118 178,132' fill='none' stroke='#ffffff' "
         "stroke-width='5' stroke-linecap='round' opacity='0.55'/>\n";
    // The filament on its two wires.
    const Rgb filament = Mix({90, 80, 80}, {255, 120, 30}, lit);
    s << "<path d='M190,176 L192,130 M210,176 L208,130' stroke='#5a5a5a' stroke-width='2.5'/>\n";
    s << "<path d='M192,130 L196,118 L200,130 L204,118 L208,130' fill='none' stroke='" << Hex(filament)
      << "' stroke-width='" << 3 + 2 * lit << "' stroke-linejoin='round'/>\n";
    s << "<rect x='174' y='176' width='52' height='30' rx='5' fill='url(#metal)' stroke='#3a3a3a' "
         "stroke-width='2'/>\n";
    for (int i = 0; i < 3; ++i)
        s << "<path d='M175," << 183 + i * 8 << " L225," << 186 + i * 8 << "' stroke='#555555' stroke-width='2'/>\n";
    s << "<path d='M186,206 L214,206 L206,216 L194,216 Z' fill='#3a3a3a'/>\n";
    s << "</g>\n";

    // Sparkles round the lit bulb.
    if (light > 0.5) {
        // Eight places 45 degrees apart, on a ring flattened to 0.8 of its height. The brightness
        // is a sine cut at zero, so each sparkle is gone about half of the time, and its factor
        // (light - 0.5) * 2 starts from 0 so that they do not jump in.
        for (int i = 0; i < 8; ++i) {
            const double a = i * kPi / 4 + 0.4;
            const double d = 92 + 14 * std::sin(t * 3 + i);
            const double tw = Clamp01(std::sin(t * 6 + i * 1.7)) * (light - 0.5) * 2;
            if (tw < 0.05)
                continue;
            const double x = 200 + d * std::cos(a), y = 110 + d * std::sin(a) * 0.8;
            const double r = 4 + 5 * tw;
            // Eight corners, alternating between the full radius and a quarter of it on the
            // diagonals, make a four-pointed star.
            s << "<path d='M" << x << "," << y - r << " L" << x + r * 0.25 << "," << y - r * 0.25 << " L" << x + r
              << "," << y << " L" << x + r * 0.25 << "," << y + r * 0.25 << " L" << x << "," << y + r << " L"
              << x - r * 0.25 << "," << y + r * 0.25 << " L" << x - r << "," << y << " L" << x - r * 0.25 << ","
              << y - r * 0.25 << " Z' fill='#ffffff' opacity='" << tw << "'/>\n";
        }
    }

    // The name, one letter after the other, each with a little bounce.
    const char* name = "ZARAVI";
    // One colour a letter: this list, the name, the loop's 6 and the notes in Music have to keep
    // the same count.
    const char* colours[] = {"#e53b2c", "#f58a1f", "#f5c81f", "#3fae49", "#2f7fe0", "#8a4fd6"};
    for (int i = 0; i < 6; ++i) {
        const double start = 2.5 + i * 0.13;
        if (t < start)
            continue;
        const double u = Clamp01((t - start) / 0.35);
        // Overshoots and settles: at u = 2/3 the sines give 1.41 and the last factor 1.08, so the
        // letter is about 1.53 times its size. At u = 1 the formula gives exactly 1, so there is
        // no jump when it ends.
        const double scale = u < 1 ? std::sin(u * kPi * 0.75) / std::sin(kPi * 0.75) * (1 + 0.25 * (1 - u)) : 1.0;
        const double x = 97 + i * 41 + (i == 5 ? -6 : 0);
        const double hop = std::sin(t * 3 + i * 0.9) * 1.5;
        // At its first moment a letter can have scale 0, and a transform by 0 cannot be inverted;
        // hence the floor of 0.01.
        s << "<g transform='translate(" << x << "," << 268 + hop << ") scale(" << std::max(scale, 0.01) << ")'>"
          << "<text x='0' y='0' text-anchor='middle' font-family='DejaVu Sans' font-weight='bold' "
             "font-size='50' fill='"
          << colours[i] << "' stroke='#1b1f4a' stroke-width='3' paint-order='stroke'>" << name[i] << "</text></g>\n";
    }
    // Starts at 3.5 seconds, together with the closing chord in Music.
    const double sub = Ease(t, 3.5, 4.0);
    if (sub > 0)
        s << "<text x='200' y='292' text-anchor='middle' font-family='DejaVu Sans' font-weight='bold' "
             "font-size='17' fill='#ffffff' stroke='#1b1f4a' stroke-width='3' paint-order='stroke' opacity='"
          << sub << "'>Electricity Lab</text>\n";

    // In from black and out to black, as the lab fades in after it.
    const double dark = std::max(1.0 - fadeIn, fadeOut);
    // Drawn last so that it covers everything, with the stronger of the two fades. At t = 0 it is
    // fully opaque, so the first frame is black.
    if (dark > 0.001)
        s << "<rect width='400' height='300' fill='#000000' opacity='" << Clamp01(dark) << "'/>\n";
    s << "</svg>\n";
    return s.str();
}

// ---- the music ----

struct Voice {
    // Start and length in seconds, freq in hertz; level only weighs a voice against the others, as
    // Music rescales the sum.
    double start, freq, length, level;
    int kind; // 0 bell, 1 pluck, 2 blip
};

// Collects the notes as voices, adds them all into one mono buffer, lays the hum under them, fades
// the end and lastly scales the whole. The scaling has to come last, since its peak is that of the
// finished mix.
std::vector<double> Music()
{
    const size_t total = size_t(kSeconds * kSampleRate);
    std::vector<double> out(total, 0.0);
    std::vector<Voice> voices;
    // Electrons ticking along the wires.
    for (int i = 0; i < 10; ++i)
        voices.push_back({0.6 + i * 0.11, 880.0 * std::pow(2.0, i / 12.0), 0.06, 0.18, 2});
    // The light comes on: a bright bell.
    voices.push_back({1.75, 1046.5, 1.6, 0.45, 0});
    voices.push_back({1.75, 1568.0, 1.2, 0.25, 0});
    voices.push_back({1.78, 2093.0, 0.9, 0.15, 0});
    // A note for each letter of the name, climbing.
    const double letters[] = {523.25, 659.25, 783.99, 1046.5, 1318.5, 1568.0};
    // The same start times as the letters in Frame: 2.5 seconds and then 0.13 more for each.
    for (int i = 0; i < 6; ++i)
        voices.push_back({2.5 + i * 0.13, letters[i], 0.45, 0.35, 1});
    // The closing chord, with tinkles over it.
    for (double f : {523.25, 659.25, 783.99, 1046.5})
        voices.push_back({3.5, f, 2.0, 0.22, 0});
    // Steps of 5 modulo 12 leap about within one octave, as 0, 5, 10, 3, 8 semitones, without
    // repeating a note in nine. The last starts at 4.96 seconds, just before the fade-out at 5.1.
    for (int i = 0; i < 9; ++i)
        voices.push_back({3.6 + i * 0.17, 2093.0 * std::pow(2.0, ((i * 5) % 12) / 12.0), 0.25, 0.10, 2});

    for (const Voice& v : voices) {
        const size_t first = size_t(v.start * kSampleRate);
        // Stops at the buffer's end as well, so a voice that lasts longer than the movie is cut
        // and never written outside it.
        for (size_t i = first; i < total; ++i) {
            const double t = double(i - first) / kSampleRate;
            if (t > v.length)
                break;
            // Rises over 4 milliseconds, about 88 samples, because a note that starts at full
            // level clicks.
            const double attack = std::min(1.0, t / 0.004);
            const double w = 2 * kPi * v.freq * t;
            double s;
            // The overtones lie slightly off whole multiples, at 2.01 and 3.98, which gives the
            // ring of a bell. The pluck below uses exact multiples and fades faster: after its
            // 0.45 seconds exp(-4.05) leaves under 2 percent, so the cut is hardly heard.
            if (v.kind == 0)
                s = (std::sin(w) + 0.3 * std::sin(2.01 * w) * std::exp(-t * 3) + 0.1 * std::sin(3.98 * w)) *
                    std::exp(-t * 2.6);
            else if (v.kind == 1)
                s = (std::sin(w) + 0.45 * std::sin(2 * w) + 0.2 * std::sin(3 * w)) * std::exp(-t * 9);
            else
                s = std::sin(w) * std::exp(-t * 60);
            out[i] += v.level * attack * s;
        }
    }
    // A soft hum rising under the electrons.
    for (size_t i = size_t(0.55 * kSampleRate); i < size_t(1.9 * kSampleRate) && i < total; ++i) {
        const double t = double(i) / kSampleRate;
        // Opens from 0.55 to 1.2 seconds and closes from 1.7 to 1.9, so the hum gives way as the
        // bulb lights, while its pitch climbs an octave from 110 to 220.
        const double env = Ease(t, 0.55, 1.2) * (1 - Ease(t, 1.7, 1.9));
        const double f = 110 + 110 * Ease(t, 0.6, 1.75);
        out[i] += 0.08 * env * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t));
    }
    // Out with the pictures.
    for (size_t i = 0; i < total; ++i)
        out[i] *= 1.0 - Ease(double(i) / kSampleRate, kSeconds - 0.5, kSeconds);
    // Not zero, so that a silent buffer would not be divided by zero below.
    double peak = 1e-9;
    for (double v : out)
        peak = std::max(peak, std::fabs(v));
    // Brings the loudest sample to 0.8: with a peak of 1.6 each is halved.
    for (double& v : out)
        v *= 0.8 / peak;
    return out;
}

// ---- encoding ----

void Check(int result, const char* what)
{
    // FFmpeg reports errors as negative numbers; zero and above mean success.
    if (result < 0) {
        char text[128];
        av_strerror(result, text, sizeof text);
        Fail(std::string(what) + ": " + text);
    }
}

// Plain pointers without a destructor: Encode creates and frees what they point to, and a failed
// Check ends the process instead.
struct Encoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;

    // Writes out each packet the encoder has ready. It must follow each frame sent: EAGAIN then
    // means the encoder wants more input, and EOF that it is empty after the closing null frame.
    void Drain(AVCodecContext* ctx, AVStream* stream)
    {
        AVPacket* packet = av_packet_alloc();
        for (;;) {
            const int r = avcodec_receive_packet(ctx, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                break;
            Check(r, "encoding");
            // The encoder counts in its own time base, but the muxer may have chosen another for
            // the stream when the header was written.
            av_packet_rescale_ts(packet, ctx->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank, so the same packet serves the next
            // round.
            Check(av_interleaved_write_frame(format, packet), "writing");
        }
        av_packet_free(&packet);
    }
};

// Keeps the order FFmpeg asks for: open both encoders, copy their settings into the streams, write
// the header, send frames, flush, write the trailer. Each picture is followed by its own share of
// the sound, so the two tracks lie side by side in the file.
void Encode(const std::vector<std::vector<uint8_t>>& frames, const std::vector<double>& music, const fs::path& out)
{
    Encoder e;
    const std::string path = out.string();
    // The format is named outright because the path main passes ends in .tmp, from which it could
    // not be guessed.
    Check(avformat_alloc_output_context2(&e.format, nullptr, "avi", path.c_str()), "the AVI muxer");

    const AVCodec* vcodec = avcodec_find_encoder(AV_CODEC_ID_FFV1);
    if (!vcodec)
        Fail("FFmpeg has no FFV1 encoder");
    e.video = avcodec_alloc_context3(vcodec);
    e.video->width = kWidth;
    e.video->height = kHeight;
    e.video->time_base = {1, kFps};
    e.video->framerate = {kFps, 1};
    // Each picture is a key frame and can be decoded without the ones before it.
    e.video->gop_size = 1;
    // The first RGB layout the encoder takes: the pictures stay exact.
    AVPixelFormat pix = AV_PIX_FMT_NONE;
    for (AVPixelFormat want : {AV_PIX_FMT_BGR0, AV_PIX_FMT_0RGB32, AV_PIX_FMT_GBRP}) {
        for (const AVPixelFormat* p = vcodec->pix_fmts; p && *p != AV_PIX_FMT_NONE; ++p)
            if (*p == want && pix == AV_PIX_FMT_NONE)
                pix = want;
    }
    if (pix == AV_PIX_FMT_NONE)
        Fail("the FFV1 encoder takes no RGB pictures");
    e.video->pix_fmt = pix;
    e.video->thread_count = 1;
    // Some containers want the codec's header once for the whole stream and not in the packets;
    // the encoder has to know before it is opened.
    if (e.format->oformat->flags & AVFMT_GLOBALHEADER)
        e.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(e.video, vcodec, nullptr), "the FFV1 encoder");
    e.videoStream = avformat_new_stream(e.format, nullptr);
    // Only after opening, as the encoder fills in its extra header data then.
    Check(avcodec_parameters_from_context(e.videoStream->codecpar, e.video), "the video track");
    e.videoStream->time_base = e.video->time_base;
    e.videoStream->avg_frame_rate = {kFps, 1};

    const AVCodec* acodec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!acodec)
        Fail("FFmpeg has no PCM encoder");
    e.audio = avcodec_alloc_context3(acodec);
    e.audio->sample_fmt = AV_SAMPLE_FMT_S16;
    e.audio->sample_rate = kSampleRate;
    av_channel_layout_default(&e.audio->ch_layout, 1);
    // One tick is one sample, so the sound's timestamps are simply sample counts.
    e.audio->time_base = {1, kSampleRate};
    Check(avcodec_open2(e.audio, acodec, nullptr), "the PCM encoder");
    e.audioStream = avformat_new_stream(e.format, nullptr);
    Check(avcodec_parameters_from_context(e.audioStream->codecpar, e.audio), "the sound track");
    e.audioStream->time_base = e.audio->time_base;

    Check(avio_open(&e.format->pb, path.c_str(), AVIO_FLAG_WRITE), "opening the output");
    Check(avformat_write_header(e.format, nullptr), "the AVI header");

    // Source and target have the same size, so this only rearranges the colour bytes into the
    // layout chosen above.
    SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR0, kWidth, kHeight, pix, SWS_POINT, nullptr,
                                     nullptr, nullptr);
    AVFrame* picture = av_frame_alloc();
    // The buffer's size is worked out from format, width and height, so these are set before it is
    // requested.
    picture->format = pix;
    picture->width = kWidth;
    picture->height = kHeight;
    Check(av_frame_get_buffer(picture, 0), "a picture buffer");
    AVFrame* sound = av_frame_alloc();
    const int perFrame = kSampleRate / kFps;
    size_t played = 0;
    for (int i = 0; i < int(frames.size()); ++i) {
        // The encoder may still hold the previous picture's buffer; in that case this gives the
        // frame a fresh one before it is overwritten.
        Check(av_frame_make_writable(picture), "a picture buffer");
        const uint8_t* src[4] = {frames[size_t(i)].data(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {kWidth * 4, 0, 0, 0};
        sws_scale(sws, src, srcStride, 0, kHeight, picture->data, picture->linesize);
        picture->pts = i;
        Check(avcodec_send_frame(e.video, picture), "encoding a picture");
        e.Drain(e.video, e.videoStream);

        // The sound of the same 1/15 second.
        const size_t until = std::min(music.size(), size_t(i + 1) * size_t(perFrame));
        // The share is capped at the end of the music, and once that is reached no empty sound
        // frame is sent.
        if (until > played) {
            sound->format = AV_SAMPLE_FMT_S16;
            sound->sample_rate = kSampleRate;
            av_channel_layout_default(&sound->ch_layout, 1);
            sound->nb_samples = int(until - played);
            Check(av_frame_get_buffer(sound, 0), "a sound buffer");
            auto* samples = reinterpret_cast<int16_t*>(sound->data[0]);
            // The clamp keeps the result inside 16 bits: 1.0 becomes 32767, and the 0.8 peak from
            // Music becomes 26214.
            for (size_t k = played; k < until; ++k)
                samples[k - played] = int16_t(std::lround(std::clamp(music[k], -1.0, 1.0) * 32767));
            sound->pts = int64_t(played);
            Check(avcodec_send_frame(e.audio, sound), "encoding sound");
            e.Drain(e.audio, e.audioStream);
            // Lets go of the buffer and clears the frame's fields, which is why format, rate and
            // layout are set again each time round.
            av_frame_unref(sound);
            played = until;
        }
    }
    // A null frame tells the encoder that no more will come; the Drain after it collects what was
    // held back. Both tracks are flushed before the trailer, since the index must cover their last
    // packets.
    Check(avcodec_send_frame(e.video, nullptr), "finishing the pictures");
    e.Drain(e.video, e.videoStream);
    Check(avcodec_send_frame(e.audio, nullptr), "finishing the sound");
    e.Drain(e.audio, e.audioStream);
    Check(av_write_trailer(e.format), "the AVI index");
    // Closes the file before main renames it.
    avio_closep(&e.format->pb);
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&sound);
    avcodec_free_context(&e.video);
    avcodec_free_context(&e.audio);
    avformat_free_context(e.format);
}

// Cairo's RGB24 is a 32-bit word with blue lowest, which on a little-endian machine is the same
// byte order as BGR0, so whole rows can be copied. They go one at a time because Cairo's stride
// may be longer than the row.
void WritePng(const std::vector<uint8_t>& bgr0, const fs::path& file)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_surface_flush(surface);
    uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y)
        std::copy_n(bgr0.data() + size_t(y) * kWidth * 4, kWidth * 4, data + size_t(y) * size_t(stride));
    // Cairo has to be told after its pixels were written directly, just as it was flushed before.
    cairo_surface_mark_dirty(surface);
    cairo_surface_write_to_png(surface, file.string().c_str());
    cairo_surface_destroy(surface);
}

int Usage()
{
    std::fprintf(stderr, "usage: zaravi-moviemaker --palette PALETTE.txt --out MOVIE.AVI [--png-dir DIR]\n");
    return 2;
}

} // namespace

// Returns 2 for a bad command line, including an option without its value, and 1 through Fail for
// everything that goes wrong later.
int main(int argc, char** argv)
{
    fs::path paletteFile, out, pngDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--palette" && i + 1 < argc)
            paletteFile = argv[++i];
        else if (arg == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (arg == "--png-dir" && i + 1 < argc)
            pngDir = argv[++i];
        else
            return Usage();
    }
    if (paletteFile.empty() || out.empty())
        return Usage();
    std::ifstream in(paletteFile, std::ios::binary);
    if (!in)
        Fail("cannot read " + paletteFile.string());
    // The extra brackets round the first iterator keep this from being read as the declaration of
    // a function.
    const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
        const content::SPaletteSource palette = content::ParsePaletteSource(text, paletteFile.string());
        std::vector<std::vector<uint8_t>> frames;
        for (int i = 0; i < kFrames; ++i) {
            const std::string svg = Frame(double(i) / kFps);
            const content::SRgbaPicture picture =
                content::RenderSvg(std::vector<uint8_t>(svg.begin(), svg.end()), "intro frame " + std::to_string(i));
            const std::vector<uint8_t> indexes = content::MapToPalette(picture, palette, true);
            // Taken from the size and not from kWidth, so that any padding at the end of the rows
            // is stepped over.
            const size_t rowBytes = indexes.size() / kHeight;
            // Back to the palette's own colours, so that the player finds
            // each one exactly.
            std::vector<uint8_t> bgr0(size_t(kWidth) * kHeight * 4, 0);
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const auto& c = palette.colours[indexes[size_t(y) * rowBytes + size_t(x)]];
                    uint8_t* p = &bgr0[(size_t(y) * kWidth + size_t(x)) * 4];
                    // Blue first, as both Encode and WritePng expect; the fourth byte stays 0.
                    p[0] = c[2];
                    p[1] = c[1];
                    p[2] = c[0];
                }
            // Every sixth frame, so 84 frames give 14 pictures, frame000.png to frame078.png.
            if (!pngDir.empty() && i % 6 == 0) {
                fs::create_directories(pngDir);
                char name[32];
                std::snprintf(name, sizeof name, "frame%03d.png", i);
                WritePng(bgr0, pngDir / name);
            }
            // Moved, not copied: a frame is 400 * 300 * 4 = 480000 bytes, and all 84, about 40 MB,
            // stay in memory until Encode has run.
            frames.push_back(std::move(bgr0));
        }
        // Written beside its place and renamed over it: a build that stops
        // half-way leaves no cut movie.
        const fs::path temporary = out.string() + ".tmp";
        Encode(frames, Music(), temporary);
        fs::rename(temporary, out);
    } catch (const std::exception& e) {
        // Errors thrown while parsing, rendering or renaming end with the same kind of message and
        // exit status as the direct calls of Fail.
        Fail(e.what());
    }
    return 0;
}
