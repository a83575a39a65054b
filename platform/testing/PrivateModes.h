#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testing {

// Walks `home` without following links and names every entry that is not private: a folder other than 0700, a file
// other than 0600, or anything else (a link, a socket …). Entries whose path relative to the home is in `skipped`
// (a test's own inputs) are passed over with what lies below them; `seen` receives every relative path walked.
inline std::vector<std::string> entriesNotPrivate(const std::filesystem::path& home,
                                                  const std::set<std::string>& skipped = {},
                                                  std::set<std::string>* seen = nullptr) {
    std::vector<std::string> wrong;
    auto check = [&](const std::filesystem::path& path, const std::string& name) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            wrong.push_back(name + " (vanished)");
            return;
        }
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        if (S_ISDIR(status.st_mode)) {
            if ((status.st_mode & 07777) != 0700) wrong.push_back(name + " (folder " + mode + ")");
        } else if (S_ISREG(status.st_mode)) {
            if ((status.st_mode & 07777) != 0600) wrong.push_back(name + " (file " + mode + ")");
        } else {
            wrong.push_back(name + " (neither a file nor a folder)");
        }
    };
    check(home, ".");
    for (auto it = std::filesystem::recursive_directory_iterator(home); it != std::filesystem::recursive_directory_iterator();
         ++it) {
        const std::string name = std::filesystem::relative(it->path(), home).string();
        if (skipped.contains(name)) {
            it.disable_recursion_pending();
            continue;
        }
        if (seen) seen->insert(name);
        check(it->path(), name);
    }
    return wrong;
}

} // namespace testing
