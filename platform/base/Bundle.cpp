/*
 * Finds the app's resource files and the texts of Info.plist, settling on the resources folder
 * only when something is first asked for. Queries take the mutex and call loadLocked(), which
 * picks the folder and reads Info.plist once and returns at once afterwards. setResourcePath()
 * merely marks that state stale, so the next query loads it afresh. A lookup without a directory
 * tries the top folder, then an index by file name that is built when first needed.
 */
#include "platform/base/Bundle.h"

#include <cstdlib>
#include <deque>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/base/BuildPaths.h"
#include "platform/base/Coder.h"

namespace base {

namespace {

// Where the resources are looked for, and how to say where that is.
struct ResourceLookup {
    std::filesystem::path path;
    // Worded as a failure before anything is checked: missingResources() gives it only if `path`
    // proves not to be a folder. It must view a string literal, since it is kept after the lookup
    // is gone.
    std::string_view where;
};

ResourceLookup defaultResourceLookup() {
    // A variable set to nothing counts as unset. Any other value wins even when its folder does
    // not exist: falling through to the next choice would hide a mistyped path.
    if (const char* chosen = std::getenv("KELVORA_RESOURCES"); chosen && *chosen) {
        return {chosen, "the folder KELVORA_RESOURCES names is not there"};
    }
    if (auto built = BuildPaths::find("resources")) {
        return {*built, "the source tree's resources/ folder, which this build reads, is not there"};
    }
    const auto folder = BuildPaths::programFolder();
    if (folder.empty()) return {{}, "the program cannot tell which folder it runs from"};
    // The ".." is resolved in the text alone, without reading the disk: /opt/app/bin gives
    // /opt/app/share/kelvora/resources.
    return {(folder / ".." / "share" / "kelvora" / "resources").lexically_normal(),
            "there is no share/kelvora/resources in the folder the program is installed in (install Kelvora again, "
            "or name the folder in KELVORA_RESOURCES)"};
}

// Both ("logo", "png") and ("logo", ".png") give "logo.png".
std::string fileName(std::string_view name, std::string_view type) {
    std::string file(name);
    if (!type.empty()) {
        if (type.front() != '.') file.push_back('.');
        file.append(type);
    }
    return file;
}

bool isRegularFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Every file below the top folder by name; for a name found twice the one reached first wins, walking folder
// level by level and each folder's entries in name order, so the answer never depends on directory order.
std::map<std::string, std::filesystem::path> indexNestedFiles(const std::filesystem::path& top) {
    std::map<std::string, std::filesystem::path> files;
    std::deque<std::filesystem::path> folders;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(top, error)) {
        // Files directly in the top folder are left out, as pathForResource() tests that folder
        // before it turns to the index.
        if (entry.is_directory(error)) folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());
    // Taking folders from the front and adding subfolders at the back walks level by level: with
    // a/x/logo.png and b/logo.png, the queue runs a, b, a/x, so b/logo.png is entered first.
    while (!folders.empty()) {
        const auto folder = folders.front();
        folders.pop_front();
        std::vector<std::filesystem::directory_entry> entries;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) entries.push_back(entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto& left, const auto& right) { return left.path() < right.path(); });
        for (const auto& entry : entries) {
            if (entry.is_directory(error)) {
                folders.push_back(entry.path());
            } else if (entry.is_regular_file(error)) {
                // emplace() leaves an existing entry alone, which is what makes the first file
                // reached win.
                files.emplace(entry.path().filename().string(), entry.path());
            }
        }
    }
    return files;
}

} // namespace

Bundle& Bundle::main() {
    static Bundle bundle;
    return bundle;
}

// The caller must hold mutex_, which is not recursive, so this must not lock it again.
void Bundle::loadLocked() const {
    if (loaded_) return;
    // Set before the work, so a missing folder or an unreadable Info.plist is not tried again
    // until setResourcePath() is called.
    loaded_ = true;
    if (chosenPath_.empty()) {
        auto lookup = defaultResourceLookup();
        resourcePath_ = std::move(lookup.path);
        resourceWhere_ = lookup.where;
    } else {
        resourcePath_ = chosenPath_;
        resourceWhere_ = "the folder chosen for the resources is not there";
    }
    // Both may still describe the folder used before setResourcePath().
    info_.clear();
    nestedFiles_.reset();
    if (const auto info = Coder::unarchiveValueFromFile(resourcePath_ / "Info.plist"); info && info->is_object()) {
        for (const auto& [key, value] : info->items()) {
            if (value.is_string()) info_.emplace(key, value.get<std::string>());
        }
    }
}

std::filesystem::path Bundle::resourcePath() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    return resourcePath_;
}

std::optional<std::string_view> Bundle::missingResources() const {
    std::lock_guard lock(mutex_);
    loadLocked();
    std::error_code error;
    // The folder's presence is checked on disk at every call, while the choice of folder stays as
    // loaded.
    if (!resourcePath_.empty() && std::filesystem::is_directory(resourcePath_, error)) return std::nullopt;
    return resourceWhere_;
}

std::optional<std::filesystem::path> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                             std::string_view directory) const {
    const std::string file = fileName(name, type);
    if (file.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    loadLocked();
    // A named directory is the only place searched: a miss there does not fall back to the index.
    if (!directory.empty()) {
        auto path = resourcePath_ / std::filesystem::path(directory) / file;
        return isRegularFile(path) ? std::optional(path) : std::nullopt;
    }
    if (auto path = resourcePath_ / file; isRegularFile(path)) {
        return path;
    }
    if (!nestedFiles_) nestedFiles_ = indexNestedFiles(resourcePath_);
    // The index is not refreshed while the folder stays the same, so a file deleted since it was
    // built is caught by checking the disk again.
    if (const auto found = nestedFiles_->find(file); found != nestedFiles_->end() && isRegularFile(found->second)) {
        return found->second;
    }
    return std::nullopt;
}

std::optional<std::string> Bundle::infoValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (const auto found = info_.find(std::string(key)); found != info_.end()) return found->second;
    return std::nullopt;
}

std::string Bundle::shortVersionString() const {
    return infoValue("CFBundleShortVersionString").value_or("");
}

std::string Bundle::bundleVersion() const {
    return infoValue("CFBundleVersion").value_or("");
}

std::string Bundle::bundleIdentifier() const {
    return infoValue("CFBundleIdentifier").value_or("");
}

// The old path, Info values and index stay in place until the next query replaces them; paths
// already returned are copies and keep pointing into the old folder.
void Bundle::setResourcePath(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    chosenPath_ = path;
    loaded_ = false;
}

} // namespace base
