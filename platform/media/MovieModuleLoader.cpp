#include "platform/media/MovieModuleLoader.h"

#include <iostream>
#include <system_error>

#include "KelvoraMovieModulePath.h"
#include "platform/base/DynamicLibrary.h"

namespace media {

namespace {

std::filesystem::path executableFolder() {
    std::error_code error;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable.parent_path();
}

} // namespace

MovieModuleLoader& MovieModuleLoader::shared() {
    static MovieModuleLoader loader;
    return loader;
}

std::vector<std::filesystem::path> MovieModuleLoader::candidates() const {
    {
        std::lock_guard lock(mutex_);
        if (!chosenPath_.empty()) return {chosenPath_};
    }
    std::vector<std::filesystem::path> paths;
    if (const auto folder = executableFolder(); !folder.empty()) {
        paths.push_back((folder / ".." / "lib" / "kelvora" / kFileName).lexically_normal());
    }
    paths.emplace_back(KELVORA_MOVIE_MODULE_BUILD_PATH);
    return paths;
}

const KelvoraMovieFunctions* MovieModuleLoader::open(const std::filesystem::path& path, std::string& error) {
    std::error_code missing;
    if (path.has_parent_path() && !std::filesystem::exists(path, missing)) {
        error = path.string() + ": no such file";
        return nullptr;
    }
    // Its own symbols (FFmpeg's) stay its own; a missing library of FFmpeg's fails here rather than mid-movie.
    const auto* library = base::DynamicLibrary::open(path.string(), error);
    if (!library) return nullptr;
    KelvoraMovieModuleEntry entry = nullptr;
    if (!library->resolve(entry, KELVORA_MOVIE_MODULE_ENTRY, error)) {
        error = path.string() + ": not a movie module (no " + KELVORA_MOVIE_MODULE_ENTRY + ")";
        return nullptr;
    }
    const KelvoraMovieFunctions* functions = entry(KELVORA_MOVIE_MODULE_VERSION);
    if (!functions || functions->version != KELVORA_MOVIE_MODULE_VERSION || !functions->probe ||
        !functions->firstFrame || !functions->exportMp4) {
        error = path.string() + ": a movie module of another version (this program needs version " +
                std::to_string(KELVORA_MOVIE_MODULE_VERSION) + ")";
        return nullptr;
    }
    return functions;
}

const KelvoraMovieFunctions* MovieModuleLoader::functions() {
    const auto paths = candidates();
    std::lock_guard lock(mutex_);
    std::string reasons;
    for (const auto& path : paths) {
        std::string error;
        if (const auto* found = open(path, error)) {
            lastError_.clear();
            return found;
        }
        if (!reasons.empty()) reasons += "; ";
        reasons += error;
    }
    lastError_ = "movies cannot be read: " + reasons;
    std::cerr << "media: " << lastError_ << "\n";
    return nullptr;
}

void MovieModuleLoader::setModulePathForTesting(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    chosenPath_ = std::move(path);
}

std::string MovieModuleLoader::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

} // namespace media
