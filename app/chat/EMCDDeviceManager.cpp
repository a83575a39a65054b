/*
 * Coordinates voice recording, voice playback, the audio session, the proximity sensor and the
 * new-message sound and vibration. A recording is made as WAV and converted to AMR when stopped; a
 * voice to play is converted to a WAV twin in a cache and played from there. The recorder and
 * player utilities hold the running objects, while this class adds the session changes, the
 * stopping_ flag that bars overlapping stops and the playRequest_ number that voids outdated
 * conversions. The end of a recording or playback puts the session back to ambient, except where a
 * stop asks to leave it.
 */
#include "app/chat/EMCDDeviceManager.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "app/api/ApiLog.h"
#include "app/chat/EMAudioPlayerUtil.h"
#include "app/chat/EMAudioRecorderUtil.h"
#include "app/chat/EMDeviceErrors.h"
#include "platform/base/Bundle.h"
#include "platform/base/CacheFolder.h"
#include "platform/base/Clock.h"
#include "platform/base/Crypto.h"
#include "platform/base/Dispatch.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/Sandbox.h"
#include "platform/media/AmrCodec.h"
#include "platform/media/ProximitySensor.h"
#include "platform/sdk/EventLog.h"

#include <nlohmann/json.hpp>

namespace {

// A recording's name is a plain file name inside the chat buffer: nothing that climbs out of it or names a folder.
bool isPlainFileName(const std::string& name) {
    constexpr std::size_t kLongestName = 255;
    if (name.empty() || name.size() > kLongestName || name == "." || name == "..") return false;
    // The explicit length 3 makes the NUL character part of the searched set; built from the bare
    // literal, the string would end before it. A NUL inside a name would cut the path short
    // wherever it is used as a C string.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

std::string withExtension(const std::string& path, const char* extension) {
    return std::filesystem::path(path).replace_extension(extension).string();
}

} // namespace

EMCDDeviceManager& EMCDDeviceManager::sharedInstance() {
    static const std::shared_ptr<EMCDDeviceManager> instance = [] {
        std::shared_ptr<EMCDDeviceManager> made(new EMCDDeviceManager());
        // Probed while the instance is being made, so sensor support is settled before a caller
        // gets hold of it.
        made->probeProximitySensor();
        return made;
    }();
    return *instance;
}

std::string EMCDDeviceManager::chatBufferPath() {
    return (base::sandbox::home() / kChatBufferFolder).string();
}

std::string EMCDDeviceManager::voiceCachePath() {
    return (base::sandbox::home() / kVoiceCacheFolder).string();
}

// The name is the MD5 of the whole source path, so equal file names in different folders get
// different twins, and looking one up needs no read of the voice file.
std::string EMCDDeviceManager::wavTwinPath(const std::string& path) {
    const std::string name = base::crypto::hexUpper(base::crypto::md5(path)) + ".wav";
    return (std::filesystem::path(voiceCachePath()) / name).string();
}

// Media ------------------------------------------------------------------------------------------------------

void EMCDDeviceManager::asyncStartRecordingWithFileName(const std::string& fileName, Completion completion) {
    // The recorder utility counts as recording until its recorder reports the end, so a start that
    // comes while a stop is still under way is refused here too.
    if (isRecording()) {
        if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kRecordStopping, "error.recordStoping"));
        return;
    }
    if (!isPlainFileName(fileName)) {
        if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kNotFound, "error.notFound"));
        return;
    }
    // The category and activation are set before the recorder is created. The returned error is
    // not looked at; a start that fails is reported through the recorder's own completion below.
    setupAudioSessionCategory(kRecord, true);
    recorderStartDate_ = base::Clock::current().now();
    recorderEndDate_.reset();
    stopping_ = false;
    const std::filesystem::path folder = chatBufferPath();
    std::error_code ignored; // a folder that cannot be made makes the recorder fail
    base::PrivateFiles::makeFolders(folder, &ignored);
    EMAudioRecorderUtil::asyncStartRecordingWithPreparePath(
        (folder / fileName).string(), [this, completion](const std::optional<ui::Error>& error) {
            // Nothing records: the session goes back to quiet use.
            if (error) resetAudioSession();
            if (completion) completion(error);
        });
}

void EMCDDeviceManager::asyncStopRecordingWithCompletion(StopCompletion completion) {
    // A second stop while the first is under way finds the recording already ended.
    if (!isRecording() || stopping_) {
        if (completion) completion(std::nullopt, 0, EMDeviceErrors::make(EMDeviceErrors::kRecordNotBegun, "error.recordNotBegin"));
        return;
    }
    const double end = base::Clock::current().now();
    recorderEndDate_ = end;
    // Without a known start time the duration becomes 0 and not a value measured from nowhere.
    const double duration = end - recorderStartDate_.value_or(end);
    // Set before a completion is called, so a second stop made from inside the too-short
    // completion is answered as not begun.
    stopping_ = true;

    if (duration < recordMinDuration()) {
        if (completion) {
            completion(std::nullopt, 0, EMDeviceErrors::make(EMDeviceErrors::kRecordTooShort, "error.recordTooShort"));
        }
        // The recorder runs on for a second, so a new start meanwhile is refused; its file stays.
        std::weak_ptr<media::AudioRecorder> recorder = EMAudioRecorderUtil::recorder();
        base::dispatch::after(recordMinDuration(), [this, recorder] {
            const auto current = EMAudioRecorderUtil::recorder();
            // After a cancel and a new start another recorder is current, and this delayed stop
            // must leave it alone. If the old recorder is already destroyed, lock() gives null,
            // which differs from the current one as well.
            if (!current || current != recorder.lock()) return; // cancelled meanwhile
            // The caller already has its too-short answer, so the path is dropped and only the
            // flag and the session are put back.
            EMAudioRecorderUtil::asyncStopRecordingWithCompletion([this](const std::optional<std::string>&) {
                stopping_ = false;
                resetAudioSession();
            });
        });
        return;
    }

    EMAudioRecorderUtil::asyncStopRecordingWithCompletion(
        [this, completion, duration](const std::optional<std::string>& recordPath) {
            stopping_ = false;
            // Without a completion nobody takes the AMR path, so nothing is converted and the WAV
            // stays.
            if (completion) {
                std::optional<std::string> amrPath;
                if (recordPath) {
                    const std::string amr = withExtension(*recordPath, "amr");
                    if (convertWAV(*recordPath, amr)) {
                        // The WAV goes only after a successful conversion; when that fails, the
                        // recording is still there in its first form.
                        base::PrivateFiles::remove(*recordPath);
                        amrPath = amr;
                    }
                }
                // A recording that could not be written or converted is a failure, never a path to no file.
                if (amrPath) {
                    // The cast drops the fraction: a recording of 3.9 seconds is reported as 3.
                    completion(amrPath, static_cast<std::int64_t>(duration), std::nullopt);
                } else {
                    completion(std::nullopt, 0,
                               EMDeviceErrors::make(EMDeviceErrors::kInitRecorderFail, "error.initRecorderFail"));
                }
            }
            resetAudioSession();
        });
}

void EMCDDeviceManager::cancelCurrentRecording() {
    // Read before the recorder is dropped, because isRecording() is false afterwards. A cancel
    // with nothing recording then leaves the session alone, for instance while a voice is playing.
    const bool wasRecording = isRecording();
    EMAudioRecorderUtil::cancelCurrentRecording();
    // Cancelling discards the stop completion that would have cleared this flag; left set, it
    // would make stops of the next recording fail until a start clears it.
    stopping_ = false;
    if (wasRecording) resetAudioSession();
}

bool EMCDDeviceManager::isRecording() const {
    return EMAudioRecorderUtil::isRecording();
}

void EMCDDeviceManager::asyncPlayingWithPath(const std::string& path, Completion completion,
                                             std::function<void()> started) {
    // Each call takes a new number, and the background conversion carries its own. If request 7 is
    // still converting when request 8 arrives, its result finds playRequest_ at 8 and starts
    // nothing.
    const std::uint64_t request = ++playRequest_;
    preparing_.reset();
    // Stopping the player here does not reset the session, so the playback category carries over
    // to the next voice; only when nothing plays does the session need setting up.
    if (isPlaying()) EMAudioPlayerUtil::stopCurrentPlaying();
    else setupAudioSessionCategory(kPlayback, true);

    const std::string wav = wavTwinPath(path);
    const double now = base::Clock::current().now();
    std::error_code error;
    // With the error_code overload a missing twin is an ordinary case: error is set, no exception
    // is thrown and the size is not used.
    const auto wavBytes = std::filesystem::file_size(wav, error);
    if (!error && wavBytes <= media::AmrCodec::kMaxWavBytes) {
        base::CacheFolder::touch(wav, now); // played last: the last the cache lets go
        playWav(wav, completion, started);
        return;
    }
    // A twin past the bound is not kept: the voice is converted again, within it.
    if (!error) base::PrivateFiles::remove(wav);
    if (!std::filesystem::exists(path, error)) {
        cannotPlay(completion);
        return;
    }
    // Converting takes a moment for a long voice, so it stays off the main thread, and so does keeping the cache
    // within its bound.
    preparing_ = path;
    // The limit and the time are copied on the calling thread, so the background work does not
    // read a member that may change meanwhile. The raw this relies on the shared instance, which a
    // static keeps alive. The lambda is mutable so that both callbacks can be moved on into the
    // inner one.
    base::dispatch::background([this, path, wav, request, now, limit = voiceCacheLimit_,
                                completion = std::move(completion), started = std::move(started)]() mutable {
        std::error_code ignored; // a folder that cannot be made makes the conversion fail
        const std::filesystem::path cache = voiceCachePath();
        base::PrivateFiles::makeFolders(cache, &ignored);
        const bool converted = convertAMR(path, wav);
        if (converted) {
            base::CacheFolder::touch(wav, now);
            base::CacheFolder::trim(cache, 0, limit, wav);
        }
        // Back on the main thread, because the request number, preparing_ and the player are used
        // there without locks.
        base::dispatch::onMain([this, wav, request, converted, completion = std::move(completion),
                                started = std::move(started)] {
            if (request != playRequest_) return; // another voice, or a stop, came first
            preparing_.reset();
            if (converted) playWav(wav, completion, started);
            else cannotPlay(completion);
        });
    });
}

void EMCDDeviceManager::playWav(const std::string& wav, const Completion& completion,
                                const std::function<void()>& started) {
    // This runs when the file has played, cannot be opened or cannot be decoded. A stop discards
    // it, which is why stopPlayingWithChangeCategory resets the session itself.
    EMAudioPlayerUtil::asyncPlayingWithPath(wav, [this, completion](const std::optional<ui::Error>& error) {
        resetAudioSession();
        if (completion) completion(error);
    });
    // If the player could not be made, the completion has already heard the error and isPlaying()
    // is false, so the started callback is skipped.
    if (started && isPlaying()) started();
}

void EMCDDeviceManager::cannotPlay(const Completion& completion) {
    resetAudioSession();
    if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kCannotDecode, "error.initRecorderFail"));
}

void EMCDDeviceManager::stopPlaying() {
    stopPlayingWithChangeCategory(true);
}

void EMCDDeviceManager::stopPlayingWithChangeCategory(bool changeCategory) {
    // The new number voids a conversion still under way, which would otherwise start playing after
    // the stop. Neither its completion nor its started callback is called then.
    ++playRequest_;
    preparing_.reset();
    EMAudioPlayerUtil::stopCurrentPlaying();
    if (changeCategory) resetAudioSession();
}

bool EMCDDeviceManager::isPlaying() const {
    return EMAudioPlayerUtil::isPlaying();
}

void EMCDDeviceManager::resetAudioSession() {
    setupAudioSessionCategory(kAmbient, false);
}

// Touches the session only where the request differs from the remembered state. From ambient and
// inactive, kRecord with isActive true sets the category and activates; the same request again
// does neither. A kind other than kRecord and kPlayback means ambient.
std::optional<ui::Error> EMCDDeviceManager::setupAudioSessionCategory(int kind, bool isActive) {
    using media::AudioSessionCategory;
    const AudioSessionCategory category = kind == kRecord     ? AudioSessionCategory::Record
                                          : kind == kPlayback ? AudioSessionCategory::Playback
                                                              : AudioSessionCategory::Ambient;
    auto& session = media::AudioSession::shared();
    if (!currCategory_ || *currCategory_ != category) session.setCategory(category);
    if (isActive != currActive_) {
        // Other apps' sound may resume once we let go. The state is taken only when the session took it, so a
        // refused activation is tried again next time.
        if (session.setActive(isActive, true)) {
            return EMDeviceErrors::make(EMDeviceErrors::kInitPlayerFail, "error.initPlayerFail");
        }
        currActive_ = isActive;
    }
    currCategory_ = category;
    return std::nullopt;
}

bool EMCDDeviceManager::convertAMR(const std::string& amrPath, const std::string& wavPath) {
    std::error_code ignored;
    if (!std::filesystem::exists(amrPath, ignored)) return false;
    // The codec's message names the files, which may come from outside (a received voice message).
    if (auto error = media::AmrCodec::decodeAmrFile(amrPath, wavPath)) {
        ApiLog::write(base::LogLine("voice:").text(*error));
    }
    // The result tells whether the output file exists; a codec error is only logged.
    return std::filesystem::exists(wavPath, ignored);
}

bool EMCDDeviceManager::convertWAV(const std::string& wavPath, const std::string& amrPath) {
    std::error_code ignored;
    if (!std::filesystem::exists(wavPath, ignored)) return false;
    if (auto error = media::AmrCodec::encodeWavFile(wavPath, amrPath)) {
        ApiLog::write(base::LogLine("voice:").text(*error));
    }
    return std::filesystem::exists(amrPath, ignored);
}

// Microphone -------------------------------------------------------------------------------------------------

double EMCDDeviceManager::emPeekRecorderVoiceMeter() {
    const auto recorder = EMAudioRecorderUtil::recorder();
    if (!recorder) return 0;
    recorder->updateMeters();
    // Turns decibels into a linear amplitude, since 0.05 times the value is dB / 20: 0 dB gives 1,
    // -20 dB gives 0.1 and -40 dB gives 0.01. Channel 0 is the only one, as recordings are mono.
    return std::pow(10.0, 0.05 * recorder->peakPower(0));
}

bool EMCDDeviceManager::emCheckMicrophoneAvailability() {
    // Only an answer given at once counts; the user's later answer comes too late for this question.
    auto answer = std::make_shared<std::optional<bool>>();
    // The callback shares ownership of the answer, so one that arrives after this method has
    // returned still writes to a living object. An answer not yet given counts as false.
    media::AudioSession::shared().requestRecordPermission([answer](bool granted) { *answer = granted; });
    return answer->value_or(false);
}

// Proximity sensor -------------------------------------------------------------------------------------------

void EMCDDeviceManager::probeProximitySensor() {
    auto& sensor = media::ProximitySensor::shared();
    // Support is found by switching monitoring on and reading the setting back; it stays off where
    // there is no sensor. A successful probe switches it off again.
    sensor.setMonitoringEnabled(true);
    isSupportProximitySensor_ = sensor.isMonitoringEnabled();
    if (isSupportProximitySensor_) sensor.setMonitoringEnabled(false);
    // resetForTesting probes again, so the earlier observer is dropped first; two would report
    // each change twice.
    proximityObserver_.reset();
    if (!isSupportProximitySensor_) return;
    proximityObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        media::ProximitySensor::kStateDidChangeNotification, nullptr,
        [this](const base::Notification&) { proximityStateChanged(); });
}

void EMCDDeviceManager::proximityStateChanged() {
    isCloseToUser_ = media::ProximitySensor::shared().proximityState();
    // The state is stored before the delegate hears of it. The delegate is held weakly and may be
    // gone, in which case only the stored state changes.
    if (auto delegate = delegate_.lock()) delegate->proximitySensorChanged(isCloseToUser_);
}

bool EMCDDeviceManager::enableProximitySensor() {
    if (!isSupportProximitySensor_) return false;
    media::ProximitySensor::shared().setMonitoringEnabled(true);
    return true;
}

bool EMCDDeviceManager::disableProximitySensor() {
    if (!isSupportProximitySensor_) return false;
    media::ProximitySensor::shared().setMonitoringEnabled(false);
    // With monitoring off, no further change is expected to clear a near state, so it is cleared
    // here.
    isCloseToUser_ = false;
    return true;
}

bool EMCDDeviceManager::isProximitySensorEnabled() const {
    return isSupportProximitySensor_ && media::ProximitySensor::shared().isMonitoringEnabled();
}

// Remind -----------------------------------------------------------------------------------------------------

media::SystemSoundId EMCDDeviceManager::playNewMessageSound() {
    const auto path = base::Bundle::main().pathForResource(kNewMessageSoundName, kNewMessageSoundType, kResourceBundle);
    // A missing resource, like a sound that cannot be created, gives 0; nothing is played and no
    // event is recorded.
    if (!path) return 0;
    const auto soundId = media::SystemSound::createSoundId(*path);
    if (!soundId) return 0;
    // The sound is let go once it has played.
    media::SystemSound::addCompletion(*soundId, [](media::SystemSoundId played) {
        media::SystemSound::disposeSoundId(played);
    });
    media::SystemSound::play(*soundId);
    sdk::EventLog::shared().record("device", "playNewMessageSound", {{"soundId", *soundId}});
    return *soundId;
}

void EMCDDeviceManager::playVibration() {
    media::SystemSound::addCompletion(media::kSystemSoundVibrate, [](media::SystemSoundId played) {
        media::SystemSound::disposeSoundId(played);
    });
    media::SystemSound::play(media::kSystemSoundVibrate);
    sdk::EventLog::shared().record("device", "playVibration", base::Json::object());
}

void EMCDDeviceManager::resetForTesting() {
    EMAudioRecorderUtil::cancelCurrentRecording();
    EMAudioPlayerUtil::stopCurrentPlaying();
    // A conversion still running in the background finds a different number when it returns and
    // starts nothing.
    ++playRequest_;
    preparing_.reset();
    recorderStartDate_.reset();
    recorderEndDate_.reset();
    // Only the memory of the category is dropped, not the session's own setting, so the next setup
    // sets the category whatever it was.
    currCategory_.reset();
    currActive_ = false;
    stopping_ = false;
    isCloseToUser_ = false;
    delegate_.reset();
    voiceCacheLimit_ = kDefaultVoiceCacheLimitBytes;
    probeProximitySensor();
}
