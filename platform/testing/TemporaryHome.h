#pragma once

#include <filesystem>

namespace testing {

// Gives a test its own empty sandbox home: a new folder under the system's temporary folder becomes the home of
// base::sandbox, and the user defaults start afresh from it. On destruction the previous home (or the default) is
// restored, the user defaults are forgotten again and the folder is removed with everything in it.
class TemporaryHome {
public:
    TemporaryHome();
    ~TemporaryHome();
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    TemporaryHome* previous_ = nullptr;
};

} // namespace testing
