#include "platform/base/ModuleLoader.h"

#include <iostream>
#include <system_error>

#include "platform/base/BuildPaths.h"
#include "platform/base/DynamicLibrary.h"
#include "platform/base/LogLine.h"

namespace base {

ModuleLoader::ModuleLoader(std::string fileName, std::string entryPoint, std::uint32_t version)
    : fileName_(std::move(fileName)), entryPoint_(std::move(entryPoint)), version_(version) {}

std::vector<std::filesystem::path> ModuleLoader::candidates() const {
    {
        std::lock_guard lock(mutex_);
        if (!chosenPath_.empty()) return {chosenPath_};
    }
    if (auto built = BuildPaths::find(fileName_)) return {*built};
    const auto folder = BuildPaths::programFolder();
    if (folder.empty()) return {};
    return {(folder / ".." / "lib" / "kelvora" / fileName_).lexically_normal()};
}

const void* ModuleLoader::open(const std::filesystem::path& path, EntryCall call, std::string& error) const {
    std::error_code missing;
    if (path.has_parent_path() && !std::filesystem::exists(path, missing)) {
        error = path.string() + ": no such file";
        return nullptr;
    }
    // Its libraries' symbols stay its own; one of them missing fails here rather than in the middle of a call.
    const auto* library = DynamicLibrary::open(path.string(), error);
    if (!library) return nullptr;
    void* entry = library->symbol(entryPoint_.c_str());
    if (!entry) {
        error = path.string() + ": not a module of this program (no " + entryPoint_ + ")";
        return nullptr;
    }
    const void* table = call(entry, version_);
    if (!table || *static_cast<const std::uint32_t*>(table) != version_) {
        error = path.string() + ": a module of another version (this program needs version " +
                std::to_string(version_) + ")";
        return nullptr;
    }
    return table;
}

const void* ModuleLoader::find(EntryCall call) {
    const auto paths = candidates();
    std::lock_guard lock(mutex_);
    std::string reasons;
    for (const auto& path : paths) {
        std::string error;
        if (const void* found = open(path, call, error)) {
            lastError_.clear();
            return found;
        }
        if (!reasons.empty()) reasons += "; ";
        reasons += error;
    }
    if (paths.empty()) reasons = "the program's folder is unknown";
    lastError_ = fileName_ + " cannot be opened: " + reasons;
    // The loader's messages name the module's paths: outside texts.
    std::cerr << LogLine("kelvora:").text(lastError_).str() << "\n";
    return nullptr;
}

std::string ModuleLoader::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void ModuleLoader::setModulePathForTesting(std::filesystem::path path) {
    std::lock_guard lock(mutex_);
    chosenPath_ = std::move(path);
}

} // namespace base
