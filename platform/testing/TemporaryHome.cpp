#include "platform/testing/TemporaryHome.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/Dispatch.h"
#include "platform/base/Sandbox.h"
#include "platform/base/UserDefaults.h"

namespace testing {

namespace {

// A folder name stays well below the 255 bytes a name may have, whatever the case's name.
constexpr std::size_t kMaxNamePartBytes = 100;
// What a failed removal lists of the folder left.
constexpr int kMaxListedEntries = 20;

struct Homes {
    std::mutex mutex;
    // The live homes, oldest first: the newest one is the sandbox's home, whichever order they end in.
    std::vector<TemporaryHome*> live;
    std::string testCase;
};

Homes& homes() {
    static Homes instance;
    return instance;
}

// Letters, digits, '.', '_' and '-' as they are, anything else as '_', cut to a bounded length.
std::string namePart(const std::string& text) {
    std::string part;
    for (const char c : text.substr(0, kMaxNamePartBytes)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        part += plain ? c : '_';
    }
    return part;
}

std::filesystem::path makeUniqueFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string name = "kelvora-home-" + namePart(program_invocation_short_name);
    {
        std::lock_guard lock(homes().mutex);
        if (!homes().testCase.empty()) name += "-" + namePart(homes().testCase);
    }
    std::string pattern = (base / (name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        // A test cannot run without its home; failing loudly here beats writing into the real one.
        throw std::runtime_error("cannot create a temporary sandbox home under " + base.string());
    }
    return pattern;
}

// What is in a folder that could not be removed, newest first: what was written while it went names the writer (the
// event log, a store's journal, a transfer's part file, a cache).
std::string listing(const std::filesystem::path& folder) {
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> entries;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code timeError;
        entries.emplace_back(it->last_write_time(timeError), it->path().lexically_relative(folder).string());
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::string text;
    for (std::size_t i = 0; i < entries.size() && i < kMaxListedEntries; ++i) text += "\n  " + entries[i].second;
    return text;
}

} // namespace

void TemporaryHome::setCase(std::string name) {
    std::lock_guard lock(homes().mutex);
    homes().testCase = std::move(name);
}

TemporaryHome::TemporaryHome() : path_(makeUniqueFolder()) {
    // The background pool is made first, so that it is still there when a home that lives as long as the process
    // ends and waits for it.
    base::dispatch::backgroundIdle();
    // Under the lock, so that homes made and ended at once leave the newest live one the sandbox's home.
    std::lock_guard lock(homes().mutex);
    homes().live.push_back(this);
    base::sandbox::setHome(path_);
    base::UserDefaults::standard().resetForTesting();
}

TemporaryHome::~TemporaryHome() {
    // The app's background pool outlives every test, and work still queued or running there may hold a path into
    // this home (a picture for the cache, a recording, a transfer): it ends before the folder goes. The test has
    // ended the threads it started itself.
    base::dispatch::waitForBackgroundIdle();
    {
        std::lock_guard lock(homes().mutex);
        auto& live = homes().live;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
        base::sandbox::setHome(live.empty() ? std::filesystem::path() : live.back()->path_);
        base::UserDefaults::standard().resetForTesting();
    }
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    // Only a thread still writing into the folder makes this fail. The folder then stays (the check of the tests'
    // temporary folder names it, and so its maker), and what it holds names the writer.
    if (error) {
        std::cerr << "testing::TemporaryHome: cannot remove " << path_.string() << " (" << error.message()
                  << "), something wrote into it as it went; it holds, newest first:" << listing(path_) << std::endl;
    }
}

} // namespace testing
