/*
 * Opens SDL2 at run time and fills a table of its function pointers, all or nothing.
 */
#include "platform/media/SdlAudio.h"

#include <iostream>
#include <optional>
#include <string>

#include "platform/base/DynamicLibrary.h"
#include "platform/base/LogLine.h"

namespace media {

const SdlAudio* SdlAudio::load() {
    // A static local is initialised once, even with several threads calling, so a failure is kept
    // too and not retried.
    static const std::optional<SdlAudio> audio = []() -> std::optional<SdlAudio> {
        std::string error;
        // SDL2's library name, the same for every 2.x release.
        const auto* library = base::DynamicLibrary::open("libSDL2-2.0.so.0", error);
        SdlAudio functions;
        bool complete = library != nullptr;
// InitSubSystem is looked up as "SDL_InitSubSystem". After the first failure, && skips the
// remaining lookups.
#define KELVORA_SDL_AUDIO_RESOLVE(name) complete = complete && library->resolve(functions.name, "SDL_" #name, error);
        KELVORA_SDL_AUDIO_FUNCTIONS(KELVORA_SDL_AUDIO_RESOLVE)
#undef KELVORA_SDL_AUDIO_RESOLVE
        if (!complete) {
            std::cerr << base::LogLine("media: no sound devices:").text(error).str() << "\n";
            return std::nullopt;
        }
        return functions;
    }();
    return audio ? &*audio : nullptr;
}

} // namespace media
