// kelvora-sound-gen: makes the app's sounds of our own, as CAF files (libsndfile) into a folder. The same build
// gives the same files.
//
//   kelvora-sound-gen resources/KelvoraChat.bundle
//
// kvr.caf: the new-message sound, two short rising bell tones.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kSampleRate = 22050;

struct Tone {
    double frequency; // Hz
    double start;     // seconds
    double length;    // seconds
};

// Bell-like notes: a sine with its octave, a fast attack and an exponential fade.
std::vector<short> chime(const std::vector<Tone>& tones, double seconds) {
    std::vector<double> mix(static_cast<std::size_t>(seconds * kSampleRate), 0.0);
    for (const Tone& tone : tones) {
        const auto first = static_cast<std::size_t>(tone.start * kSampleRate);
        const auto count = static_cast<std::size_t>(tone.length * kSampleRate);
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            const double envelope = std::min(1.0, t / 0.005) * std::exp(-t * 9.0);
            const double phase = 2 * std::numbers::pi * tone.frequency * t;
            mix[first + i] += envelope * (0.8 * std::sin(phase) + 0.2 * std::sin(2 * phase));
        }
    }
    std::vector<short> samples(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i) {
        samples[i] = static_cast<short>(std::lround(std::clamp(mix[i] * 0.45, -1.0, 1.0) * 32767));
    }
    return samples;
}

bool writeCaf(const std::filesystem::path& path, const std::vector<short>& samples) {
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) {
        std::cerr << "kelvora-sound-gen: cannot write " << path << ": " << sf_strerror(nullptr) << "\n";
        return false;
    }
    const sf_count_t written = sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return written == static_cast<sf_count_t>(samples.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]).starts_with("-")) {
        std::cerr << "usage: kelvora-sound-gen <output folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto newMessage = chime({{1318.5, 0.0, 0.25}, {1760.0, 0.09, 0.30}}, 0.4);
    if (!writeCaf(folder / "kvr.caf", newMessage)) return 1;
    std::cout << "wrote kvr.caf to " << folder.string() << "\n";
    return EXIT_SUCCESS;
}
