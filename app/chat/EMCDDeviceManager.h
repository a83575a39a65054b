#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioSession.h"
#include "platform/media/SystemSound.h"
#include "platform/ui/Error.h"

// Told when something comes close to the screen or goes away (an ear during playback).
class EMCDDeviceManagerProximitySensorDelegate {
public:
    virtual ~EMCDDeviceManagerProximitySensorDelegate() = default;
    virtual void proximitySensorChanged(bool isCloseToUser) = 0;
};

class EMCDDeviceManagerDelegate : public EMCDDeviceManagerProximitySensorDelegate {};

// The chat's device services, one shared object for the process: voice recording into AMR files, voice playback
// (AMR turned back into WAV), the audio session between uses, the microphone level for the recording overlay, the
// proximity sensor that lets the chat move playback to the earpiece, and the new-message sound and vibration.
//
// Recordings live under "<home>/Library/appdata/chatbuffer/" as "<name>.wav" while they run and "<name>.amr" once
// converted. Every operation is called on the main thread; a stop's completion (after the conversion to AMR)
// arrives on the main run loop once the recorder has written its file. Errors carry the codes of EMDeviceErrors.
class EMCDDeviceManager : public std::enable_shared_from_this<EMCDDeviceManager> {
public:
    using Completion = std::function<void(const std::optional<ui::Error>& error)>;
    // The AMR file's path (or nothing), the duration in whole seconds, and the error.
    using StopCompletion = std::function<void(const std::optional<std::string>& amrPath, std::int64_t duration,
                                              const std::optional<ui::Error>& error)>;

    // Kinds of audio-session use: the quiet state between uses, playback and recording.
    enum AudioSessionKind { kAmbient = 0, kPlayback = 1, kRecord = 2 };

    // The chat kit's resources inside the app's resources, and its new-message sound there.
    static constexpr const char* kResourceBundle = "KelvoraChat.bundle";
    static constexpr const char* kNewMessageSoundName = "kvr";
    static constexpr const char* kNewMessageSoundType = "caf";
    // The folder of recordings below the home folder.
    static constexpr const char* kChatBufferFolder = "Library/appdata/chatbuffer";

    static EMCDDeviceManager& sharedInstance();

    // --- Media.
    // Refused with -102 while a recording runs or is stopping, with 1010 for an empty name or one that is not a
    // plain file name; 1035 when the recorder cannot be made.
    void asyncStartRecordingWithFileName(const std::string& fileName, Completion completion);
    // A recording shorter than recordMinDuration() gets -100 at once (the recorder stops a second later and keeps
    // its file); nothing recording, or a stop already under way, gets -103.
    void asyncStopRecordingWithCompletion(StopCompletion completion);
    void cancelCurrentRecording();
    bool isRecording() const;
    static double recordMinDuration() { return 1.0; }

    // Plays a voice file through its WAV twin (made from the AMR file on first play and kept); -101 when neither
    // the WAV file exists nor the file converts. The conversion runs in the background, within the voice bound of
    // media::AmrCodec (a longer voice gets -101, and a twin past the bound is removed and made again), and the sound
    // starts once it is done; `started` is told on the main run loop when the sound starts. A later play or a stop
    // meanwhile drops the file unplayed and neither callback is called.
    void asyncPlayingWithPath(const std::string& path, Completion completion, std::function<void()> started = {});
    // The WAV twins are a cache (base::CacheFolder) in "<home>/Library/Caches/VoiceCache", not beside their voices:
    // a voice of 4 MiB makes a twin of up to 43 MB, so twins kept for ever would fill the disk. A twin is named after
    // its voice file's path (recordings and received voices each have a path of their own), and the twins together
    // are kept within voiceCacheLimit(), the least recently played removed first (never the one just made).
    static constexpr const char* kVoiceCacheFolder = "Library/Caches/VoiceCache";
    // Three of the longest voices, or two hours of ordinary ones.
    static constexpr std::uintmax_t kDefaultVoiceCacheLimitBytes = 128u * 1024 * 1024;
    std::uintmax_t voiceCacheLimit() const { return voiceCacheLimit_; }
    void setVoiceCacheLimit(std::uintmax_t bytes) { voiceCacheLimit_ = bytes; }
    static std::string voiceCachePath();
    // The twin the voice file `path` plays from.
    static std::string wavTwinPath(const std::string& path);
    // Stops playing, or the conversion of the file about to play (the stopped file's completion is not called), and
    // returns the session to ambient, inactive.
    void stopPlaying();
    void stopPlayingWithChangeCategory(bool changeCategory);
    bool isPlaying() const;
    // Whether the voice file `path` is being converted to play, its sound not started yet.
    bool isPreparingToPlay(const std::string& path) const { return preparing_ && *preparing_ == path; }

    std::optional<ui::Error> setupAudioSessionCategory(int kind, bool isActive);
    static bool convertAMR(const std::string& amrPath, const std::string& wavPath);
    static bool convertWAV(const std::string& wavPath, const std::string& amrPath);

    // The folder of recordings for the current home.
    static std::string chatBufferPath();

    // --- Microphone.
    // 0 when nothing records, else 10^(0.05 × peak decibels): 1 for 0 dB, 0.1 for -20 dB.
    double emPeekRecorderVoiceMeter();
    bool emCheckMicrophoneAvailability();

    // --- Proximity sensor.
    bool isSupportProximitySensor() const { return isSupportProximitySensor_; }
    bool isCloseToUser() const { return isCloseToUser_; }
    bool enableProximitySensor();
    bool disableProximitySensor();
    bool isProximitySensorEnabled() const;

    // --- Remind.
    // Plays the new-message sound and answers its sound id (0 when the sound is missing).
    media::SystemSoundId playNewMessageSound();
    void playVibration();

    void setDelegate(std::weak_ptr<EMCDDeviceManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<EMCDDeviceManagerDelegate> delegate() const { return delegate_.lock(); }

    std::optional<double> recorderStartDate() const { return recorderStartDate_; }
    std::optional<double> recorderEndDate() const { return recorderEndDate_; }
    std::optional<media::AudioSessionCategory> currCategory() const { return currCategory_; }
    bool currActive() const { return currActive_; }

    // A fresh instance's state: nothing recording or playing, the sensor probed again.
    void resetForTesting();

private:
    EMCDDeviceManager() = default;
    void probeProximitySensor();
    void proximityStateChanged();
    void resetAudioSession();
    // Ends a play request whose voice cannot be converted: -101.
    void cannotPlay(const Completion& completion);
    // Plays a WAV file that is ready, for the current play request.
    void playWav(const std::string& wav, const Completion& completion, const std::function<void()>& started);

    std::optional<double> recorderStartDate_;
    std::optional<double> recorderEndDate_;
    std::optional<media::AudioSessionCategory> currCategory_;
    bool currActive_ = false;
    bool isSupportProximitySensor_ = false;
    bool isCloseToUser_ = false;
    // A stop was asked for and the recorder has not ended yet.
    bool stopping_ = false;
    // Counts play requests and stops: a conversion that ends after another one was made plays nothing (its WAV file
    // stays, for the next tap on that voice).
    std::uint64_t playRequest_ = 0;
    // The voice file whose conversion the current play request waits for.
    std::optional<std::string> preparing_;
    std::uintmax_t voiceCacheLimit_ = kDefaultVoiceCacheLimitBytes;
    std::weak_ptr<EMCDDeviceManagerDelegate> delegate_;
    base::ObserverToken proximityObserver_;
};
