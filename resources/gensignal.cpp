// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fallback signal: 0.4 s of 880 Hz, mono, 16 bit at 44.1 kHz, with
// a soft start and a fading end, so that it neither clicks nor startles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {
// Computes all samples in memory, then writes a WAV header and the samples to the file named by
// the one argument. put16 and put32 emit the low byte first whatever the machine's own byte order,
// as RIFF requires.
void put16(std::ofstream& out, std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    out.write(b, 2);
}
void put32(std::ofstream& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("Aufruf: gensignal DATEI.wav\n", stderr);
        return 2;
    }
    constexpr int rate = 44100;
    // Multiplied before dividing, so the integer result is exact: 88200 / 5 = 17640 samples.
    constexpr int count = rate * 2 / 5;
    constexpr double frequency = 880;
    constexpr double attack = 0.01 * rate;
    std::vector<std::int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        const double rise = std::min(1.0, i / attack);
        // Squared, so the tone is down to a quarter halfway through and almost at zero by the last
        // sample.
        const double fall = std::pow(1.0 - double(i) / count, 2);
        const double wave = std::sin(2 * std::numbers::pi * frequency * i / rate);
        samples[i] = static_cast<std::int16_t>(std::lround(0.5 * 32767 * rise * fall * wave));
    }
    std::ofstream out(argv[1], std::ios::binary);
    const std::uint32_t bytes = count * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own 8 bytes: 36 of header follow, then 35280 of samples, 35316
    // in all.
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 1);  // mono
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    for (const std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
    return out ? 0 : 1;
}
