/*
 * Turns 16-bit, 8000 Hz mono samples into AMR storage data and back through the opencore-amrnb C
 * library, in memory or from file to file. The two file functions check their input, pass it to
 * encode() or decode(), and write the result. decode() goes over the data twice: frameBytes()
 * first measures and counts the frames by their headers, then one decoder turns them into samples.
 * The encoder and decoder live inside a single call, so calls share no state.
 */
#include "platform/media/AmrCodec.h"

#include <algorithm>
#include <array>
#include <memory>
#include <system_error>

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include "platform/base/AtomicFile.h"
#include "platform/media/WavFile.h"

namespace media {

namespace {

// Bytes after the header byte, by frame type: the eight speech modes 4.75 … 12.2 kbit/s, then comfort noise.
constexpr std::array<std::size_t, 9> kSpeechBytes = {12, 13, 15, 17, 19, 20, 26, 31, 5};
// A frame of this type is its header byte alone, yet it still stands for 160 samples of output.
constexpr std::uint8_t kNoDataType = 15;

// The library hands out a bare void* that must go back to its own exit function; the deleter sees
// to that on every way out of encode().
struct EncoderDeleter {
    void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderDeleter {
    void operator()(void* state) const { Decoder_Interface_exit(state); }
};

std::string describe(const std::filesystem::path& path, const std::error_code& error) {
    return "cannot write " + path.string() + (error ? ": " + error.message() : std::string());
}

} // namespace

std::size_t AmrCodec::frameBytes(std::uint8_t header) {
    // The storage format keeps the first bit and the two padding bits clear.
    if ((header & 0x83) != 0) return 0;
    // Bits 3 to 6 hold the type: 0x3c gives 7, so 1 + 31 = 32 bytes, the 12.2 kbit/s frame; 0x7c
    // gives 15, one byte. Types 9 to 14 end at 0, which decode() takes as a refusal.
    const std::uint8_t type = (header >> 3) & 0x0f;
    if (type < kSpeechBytes.size()) return 1 + kSpeechBytes[type];
    return type == kNoDataType ? 1 : 0;
}

std::string AmrCodec::encode(std::span<const std::int16_t> samples) {
    std::unique_ptr<void, EncoderDeleter> encoder(Encoder_Interface_init(0));
    std::string out(kMagic);
    if (!encoder) return out;
    out.reserve(kMagic.size() + (samples.size() / kSamplesPerFrame + 1) * kFrameBytes122);
    std::array<short, kSamplesPerFrame> block{};
    std::array<unsigned char, 64> frame{};
    for (std::size_t start = 0; start < samples.size(); start += kSamplesPerFrame) {
        const std::size_t count = std::min(kSamplesPerFrame, samples.size() - start);
        // The block is reused, so without clearing it a short last block would carry the tail of
        // the one before. Of 161 samples, the second block holds one sample and 159 zeros.
        std::fill(block.begin(), block.end(), 0);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), count, block.begin());
        const int written = Encoder_Interface_Encode(encoder.get(), MR122, block.data(), frame.data(), 0);
        if (written > 0) out.append(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(written));
    }
    return out;
}

AmrDecodeResult AmrCodec::decode(std::string_view bytes) {
    if (!bytes.starts_with(kMagic)) return {std::nullopt, 0, "not an AMR file: it does not begin with \"#!AMR\\n\""};

    // The frames are walked by their headers first: what the data holds is known before a sample is made.
    std::size_t frames = 0;
    for (std::size_t at = kMagic.size(); at < bytes.size();) {
        const auto header = static_cast<std::uint8_t>(bytes[at]);
        const std::size_t size = frameBytes(header);
        if (size == 0) {
            return {std::nullopt, frames,
                    "not a voice AMR file: frame " + std::to_string(frames + 1) + " has the header byte " +
                        std::to_string(header)};
        }
        if (at + size > bytes.size()) break; // a last frame cut short
        // Tested before counting, so exactly kMaxFrames (2700 * 8000 / 160 = 135000) whole frames
        // pass and the next one is refused.
        if (frames == kMaxFrames) {
            return {std::nullopt, frames,
                    "longer than a voice message: more than " + std::to_string(kMaxSeconds) + " seconds of sound"};
        }
        ++frames;
        at += size;
    }
    if (frames == 0) return {std::nullopt, 0, "the AMR file holds no whole frame"};

    // One decoder serves all frames in order, because the codec rebuilds a frame from state the
    // earlier ones left.
    std::unique_ptr<void, DecoderDeleter> decoder(Decoder_Interface_init());
    if (!decoder) return {std::nullopt, 0, "the AMR decoder could not be made"};
    std::vector<std::int16_t> samples(frames * kSamplesPerFrame);
    std::size_t at = kMagic.size();
    for (std::size_t frame = 0; frame < frames; ++frame) {
        Decoder_Interface_Decode(decoder.get(), reinterpret_cast<const unsigned char*>(bytes.data() + at),
                                 samples.data() + frame * kSamplesPerFrame, 0);
        // The size needs no check here: the first walk proved that these frames have a known size
        // and lie wholly inside the data, and this step repeats its path.
        at += frameBytes(static_cast<std::uint8_t>(bytes[at]));
    }
    return {std::move(samples), frames, {}};
}

std::optional<std::string> AmrCodec::encodeWavFile(const std::filesystem::path& wav, const std::filesystem::path& amr) {
    auto read = WavFile::read(wav);
    if (!read.audio) return read.error;
    const PcmFormat& format = read.audio->format;
    if (format.channels != 1 || format.sampleRate != kSampleRate) {
        return "voice messages are 8000 Hz mono; " + wav.string() + " has " + std::to_string(format.channels) +
               " channels at " + std::to_string(format.sampleRate) + " Hz";
    }
    std::error_code error;
    if (!base::AtomicFile::write(amr, encode(read.audio->samples), &error,
                                 base::AtomicFile::Durability::InFileCache)) {
        return describe(amr, error);
    }
    return std::nullopt;
}

std::optional<std::string> AmrCodec::decodeAmrFile(const std::filesystem::path& amr, const std::filesystem::path& wav) {
    std::error_code error;
    const auto size = std::filesystem::file_size(amr, error);
    if (error) return "cannot read " + amr.string() + ": " + error.message();
    // Looking at the size before reading keeps an oversized file out of memory and gives it its
    // own message.
    if (size > kMaxFileBytes) return amr.string() + " is too large for a voice message";
    const auto bytes = base::AtomicFile::read(amr, kMaxFileBytes);
    if (!bytes) return "cannot read " + amr.string();
    auto decoded = decode(*bytes);
    if (!decoded.samples) return decoded.error;
    PcmAudio audio{PcmFormat{kSampleRate, 1}, std::move(*decoded.samples)};
    if (!WavFile::write(wav, audio, &error)) return describe(wav, error);
    return std::nullopt;
}

} // namespace media
