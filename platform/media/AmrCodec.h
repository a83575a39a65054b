#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/WavFile.h"
#include "platform/net/DownloadLimits.h"

namespace media {

// What decoding AMR data gave: the samples (8000 Hz mono), or why there are none.
struct AmrDecodeResult {
    std::optional<std::vector<std::int16_t>> samples;
    std::size_t frames = 0;
    std::string error;
};

// Narrow-band AMR (opencore-amr) in the single-channel storage format of voice messages: the six bytes "#!AMR\n",
// then one frame per 20 ms (160 samples at 8000 Hz), each a header byte naming its mode followed by that mode's
// bytes. Voice messages are encoded at 12.2 kbit/s, 32 bytes a frame.
class AmrCodec {
public:
    static constexpr std::string_view kMagic = "#!AMR\n";
    static constexpr int kSampleRate = 8000;
    static constexpr std::size_t kSamplesPerFrame = 160;
    // Bytes of a 12.2 kbit/s frame with its header byte.
    static constexpr std::size_t kFrameBytes122 = 32;
    // Longest AMR file decoded: a voice message's, whose download stops there (three quarters of an hour at the
    // highest rate), so a file no voice message could be is never read.
    static constexpr std::uintmax_t kMaxFileBytes = net::DownloadLimits::kChatVoiceBytes;
    // Longest sound a voice message is decoded to. Its file's bound filled with frames of the rate the app records
    // at is 43.7 minutes, so every voice message the app can fetch fits; the same bytes as "no data" frames (one
    // byte for 20 ms) would be 23 hours. The frames are counted before any is decoded, so a longer file is refused
    // without a sample made.
    static constexpr std::size_t kMaxSeconds = 45 * 60;
    static constexpr std::size_t kMaxFrames = kMaxSeconds * kSampleRate / kSamplesPerFrame;
    static_assert((kMaxFileBytes - kMagic.size()) / kFrameBytes122 <= kMaxFrames);
    // The largest WAV file a voice message decodes to: its header and kMaxFrames frames of 16-bit samples.
    static constexpr std::uintmax_t kMaxWavBytes = WavFile::kHeaderBytes + kMaxFrames * kSamplesPerFrame * 2;

    // The storage format of the samples in the 12.2 kbit/s mode; a last partial frame is filled up with silence.
    static std::string encode(std::span<const std::int16_t> samples);
    // Every whole frame of the data. Refused: data without the magic, a frame of a kind voice messages never hold
    // (anything but the eight speech modes, comfort noise and "no data"), no whole frame at all, or more than
    // kMaxFrames; a last frame cut short is left out.
    static AmrDecodeResult decode(std::string_view bytes);
    // Bytes of a frame, header byte included, by its header byte; 0 for a header voice messages never hold.
    static std::size_t frameBytes(std::uint8_t header);

    // A WAV file of 16-bit, 8000 Hz mono sound into an AMR file; nothing on success, else why. The AMR file is
    // written through a temporary file, so a failure leaves none behind.
    static std::optional<std::string> encodeWavFile(const std::filesystem::path& wav, const std::filesystem::path& amr);
    // An AMR file into a WAV file of 16-bit, 8000 Hz mono sound, written the same way; nothing on success, else why.
    static std::optional<std::string> decodeAmrFile(const std::filesystem::path& amr, const std::filesystem::path& wav);
};

} // namespace media
