// SPDX-License-Identifier: GPL-3.0-or-later
// Makes a spoken narration ready for the program: the speech synthesiser's
// 16-bit mono WAV at 22050 Hz loses its silence at both ends (a short
// breath is kept), is brought to a steady level, and gets soft edges, so
// that every narration starts at once and sounds as loud as the others.
//
//   zaravi-narration-trim IN.wav OUT.wav
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// ReadWav refuses a file at another rate, so the sample counts worked out from this constant below
// hold for whatever main gets to see.
constexpr uint32_t kRate = 22050;
// What counts as sound: above 1 % of full scale.
constexpr int kThreshold = 328;
// 22050 * 40 / 1000 gives 882 samples, 40 ms kept before the first loud one.
constexpr uint32_t kLeadSamples = kRate * 40 / 1000;
// Integer division drops the half: 3307 samples, close to 150 ms.
constexpr uint32_t kTailSamples = kRate * 150 / 1000;
// This comes to 176 samples, so the fade in ends well inside the 882 samples of lead.
constexpr uint32_t kFadeSamples = kRate * 8 / 1000;
// The level of the speech (the root mean square of its voiced samples),
// and the loudest a sample may get.
constexpr double kSpeechLevel = 6000.0;
constexpr double kPeak = 31000.0;

// Puts the little-endian bytes together one by one, so the position in the file needs no
// alignment. The top byte is widened first because shifting it as an int could reach the sign bit.
uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Returns false so that ReadWav can report and leave in one statement; main uses the comma
// operator to turn the same call into exit code 1.
bool Fail(const char* what)
{
    std::fprintf(stderr, "zaravi-narration-trim: %s\n", what);
    return false;
}

// Walks the chunks after the 12-byte RIFF header, skipping unknown ones, and returns at the first
// "data" chunk.
bool ReadWav(const std::string& path, std::vector<int16_t>& samples)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail("cannot open the input");
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail("the input is no WAV file");
    bool format = false;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint32_t size = Read32(bytes.data() + at + 4);
        const size_t body = at + 8;
        // The loop condition has made sure that body is not past the end, so this subtraction
        // cannot wrap, whatever size the chunk claims.
        if (size > bytes.size() - body)
            return Fail("a chunk runs past the end of the file");
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (size < 16 || Read16(bytes.data() + body) != 1 || Read16(bytes.data() + body + 2) != 1 ||
                Read32(bytes.data() + body + 4) != kRate || Read16(bytes.data() + body + 14) != 16)
                return Fail("the input must be 16-bit mono PCM at 22050 Hz");
            format = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!format)
                return Fail("the data comes before the format");
            // An odd byte at the end is left out: a size of 5 gives the samples at 0 and 2.
            for (uint32_t i = 0; i + 1 < size; i += 2)
                samples.push_back(int16_t(Read16(bytes.data() + body + i)));
            return true;
        }
        // Chunks are padded to an even length, so one of 5 bytes moves the position on by 6.
        at = body + size + (size & 1);
    }
    return Fail("the input has no sound data");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zaravi-narration-trim IN.wav OUT.wav\n");
        return 2;
    }
    std::vector<int16_t> samples;
    if (!ReadWav(argv[1], samples))
        return 1;
    // Widened to int first, since the magnitude of -32768 does not fit 16 bits.
    const auto loud = [](int16_t s) { return std::abs(int(s)) > kThreshold; };
    const auto first = std::find_if(samples.begin(), samples.end(), loud);
    if (first == samples.end())
        return Fail("the narration is silent"), 1;
    // The base of a reverse iterator lies one past the sample it found, so this is already an
    // exclusive end.
    const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
    // Worked out signed: speech starting at sample 100 gives -782, which becomes 0.
    const size_t begin = size_t(std::max<std::ptrdiff_t>(0, (first - samples.begin()) - std::ptrdiff_t(kLeadSamples)));
    const size_t end = std::min(samples.size(), size_t(last - samples.begin()) + kTailSamples);

    int peak = 1;
    double energy = 0;
    size_t voiced = 0;
    for (size_t i = begin; i < end; ++i) {
        peak = std::max(peak, std::abs(int(samples[i])));
        // Quiet samples are left out of the mean, so long pauses do not make the speech seem
        // softer than it is.
        if (loud(samples[i])) {
            energy += double(samples[i]) * samples[i];
            ++voiced;
        }
    }
    const double level = std::sqrt(energy / double(std::max<size_t>(voiced, 1)));
    // The smaller gain wins. At a level of 3000 and a peak of 20000 the speech asks for 2.0 but
    // the peak allows 1.55, so 1.55 is used.
    const double gain = std::min(kSpeechLevel / level, kPeak / peak);
    std::vector<int16_t> out;
    for (size_t i = begin; i < end; ++i) {
        double v = samples[i] * gain;
        // Distances to the two ends; both are 0 at their own end, so the first and the last sample
        // come out silent.
        const size_t from = i - begin, to = end - 1 - i;
        if (from < kFadeSamples)
            v *= double(from) / kFadeSamples;
        if (to < kFadeSamples)
            v *= double(to) / kFadeSamples;
        out.push_back(int16_t(std::lround(std::clamp(v, -32767.0, 32767.0))));
    }

    std::vector<uint8_t> file;
    const uint32_t dataBytes = uint32_t(out.size() * 2);
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data header make 36.
    Put32(file, 36 + dataBytes);
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(file, 16);
    Put16(file, 1);
    Put16(file, 1);
    Put32(file, kRate);
    Put32(file, kRate * 2);
    Put16(file, 2);
    Put16(file, 16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, dataBytes);
    for (int16_t s : out)
        Put16(file, uint16_t(s));
    // Written beside its place and renamed over it, so a failed build
    // leaves no cut sound behind.
    const std::string temp = std::string(argv[2]) + ".part";
    {
        // The enclosing block closes the stream before the rename below.
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        o.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        if (!o)
            return Fail("cannot write the output"), 1;
    }
    if (std::rename(temp.c_str(), argv[2]) != 0)
        return Fail("cannot put the output in place"), 1;
    return 0;
}
