/*
 * Finds SDL2's functions by name in a library opened at run time, once per process, and keeps the
 * finished table's address so that ifLoaded can answer without causing a load.
 */
#include "platform/render/SdlVideo.h"

#include <atomic>
#include <iostream>
#include <optional>
#include <string>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LogLine.h"

namespace render {

namespace {

// SDL2's library name, the same for every 2.x release.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

// Null until a load has found every function.
std::atomic<const SdlVideo*> loadedVideo{nullptr};

} // namespace

const SdlVideo* SdlVideo::load() {
    // The static keeps a failure too: later calls give null without another try or log line.
    static const std::optional<SdlVideo> video = []() -> std::optional<SdlVideo> {
        std::string error;
        const auto* library = base::DynamicLibrary::open(kSdlLibrary, error);
        SdlVideo functions;
        bool complete = library != nullptr;
// After the first failure nothing more is looked up, so error keeps that reason.
#define KELVORA_SDL_VIDEO_RESOLVE(name) complete = complete && library->resolve(functions.name, "SDL_" #name, error);
        KELVORA_SDL_VIDEO_FUNCTIONS(KELVORA_SDL_VIDEO_RESOLVE)
#undef KELVORA_SDL_VIDEO_RESOLVE
        if (!complete) {
            std::cerr << base::LogLine("render: no window can be opened:").text(error).str() << "\n";
            return std::nullopt;
        }
        return functions;
    }();
    if (video) loadedVideo.store(&*video);
    return video ? &*video : nullptr;
}

const SdlVideo* SdlVideo::ifLoaded() {
    return loadedVideo.load();
}

} // namespace render
