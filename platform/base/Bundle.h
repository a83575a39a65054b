#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The app's read-only resources and its Info values. The resources folder is $KELVORA_RESOURCES, else the source
// tree's resources/ for a program of the build folder (BuildPaths), else `<program folder>/../share/kelvora/resources`
// where the program is installed.
class Bundle {
public:
    static Bundle& main();

    std::filesystem::path resourcePath() const;
    // Nothing when the resources folder is there; else which folder is missing, in the program's own words: a
    // program without its resources has nothing to show, and says so rather than start.
    std::optional<std::string_view> missingResources() const;

    // The file `<name>.<type>` (`type` with or without its dot; empty when `name` is the whole file name) in
    // `directory` of the resources, or, without a directory, anywhere in the resources: the top folder first,
    // then subfolders in name order, as if the resources were one flat folder. Nothing when there is no such file.
    std::optional<std::filesystem::path> pathForResource(std::string_view name, std::string_view type,
                                                         std::string_view directory = {}) const;

    // A text value of resources/Info.plist; nothing when the key is missing or not a text.
    std::optional<std::string> infoValue(std::string_view key) const;
    std::string shortVersionString() const; // CFBundleShortVersionString, "" when missing
    std::string bundleVersion() const;      // CFBundleVersion
    std::string bundleIdentifier() const;   // CFBundleIdentifier

    // Points the bundle at another resources folder (tests, tools); an empty path returns to the default lookup.
    void setResourcePath(const std::filesystem::path& path);

private:
    Bundle() = default;
    void loadLocked() const;

    mutable std::mutex mutex_;
    std::filesystem::path chosenPath_;
    mutable bool loaded_ = false;
    mutable std::filesystem::path resourcePath_;
    mutable std::string_view resourceWhere_; // a literal: what missingResources() says
    mutable std::map<std::string, std::string> info_;
    // File name -> first file of that name below the top folder, built on the first lookup that needs it.
    mutable std::optional<std::map<std::string, std::filesystem::path>> nestedFiles_;
};

} // namespace base
