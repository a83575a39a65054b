/*
 * Keeps the announced sound category, the activation and the recording permission in one
 * process-wide object, and logs each accepted category or activation change; no system sound
 * service is called here.
 */
#include "platform/media/AudioSession.h"

#include "platform/base/RunLoop.h"

namespace media {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

void AudioSession::remember(Change change) {
    // The oldest entry goes first: with 256 held, the 257th change drops entry 0, so the log stays
    // bounded and in order.
    if (changes_.size() >= kMaxChanges) changes_.erase(changes_.begin());
    changes_.push_back(change);
}

std::optional<ui::Error> AudioSession::setCategory(AudioSessionCategory category) {
    category_ = category;
    remember(Change{category, std::nullopt, false});
    return std::nullopt;
}

std::optional<ui::Error> AudioSession::setActive(bool active, bool notifyOthersOnDeactivation) {
    // A refusal returns before anything is stored, so active_ and the log keep showing the last
    // accepted change.
    if (activationRefused_) {
        return ui::Error{kAudioSessionErrorDomain, AudioSessionErrorCode::CannotActivate,
                         "another app holds the sound"};
    }
    active_ = active;
    remember(Change{std::nullopt, active, notifyOthersOnDeactivation});
    return std::nullopt;
}

void AudioSession::requestRecordPermission(std::function<void(bool granted)> response) {
    if (permission_ != RecordPermission::Undetermined) {
        if (response) response(permission_ == RecordPermission::Granted);
        return;
    }
    // The system asks the user; the answer comes later.
    base::RunLoop::main().post([this, response = std::move(response)] {
        // Checked again because several requests can be queued while undetermined: the first to
        // run settles the answer and the later ones report it.
        if (permission_ == RecordPermission::Undetermined) {
            permission_ = permissionAnswer_ ? RecordPermission::Granted : RecordPermission::Denied;
        }
        if (response) response(permission_ == RecordPermission::Granted);
    });
}

void AudioSession::resetForTesting() {
    category_ = AudioSessionCategory::SoloAmbient;
    active_ = false;
    activationRefused_ = false;
    permission_ = RecordPermission::Undetermined;
    permissionAnswer_ = true;
    changes_.clear();
}

} // namespace media
