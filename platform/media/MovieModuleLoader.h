#pragma once

#include <filesystem>
#include <string>

#include "platform/base/ModuleLoader.h"
#include "platform/media/MovieModuleApi.h"

namespace media {

// The movie module (the code that calls FFmpeg), opened the first time a movie is read so that starting the app
// loads none of FFmpeg's libraries; found and opened as base::ModuleLoader says. Any thread.
class MovieModuleLoader {
public:
    static constexpr const char* kFileName = "libkelvora_movie.so";

    static MovieModuleLoader& shared();

    // The module's functions; null when no module could be opened, with the reason in lastError().
    const KelvoraMovieFunctions* functions() { return loader_.table<KelvoraMovieFunctions>(); }
    // Why the last call of functions() found no module ("" after one that did).
    std::string lastError() const { return loader_.lastError(); }
    // Looks for the module at `path` only (a missing or broken one, in tests); an empty path restores the lookup.
    void setModulePathForTesting(std::filesystem::path path) { loader_.setModulePathForTesting(std::move(path)); }

private:
    MovieModuleLoader();

    base::ModuleLoader loader_;
};

} // namespace media
