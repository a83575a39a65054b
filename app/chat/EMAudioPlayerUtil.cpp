/*
 * Plays one sound file at a time through a shared instance that holds the current player and its
 * completion. Starting a file first drops a player still held, then either reports a failure at
 * once or stores the new player and waits for a delegate callback. Holding a player is what counts
 * as playing.
 */
#include "app/chat/EMAudioPlayerUtil.h"

#include <filesystem>
#include <system_error>

#include "app/chat/EMDeviceErrors.h"

EMAudioPlayerUtil& EMAudioPlayerUtil::shared() {
    // A shared_ptr has to own the instance, because weak_from_this(), used to register it as the
    // delegate, gives an empty pointer otherwise.
    static const std::shared_ptr<EMAudioPlayerUtil> instance(new EMAudioPlayerUtil());
    return *instance;
}

bool EMAudioPlayerUtil::isPlaying() {
    return shared().player_ != nullptr;
}

std::optional<std::string> EMAudioPlayerUtil::playingFilePath() {
    const auto& player = shared().player_;
    if (!player) return std::nullopt;
    return player->url().string();
}

std::shared_ptr<media::AudioPlayer> EMAudioPlayerUtil::player() {
    return shared().player_;
}

// The state is cleared before the caller runs the returned completion, so a completion that starts
// another file does not have its new player wiped afterwards.
EMAudioPlayerUtil::Completion EMAudioPlayerUtil::release() {
    auto finish = std::move(playFinish_);
    playFinish_ = nullptr;
    if (player_) player_->setDelegate({});
    player_.reset();
    return finish;
}

void EMAudioPlayerUtil::asyncPlayingWithPath(const std::string& path, Completion completion) {
    auto& self = shared();
    // A player still running is let go unheard.
    if (self.player_) {
        self.player_->stop();
        self.release();
    }
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kNotFound, "error.notFound"));
        return;
    }
    std::optional<ui::Error> platformError;
    auto player = media::AudioPlayer::create(path, &platformError);
    if (!player) {
        if (completion) completion(EMDeviceErrors::make(EMDeviceErrors::kInitPlayerFail, "error.initPlayerFail"));
        return;
    }
    self.player_ = player;
    self.playFinish_ = std::move(completion);
    player->setDelegate(self.weak_from_this());
    player->prepareToPlay();
    player->play();
}

void EMAudioPlayerUtil::stopCurrentPlaying() {
    auto& self = shared();
    if (self.player_) self.player_->stop();
    self.release();
}

void EMAudioPlayerUtil::audioPlayerDidFinishPlaying(media::AudioPlayer& player, bool) {
    // A late report from a replaced player is ignored; it would otherwise release its successor.
    if (player_.get() != &player) return;
    auto finish = release();
    if (finish) finish(std::nullopt);
}

void EMAudioPlayerUtil::audioPlayerDecodeErrorDidOccur(media::AudioPlayer& player, const ui::Error&) {
    if (player_.get() != &player) return;
    auto finish = release();
    if (finish) finish(EMDeviceErrors::make(EMDeviceErrors::kPlayFail, "error.palyFail"));
}
