/*
 * Converts between 16-bit PCM samples in memory and the bytes of a WAV file. Reading checks the
 * file size, loads the bytes and passes them to parse(), which walks the RIFF chunks until it has
 * a format and then the first data chunk. Writing goes the other way: encode() builds the whole
 * file in memory and write() stores it. The byte helpers fix the order as little-endian in both
 * directions, whatever the machine uses.
 */
#include "platform/media/WavFile.h"

#include <cstring>

#include "platform/base/AtomicFile.h"

namespace media {

namespace {

constexpr std::uint16_t kPcmFormatTag = 1;

// The caller must have checked that four bytes exist at this offset. The bytes 40 1F 00 00 give
// 0x1F40, which is 8000.
std::uint32_t readLe32(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    // Each byte is widened to unsigned 32 bits before the shift; a top byte of 0x80 or more
    // shifted as an int would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint16_t readLe16(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void appendLe32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

void appendLe16(std::string& out, std::uint16_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>(value >> 8));
}

WavReadResult refused(std::string why) {
    return WavReadResult{std::nullopt, "not a 16-bit PCM WAV file: " + std::move(why)};
}

} // namespace

std::size_t PcmAudio::frameCount() const {
    // The division drops an incomplete last frame: 5 samples in 2 channels are 2 frames. A channel
    // count of zero or less gives 0 instead of a division by zero.
    return format.channels > 0 ? samples.size() / static_cast<std::size_t>(format.channels) : 0;
}

double PcmAudio::duration() const {
    // 12000 frames at 8000 Hz last 1.5 seconds.
    return format.sampleRate > 0 ? static_cast<double>(frameCount()) / format.sampleRate : 0;
}

WavReadResult WavFile::parse(std::string_view bytes) {
    // Twelve bytes cover "RIFF", the 32-bit length and "WAVE", so the reads just below stay in
    // range.
    if (bytes.size() < 12) return refused("the file is shorter than a RIFF header");
    if (bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return refused("no RIFF/WAVE header");
    // The RIFF length counts everything after its own field; a file shorter than it says was cut off.
    const std::uint64_t riffEnd = static_cast<std::uint64_t>(readLe32(bytes, 4)) + 8;
    // The sum is made in 64 bits, because a declared length of 0xFFFFFFFF plus 8 would wrap to 7
    // in 32 bits and pass this check.
    if (riffEnd > bytes.size()) {
        return refused("the header declares " + std::to_string(riffEnd) + " bytes but the file holds " +
                       std::to_string(bytes.size()));
    }
    // Bytes after the declared end are ignored, and every later bound is taken from this shorter
    // view.
    const std::string_view riff = bytes.substr(0, static_cast<std::size_t>(riffEnd));

    std::optional<PcmFormat> format;
    std::size_t at = 12;
    // A chunk needs 8 bytes for its id and length; a shorter remainder ends the walk without an
    // error.
    while (at + 8 <= riff.size()) {
        const std::string_view id = riff.substr(at, 4);
        const std::uint64_t size = readLe32(riff, at + 4);
        const std::size_t body = at + 8;
        // This check comes before the body is touched, so the branches below only need to test the
        // size they require.
        if (body + size > riff.size()) {
            return refused("the \"" + std::string(id) + "\" chunk declares " + std::to_string(size) +
                           " bytes but only " + std::to_string(riff.size() - body) + " follow");
        }
        if (id == "fmt ") {
            // The fields read below take exactly 16 bytes; a longer format chunk is accepted and
            // its extra bytes are skipped.
            if (size < 16) return refused("the format chunk is too short");
            const std::uint16_t tag = readLe16(riff, body);
            const int channels = readLe16(riff, body + 2);
            const std::uint32_t rate = readLe32(riff, body + 4);
            const std::uint32_t byteRate = readLe32(riff, body + 8);
            const int blockAlign = readLe16(riff, body + 12);
            const int bits = readLe16(riff, body + 14);
            if (tag != kPcmFormatTag) return refused("format tag " + std::to_string(tag) + " is not linear PCM");
            if (bits != 16) return refused(std::to_string(bits) + " bits per sample");
            if (channels < 1 || channels > kMaxChannels) return refused(std::to_string(channels) + " channels");
            if (rate < 1 || rate > static_cast<std::uint32_t>(kMaxSampleRate)) {
                return refused("a sample rate of " + std::to_string(rate) + " Hz");
            }
            // The limits checked above keep the product within 32 bits: at most 384000 × 16 =
            // 6144000. For 44100 Hz stereo the block size must be 4 and the byte rate 176400.
            if (blockAlign != channels * 2 || byteRate != rate * static_cast<std::uint32_t>(blockAlign)) {
                return refused("the block size or byte rate does not match the channels and rate");
            }
            format = PcmFormat{static_cast<int>(rate), channels};
        } else if (id == "data") {
            // The channel count is needed to tell whether the data holds whole frames, so the
            // format has to come first.
            if (!format) return refused("the data chunk comes before the format chunk");
            const std::size_t frameBytes = static_cast<std::size_t>(format->channels) * 2;
            // In stereo a frame is 4 bytes, so 6 bytes of data are refused. A length of 0 passes
            // and gives audio without samples.
            if (size % frameBytes != 0) return refused("the data chunk ends inside a sample");
            PcmAudio audio;
            audio.format = *format;
            audio.samples.resize(static_cast<std::size_t>(size) / 2);
            // WAV samples are little-endian, as is every machine this runs on; read them byte by byte anyway.
            for (std::size_t i = 0; i < audio.samples.size(); ++i) {
                audio.samples[i] = static_cast<std::int16_t>(readLe16(riff, body + 2 * i));
            }
            // The first data chunk ends the parse; whatever follows it is not looked at.
            return WavReadResult{std::move(audio), {}};
        }
        // Chunks are padded to an even length.
        at = body + static_cast<std::size_t>(size) + (size & 1);
    }
    return refused(format ? "there is no data chunk" : "there is no format chunk");
}

WavReadResult WavFile::read(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) return WavReadResult{std::nullopt, "cannot read " + path.string() + ": " + error.message()};
    // Checked separately so that an oversized file gets its own message; the same bound is passed
    // to the read as well.
    if (size > kMaxFileBytes) return WavReadResult{std::nullopt, path.string() + " is too large for a recording"};
    auto bytes = base::AtomicFile::read(path, kMaxFileBytes);
    if (!bytes) return WavReadResult{std::nullopt, "cannot read " + path.string()};
    return parse(*bytes);
}

// The format is written as given, without the checks parse() makes. The length fields are 32 bits
// wide, so the sample bytes plus 36 must fit in them.
std::string WavFile::encode(const PcmAudio& audio) {
    const auto channels = static_cast<std::uint16_t>(audio.format.channels);
    const auto rate = static_cast<std::uint32_t>(audio.format.sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(audio.samples.size() * 2);
    std::string out;
    out.reserve(kHeaderBytes + dataBytes);
    out += "RIFF";
    // 36 is the 4 bytes of "WAVE", 24 of the format chunk and 8 of the data chunk's header. With
    // 100 samples the data is 200 bytes, this field 236 and the file 244.
    appendLe32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    appendLe32(out, 16);
    appendLe16(out, kPcmFormatTag);
    appendLe16(out, channels);
    appendLe32(out, rate);
    appendLe32(out, rate * channels * 2);
    appendLe16(out, static_cast<std::uint16_t>(channels * 2));
    appendLe16(out, 16);
    out += "data";
    // No padding byte is ever needed, as 16-bit samples always make an even length.
    appendLe32(out, dataBytes);
    for (const std::int16_t sample : audio.samples) appendLe16(out, static_cast<std::uint16_t>(sample));
    return out;
}

bool WavFile::write(const std::filesystem::path& path, const PcmAudio& audio, std::error_code* error) {
    return base::AtomicFile::write(path, encode(audio), error, base::AtomicFile::Durability::InFileCache);
}

} // namespace media
