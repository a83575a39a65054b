#pragma once

#define SDL_MAIN_HANDLED
#include <SDL.h>

namespace render {

// The SDL2 functions the desktop window uses, from the library opened the first time a window is wanted: SDL2 and
// the sound, display and input libraries behind it (some thirty) are loaded only by runs that open a window, never
// by a headless start. Any thread.
struct SdlVideo {
#define KELVORA_SDL_VIDEO_FUNCTIONS(X)                                                                                \
    X(InitSubSystem) X(Quit) X(SetHint) X(CreateWindow) X(DestroyWindow) X(CreateRenderer)                 \
    X(DestroyRenderer) X(CreateTexture) X(DestroyTexture) X(UpdateTexture) X(RenderClear) X(RenderCopy)                \
    X(RenderPresent) X(WaitEventTimeout) X(PollEvent) X(PushEvent) X(StartTextInput) X(StopTextInput)
#define KELVORA_SDL_VIDEO_DECLARE(name) decltype(&::SDL_##name) name = nullptr;
    KELVORA_SDL_VIDEO_FUNCTIONS(KELVORA_SDL_VIDEO_DECLARE)
#undef KELVORA_SDL_VIDEO_DECLARE

    // The functions, with SDL2 loaded on the first call; null when it cannot be (the reason is logged once).
    static const SdlVideo* load();
    // The functions when SDL2 is loaded already; null otherwise (never loads it).
    static const SdlVideo* ifLoaded();
};

} // namespace render
