#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/AudioPlayer.h"
#include "platform/ui/Error.h"

// The chat's voice player: one platform player at a time. Its class operations work on one shared instance, which
// is the platform player's delegate. Main-thread use.
class EMAudioPlayerUtil : public media::AudioPlayerDelegate, public std::enable_shared_from_this<EMAudioPlayerUtil> {
public:
    using Completion = std::function<void(const std::optional<ui::Error>& error)>;

    static bool isPlaying();
    // The file being played, or nothing.
    static std::optional<std::string> playingFilePath();
    // Plays the file; `completion` hears nothing when it has played, error 1010 when there is no such file, 1035 when
    // the platform player cannot be made for it, 1037 when its sound cannot be decoded.
    static void asyncPlayingWithPath(const std::string& path, Completion completion);
    // Stops playing; the stopped file's completion is never called.
    static void stopCurrentPlaying();
    static std::shared_ptr<media::AudioPlayer> player();

    void audioPlayerDidFinishPlaying(media::AudioPlayer& player, bool successfully) override;
    void audioPlayerDecodeErrorDidOccur(media::AudioPlayer& player, const ui::Error& error) override;

private:
    static EMAudioPlayerUtil& shared();
    // Forgets the player and hands back its completion.
    Completion release();

    std::shared_ptr<media::AudioPlayer> player_;
    Completion playFinish_;
};
