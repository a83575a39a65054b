#pragma once

// Sounds of known content for the audio tests: sine tones and square waves as 16-bit PCM, written as WAV files,
// voice AMR of "no data" frames, and the frequency a stretch of samples is loudest at, found with a plain discrete
// Fourier transform.

#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "platform/media/WavFile.h"

namespace tonefiles {

inline std::vector<std::int16_t> sine(double frequency, double seconds, double amplitude, int rate = 8000) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        samples[i] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * frequency * t)));
    }
    return samples;
}

// Alternates between +amplitude and -amplitude: its peak is `amplitude` in every stretch.
inline std::vector<std::int16_t> square(double frequency, double seconds, std::int16_t amplitude, int rate = 8000) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(std::lround(seconds * rate)));
    const double half = rate / frequency / 2;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<long>(std::floor(static_cast<double>(i) / half)) % 2 == 0 ? amplitude
                                                                                           : static_cast<std::int16_t>(-amplitude);
    }
    return samples;
}

inline std::filesystem::path writeWav(const std::filesystem::path& path, std::vector<std::int16_t> samples,
                                      int rate = 8000, int channels = 1) {
    media::PcmAudio audio{media::PcmFormat{rate, channels}, std::move(samples)};
    media::WavFile::write(path, audio);
    return path;
}

// The frequency between `low` and `high` (in steps of `step` Hz) at which the samples carry the most energy.
inline double loudestFrequency(std::span<const std::int16_t> samples, int rate, double low = 100, double high = 3900,
                               double step = 5) {
    double best = low;
    double bestPower = -1;
    for (double f = low; f <= high; f += step) {
        std::complex<double> sum;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            sum += static_cast<double>(samples[i]) * std::polar(1.0, -2 * std::numbers::pi * f * i / rate);
        }
        if (std::norm(sum) > bestPower) {
            bestPower = std::norm(sum);
            best = f;
        }
    }
    return best;
}

// A voice AMR file of `frames` "no data" frames, built by hand: one header byte for 20 ms of sound each.
inline std::string noDataAmr(std::size_t frames) {
    constexpr char kNoDataFrame = 15 << 3 | 0x04; // frame type 15, quality bit set
    return "#!AMR\n" + std::string(frames, kNoDataFrame);
}

} // namespace tonefiles
