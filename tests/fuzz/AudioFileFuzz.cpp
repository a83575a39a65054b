// Arbitrary bytes as the chat's voice files, the way they arrive from the chat service or the disk: the WAV reader
// (every length it declares checked against what it holds) and the AMR decoder, raw and after the AMR magic so the
// frames are reached. A WAV file that reads is encoded to AMR and decoded again. Nothing may crash, and what comes
// out must agree with what went in.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/media/AmrCodec.h"
#include "platform/media/WavFile.h"

namespace {

void decodeAmr(std::string_view bytes) {
    const auto decoded = media::AmrCodec::decode(bytes);
    if (decoded.samples && decoded.samples->size() != decoded.frames * media::AmrCodec::kSamplesPerFrame) std::abort();
    if (decoded.samples && decoded.frames == 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto read = media::WavFile::parse(bytes);
    if (read.audio) {
        const auto& audio = *read.audio;
        if (audio.samples.size() * 2 > bytes.size()) std::abort(); // never more samples than bytes
        if (audio.format.channels < 1 || audio.samples.size() % static_cast<std::size_t>(audio.format.channels) != 0) {
            std::abort();
        }
        // The same sound written and read again is the same sound.
        const auto again = media::WavFile::parse(media::WavFile::encode(audio));
        if (!again.audio || again.audio->samples != audio.samples || !(again.audio->format == audio.format)) std::abort();
        if (audio.samples.size() <= 16000) {
            const std::string amr = media::AmrCodec::encode(audio.samples);
            const auto back = media::AmrCodec::decode(amr);
            const std::size_t frames = (audio.samples.size() + 159) / 160;
            if (frames > 0 && (!back.samples || back.frames != frames)) std::abort();
        }
    }
    decodeAmr(bytes);
    decodeAmr(std::string(media::AmrCodec::kMagic) + std::string(bytes));
    return 0;
}
