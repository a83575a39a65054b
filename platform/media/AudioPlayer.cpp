/*
 * Plays a loaded WAV file by the clock: play() notes the start time, starts an output if there is
 * a speaker, and posts a task for when the remaining sound is over. That task, not the output,
 * decides when playing ends, so players without a speaker behave the same. Every way of ending
 * goes through halt(), which drops the task and the output; finish() and simulateDecodeError()
 * then tell the delegate.
 */
#include "platform/media/AudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevices.h"

namespace media {

namespace {

inline constexpr const char* kPlayerErrorDomain = "NSOSStatusErrorDomain";
inline constexpr int kFileNotFound = -43;
inline constexpr int kInvalidFile = 1685348671;
inline constexpr int kDecodeFailed = 1685348658;

} // namespace

std::shared_ptr<AudioPlayer> AudioPlayer::create(const std::filesystem::path& file, std::optional<ui::Error>* error) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(file, ignored)) {
        if (error) *error = ui::Error{kPlayerErrorDomain, kFileNotFound, "no file at " + file.string()};
        return nullptr;
    }
    auto read = WavFile::read(file);
    if (!read.audio) {
        if (error) *error = ui::Error{kPlayerErrorDomain, kInvalidFile, read.error};
        return nullptr;
    }
    return std::shared_ptr<AudioPlayer>(new AudioPlayer(file, std::move(*read.audio)));
}

AudioPlayer::AudioPlayer(std::filesystem::path file, PcmAudio audio) : file_(std::move(file)), audio_(std::move(audio)) {}

AudioPlayer::~AudioPlayer() {
    if (endTask_ != 0) base::RunLoop::main().cancel(endTask_);
}

double AudioPlayer::currentTime() const {
    if (!playing_) return position_;
    return std::clamp(base::Clock::current().now() - startedAt_, 0.0, duration());
}

bool AudioPlayer::play() {
    if (playing_) return true;
    const double remaining = std::max(0.0, duration() - position_);
    playing_ = true;
    // With now = 100 and position_ = 2, startedAt_ is 98, so currentTime() at 103 gives 5 and time
    // spent paused is not counted.
    startedAt_ = base::Clock::current().now() - position_;
    if (!output_) output_ = AudioDevices::makeOutput(audio_.format);
    if (output_) {
        output_->play(audio_, static_cast<std::size_t>(std::llround(position_ * audio_.format.sampleRate)));
    }
    // The task holds a weak pointer, so a waiting end does not keep a released player alive.
    std::weak_ptr<AudioPlayer> weak = weak_from_this();
    endTask_ = base::RunLoop::main().postDelayed(remaining, [weak] {
        if (auto self = weak.lock()) self->finish();
    });
    return true;
}

void AudioPlayer::halt() {
    if (endTask_ != 0) base::RunLoop::main().cancel(endTask_);
    endTask_ = 0;
    if (output_) output_->stop();
    // A stopped output cannot play again, so the next play() must make a new one.
    output_.reset();
    playing_ = false;
}

void AudioPlayer::pause() {
    if (!playing_) return;
    // Read before halt(), which clears playing_ and would make currentTime() return the old
    // position_.
    position_ = currentTime();
    halt();
}

void AudioPlayer::stop() {
    halt();
    position_ = 0;
}

void AudioPlayer::finish() {
    endTask_ = 0;
    halt();
    position_ = 0;
    // The state is reset before the delegate is told, so the delegate may call play() again from
    // inside the callback; self keeps the player alive meanwhile.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) delegate->audioPlayerDidFinishPlaying(*this, true);
}

void AudioPlayer::simulateDecodeError() {
    if (!playing_) return;
    halt();
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock()) {
        delegate->audioPlayerDecodeErrorDidOccur(*this, ui::Error{kPlayerErrorDomain, kDecodeFailed,
                                                                  "the sound of " + file_.string() + " cannot be decoded"});
    }
}

} // namespace media
