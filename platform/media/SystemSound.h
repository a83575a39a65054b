#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace media {

using SystemSoundId = std::uint32_t;

// The sound id that makes the phone vibrate instead of playing a sound.
inline constexpr SystemSoundId kSystemSoundVibrate = 4095;

// Short system sounds and vibration. A sound file is read with libsndfile when it is registered (CAF, WAV, AIFF …),
// so a file that is no sound is refused then. A play goes to the speaker where the computer has one (see
// AudioDevices) and is recorded either way (with the sound's file and length), so that tests and the desktop host
// can see what the phone would have done. Completions run on the main run loop once the sound has played, on
// base::Clock time. Main-thread use.
class SystemSound {
public:
    // How long the phone vibrates.
    static constexpr double kVibrationSeconds = 0.4;

    struct Played {
        SystemSoundId soundId = 0;
        std::filesystem::path file; // empty for built-in sounds and vibration
        bool vibration = false;
        double time = 0;            // base::Clock time of the play
        double duration = 0;        // seconds the sound lasts
    };
    using Completion = std::function<void(SystemSoundId soundId)>;

    // Registers a sound file; nothing when the file does not exist or holds no sound libsndfile can read.
    static std::optional<SystemSoundId> createSoundId(const std::filesystem::path& file);
    static void disposeSoundId(SystemSoundId soundId);

    // Runs `completion` each time a play of the sound ends, until the sound is disposed of (or the completion is
    // removed). Built-in sounds and the vibration take completions too.
    static void addCompletion(SystemSoundId soundId, Completion completion);
    static void removeCompletion(SystemSoundId soundId);

    // Plays a registered sound, a built-in one (ids below kSystemSoundVibrate) or the vibration; an unknown or
    // disposed id plays nothing and is not recorded.
    static void play(SystemSoundId soundId);
    static void vibrate();

    static const std::vector<Played>& played();
    // Whether the sound is registered.
    static bool isRegistered(SystemSoundId soundId);
    static void resetForTesting();
};

} // namespace media
