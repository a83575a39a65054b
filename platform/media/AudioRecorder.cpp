/*
 * Records 16-bit PCM from an AudioCapture into memory and writes it to a WAV file in one go when
 * stopped. create() checks the settings and the file and obtains the capture; record() starts it;
 * updateMeters() and stop() both pull new sound into samples_, so metering takes nothing away from
 * the recording. A recorder serves for one recording: once finished_ is set, record() returns
 * false. The mutex guards this state, while the file is written and the delegate called outside
 * it.
 */
#include "platform/media/AudioRecorder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/base/Clock.h"
#include "platform/base/PrivateFiles.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevices.h"

namespace media {

namespace {

inline constexpr const char* kRecorderErrorDomain = "NSOSStatusErrorDomain";
inline constexpr int kFormatNotSupported = 1718449215;
inline constexpr int kFileNotWritable = -54;

// Decibels of full scale of a sample level (0 … 32768).
double decibels(double level) {
    // Zero has no logarithm, so it maps to kSilence. A level of 16384 gives 20 * log10(0.5), about
    // -6 dB; 32768 gives 0.
    if (level <= 0) return AudioRecorder::kSilence;
    return std::clamp(20 * std::log10(level / 32768.0), AudioRecorder::kSilence, 0.0);
}

} // namespace

std::shared_ptr<AudioRecorder> AudioRecorder::create(const std::filesystem::path& file,
                                                     const AudioRecordSettings& settings,
                                                     std::optional<ui::Error>* error) {
    auto fail = [error](int code, std::string why) -> std::shared_ptr<AudioRecorder> {
        if (error) *error = ui::Error{kRecorderErrorDomain, code, std::move(why)};
        return nullptr;
    };
    if (!settings.linearPcm || settings.bitsPerSample != 16 || settings.channels < 1 || settings.channels > 2 ||
        settings.sampleRate < 1 || settings.sampleRate > WavFile::kMaxSampleRate) {
        return fail(kFormatNotSupported, "only 16-bit linear PCM of one or two channels is recorded");
    }
    // The file is made at once, as the phone does, so a place that cannot take it fails here.
    const int probe = base::PrivateFiles::openForWriting(file);
    if (probe < 0) return fail(kFileNotWritable, "cannot create " + file.string());
    ::close(probe);
    const PcmFormat format{settings.sampleRate, settings.channels};
    std::optional<ui::Error> captureError;
    auto capture = AudioDevices::makeCapture(format, &captureError);
    if (!capture) {
        if (error) *error = captureError;
        return nullptr;
    }
    return std::shared_ptr<AudioRecorder>(new AudioRecorder(file, format, std::move(capture)));
}

// Each channel has its own meters, at silence until updateMeters() hears something; the sizes set
// here also bound the channel numbers that peakPower() and averagePower() look up.
AudioRecorder::AudioRecorder(std::filesystem::path file, PcmFormat format, std::unique_ptr<AudioCapture> capture)
    : file_(std::move(file)), format_(format), capture_(std::move(capture)),
      peak_(static_cast<std::size_t>(format.channels), kSilence),
      average_(static_cast<std::size_t>(format.channels), kSilence) {}

AudioRecorder::~AudioRecorder() {
    std::lock_guard lock(mutex_);
    if (capture_) capture_->stop();
}

void AudioRecorder::setDelegate(std::weak_ptr<AudioRecorderDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<AudioRecorderDelegate> AudioRecorder::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

bool AudioRecorder::prepareToRecord() {
    std::lock_guard lock(mutex_);
    return !finished_;
}

bool AudioRecorder::record() {
    std::lock_guard lock(mutex_);
    if (finished_) return false;
    if (recording_) return true;
    recording_ = true;
    startTime_ = base::Clock::current().now();
    // The capture gets the same start time that currentTime() counts from, so a file played as the
    // microphone keeps in step with it.
    capture_->start(startTime_);
    return true;
}

bool AudioRecorder::isRecording() const {
    std::lock_guard lock(mutex_);
    return recording_;
}

double AudioRecorder::currentTime() const {
    std::lock_guard lock(mutex_);
    return recording_ ? std::max(0.0, base::Clock::current().now() - startTime_) : 0;
}

void AudioRecorder::stop() {
    PcmAudio audio;
    {
        std::lock_guard lock(mutex_);
        if (!recording_) return;
        // The pull must come before the stop: a stopped SDL capture returns nothing, so the sound
        // since the last pull would be lost.
        capture_->pull(base::Clock::current().now(), samples_);
        capture_->stop();
        recording_ = false;
        finished_ = true;
        audio = PcmAudio{format_, std::move(samples_)};
        // meteredUpTo_ keeps its value while samples_ is emptied; with recording_ false,
        // updateMeters() returns before subtracting one from the other.
        samples_.clear();
    }
    const bool written = WavFile::write(file_, audio);
    // The captured self keeps the recorder alive until the delegate has been told, even if its
    // owner lets go right after stop().
    base::RunLoop::main().post([self = shared_from_this(), written] {
        if (auto delegate = self->delegate()) delegate->audioRecorderDidFinishRecording(*self, written);
    });
}

void AudioRecorder::updateMeters() {
    std::lock_guard lock(mutex_);
    if (!recording_ || !meteringEnabled_) return;
    capture_->pull(base::Clock::current().now(), samples_);
    const std::size_t channels = static_cast<std::size_t>(format_.channels);
    // For stereo with 1000 samples held and 360 already metered, this gives (1000 - 360) / 2 = 320
    // frames. A sample short of a whole frame stays for the next call.
    const std::size_t frames = (samples_.size() - meteredUpTo_) / channels;
    if (frames == 0) return; // nothing new heard: the meters keep their last values
    for (std::size_t c = 0; c < channels; ++c) {
        double loudest = 0;
        double squares = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            const double sample = samples_[meteredUpTo_ + f * channels + c];
            loudest = std::max(loudest, std::abs(sample));
            squares += sample * sample;
        }
        // Samples 3000 and -4000 give a peak level of 4000, about -18.3 dB, and a root mean square
        // of about 3536, or -19.3 dB.
        peak_[c] = decibels(loudest);
        average_[c] = decibels(std::sqrt(squares / static_cast<double>(frames)));
    }
    meteredUpTo_ += frames * channels;
}

// Returns what the last updateMeters() stored and pulls no sound itself, so the level stands still
// unless that is called.
double AudioRecorder::peakPower(int channel) const {
    std::lock_guard lock(mutex_);
    if (channel < 0 || static_cast<std::size_t>(channel) >= peak_.size()) return kSilence;
    return peak_[static_cast<std::size_t>(channel)];
}

double AudioRecorder::averagePower(int channel) const {
    std::lock_guard lock(mutex_);
    if (channel < 0 || static_cast<std::size_t>(channel) >= average_.size()) return kSilence;
    return average_[static_cast<std::size_t>(channel)];
}

} // namespace media
