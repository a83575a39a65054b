#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/WavFile.h"
#include "platform/ui/Error.h"

namespace media {

// Sound heard by a recording since it started, in the recording's format.
class AudioCapture {
public:
    virtual ~AudioCapture() = default;
    virtual void start(double now) = 0;
    // Appends what was heard since the last call, up to `now` (seconds on base::Clock).
    virtual void pull(double now, std::vector<std::int16_t>& into) = 0;
    virtual void stop() = 0;
};

// Sound sent to a speaker.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Plays the samples from `startFrame` on.
    virtual void play(const PcmAudio& audio, std::size_t startFrame) = 0;
    virtual void stop() = 0;
};

// Where recordings come from and where sound goes. On a computer with sound devices (the desktop host in its
// window opens them through SDL) recorders hear its microphone and players play on its speaker. Without them
// (headless runs, CI) a recorder hears a WAV file chosen by a test or a script — as if it were played into the
// microphone from the moment recording starts, silence once it ends — or silence when none is chosen, and
// players play to nothing, in real time on base::Clock, so every path runs the same way. A chosen microphone file
// wins over the computer's microphone.
class AudioDevices {
public:
    // Opens the computer's sound devices through SDL; nothing changes when there are none.
    static void openSystemDevices();
    static void closeSystemDevices();
    static bool hasSystemMicrophone();
    static bool hasSystemSpeaker();

    // The WAV file (16-bit PCM) the microphone hears; nothing for silence.
    static void setMicrophoneFile(std::optional<std::filesystem::path> file);
    static std::optional<std::filesystem::path> microphoneFile();

    // The microphone for a recording in `format`; nothing (and `error`) when the chosen microphone file cannot be
    // read.
    static std::unique_ptr<AudioCapture> makeCapture(const PcmFormat& format, std::optional<ui::Error>* error);
    // The speaker for sound in `format`; nothing when there is no speaker (the sound plays to nothing).
    static std::unique_ptr<AudioOutput> makeOutput(const PcmFormat& format);

    // Forgets the microphone file.
    static void resetForTesting();
};

// `audio` in another format: channels mixed down or copied up, the rate changed by picking the nearest sample.
PcmAudio convertPcm(const PcmAudio& audio, const PcmFormat& format);

} // namespace media
