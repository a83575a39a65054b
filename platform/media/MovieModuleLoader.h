#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/media/MovieModuleApi.h"

namespace media {

// Opens the movie module (the code that calls FFmpeg) the first time a movie is read, so that starting the app loads
// none of FFmpeg's libraries. The module is `<executable folder>/../lib/kelvora/libkelvora_movie.so` when installed
// beside the program's libraries, else the one this build made. An opened module stays open; a module that could not
// be opened is tried again on the next call, and each failure is logged with its reason. Any thread.
class MovieModuleLoader {
public:
    static constexpr const char* kFileName = "libkelvora_movie.so";

    static MovieModuleLoader& shared();

    // The module's functions; null when no module could be opened, with the reason in lastError().
    const KelvoraMovieFunctions* functions();
    // Why the last call of functions() found no module ("" after one that did).
    std::string lastError() const;
    // Where the module is looked for, in order.
    std::vector<std::filesystem::path> candidates() const;
    // Looks for the module at `path` only (a missing or broken one, in tests); an empty path restores the lookup.
    void setModulePathForTesting(std::filesystem::path path);

private:
    MovieModuleLoader() = default;
    const KelvoraMovieFunctions* open(const std::filesystem::path& path, std::string& error);

    mutable std::mutex mutex_;
    std::string lastError_;
    std::filesystem::path chosenPath_;
};

} // namespace media
