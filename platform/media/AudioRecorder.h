#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/media/WavFile.h"
#include "platform/ui/Error.h"

namespace media {

class AudioCapture;
class AudioRecorder;

// What a recording is made of. Only 16-bit linear PCM is recorded here.
struct AudioRecordSettings {
    bool linearPcm = true;
    int sampleRate = 44100;
    int channels = 2;
    int bitsPerSample = 16;
};

// Told when a recording ends; every method is optional. Held weakly; called on the main run loop.
class AudioRecorderDelegate {
public:
    virtual ~AudioRecorderDelegate() = default;
    // `successfully`: the recording's file was written.
    virtual void audioRecorderDidFinishRecording(AudioRecorder& recorder, bool successfully) {
        (void)recorder;
        (void)successfully;
    }
};

// Records what the microphone hears (see AudioDevices) into a WAV file. The file is written when the recording
// stops, in one go (through a temporary file). Level meters report the loudest and the average sample of what was
// heard since the previous update, in decibels of full scale: 0 for the loudest sound a sample holds, -20 for a
// tenth of it, kSilence for nothing at all.
//
// Made, started and metered on the main run loop; `stop` and `isRecording` may be called from any thread, and the
// delegate hears of the end on the main run loop.
class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
public:
    static constexpr double kSilence = -160;

    // Nothing (and `error`) when the settings are not 16-bit linear PCM of 1 or 2 channels, the file cannot be
    // created there, or the microphone cannot be opened.
    static std::shared_ptr<AudioRecorder> create(const std::filesystem::path& file, const AudioRecordSettings& settings,
                                                 std::optional<ui::Error>* error = nullptr);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    const std::filesystem::path& url() const { return file_; }
    void setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate);
    std::shared_ptr<AudioRecorderDelegate> delegate() const;

    bool prepareToRecord();
    // Starts hearing the microphone; false when already stopped once.
    bool record();
    bool isRecording() const;
    // Seconds since recording started; 0 when not recording.
    double currentTime() const;
    // Ends the recording, writes the file and tells the delegate on the main run loop; nothing when not recording.
    void stop();

    bool isMeteringEnabled() const { return meteringEnabled_; }
    void setMeteringEnabled(bool enabled) { meteringEnabled_ = enabled; }
    void updateMeters();
    double peakPower(int channel) const;
    double averagePower(int channel) const;

private:
    AudioRecorder(std::filesystem::path file, PcmFormat format, std::unique_ptr<AudioCapture> capture);

    const std::filesystem::path file_;
    const PcmFormat format_;
    mutable std::mutex mutex_;
    std::unique_ptr<AudioCapture> capture_;
    std::weak_ptr<AudioRecorderDelegate> delegate_;
    bool recording_ = false;
    bool finished_ = false;
    double startTime_ = 0;
    std::vector<std::int16_t> samples_;
    std::size_t meteredUpTo_ = 0;
    bool meteringEnabled_ = false;
    std::vector<double> peak_;
    std::vector<double> average_;
};

} // namespace media
