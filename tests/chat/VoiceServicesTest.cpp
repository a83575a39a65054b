// The chat's device services on the simulated phone: recordings made from a WAV file played into the microphone
// and turned into real AMR files, playback to nothing in real time on the manual clock, the audio session, the
// microphone level, the proximity sensor through a fitted sensor, and the new-message sound.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/chat/EMAudioPlayerUtil.h"
#include "app/chat/EMCDDeviceManager.h"
#include "app/chat/EMDeviceErrors.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AmrCodec.h"
#include "platform/media/WavFile.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/AudioSession.h"
#include "platform/media/ProximitySensor.h"
#include "platform/media/SystemSound.h"
#include "platform/sdk/EventLog.h"
#include "platform/testing/TemporaryHome.h"
#include "tests/BackgroundHold.h"
#include "tests/platform/media/ToneFiles.h"

namespace {

namespace fs = std::filesystem;
using Session = media::AudioSessionCategory;

struct StopResult {
    std::optional<std::string> path;
    std::int64_t duration = -1;
    std::optional<ui::Error> error;
};

class VoiceServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        base::RunLoop::main().resetForTesting();
        clock_ = std::make_shared<base::ManualClock>();
        base::Clock::setCurrent(clock_);
        media::AudioSession::shared().resetForTesting();
        media::AudioDevices::resetForTesting();
        media::ProximitySensor::shared().resetForTesting();
        media::SystemSound::resetForTesting();
        manager().resetForTesting();
        media::AudioDevices::setMicrophoneFile(
            tonefiles::writeWav(home_.path() / "mic.wav", tonefiles::sine(440, 10, 6000)));
    }

    void TearDown() override {
        manager().resetForTesting();
        base::dispatch::waitForBackgroundIdle();
        base::RunLoop::main().resetForTesting();
        base::Clock::setCurrent(nullptr);
    }

    static EMCDDeviceManager& manager() { return EMCDDeviceManager::sharedInstance(); }
    fs::path buffer() const { return home_.path() / "Library/appdata/chatbuffer"; }
    static std::string twinOf(const fs::path& voice) { return EMCDDeviceManager::wavTwinPath(voice.string()); }

    std::optional<ui::Error> start(const std::string& name) {
        std::optional<ui::Error> result;
        bool called = false;
        manager().asyncStartRecordingWithFileName(name, [&](const std::optional<ui::Error>& error) {
            called = true;
            result = error;
        });
        EXPECT_TRUE(called) << "a start answers at once";
        return result;
    }

    // Stops and waits for the answer (the recorder ends on a background queue).
    StopResult stop() {
        StopResult result;
        bool called = false;
        manager().asyncStopRecordingWithCompletion(
            [&](const std::optional<std::string>& path, std::int64_t duration, const std::optional<ui::Error>& error) {
                called = true;
                result = {path, duration, error};
            });
        EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return called; }, 30.0));
        return result;
    }

    // Waits until the recorder has ended its recording.
    void waitUntilNotRecording() {
        ASSERT_TRUE(base::RunLoop::main().runUntil([] { return !manager().isRecording(); }, 30.0));
    }

    struct Playback {
        bool ended = false;
        std::optional<ui::Error> error;
    };
    std::shared_ptr<Playback> play(const fs::path& path) {
        auto playback = std::make_shared<Playback>();
        manager().asyncPlayingWithPath(path.string(), [playback](const std::optional<ui::Error>& error) {
            playback->ended = true;
            playback->error = error;
        });
        return playback;
    }

    // Lets the background conversion of the voices asked to play end and its answer reach the main run loop.
    static void waitForConversions() {
        base::dispatch::waitForBackgroundIdle();
        base::RunLoop::main().runUntilIdle();
    }

    fs::path voiceAmr(const std::string& name, double seconds) {
        const auto wav = tonefiles::writeWav(home_.path() / (name + ".wav"), tonefiles::sine(600, seconds, 5000));
        const auto amr = home_.path() / (name + ".amr");
        EXPECT_EQ(media::AmrCodec::encodeWavFile(wav, amr), std::nullopt);
        fs::remove(wav);
        return amr;
    }

    testing::TemporaryHome home_;
    std::shared_ptr<base::ManualClock> clock_;
};

TEST_F(VoiceServicesTest, RecordingBecomesAnAmrFileWithItsWholeSeconds) {
    EXPECT_EQ(start("1765500000.amr"), std::nullopt);
    EXPECT_TRUE(manager().isRecording());
    EXPECT_EQ(media::AudioSession::shared().category(), Session::Record);
    EXPECT_TRUE(media::AudioSession::shared().isActive());
    EXPECT_TRUE(fs::exists(buffer() / "1765500000.wav")) << "the recorder's file, with its extension replaced";

    clock_->advance(5.7);
    const StopResult result = stop();
    EXPECT_EQ(result.error, std::nullopt);
    EXPECT_EQ(result.duration, 5);
    ASSERT_EQ(result.path, (buffer() / "1765500000.amr").string());
    EXPECT_FALSE(fs::exists(buffer() / "1765500000.wav")) << "converted, the WAV file is gone";
    const std::string amr = base::AtomicFile::read(*result.path).value_or("");
    EXPECT_TRUE(amr.starts_with("#!AMR\n"));
    EXPECT_EQ(amr.size(), 6 + 32 * 285u) << "every 20 ms of the 5.7 s heard, as 12.2 kbit/s frames";
    EXPECT_FALSE(manager().isRecording());
    EXPECT_EQ(media::AudioSession::shared().category(), Session::Ambient);
    EXPECT_FALSE(media::AudioSession::shared().isActive());
    EXPECT_NEAR(manager().recorderEndDate().value() - manager().recorderStartDate().value(), 5.7, 1e-6);
}

TEST_F(VoiceServicesTest, RecordingErrorsLeaveNothingRecording) {
    // Names that would leave the chat buffer, or name nothing, are refused before anything records.
    const std::string names[] = {"", "../escape.amr", "sub/dir.amr", "..", "a\\b.amr", std::string("a\0b", 3)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto error = start(name);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, EMDeviceErrors::kNotFound);
        EXPECT_EQ(error->description, "error.notFound");
        EXPECT_FALSE(manager().isRecording());
    }
    EXPECT_FALSE(fs::exists(home_.path() / "Library/appdata/escape.wav"));

    // The platform recorder cannot be made where a folder takes the file's place.
    fs::create_directories(buffer() / "taken.wav");
    auto error = start("taken.amr");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, EMDeviceErrors::kInitRecorderFail);
    EXPECT_FALSE(manager().isRecording());
    EXPECT_FALSE(media::AudioSession::shared().isActive());
    // So can it not when the microphone cannot be opened.
    std::ofstream(home_.path() / "noise.wav") << "noise";
    media::AudioDevices::setMicrophoneFile(home_.path() / "noise.wav");
    EXPECT_EQ(start("voice.amr").value_or(ui::Error{}).code, 1035);

    // A stop without a start; a start during a recording.
    const StopResult none = stop();
    EXPECT_EQ(none.path, std::nullopt);
    EXPECT_EQ(none.duration, 0);
    EXPECT_EQ(none.error.value_or(ui::Error{}).code, EMDeviceErrors::kRecordNotBegun);
    media::AudioDevices::setMicrophoneFile(std::nullopt);
    EXPECT_EQ(start("first.amr"), std::nullopt);
    EXPECT_EQ(start("second.amr").value_or(ui::Error{}).code, EMDeviceErrors::kRecordStopping);
    EXPECT_FALSE(fs::exists(buffer() / "second.wav"));
}

TEST_F(VoiceServicesTest, TooShortARecordingRunsOnForASecondAndKeepsItsFile) {
    ASSERT_EQ(start("short.amr"), std::nullopt);
    clock_->advance(0.8);
    StopResult result;
    bool called = false;
    manager().asyncStopRecordingWithCompletion([&](auto path, auto duration, auto error) {
        called = true;
        result = {path, duration, error};
    });
    ASSERT_TRUE(called) << "told at once";
    EXPECT_EQ(result.error.value_or(ui::Error{}).code, EMDeviceErrors::kRecordTooShort);
    EXPECT_EQ(result.path, std::nullopt);
    EXPECT_EQ(result.duration, 0);

    // Still recording for that second: a new start and a second stop are refused.
    EXPECT_TRUE(manager().isRecording());
    EXPECT_EQ(start("next.amr").value_or(ui::Error{}).code, EMDeviceErrors::kRecordStopping);
    EXPECT_EQ(stop().error.value_or(ui::Error{}).code, EMDeviceErrors::kRecordNotBegun);
    clock_->advance(0.99);
    EXPECT_TRUE(manager().isRecording());
    clock_->advance(0.02);
    waitUntilNotRecording();
    EXPECT_TRUE(fs::exists(buffer() / "short.wav")) << "the recorded WAV file stays";
    EXPECT_FALSE(fs::exists(buffer() / "short.amr"));
    EXPECT_FALSE(media::AudioSession::shared().isActive());
    EXPECT_EQ(start("next.amr"), std::nullopt);
}

TEST_F(VoiceServicesTest, CancelledRecordingTellsNobodyAndKeepsItsFile) {
    ASSERT_EQ(start("cancel.amr"), std::nullopt);
    clock_->advance(2);
    bool called = false;
    manager().asyncStopRecordingWithCompletion([&](auto, auto, auto) { called = true; });
    manager().cancelCurrentRecording();
    EXPECT_FALSE(manager().isRecording());
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(called) << "a cancel drops the stop under way";
    EXPECT_TRUE(fs::exists(buffer() / "cancel.wav"));
    EXPECT_FALSE(fs::exists(buffer() / "cancel.amr"));
    EXPECT_EQ(manager().emPeekRecorderVoiceMeter(), 0);

    // A cancel inside the too-short second leaves the next recording alone.
    ASSERT_EQ(start("short.amr"), std::nullopt);
    clock_->advance(0.5);
    manager().asyncStopRecordingWithCompletion({});
    manager().cancelCurrentRecording();
    ASSERT_EQ(start("after.amr"), std::nullopt);
    clock_->advance(1.5);
    base::dispatch::waitForBackgroundIdle();
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(manager().isRecording());
}

TEST_F(VoiceServicesTest, LevelMeterFollowsTheLoudestSample) {
    EXPECT_EQ(manager().emPeekRecorderVoiceMeter(), 0) << "nothing records";
    struct Case {
        std::int16_t amplitude;
        double level;
    };
    for (const Case& c : {Case{32767, 1.0}, Case{3277, 0.1}}) {
        SCOPED_TRACE(c.amplitude);
        media::AudioDevices::setMicrophoneFile(
            tonefiles::writeWav(home_.path() / "mic.wav", tonefiles::square(500, 2, c.amplitude)));
        ASSERT_EQ(start("meter.amr"), std::nullopt);
        clock_->advance(0.05);
        EXPECT_NEAR(manager().emPeekRecorderVoiceMeter(), c.level, 1e-3);
        clock_->advance(1);
        stop();
    }
}

TEST_F(VoiceServicesTest, PlayingGoesThroughTheWavTwin) {
    // An AMR file is converted on first play, off the main thread, and its WAV file kept for the next.
    const fs::path amr = voiceAmr("voice", 2.0);
    auto first = play(amr);
    waitForConversions();
    EXPECT_TRUE(manager().isPlaying());
    EXPECT_EQ(EMAudioPlayerUtil::playingFilePath(), twinOf(amr));
    EXPECT_EQ(media::AudioSession::shared().category(), Session::Playback);
    EXPECT_TRUE(media::AudioSession::shared().isActive());
    clock_->advance(1.9);
    EXPECT_FALSE(first->ended);
    clock_->advance(0.2);
    EXPECT_TRUE(first->ended);
    EXPECT_EQ(first->error, std::nullopt);
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_FALSE(media::AudioSession::shared().isActive());
    ASSERT_TRUE(fs::exists(twinOf(amr)));
    EXPECT_EQ(fs::path(twinOf(amr)).parent_path(), home_.path() / "Library/Caches/VoiceCache");

    // A WAV file that exists is played as it is, even with its AMR file gone.
    fs::remove(amr);
    tonefiles::writeWav(twinOf(amr), tonefiles::sine(600, 3.0, 5000));
    auto again = play(amr);
    clock_->advance(2.5);
    EXPECT_FALSE(again->ended) << "the 3-second WAV file plays, not a conversion";
    clock_->advance(0.6);
    EXPECT_TRUE(again->ended);

    // A second voice stops the first, whose completion is never called.
    auto one = play(voiceAmr("one", 5.0));
    waitForConversions();
    auto two = play(voiceAmr("two", 1.0));
    waitForConversions();
    clock_->advance(6);
    EXPECT_FALSE(one->ended);
    EXPECT_TRUE(two->ended);

    // Stopping: nobody is told, and the session goes quiet.
    auto stopped = play(voiceAmr("stopped", 1.0));
    waitForConversions();
    manager().stopPlaying();
    clock_->advance(2);
    EXPECT_FALSE(stopped->ended);
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_EQ(media::AudioSession::shared().category(), Session::Ambient);
    EXPECT_FALSE(media::AudioSession::shared().isActive());
}

TEST_F(VoiceServicesTest, VoicesThatCannotPlayGetTheirErrors) {
    std::ofstream(home_.path() / "garbage.amr", std::ios::binary) << "#!AMR\n" << std::string(50, '\x7f');
    std::ofstream(home_.path() / "text.amr") << "hello";
    fs::create_directories(fs::path(twinOf(home_.path() / "broken.amr")).parent_path());
    std::ofstream(twinOf(home_.path() / "broken.amr")) << "RIFF....WAVE";
    std::ofstream(home_.path() / "broken.amr") << "#!AMR\n";

    struct Case {
        const char* file;
        int code;
    };
    const Case cases[] = {
        {"missing.amr", EMDeviceErrors::kCannotDecode},
        {"garbage.amr", EMDeviceErrors::kCannotDecode},
        {"text.amr", EMDeviceErrors::kCannotDecode},
        {"broken.amr", EMDeviceErrors::kInitPlayerFail}, // its WAV twin exists but is no sound
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto playback = play(home_.path() / c.file);
        waitForConversions();
        ASSERT_TRUE(playback->ended) << "told once the conversion has failed";
        EXPECT_EQ(playback->error.value_or(ui::Error{}).code, c.code);
        EXPECT_FALSE(manager().isPlaying());
        EXPECT_FALSE(media::AudioSession::shared().isActive());
    }
    EXPECT_FALSE(fs::exists(twinOf(home_.path() / "garbage.amr"))) << "a failed conversion leaves no WAV file";

    // Sound that stops decoding while it plays.
    auto playback = play(voiceAmr("voice", 2.0));
    waitForConversions();
    EMAudioPlayerUtil::player()->simulateDecodeError();
    ASSERT_TRUE(playback->ended);
    EXPECT_EQ(playback->error.value_or(ui::Error{}).code, EMDeviceErrors::kPlayFail);
    EXPECT_EQ(playback->error->description, "error.palyFail");
}

// A voice holds at most media::AmrCodec::kMaxSeconds of sound. One longer is converted off the main thread, which
// goes on meanwhile, then refused as a voice that cannot be converted, and nothing of it is kept; a WAV twin past the
// bound (an older version's) is not played but made again from its voice.
TEST_F(VoiceServicesTest, AVoicePastTheBoundIsRefusedOffTheMainThreadAndNothingOfItIsKept) {
    const fs::path amr = home_.path() / "long.amr";
    ASSERT_TRUE(base::AtomicFile::write(amr, tonefiles::noDataAmr(media::AmrCodec::kMaxFrames + 1)));
    auto playback = play(amr);
    EXPECT_FALSE(playback->ended);
    EXPECT_FALSE(manager().isPlaying()) << "nothing plays before the voice is converted";
    EXPECT_TRUE(manager().isPreparingToPlay(amr.string()));
    waitForConversions();
    ASSERT_TRUE(playback->ended);
    EXPECT_EQ(playback->error.value_or(ui::Error{}).code, EMDeviceErrors::kCannotDecode);
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_FALSE(manager().isPreparingToPlay(amr.string()));
    EXPECT_FALSE(media::AudioSession::shared().isActive());
    if (const fs::path cache = EMCDDeviceManager::voiceCachePath(); fs::exists(cache)) {
        for (const auto& entry : fs::directory_iterator(cache)) ADD_FAILURE() << "whole or partial: " << entry.path();
    }

    const fs::path kept = voiceAmr("kept", 1.0);
    const fs::path twin = twinOf(kept);
    fs::create_directories(twin.parent_path());
    std::ofstream(twin, std::ios::binary) << "RIFF";
    fs::resize_file(twin, media::AmrCodec::kMaxWavBytes + 1);
    auto again = play(kept);
    waitForConversions();
    EXPECT_TRUE(manager().isPlaying());
    EXPECT_EQ(fs::file_size(twin), media::WavFile::kHeaderBytes + 50 * 160 * 2) << "a second of sound";
    clock_->advance(1.1);
    ASSERT_TRUE(again->ended);
    EXPECT_EQ(again->error, std::nullopt);
}

// A voice is converted on the background pool, never on the main run loop: while its conversion is held there, the
// main loop goes on (a timer falls due, a posted task runs) and nothing plays; let go, the voice plays.
TEST_F(VoiceServicesTest, TheMainLoopGoesOnWhileAVoicesConversionIsHeld) {
    const fs::path amr = voiceAmr("held", 2.0);
    testing::BackgroundHold hold;
    ASSERT_TRUE(hold.holding());
    auto playback = play(amr);
    bool timerFired = false, postRan = false;
    base::dispatch::after(0.5, [&] { timerFired = true; });
    base::dispatch::onMain([&] { postRan = true; });
    clock_->advance(1);
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(timerFired);
    EXPECT_TRUE(postRan);
    EXPECT_TRUE(manager().isPreparingToPlay(amr.string()));
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_FALSE(fs::exists(twinOf(amr))) << "converted while the pool was held";
    hold.release();
    ASSERT_TRUE(base::RunLoop::main().runUntil([] { return manager().isPlaying(); }, 30.0));
    EXPECT_EQ(EMAudioPlayerUtil::playingFilePath(), twinOf(amr));
    clock_->advance(2.1);
    EXPECT_TRUE(playback->ended);
}

// The WAV twins of the voices played are a cache within EMCDDeviceManager::voiceCacheLimit(): playing voice after
// voice keeps them together within it, holding those played last, and a voice played again counts as played last.
TEST_F(VoiceServicesTest, TheWavTwinsOfPlayedVoicesStayWithinTheirBoundThoseLastPlayedKept) {
    // Ten seconds of sound make a twin of 160 044 bytes: the bound holds three.
    constexpr std::uintmax_t kTwinBytes = media::WavFile::kHeaderBytes + 10 * 8000 * 2;
    manager().setVoiceCacheLimit(3 * kTwinBytes + kTwinBytes / 2);
    std::vector<fs::path> voices;
    for (int i = 0; i < 6; ++i) voices.push_back(voiceAmr("voice" + std::to_string(i), 10.0));
    const auto playToTheEnd = [&](std::initializer_list<int> which) {
        for (const int i : which) {
            auto playback = play(voices[i]);
            waitForConversions();
            ASSERT_TRUE(manager().isPlaying()) << i;
            clock_->advance(10.1);
            ASSERT_TRUE(playback->ended) << i;
        }
    };
    const auto kept = [&] {
        std::vector<int> found;
        for (int i = 0; i < 6; ++i) {
            if (fs::exists(twinOf(voices[i]))) found.push_back(i);
        }
        return found;
    };
    const auto cacheBytes = [] {
        std::uintmax_t total = 0;
        for (const auto& entry : fs::directory_iterator(EMCDDeviceManager::voiceCachePath())) {
            total += entry.file_size();
        }
        return total;
    };

    playToTheEnd({0, 1, 2, 3, 4});
    EXPECT_EQ(fs::file_size(twinOf(voices[4])), kTwinBytes);
    EXPECT_LE(cacheBytes(), manager().voiceCacheLimit());
    EXPECT_EQ(kept(), (std::vector<int>{2, 3, 4}));
    playToTheEnd({2, 5});
    EXPECT_LE(cacheBytes(), manager().voiceCacheLimit());
    EXPECT_EQ(kept(), (std::vector<int>{2, 4, 5})) << "the voice played again is kept, not the one made after it";
}

// What a voice that is still being converted gives way to: a later voice plays in its place, and after a stop
// nothing plays; either way its completion and its start are never called.
TEST_F(VoiceServicesTest, AVoiceBeingConvertedGivesWayToALaterOneAndToAStop) {
    struct Heard {
        int started = 0;
        bool ended = false;
    };
    const auto playHeard = [&](const fs::path& path) {
        auto heard = std::make_shared<Heard>();
        manager().asyncPlayingWithPath(
            path.string(), [heard](const std::optional<ui::Error>&) { heard->ended = true; },
            [heard] { ++heard->started; });
        return heard;
    };

    const fs::path first = voiceAmr("first", 2.0);
    auto one = playHeard(first);
    EXPECT_FALSE(manager().isPlaying()) << "converting";
    auto two = playHeard(voiceAmr("second", 1.0));
    EXPECT_FALSE(manager().isPreparingToPlay(first.string()));
    waitForConversions();
    EXPECT_EQ(one->started, 0);
    EXPECT_EQ(two->started, 1);
    EXPECT_EQ(EMAudioPlayerUtil::playingFilePath(), twinOf(home_.path() / "second.amr"));
    clock_->advance(2.5);
    EXPECT_FALSE(one->ended);
    EXPECT_TRUE(two->ended);

    // A voice whose WAV twin is there starts at once.
    auto three = playHeard(first);
    EXPECT_EQ(three->started, 1);
    manager().stopPlaying();

    auto stopped = playHeard(voiceAmr("stopped", 1.0));
    manager().stopPlaying();
    waitForConversions();
    EXPECT_FALSE(manager().isPlaying());
    EXPECT_EQ(stopped->started, 0);
    clock_->advance(2);
    EXPECT_FALSE(stopped->ended);
    EXPECT_FALSE(media::AudioSession::shared().isActive());
}

TEST_F(VoiceServicesTest, AudioSessionChangesOnlyWhatDiffers) {
    auto& session = media::AudioSession::shared();
    struct Case {
        int kind;
        bool active;
        Session category;
    };
    for (const Case& c : {Case{2, true, Session::Record}, Case{1, true, Session::Playback},
                          Case{0, false, Session::Ambient}, Case{7, false, Session::Ambient}}) {
        EXPECT_EQ(manager().setupAudioSessionCategory(c.kind, c.active), std::nullopt);
        EXPECT_EQ(session.category(), c.category);
        EXPECT_EQ(session.isActive(), c.active);
        EXPECT_EQ(manager().currCategory(), c.category);
    }
    const std::size_t before = session.changes().size();
    manager().setupAudioSessionCategory(0, false);
    EXPECT_EQ(session.changes().size(), before) << "nothing differs, nothing is changed";

    // Another app holds the sound: the activation fails and the category stays as it was.
    session.setActivationRefused(true);
    const auto error = manager().setupAudioSessionCategory(1, true);
    EXPECT_EQ(error.value_or(ui::Error{}).code, EMDeviceErrors::kInitPlayerFail);
    EXPECT_EQ(manager().currCategory(), Session::Ambient);
    EXPECT_FALSE(manager().currActive());
    session.setActivationRefused(false);
    EXPECT_EQ(manager().setupAudioSessionCategory(1, true), std::nullopt) << "tried again";
    EXPECT_TRUE(session.isActive());
}

class ProximityRecorder : public EMCDDeviceManagerDelegate {
public:
    void proximitySensorChanged(bool isCloseToUser) override { states.push_back(isCloseToUser); }
    std::vector<bool> states;
};

TEST_F(VoiceServicesTest, ProximitySensorSwitchesOnlyWhereThereIsOne) {
    EXPECT_FALSE(manager().isSupportProximitySensor()) << "a desktop has no sensor";
    EXPECT_FALSE(manager().enableProximitySensor());
    EXPECT_FALSE(manager().disableProximitySensor());
    EXPECT_FALSE(manager().isProximitySensorEnabled());

    media::ProximitySensor::shared().setPresent(true);
    manager().resetForTesting(); // probes the sensor again, as a new instance does
    EXPECT_TRUE(manager().isSupportProximitySensor());
    EXPECT_FALSE(manager().isProximitySensorEnabled()) << "the probe switches it off again";
    auto delegate = std::make_shared<ProximityRecorder>();
    manager().setDelegate(delegate);
    media::ProximitySensor::shared().simulateProximity(true);
    EXPECT_TRUE(delegate->states.empty()) << "not monitored";

    EXPECT_TRUE(manager().enableProximitySensor());
    media::ProximitySensor::shared().simulateProximity(true);
    media::ProximitySensor::shared().simulateProximity(false);
    media::ProximitySensor::shared().simulateProximity(true);
    EXPECT_EQ(delegate->states, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(manager().isCloseToUser());
    EXPECT_TRUE(manager().disableProximitySensor());
    EXPECT_FALSE(manager().isCloseToUser());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
}

TEST_F(VoiceServicesTest, NewMessageSoundAndVibrationAreLetGoOnceTheyHavePlayed) {
    const std::size_t logged = sdk::EventLog::shared().entriesFor("device").size();
    const media::SystemSoundId sound = manager().playNewMessageSound();
    ASSERT_NE(sound, 0u);
    manager().playVibration();
    const auto& played = media::SystemSound::played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].file.filename(), "kvr.caf");
    EXPECT_EQ(played[0].file.parent_path().filename(), "KelvoraChat.bundle");
    EXPECT_TRUE(played[1].vibration);
    EXPECT_TRUE(media::SystemSound::isRegistered(sound));
    clock_->advance(1);
    EXPECT_FALSE(media::SystemSound::isRegistered(sound));
    const auto events = sdk::EventLog::shared().entriesFor("device");
    ASSERT_EQ(events.size(), logged + 2);
    EXPECT_EQ(events[logged + 1].operation, "playVibration");

    // Microphone permission counts only when it is answered at once.
    EXPECT_FALSE(manager().emCheckMicrophoneAvailability()) << "the user is asked: the answer comes later";
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(manager().emCheckMicrophoneAvailability());
}

} // namespace
