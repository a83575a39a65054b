/*
 * Loads shared libraries by name and keeps them: under one lock, the first successful open of a
 * name stores its object in a static map, and later calls get the same pointer.
 */
#include "platform/base/DynamicLibrary.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace base {

const DynamicLibrary* DynamicLibrary::open(const std::string& file, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<DynamicLibrary>> opened;
    std::lock_guard lock(mutex);
    if (const auto found = opened.find(file); found != opened.end()) return found->second.get();
    void* handle = dlopen(file.c_str(), RTLD_LOCAL | RTLD_NOW);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : file + ": cannot be opened";
        // Nothing is stored on failure, so a later call for the same name tries again.
        return nullptr;
    }
    auto& library = opened[file];
    library.reset(new DynamicLibrary(file, handle));
    return library.get();
}

void* DynamicLibrary::symbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace base
