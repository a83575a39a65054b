// What a tap on a voice message costs its conversion into the WAV file that plays (media::AmrCodec::decodeAmrFile,
// which the chat runs off the main thread), by the voice's file: a minute of speech, the longest voice a voice
// message's 4 MiB holds at the rate the app records at (43.7 minutes), and 4 MiB of one-byte "no data" frames, which
// would be 23 hours of sound and is refused at the bound of AmrCodec::kMaxSeconds. The frames are real opencore-amr
// 12.2 kbit/s frames, a second of a tone repeated.
// Its own main prints, after the table, each file's time and the peak of the bytes allocated during one conversion.
// Build with the release preset: build/release/bench/voice_decode_bench.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <numbers>
#include <string>
#include <vector>

#include "bench/MedianTimes.h"
#include "bench/PeakAllocation.h"
#include "platform/base/AtomicFile.h"
#include "platform/media/AmrCodec.h"
#include "platform/testing/TemporaryHome.h"

namespace {

using media::AmrCodec;

struct Voice {
    const char* name;
    std::filesystem::path file;
};

std::vector<Voice>& voices() {
    static std::vector<Voice> made;
    return made;
}

testing::TemporaryHome& home() {
    static testing::TemporaryHome folder;
    return folder;
}

// A voice of `frames` 12.2 kbit/s frames: a second of a tone, encoded once and repeated.
std::string speech(std::size_t frames) {
    std::vector<std::int16_t> tone(AmrCodec::kSampleRate);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) /
                                                            AmrCodec::kSampleRate));
    }
    const std::string second = AmrCodec::encode(tone).substr(AmrCodec::kMagic.size());
    const std::size_t frameBytes = AmrCodec::kFrameBytes122;
    std::string voice(AmrCodec::kMagic);
    voice.reserve(voice.size() + frames * frameBytes);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        voice.append(second, (frame % (second.size() / frameBytes)) * frameBytes, frameBytes);
    }
    return voice;
}

void convert(benchmark::State& state, const Voice& voice) {
    const auto wav = home().path() / "voice.wav";
    for (auto _ : state) {
        const auto error = AmrCodec::decodeAmrFile(voice.file, wav);
        benchmark::DoNotOptimize(error);
    }
}

void registerAll() {
    const std::size_t fullFrames = (AmrCodec::kMaxFileBytes - AmrCodec::kMagic.size()) / AmrCodec::kFrameBytes122;
    const struct {
        const char* name;
        std::string bytes;
    } made[] = {
        {"speech_1_minute", speech(60 * 50)},
        {"speech_4_MiB_43.7_minutes", speech(fullFrames)},
        // Frame type 15 ("no data") with its quality bit: one byte for 20 ms.
        {"no_data_4_MiB_refused",
         std::string(AmrCodec::kMagic) + std::string(AmrCodec::kMaxFileBytes - AmrCodec::kMagic.size(), '\x7c')},
    };
    for (const auto& voice : made) {
        const auto file = home().path() / (std::string(voice.name) + ".amr");
        base::AtomicFile::write(file, voice.bytes);
        voices().push_back({voice.name, file});
    }
    for (const Voice& voice : voices()) {
        benchmark::RegisterBenchmark((std::string("BM_Convert/") + voice.name).c_str(),
                                     [&voice](benchmark::State& state) { convert(state, voice); })
            ->Unit(benchmark::kMillisecond);
    }
}

void printFigures(const MedianTimes& times) {
    std::printf("\nfile                          ms/conversion  peak MiB allocated  result\n");
    const auto wav = home().path() / "voice.wav";
    for (const Voice& voice : voices()) {
        std::optional<std::string> error;
        const double peak = peakMiBOf([&] { error = AmrCodec::decodeAmrFile(voice.file, wav); });
        std::printf("%-28s  %13.1f  %18.1f  %s\n", voice.name, times.seconds(std::string("BM_Convert/") + voice.name),
                    peak, error ? error->c_str() : "converted");
    }
}

} // namespace

int main(int argc, char** argv) {
    registerAll();
    return runThenPrint(argc, argv, printFigures);
}
