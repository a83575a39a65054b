#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "platform/media/WavFile.h"
#include "platform/ui/Error.h"

namespace media {

class AudioOutput;
class AudioPlayer;

// Told when playing ends; every method is optional. Held weakly; called on the main run loop.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer& player, bool successfully) {
        (void)player;
        (void)successfully;
    }
    virtual void audioPlayerDecodeErrorDidOccur(AudioPlayer& player, const ui::Error& error) {
        (void)player;
        (void)error;
    }
};

// Plays a WAV file (16-bit PCM) on the speaker, or to nothing where there is none (see AudioDevices), in real time
// on base::Clock: the end is reported once the file's duration has passed. Main-thread use.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // Nothing (and `error`) when the file is missing or not a WAV file it can play.
    static std::shared_ptr<AudioPlayer> create(const std::filesystem::path& file,
                                               std::optional<ui::Error>* error = nullptr);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    const std::filesystem::path& url() const { return file_; }
    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<AudioPlayerDelegate> delegate() const { return delegate_.lock(); }

    double duration() const { return audio_.duration(); }
    const PcmFormat& format() const { return audio_.format; }
    double currentTime() const;
    bool isPlaying() const { return playing_; }

    bool prepareToPlay() { return true; }
    // Plays from the current time; true when playing.
    bool play();
    // Stops where it is; the delegate hears nothing.
    void pause();
    // Stops and goes back to the start; the delegate hears nothing.
    void stop();

    // --- The device's side, for tests: the sound cannot be decoded any further (a file changed under the player);
    // playing stops and the delegate hears the decoding error.
    void simulateDecodeError();

private:
    AudioPlayer(std::filesystem::path file, PcmAudio audio);
    void halt();
    void finish();

    const std::filesystem::path file_;
    const PcmAudio audio_;
    std::weak_ptr<AudioPlayerDelegate> delegate_;
    std::unique_ptr<AudioOutput> output_;
    bool playing_ = false;
    double startedAt_ = 0; // base::Clock time at which position 0 would have played
    double position_ = 0;  // seconds played when not playing
    std::uint64_t endTask_ = 0;
};

} // namespace media
