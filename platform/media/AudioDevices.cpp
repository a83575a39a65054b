/*
 * Chooses where a recorder's sound comes from and whether a player gets a speaker, and converts
 * PCM between formats. One shared DeviceState, guarded by its mutex, records the loaded SDL
 * functions, which devices were found and the chosen microphone file. openSystemDevices() fills in
 * the SDL part; makeCapture() and makeOutput() then consult the state to build a FileCapture,
 * SdlCapture or SdlOutput. Both SDL classes own one open device and close it in stop(), after
 * which they do nothing, so sounding again takes a new object.
 */
#include "platform/media/AudioDevices.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/media/SdlAudio.h"

namespace media {

namespace {

inline constexpr const char* kDeviceErrorDomain = "NSOSStatusErrorDomain";

struct DeviceState {
    std::mutex mutex;
    // SDL2, loaded once the system's devices are opened.
    const SdlAudio* sdl = nullptr;
    bool sdlOpen = false;
    bool microphone = false;
    bool speaker = false;
    std::optional<std::filesystem::path> microphoneFile;
};

DeviceState& devices() {
    static DeviceState state;
    return state;
}

// A recording that hears a file played into the microphone from its start, then silence.
class FileCapture final : public AudioCapture {
public:
    // The source must already be at this rate, since its frames are handed out one for one;
    // makeCapture() converts it first.
    FileCapture(PcmAudio source, int rate) : source_(std::move(source)), rate_(rate) {}

    void start(double now) override {
        start_ = now;
        delivered_ = 0;
    }
    void pull(double now, std::vector<std::int16_t>& into) override {
        const double elapsed = std::max(0.0, now - start_);
        // To the nearest frame: the clock's seconds since 1970 are not exact to a frame's 125 µs.
        const auto due = static_cast<std::size_t>(std::llround(elapsed * rate_));
        const std::size_t channels = static_cast<std::size_t>(source_.format.channels);
        const std::size_t available = source_.frameCount();
        // At 8000 Hz, 0.02 s after the start gives due = 160; with 100 frames delivered, this adds
        // frames 100 to 159. Past the end of the source it adds zeros, so the recording keeps
        // growing with the clock.
        for (std::size_t frame = delivered_; frame < due; ++frame) {
            for (std::size_t c = 0; c < channels; ++c) {
                into.push_back(frame < available ? source_.samples[frame * channels + c] : 0);
            }
        }
        // If the clock steps back, due falls below delivered_; keeping the larger value avoids
        // handing out the same frames twice.
        delivered_ = std::max(delivered_, due);
    }
    void stop() override {}

private:
    PcmAudio source_;
    int rate_;
    double start_ = 0;
    std::size_t delivered_ = 0;
};

// The computer's microphone through SDL's capture queue.
class SdlCapture final : public AudioCapture {
public:
    SdlCapture(const SdlAudio& sdl, SDL_AudioDeviceID device) : sdl_(sdl), device_(device) {}
    ~SdlCapture() override { stop(); }

    void start(double) override {
        if (device_ != 0) sdl_.PauseAudioDevice(device_, 0);
    }
    void pull(double, std::vector<std::int16_t>& into) override {
        if (device_ == 0) return;
        std::int16_t buffer[2048];
        while (true) {
            // SDL counts bytes: a full buffer is 4096 bytes, or 2048 samples. One read may take
            // just a part of the queue, so the loop goes on until nothing comes.
            const Uint32 got = sdl_.DequeueAudio(device_, buffer, sizeof(buffer));
            if (got == 0) break;
            into.insert(into.end(), buffer, buffer + got / sizeof(std::int16_t));
        }
    }
    void stop() override {
        if (device_ != 0) sdl_.CloseAudioDevice(device_);
        device_ = 0;
    }

private:
    const SdlAudio& sdl_;
    SDL_AudioDeviceID device_;
};

class SdlOutput final : public AudioOutput {
public:
    SdlOutput(const SdlAudio& sdl, SDL_AudioDeviceID device) : sdl_(sdl), device_(device) {}
    ~SdlOutput() override { stop(); }

    void play(const PcmAudio& audio, std::size_t startFrame) override {
        if (device_ == 0) return;
        // What an earlier play() left queued would otherwise sound before the new samples.
        sdl_.ClearQueuedAudio(device_);
        // For 1000 stereo frames and startFrame 250, first is sample 500, and 1500 samples (3000
        // bytes) are queued. A start beyond the end is cut to the end and queues nothing.
        const std::size_t first = std::min(audio.samples.size(), startFrame * static_cast<std::size_t>(audio.format.channels));
        const std::size_t bytes = (audio.samples.size() - first) * sizeof(std::int16_t);
        if (bytes > 0) sdl_.QueueAudio(device_, audio.samples.data() + first, static_cast<Uint32>(bytes));
        sdl_.PauseAudioDevice(device_, 0);
    }
    void stop() override {
        if (device_ != 0) sdl_.CloseAudioDevice(device_);
        device_ = 0;
    }

private:
    const SdlAudio& sdl_;
    SDL_AudioDeviceID device_;
};

SDL_AudioDeviceID openSdlDevice(const SdlAudio& sdl, const PcmFormat& format, bool capture) {
    // The zeroed spec leaves the callback null, which puts the device in queue mode; DequeueAudio
    // and QueueAudio depend on that.
    SDL_AudioSpec wanted{};
    wanted.freq = format.sampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // SDL converts to and from what the device really does.
    return sdl.OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
}

} // namespace

void AudioDevices::openSystemDevices() {
    auto& state = devices();
    std::lock_guard lock(state.mutex);
    if (state.sdlOpen) return;
    // The pointer is kept when the devices are closed, so opening again skips the load. If loading
    // or starting audio fails, both device flags stay false and makeCapture() falls back to a file
    // or silence.
    if (!state.sdl) state.sdl = SdlAudio::load();
    if (!state.sdl || state.sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    state.sdlOpen = true;
    // A count of -1 means the system cannot list its devices; the default one may still open.
    state.microphone = state.sdl->GetNumAudioDevices(1) != 0;
    state.speaker = state.sdl->GetNumAudioDevices(0) != 0;
}

void AudioDevices::closeSystemDevices() {
    auto& state = devices();
    std::lock_guard lock(state.mutex);
    if (!state.sdlOpen) return;
    state.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    state.sdlOpen = false;
    state.microphone = false;
    state.speaker = false;
}

bool AudioDevices::hasSystemMicrophone() {
    std::lock_guard lock(devices().mutex);
    return devices().microphone;
}

bool AudioDevices::hasSystemSpeaker() {
    std::lock_guard lock(devices().mutex);
    return devices().speaker;
}

void AudioDevices::setMicrophoneFile(std::optional<std::filesystem::path> file) {
    std::lock_guard lock(devices().mutex);
    devices().microphoneFile = std::move(file);
}

std::optional<std::filesystem::path> AudioDevices::microphoneFile() {
    std::lock_guard lock(devices().mutex);
    return devices().microphoneFile;
}

std::unique_ptr<AudioCapture> AudioDevices::makeCapture(const PcmFormat& format, std::optional<ui::Error>* error) {
    const auto file = microphoneFile();
    if (file) {
        auto read = WavFile::read(*file);
        if (!read.audio) {
            // An unreadable chosen file is an error, not a reason to fall back to the microphone.
            if (error) *error = ui::Error{kDeviceErrorDomain, 1718449215, "the microphone file: " + read.error};
            return nullptr;
        }
        return std::make_unique<FileCapture>(convertPcm(*read.audio, format), format.sampleRate);
    }
    if (hasSystemMicrophone()) {
        const SdlAudio& sdl = *devices().sdl;
        if (const SDL_AudioDeviceID device = openSdlDevice(sdl, format, true); device != 0) {
            return std::make_unique<SdlCapture>(sdl, device);
        }
    }
    // With no microphone, or one that does not open, an empty source gives silence in step with
    // the clock, so the recorder still gets frames.
    return std::make_unique<FileCapture>(PcmAudio{format, {}}, format.sampleRate);
}

std::unique_ptr<AudioOutput> AudioDevices::makeOutput(const PcmFormat& format) {
    if (!hasSystemSpeaker()) return nullptr;
    const SdlAudio& sdl = *devices().sdl;
    const SDL_AudioDeviceID device = openSdlDevice(sdl, format, false);
    return device != 0 ? std::make_unique<SdlOutput>(sdl, device) : nullptr;
}

void AudioDevices::resetForTesting() {
    setMicrophoneFile(std::nullopt);
}

// When the formats differ, an output frame takes the input frame at or before its position. From
// 44100 to 8000 Hz the ratio is 5.5125, so output frame 3 reads input frame floor(16.5375) = 16;
// from 8000 to 16000 Hz input frames are read twice.
PcmAudio convertPcm(const PcmAudio& audio, const PcmFormat& format) {
    if (audio.format == format) return audio;
    const std::size_t inChannels = static_cast<std::size_t>(std::max(1, audio.format.channels));
    const std::size_t outChannels = static_cast<std::size_t>(std::max(1, format.channels));
    const std::size_t inFrames = audio.frameCount();
    const double ratio = static_cast<double>(audio.format.sampleRate) / std::max(1, format.sampleRate);
    const auto outFrames = static_cast<std::size_t>(std::floor(inFrames / ratio));
    PcmAudio out{format, {}};
    out.samples.reserve(outFrames * outChannels);
    for (std::size_t frame = 0; frame < outFrames; ++frame) {
        // The min guards against rounding past the last frame. With no input frames outFrames is
        // 0, so inFrames - 1 is not reached.
        const std::size_t from = std::min(inFrames - 1, static_cast<std::size_t>(std::floor(frame * ratio)));
        const std::int16_t* in = audio.samples.data() + from * inChannels;
        if (outChannels == inChannels) {
            out.samples.insert(out.samples.end(), in, in + inChannels);
            continue;
        }
        // The sum is wider than a sample, so 30000 + 30000 averages to 30000 without overflow.
        // From mono, the single sample is copied to every output channel.
        long sum = 0;
        for (std::size_t c = 0; c < inChannels; ++c) sum += in[c];
        const auto mixed = static_cast<std::int16_t>(sum / static_cast<long>(inChannels));
        for (std::size_t c = 0; c < outChannels; ++c) out.samples.push_back(mixed);
    }
    return out;
}

} // namespace media
