#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace media {

// The SDL2 functions the computer's sound devices are reached through, from the library opened the first time the
// devices are (by a run with a window): SDL2 and the sound and display libraries behind it are never loaded by a
// headless run. Any thread.
struct SdlAudio {
#define KELVORA_SDL_AUDIO_FUNCTIONS(X)                                                                                \
    X(InitSubSystem) X(QuitSubSystem) X(GetNumAudioDevices) X(OpenAudioDevice) X(CloseAudioDevice)                     \
    X(PauseAudioDevice) X(QueueAudio) X(DequeueAudio) X(ClearQueuedAudio)
#define KELVORA_SDL_AUDIO_DECLARE(name) decltype(&::SDL_##name) name = nullptr;
    KELVORA_SDL_AUDIO_FUNCTIONS(KELVORA_SDL_AUDIO_DECLARE)
#undef KELVORA_SDL_AUDIO_DECLARE

    // The functions, with SDL2 loaded on the first call; null when it cannot be (the reason is logged once).
    static const SdlAudio* load();
};

} // namespace media
