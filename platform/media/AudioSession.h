#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Error.h"

namespace media {

enum class AudioSessionCategory { Ambient, SoloAmbient, Playback, Record, PlayAndRecord };

// Whether the user lets the app record.
enum class RecordPermission { Undetermined, Denied, Granted };

// Errors of the audio session, in domain kAudioSessionErrorDomain.
inline constexpr const char* kAudioSessionErrorDomain = "AVAudioSessionErrorDomain";
namespace AudioSessionErrorCode {
inline constexpr int CannotActivate = 560557684; // another app holds the sound and will not share it
} // namespace AudioSessionErrorCode

// The app's audio session: what kind of sound use it announces (quiet background sound, playback, recording) and
// whether it holds the sound now. Recording and playing go on whatever the session says; it is the app's part of
// sharing the sound with other apps. Main-thread use.
class AudioSession {
public:
    // One change the app made, for tests and for people reading what happened.
    struct Change {
        std::optional<AudioSessionCategory> category; // set for a category change
        std::optional<bool> active;                   // set for an activation change
        bool notifyOthersOnDeactivation = false;
    };

    // Changes kept in changes(), the latest ones.
    static constexpr std::size_t kMaxChanges = 256;

    static AudioSession& shared();

    AudioSessionCategory category() const { return category_; }
    std::optional<ui::Error> setCategory(AudioSessionCategory category);
    bool isActive() const { return active_; }
    // Activating fails while another app holds the sound (see setActivationRefused). Deactivating with
    // `notifyOthersOnDeactivation` lets other apps' sound resume.
    std::optional<ui::Error> setActive(bool active, bool notifyOthersOnDeactivation = false);

    // Asks the user once; an answer already given comes back at once, the user's first answer on a later turn of
    // the main run loop.
    void requestRecordPermission(std::function<void(bool granted)> response);
    RecordPermission recordPermission() const { return permission_; }

    // --- The device's side, for tests and the desktop host.
    // While set, activation and deactivation fail (another app holds the sound).
    void setActivationRefused(bool refused) { activationRefused_ = refused; }
    // The permission the user has given, and what the user answers when asked (default: grants).
    void setRecordPermission(RecordPermission permission) { permission_ = permission; }
    void setRecordPermissionAnswer(bool grants) { permissionAnswer_ = grants; }
    const std::vector<Change>& changes() const { return changes_; }
    void resetForTesting();

private:
    AudioSession() = default;
    void remember(Change change);

    AudioSessionCategory category_ = AudioSessionCategory::SoloAmbient;
    bool active_ = false;
    bool activationRefused_ = false;
    RecordPermission permission_ = RecordPermission::Undetermined;
    bool permissionAnswer_ = true;
    std::vector<Change> changes_;
};

} // namespace media
