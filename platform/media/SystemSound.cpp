#include "platform/media/SystemSound.h"

#include <map>
#include <system_error>

#include "platform/base/Clock.h"

namespace media {

namespace {

// Registered sounds get ids well above the built-in range.
constexpr SystemSoundId kFirstRegisteredId = 100000;

struct State {
    std::map<SystemSoundId, std::filesystem::path> sounds;
    SystemSoundId nextId = kFirstRegisteredId;
    std::vector<SystemSound::Played> played;
};

State& state() {
    static State instance;
    return instance;
}

} // namespace

std::optional<SystemSoundId> SystemSound::createSoundId(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    const SystemSoundId id = state().nextId++;
    state().sounds[id] = file;
    return id;
}

void SystemSound::disposeSoundId(SystemSoundId soundId) {
    state().sounds.erase(soundId);
}

void SystemSound::play(SystemSoundId soundId) {
    Played entry;
    entry.soundId = soundId;
    entry.time = base::Clock::current().now();
    if (soundId == kSystemSoundVibrate) {
        entry.vibration = true;
    } else if (soundId >= kFirstRegisteredId) {
        auto it = state().sounds.find(soundId);
        if (it == state().sounds.end()) return;
        entry.file = it->second;
    } else if (soundId > kSystemSoundVibrate) {
        return;
    }
    state().played.push_back(std::move(entry));
}

void SystemSound::vibrate() {
    play(kSystemSoundVibrate);
}

const std::vector<SystemSound::Played>& SystemSound::played() {
    return state().played;
}

void SystemSound::resetForTesting() {
    state() = State{};
}

} // namespace media
