// Complete.wav: a short, soft chime of three bell tones rising through a major chord,
// 44100 Hz, 16-bit mono, about 0.8 s, peaking well below full scale.

#include "art_parts.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <vector>

namespace art {

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.8;
// About -10 dBFS: audible over a quiet room, never startling.
constexpr double kPeak = 0.32;

struct Partial {
    double ratio; // of the tone's fundamental
    double amp;   // relative loudness
    double decay; // time constant in seconds
};

// A bell's upper partials fade faster than its body; the slightly stretched fourth one
// gives the shimmer that tells a bell from an organ.
constexpr Partial kBell[] = {
    {1.0, 1.0, 0.32}, {2.0, 0.32, 0.18}, {3.01, 0.10, 0.10}, {4.18, 0.06, 0.06}};

struct Tone {
    double start_s;
    double freq_hz;
    double gain;
};

// C5, E5 and G5, struck one after another.
constexpr Tone kTones[] = {{0.0, 523.25, 0.9}, {0.11, 659.26, 0.8}, {0.22, 783.99, 0.75}};

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xff));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xff));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

void put_tag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

} // namespace

void write_chime(const QString& path) {
    const int n = static_cast<int>(kRate * kSeconds);
    std::vector<double> mix(static_cast<std::size_t>(n), 0.0);
    for (const Tone& tone : kTones) {
        const int first = static_cast<int>(tone.start_s * kRate);
        for (int i = first; i < n; ++i) {
            const double t = static_cast<double>(i - first) / kRate;
            // A 5 ms raised-cosine attack avoids the click of a hard start.
            const double attack =
                t < 0.005 ? 0.5 - 0.5 * std::cos(std::numbers::pi * t / 0.005) : 1.0;
            double v = 0;
            for (const Partial& part : kBell) {
                v += part.amp * std::exp(-t / part.decay) *
                     std::sin(2 * std::numbers::pi * tone.freq_hz * part.ratio * t);
            }
            mix[static_cast<std::size_t>(i)] += tone.gain * attack * v;
        }
    }
    // The last 80 ms fade to silence so the sound ends without a click.
    const int fade = kRate * 80 / 1000;
    for (int i = 0; i < fade; ++i) {
        mix[static_cast<std::size_t>(n - 1 - i)] *= static_cast<double>(i) / fade;
    }
    double peak = 0;
    for (double v : mix) {
        peak = std::max(peak, std::abs(v));
    }

    std::vector<uint8_t> data;
    for (double v : mix) {
        const long s = std::lround(v / peak * kPeak * 32767.0);
        put16(data, static_cast<uint32_t>(static_cast<int16_t>(std::clamp(s, -32768L, 32767L))));
    }
    std::vector<uint8_t> wav;
    put_tag(wav, "RIFF");
    put32(wav, static_cast<uint32_t>(36 + data.size()));
    put_tag(wav, "WAVE");
    put_tag(wav, "fmt ");
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, kRate);
    put32(wav, kRate * 2); // bytes per second
    put16(wav, 2);         // bytes per frame
    put16(wav, 16);        // bits per sample
    put_tag(wav, "data");
    put32(wav, static_cast<uint32_t>(data.size()));
    wav.insert(wav.end(), data.begin(), data.end());

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(wav.data()), static_cast<qint64>(wav.size())) !=
            static_cast<qint64>(wav.size())) {
        std::fprintf(stderr, "make_art: cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

} // namespace art
