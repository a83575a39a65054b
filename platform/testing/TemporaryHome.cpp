#include "platform/testing/TemporaryHome.h"

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/base/Sandbox.h"
#include "platform/base/UserDefaults.h"

namespace testing {

namespace {

constexpr int kRemovalPasses = 3;

std::mutex& activeMutex() {
    static std::mutex mutex;
    return mutex;
}

// The innermost live home, so that nested homes restore the one around them.
TemporaryHome*& activeHome() {
    static TemporaryHome* home = nullptr;
    return home;
}

std::filesystem::path makeUniqueFolder() {
    std::error_code error;
    auto base = std::filesystem::temp_directory_path(error);
    if (error) base = "/tmp";
    std::string pattern = (base / "kelvora-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        // A test cannot run without its home; failing loudly here beats writing into the real one.
        throw std::runtime_error("cannot create a temporary sandbox home under " + base.string());
    }
    return pattern;
}

} // namespace

TemporaryHome::TemporaryHome() : path_(makeUniqueFolder()) {
    {
        std::lock_guard lock(activeMutex());
        previous_ = activeHome();
        activeHome() = this;
    }
    base::sandbox::setHome(path_);
    base::UserDefaults::standard().resetForTesting();
}

TemporaryHome::~TemporaryHome() {
    {
        std::lock_guard lock(activeMutex());
        if (activeHome() == this) activeHome() = previous_;
    }
    base::sandbox::setHome(previous_ ? previous_->path() : std::filesystem::path());
    base::UserDefaults::standard().resetForTesting();
    // A thread of the app still winding down can write a file into a folder as it is being removed, which fails
    // that folder's removal; a later pass removes what it wrote.
    std::error_code error;
    for (int pass = 0; pass < kRemovalPasses && std::filesystem::exists(path_, error); ++pass) {
        std::filesystem::remove_all(path_, error);
    }
}

} // namespace testing
