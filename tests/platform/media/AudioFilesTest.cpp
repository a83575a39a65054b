// WAV files and voice AMR: a tone survives the round trip through opencore-amr at 12.2 kbit/s, and files that lie
// about themselves are refused with a reason.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/AtomicFile.h"
#include "platform/media/AmrCodec.h"
#include "platform/media/WavFile.h"
#include "platform/net/DownloadLimits.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/PeakMemory.h"
#include "tests/platform/media/ToneFiles.h"

namespace {

using media::AmrCodec;
using media::WavFile;

std::string readAll(const std::filesystem::path& path) {
    return base::AtomicFile::read(path).value_or("");
}

void putLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
}

class AudioFilesTest : public ::testing::Test {
protected:
    testing::TemporaryHome home_;
};

TEST_F(AudioFilesTest, ToneSurvivesTheVoiceRoundTrip) {
    struct Case {
        double frequency;
        double seconds;
        std::size_t frames; // 20 ms each, a last partial one filled with silence
    };
    for (const Case& c : {Case{440, 2.0, 100}, Case{1000, 1.01, 51}}) {
        SCOPED_TRACE(c.frequency);
        const auto wav = tonefiles::writeWav(home_.path() / "tone.wav", tonefiles::sine(c.frequency, c.seconds, 8000));
        const auto amr = home_.path() / "tone.amr";
        ASSERT_EQ(AmrCodec::encodeWavFile(wav, amr), std::nullopt);

        const std::string stored = readAll(amr);
        ASSERT_TRUE(stored.starts_with("#!AMR\n"));
        EXPECT_EQ(stored.size(), 6 + c.frames * 32) << "12.2 kbit/s frames of 32 bytes";
        EXPECT_EQ((static_cast<unsigned char>(stored[6]) >> 3) & 0x0f, 7) << "the first frame's header names the 12.2 mode";

        const auto back = home_.path() / "back.wav";
        ASSERT_EQ(AmrCodec::decodeAmrFile(amr, back), std::nullopt);
        const auto decoded = WavFile::read(back);
        ASSERT_TRUE(decoded.audio) << decoded.error;
        EXPECT_EQ(decoded.audio->format, (media::PcmFormat{8000, 1}));
        EXPECT_EQ(decoded.audio->samples.size(), c.frames * 160);
        EXPECT_EQ(readAll(back).size(), WavFile::kHeaderBytes + c.frames * 160 * 2);

        // A quarter of a second after the codec has settled.
        const std::span<const std::int16_t> middle(decoded.audio->samples.data() + 4000, 2000);
        EXPECT_NEAR(tonefiles::loudestFrequency(middle, 8000), c.frequency, 15);
    }
}

TEST_F(AudioFilesTest, WavFilesThatLieAreRefusedWithAReason) {
    const std::string good = WavFile::encode({media::PcmFormat{8000, 1}, tonefiles::sine(440, 0.1, 1000)});
    ASSERT_TRUE(WavFile::parse(good).audio);

    auto patched = [&](std::size_t at, std::uint32_t value) {
        std::string bytes = good;
        putLe32(bytes, at, value);
        return bytes;
    };
    auto patched16 = [&](std::size_t at, std::uint16_t value) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(value & 0xff);
        bytes[at + 1] = static_cast<char>(value >> 8);
        return bytes;
    };
    // Chunks left out, with the RIFF length telling the truth about what is left.
    auto withoutBytes = [&](std::size_t from, std::size_t to) {
        std::string bytes = good.substr(0, from) + good.substr(to);
        putLe32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
        return bytes;
    };

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", "", "shorter than a RIFF header"},
        {"not RIFF", "RIFX" + good.substr(4), "no RIFF/WAVE header"},
        {"cut short", good.substr(0, good.size() - 100), "but the file holds"},
        {"header cut inside", good.substr(0, 30), "but the file holds"},
        {"RIFF length lies", patched(4, 0x7fffffff), "but the file holds"},
        {"data length lies", patched(40, 0x7ffffff0), "\"data\" chunk declares"},
        {"format chunk length lies", patched(16, 0xfffffff0), "\"fmt \" chunk declares"},
        {"floating point", patched16(20, 3), "not linear PCM"},
        {"8 bits", patched16(34, 8), "8 bits per sample"},
        {"no channels", patched16(22, 0), "0 channels"},
        {"byte rate lies", patched(28, 12345), "does not match"},
        {"half a sample", patched(40, 1599), "ends inside a sample"},
        {"data before format", withoutBytes(12, 36), "before the format chunk"},
        {"no data", withoutBytes(36, good.size()), "no data chunk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = WavFile::parse(c.bytes);
        EXPECT_FALSE(result.audio);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }

    const auto missing = WavFile::read(home_.path() / "missing.wav");
    EXPECT_FALSE(missing.audio);
    EXPECT_NE(missing.error.find("cannot read"), std::string::npos);
}

TEST_F(AudioFilesTest, AmrThatIsNoVoiceIsRefusedAndACutLastFrameIsLeftOut) {
    const std::string voice = AmrCodec::encode(tonefiles::sine(440, 0.2, 6000)); // 10 frames
    ASSERT_EQ(voice.size(), 6 + 10 * 32u);

    const auto cut = AmrCodec::decode(voice.substr(0, voice.size() - 5));
    ASSERT_TRUE(cut.samples);
    EXPECT_EQ(cut.frames, 9u);
    EXPECT_EQ(cut.samples->size(), 9 * 160u);

    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"no magic", voice.substr(6), "does not begin with"},
        {"WAV data", WavFile::encode({media::PcmFormat{8000, 1}, {1, 2, 3}}), "does not begin with"},
        {"magic only", "#!AMR\n", "no whole frame"},
        {"first frame cut", voice.substr(0, 20), "no whole frame"},
        {"reserved frame type", "#!AMR\n" + std::string(1, static_cast<char>(12 << 3)) + std::string(40, '\x55'),
         "header byte"},
        {"padding bits set", voice.substr(0, 6) + std::string(1, static_cast<char>((7 << 3) | 1)) + voice.substr(7),
         "header byte"},
        {"wide-band magic", "#!AMR-WB\n" + voice.substr(6), "does not begin with"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AmrCodec::decode(c.bytes);
        EXPECT_FALSE(result.samples);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }

    // A file that does not decode leaves no WAV file behind; one of another rate is not encoded.
    const auto bad = home_.path() / "bad.amr";
    std::ofstream(bad, std::ios::binary) << "#!AMR\n" << std::string(3, '\x7f');
    EXPECT_TRUE(AmrCodec::decodeAmrFile(bad, home_.path() / "bad.wav"));
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "bad.wav"));
    const auto wide = tonefiles::writeWav(home_.path() / "wide.wav", tonefiles::sine(440, 0.1, 1000, 16000), 16000);
    const auto why = AmrCodec::encodeWavFile(wide, home_.path() / "wide.amr");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("8000 Hz mono"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "wide.amr"));
}

// A voice file is read within a voice message's own bound, its download's cap: one a byte longer (which no download
// kept) is refused unread, however well its frames would decode.
TEST_F(AudioFilesTest, AVoiceFilePastAVoiceMessagesCapIsRefusedUnread) {
    const std::string frame = AmrCodec::encode(std::vector<std::int16_t>(AmrCodec::kSamplesPerFrame, 0)).substr(6);
    std::string voice(AmrCodec::kMagic);
    while (voice.size() <= net::DownloadLimits::kChatVoiceBytes) voice += frame;
    voice.resize(net::DownloadLimits::kChatVoiceBytes + 1);
    ASSERT_TRUE(AmrCodec::decode(voice.substr(0, 1000)).samples) << "frames that decode";
    const auto amr = home_.path() / "long.amr";
    ASSERT_TRUE(base::AtomicFile::write(amr, voice));
    const auto why = AmrCodec::decodeAmrFile(amr, home_.path() / "long.wav");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("too large"), std::string::npos) << *why;
    EXPECT_FALSE(std::filesystem::exists(home_.path() / "long.wav"));
}

// A voice decodes to at most AmrCodec::kMaxSeconds of sound. Its frames are counted before any is decoded, so data
// that holds more, whatever its frames' kinds, is refused without a sample made, and no WAV file is written.
TEST_F(AudioFilesTest, AVoiceIsDecodedToItsBoundAndOneLongerIsRefused) {
    constexpr std::size_t kBound = AmrCodec::kMaxFrames;
    ASSERT_EQ(kBound * AmrCodec::kSamplesPerFrame, AmrCodec::kMaxSeconds * AmrCodec::kSampleRate);
    const std::string speech = AmrCodec::encode(tonefiles::sine(440, 1.0, 6000)); // 50 real 12.2 kbit/s frames
    const std::string comfortNoise = std::string(1, static_cast<char>(8 << 3 | 0x04)) + std::string(5, '\x2a');
    std::string manyComfortNoises(AmrCodec::kMagic);
    for (std::size_t i = 0; i <= kBound; ++i) manyComfortNoises += comfortNoise;
    struct Case {
        const char* name;
        std::string bytes;
        bool decodes;
    };
    const Case cases[] = {
        {"no-data frames up to the bound", tonefiles::noDataAmr(kBound), true},
        {"one frame past it", tonefiles::noDataAmr(kBound + 1), false},
        {"speech, then no-data frames past it", speech + tonefiles::noDataAmr(kBound - 50 + 1).substr(6), false},
        {"comfort noise past it", manyComfortNoises, false},
        {"a whole voice file of no-data frames: 23 hours",
         tonefiles::noDataAmr(AmrCodec::kMaxFileBytes - AmrCodec::kMagic.size()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = AmrCodec::decode(c.bytes);
        if (c.decodes) {
            ASSERT_TRUE(result.samples) << result.error;
            EXPECT_EQ(result.samples->size(), kBound * AmrCodec::kSamplesPerFrame);
            continue;
        }
        EXPECT_FALSE(result.samples);
        EXPECT_NE(result.error.find("longer than a voice message"), std::string::npos) << result.error;
    }

    // Refused for what its bytes hold, at what reading them costs: the samples of 45 minutes (43 MB), or of the
    // 23 hours (1.3 GB), are never made on the way to the refusal.
    for (const std::size_t index : {std::size_t(1), std::size_t(4)}) {
        SCOPED_TRACE(cases[index].name);
        ASSERT_TRUE(testing::memory::resetPeakMemory());
        const long before = testing::memory::statusKilobytes("VmRSS");
        EXPECT_FALSE(AmrCodec::decode(cases[index].bytes).samples);
        EXPECT_LT(testing::memory::statusKilobytes("VmHWM") - before, 16 * 1024) << "samples were made";
    }

    const auto amr = home_.path() / "long.amr";
    ASSERT_TRUE(base::AtomicFile::write(amr, cases[4].bytes));
    const auto why = AmrCodec::decodeAmrFile(amr, home_.path() / "long.wav");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("longer than a voice message"), std::string::npos) << *why;
    for (const auto& entry : std::filesystem::directory_iterator(home_.path())) {
        EXPECT_EQ(entry.path().filename().string().find("long.wav"), std::string::npos)
            << "no WAV file, whole or partial: " << entry.path();
    }
}

} // namespace
