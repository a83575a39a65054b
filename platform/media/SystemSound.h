#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace media {

using SystemSoundId = std::uint32_t;

// The sound id that makes the phone vibrate instead of playing a sound.
inline constexpr SystemSoundId kSystemSoundVibrate = 4095;

// Short system sounds and vibration. Nothing is played aloud here: every play is recorded (with the sound's
// file) so that tests and the desktop host can see what the phone would have done. Main-thread use.
class SystemSound {
public:
    struct Played {
        SystemSoundId soundId = 0;
        std::filesystem::path file; // empty for built-in sounds and vibration
        bool vibration = false;
        double time = 0;            // base::Clock time of the play
    };

    // Registers a sound file; nothing when the file does not exist.
    static std::optional<SystemSoundId> createSoundId(const std::filesystem::path& file);
    static void disposeSoundId(SystemSoundId soundId);

    // Plays a registered sound, a built-in one (ids below kSystemSoundVibrate) or the vibration; an unknown or
    // disposed id plays nothing and is not recorded.
    static void play(SystemSoundId soundId);
    static void vibrate();

    static const std::vector<Played>& played();
    static void resetForTesting();
};

} // namespace media
