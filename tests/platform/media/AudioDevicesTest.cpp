// The recorder, player, audio session, proximity sensor and map view of the simulated phone, on the manual clock:
// the recorder hears a WAV file played into the microphone, the player plays to nothing in real time.

#include <cstdlib>
#include <fstream>

#include "platform/base/Bundle.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/MapView.h"
#include "tests/platform/media/MediaTestSupport.h"
#include "tests/platform/media/ToneFiles.h"

namespace {

class FinishedRecording : public media::AudioRecorderDelegate {
public:
    void audioRecorderDidFinishRecording(media::AudioRecorder&, bool successfully) override {
        results.push_back(successfully);
    }
    std::vector<bool> results;
};

class PlayerEvents : public media::AudioPlayerDelegate {
public:
    void audioPlayerDidFinishPlaying(media::AudioPlayer&, bool successfully) override { finished.push_back(successfully); }
    void audioPlayerDecodeErrorDidOccur(media::AudioPlayer&, const ui::Error& error) override { errors.push_back(error); }
    std::vector<bool> finished;
    std::vector<ui::Error> errors;
};

media::AudioRecordSettings voiceSettings() {
    media::AudioRecordSettings settings;
    settings.sampleRate = 8000;
    settings.channels = 1;
    return settings;
}

class AudioDevicesTest : public mediatest::MediaTest {};

TEST_F(AudioDevicesTest, RecorderWritesWhatTheMicrophoneHeardForAsLongAsItRan) {
    const auto tone = tonefiles::sine(440, 1.0, 6000);
    media::AudioDevices::setMicrophoneFile(tonefiles::writeWav(home_.path() / "mic.wav", tone));
    const auto file = home_.path() / "voice.wav";
    auto recorder = media::AudioRecorder::create(file, voiceSettings());
    ASSERT_TRUE(recorder);
    auto delegate = std::make_shared<FinishedRecording>();
    recorder->setDelegate(delegate);
    ASSERT_TRUE(recorder->record());
    clock_->advance(1.5); // half a second longer than the file: silence then
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 1.5);
    recorder->stop();
    EXPECT_TRUE(delegate->results.empty()) << "the end is told on the main run loop";
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate->results, std::vector<bool>{true});
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_FALSE(recorder->record()) << "a recorder records once";

    const auto written = media::WavFile::read(file);
    ASSERT_TRUE(written.audio) << written.error;
    EXPECT_EQ(written.audio->format, (media::PcmFormat{8000, 1}));
    ASSERT_EQ(written.audio->samples.size(), 12000u);
    EXPECT_TRUE(std::equal(tone.begin(), tone.end(), written.audio->samples.begin()));
    EXPECT_EQ(written.audio->samples.back(), 0);
}

TEST_F(AudioDevicesTest, MetersReadTheLoudestSampleInDecibels) {
    struct Case {
        std::int16_t amplitude;
        double peak;
    };
    for (const Case& c : {Case{32767, 0.0}, Case{3277, -20.0}, Case{0, media::AudioRecorder::kSilence}}) {
        SCOPED_TRACE(c.amplitude);
        media::AudioDevices::setMicrophoneFile(
            tonefiles::writeWav(home_.path() / "mic.wav", tonefiles::square(400, 1.0, c.amplitude)));
        auto recorder = media::AudioRecorder::create(home_.path() / "meter.wav", voiceSettings());
        ASSERT_TRUE(recorder);
        recorder->setMeteringEnabled(true);
        recorder->record();
        clock_->advance(0.05);
        recorder->updateMeters();
        EXPECT_NEAR(recorder->peakPower(0), c.peak, 0.01);
        // A square wave's average power is its peak.
        EXPECT_NEAR(recorder->averagePower(0), c.peak, 0.01);
        recorder->stop();
        base::RunLoop::main().runUntilIdle();
    }
}

TEST_F(AudioDevicesTest, RecordersThatCannotBeMadeSayWhy) {
    std::filesystem::create_directories(home_.path() / "taken.wav");
    std::ofstream(home_.path() / "noise.wav") << "not a sound";
    media::AudioRecordSettings eightBit = voiceSettings();
    eightBit.bitsPerSample = 8;

    std::optional<ui::Error> error;
    EXPECT_FALSE(media::AudioRecorder::create(home_.path() / "taken.wav", voiceSettings(), &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->description.find("cannot create"), std::string::npos);
    EXPECT_FALSE(media::AudioRecorder::create(home_.path() / "no" / "folder.wav", voiceSettings(), &error));
    EXPECT_FALSE(media::AudioRecorder::create(home_.path() / "eight.wav", eightBit, &error));
    media::AudioDevices::setMicrophoneFile(home_.path() / "noise.wav");
    error.reset();
    EXPECT_FALSE(media::AudioRecorder::create(home_.path() / "voice.wav", voiceSettings(), &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->description.find("the microphone file"), std::string::npos);
}

TEST_F(AudioDevicesTest, PlayerPlaysInRealTimeOnTheClock) {
    const auto file = tonefiles::writeWav(home_.path() / "voice.wav", tonefiles::sine(440, 2.0, 4000));
    auto player = media::AudioPlayer::create(file);
    ASSERT_TRUE(player);
    EXPECT_DOUBLE_EQ(player->duration(), 2.0);
    auto events = std::make_shared<PlayerEvents>();
    player->setDelegate(events);
    ASSERT_TRUE(player->play());
    clock_->advance(1.9);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(player->currentTime(), 1.9, 1e-6);
    clock_->advance(0.2);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(events->finished, std::vector<bool>{true});

    // Stopped, nothing is told; a decoding failure while playing is.
    player->play();
    player->stop();
    clock_->advance(3);
    EXPECT_EQ(events->finished.size(), 1u);
    player->play();
    player->simulateDecodeError();
    ASSERT_EQ(events->errors.size(), 1u);
    EXPECT_FALSE(player->isPlaying());

    std::optional<ui::Error> error;
    EXPECT_FALSE(media::AudioPlayer::create(home_.path() / "missing.wav", &error));
    EXPECT_EQ(error->code, -43);
    std::ofstream(home_.path() / "noise.wav") << "RIFF but not really";
    EXPECT_FALSE(media::AudioPlayer::create(home_.path() / "noise.wav", &error));
    EXPECT_NE(error->description.find("not a 16-bit PCM WAV file"), std::string::npos);
}

TEST_F(AudioDevicesTest, SessionAndRecordPermission) {
    auto& session = media::AudioSession::shared();
    EXPECT_FALSE(session.setCategory(media::AudioSessionCategory::Record));
    EXPECT_FALSE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
    session.setActivationRefused(true);
    EXPECT_TRUE(session.setActive(false, true));
    EXPECT_TRUE(session.isActive()) << "a refused change changes nothing";

    // The first question is answered later by the user, later ones at once.
    std::vector<bool> answers;
    session.setRecordPermissionAnswer(false);
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_TRUE(answers.empty());
    base::RunLoop::main().runUntilIdle();
    session.requestRecordPermission([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
}

TEST_F(AudioDevicesTest, ProximityIsHeardOnlyFromASensorThatIsMonitored) {
    auto& sensor = media::ProximitySensor::shared();
    int posts = 0;
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        media::ProximitySensor::kStateDidChangeNotification, nullptr, [&](const base::Notification&) { ++posts; });

    sensor.setMonitoringEnabled(true);
    EXPECT_FALSE(sensor.isMonitoringEnabled()) << "a desktop has no sensor";
    sensor.simulateProximity(true);
    EXPECT_EQ(posts, 0);

    sensor.setPresent(true);
    sensor.simulateProximity(true);
    EXPECT_EQ(posts, 0) << "not monitored";
    sensor.setMonitoringEnabled(true);
    sensor.simulateProximity(true);
    sensor.simulateProximity(true);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(sensor.proximityState());
    sensor.setMonitoringEnabled(false);
    EXPECT_FALSE(sensor.proximityState());
}

TEST_F(AudioDevicesTest, SystemSoundsAreReadWithLibsndfileAndEndOnTheClock) {
    const auto chime = base::Bundle::main().pathForResource("kvr", "caf", "KelvoraChat.bundle");
    ASSERT_TRUE(chime);
    const auto sound = media::SystemSound::createSoundId(*chime);
    ASSERT_TRUE(sound);
    std::ofstream(home_.path() / "fake.caf") << "caff but no sound";
    EXPECT_FALSE(media::SystemSound::createSoundId(home_.path() / "fake.caf"));

    std::vector<media::SystemSoundId> ended;
    media::SystemSound::addCompletion(*sound, [&](media::SystemSoundId id) {
        ended.push_back(id);
        media::SystemSound::disposeSoundId(id);
    });
    media::SystemSound::play(*sound);
    const auto& played = media::SystemSound::played();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_GT(played[0].duration, 0.1);
    EXPECT_LT(played[0].duration, 1.0) << "a short sound";
    clock_->advance(played[0].duration + 0.01);
    EXPECT_EQ(ended, std::vector<media::SystemSoundId>{*sound});
    EXPECT_FALSE(media::SystemSound::isRegistered(*sound));
}

TEST_F(AudioDevicesTest, ComputerSoundDevicesPlayAndAChosenFileStillWinsTheMicrophone) {
    // SDL's stand-in driver has a speaker and a microphone that hears silence.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    media::AudioDevices::openSystemDevices();
    unsetenv("SDL_AUDIODRIVER");
    if (!media::AudioDevices::hasSystemSpeaker()) GTEST_SKIP() << "SDL has no audio driver here";
    EXPECT_TRUE(media::AudioDevices::makeOutput({8000, 1}));

    const auto file = tonefiles::writeWav(home_.path() / "voice.wav", tonefiles::sine(440, 0.5, 4000));
    auto player = media::AudioPlayer::create(file);
    auto events = std::make_shared<PlayerEvents>();
    player->setDelegate(events);
    player->play();
    clock_->advance(0.6);
    EXPECT_EQ(events->finished, std::vector<bool>{true}) << "the end still follows the clock";

    const auto tone = tonefiles::sine(440, 1.0, 6000);
    media::AudioDevices::setMicrophoneFile(tonefiles::writeWav(home_.path() / "mic.wav", tone));
    auto recorder = media::AudioRecorder::create(home_.path() / "heard.wav", voiceSettings());
    recorder->record();
    clock_->advance(1);
    recorder->stop();
    base::RunLoop::main().runUntilIdle();
    const auto heard = media::WavFile::read(home_.path() / "heard.wav");
    ASSERT_TRUE(heard.audio);
    EXPECT_EQ(heard.audio->samples, tone);
    media::AudioDevices::closeSystemDevices();
    EXPECT_FALSE(media::AudioDevices::hasSystemSpeaker());
}

class MapEvents : public media::MapViewDelegate {
public:
    void didUpdateUserLocation(media::MapView&, const media::Location& location) override { fixes.push_back(location); }
    void didFailToLocateUser(media::MapView&, const ui::Error& error) override { errors.push_back(error.code); }
    std::vector<media::Location> fixes;
    std::vector<int> errors;
};

TEST_F(AudioDevicesTest, MapFollowsTheUserAndDrawsPinsWhereTheyLie) {
    auto map = media::MapView::create({0, 0, 320, 480});
    auto events = std::make_shared<MapEvents>();
    map->setDelegate(events);

    // A square region shown on a tall map spans more latitude, the same degrees per point both ways.
    const auto fitted = map->regionThatFits({{31.23, 121.47}, 0.01, 0.01});
    EXPECT_NEAR(fitted.longitudeDelta, 0.01, 1e-12);
    EXPECT_NEAR(fitted.latitudeDelta, 0.015, 1e-12);
    map->setRegion(fitted, false);
    EXPECT_EQ(map->pointForCoordinate({31.23, 121.47}), (ui::Point{160, 240}));
    EXPECT_NEAR(map->pointForCoordinate({31.23 + 0.0075, 121.47 + 0.005}).x, 320, 1e-9);
    EXPECT_NEAR(map->pointForCoordinate({31.23 + 0.0075, 121.47 + 0.005}).y, 0, 1e-9);

    auto pin = std::make_shared<media::PointAnnotation>();
    pin->coordinate = {31.23, 121.47};
    pin->title = "上海市黄浦区人民大道";
    map->addAnnotation(pin);
    map->addAnnotation(pin);
    EXPECT_EQ(map->annotations().size(), 1u);
    EXPECT_EQ(map->captionText(), "31.23000, 121.47000\n上海市黄浦区人民大道");

    map->setShowsUserLocation(true);
    media::LocationManager::simulateLocation(31.2, 121.4, 10, clock_->now());
    base::RunLoop::main().runUntilIdle();
    ASSERT_EQ(events->fixes.size(), 1u);
    EXPECT_EQ(map->userLocation()->latitude, 31.2);
    media::LocationManager::simulateError(media::LocationErrorCode::LocationUnknown);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(events->errors, std::vector<int>{0});

    map->setShowsUserLocation(false);
    media::LocationManager::simulateLocation(31.3, 121.5, 10, clock_->now());
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(events->fixes.size(), 1u) << "no longer following";
}

} // namespace
