// SPDX-License-Identifier: GPL-3.0-or-later
// Synthesises the program's own module sounds: the chimes played on entering
// a module, the soft sweeps played on the way between modules, the short
// beep of a refused press, the lab's handling sounds (parts picked up,
// placed, sent back to the bin or deleted; the bin scrolling and its
// category buttons), and its part sounds (a part burning out, a fuse or
// capacitor blowing), the clicks and clacks of the lab's switches, the
// parts that act by themselves (a relay changing over, a timer's step,
// buzzer, bell, horn and the multi-sound box's choices), the workbench's
// (the board sliding, an edit-mode button, the Stop button's goodbye), the
// wires (one started, one laid, the electron-ball button), the board's
// commands (Undo, Clear all, the toolbar's click), and the fact book's
// pages turning, its contents and print buttons and its closing covers.
// Fully deterministic (no clock, no random seed from outside), so running
// it again writes the same bytes.
//
//   zaravi-soundsynth OUTPUT_FOLDER
#include "Platform/AudioWave.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 22050.0;
constexpr double kPi = 3.14159265358979323846;

struct Note {
    double start;      // seconds
    double frequency;  // Hz
    double length;     // seconds until it has died away
    double level;
};

// Every note from its start until it has died away: ADD puts the note's
// sound T seconds after its start onto the sample.
template <class Add>
std::vector<double> PlayNotes(const std::vector<Note>& notes, double seconds, Add add)
{
    std::vector<double> out(size_t(seconds * kRate), 0.0);
    for (const Note& note : notes) {
        const size_t first = size_t(note.start * kRate);
        for (size_t i = first; i < out.size(); ++i) {
            const double t = double(i - first) / kRate;
            if (t > note.length)
                break;
            add(out[i], note, t);
        }
    }
    return out;
}

// A soft bell: a few inharmonic partials, each fading at its own pace.
std::vector<double> Chime(const std::vector<Note>& notes, double seconds)
{
    return PlayNotes(notes, seconds, [](double& sample, const Note& note, double t) {
        const double partials[][3] = {{1.0, 1.0, 1.0}, {2.01, 0.35, 1.8}, {3.98, 0.12, 3.0}};
        const double attack = std::min(1.0, t / 0.006);
        for (const auto& p : partials) {
            const double decay = std::exp(-t * p[2] * 4.5 / note.length);
            sample += note.level * p[1] * attack * decay * std::sin(2 * kPi * note.frequency * p[0] * t);
        }
    });
}

// A breath of air: noise through a low-pass filter whose corner rises and
// falls, under a rounded swell.
std::vector<double> Sweep(double seconds, double lowHz, double highHz, uint32_t seed)
{
    std::vector<double> out(size_t(seconds * kRate), 0.0);
    uint32_t state = seed;
    double low = 0.0;
    double band = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double phase = double(i) / double(out.size());
        state = state * 1664525u + 1013904223u;
        const double noise = double(int32_t(state)) / 2147483648.0;
        const double corner = lowHz + (highHz - lowHz) * std::sin(kPi * phase);
        const double f = 2.0 * std::sin(kPi * corner / kRate);
        // State-variable filter: a band-pass gives the sweep its pitch.
        low += f * band;
        const double high = noise - low - 0.5 * band;
        band += f * high;
        const double swell = std::pow(std::sin(kPi * phase), 1.5);
        out[i] = 0.55 * band * swell;
    }
    return out;
}

// A soft wooden knock: a marimba-like bar, its fundamental with a weak
// fourth partial that dies away first, struck with a short felt attack.
// The handling sounds of the lab are all made of these, so they sound
// like one set of small wooden toys.
std::vector<double> Knock(const std::vector<Note>& notes, double seconds)
{
    return PlayNotes(notes, seconds, [](double& sample, const Note& note, double t) {
        const double attack = std::min(1.0, t / 0.003);
        // Ends at silence: the last part of the note fades to zero.
        const double tail = std::min(1.0, (note.length - t) / 0.01);
        const double body = std::exp(-t * 5.0 / note.length);
        const double ring = std::exp(-t * 14.0 / note.length);
        sample += note.level * attack * tail *
                  (body * std::sin(2 * kPi * note.frequency * t) +
                   0.25 * ring * std::sin(2 * kPi * note.frequency * 3.93 * t));
    });
}

// A soft pop: a short thump whose pitch falls quickly, with a breath of
// noise at its start, the same family as the chimes but rounder.
std::vector<double> Pop(double seconds, double fromHz, double toHz, double noise, uint32_t seed)
{
    std::vector<double> out(size_t(seconds * kRate), 0.0);
    uint32_t state = seed;
    double phase = 0.0;
    double low = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        const double frequency = toHz + (fromHz - toHz) * std::exp(-t * 18.0);
        phase += 2 * kPi * frequency / kRate;
        const double attack = std::min(1.0, t / 0.003);
        const double body = attack * std::exp(-t * 11.0) * std::sin(phase);
        state = state * 1664525u + 1013904223u;
        low += 0.25 * (double(int32_t(state)) / 2147483648.0 - low);
        out[i] = body + noise * std::exp(-t * 30.0) * low;
    }
    return out;
}

// A puff of air: noise through a band-pass whose centre glides from one
// frequency to another under a quick rise and a long fall, added at a
// start time (seconds) into a sound.
void AddPuff(std::vector<double>& out, double start, double seconds, double fromHz, double toHz, double level,
             uint32_t seed)
{
    uint32_t state = seed;
    double low = 0.0;
    double band = 0.0;
    const size_t first = size_t(start * kRate);
    const size_t count = size_t(seconds * kRate);
    for (size_t n = 0; n < count && first + n < out.size(); ++n) {
        const double phase = double(n) / double(count);
        state = state * 1664525u + 1013904223u;
        const double noise = double(int32_t(state)) / 2147483648.0;
        const double corner = fromHz * std::pow(toHz / fromHz, phase);
        const double f = 2.0 * std::sin(kPi * corner / kRate);
        low += f * band;
        const double high = noise - low - 0.7 * band;
        band += f * high;
        const double swell = std::min(1.0, phase / 0.08) * std::pow(1.0 - phase, 2.0);
        out[first + n] += level * band * swell;
    }
}

// One mechanical tick: a burst of noise that dies within milliseconds,
// with a small body ringing at its pitch. Louder, lower and longer ticks
// sound heavier.
struct Tick {
    double start;     // seconds
    double frequency; // Hz of the ringing body
    double length;    // seconds until it has died away
    double level;
};

std::vector<double> Ticks(const std::vector<Tick>& ticks, double seconds, uint32_t seed)
{
    std::vector<double> out(size_t(seconds * kRate), 0.0);
    uint32_t state = seed;
    for (const Tick& tick : ticks) {
        const size_t first = size_t(tick.start * kRate);
        for (size_t i = first; i < out.size(); ++i) {
            const double t = double(i - first) / kRate;
            if (t > tick.length)
                break;
            state = state * 1664525u + 1013904223u;
            const double noise = double(int32_t(state)) / 2147483648.0;
            const double attack = std::min(1.0, t / 0.0004);
            const double snap = std::exp(-t / 0.0015) * noise;
            const double body = std::exp(-t * 5.0 / tick.length) * std::sin(2 * kPi * tick.frequency * t);
            out[i] += tick.level * attack * (0.6 * snap + body);
        }
    }
    return out;
}

std::vector<int16_t> ToPcm16(const std::vector<double>& wave)
{
    double peak = 1e-9;
    for (double v : wave)
        peak = std::max(peak, std::fabs(v));
    const double scale = 0.7 * 32767.0 / peak;
    std::vector<int16_t> out;
    out.reserve(wave.size());
    for (double v : wave)
        out.push_back(int16_t(std::lround(v * scale)));
    return out;
}

platform::PcmSound Mono(const std::vector<int16_t>& pcm)
{
    platform::PcmSound sound;
    sound.channels = 1;
    sound.rate = uint32_t(kRate);
    sound.samples = pcm;
    return sound;
}

std::vector<uint8_t> Wave8(const std::vector<int16_t>& pcm) { return platform::EncodeWave8(Mono(pcm)); }
std::vector<uint8_t> Wave16(const std::vector<int16_t>& pcm) { return platform::EncodeWave16(Mono(pcm)); }

// Headerless samples in the engine's own format: 8-bit unsigned.
std::vector<uint8_t> Unsigned8(const std::vector<int16_t>& pcm)
{
    std::vector<uint8_t> out;
    out.reserve(pcm.size());
    for (int16_t s : pcm)
        out.push_back(uint8_t((s >> 8) + 128));
    return out;
}

bool Write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// The lab's wires.
// 983, a wire started from a hole: a light tick with a short airy zip going
// up, the rubber line springing out of the hole.
std::vector<int16_t> WireStartSound()
{
    std::vector<double> wave = Ticks({{0.0, 2800.0, 0.02, 0.7}}, 0.12, 0x31e5a401u);
    AddPuff(wave, 0.005, 0.1, 1500.0, 4500.0, 1.4, 0x31e5a402u);
    auto pcm = ToPcm16(wave);
    for (int16_t& s : pcm)
        s = int16_t(s * 3 / 4);
    return pcm;
}

// 982, a wire laid: the wire's end snapping into its hole, a bright click
// followed by a soft low knock as it settles.
std::vector<int16_t> WireLaidSound()
{
    std::vector<double> wave = Ticks({{0.0, 2300.0, 0.025, 1.0}, {0.008, 3600.0, 0.015, 0.4}}, 0.16, 0x31e5a403u);
    const std::vector<double> settle = Knock({{0.025, 392.0, 0.1, 0.7}, {0.025, 784.0, 0.05, 0.2}}, 0.16);
    for (size_t i = 0; i < wave.size() && i < settle.size(); ++i)
        wave[i] += settle[i];
    return ToPcm16(wave);
}

// 2861, the electron-ball button: three quick bubbly blips going up, like
// little balls bouncing off along a wire.
std::vector<int16_t> ElectronBallButtonSound()
{
    const std::vector<double> wave =
        Chime({{0.0, 1046.5, 0.07, 0.8}, {0.06, 1318.5, 0.07, 0.85}, {0.12, 1568.0, 0.12, 1.0}}, 0.26);
    return ToPcm16(wave);
}

} // namespace

// Parts that act by themselves.
// A rasping electric tone: the odd harmonics of a square wave, their
// pitch wavering a little, under a quick rise and fall. Several voices
// sound together (a horn's two reeds).
std::vector<double> Buzz(const std::vector<double>& voices, double seconds, double flutterHz, double level)
{
    std::vector<double> out(size_t(seconds * kRate), 0.0);
    for (const double hz : voices) {
        double phase = 0.0;
        for (size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / kRate;
            phase += 2 * kPi * hz * (1.0 + 0.01 * std::sin(2 * kPi * flutterHz * t)) / kRate;
            const double envelope = std::max(0.0, std::min(std::min(1.0, t / 0.01), (seconds - t) / 0.03));
            double wave = 0.0;
            for (int k = 1; k <= 9; k += 2)
                wave += std::sin(k * phase) / k;
            out[i] += level * envelope * wave / double(voices.size());
        }
    }
    return out;
}

// The lab's board commands. Undo: three wooden knocks stepping down, as
// if the last move were walked back.
std::vector<double> UndoSound()
{
    return Knock({{0.0, 987.77, 0.07, 0.8}, {0.06, 739.99, 0.08, 0.9}, {0.12, 523.25, 0.14, 1.0}}, 0.28);
}

// Clear all: a broom's swish over the board, ending in a soft knock.
std::vector<double> ClearAllSound()
{
    std::vector<double> out(size_t(0.5 * kRate), 0.0);
    AddPuff(out, 0.0, 0.32, 500.0, 3200.0, 1.0, 0xc1ea4a11u);
    AddPuff(out, 0.12, 0.3, 700.0, 2600.0, 0.7, 0xc1ea4a12u);
    const std::vector<double> knock = Knock({{0.0, 392.0, 0.12, 0.6}}, 0.12);
    for (size_t i = 0; i < knock.size() && size_t(0.36 * kRate) + i < out.size(); ++i)
        out[size_t(0.36 * kRate) + i] += knock[i];
    return out;
}

// The click of a toolbar button on the left of the lab: a light tick with
// a small bright knock under it.
std::vector<double> ToolbarClickSound()
{
    std::vector<double> out = Ticks({{0.0, 2400.0, 0.018, 0.7}}, 0.07, 0x7001c11cu);
    const std::vector<double> knock = Knock({{0.004, 1174.66, 0.05, 0.5}}, 0.07);
    for (size_t i = 0; i < out.size() && i < knock.size(); ++i)
        out[i] += knock[i];
    return out;
}

// A lab going into the save screen's trash: a paper whoosh falling in, the
// lid's hollow metal tonk and a small rattle as it settles.
std::vector<double> TrashSound()
{
    std::vector<double> out(size_t(0.42 * kRate), 0.0);
    AddPuff(out, 0.0, 0.16, 3200.0, 900.0, 0.55, 0x7a5b0988u);
    const std::vector<double> tonk = Knock({{0.0, 329.63, 0.22, 0.8}, {0.0, 493.88, 0.14, 0.35}}, 0.26);
    for (size_t i = 0; i < tonk.size() && size_t(0.13 * kRate) + i < out.size(); ++i)
        out[size_t(0.13 * kRate) + i] += tonk[i];
    const std::vector<double> rattle =
        Ticks({{0.0, 1800.0, 0.015, 0.35}, {0.035, 2100.0, 0.012, 0.25}, {0.06, 1600.0, 0.01, 0.15}}, 0.1, 0x7a5b0989u);
    for (size_t i = 0; i < rattle.size() && size_t(0.3 * kRate) + i < out.size(); ++i)
        out[size_t(0.3 * kRate) + i] += rattle[i];
    return out;
}

namespace {

// The fact book's page sounds: a page turning, and the three sounds a page
// can play from its pictures, each a little demonstration of what the page
// tells (an electric buzzer, an electric bell, a small motor).

// 5091, a page turning: the paper lifting with a bright rustle going up,
// falling over with a softer one going down, and a faint pat as it lies.
std::vector<int16_t> PageTurnSound()
{
    std::vector<double> wave(size_t(0.34 * kRate), 0.0);
    AddPuff(wave, 0.0, 0.13, 1800.0, 5200.0, 0.9, 0xfb5091a1u);
    AddPuff(wave, 0.1, 0.2, 4800.0, 1900.0, 0.7, 0xfb5091a2u);
    const std::vector<double> pat = Knock({{0.0, 260.0, 0.05, 0.25}}, 0.05);
    for (size_t i = 0; i < pat.size(); ++i) {
        const size_t at = size_t(0.28 * kRate) + i;
        if (at < wave.size())
            wave[at] += pat[i];
    }
    return ToPcm16(wave);
}

// 5601, a buzzer: a strip shaken against its magnet many times a second,
// a low rasp with a rattle riding on it, in two short bursts.
std::vector<int16_t> BuzzerPageSound()
{
    std::vector<double> wave(size_t(1.0 * kRate), 0.0);
    for (const double start : {0.0, 0.55}) {
        const std::vector<double> burst = Buzz({150.0, 301.0}, 0.42, 31.0, 0.9);
        for (size_t i = 0; i < burst.size(); ++i) {
            const double t = double(i) / kRate;
            // The strip hits the stop once a cycle: a rattle at the buzz's pitch.
            const double rattle = 0.75 + 0.25 * std::cos(2 * kPi * 150.0 * t);
            wave[size_t(start * kRate) + i] += burst[i] * rattle;
        }
    }
    return ToPcm16(wave);
}

// 5602, an electric bell: the hammer striking the gong about seventeen
// times a second for a second, then the gong ringing out.
std::vector<int16_t> BellPageSound()
{
    std::vector<Note> strikes;
    for (int i = 0; i < 17; ++i)
        strikes.push_back({i * 0.06, 1174.7, 0.5, i % 2 ? 0.75 : 0.95});
    return ToPcm16(Chime(strikes, 1.6));
}

// 5603, a small motor: a hum that climbs as it speeds up, the whirr of its
// brushes ticking once a turn, steady for a while, then running down.
std::vector<int16_t> MotorPageSound()
{
    const double seconds = 1.4;
    std::vector<double> wave(size_t(seconds * kRate), 0.0);
    uint32_t state = 0xfb5603a1u;
    double phase = 0.0;
    double turn = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / kRate;
        // Speed: up in a third of a second, down over the last quarter.
        const double up = 1.0 - std::exp(-t / 0.12);
        const double down = std::min(1.0, (seconds - t) / 0.35);
        const double speed = up * std::max(0.0, down);
        const double hz = 45.0 + 95.0 * speed;
        phase += 2 * kPi * hz / kRate;
        turn += 2 * kPi * hz / 2.0 / kRate;
        state = state * 1664525u + 1013904223u;
        noise += 0.3 * (double(int32_t(state)) / 2147483648.0 - noise);
        const double hum = std::sin(phase) + 0.45 * std::sin(2 * phase) + 0.2 * std::sin(3 * phase);
        const double brush = std::pow(0.5 + 0.5 * std::cos(turn), 8.0) * noise;
        const double envelope = std::min(1.0, t / 0.02) * std::max(0.0, down);
        wave[i] = envelope * (0.5 * hum + 1.4 * brush) * (0.4 + 0.6 * speed);
    }
    return ToPcm16(wave);
}

} // namespace

// The fact book's own sounds, paper and soft wood like a real book's.
// 5098, a page turned (Next and Previous): a quick papery swish going up
// and settling, with the faint tap of the page landing.
std::vector<int16_t> BookPageTurn()
{
    std::vector<double> wave(size_t(0.26 * kRate), 0.0);
    AddPuff(wave, 0.0, 0.16, 1800.0, 5200.0, 0.9, 0xb00c5801u);
    AddPuff(wave, 0.09, 0.15, 4200.0, 1500.0, 0.6, 0xb00c5802u);
    const std::vector<double> tap = Knock({{0.0, 1318.5, 0.04, 1.0}}, 0.05);
    for (size_t i = 0; i < tap.size(); ++i)
        wave[size_t(0.19 * kRate) + i] += 0.25 * tap[i];
    return ToPcm16(wave);
}

// 5097, back to a page read before: the same paper, going the other way
// (its swish falls), and two small knocks going down.
std::vector<int16_t> BookPageBack()
{
    std::vector<double> wave = Knock({{0.13, 880.0, 0.08, 0.5}, {0.2, 659.25, 0.12, 0.5}}, 0.34);
    AddPuff(wave, 0.0, 0.2, 5000.0, 1400.0, 0.9, 0xb00cbac1u);
    return ToPcm16(wave);
}

// 5096, a demonstration button pressed: a short soft click, a knock with
// a little breath of air, so a child hears the press before the picture
// changes.
std::vector<int16_t> DemoButton()
{
    std::vector<double> wave = Knock({{0.0, 1046.5, 0.05, 1.0}, {0.012, 1567.98, 0.04, 0.4}}, 0.08);
    AddPuff(wave, 0.0, 0.03, 3000.0, 2000.0, 0.25, 0xde305096u);
    return ToPcm16(wave);
}

// 5604, a demonstration's switch closing: a firm little metal click, a
// bright tick and a lower snap right behind it.
std::vector<int16_t> DemoSwitchClick()
{
    std::vector<double> wave = Knock({{0.0, 2093.0, 0.025, 1.0}, {0.018, 1174.66, 0.05, 0.8}}, 0.09);
    AddPuff(wave, 0.0, 0.02, 4500.0, 2500.0, 0.3, 0xde305604u);
    return ToPcm16(wave);
}

// 5605, paper clips snapping onto a magnet or dropping back: a little
// metal clink, two bright ticks close together.
std::vector<int16_t> DemoClipsClink()
{
    std::vector<double> wave = Ticks({{0.0, 3600.0, 0.02, 0.8}, {0.03, 4400.0, 0.018, 0.6}, {0.055, 3900.0, 0.015, 0.4}}, 0.1,
                                     0xde305605u);
    return ToPcm16(wave);
}

// 5606, a small motor turning: a steady whirring hum with its brushes
// ticking, fading in and out, about four seconds long.
std::vector<int16_t> DemoMotorHum()
{
    const double seconds = 4.0;
    std::vector<double> wave(size_t(seconds * kRate), 0.0);
    uint32_t state = 0xde305606u;
    double phase = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * 110.0 / kRate;
        state = state * 1664525u + 1013904223u;
        noise += 0.25 * (double(int32_t(state)) / 2147483648.0 - noise);
        const double hum = std::sin(phase) + 0.4 * std::sin(2 * phase) + 0.15 * std::sin(3 * phase);
        const double brush = std::pow(0.5 + 0.5 * std::cos(phase / 2.0), 8.0) * noise;
        const double envelope = std::min(1.0, t / 0.15) * std::min(1.0, (seconds - t) / 0.3);
        wave[i] = envelope * (0.4 * hum + 1.2 * brush);
    }
    return ToPcm16(wave);
}

// 5607, an electric bell ringing while its push is held: the hammer on
// the gong twenty times, then the gong dying away.
std::vector<int16_t> DemoBellRing()
{
    std::vector<Note> strikes;
    for (int i = 0; i < 20; ++i)
        strikes.push_back({i * 0.1, 1046.5, 0.45, i % 2 ? 0.7 : 0.9});
    return ToPcm16(Chime(strikes, 2.6));
}

// 5608, a fuse blowing: a sharp little pop with a fizz of air.
std::vector<int16_t> DemoFusePop()
{
    std::vector<double> wave = Pop(0.22, 900.0, 180.0, 0.9, 0xde305608u);
    AddPuff(wave, 0.02, 0.18, 5200.0, 2400.0, 0.5, 0xde305609u);
    return ToPcm16(wave);
}

// 5609, a capacitor filling up: a soft tone that slides up and fades.
std::vector<int16_t> DemoCapacitorCharge()
{
    const double seconds = 1.0;
    std::vector<double> wave(size_t(seconds * kRate), 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (330.0 + 500.0 * (1.0 - std::exp(-t / 0.3))) / kRate;
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 3.0);
        wave[i] = 0.7 * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    }
    return ToPcm16(wave);
}

// 5610, a capacitor emptying: the same tone sliding down and fading.
std::vector<int16_t> DemoCapacitorDischarge()
{
    const double seconds = 1.0;
    std::vector<double> wave(size_t(seconds * kRate), 0.0);
    double phase = 0.0;
    for (size_t i = 0; i < wave.size(); ++i) {
        const double t = double(i) / kRate;
        phase += 2 * kPi * (830.0 - 500.0 * (1.0 - std::exp(-t / 0.3))) / kRate;
        const double envelope = std::min(1.0, t / 0.01) * std::exp(-t * 3.0);
        wave[i] = 0.7 * envelope * (std::sin(phase) + 0.2 * std::sin(2 * phase));
    }
    return ToPcm16(wave);
}

// 5092, the contents button: a bright little "here you are", two wooden
// notes going up a fifth.
std::vector<int16_t> BookContents()
{
    return ToPcm16(Knock({{0.0, 783.99, 0.08, 0.9}, {0.07, 1174.66, 0.14, 1.0}}, 0.22));
}

// 5095, the print button: a small printer at work, a quick run of light
// mechanical ticks that slows at the end.
std::vector<int16_t> BookPrint()
{
    std::vector<Tick> ticks;
    double at = 0.0;
    for (int i = 0; i < 9; ++i) {
        ticks.push_back({at, i % 2 ? 2600.0 : 3000.0, 0.02, i < 7 ? 0.8 : 1.0});
        at += 0.035 + 0.006 * i;
    }
    return ToPcm16(Ticks(ticks, at + 0.05, 0xb00c9e17u));
}

// 5093, leaving the book: the covers closing with a soft thump, then a
// calm falling chime that takes the child back to the lab. It lasts long
// enough to be cut short by a click.
std::vector<int16_t> BookClose()
{
    std::vector<double> wave = Chime({{0.12, 783.99, 0.5, 0.8}, {0.3, 587.33, 0.55, 0.8}, {0.48, 392.0, 0.8, 0.9}}, 1.3);
    AddPuff(wave, 0.0, 0.14, 3000.0, 600.0, 1.2, 0xb00cc105u);
    const std::vector<double> thump = Pop(0.2, 180.0, 70.0, 0.2, 0xb00cc106u);
    for (size_t i = 0; i < thump.size(); ++i)
        wave[size_t(0.08 * kRate) + i] += 0.9 * thump[i];
    return ToPcm16(wave);
}

namespace {

// The lab's workbench.
// 980, the board sliding in or out: a soft rolling rumble, wooden wheels on
// the bench under a breath of air that swells and dies as the board moves.
std::vector<int16_t> BoardSlideSound()
{
    std::vector<double> wave = Sweep(0.75, 180.0, 900.0, 0x5b1de01u);
    std::vector<Note> bumps;
    for (int i = 0; i < 9; ++i)
        bumps.push_back({0.04 + i * 0.075, i % 2 ? 150.0 : 165.0, 0.06, 0.35 * std::sin(kPi * (i + 0.5) / 9.0)});
    const std::vector<double> wheels = Knock(bumps, 0.75);
    for (size_t i = 0; i < wave.size() && i < wheels.size(); ++i)
        wave[i] = 0.8 * wave[i] + wheels[i];
    auto pcm = ToPcm16(wave);
    for (int16_t& s : pcm)
        s = int16_t(s * 2 / 3);
    return pcm;
}

// 988, an edit-mode button: a short, round wooden click, a tone lower than
// the bin's category buttons so the two are told apart.
std::vector<int16_t> ModeButtonSound()
{
    return ToPcm16(Knock({{0.0, 660.0, 0.06, 1.0}, {0.0, 1320.0, 0.03, 0.25}, {0.035, 990.0, 0.05, 0.45}}, 0.09));
}

// 8980, the Stop button's goodbye: a friendly "bye-bye", two pairs of
// bell notes falling gently, the last one left to ring out.
std::vector<int16_t> GoodbyeSound()
{
    const double g5 = 783.99, e5 = 659.25, d5 = 587.33, c5 = 523.25;
    std::vector<double> wave =
        Chime({{0.0, g5, 0.35, 0.9}, {0.16, e5, 0.45, 0.9}, {0.42, d5, 0.35, 0.85}, {0.58, c5, 0.8, 1.0}}, 1.35);
    // The last ring fades to silence rather than stopping with a click.
    const size_t fade = size_t(0.2 * kRate);
    for (size_t i = 0; i < fade && i < wave.size(); ++i)
        wave[wave.size() - 1 - i] *= double(i) / double(fade);
    return ToPcm16(wave);
}

// The lab's quick reference.
// 8977, its tab pulled: a light sliding whoosh of a card drawn out, with a
// small bright knock as it comes free.
std::vector<int16_t> QuickRefOpenSound()
{
    std::vector<double> wave = Knock({{0.0, 1174.66, 0.05, 0.7}}, 0.3);
    AddPuff(wave, 0.02, 0.24, 900.0, 3600.0, 0.8, 0x9c1e8977u);
    return ToPcm16(wave);
}

// 8978, a page of the quick reference turned: a quick card flick, shorter
// and lighter than the fact book's, ending on a soft tick.
std::vector<int16_t> QuickRefPageSound()
{
    std::vector<double> wave(size_t(0.16 * kRate), 0.0);
    AddPuff(wave, 0.0, 0.1, 2400.0, 6000.0, 0.8, 0x9c1e8978u);
    const std::vector<double> tick = Knock({{0.0, 1760.0, 0.03, 1.0}}, 0.04);
    for (size_t i = 0; i < tick.size(); ++i)
        wave[size_t(0.1 * kRate) + i] += 0.3 * tick[i];
    return ToPcm16(wave);
}

// 8979, the quick reference put away: the card sliding back, its whoosh
// falling, and two wooden notes going down.
std::vector<int16_t> QuickRefCloseSound()
{
    std::vector<double> wave = Knock({{0.16, 880.0, 0.07, 0.6}, {0.23, 587.33, 0.1, 0.6}}, 0.36);
    AddPuff(wave, 0.0, 0.22, 3600.0, 900.0, 0.8, 0x9c1e8979u);
    return ToPcm16(wave);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const double c5 = 523.25, e5 = 659.25, g5 = 783.99, c6 = 1046.5, a4 = 440.0, d5 = 587.33;

    // Home: two rising notes. Lab: a bright arpeggio. Fact book: a calm
    // falling pair, like a page settling.
    const auto home = ToPcm16(Chime({{0.0, g5, 0.5, 1.0}, {0.12, c6, 0.6, 0.9}}, 0.75));
    const auto lab = ToPcm16(Chime({{0.0, c5, 0.45, 0.9}, {0.09, e5, 0.45, 0.9}, {0.18, g5, 0.6, 1.0}}, 0.8));
    const auto book = ToPcm16(Chime({{0.0, d5, 0.55, 1.0}, {0.16, a4, 0.7, 0.9}}, 0.85));
    const auto toHome = ToPcm16(Sweep(0.35, 300.0, 1800.0, 0x1234567u));
    const auto toLab = ToPcm16(Sweep(0.4, 500.0, 2600.0, 0x2468aceu));
    const auto toBook = ToPcm16(Sweep(0.35, 250.0, 1400.0, 0x0badcafu));
    // The refusal: one short, soft, low tick of a bell, at a third of the
    // others' loudness.
    auto beep = ToPcm16(Chime({{0.0, a4, 0.14, 1.0}}, 0.16));
    for (int16_t& s : beep)
        s = int16_t(s / 3);

    // The lab's handling sounds, one family of soft wooden knocks and puffs,
    // all short so that quick hands are never kept waiting.
    const double g4 = 392.0, a5 = 880.0, e6 = 1318.5, g6 = 1568.0;
    // 984, picked up: two quick notes going up.
    const auto pickUp = ToPcm16(Knock({{0.0, g5, 0.07, 0.8}, {0.05, c6, 0.1, 1.0}}, 0.16));
    // 985, placed: one low, soft knock, the part settling in its holes.
    const auto place = ToPcm16(Knock({{0.0, c5 / 2, 0.1, 1.0}, {0.0, c5, 0.06, 0.35}}, 0.11));
    // 920, back to the bin: three notes going down, like something tidied away.
    const auto toBin =
        ToPcm16(Knock({{0.0, e5, 0.09, 0.9}, {0.07, c5, 0.09, 0.9}, {0.14, g4, 0.16, 1.0}}, 0.31));
    // 978, refused or put back: two low knocks on one note, "uh-uh", quieter.
    auto refuse = ToPcm16(Knock({{0.0, a4 / 2, 0.08, 1.0}, {0.11, a4 / 2, 0.11, 0.9}}, 0.23));
    for (int16_t& s : refuse)
        s = int16_t(s * 3 / 4);
    // 969, the bin scrolling: a light wooden ratchet of four small ticks.
    auto scroll = ToPcm16(
        Knock({{0.0, e6, 0.03, 0.7}, {0.06, g6, 0.03, 0.6}, {0.12, e6, 0.03, 0.6}, {0.18, g6, 0.03, 0.5}}, 0.22));
    for (int16_t& s : scroll)
        s = int16_t(s / 2);
    // 976, a category button: one bright, short knock.
    const auto category = ToPcm16(Knock({{0.0, a5, 0.08, 1.0}, {0.0, a5 * 2, 0.04, 0.2}}, 0.09));
    // 986, deleted in the schematic view: a pencil line rubbed out, a
    // quick airy rub going up, then down.
    std::vector<double> rub(size_t(0.26 * kRate), 0.0);
    AddPuff(rub, 0.0, 0.12, 2500.0, 4200.0, 0.8, 0x5eed01u);
    AddPuff(rub, 0.11, 0.15, 4200.0, 2200.0, 0.7, 0x5eed02u);
    const auto eraseDrawing = ToPcm16(rub);
    // 987, deleted in the real view: a soft poof, air falling away under a
    // low knock going down.
    std::vector<double> poof = Knock({{0.0, c5, 0.1, 0.5}, {0.06, g4 / 2, 0.2, 0.45}}, 0.3);
    AddPuff(poof, 0.0, 0.3, 1800.0, 300.0, 1.6, 0x5eed03u);
    const auto eraseReal = ToPcm16(poof);

    // A part that burns out: a soft fizzle falling into a low pop. A fuse
    // or capacitor that blows: a quicker, higher pop.
    std::vector<double> burnWave = Sweep(0.22, 1800.0, 600.0, 0x51e55u);
    const std::vector<double> burnPop = Pop(0.3, 260.0, 90.0, 0.4, 0x7011u);
    burnWave.resize(burnWave.size() + burnPop.size() / 2, 0.0);
    for (size_t i = 0; i < burnPop.size(); ++i) {
        const size_t at = size_t(0.12 * kRate) + i;
        if (at < burnWave.size())
            burnWave[at] += burnPop[i];
    }
    const auto burn = ToPcm16(burnWave);
    const auto blow = ToPcm16(Pop(0.25, 700.0, 160.0, 0.8, 0xb10bu));

    // The switches: a lever's firm click, a toggle's lighter snap, a push
    // button's soft press and release, a breaker's heavy clack (its trip a
    // double one), a two-way lever's click to a side and its softer one back
    // to the middle, a knob's small detent, and the distributor's speed
    // button's quick blip.
    const auto leverOn = ToPcm16(Ticks({{0.0, 1900.0, 0.035, 1.0}, {0.012, 3100.0, 0.02, 0.5}}, 0.07, 0x5117c401u));
    const auto leverOff = ToPcm16(Ticks({{0.0, 1500.0, 0.035, 1.0}, {0.014, 2500.0, 0.02, 0.4}}, 0.07, 0x5117c402u));
    const auto toggleOn = ToPcm16(Ticks({{0.0, 2600.0, 0.025, 1.0}}, 0.05, 0x7066e401u));
    const auto toggleOff = ToPcm16(Ticks({{0.0, 2200.0, 0.025, 1.0}}, 0.05, 0x7066e402u));
    const auto push = ToPcm16(Ticks({{0.0, 900.0, 0.04, 1.0}, {0.008, 1800.0, 0.02, 0.3}}, 0.07, 0x9054e401u));
    const auto release = ToPcm16(Ticks({{0.0, 1200.0, 0.035, 0.8}}, 0.06, 0x9054e402u));
    const auto breakerClose = ToPcm16(Ticks({{0.0, 520.0, 0.09, 1.0}, {0.006, 1400.0, 0.04, 0.5}}, 0.13, 0xb4e4c401u));
    const auto breakerTrip = ToPcm16(
        Ticks({{0.0, 700.0, 0.06, 1.0}, {0.045, 430.0, 0.09, 0.9}, {0.05, 1500.0, 0.03, 0.4}}, 0.17, 0xb4e4c402u));
    const auto twoWaySide = ToPcm16(Ticks({{0.0, 1700.0, 0.03, 1.0}, {0.01, 2900.0, 0.02, 0.4}}, 0.06, 0x2a4ec401u));
    auto twoWayMiddle = ToPcm16(Ticks({{0.0, 1300.0, 0.03, 1.0}}, 0.05, 0x2a4ec402u));
    for (int16_t& s : twoWayMiddle)
        s = int16_t(s * 2 / 3);
    auto knobStep = ToPcm16(Ticks({{0.0, 3400.0, 0.015, 1.0}}, 0.03, 0x7074c401u));
    for (int16_t& s : knobStep)
        s = int16_t(s * 2 / 3);
    const auto speed = ToPcm16(Chime({{0.0, e5, 0.08, 1.0}, {0.05, g5 * 2, 0.1, 0.8}}, 0.16));

    bool ok = Write(folder / "switch-lever-on.wav", Wave8(leverOn)) &&
              Write(folder / "switch-lever-off.wav", Wave8(leverOff)) &&
              Write(folder / "switch-toggle-on.wav", Wave8(toggleOn)) &&
              Write(folder / "switch-toggle-off.wav", Wave8(toggleOff)) &&
              Write(folder / "switch-push.wav", Wave8(push)) && Write(folder / "switch-release.wav", Wave8(release)) &&
              Write(folder / "breaker-close.wav", Wave8(breakerClose)) &&
              Write(folder / "breaker-trip.wav", Wave8(breakerTrip)) &&
              Write(folder / "two-way-side.wav", Wave8(twoWaySide)) &&
              Write(folder / "two-way-middle.wav", Wave8(twoWayMiddle)) &&
              Write(folder / "knob-step.wav", Wave8(knobStep)) && Write(folder / "speed-button.wav", Wave8(speed));
    ok = ok && Write(folder / "burn.wav", Wave16(burn)) && Write(folder / "blow.wav", Wave16(blow)) &&
              Write(folder / "home-enter.wav", Wave8(home)) && Write(folder / "home-transition.wav", Wave16(toHome)) &&
              Write(folder / "lab-enter.wav", Wave16(lab)) && Write(folder / "lab-transition.wav", Wave8(toLab)) &&
              Write(folder / "book-enter.wav", Wave8(book)) && Write(folder / "beep.wav", Wave8(beep)) &&
              // Headerless samples in the engine's own format.
              Write(folder / "book-transition.raw", Unsigned8(toBook)) &&
              Write(folder / "part-pick-up.wav", Wave16(pickUp)) && Write(folder / "part-place.wav", Wave16(place)) &&
              Write(folder / "part-to-bin.wav", Wave16(toBin)) && Write(folder / "part-refused.wav", Wave16(refuse)) &&
              Write(folder / "bin-scroll.wav", Wave16(scroll)) && Write(folder / "bin-category.wav", Wave16(category)) &&
              Write(folder / "delete-schematic.wav", Wave16(eraseDrawing)) &&
              Write(folder / "delete-real.wav", Wave16(eraseReal));
    // The lab's wires: started, laid, and the electron-ball button.
    ok = ok && Write(folder / "wire-start.wav", Wave16(WireStartSound())) &&
         Write(folder / "wire-laid.wav", Wave16(WireLaidSound())) &&
         Write(folder / "electron-balls.wav", Wave16(ElectronBallButtonSound()));
    // Parts that act by themselves: a relay's armature clacking over, a
    // timer's ratchet step, a buzzer's rasp, a bell's hammer on its gong, a
    // horn's two-reed blare and its short dying-off, and the multi-sound
    // box's three choices (a ding-dong, a bird's chirp, a little tune) with
    // the wooden knock of a new choice.
    const auto relayChange =
        ToPcm16(Ticks({{0.0, 1100.0, 0.03, 1.0}, {0.016, 2300.0, 0.025, 0.6}}, 0.07, 0x4e1a7c01u));
    const auto timerStep = ToPcm16(Ticks({{0.0, 4200.0, 0.012, 0.8}, {0.006, 2100.0, 0.01, 0.3}}, 0.03, 0x71e4c401u));
    const auto buzzer = ToPcm16(Buzz({210.0}, 0.5, 23.0, 0.8));
    std::vector<Note> strikes;
    for (int i = 0; i < 10; ++i)
        strikes.push_back({i * 0.055, 1318.5, 0.35, i % 2 ? 0.7 : 0.9});
    const auto bell = ToPcm16(Chime(strikes, 0.9));
    const auto hornOn = ToPcm16(Buzz({330.0, 415.3}, 0.7, 5.0, 0.9));
    auto hornOffWave = Buzz({330.0, 415.3}, 0.25, 5.0, 0.9);
    for (size_t i = 0; i < hornOffWave.size(); ++i)
        hornOffWave[i] *= 1.0 - double(i) / double(hornOffWave.size());
    const auto hornOff = ToPcm16(hornOffWave);
    const auto dingDong = ToPcm16(Chime({{0.0, e5, 0.6, 1.0}, {0.35, c5, 0.8, 0.9}}, 1.2));
    const auto chirp = ToPcm16(Chime({{0.0, c6 * 2, 0.08, 0.8}, {0.09, c6 * 2.25, 0.08, 0.8}, {0.18, c6 * 2, 0.12, 0.8}}, 0.35));
    const auto tune = ToPcm16(Chime({{0.0, c5, 0.3, 0.9}, {0.15, e5, 0.3, 0.9}, {0.3, g5, 0.3, 0.9}, {0.45, c6, 0.5, 1.0}}, 1.0));
    const auto choice = ToPcm16(Knock({{0.0, 880.0, 0.08, 1.0}}, 0.09));
    ok = ok && Write(folder / "relay-change.wav", Wave8(relayChange)) &&
         Write(folder / "timer-step.wav", Wave8(timerStep)) && Write(folder / "buzzer.wav", Wave8(buzzer)) &&
         Write(folder / "bell.wav", Wave8(bell)) && Write(folder / "horn-on.wav", Wave8(hornOn)) &&
         Write(folder / "horn-off.wav", Wave8(hornOff)) && Write(folder / "sound-ding-dong.wav", Wave8(dingDong)) &&
         Write(folder / "sound-chirp.wav", Wave8(chirp)) && Write(folder / "sound-tune.wav", Wave8(tune)) &&
         Write(folder / "sound-choice.wav", Wave8(choice));
    // The board commands: Undo, Clear all, and the click of the toolbar.
    ok = ok && Write(folder / "undo.wav", Wave8(ToPcm16(UndoSound()))) &&
         Write(folder / "clear-all.wav", Wave8(ToPcm16(ClearAllSound()))) &&
         Write(folder / "toolbar-click.wav", Wave8(ToPcm16(ToolbarClickSound())));
    // The save screen's trash.
    ok = ok && Write(folder / "trash.wav", Wave8(ToPcm16(TrashSound())));
    // The fact book's page sounds.
    ok = ok && Write(folder / "page-turn.wav", Wave8(PageTurnSound())) &&
         Write(folder / "page-buzzer.wav", Wave8(BuzzerPageSound())) &&
         Write(folder / "page-bell.wav", Wave8(BellPageSound())) &&
         Write(folder / "page-motor.wav", Wave8(MotorPageSound()));
    ok = ok && Write(folder / "book-page-turn.wav", Wave8(BookPageTurn())) &&
         Write(folder / "book-page-back.wav", Wave8(BookPageBack())) &&
         Write(folder / "book-contents.wav", Wave8(BookContents())) &&
         Write(folder / "book-print.wav", Wave8(BookPrint())) && Write(folder / "book-close.wav", Wave8(BookClose()));
    ok = ok && Write(folder / "demo-button.wav", Wave8(DemoButton())) &&
         Write(folder / "demo-switch-click.wav", Wave8(DemoSwitchClick())) &&
         Write(folder / "demo-clips-clink.wav", Wave8(DemoClipsClink())) &&
         Write(folder / "demo-motor-hum.wav", Wave8(DemoMotorHum())) &&
         Write(folder / "demo-bell-ring.wav", Wave8(DemoBellRing())) &&
         Write(folder / "demo-fuse-pop.wav", Wave8(DemoFusePop())) &&
         Write(folder / "demo-capacitor-charge.wav", Wave8(DemoCapacitorCharge())) &&
         Write(folder / "demo-capacitor-discharge.wav", Wave8(DemoCapacitorDischarge()));
    // The lab's workbench: the board sliding, an edit-mode button, and the
    // Stop button's goodbye.
    ok = ok && Write(folder / "board-slide.wav", Wave16(BoardSlideSound())) &&
         Write(folder / "mode-button.wav", Wave16(ModeButtonSound())) &&
         Write(folder / "goodbye.wav", Wave16(GoodbyeSound()));
    // The quick reference: its tab, a page turned, put away.
    ok = ok && Write(folder / "quickref-open.wav", Wave16(QuickRefOpenSound())) &&
         Write(folder / "quickref-page.wav", Wave16(QuickRefPageSound())) &&
         Write(folder / "quickref-close.wav", Wave16(QuickRefCloseSound()));
    if (!ok) {
        std::fprintf(stderr, "zaravi-soundsynth: cannot write into %s\n", folder.string().c_str());
        return 1;
    }
    return 0;
}
