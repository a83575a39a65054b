#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace media {

// The shape of 16-bit linear PCM sound: samples per second and interleaved channels.
struct PcmFormat {
    int sampleRate = 8000;
    int channels = 1;

    friend bool operator==(const PcmFormat&, const PcmFormat&) = default;
};

// Sound held in memory: 16-bit samples, channels interleaved.
struct PcmAudio {
    PcmFormat format;
    std::vector<std::int16_t> samples;

    // Whole sample frames (one sample per channel).
    std::size_t frameCount() const;
    double duration() const;
};

// A WAV file read, or why it was refused.
struct WavReadResult {
    std::optional<PcmAudio> audio;
    std::string error;
};

// The RIFF/WAVE container of 16-bit linear PCM, as recordings are kept on the phone. Reading checks every length
// the file declares against what it holds: a truncated file, a chunk running past its end, a format other than
// 16-bit PCM or a data chunk of half a sample is refused with a reason, never read past.
class WavFile {
public:
    static constexpr std::size_t kHeaderBytes = 44;
    // Longest file read: an hour of CD-quality stereo is less than this.
    static constexpr std::uintmax_t kMaxFileBytes = 1u << 30;
    static constexpr int kMaxChannels = 8;
    static constexpr int kMaxSampleRate = 384000;

    static WavReadResult parse(std::string_view bytes);
    static WavReadResult read(const std::filesystem::path& path);

    // A canonical 44-byte header followed by the samples.
    static std::string encode(const PcmAudio& audio);
    // Writes the file through a temporary file and a rename, so a failed write leaves no half file behind.
    static bool write(const std::filesystem::path& path, const PcmAudio& audio, std::error_code* error = nullptr);
};

} // namespace media
