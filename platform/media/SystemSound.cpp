/*
 * Plays short sounds by id, records each accepted play and runs a completion when the sound's time
 * is up. createSoundId decodes a whole file into memory; play starts it on an output and posts a
 * delayed task to the main run loop, which releases the output and calls the completion. All of it
 * shares one State without a lock, so calls belong on the main run loop's thread.
 */
#include "platform/media/SystemSound.h"

#include <map>
#include <memory>
#include <system_error>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/SndFile.h"

namespace media {

namespace {

// Registered sounds get ids well above the built-in range.
constexpr SystemSoundId kFirstRegisteredId = 100000;
// Built-in sounds are short clicks and chimes.
constexpr double kBuiltInSeconds = 0.2;
// Longest sound file registered: system sounds are short.
constexpr sf_count_t kMaxSoundFrames = 30 * 48000;
// Plays kept in played(), the latest ones.
constexpr std::size_t kMaxPlayed = 1000;

struct Sound {
    std::filesystem::path file;
    PcmAudio audio;
};

struct State {
    std::map<SystemSoundId, Sound> sounds;
    std::map<SystemSoundId, SystemSound::Completion> completions;
    SystemSoundId nextId = kFirstRegisteredId;
    std::vector<SystemSound::Played> played;
    // Sounds on their way to the speaker, kept until they have played.
    std::map<std::uint64_t, std::unique_ptr<AudioOutput>> playing;
    std::uint64_t nextPlay = 1;
    std::uint64_t generation = 0;
};

State& state() {
    static State instance;
    return instance;
}

// The sound of a file as 16-bit samples, or nothing when libsndfile cannot read it (or cannot be loaded).
std::optional<PcmAudio> readSound(const std::filesystem::path& path) {
    const SndFile* sndFile = SndFile::load();
    if (!sndFile) return std::nullopt;
    SF_INFO info{};
    const auto close = [sndFile](SNDFILE* file) { sndFile->close(file); };
    // Closes the file on every return below; a unique_ptr does not call its deleter for a null
    // file.
    std::unique_ptr<SNDFILE, decltype(close)> file(sndFile->open(path.c_str(), SFM_READ, &info), close);
    // The header's values are checked before they size the buffer. The limit counts frames:
    // 1,440,000 are 30 seconds at 48000 Hz but 180 at 8000 Hz.
    if (!file || info.channels < 1 || info.channels > WavFile::kMaxChannels || info.samplerate < 1 ||
        info.frames < 0 || info.frames > kMaxSoundFrames) {
        return std::nullopt;
    }
    PcmAudio audio{PcmFormat{info.samplerate, info.channels}, {}};
    audio.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t read = sndFile->readf_short(file.get(), audio.samples.data(), info.frames);
    if (read < 0) return std::nullopt;
    // readf_short returns frames, not samples: 100 stereo frames keep 200 samples. This drops the
    // unfilled tail when the file held less than its header said.
    audio.samples.resize(static_cast<std::size_t>(read * info.channels));
    return audio;
}

} // namespace

std::optional<SystemSoundId> SystemSound::createSoundId(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    auto audio = readSound(file);
    if (!audio) return std::nullopt;
    // Taken only once the file has been read, so a failed file uses up no id. Disposed ids are not
    // handed out again before a reset.
    const SystemSoundId id = state().nextId++;
    state().sounds[id] = Sound{file, std::move(*audio)};
    return id;
}

void SystemSound::disposeSoundId(SystemSoundId soundId) {
    // An output already in playing stays there until its delayed task runs, but the completion is
    // no longer called.
    state().sounds.erase(soundId);
    state().completions.erase(soundId);
}

bool SystemSound::isRegistered(SystemSoundId soundId) {
    return state().sounds.contains(soundId);
}

void SystemSound::addCompletion(SystemSoundId soundId, Completion completion) {
    state().completions[soundId] = std::move(completion);
}

void SystemSound::removeCompletion(SystemSoundId soundId) {
    state().completions.erase(soundId);
}

void SystemSound::play(SystemSoundId soundId) {
    Played entry;
    entry.soundId = soundId;
    entry.time = base::Clock::current().now();
    const Sound* sound = nullptr;
    if (soundId == kSystemSoundVibrate) {
        entry.vibration = true;
        entry.duration = kVibrationSeconds;
    } else if (soundId >= kFirstRegisteredId) {
        auto it = state().sounds.find(soundId);
        if (it == state().sounds.end()) return;
        sound = &it->second;
        entry.file = sound->file;
        entry.duration = sound->audio.duration();
    } else if (soundId > kSystemSoundVibrate) {
        // Ids between the vibration and the registered range are ignored: no record and no
        // completion.
        return;
    } else {
        entry.duration = kBuiltInSeconds;
    }
    // Drops the oldest entry first, so the list stays at 1000.
    if (state().played.size() >= kMaxPlayed) state().played.erase(state().played.begin());
    state().played.push_back(entry);

    // 0 means no output, as nextPlay starts at 1. A play without a sound device is still recorded
    // and completes on time.
    std::uint64_t playId = 0;
    if (sound) {
        if (auto output = AudioDevices::makeOutput(sound->audio.format)) {
            output->play(sound->audio, 0);
            playId = state().nextPlay++;
            state().playing[playId] = std::move(output);
        }
    }
    base::RunLoop::main().postDelayed(entry.duration, [soundId, playId, generation = state().generation] {
        if (generation != state().generation) return;
        if (playId != 0) state().playing.erase(playId);
        // Looked up when the time is up, so a completion added or removed during the play counts.
        auto it = state().completions.find(soundId);
        if (it == state().completions.end()) return;
        auto completion = it->second; // it may dispose of the sound, and of itself with it
        if (completion) completion(soundId);
    });
}

void SystemSound::vibrate() {
    play(kSystemSoundVibrate);
}

const std::vector<SystemSound::Played>& SystemSound::played() {
    return state().played;
}

void SystemSound::resetForTesting() {
    // The generation survives the reset, one higher. Tasks posted earlier then see a different
    // number and stop; otherwise, with nextPlay back at 1, they could release a new play's output.
    const std::uint64_t generation = state().generation + 1;
    state() = State{};
    state().generation = generation;
}

} // namespace media
